#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/platform/render/CGlRenderDevice.h"
#include "engine/platform/render/CPlatformWindow.h"
#include "tests/support/CLogCapture.h"

// Without a display the window falls back to the offscreen driver, says so,
// and the GL device still draws. Runs in its own program: the video system
// starts once per process.
TEST(PlatformWindow, FallsBackToOffscreenWithoutADisplay)
{
    CLogCapture log;
    setenv("SDL_VIDEODRIVER", "no-such-display", 1);
    std::unique_ptr<CPlatformWindow> window = CreatePlatformWindow("fallback", 48, 32, true);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsOffscreen());
    EXPECT_TRUE(log.Contains("no display"));
    EXPECT_TRUE(log.Contains("using the offscreen video driver"));
    EXPECT_EQ(window->GetClientWidth(), 48u);
    EXPECT_EQ(window->GetClientHeight(), 32u);

    std::vector<tWindowEvent> events;
    window->SetEventHook([&events](const tWindowEvent& event) { events.push_back(event); });
    int native = 0;
    window->AddNativeEventHook([&native](const void* event) { native += event != nullptr ? 1 : 0; });
    EXPECT_TRUE(window->PumpEvents());
    window->SetCursorVisible(false);
    window->SetCursorConfined(false);
    window->SetTitle("renamed");

    std::unique_ptr<CRenderDevice> device;
    tPresentParams params;   // size 0: the window's client size
    ASSERT_EQ(CreateGlRenderDevice(*window, params, device), STATUS_OK);
    EXPECT_EQ(device->GetBackBufferDesc().width, 48u);
    EXPECT_EQ(device->Clear(CLEAR_TARGET, 0xFF102030u, 1.0f, 0), STATUS_OK);
    EXPECT_EQ(device->Present(), STATUS_OK);
    EXPECT_TRUE(window->PumpEvents());

    // Full-screen parameters take the window to full screen; windowed ones
    // bring it back.
    tPresentParams full = params;
    full.bWindowed        = false;
    full.backBufferWidth  = 1024;
    full.backBufferHeight = 768;
    ASSERT_EQ(device->Reset(full), STATUS_OK);
    EXPECT_TRUE(window->IsFullScreen());
    EXPECT_EQ(device->GetBackBufferDesc().width, 1024u);
    tPresentParams windowed = params;
    windowed.backBufferWidth  = 40;
    windowed.backBufferHeight = 30;
    ASSERT_EQ(device->Reset(windowed), STATUS_OK);
    EXPECT_FALSE(window->IsFullScreen());
    EXPECT_EQ(device->GetBackBufferDesc().width, 40u);
    EXPECT_TRUE(window->PumpEvents());
    device.reset();
}
