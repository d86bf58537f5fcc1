/*
 * Builds a throwaway program folder holding an entity index, three entity files, a level with a
 * three-layer terrain and 2,000 objects, and the level's side files. It then times the level
 * manager's stepped loader on that level, once using the caches left by a first full load and once
 * rebuilding them. Each step's wall time and thread CPU time is folded into per-state maxima in
 * two global tables, which main prints after the runs together with the rebuilt-to-cached ratio. A
 * separate benchmark fills a static grid with 5,000 entities and times moving its viewport.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

#include "Source/Level/CLevelManager.h"
#include "Source/Level/CStaticGrid.h"
#include "bench/support/CRatioReporter.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"
#include "tests/support/CTempFolder.h"

// The stepped load of a level with 2,000 objects over its three object
// lists and a full terrain of three layers: the longest step (target: one tick, 16.7 ms,
// plus one batch of 50 records) and a load from fresh caches against one
// that rebuilds them (target: at least 5x faster). The static grid's
// culling on a view move with 5,000 entities in 200 cells (target 0.2 ms).

namespace {

// Serialises the tree to the binary XML format and carries the raw bytes in a std::string, the
// form passed to WriteFile below.
std::string Document(const enXml& root)
{
    std::vector<uint8_t> bytes;
    BinaryXmlWriteDocument(root, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// A program folder with the entity index and "Levels\Bench.xml".
struct tProgram
{
    CTempFolder folder;

    tProgram()
    {
        // This must run before any file is written or read, so that the relative paths below and
        // the loader's lookups resolve inside the temporary folder.
        CPlatformFolders::SetTestProgramFolder(folder.Path());
        CDebugLog::Instance().SetDebugInfoLevel(0);
        enXml index("AllEntities");
        for (const char* name : {"Tree", "Bush", "Crate"}) {
            enXml* entry = index.AddChild("Entity");
            entry->SetStringAttribute("Name", name);
            entry->SetStringAttribute("FileName", std::string(name) + ".xml");
            enXml entity("Entity");
            // Only Crate is marked dynamic, so the level mixes static Trees and Bushes with
            // dynamic Crates.
            entity.SetBoolSubParameter("bDynamicObject", std::string(name) == "Crate");
            entity.AddChild("AIList");
            folder.WriteFile(std::string("Entities/") + name + ".lbm", Document(entity));
        }
        folder.WriteFile("AllEntities.lbm", Document(index));

        enXml  level("Level");
        enXml* terrain = level.AddChild("Terrain");
        // Three layers a cell: a full ground pattern and two masked ones
        // over it, changing in patches so that the merge has work to do.
        for (int row = 0; row < kMapGridSize; ++row) {
            enXml* rowElement = terrain->AddChild("Row");
            for (int column = 0; column < kMapGridSize; ++column) {
                enXml*    cell  = rowElement->AddChild("Cell");
                // The pattern changes every 7 columns and every 5 rows: column 14, row 10 gives
                // patch 4, so the layers get patterns 1, 2 and 0.
                const int patch = column / 7 + row / 5;
                // The ground layer takes mask -1, and the two layers over it cycle through 0..23
                // along diagonals: column 3, row 2 gives masks 5 and 11.
                const int masks[3] = {-1, (column + row) % 24, (column * 3 + row) % 24};
                for (int l = 0; l < 3; ++l) {
                    enXml* layer = cell->AddChild("Layer");
                    layer->SetIntAttribute("iPattern", (patch + l) % 3);
                    layer->SetIntAttribute("iMask", masks[l]);
                }
            }
        }
        const struct
        {
            const char* tag;
            const char* id;
            int         count;
        } lists[] = {{"Objects", "Tree", 1000}, {"DetailObjects", "Bush", 600}, {"FlatObjects", "Tree", 400}};
        // n counts across all three lists, so no two objects share an origin.
        int n = 0;
        for (const auto& list : lists) {
            enXml* section = level.AddChild(list.tag);
            for (int k = 0; k < list.count; ++k, ++n) {
                enXml* object = section->AddChild("Object");
                // Only the 1,000-object list holds crates, at every 20th entry, which gives 50
                // dynamic objects.
                object->SetStringAttribute("ID", k % 20 == 0 && list.count == 1000 ? "Crate" : list.id);
                // Objects are laid out 50 to a row, 180 apart in x and 120 apart in y: n = 1234
                // sits at (6120, 2880).
                object->SetVector3Attribute("Origin", CVector3(float(n % 50) * 180.0f, float(n / 50) * 120.0f, 0.0f));
            }
        }
        folder.WriteFile("Levels/Bench.lbm", Document(level));
        // The side files only need the sizes the level expects; collision is all zero bytes, and
        // locations and music are all bytes of 1.
        folder.WriteFile("Levels/Bench.coll", std::string(CLevel::kCollisionFileSize, '\0'));
        folder.WriteFile("Levels/Bench.locations", std::string(CLevel::kMapGridFileSize, '\1'));
        folder.WriteFile("Levels/Bench.music", std::string(CLevel::kMapGridFileSize, '\1'));
    }
};

tProgram& Program()
{
    // The function-local static builds the folder once, on first use, and keeps it alive until the
    // program exits, so both load benchmarks share it.
    static tProgram s_program;
    return s_program;
}

// The longest step of each loader state, cached load and rebuilt: wall
// time, and the thread's own time (what the step costs on a machine that
// other work does not share).
double g_longestStepMs[2][6] = {};
// Indexed [rebuild][loader state], holding maxima across every iteration, since nothing resets
// them. main prints states 0 to 4 only.
double g_longestStepCpuMs[2][6] = {};

double ThreadCpuMs()
{
    // Thread CPU time leaves out the time this thread spent waiting or preempted, unlike the
    // steady_clock reading.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void SteppedLoad(benchmark::State& state, bool rebuild)
{
    Program();
    CLevelManager& manager = CLevelManager::Instance();
    // The full load is made once outside the timed loop. Unloading and deleting its entities
    // afterwards leaves an empty world for the first timed iteration.
    manager.LoadLevel("Levels\\Bench.xml", true);   // the caches exist from here on
    manager.UnloadLevel();
    gaEntityManager::Instance().DeleteAllEntities();
    for (auto _ : state) {
        manager.ContinuousLevelLoading("Levels\\Bench.xml");
        int progress = 0;
        for (bool more = true; more;) {
            // The state is read before the step, so the step's time is charged to the state it
            // started in. Clamping keeps the table index within 0..5.
            const int32_t loaderState = std::clamp(manager.GetLoaderState(), 0, 5);
            const auto    start       = std::chrono::steady_clock::now();
            const double  cpuStart    = ThreadCpuMs();
            // progress starts at 0 for each load and is passed into every step. The loop ends on
            // the first step that returns false.
            more = manager.ContinuousLevelLoadingStep(progress, rebuild);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            double& longest = g_longestStepMs[rebuild ? 1 : 0][loaderState];
            longest         = std::max(longest, ms);
            double& longestCpu = g_longestStepCpuMs[rebuild ? 1 : 0][loaderState];
            longestCpu         = std::max(longestCpu, ThreadCpuMs() - cpuStart);
        }
        manager.FinishContinuousLevelLoading();
        // Unloading and entity deletion are kept out of the measured time, so an iteration
        // measures only the start, the steps and the finish.
        state.PauseTiming();
        manager.UnloadLevel();
        gaEntityManager::Instance().DeleteAllEntities();
        state.ResumeTiming();
    }
}

void BM_LoadFromCaches(benchmark::State& state) { SteppedLoad(state, false); }
void BM_LoadRebuildingCaches(benchmark::State& state) { SteppedLoad(state, true); }
// Fixed iteration counts put "/iterations:20" and "/iterations:5" into the run names, and main
// looks them up by those names, so both places must change together.
BENCHMARK(BM_LoadFromCaches)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LoadRebuildingCaches)->Unit(benchmark::kMillisecond)->Iterations(5);

// 5,000 entities in 200 cells (25 each, 20 x 10 cells); the view moves by
// 700 units every iteration, so cells come in and go out.
void BM_GridCulling(benchmark::State& state)
{
    gaEntityManager& entities = gaEntityManager::Instance();
    // The root gets three named child entities before the grid is attached to it.
    CEntity*         root     = new CEntity();
    for (const char* name : {"Static", "Dynamic", "Dynamic Invisible"}) {
        CEntity* layer = new CEntity();
        layer->SetName(name);
        root->AddChild(layer);
    }
    CStaticGrid grid;
    grid.AttachToScene(root);
    const float side = float(CStaticGrid::kCellSize);
    for (int cell = 0; cell < 200; ++cell) {
        for (int k = 0; k < 25; ++k) {
            CEntity* e = new CEntity();
            // Cells form 20 columns by 10 rows. Inside a cell the 25 entities sit on a 5 x 5
            // lattice 120 apart, starting 20 from the cell corner: cell 45, k = 7 lands at (5·side
            // + 260, 2·side + 140).
            e->Matrix().m[3][0] = float(cell % 20) * side + 20.0f + float(k % 5) * 120.0f;
            e->Matrix().m[3][1] = float(cell / 20) * side + 20.0f + float(k / 5) * 120.0f;
            e->SetLocalBB({CVector3(-15.0f, -15.0f, 0.0f), CVector3(15.0f, 15.0f, 10.0f)});
            grid.AddStaticEntity(e);
        }
    }
    int step = 0;
    for (auto _ : state) {
        // The origin moves 700 in x for 16 steps, then steps 700 in y, wrapping after 128 steps:
        // step 35 gives (2100, 1400).
        const float x = float(step % 16) * 700.0f;
        const float y = float((step / 16) % 8) * 700.0f;
        grid.SetViewportOrigin(CVector3(x, y, 0.0f), false);
        ++step;
    }
    // Cleanup runs after the timed loop: the grid's entities go first, then the grid leaves the
    // scene, then every remaining entity is deleted.
    grid.DeleteStaticEntities();
    grid.DetachFromScene();
    entities.DeleteAllEntities();
}
BENCHMARK(BM_GridCulling)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // The lambda prints from the global step tables and the reporter's results, so it relies on
    // the benchmarks having run.
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        // The labels follow the clamped loader state indices 0..5.
        const char* const names[6] = {"terrain", "flat objects", "level files", "meshes, surfaces", "entities",
                                      "done"};
        for (int rebuilt = 0; rebuilt < 2; ++rebuilt) {
            double longest = 0.0;
            std::printf("%s load, longest step of each state:", rebuilt ? "rebuilding" : "cached");
            double longestCpu = 0.0;
            // State 5, "done", is left out of both the listing and the overall maxima.
            for (int s = 0; s < 5; ++s) {
                std::printf("  %s %.2f ms (cpu %.2f)", names[s], g_longestStepMs[rebuilt][s],
                            g_longestStepCpuMs[rebuilt][s]);
                longest    = std::max(longest, g_longestStepMs[rebuilt][s]);
                longestCpu = std::max(longestCpu, g_longestStepCpuMs[rebuilt][s]);
            }
            std::printf("\n  longest step: %.2f ms, thread cpu %.2f ms (target <= 16.7 ms plus one batch of 50 "
                        "records)\n",
                        longest, longestCpu);
        }
        r.PrintRatio("rebuilt against cached load (target >= 5x)", "BM_LoadRebuildingCaches/iterations:5",
                     "BM_LoadFromCaches/iterations:20");
        r.PrintAbsolute("culling on a view move, 5,000 entities in 200 cells (target <= 0.2 ms)", "BM_GridCulling");
    });
}
