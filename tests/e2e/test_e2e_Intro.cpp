// The program as a player starts it, headless on the GL device: the intro's
// screens (the studio, then the title over the video) fade in and out, a key
// or a click cuts them short, and the frontend follows. Screenshots of the
// last frames go to build-test/e2e-artifacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Source/Main/CMyD3DApplication.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIIntroDialog.h"
#include "engine/frontend/CFrontendManager.h"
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

// The brightness of the intro's current screen: the alpha of its first text
// label or model below it; -1 when no screen shows.
int ScreenLevel(std::string& screenName)
{
    CAIIntroDialog* intro = nullptr;
    for (CAIDialog* dialog : CFrontendManager::Instance().GetDialogs()) {
        intro = intro ? intro : dynamic_cast<CAIIntroDialog*>(dialog);
    }
    const CEntity* screen = intro ? intro->GetScreenEntity() : nullptr;
    if (!screen) {
        return -1;
    }
    screenName = screen->GetName();
    for (const CEntity* e = screen; e; e = e->GetFirstChild()) {
        if (e->IsTextLabel() || e->GetModel()) {
            return static_cast<int>(e->GetAlpha());
        }
    }
    return -1;
}

}  // namespace

TEST(EndToEnd, IntroStartsWithTheStudioScreenFadingIn)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks  = 90;

    std::vector<int> levels;
    std::string      firstScreen;
    game.m_onTick = [&](CMyD3DApplication&, int) {
        std::string name;
        levels.push_back(ScreenLevel(name));
        firstScreen = firstScreen.empty() ? name : firstScreen;
    };
    ASSERT_EQ(game.Run({"/debuginfolevel", "3"}), 0);
    EXPECT_EQ(game.m_iTicksRun, 90);

    // The start-up order, the ticks and the end, as the log tells them.
    const std::vector<std::string>& lines = game.Log().Lines();
    int at = -1;
    for (const char* step : {"Crash reporter: none on this platform.", "=========== Program Started ============",
                             "Build version: 2.0.0.1", "Window creation finished.", "InitInput started.",
                             "InitInput finished.", "InitAudio started.", "InitAudio finished.",
                             "Load scene: Intro.xml.", "Load scene: Creating \"Intro\".",
                             "Load scene finished: Intro.xml. ", "3D Environment initialized.",
                             "CommandLine: /debuginfolevel 3", "--- Game second mark ---",
                             "=========== Program Finished ==========="}) {
        SCOPED_TRACE(step);
        const int found = FindLine(lines, step, at + 1);
        EXPECT_GT(found, at);
        at = found >= 0 ? found : at;
    }
    // The intro's own data asked for its music.
    EXPECT_EQ(game.Log().Count("Created Music Stream from grouped file: "), 1);

    // The studio's screen: black for the blank delay, then fading in over
    // 20 ticks, then at full brightness.
    EXPECT_EQ(firstScreen, "IntroStudio");
    ASSERT_GE(levels.size(), 60u);
    EXPECT_EQ(levels[4], 0);
    EXPECT_GT(levels[19], 0);
    EXPECT_LT(levels[19], 255);
    EXPECT_EQ(levels[59], 255);

    // The studio's name in its own font, centred, on black.
    ASSERT_EQ(game.m_iFrameWidth, 1024u);
    const auto pixel = [&](int x, int y) { return game.m_lastFrame[static_cast<size_t>(y) * 1024 + x] & 0xFFFFFFu; };
    int golden = 0, elsewhere = 0;
    for (int y = 0; y < 768; ++y) {
        for (int x = 0; x < 1024; ++x) {
            const uint32_t rgb = pixel(x, y);
            const bool inName = x > 380 && x < 644 && y > 330 && y < 390;
            const bool inPresents = x > 460 && x < 564 && y > 400 && y < 425;
            if (inName) {
                golden += (rgb >> 16 & 0xFF) > 0xC0 && (rgb & 0xFF) < 0xA0 ? 1 : 0;
            } else if (!inPresents) {
                elsewhere += rgb != 0 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(golden, 500);
    EXPECT_EQ(elsewhere, 0);
    const std::string shot = game.WriteScreenshot("intro-studio.png");
    ASSERT_FALSE(shot.empty());

    // What the run leaves behind: the window settings, the options, the log.
    const std::string settings = ReadText(game.UserFile("WindowSettings.ini"));
    EXPECT_NE(settings.find("FullScreen=0"), std::string::npos);
    EXPECT_NE(settings.find("Width=1024"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(game.UserFile("Options.lbm")));
    EXPECT_TRUE(std::filesystem::exists(game.ProgramFolder() + "/DebugLogs/Debug0000.log"));
}

TEST(EndToEnd, IntroKeySkipsTheStudioToTheTitleOverTheVideo)
{
    CGameHarness game;
    game.m_bWindow       = true;
    game.m_iTicks        = 300;
    game.m_sReplayScript = "wait 40\n"
                           "key tap Escape\nframe\n";

    std::string lastScreen;
    int         skipTick = -1, titleTick = -1;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        std::string name;
        const int level = ScreenLevel(name);
        if (skipTick < 0 && name == "IntroStudio" && tick > 40 && level < 255) {
            skipTick = tick;   // fading out after the key
        }
        if (titleTick < 0 && name == "IntroTitle") {
            titleTick = tick;
        }
        lastScreen = name.empty() ? lastScreen : name;
    };
    ASSERT_EQ(game.Run({"/debuginfolevel", "3"}), 0);
    EXPECT_EQ(game.m_iTicksRun, 300);
    EXPECT_GT(skipTick, 40);
    EXPECT_LT(skipTick, 45);
    // The studio faded out over its 20 ticks; the title came next.
    EXPECT_GE(titleTick - skipTick, 19);
    EXPECT_LE(titleTick - skipTick, 22);
    EXPECT_EQ(lastScreen, "IntroTitle");
    EXPECT_TRUE(std::any_of(game.m_inputStates.begin(), game.m_inputStates.end(),
                            [](const tInputState& state) { return state.EscapeKey.pressed != 0; }));

    // The video component plays the generated clip from its member of
    // Data.grp, still looping at the end.
    EXPECT_GE(game.Log().Count("enTheoraPlayer:Initialize: Created stream from grouped file."), 1);
    EXPECT_EQ(game.Log().Count("Failed to initialize Theora Player"), 0);
    EXPECT_EQ(game.Log().Count("Forcedly stopping video playback."), 1);
    // The logo's script state machine faded it in and went on to its drift.
    EXPECT_EQ(game.Log().Count("Failed to create FSM"), 0);
    EXPECT_EQ(CBroker::Instance().GetIntSubParameterRet("View\\Intro\\iLogoStage", 0), 2);

    // The last frame: the video on its 512 x 256 quad in the middle of the
    // logical screen, the white logo centred over it, black around.
    ASSERT_EQ(game.m_iFrameWidth, 1024u);
    ASSERT_EQ(game.m_iFrameHeight, 768u);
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
    const std::string shot = game.WriteScreenshot("intro-title.png");
    ASSERT_FALSE(shot.empty());
}

TEST(EndToEnd, IntroClicksSkipBothScreensIntoTheStartUpMenus)
{
    CGameHarness game;
    game.m_bWindow       = true;
    game.m_iTicks        = 160;
    game.m_sReplayScript = "wait 30\n"
                           "mouse click left\nframe\nwait 40\n"
                           "key tap Space\nframe\nwait 5\n";

    int  sceneTick = -1;
    bool newProfileAtEnd = false, introGone = false;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        for (const tMessage& message : CMessagesBroker::Instance().GetCurrentMessages()) {
            if (sceneTick < 0 && message.iID == MSG_LOAD_SCENE && message.sArgument == "StartUp.xml") {
                sceneTick = tick;
            }
        }
        CFrontendManager& manager = CFrontendManager::Instance();
        newProfileAtEnd = manager.GetActiveDialogID() == hashstring("NewProfile");
        introGone = std::none_of(manager.GetDialogs().begin(), manager.GetDialogs().end(),
                                 [](const CAIDialog* dialog) { return dialog->GetID() == hashstring("Intro"); });
    };
    ASSERT_EQ(game.Run({"/debuginfolevel", "2"}), 0);
    EXPECT_EQ(game.m_iTicksRun, 160);
    // Both screens were cut short: the key came while the title faded in,
    // so it faded out from the level it had reached.
    EXPECT_GT(sceneTick, 75);
    EXPECT_LT(sceneTick, 100);
    EXPECT_GE(game.Log().Count("Reset scene."), 1);
    EXPECT_TRUE(introGone);
    // No player yet: the menus ask for a name.
    EXPECT_TRUE(newProfileAtEnd);
    const std::string shot = game.WriteScreenshot("intro-to-startup.png");
    ASSERT_FALSE(shot.empty());
}
