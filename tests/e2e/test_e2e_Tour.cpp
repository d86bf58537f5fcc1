// The engine's showcase as a player meets it, in one run from the program's
// start on the GL device, headless (the intro pointed at the showcase): the intro cut short by a click and a key, the
// frontend's settings with the music volume dragged down, Escape back to
// the main dialog, Play into the world, a click that picks the hut, Escape back to
// the frontend, and the options the program saves as it ends. A screenshot
// of each stop goes to build-test/e2e-artifacts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/Main/CMyD3DApplication.h"
#include "Source/Options/gaGlobalOptions.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/frontend/CFrontendManager.h"
#include "tests/e2e/CGameHarness.h"

namespace {

// The ticks the script below reaches each stop by.
constexpr int kTitleTick = 60, kFrontendTick = 120, kSettingsTick = 176, kWorldTick = 300, kBackTick = 360;

// The dialog active at each stop, and the scene's marks.
struct tStop
{
    std::string dialog;
    bool        world = false;
};

std::vector<std::string> SceneLoads(const CLogCapture& log)
{
    std::vector<std::string> scenes;
    const std::string mark = "Load scene: ";
    for (const std::string& line : log.Lines()) {
        const size_t at = line.find(mark);
        if (at != std::string::npos) {
            const size_t end = line.find_last_not_of("\r\n");
            scenes.push_back(line.substr(at + mark.size(), end + 1 - at - mark.size()));
        }
    }
    return scenes;
}

}  // namespace

TEST(EndToEnd, TourFromTheIntroThroughTheFrontendToTheWorldAndBack)
{
    CGameHarness game;
    game.m_bWindow = true;
    // The engine's showcase after the intro, where the game has its menus.
    game.m_bShowcaseGlue = true;
    game.PointIntroAt("Frontend.xml");
    game.m_iTicks  = kBackTick;
    game.m_screenshotsAt = {{kTitleTick, "tour-1-intro-title.png"},
                            {kFrontendTick, "tour-2-frontend.png"},
                            {kSettingsTick, "tour-3-settings.png"},
                            {kWorldTick, "tour-4-world-picked.png"},
                            {kBackTick, "tour-5-back-in-the-frontend.png"}};
    game.m_sReplayScript =
        // The studio screen cut by a click, the title by a key.
        "wait 30\nmouse click left\nframe\nwait 40\n"
        "key tap Space\nframe\nwait 50\n"
        // Settings, and the music volume dragged from its end down to 28.
        "mouse to 512 610\nframe\nwait 2\nmouse click left\nframe\nwait 30\n"
        "mouse to 662 255\nframe\nwait 2\nmouse down left\nframe\nwait 2\n"
        "mouse to 560 255\nframe\nwait 2\nmouse to 450 255\nframe\nwait 2\n"
        "mouse up left\nframe\nwait 10\n"
        // Escape back to the main dialog, and Play.
        "key tap Escape\nframe\nwait 2\nframe\nwait 30\n"
        "mouse to 512 210\nframe\nwait 2\nmouse click left\nframe\nwait 50\n"
        // The hut picked in the world, then Escape.
        "mouse to 512 300\nframe\nwait 2\nmouse click left\nframe\nwait 30\n"
        "key tap Escape\nframe\n";

    std::vector<tStop> stops;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        for (const int at : {kTitleTick, kFrontendTick, kSettingsTick, kWorldTick, kBackTick}) {
            if (tick == at) {
                stops.push_back({CFrontendManager::Instance().GetActiveDialogID().str(),
                                 gaEntityManager::Instance().GetEntityByName("WorldLevel") != nullptr});
            }
        }
    };

    ASSERT_EQ(game.Run({"/debuginfolevel", "2"}), 0);
    EXPECT_EQ(game.m_iTicksRun, kBackTick);

    // Where the player was at each stop.
    ASSERT_EQ(stops.size(), 5u);
    EXPECT_EQ(stops[0].dialog, "Intro");
    EXPECT_EQ(stops[1].dialog, "Main");
    EXPECT_EQ(stops[2].dialog, "Settings");
    EXPECT_TRUE(stops[3].world);
    EXPECT_EQ(stops[4].dialog, "Main");
    EXPECT_FALSE(stops[4].world);
    EXPECT_EQ(SceneLoads(game.Log()),
              (std::vector<std::string>{"Intro.xml.", "Frontend.xml.", "World.xml.", "Frontend.xml."}));

    // The world saw the click on the hut.
    const std::string none;
    EXPECT_EQ(CBroker::Instance().GetStringSubParameterRet("Demo\\World\\sPicked", none), "LevelHut");
    EXPECT_EQ(game.Log().Count("World: picked \"LevelHut\"."), 1);
    EXPECT_EQ(game.Log().Count("World: back to the frontend."), 1);

    // The new volume reached the option and the options file written at the end.
    EXPECT_EQ(gaGlobalOptions::Instance().iMusicVolume, 28);
    int32_t stored = -1;
    EXPECT_TRUE(game.ReadSavedInt("Options.lbm", "iMusicVolume", stored));
    EXPECT_EQ(stored, 28);

    ASSERT_EQ(game.m_screenshotsWritten.size(), 5u);
    for (const std::string& shot : game.m_screenshotsWritten) {
        EXPECT_FALSE(shot.empty());
    }
    EXPECT_EQ(game.Log().Count("Error"), 0);
}
