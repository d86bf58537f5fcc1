/*
 * Tests the level manager's whole and stepped loading against binary XML files written into a
 * temporary program folder: an entity index of two entities, their entity files, and one level per
 * test named after the test. The suite swaps in a clock whose every reading moves on by
 * s_clockStep, so a test decides how long each batch of entity creation seems to take. Tests check
 * progress values, loader states, created counts, log lines, placement in the static grid, the
 * path finder's regions and the cache files. TearDown unloads, sets the loader state to -1 and
 * deletes every entity, so each test meets the singleton manager empty.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Source/Level/CLevelManager.h"
#include "Source/Level/CPathFinder.h"
#include "Source/Level/CStaticGrid.h"
#include "engine/base/AppTimer.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/core/CPlatformClock.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/CXmlCache.h"
#include "engine/xml/enXml.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

namespace fs = std::filesystem;

namespace {

// Serialises the tree to binary XML and returns the bytes as a string for WriteFile; a failed
// write fails the test but still returns whatever bytes holds.
std::string Document(const enXml& root)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(BinaryXmlWriteDocument(root, bytes));
    return std::string(bytes.begin(), bytes.end());
}

// An entity file: no model, default physics, optionally a dynamic object.
std::string EntityDocument(bool dynamic)
{
    enXml root("Entity");
    if (dynamic) {
        root.SetBoolSubParameter("bDynamicObject", true);
    }
    root.AddChild("AIList");
    return Document(root);
}

// IDs for the three sections of a level file, written in the order objects, details, flats; each
// ID becomes one Object record.
struct tObjects
{
    std::vector<const char*> objects, details, flats;
};

// Gives every record its own origin: n runs on across all three sections, 40 records to a row, 100
// units apart, so the 41st record (n = 40) sits at (0, 100) and the 45th at (400, 100), all at z
// 7.
std::string LevelDocument(const tObjects& lists)
{
    enXml root("Level");
    // The entries hold references to the vectors in lists, so the array is only good while lists
    // lives.
    const struct
    {
        const char*                     tag;
        const std::vector<const char*>& ids;
    } sections[] = {{"Objects", lists.objects}, {"DetailObjects", lists.details}, {"FlatObjects", lists.flats}};
    int n = 0;
    for (const auto& section : sections) {
        enXml* list = root.AddChild(section.tag);
        for (const char* id : section.ids) {
            enXml* object = list->AddChild("Object");
            object->SetStringAttribute("ID", id);
            const float x = float(100 * (n % 40)), y = float(100 * (n / 40));
            object->SetVector3Attribute("Origin", CVector3(x, y, 7.0f));
            ++n;
        }
    }
    return Document(root);
}

// A program folder with the entity index ("Tree" static, "Crate" dynamic)
// for the whole binary, a clock the test drives, and one level per test.
class LevelManagerTest : public ::testing::Test
{
protected:
    // Runs once for the whole binary, before any test fixture is built.
    static void SetUpTestSuite()
    {
        s_folder = new CTempFolder();
        CPlatformFolders::SetTestProgramFolder(s_folder->Path());
        enXml index("AllEntities");
        for (const char* name : {"Tree", "Crate"}) {
            enXml* entry = index.AddChild("Entity");
            entry->SetStringAttribute("Name", name);
            entry->SetStringAttribute("FileName", std::string(name) + ".xml");
        }
        s_folder->WriteFile("AllEntities.lbm", Document(index));
        s_folder->WriteFile("Entities/Tree.lbm", EntityDocument(false));
        s_folder->WriteFile("Entities/Crate.lbm", EntityDocument(true));
        // Each reading returns the running total plus s_clockStep, so with a step of 0 time stands
        // still and no batch ever outlasts a tick.
        CPlatformClock::SetTestSource([] { return s_clock += s_clockStep; }, 1000);
    }
    // The manager and the entities go before the clock and the folders are reset and the folder is
    // deleted.
    static void TearDownTestSuite()
    {
        CLevelManager::DestroyInstance();
        gaEntityManager::Instance().DeleteAllEntities();
        CPlatformClock::Reset();
        CPlatformFolders::ResetTestFolders();
        delete s_folder;
    }
    void SetUp() override
    {
        // The previous level is restored in TearDown.
        m_saved = CDebugLog::Instance().GetDebugInfoLevel();
        CDebugLog::Instance().SetDebugInfoLevel(2);
        // Each test starts with a still clock whatever the test before it set.
        s_clockStep = 0;
        // For example "Levels\\Foo.xml" for a test named Foo.
        m_path = "Levels\\" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".xml";
    }
    void TearDown() override
    {
        manager.UnloadLevel();
        manager.SetLoaderState(-1);
        gaEntityManager::Instance().DeleteAllEntities();
        CDebugLog::Instance().SetDebugInfoLevel(m_saved);
    }

    void WriteLevel(const tObjects& lists)
    {
        // substr(7) drops the seven characters of "Levels\\" and stem drops ".xml", so
        // "Levels\\Foo.xml" becomes "Levels/Foo", beside which the level, a zeroed collision file
        // and two grid files filled with byte 1 are written.
        const std::string base = "Levels/" + fs::path(m_path.substr(7)).stem().string();
        s_folder->WriteFile(base + ".lbm", LevelDocument(lists));
        s_folder->WriteFile(base + ".coll", std::string(CLevel::kCollisionFileSize, '\0'));
        s_folder->WriteFile(base + ".locations", std::string(CLevel::kMapGridFileSize, '\1'));
        s_folder->WriteFile(base + ".music", std::string(CLevel::kMapGridFileSize, '\1'));
    }
    // Whether a file with the given extension sits beside the test's level, e.g. "cache" checks
    // Levels/<test>.cache.
    bool Exists(const char* sibling) const
    {
        const std::string base = "Levels/" + fs::path(m_path.substr(7)).stem().string();
        return fs::exists(s_folder->Path() + "/" + base + "." + sibling);
    }
    // Every progress value of a stepped load until the step returns false.
    std::vector<int> StepAll(bool rebuild)
    {
        std::vector<int> reported;
        // A value no step reports, so each entry in the result was set by a step.
        int              progress = -7;
        while (manager.ContinuousLevelLoadingStep(progress, rebuild)) {
            reported.push_back(progress);
        }
        // The value from the step that returned false is kept too, so a finished load ends with
        // 100.
        reported.push_back(progress);
        return reported;
    }

    static CTempFolder* s_folder;
    static int64_t      s_clock;
    static int64_t      s_clockStep;   // milliseconds each reading of the clock moves it on

    // One singleton shared by every test; log gathers the log lines that Contains searches.
    CLevelManager& manager = CLevelManager::Instance();
    CLogCapture    log;
    std::string    m_path;
    int            m_saved = 1;
};

CTempFolder* LevelManagerTest::s_folder = nullptr;
int64_t      LevelManagerTest::s_clock = 0;
int64_t      LevelManagerTest::s_clockStep = 0;

std::vector<const char*> Many(const char* id, int count)
{
    return std::vector<const char*>(size_t(count), id);
}

TEST_F(LevelManagerTest, StepsReportTheTableThenCreateOneBatchPerTickSlice)
{
    WriteLevel({Many("Tree", 110), Many("Crate", 10), {}});
    s_clockStep = 20;   // each batch outlasts a tick
    ASSERT_TRUE(manager.ContinuousLevelLoading(m_path));
    EXPECT_FALSE(manager.IsLevelActive());
    // Four values for the stages before any entity, then one per batch for the 120 objects, then
    // 100 from the step that ends.
    EXPECT_EQ(StepAll(false), (std::vector<int>{5, 10, 20, 25, 56, 87, 100}));
    EXPECT_EQ(manager.GetLoaderState(), 5);
    EXPECT_EQ(manager.GetLoadedCount(), 120u);
    EXPECT_TRUE(log.Contains("------------- Static Entities Creation finished (Loaded: 120, Suppressed: 0) -----------------"));

    // The finished state keeps answering 100.
    int progress = 0;
    // Once in state 5, a step returns false at once and reports 100 again.
    EXPECT_FALSE(manager.ContinuousLevelLoadingStep(progress, false));
    EXPECT_EQ(progress, 100);
    EXPECT_TRUE(manager.FinishContinuousLevelLoading());
    // The finish leaves state 5 for -1.
    EXPECT_EQ(manager.GetLoaderState(), -1);
}

TEST_F(LevelManagerTest, AStepRunsFurtherBatchesWhileTheTickLasts)
{
    WriteLevel({Many("Tree", 120), {}, {}});
    s_clockStep = 10;   // a second batch starts within the tick, a third does not
    manager.ContinuousLevelLoading(m_path);
    // Compared with the test above, 56 is gone: with the slower clock step two batches fit in one
    // step.
    EXPECT_EQ(StepAll(false), (std::vector<int>{5, 10, 20, 25, 87, 100}));
}

TEST_F(LevelManagerTest, FlatRecordsMakeNothingAndUnknownIDsAreSkipped)
{
    // Of six records only three make entities: "Nothing" is not in the entity index and is skipped
    // with a log line, and the two flat records make nothing.
    WriteLevel({{"Tree", "Nothing", "Crate"}, {"Tree"}, {"Tree", "Tree"}});
    ASSERT_TRUE(manager.LoadLevel(m_path, false));
    EXPECT_EQ(manager.GetLoadedCount(), 3u);
    EXPECT_TRUE(log.Contains("Cannot create object entity Nothing"));
    EXPECT_TRUE(log.Contains("------------- CLevelManager::LoadLevel finished -----------------"));
    // No scene: the entities stay registered roots of the entity manager,
    // placed with depth following y.
    size_t placed = 0;
    for (const CEntity* e : gaEntityManager::Instance().GetPendingEntities()) {
        if (!e->GetParent()) {
            // The file's z of 7 is replaced: an object at y 0 gets z = 100000 * 0.000005 = 0.5,
            // one at y 100 gets 0.4995.
            EXPECT_FLOAT_EQ(e->GetMatrix().m[3][2], (100000.0f - e->GetMatrix().m[3][1]) * 0.000005f);
            ++placed;
        }
    }
    EXPECT_EQ(placed, 3u);
}

TEST_F(LevelManagerTest, TheFinishFilesStaticsIntoTheGridAndDynamicsUnderTheirLayer)
{
    WriteLevel({{"Tree", "Crate"}, {}, {}});
    CEntity* scene = new CEntity();
    // The grid looks up these layers by their names under the attached scene.
    for (const char* name : {"Static", "Dynamic", "Dynamic Invisible"}) {
        CEntity* layer = new CEntity();
        layer->SetName(name);
        scene->AddChild(layer);
    }
    CStaticGrid& grid = CStaticGrid::Instance();
    grid.AttachToScene(scene);
    ASSERT_TRUE(manager.LoadLevel(m_path, false));
    // Both objects lie at (0, 0) and (100, 0), inside one cell.
    ASSERT_EQ(grid.GetCells().size(), 1u);
    EXPECT_TRUE(grid.GetCells()[0].visible);   // the view is at (0, 0)
    EXPECT_EQ(grid.GetStaticLayer()->GetChildCount(), 1);
    // Tree is static and goes to the grid's static layer; Crate is dynamic and goes under the
    // dynamic layer.
    EXPECT_EQ(grid.GetDynamicLayer()->GetChildCount(), 1);

    // Unloading deletes the static entities; the scene keeps its layers.
    manager.UnloadLevel();
    EXPECT_TRUE(grid.GetCells().empty());
    EXPECT_EQ(grid.GetStaticLayer()->GetChildCount(), 0);
    grid.DetachFromScene();
}

// The animals' searches find their regions built: a whole map's relabel in
// the tick of play where the first animal sets off is a hitch.
TEST_F(LevelManagerTest, TheDefaultMasksRegionsAreBuiltWithTheLevel)
{
    WriteLevel({{"Tree"}, {}, {}});
    ASSERT_TRUE(manager.LoadLevel(m_path, false));
    CPathFinder&   finder = manager.GetLevel().GetPathFinder();
    // Whole relabels done during the load; the RegionOf call below must not add one, so the
    // default mask's regions were already there.
    const uint32_t builds = finder.GetWholeRelabelCount();
    EXPECT_GE(builds, 1u);
    finder.RegionOf({480, 480}, CPathFinder::kDefaultMask);
    EXPECT_EQ(finder.GetWholeRelabelCount(), builds);
}

TEST_F(LevelManagerTest, TheRebuildFlagIgnoresTheCachesAndWritesThemAgain)
{
    WriteLevel({{"Tree"}, {}, {}});
    // The first load writes the .cache and .surface files the second load is told to ignore.
    ASSERT_TRUE(manager.LoadLevel(m_path, false));
    ASSERT_TRUE(Exists("cache"));
    ASSERT_TRUE(Exists("surface"));
    log.Clear();

    ASSERT_TRUE(manager.LoadLevel(m_path, true));
    EXPECT_TRUE(manager.IsRebuilding());
    EXPECT_FALSE(manager.IsTerrainFromCache());
    EXPECT_TRUE(log.Contains("(rebuilding cache)"));
    EXPECT_TRUE(log.Contains("Ignoring cache"));
    EXPECT_TRUE(log.Contains("------------- Surfaces Map is saved to cache successfully -----------------"));
    EXPECT_TRUE(log.Contains("Created level cache file. ("));
}

TEST_F(LevelManagerTest, LoadLevelInTheFinishedStateOnlyFinishes)
{
    WriteLevel({{"Tree"}, {}, {}});
    manager.ContinuousLevelLoading(m_path);
    StepAll(false);
    ASSERT_EQ(manager.GetLoaderState(), 5);
    log.Clear();
    // In state 5 the call finishes the pending load and returns true without loading the other
    // path.
    EXPECT_TRUE(manager.LoadLevel("Levels\\Elsewhere.xml", true));
    EXPECT_FALSE(log.Contains("LoadLevel started"));
    EXPECT_TRUE(log.Contains("------------- CLevelManager::ContinuousLevelLoading finished -----------------"));
    EXPECT_EQ(manager.GetLoaderState(), -1);
}

TEST_F(LevelManagerTest, AFailingLevelStopsTheLoadAtStateTwo)
{
    manager.ContinuousLevelLoading("Levels\\Missing.xml");
    int progress = -7;
    // The first two steps succeed; the third, which reads the missing level, fails and drops the
    // state to -1.
    EXPECT_TRUE(manager.ContinuousLevelLoadingStep(progress, false));
    EXPECT_TRUE(manager.ContinuousLevelLoadingStep(progress, false));
    EXPECT_FALSE(manager.ContinuousLevelLoadingStep(progress, false));
    EXPECT_EQ(manager.GetLoaderState(), -1);
    EXPECT_EQ(progress, 10);   // left as the last good step set it
    EXPECT_TRUE(log.Contains("Load level: Failed!"));
    EXPECT_FALSE(manager.ContinuousLevelLoadingStep(progress, false));
    // After the failure further steps return false, and a direct load of the same path fails as
    // well.
    EXPECT_FALSE(manager.LoadLevel("Levels\\Missing.xml", false));
}

TEST_F(LevelManagerTest, ALevelWithoutObjectsIsDoneAtStateFour)
{
    WriteLevel({});
    manager.ContinuousLevelLoading(m_path);
    // With no records, the step after 25 goes straight to 100.
    EXPECT_EQ(StepAll(false), (std::vector<int>{5, 10, 20, 25, 100}));
    EXPECT_EQ(manager.GetLoaderState(), 5);
}

TEST_F(LevelManagerTest, ALoadRestartedOrUnloadedBeforeItsFinishDeletesWhatItMade)
{
    WriteLevel({Many("Tree", 60), Many("Crate", 60), {}});
    s_clockStep = 20;
    // The second round calls ContinuousLevelLoading again while the first round's load is still in
    // state 4, restarting it.
    for (int round = 0; round < 2; ++round) {
        manager.ContinuousLevelLoading(m_path);
        int progress = 0;
        // Six steps: four stages, then two batches, which make 100 of the 120 objects.
        for (int step = 0; step < 6; ++step) {
            manager.ContinuousLevelLoadingStep(progress, false);
        }
        ASSERT_EQ(manager.GetLoaderState(), 4);
        EXPECT_EQ(manager.GetLoadedCount(), 100u);
        // Nothing the load made is registered before the finish.
        EXPECT_TRUE(gaEntityManager::Instance().GetPendingEntities().empty());
    }
    // LeakSanitizer checks that the first round's entities and those left
    // by the unload are gone.
    manager.UnloadLevel();
    // Unloading clears the level path too.
    EXPECT_EQ(manager.GetLevelXmlPath(), "");
}

}  // namespace
