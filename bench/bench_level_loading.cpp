#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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
// lists and a full terrain: the longest step (target: one tick, 16.7 ms,
// plus one batch of 50 records) and a load from fresh caches against one
// that rebuilds them (target: at least 5x faster). The static grid's
// culling on a view move with 5,000 entities in 200 cells (target 0.2 ms).

namespace {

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
        CPlatformFolders::SetTestProgramFolder(folder.Path());
        CDebugLog::Instance().SetDebugInfoLevel(0);
        enXml index("AllEntities");
        for (const char* name : {"Tree", "Bush", "Crate"}) {
            enXml* entry = index.AddChild("Entity");
            entry->SetStringAttribute("Name", name);
            entry->SetStringAttribute("FileName", std::string(name) + ".xml");
            enXml entity("Entity");
            entity.SetBoolSubParameter("bDynamicObject", std::string(name) == "Crate");
            entity.AddChild("AIList");
            folder.WriteFile(std::string("Entities/") + name + ".lbm", Document(entity));
        }
        folder.WriteFile("AllEntities.lbm", Document(index));

        enXml  level("Level");
        enXml* terrain = level.AddChild("Terrain");
        for (int row = 0; row < kMapGridSize; ++row) {
            enXml* rowElement = terrain->AddChild("Row");
            for (int column = 0; column < kMapGridSize; ++column) {
                enXml* layer = rowElement->AddChild("Cell")->AddChild("Layer");
                layer->SetIntAttribute("iPattern", (row + column) % 3);
            }
        }
        const struct
        {
            const char* tag;
            const char* id;
            int         count;
        } lists[] = {{"Objects", "Tree", 1000}, {"DetailObjects", "Bush", 600}, {"FlatObjects", "Tree", 400}};
        int n = 0;
        for (const auto& list : lists) {
            enXml* section = level.AddChild(list.tag);
            for (int k = 0; k < list.count; ++k, ++n) {
                enXml* object = section->AddChild("Object");
                object->SetStringAttribute("ID", k % 20 == 0 && list.count == 1000 ? "Crate" : list.id);
                object->SetVector3Attribute("Origin", CVector3(float(n % 50) * 180.0f, float(n / 50) * 120.0f, 0.0f));
            }
        }
        folder.WriteFile("Levels/Bench.lbm", Document(level));
        folder.WriteFile("Levels/Bench.coll", std::string(CLevel::kCollisionFileSize, '\0'));
        folder.WriteFile("Levels/Bench.locations", std::string(CLevel::kMapGridFileSize, '\1'));
        folder.WriteFile("Levels/Bench.music", std::string(CLevel::kMapGridFileSize, '\1'));
    }
};

tProgram& Program()
{
    static tProgram s_program;
    return s_program;
}

double g_longestStepMs = 0.0;

void SteppedLoad(benchmark::State& state, bool rebuild)
{
    Program();
    CLevelManager& manager = CLevelManager::Instance();
    manager.LoadLevel("Levels\\Bench.xml", true);   // the caches exist from here on
    manager.UnloadLevel();
    gaEntityManager::Instance().DeleteAllEntities();
    for (auto _ : state) {
        manager.ContinuousLevelLoading("Levels\\Bench.xml");
        int progress = 0;
        for (bool more = true; more;) {
            const auto start = std::chrono::steady_clock::now();
            more             = manager.ContinuousLevelLoadingStep(progress, rebuild);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            g_longestStepMs = std::max(g_longestStepMs, ms);
        }
        manager.FinishContinuousLevelLoading();
        state.PauseTiming();
        manager.UnloadLevel();
        gaEntityManager::Instance().DeleteAllEntities();
        state.ResumeTiming();
    }
}

void BM_LoadFromCaches(benchmark::State& state) { SteppedLoad(state, false); }
void BM_LoadRebuildingCaches(benchmark::State& state) { SteppedLoad(state, true); }
BENCHMARK(BM_LoadFromCaches)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadRebuildingCaches)->Unit(benchmark::kMillisecond)->Iterations(5);

// 5,000 entities in 200 cells (25 each, 20 x 10 cells); the view moves by
// 700 units every iteration, so cells come in and go out.
void BM_GridCulling(benchmark::State& state)
{
    gaEntityManager& entities = gaEntityManager::Instance();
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
            e->Matrix().m[3][0] = float(cell % 20) * side + 20.0f + float(k % 5) * 120.0f;
            e->Matrix().m[3][1] = float(cell / 20) * side + 20.0f + float(k / 5) * 120.0f;
            e->SetLocalBB({CVector3(-15.0f, -15.0f, 0.0f), CVector3(15.0f, 15.0f, 10.0f)});
            grid.AddStaticEntity(e);
        }
    }
    int step = 0;
    for (auto _ : state) {
        const float x = float(step % 16) * 700.0f;
        const float y = float((step / 16) % 8) * 700.0f;
        grid.SetViewportOrigin(CVector3(x, y, 0.0f), false);
        ++step;
    }
    grid.DeleteStaticEntities();
    grid.DetachFromScene();
    entities.DeleteAllEntities();
}
BENCHMARK(BM_GridCulling)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        std::printf("longest load step: %.2f ms (target <= 16.7 ms plus one batch of 50 records)\n",
                    g_longestStepMs);
        r.PrintRatio("rebuilt against cached load (target >= 5x)", "BM_LoadRebuildingCaches/iterations:5",
                     "BM_LoadFromCaches/iterations:5");
        r.PrintAbsolute("culling on a view move, 5,000 entities in 200 cells (target <= 0.2 ms)", "BM_GridCulling");
    });
}
