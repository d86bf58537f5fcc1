// The demo's world scene on the GL device, headless: the level "Levels\Map"
// loads over several ticks behind a progress bar, its ground is drawn from
// tiles, its static objects are culled in squares that follow the view (the
// arrow keys scroll it), a click picks the hut through its hit mask, and
// the ghost forest's broker value switches the forest floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Source/Demo/CDemoWorld.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Main/CMyD3DApplication.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "tests/e2e/CGameHarness.h"

namespace
{

struct tRGB
{
    int r = 0, g = 0, b = 0;
};

tRGB Mean(const std::vector<uint32_t>& pixels, int left, int top, int right, int bottom)
{
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const uint32_t argb = pixels[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)];
            r += argb >> 16 & 0xFF;
            g += argb >> 8 & 0xFF;
            b += argb & 0xFF;
            ++n;
        }
    }
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

// The names of the static objects registered now (the visible cells').
std::multiset<std::string> RegisteredStatics()
{
    std::multiset<std::string> names;
    const CEntity* const layer = CStaticGrid::Instance().GetStaticLayer();
    for (const CEntity* entity : gaEntityManager::Instance().GetActiveEntities()) {
        if (layer && entity->GetParent() == layer) {
            names.insert(entity->GetName() + "@" + std::to_string(entity->GetID()));
        }
    }
    return names;
}

constexpr int kLoadedTick = 16, kClickTick = 20, kScrolledTick = 80, kSwitchTick = 84, kLastTick = 96;

}  // namespace

TEST(EndToEnd, WorldSceneLoadsTheLevelScrollsPicksAndSwitchesTheFloor)
{
    CGameHarness game;
    game.m_bShowcaseGlue = true;
    game.m_bWindow = true;
    game.m_iTicks = kLastTick;
    // The hut stands in the middle of the screen at the start; Left scrolls
    // over to the ghost-forest patch.
    game.m_sReplayScript = "wait 19\nmouse to 512 300\nframe\nmouse click left\nframe\nwait 8\n"
                           "key down Left\nframe\nwait 39\nkey up Left\nframe\n";
    game.m_screenshotsAt = {{1, "world-1-loading.png"},
                            {kLoadedTick, "world-2-start.png"},
                            {kScrolledTick, "world-3-scrolled.png"},
                            {kSwitchTick + 2, "world-4-ghost-floor.png"}};
    std::vector<float>         progress;
    std::multiset<std::string> atStart, afterScroll;
    std::vector<uint32_t>      floorBefore;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        float value = -1.0f;
        CBroker::Instance().GetFloatSubParameter("View\\Loading\\fProgress", value);
        progress.push_back(value);
        if (tick == kLoadedTick) {
            atStart = RegisteredStatics();
        }
        if (tick == kScrolledTick) {
            afterScroll = RegisteredStatics();
            floorBefore = game.m_lastFrame;
        }
        if (tick == kSwitchTick) {
            CBroker::Instance().SetIntSubParameter("View\\Terrain\\GhostForest\\iTexture", 2);
        }
    };

    ASSERT_EQ(game.Run({"/scene", "World.xml", "/debuginfolevel", "2"}), 0);
    ASSERT_EQ(game.m_screenshotsWritten.size(), 4u);
    EXPECT_EQ(game.Log().Count("World: the scene is up."), 1);
    EXPECT_EQ(game.Log().Count("World: the level is loaded."), 1);
    EXPECT_EQ(game.Log().Count("Cannot create object entity"), 0);
    EXPECT_EQ(game.Log().Count("Error"), 0);

    // The progress rises step by step to 100 over several ticks.
    ASSERT_GE(progress.size(), static_cast<size_t>(kLoadedTick));
    const auto full = std::find(progress.begin(), progress.end(), 100.0f);
    ASSERT_NE(full, progress.end());
    EXPECT_GE(full - progress.begin(), 4);
    EXPECT_TRUE(std::is_sorted(progress.begin(), full + 1));
    EXPECT_LT(full - progress.begin(), kLoadedTick);

    // Only the objects near the view are registered; scrolling changes which.
    const size_t levelObjects = 21 + 5 + 1 + 8;   // trees, rocks, the hut, bushes
    EXPECT_GT(atStart.size(), 0u);
    EXPECT_LT(atStart.size(), levelObjects);
    EXPECT_NE(atStart, afterScroll);
    EXPECT_TRUE(std::any_of(atStart.begin(), atStart.end(),
                            [](const std::string& name) { return name.rfind("LevelHut@", 0) == 0; }));

    // The click picked the hut through its hit mask.
    const std::string none;
    EXPECT_EQ(CBroker::Instance().GetStringSubParameterRet("Demo\\World\\sPicked", none), "LevelHut");
    EXPECT_EQ(game.Log().Count("World: picked \"LevelHut\"."), 1);

    // The forest floor switched to its ghostly texture: the patch turns
    // pale blue where it was dark green-brown.
    ASSERT_EQ(floorBefore.size(), game.m_lastFrame.size());
    const tRGB before = Mean(floorBefore, 120, 545, 220, 600);
    const tRGB after = Mean(game.m_lastFrame, 120, 545, 220, 600);
    EXPECT_GT(after.b, before.b + 60);
    EXPECT_GT(after.b, after.g);
}

// Escape leaves for the frontend, and the world's glue lets the level go.
TEST(EndToEnd, WorldSceneEscapeGoesBack)
{
    CGameHarness game;
    game.m_bShowcaseGlue = true;
    game.m_bWindow       = true;
    game.m_iTicks        = 30;
    game.m_sReplayScript = "wait 20\nkey tap Escape\nframe\n";
    ASSERT_EQ(game.Run({"/scene", "World.xml", "/debuginfolevel", "2"}), 0);
    EXPECT_EQ(game.Log().Count("World: back to the frontend."), 1);
    EXPECT_EQ(game.Log().Count("World: the scene is gone."), 1);
    EXPECT_GE(game.Log().Count("Frontend.xml"), 1);
    EXPECT_EQ(gaEntityManager::Instance().GetEntityByName("WorldLevel"), nullptr);
    EXPECT_FALSE(CDemoWorld::Instance().IsActive());
    EXPECT_FALSE(CLevelManager::HasInstance() && CLevelManager::Instance().IsLevelActive());
}
