// The game application's tick, messages and drawing rules, on the null device.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "Source/Main/CMyD3DApplication.h"
#include "Source/Options/gaGlobalOptions.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/platform/shell/CPlatformShell.h"
#include "tests/e2e/CGameHarness.h"

// At level 3, one mark is logged every 60 ticks: 150 ticks give 2 marks, 59 give 0 and 60 give 1.
// At level 1 no mark is logged.
TEST(GameTick, OneSecondMarkPerSixtyTicksAtLevelThree)
{
    const struct { const char* level; int ticks; int marks; } cases[] = {
        {"3", 150, 2}, {"3", 59, 0}, {"3", 60, 1}, {"1", 150, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", " << c.ticks << " ticks");
        CGameHarness harness;
        harness.m_iTicks = c.ticks;
        EXPECT_EQ(harness.Run({"/debuginfolevel", c.level}), 0);
        EXPECT_EQ(harness.m_iTicksRun, c.ticks);
        EXPECT_EQ(harness.Log().Count("--- Game second mark ---"), c.marks);
    }
}

TEST(GameTick, ExitApplicationMessageClosesAfterTheBoardHandsItOut)
{
    CGameHarness harness;
    harness.m_iTicks  = 1000;
    // The hook runs inside each tick, so the message is posted during tick 10.
    harness.m_onTick = [](CMyD3DApplication&, int tick) {
        if (tick == 10) {
            CMessagesBroker::Instance().PostMessageText("ExitApplication()", -1);
        }
    };
    EXPECT_EQ(harness.Run(), 0);
    // Posted in tick 10, current from tick 11's entity update, acted on at
    // the end of that tick.
    EXPECT_EQ(harness.m_iTicksRun, 11);
    EXPECT_TRUE(harness.Log().Contains("=========== Program Finished ==========="));
}

TEST(GameTick, StartUpSetsTheViewportOrigin)
{
    CGameHarness harness;
    harness.m_iTicks = 1;
    // The origin is set to a nonzero value before the run, so a zero afterward shows start-up
    // reset it.
    CBroker::Instance().SetVector3SubParameter("ViewPort\\p3Origin", CVector3{1.0f, 2.0f, 3.0f});
    EXPECT_EQ(harness.Run(), 0);
    // The origin is prefilled with 9s so that a read which changes nothing fails the checks below.
    CVector3 origin{9.0f, 9.0f, 9.0f};
    ASSERT_TRUE(CBroker::Instance().GetVector3SubParameter("ViewPort\\p3Origin", origin));
    EXPECT_EQ(origin.x, 0.0f);
    EXPECT_EQ(origin.y, 0.0f);
    EXPECT_EQ(origin.z, 0.0f);
}

TEST(HandleMessage, FullScreenToggleSkipsTheControllersForOneFrame)
{
    CGameHarness harness;
    harness.m_iTicks        = 12;
    harness.m_sReplayScript = "key down Escape\nframe\n";   // held for the whole run
    harness.m_onTick        = [](CMyD3DApplication& app, int tick) {
        if (tick == 5) {
            tAppMessage toggle;
            toggle.kind     = tAppMessage::COMMAND;
            toggle.iCommand = kCommandToggleFullscreen;
            // The toggle is handled during tick 5. With Escape held, input is recorded per tick at
            // index tick - 1, and only tick 6 shows it released.
            app.HandleMessage(toggle);
        }
    };
    EXPECT_EQ(harness.Run(), 0);
    ASSERT_EQ(harness.m_inputStates.size(), 12u);
    EXPECT_EQ(harness.m_inputStates[4].EscapeKey.down, 1);   // tick 5
    EXPECT_EQ(harness.m_inputStates[5].EscapeKey.down, 0);   // tick 6: skipped
    EXPECT_EQ(harness.m_inputStates[6].EscapeKey.down, 1);   // tick 7
}

TEST(HandleMessage, LosingTheFocusMarksTheWindowInactive)
{
    CGameHarness harness;
    harness.m_iTicks = 4;
    bool inactiveSeen = false;
    harness.m_onTick = [&](CMyD3DApplication& app, int tick) {
        tAppMessage focus;
        focus.kind   = tAppMessage::ACTIVATE;
        // Focus is lost on tick 2 only. Because it is regained on tick 3, the option reads
        // inactive again as false by the end of the run.
        focus.bFocus = tick != 2;
        app.HandleMessage(focus);
        inactiveSeen = inactiveSeen || gaGlobalOptions::Instance().bWindowInactive;
        EXPECT_EQ(app.HasFocus(), tick != 2);
    };
    EXPECT_EQ(harness.Run(), 0);
    EXPECT_TRUE(inactiveSeen);
    EXPECT_FALSE(gaGlobalOptions::Instance().bWindowInactive);
}

TEST(RenderScreenBars, BarsFillTheDisplayBeyondFourToThree)
{
    CMyD3DApplication::tScreenRect bars[2];
    // At exactly 4:3 the display needs no bars, so the count is 0.
    EXPECT_EQ(CMyD3DApplication::ComputeScreenBars(4.0f / 3.0f, bars), 0);    // 1024 x 768, 1600 x 1200

    ASSERT_EQ(CMyD3DApplication::ComputeScreenBars(1.25f, bars), 2);          // 1280 x 1024: above and below
    // At 1.25: 1024 / 1.25 = 819.2, minus 768 is 51.2, half is 25.6, plus 300 gives 325.6. The top
    // bar spans -325.6 to 0 and the bottom bar 767.5 to 1093.6, starting half a pixel inside the
    // screen.
    const float h = (1024.0f / 1.25f - 768.0f) * 0.5f + 300.0f;
    EXPECT_FLOAT_EQ(bars[0].fTop, -h);
    EXPECT_FLOAT_EQ(bars[0].fBottom, 0.0f);
    EXPECT_FLOAT_EQ(bars[1].fTop, 767.5f);
    EXPECT_FLOAT_EQ(bars[1].fBottom, 768.0f + h);

    ASSERT_EQ(CMyD3DApplication::ComputeScreenBars(1.6f, bars), 2);           // 1280 x 800: left and right
    // At 1.6: 1.6 * 768 = 1228.8, minus 1024 is 204.8, half is 102.4, plus 300 gives 402.4. The
    // side bars span -402.4 to 0 and 1023.5 to 1426.4.
    const float w = (1.6f * 768.0f - 1024.0f) * 0.5f + 300.0f;
    EXPECT_FLOAT_EQ(bars[0].fLeft, -w);
    EXPECT_FLOAT_EQ(bars[0].fRight, 0.0f);
    EXPECT_FLOAT_EQ(bars[1].fLeft, 1023.5f);
    EXPECT_FLOAT_EQ(bars[1].fRight, 1024.0f + w);
}

TEST(WindowSettings, FreshUserStartsFullScreenAndTheFileDecidesLater)
{
    const struct
    {
        const char* name;
        const char* file;        // null: no settings file (a fresh user)
        bool        windowed;
        uint32_t    width, height;
    } cases[] = {
        {"fresh user", nullptr, false, 1024, 768},
        {"windowed 800 x 600", "FullScreen=0\nWidth=800\nHeight=600\n", true, 800, 600},
        {"full screen", "FullScreen=1\n", false, 1024, 768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGameHarness harness;
        harness.m_iTicks = 2;
        // Removing the file first keeps a previous case's settings from deciding this one.
        std::remove(harness.UserFile("WindowSettings.ini").c_str());
        if (c.file) {
            std::ofstream(harness.UserFile("WindowSettings.ini")) << c.file;
        }
        // The value is prefilled with the opposite of the expected one, so a hook that never runs
        // fails the check.
        bool     windowed = !c.windowed;
        uint32_t width = 0, height = 0;
        harness.m_onTick = [&](CMyD3DApplication& app, int) {
            windowed = app.IsWindowed();
            width    = app.GetBackBufferDesc().width;
            height   = app.GetBackBufferDesc().height;
        };
        EXPECT_EQ(harness.Run(), 0);
        EXPECT_EQ(windowed, c.windowed);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);

        // The run writes what it ran with, and the program's path.
        std::ifstream     in(harness.UserFile("WindowSettings.ini"));
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find(c.windowed ? "FullScreen=0" : "FullScreen=1"), std::string::npos);
        // The path is checked as a value that begins with "/" right after an "=".
        EXPECT_NE(text.str().find("=/"), std::string::npos) << text.str();
        EXPECT_NE(text.str().find("FullScreenWidth="), std::string::npos);
    }
}
