// The program as a player starts it, headless: the demo's first scene, 300
// game ticks on the GL device with scripted input, and a screenshot of the
// last frame in build-test/e2e-artifacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Source/Main/CMyD3DApplication.h"
#include "engine/broker/CBroker.h"
#include "tests/e2e/CGameHarness.h"

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream     in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Index of the first line at or after `from` that contains `text`; -1 if none.
int FindLine(const std::vector<std::string>& lines, const std::string& text, int from)
{
    for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i) {
        if (lines[i].find(text) != std::string::npos) {
            return i;
        }
    }
    return -1;
}

}  // namespace

TEST(EndToEnd, IntroSceneRunsThreeHundredTicksAndLeavesAScreenshot)
{
    CGameHarness game;
    game.m_bWindow       = true;
    game.m_iTicks        = 300;
    game.m_sReplayScript = "mouse to 512 384\nframe\n"
                           "key tap Escape\nframe\n"
                           "wait 3\n"
                           "mouse click left\nframe\n"
                           "text Ostrel\nframe\n";

    ASSERT_EQ(game.Run({"/debuginfolevel", "3"}), 0);
    EXPECT_EQ(game.m_iTicksRun, 300);

    // The start-up order, the ticks and the end, as the log tells them.
    const std::vector<std::string>& lines = game.Log().Lines();
    int at = -1;
    for (const char* step : {"Crash reporter: none on this platform.", "=========== Program Started ============",
                             "Build version: 2.0.0.1", "Window creation finished.", "InitInput started.",
                             "InitInput finished.", "InitAudio started.", "InitAudio finished.",
                             "Load scene: Intro.xml.", "Load scene: Creating \"IntroLogo\".",
                             "Load scene finished: Intro.xml. ", "3D Environment initialized.",
                             "CommandLine: /debuginfolevel 3", "--- Game second mark ---",
                             "=========== Program Finished ==========="}) {
        SCOPED_TRACE(step);
        const int found = FindLine(lines, step, at + 1);
        EXPECT_GT(found, at);
        at = found >= 0 ? found : at;
    }
    EXPECT_EQ(game.Log().Count("--- Game second mark ---"), 5);

    // The video component plays the generated clip from its member of
    // Data.grp; the 3-second clip loops once within the 5 seconds.
    EXPECT_EQ(game.Log().Count("enTheoraPlayer:Initialize: Created stream from grouped file."), 2);
    EXPECT_EQ(game.Log().Count("Failed to initialize Theora Player"), 0);
    EXPECT_EQ(game.Log().Count("Forcedly stopping video playback."), 1);   // still looping at the end

    // The logo's script state machine faded it in and went on to its drift.
    EXPECT_EQ(game.Log().Count("Failed to create FSM"), 0);
    EXPECT_EQ(CBroker::Instance().GetIntSubParameterRet("View\\Intro\\iLogoStage", 0), 2);

    // The scripted input reached the per-frame record through the controllers.
    const auto sawPressed = [&](tActionState tInputState::*action) {
        return std::any_of(game.m_inputStates.begin(), game.m_inputStates.end(),
                           [&](const tInputState& state) { return (state.*action).pressed != 0; });
    };
    EXPECT_TRUE(sawPressed(&tInputState::EscapeKey));
    EXPECT_TRUE(sawPressed(&tInputState::MouseButton0));

    // The last frame: the video on its 512 x 256 quad in the middle of the
    // logical screen, the white logo centred over it, black around.
    ASSERT_EQ(game.m_iFrameWidth, 1024u);
    ASSERT_EQ(game.m_iFrameHeight, 768u);
    ASSERT_EQ(game.m_lastFrame.size(), size_t{1024} * 768);
    const auto pixel = [&](int x, int y) { return game.m_lastFrame[static_cast<size_t>(y) * 1024 + x] & 0xFFFFFFu; };
    const auto countIn = [&](int left, int top, int right, int bottom, auto&& test) {
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                count += test(pixel(x, y)) ? 1 : 0;
            }
        }
        return count;
    };
    const auto isBlack = [](uint32_t rgb) { return rgb == 0; };
    const auto isWhite = [](uint32_t rgb) {
        return (rgb >> 16 & 0xFF) >= 0xF0 && (rgb >> 8 & 0xFF) >= 0xF0 && (rgb & 0xFF) >= 0xF0;
    };
    // The logo (it drifts a few pixels up and down around y = 384).
    EXPECT_GT(countIn(472, 370, 552, 410, isWhite), 40);
    EXPECT_EQ(countIn(0, 370, 250, 410, isWhite), 0);
    // The quad spans 256..768 x 256..512; nothing of it is black, all
    // around it is.
    EXPECT_EQ(countIn(260, 260, 764, 508, isBlack), 0);
    EXPECT_EQ(countIn(0, 0, 1024, 250, [&](uint32_t rgb) { return !isBlack(rgb); }), 0);
    EXPECT_EQ(countIn(0, 518, 1024, 768, [&](uint32_t rgb) { return !isBlack(rgb); }), 0);
    EXPECT_EQ(countIn(0, 250, 250, 518, [&](uint32_t rgb) { return !isBlack(rgb); }), 0);
    EXPECT_EQ(countIn(774, 250, 1024, 518, [&](uint32_t rgb) { return !isBlack(rgb); }), 0);
    const std::string shot = game.WriteScreenshot("intro-300-ticks.png");
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(std::filesystem::file_size(shot), 0u);

    // What the run leaves behind: the window settings, the options, the log.
    const std::string settings = ReadText(game.UserFile("WindowSettings.ini"));
    EXPECT_NE(settings.find("FullScreen=0"), std::string::npos);
    EXPECT_NE(settings.find("Width=1024"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(game.UserFile("Options.lbm")));
    EXPECT_TRUE(std::filesystem::exists(game.ProgramFolder() + "/DebugLogs/Debug0000.log"));
}
