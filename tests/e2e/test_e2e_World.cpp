// The demo's world scene on the GL device, headless: the level "Levels\Map"
// loads over several ticks behind a progress bar, its ground is drawn from
// tiles, its static objects are culled in squares that follow the view (the
// arrow keys scroll it), a click picks the hut through its hit mask, and
// the ghost forest's broker value switches the forest floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Source/Level/CLevelManager.h"
#include "Source/Level/CLevelRenderer.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Options/gaGlobalOptions.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/showcase/CDemoWorld.h"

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
    uint32_t                   tilesAtStart = 0, tilesBeforeScroll = 0, tilesAfterScroll = 0;
    const auto                 tilesRendered = [] {
        const CLevelRenderer* renderer = CLevelRenderer::GetLiveInstance();
        return renderer ? renderer->GetTileRenderCount() : 0u;
    };
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        float value = -1.0f;
        CBroker::Instance().GetFloatSubParameter("View\\Loading\\fProgress", value);
        progress.push_back(value);
        if (tick == kLoadedTick) {
            atStart = RegisteredStatics();
        }
        if (tick == kLoadedTick + 2) {
            tilesAtStart = tilesRendered();
        }
        if (tick == kClickTick + 5) {
            tilesBeforeScroll = tilesRendered();
        }
        if (tick == kScrolledTick) {
            afterScroll = RegisteredStatics();
            floorBefore = game.m_lastFrame;
            tilesAfterScroll = tilesRendered();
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

    // The ground comes from tiles: still frames render none, and the scroll
    // of 640 units to the left crosses three tile columns' edges, each
    // rendering one new column of tiles.
    EXPECT_GT(tilesAtStart, 0u);
    EXPECT_EQ(tilesBeforeScroll, tilesAtStart);
    EXPECT_EQ(tilesAfterScroll - tilesBeforeScroll, uint32_t(3 * CLevelRenderer::kRows));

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

namespace
{

constexpr int kSettledTick = kLoadedTick + 2;

std::string ReadProgramFile(const CGameHarness& game, const std::string& relative)
{
    std::ifstream file(game.ProgramFolder() + "/" + relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// What one run of the world scene left to compare: the settled frame, the
// loaded level's collision map and its object records, and what the
// footprints mean to the path finder.
struct tWorldRun
{
    std::vector<uint32_t>          frame;
    std::vector<uint8_t>           collision;
    std::vector<LevelObjectRecord> records;
    bool                           bTiles = false;
    bool                           bGoalOnTreeFound = true;
    bool                           bAroundTreeFound = false;
    bool                           bStraightPastTree = true;
};

CollisionCell CellAt(const CVector3& point)
{
    CollisionCell cell;
    CLevel::WorldToCollisionCell(CVector2(point.x, point.y), cell, true);
    return cell;
}

// The level's state once loaded (before anything moves), taken inside the run.
void TakeLevel(tWorldRun& run)
{
    CLevel& level = CLevelManager::Instance().GetLevel();
    run.collision.assign(level.GetCollisionMap(), level.GetCollisionMap() + kCollisionCellCount);
    run.records = level.GetObjectRecords();
    const CLevelRenderer* renderer = CLevelRenderer::GetLiveInstance();
    run.bTiles = renderer && renderer->AreTilesEnabled() && renderer->GetTileRenderCount() > 0;
    // The first tree stands on the open meadow: its foot is out of bounds
    // for a route, which goes round it where the straight line cannot.
    const auto tree = std::find_if(run.records.begin(), run.records.end(),
                                   [](const LevelObjectRecord& r) { return std::string(r.sID.c_str()) == "LevelTree"; });
    if (tree == run.records.end()) {
        return;
    }
    const CollisionCell foot = CellAt(tree->p3Origin);
    const CollisionCell west{foot.x - 6, foot.y}, east{foot.x + 6, foot.y}, near{foot.x, foot.y + 6};
    std::vector<CollisionCell> path;
    CPathFinder& finder = level.GetPathFinder();
    run.bGoalOnTreeFound = finder.FindPath(near, foot, path);
    run.bAroundTreeFound = finder.FindPath(west, east, path);
    run.bStraightPastTree = finder.IsLineWalkable(west, east);
}

// Runs the world scene until its level has settled; `extra` ticks after
// that run `onExtraTick` (the settled frame is taken first), with further
// screenshots at `laterShots`.
tWorldRun RunWorld(CGameHarness& game, const std::string& shot, int extra = 0,
                   const std::function<void(int tick)>& onExtraTick = {},
                   const std::vector<std::pair<int, std::string>>& laterShots = {})
{
    tWorldRun run;
    game.m_bShowcaseGlue = true;
    game.m_bWindow       = true;
    game.m_iTicks        = kSettledTick + extra;
    game.m_sReplayScript.clear();
    game.m_screenshotsAt = {{kSettledTick, shot}};
    game.m_screenshotsAt.insert(game.m_screenshotsAt.end(), laterShots.begin(), laterShots.end());
    game.m_onTick        = [&](CMyD3DApplication&, int tick) {
        if (tick == kSettledTick) {
            TakeLevel(run);
        }
        if (tick == kSettledTick + 1) {
            run.frame = game.m_lastFrame;   // the screenshot's
        }
        if (tick > kSettledTick && onExtraTick) {
            onExtraTick(tick);
        }
    };
    EXPECT_EQ(game.Run({"/scene", "World.xml", "/debuginfolevel", "2"}), 0);
    if (extra == 0) {
        run.frame = game.m_lastFrame;
    }
    game.m_onTick = nullptr;
    return run;
}

// How often each text stands in the run's log.
void ExpectLogCounts(const CLogCapture& log, const std::vector<std::pair<const char*, int>>& expected)
{
    for (const auto& [text, count] : expected) {
        EXPECT_EQ(log.Count(text), count) << text;
    }
}

// Pixels of `frame` whose colour is exactly `rgb`.
int CountColour(const std::vector<uint32_t>& frame, uint32_t rgb)
{
    return static_cast<int>(std::count_if(frame.begin(), frame.end(),
                                          [rgb](uint32_t argb) { return (argb & 0xFFFFFFu) == rgb; }));
}

int CountDifferent(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.size() != b.size()) {
        return -1;
    }
    int different = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        different += a[i] != b[i] ? 1 : 0;
    }
    return different;
}

}  // namespace

// Three runs on one program folder: the first builds the level's meshes and
// writes its four caches, the second loads them all and draws the same
// frame (then shows the static grid's boxes), the third finds the "terrain"
// cache cut, rebuilds it and still draws the same frame. Each run stamps the
// static objects' footprints into the collision map as it loads.
TEST(EndToEnd, WorldSceneReusesItsCachesRebuildsADamagedOneAndBlocksTheFootprints)
{
    CGameHarness game;
    CLogCapture& log = game.Log();
    const char* const caches[] = {"Levels/Map.terrain", "Levels/Map.flat", "Levels/Map.surface", "Levels/Map.cache"};
    for (const char* cache : caches) {
        ASSERT_TRUE(ReadProgramFile(game, cache).empty()) << cache << " ships with the program";
    }

    // ---- run one: no caches yet ----
    const tWorldRun built = RunWorld(game, "world-cache-1-built.png");
    ExpectLogCounts(log, {{"World: the level is loaded.", 1},
                          {"Ignoring cache", 1},
                          {"Terrain is saved to cache successfully", 1},
                          {"FlatObj Mesh is saved to cache successfully", 1},
                          {"Surfaces Map is saved to cache successfully", 1},
                          {"Created level cache file.", 1}});
    for (const char* cache : caches) {
        EXPECT_GT(ReadProgramFile(game, cache).size(), 40u) << cache;
    }
    const std::string terrain = ReadProgramFile(game, "Levels/Map.terrain");
    EXPECT_TRUE(built.bTiles);
    ASSERT_EQ(built.frame.size(), 1024u * 768u);

    // The footprints: every cell the load changed became Blocked; the foot of
    // the hut, of each tree and each rock is among them and was open ground
    // in the level's own collision file; crates (dynamic) and bushes (no
    // footprint) leave their cells as the file has them.
    const std::string coll = ReadProgramFile(game, "Levels/Map.coll");
    ASSERT_EQ(coll.size(), CLevel::kCollisionFileSize);
    ASSERT_EQ(built.collision.size(), size_t(kCollisionCellCount));
    const auto fileType = [&](const CollisionCell& c) {
        const size_t  k    = size_t(c.y) * kCollisionGridSize + size_t(c.x);
        const uint8_t pair = static_cast<uint8_t>(coll[k / 2]);
        return k % 2 == 0 ? pair & 0x0F : pair >> 4;
    };
    const auto loadedType = [&](const CollisionCell& c) {
        return built.collision[size_t(c.y) * kCollisionGridSize + size_t(c.x)] & 0x0F;
    };
    int stamped = 0;
    for (int y = 0; y < kCollisionGridSize; ++y) {
        for (int x = 0; x < kCollisionGridSize; ++x) {
            const CollisionCell c{x, y};
            if (loadedType(c) != fileType(c)) {
                ++stamped;
                EXPECT_EQ(loadedType(c), 1) << x << ", " << y;
            }
        }
    }
    std::set<std::string> blockers, keepers;
    for (const LevelObjectRecord& record : built.records) {
        const std::string   id   = record.sID.c_str();
        const CollisionCell foot = CellAt(record.p3Origin);
        if (id == "LevelHut" || id == "LevelTree" || id == "LevelRock") {
            blockers.insert(id);
            EXPECT_EQ(fileType(foot), 0) << id << " at " << foot.x << ", " << foot.y;
            EXPECT_EQ(loadedType(foot), 1) << id << " at " << foot.x << ", " << foot.y;
        } else if (id == "LevelCrate" || id == "LevelBush") {
            keepers.insert(id);
            EXPECT_EQ(loadedType(foot), fileType(foot)) << id << " at " << foot.x << ", " << foot.y;
        }
    }
    EXPECT_EQ(blockers, (std::set<std::string>{"LevelHut", "LevelRock", "LevelTree"}));
    EXPECT_EQ(keepers, (std::set<std::string>{"LevelBush", "LevelCrate"}));
    EXPECT_GT(stamped, 27 * 4);
    EXPECT_FALSE(built.bGoalOnTreeFound);
    EXPECT_TRUE(built.bAroundTreeFound);
    EXPECT_FALSE(built.bStraightPastTree);

    // ---- run two: every cache is used; then the static grid's boxes ----
    log.Clear();
    // The option goes off again before the run ends (and saves its options).
    std::vector<uint32_t> withBoxes;
    const tWorldRun       cached = RunWorld(
        game, "world-cache-2-reused.png", 5,
        [&](int tick) {
            if (tick == kSettledTick + 1 || tick == kSettledTick + 4) {
                gaGlobalOptions::Instance().bRenderStaticObjBoxes = tick == kSettledTick + 1;
            }
            if (tick == kSettledTick + 4) {
                withBoxes = game.m_lastFrame;   // the second screenshot's
            }
        },
        {{kSettledTick + 3, "world-5-boxes.png"}});
    ExpectLogCounts(log, {{"Terrain is loaded from cache successfully", 1},
                          {"Flat is loaded from cache successfully", 1},
                          {"Surfaces Map is loaded from cache successfully", 1},
                          {"Loaded from cache file.", 1},
                          {"Ignoring cache", 0},
                          {"saved to cache", 0},
                          {"is stale", 0}});
    EXPECT_TRUE(cached.bTiles);
    EXPECT_EQ(CountDifferent(cached.frame, built.frame), 0);
    EXPECT_TRUE(cached.collision == built.collision);
    EXPECT_FALSE(cached.bGoalOnTreeFound);

    // The boxes: each visible cell's contents in yellow, its square in cyan,
    // over the same ground.
    EXPECT_EQ(CountColour(cached.frame, 0xFFFF00u), 0);
    EXPECT_EQ(CountColour(cached.frame, 0x00FFFFu), 0);
    EXPECT_GT(CountColour(withBoxes, 0xFFFF00u), 400);
    EXPECT_GT(CountColour(withBoxes, 0x00FFFFu), 400);

    // ---- run three: a cut "terrain" cache is rebuilt ----
    game.WriteProgramFile("Levels/Map.terrain", terrain.substr(0, terrain.size() / 2));
    log.Clear();
    const tWorldRun rebuilt = RunWorld(game, "world-cache-3-rebuilt.png");
    ExpectLogCounts(log, {{"Map.terrain is stale (", 1},
                          {"Terrain is loaded from cache successfully", 0},
                          {"Ignoring cache", 1},
                          {"Terrain is saved to cache successfully", 1}});
    EXPECT_TRUE(ReadProgramFile(game, "Levels/Map.terrain") == terrain);
    EXPECT_EQ(CountDifferent(rebuilt.frame, built.frame), 0);
    EXPECT_TRUE(rebuilt.collision == built.collision);
}
