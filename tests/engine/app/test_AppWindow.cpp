// The application on the real platform window, headless (the offscreen
// video driver): the fixed step on virtual time, the full-screen toggle by
// Alt+Enter, and a device loss on the null device.
#include <gtest/gtest.h>

#include <SDL.h>
#include <algorithm>
#include <cstdio>

#include "engine/platform/core/CPlatformClock.h"
#include "engine/platform/render/CPlatformWindow.h"
#include "tests/engine/app/CTestApplication.h"
#include "tests/support/CLogCapture.h"

namespace {

// Alt+Enter as the keyboard sends it.
void PushAltEnter()
{
    // The event is zero-initialised so every field not set below is 0; the keysym carries both
    // Return and the left Alt modifier.
    SDL_Event event{};
    event.type           = SDL_KEYDOWN;
    event.key.state      = SDL_PRESSED;
    event.key.keysym.sym = SDLK_RETURN;
    event.key.keysym.mod = KMOD_LALT;
    // A fatal assertion inside a void helper returns only from this helper, not from the calling
    // test.
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

class AppWindow : public ::testing::Test
{
protected:
    // Members are built in declaration order and destroyed in reverse, so the fake clock outlives
    // the application.
    CFakeTime        m_time;
    CLogCapture      m_log;
    CTestApplication m_app;

    void SetUp() override
    {
        // With 1000 ns passing per reading, two consecutive clock readings always differ.
        m_time.SetAdvancePerReading(1000);
        m_app.m_bUseWindow       = true;
        m_app.m_dwCreationWidth  = 1024;
        m_app.m_dwCreationHeight = 768;
    }
};

TEST_F(AppWindow, RunsSixHundredTicksTogglesFullScreenAndExitsCleanly)
{
    // This is the only test here that uses the display's render system together with the real
    // window.
    m_app.m_bUseDisplaySystem = true;
    ASSERT_EQ(m_app.Create(), STATUS_OK);
    ASSERT_NE(m_app.GetWindow(), nullptr);
    EXPECT_EQ(m_app.GetWindow()->GetClientWidth(), 1024u);
    EXPECT_EQ(m_app.GetBackBufferDesc().width, 1024u);

    bool sawFullScreen = false;
    m_app.m_onTick     = [&] {
        // Tick 200 switches to full screen, and tick 400 switches back, so the application ends
        // windowed.
        if (m_app.m_iTicks == 200 || m_app.m_iTicks == 400) {
            PushAltEnter();
        }
        // Full screen is only sampled between the two toggles, and only once the application
        // reports it is no longer windowed.
        if (m_app.m_iTicks > 200 && m_app.m_iTicks < 400 && !m_app.IsWindowed()) {
            sawFullScreen = sawFullScreen || m_app.GetWindow()->IsFullScreen();
        }
        if (m_app.m_iTicks == 600) {
            m_app.Close();
        }
    };
    const double start = m_time.Seconds();
    const int    code  = m_app.Run();

    EXPECT_EQ(code, 0);
    EXPECT_EQ(m_app.m_iTicks, 600);
    // 600 ticks at sixty per second take 10 s of virtual time; 1 s of slack is allowed.
    EXPECT_NEAR(m_time.Seconds() - start, 10.0, 1.0);
    EXPECT_TRUE(sawFullScreen);
    EXPECT_TRUE(m_app.IsWindowed());
    EXPECT_EQ(m_app.Count("Shutdown"), 1);
    // After Run returns, the window has been released.
    EXPECT_EQ(m_app.GetWindow(), nullptr);
    EXPECT_FALSE(m_log.Contains("MessageBox"));
}

TEST_F(AppWindow, SurvivesAScriptedDeviceLoss)
{
    ASSERT_EQ(m_app.Create(), STATUS_OK);
    ASSERT_NE(m_app.GetWindow(), nullptr);
    int lostAt = 0;
    m_app.m_onTick = [&] {
        if (m_app.m_iTicks == 100) {
            // The device is scripted lost at tick 100; lostAt proves the callback reached that
            // tick.
            m_app.NullDevice()->ScriptDeviceLost();
            lostAt = 100;
        }
        if (m_app.m_iTicks == 600) {
            m_app.Close();
        }
    };
    // While lost, the loop sleeps; after a second of it the device may be
    // reset.
    int lostSleeps = 0;
    // This replaces CFakeTime's sleep hook. It still advances time by at least 1 ms per sleep, but
    // it no longer records Sleeps(). The fifth 200 ms sleep, after 1 s spent lost, makes the
    // device resettable.
    CPlatformClock::SetTestSleep([&](uint32_t ms) {
        m_time.Advance(std::max(ms, 1u) * 0.001);
        if (ms == 200 && ++lostSleeps == 5) {
            m_app.NullDevice()->ScriptDeviceResettable();
        }
    });
    EXPECT_EQ(m_app.Run(), 0);
    EXPECT_EQ(lostAt, 100);
    EXPECT_EQ(m_app.m_iTicks, 600);
    EXPECT_GE(lostSleeps, 5);
    EXPECT_TRUE(m_log.Contains("Device Lost -- restoring..."));
    // RestoreDeviceObjects runs twice: once when the application starts and once after the reset.
    EXPECT_EQ(m_app.Count("RestoreDeviceObjects"), 2);
}

TEST_F(AppWindow, KeyboardAndMouseReachTheMessageHandler)
{
    ASSERT_EQ(m_app.Create(), STATUS_OK);
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The two-byte UTF-8 sequence is expected to arrive as a single character, 0xE9.
    std::snprintf(event.text.text, sizeof(event.text.text), "%s", "a\xC3\xA9");   // "a", e acute
    SDL_PushEvent(&event);
    event                = SDL_Event{};
    event.type           = SDL_KEYDOWN;
    // Backspace yields both a KEY_DOWN and the character 8 that ends the expected list.
    event.key.keysym.sym = SDLK_BACKSPACE;
    SDL_PushEvent(&event);
    event.key.keysym.sym = SDLK_o;
    // The event is reused, so it is still SDL_KEYDOWN. Ctrl+O yields the single command expected
    // below and no 'o' character.
    event.key.keysym.mod = KMOD_LCTRL;
    SDL_PushEvent(&event);
    event          = SDL_Event{};
    event.type     = SDL_MOUSEMOTION;
    event.motion.x = 12;
    event.motion.y = 34;
    SDL_PushEvent(&event);
    // The checks below require every queued event to be handled before the first tick closes the
    // loop.
    m_app.m_onTick = [&] { m_app.Close(); };
    // Messages handled during Create are dropped, so only those from Run are counted.
    m_app.m_messages.clear();
    EXPECT_EQ(m_app.Run(), 0);

    std::vector<uint16_t> characters;
    std::vector<uint32_t> commands;
    int                   keyDowns = 0;
    bool                  moved    = false;
    for (const tAppMessage& m : m_app.m_messages) {
        switch (m.kind) {
        case tAppMessage::CHARACTER: characters.push_back(m.iCharacter); break;
        case tAppMessage::COMMAND:   commands.push_back(m.iCommand); break;
        case tAppMessage::KEY_DOWN:  ++keyDowns; break;
        // Only the last MOUSE_MOVE decides the value of moved.
        case tAppMessage::MOUSE_MOVE: moved = m.iX == 12 && m.iY == 34; break;
        default: break;
        }
    }
    EXPECT_EQ(characters, (std::vector<uint16_t>{'a', 0xE9, 8}));
    EXPECT_EQ(commands, (std::vector<uint32_t>{40013}));
    // Backspace and Ctrl+O give the two key downs; text input gives none.
    EXPECT_EQ(keyDowns, 2);
    EXPECT_TRUE(moved);
}

}  // namespace
