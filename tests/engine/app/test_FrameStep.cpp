/*
 * Drives the frame loop on virtual time. Most tests call StepFrame one pass at a time, and the
 * rest run Run until a tick callback closes it. The FrameStep fixture creates a windowed
 * application on the null device and then clears its start-up calls and recorded sleeps. StepAfter
 * moves the fake clock forward before each pass, so the pass's reading equals the advance, since
 * time per reading is 0 here. The FrameStepStart tests build their own application to check
 * choices made at start-up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/platform/core/CPlatformClock.h"

#include "tests/engine/app/CTestApplication.h"
#include "tests/support/CLogCapture.h"

namespace {

using tCalls = std::vector<std::string>;

// A started application on the null device, windowed, with its start-up
// calls forgotten.
class FrameStep : public ::testing::Test
{
protected:
    CFakeTime        m_time;
    CLogCapture      m_log;
    CTestApplication m_app;

    void SetUp() override
    {
        // A failed ASSERT in SetUp stops the test before its body runs.
        ASSERT_EQ(m_app.Create(), STATUS_OK);
        ASSERT_TRUE(m_app.IsActive());
        // Clearing here leaves only the calls made by the test itself.
        m_app.m_calls.clear();
        m_time.ClearSleeps();
    }

    tStatus StepAfter(double seconds)
    {
        m_time.Advance(seconds);
        return m_app.StepFrame();
    }
};

// Nanoseconds whose timer reading, added up as the frame step does, is
// exactly `target`.
int64_t NanosecondsReading(float target)
{
    // The target times 1e9, truncated, may not convert back to exactly the same float, so 100 ns
    // either side is searched. Zero means no match was found, which the caller asserts against.
    const int64_t guess = static_cast<int64_t>(static_cast<double>(target) * 1e9);
    for (int64_t ns = guess - 100; ns <= guess + 100; ++ns) {
        if (static_cast<float>(static_cast<double>(ns) / 1e9) == target) {
            return ns;
        }
    }
    return 0;
}

TEST_F(FrameStep, AZeroReadingSkipsThePass)
{
    // No time has been advanced and nothing passes per reading, so this pass reads 0.
    const float before = m_app.GetTickAccumulator();
    EXPECT_EQ(m_app.StepFrame(), STATUS_OK);
    EXPECT_TRUE(m_app.m_calls.empty());
    EXPECT_TRUE(m_time.Sleeps().empty());
    EXPECT_EQ(m_app.GetTickAccumulator(), before);
}

TEST_F(FrameStep, BelowOneTickSleepsNinetyPercentOfTheRest)
{
    EXPECT_EQ(StepAfter(0.010), STATUS_OK);
    EXPECT_TRUE(m_app.m_calls.empty());
    ASSERT_EQ(m_time.Sleeps().size(), 1u);
    // Multiplying by 900 turns seconds into milliseconds times 0.9, truncated.
    EXPECT_EQ(m_time.Sleeps()[0], static_cast<uint32_t>((kTickInterval - 0.010f) * 900.0f));
}

TEST_F(FrameStep, OneTickRunsTheHooksInOrderAndPresents)
{
    // FrameCounter is static, so only its increase is compared.
    const uint32_t frames = CD3DApplication::FrameCounter;
    EXPECT_EQ(StepAfter(kTickInterval), STATUS_OK);
    EXPECT_EQ(m_app.m_calls, (tCalls{"UpdateFrame", "GameTick", "RenderFrame"}));
    EXPECT_EQ(CD3DApplication::FrameCounter, frames + 1);
    EXPECT_EQ(m_app.NullDevice()->GetPresentCount(), 1);
}

// A pass whose frame drew nothing new presents nothing, and the next one
// that draws presents again.
TEST_F(FrameStep, AFrameThatDrewNothingIsNotPresented)
{
    m_app.m_bDrawNothing = true;
    EXPECT_EQ(StepAfter(kTickInterval), STATUS_OK);
    EXPECT_EQ(m_app.m_calls, (tCalls{"UpdateFrame", "GameTick", "RenderFrame"}));
    EXPECT_EQ(m_app.NullDevice()->GetPresentCount(), 0);

    m_app.m_bDrawNothing = false;
    EXPECT_EQ(StepAfter(kTickInterval), STATUS_OK);
    EXPECT_EQ(m_app.NullDevice()->GetPresentCount(), 1);
}

TEST_F(FrameStep, AStallRunsOneTickAndDropsTheBacklog)
{
    // A 0.5 s stall runs one tick and keeps only 0.5 modulo the interval.
    EXPECT_EQ(StepAfter(0.5), STATUS_OK);
    EXPECT_EQ(m_app.m_iTicks, 1);
    EXPECT_EQ(m_app.GetTickAccumulator(), std::fmod(0.5f, kTickInterval));

    // No burst: passes a millisecond apart (sleeping no time) run only the
    // one tick that the remainder still holds.
    CPlatformClock::SetTestSleep([](uint32_t) {});
    for (int i = 0; i < 5; ++i) {
        StepAfter(0.001);
    }
    EXPECT_EQ(m_app.m_iTicks, 2);
}

TEST_F(FrameStep, FiveIntervalsAreReducedByOneNotByTheModulo)
{
    const float   fiveTicks = 5.0f * kTickInterval;
    // Exactly five intervals, as a float, run one tick and leave four intervals in the
    // accumulator, unlike the stall above.
    const int64_t ns        = NanosecondsReading(fiveTicks);
    ASSERT_NE(ns, 0);
    StepAfter(static_cast<double>(ns) * 1e-9);
    EXPECT_EQ(m_app.m_iTicks, 1);
    EXPECT_EQ(m_app.GetTickAccumulator(), fiveTicks - kTickInterval);
}

TEST_F(FrameStep, PauseIsNestedAndStopsTheTimer)
{
    // A zero-length pass here records the app time before the pause starts.
    StepAfter(0.0);
    const double before = m_app.GetAppTime();
    m_app.Pause(true);
    m_app.Pause(true);
    m_time.Advance(2.0);
    // The pause is nested: after one release of two, the application stays inactive.
    m_app.Pause(false);
    EXPECT_FALSE(m_app.IsActive());
    m_time.Advance(1.0);
    m_app.Pause(false);
    EXPECT_TRUE(m_app.IsActive());
    // The 3 s of virtual time spent paused leave the app time unchanged.
    EXPECT_DOUBLE_EQ(m_app.GetAppTime(), before);
    // The first reading after the pause is 0: no tick for the paused time.
    EXPECT_EQ(m_app.StepFrame(), STATUS_OK);
    EXPECT_EQ(m_app.m_iTicks, 0);
}

TEST_F(FrameStep, LostDeviceWaitsThenResets)
{
    CNullRenderDevice* device = m_app.NullDevice();
    device->ScriptDeviceLost();
    // While lost, the pass logs once and runs no tick.
    EXPECT_EQ(StepAfter(kTickInterval), STATUS_OK);
    EXPECT_TRUE(m_app.IsDeviceLost());
    EXPECT_EQ(m_log.Count("Device Lost -- restoring..."), 1);
    EXPECT_EQ(m_app.m_iTicks, 0);

    // Once resettable, the next pass resets the device, invalidating the device objects before
    // restoring them.
    device->ScriptDeviceResettable();
    m_app.m_calls.clear();
    EXPECT_EQ(StepAfter(kTickInterval), STATUS_OK);
    EXPECT_EQ(device->GetResetCount(), 1);
    EXPECT_EQ(m_app.m_calls, (tCalls{"InvalidateDeviceObjects", "RestoreDeviceObjects"}));

    // The next pass asks once more, finds the device good and runs.
    m_app.m_calls.clear();
    EXPECT_EQ(StepAfter(kTickInterval), STATUS_OK);
    // The line is logged once on each of the three passes, including the one that finds the device
    // good.
    EXPECT_EQ(m_log.Count("Device Lost -- restoring..."), 3);
    EXPECT_FALSE(m_app.IsDeviceLost());
    EXPECT_EQ(m_app.m_calls, (tCalls{"UpdateFrame", "GameTick", "RenderFrame"}));
}

TEST_F(FrameStep, PresentFailingForEverSleepsEveryPass)
{
    m_time.SetAdvancePerReading(1000);
    // A million scripted failures outlast every present in this test.
    m_app.NullDevice()->ScriptPresentFailures(1000000, STATUS_DEVICELOST);
    m_app.m_onTick = [this] {
        if (m_app.m_iTicks == 20) {
            m_app.Close();
        }
    };
    EXPECT_EQ(m_app.Run(), 0);
    EXPECT_EQ(m_app.m_iTicks, 20);
    int lostSleeps = 0;
    for (const uint32_t ms : m_time.Sleeps()) {
        // Only the 200 ms sleeps are counted, which should be about one for each tick whose
        // present failed.
        lostSleeps += ms == 200 ? 1 : 0;
    }
    EXPECT_GE(lostSleeps, 19);
}

TEST_F(FrameStep, RunTicksSixtyTimesPerSecondOfVirtualTime)
{
    m_app.m_onTick = [this] {
        if (m_app.m_iTicks == 600) {
            m_app.Close();
        }
    };
    m_time.SetAdvancePerReading(1000);
    const double start = m_time.Seconds();
    EXPECT_EQ(m_app.Run(), 0);
    EXPECT_EQ(m_app.m_iTicks, 600);
    // 600 ticks at sixty per second make about 10 s of virtual time.
    EXPECT_NEAR(m_time.Seconds() - start, 10.0, 0.5);
    EXPECT_NEAR(m_app.GetFPS(), 60.0f, 3.0f);
    // Closing releases the device objects and shuts down, in this order.
    const tCalls tail(m_app.m_calls.end() - 3, m_app.m_calls.end());
    EXPECT_EQ(tail, (tCalls{"InvalidateDeviceObjects", "DeleteDeviceObjects", "Shutdown"}));
    EXPECT_EQ(m_app.GetDevice(), nullptr);
}

TEST_F(FrameStep, InactiveLoopSleepsAndRunsNoFrame)
{
    // Minimising makes the application inactive before Run starts.
    m_app.HandleMessage(tAppMessage{tAppMessage::SIZE_MINIMIZED});
    EXPECT_FALSE(m_app.IsActive());
    m_time.SetAdvancePerReading(1000);
    int  passes   = 0;
    bool restored = false;
    // Three idle passes, then the window comes back and the loop ticks.
    CPlatformClock::SetTestSleep([&](uint32_t ms) {
        m_time.Advance(std::max(ms, 1u) * 0.001);
        if (restored) {
            return;
        }
        EXPECT_EQ(ms, 100u);
        if (++passes == 3) {
            restored = true;
            m_app.HandleMessage(tAppMessage{tAppMessage::SIZE_RESTORED});
            m_app.m_onTick = [this] { m_app.Close(); };
        }
    });
    EXPECT_EQ(m_app.Run(), 0);
    EXPECT_EQ(passes, 3);
    // Exactly one tick runs after the restore.
    EXPECT_EQ(m_app.m_iTicks, 1);
}

TEST_F(FrameStep, FatalErrorsShowOneBoxAndEndWithCodeOne)
{
    m_app.DisplayErrorMsg(ERR_RESETFAILED, ERRMSG_MUSTEXIT);
    // A second fatal error shows no second box, and Shutdown still runs only once.
    m_app.DisplayErrorMsg(STATUS_OUTOFMEMORY, ERRMSG_MUSTEXIT);
    EXPECT_EQ(m_log.Count("MessageBox"), 1);
    EXPECT_TRUE(m_log.Contains("Could not reset the Direct3D device.\n\nThis program will now exit."));
    EXPECT_EQ(m_app.Count("Shutdown"), 1);
    EXPECT_EQ(m_app.Run(), 1);
}

TEST_F(FrameStep, ToggleFullscreenResetsIntoTheOtherSetting)
{
    const tDeviceSettings& settings = m_app.GetDeviceSettings();
    // The reset uses the full-screen display mode and passes its refresh rate.
    EXPECT_EQ(m_app.ToggleFullscreen(), STATUS_OK);
    EXPECT_FALSE(m_app.IsWindowed());
    EXPECT_TRUE(m_app.IsActive());
    EXPECT_EQ(m_app.GetBackBufferDesc().width, settings.fullscreen.displayMode.width);
    EXPECT_EQ(m_app.GetPresentParams().fullScreenRefreshRate, settings.fullscreen.displayMode.refreshRate);

    EXPECT_EQ(m_app.ToggleFullscreen(), STATUS_OK);
    EXPECT_TRUE(m_app.IsWindowed());
    EXPECT_EQ(m_app.GetBackBufferDesc().width, settings.iWindowedWidth);
    // There are two resets and two invalidate/restore pairs; start-up calls were cleared in SetUp.
    EXPECT_EQ(m_app.NullDevice()->GetResetCount(), 2);
    EXPECT_EQ(m_app.Count("InvalidateDeviceObjects"), 2);
    EXPECT_EQ(m_app.Count("RestoreDeviceObjects"), 2);
}

TEST_F(FrameStep, FailedToggleReturnsToAWindowAndEnds)
{
    m_app.NullDevice()->ScriptResetFailure(STATUS_INVALIDCALL);
    // A failed reset returns ERR_RESETFAILED, goes back to a window, shuts down, and later makes
    // Run return 1.
    EXPECT_EQ(m_app.ToggleFullscreen(), ERR_RESETFAILED);
    EXPECT_TRUE(m_app.IsWindowed());
    EXPECT_TRUE(m_log.Contains("Could not reset the Direct3D device."));
    EXPECT_EQ(m_app.Count("Shutdown"), 1);
    EXPECT_EQ(m_app.Run(), 1);
}

TEST_F(FrameStep, SizeChangeResetsTheBackBuffer)
{
    tAppMessage size{tAppMessage::SIZE_CHANGED};
    size.iWidth  = 800;
    size.iHeight = 600;
    m_app.HandleMessage(size);
    EXPECT_EQ(m_app.GetBackBufferDesc().width, 800u);
    EXPECT_EQ(m_app.GetBackBufferDesc().height, 600u);
    // 800/1024 gives a scale of 0.78125.
    EXPECT_FLOAT_EQ(m_app.m_fScreenScaleX, 800.0f / 1024.0f);
    EXPECT_TRUE(m_app.IsActive());
    // The same size again does nothing.
    m_app.HandleMessage(size);
    // The repeated size causes no second reset, so the count stays at 1.
    EXPECT_EQ(m_app.NullDevice()->GetResetCount(), 1);
}

TEST(FrameStepStart, HardwareFailureFallsBackToTheReferenceDevice)
{
    CFakeTime   time;
    CLogCapture log;
    CTestApplication app;
    auto adapter = CNullRenderSystem::DefaultAdapter();
    tDeviceCaps reference;
    reference.deviceType = DEVTYPE_REFERENCE;
    adapter.devices.push_back(reference);
    app.m_adapters   = {adapter};
    // The failure is scripted inside InitOnce, before the hardware device is created. The start
    // then falls back to the reference device that was appended above.
    app.m_onInitOnce = [&] { app.NullSystem()->ScriptCreateFailure(STATUS_NOTAVAILABLE); };
    ASSERT_EQ(app.Create(), STATUS_OK);
    EXPECT_TRUE(log.Contains("Failed!"));
    EXPECT_TRUE(log.Contains("Switching to the reference rasterizer"));
    EXPECT_EQ(app.GetDeviceSettings().windowed.pDeviceCombo->eDevType, DEVTYPE_REFERENCE);
    EXPECT_TRUE(app.IsWindowed());
    EXPECT_NE(app.GetDevice(), nullptr);
}

TEST(FrameStepStart, FullscreenScaleKeepsTheDesktopAspect)
{
    CFakeTime        time;
    CTestApplication app;
    auto             adapter = CNullRenderSystem::DefaultAdapter();
    adapter.desktop          = tDisplayMode{1920, 1080, 60, PIXELFORMAT_X8R8G8B8};
    // The desktop mode is added to the mode list so it can be selected.
    adapter.modes.push_back(adapter.desktop);
    app.m_adapters            = {adapter};
    app.m_bMatchDesktopAspect = true;
    app.m_bStartFullscreen    = true;
    ASSERT_EQ(app.Create(), STATUS_OK);
    ASSERT_FALSE(app.IsWindowed());
    EXPECT_EQ(app.GetBackBufferDesc().width, 1920u);
    EXPECT_FLOAT_EQ(app.m_fScreenScaleY, 1080.0f / 768.0f);
    // Both scales come to 1.40625: 1080/768, and 1920/(768*16/9) = 1920/1365.33. The aspect is
    // therefore kept.
    EXPECT_FLOAT_EQ(app.m_fScreenScaleX, 1920.0f / (768.0f * (1920.0f / 1080.0f)));
}

TEST(FrameStepStart, WithoutAWindowTheNullDeviceRunsTheGame)
{
    CFakeTime        time;
    CLogCapture      log;
    CTestApplication app;
    // m_bUseWindow stays false, so the display system has no window and the application falls back
    // to the null device.
    app.m_bUseDisplaySystem = true;   // the base choice, with no window to draw into
    ASSERT_EQ(app.Create(), STATUS_OK);
    EXPECT_TRUE(log.Contains("using the null render device"));
    ASSERT_NE(app.GetDevice(), nullptr);
    // One tick interval of virtual time yields exactly one tick.
    time.Advance(kTickInterval);
    EXPECT_EQ(app.StepFrame(), STATUS_OK);
    EXPECT_EQ(app.m_iTicks, 1);
}

TEST_F(FrameStep, FullScreenIgnoresTheWindowsSizeEchoes)
{
    ASSERT_EQ(m_app.ToggleFullscreen(), STATUS_OK);
    tAppMessage echo{tAppMessage::SIZE_CHANGED};
    echo.iWidth  = m_app.GetDeviceSettings().fullscreen.displayMode.width;
    echo.iHeight = m_app.GetDeviceSettings().fullscreen.displayMode.height;
    // While full screen, a size-changed message at the full-screen size causes no reset.
    m_app.HandleMessage(echo);
    ASSERT_EQ(m_app.ToggleFullscreen(), STATUS_OK);
    // Back in the window, the back buffer has the window's size again.
    EXPECT_EQ(m_app.GetBackBufferDesc().width, m_app.GetDeviceSettings().iWindowedWidth);
    // Only the two toggles reset the device; the echo caused none.
    EXPECT_EQ(m_app.NullDevice()->GetResetCount(), 2);
}

}  // namespace
