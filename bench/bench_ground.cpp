#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Source/Level/CFlatObjectsMesh.h"
#include "Source/Level/CTerrainMesh.h"
#include "bench/support/CRatioReporter.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/texture/CTextureCache.h"
#include "tests/Source/Level/GroundTestWorld.h"

// The ground's two meshes on the null device. The terrain of a 3-layer
// 320 x 320 level: built and merged (target within 2 s) beside loading the
// same mesh from its "terrain" cache (target at least 5x faster), with the
// phases printed. The flat objects: joining the batches of 2,000 visible
// meshes, the work of a frame in which a cell comes into view (target
// under 2 ms, its per-frame budget).

namespace {

// A program folder with ground images and a level whose every map cell has
// three layers: a full ground pattern and two masked ones over it, the
// patterns changing in patches so that the merge has work to do.
struct tGround
{
    GroundTestWorld world;
    std::string     sCache;

    tGround()
    {
        CDebugLog::Instance().SetDebugInfoLevel(0);
        for (int row = 0; row < kMapGridSize; ++row) {
            for (int column = 0; column < kMapGridSize; ++column) {
                const int patch = column / 7 + row / 5;
                world.m_level->GetTerrainCell(column, row) = {
                    TerrainLayer{patch % 3, -1},
                    TerrainLayer{(patch + 1) % 3, (column + row) % 24},
                    TerrainLayer{(patch + 2) % 3, (column * 3 + row) % 24},
                };
            }
        }
        sCache = MakeAbsolutePath("Levels\\Bench.terrain");
        // The ground images once, as a running game has them: neither the
        // build nor the load is charged for them.
        CTerrainMesh::LoadTextureTable();
    }
};

tGround& Ground()
{
    static tGround s_ground;
    return s_ground;
}

using tClock = std::chrono::steady_clock;

double Milliseconds(tClock::time_point since)
{
    return std::chrono::duration<double, std::milli>(tClock::now() - since).count();
}

struct tPhases
{
    double build = 0.0, save = 0.0, load = 0.0;
    size_t cacheBytes = 0, batches = 0;
} g_phases;

void BM_TerrainBuild(benchmark::State& state)
{
    tGround&     ground = Ground();
    CTerrainMesh mesh;
    for (auto _ : state) {
        const auto start = tClock::now();
        mesh.Build(*ground.world.m_level);
        g_phases.build = Milliseconds(start);
    }
    size_t batches = 0;
    for (int j = 0; j < CTerrainMesh::kRenderCells; ++j) {
        for (int i = 0; i < CTerrainMesh::kRenderCells; ++i) {
            batches += mesh.GetCell(i, j).batches.size();
        }
    }
    g_phases.batches = batches;
    const auto start = tClock::now();
    mesh.SaveCache(ground.sCache);
    g_phases.save       = Milliseconds(start);
    g_phases.cacheBytes = ground.world.ReadFile("Levels/Bench.terrain").size();
}
BENCHMARK(BM_TerrainBuild)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TerrainLoadCache(benchmark::State& state)
{
    tGround&     ground = Ground();
    CTerrainMesh mesh;
    if (ground.world.ReadFile("Levels/Bench.terrain").empty()) {
        mesh.Build(*ground.world.m_level);
        mesh.SaveCache(ground.sCache);
    }
    for (auto _ : state) {
        const auto start = tClock::now();
        const bool loaded = mesh.LoadCache(*ground.world.m_level, ground.sCache);
        g_phases.load = Milliseconds(start);
        if (!loaded) {
            state.SkipWithError("the terrain cache did not load");
            break;
        }
    }
}
BENCHMARK(BM_TerrainLoadCache)->Unit(benchmark::kMillisecond)->Iterations(30);

// 2,000 flat quads inside one view, over six squares, in four textures
// whose sort keys interleave the way a path, stones and puddles do.
struct tFlats
{
    CFlatObjectsMesh mesh;

    tFlats()
    {
        Ground();   // the program folder and the device
        const char* const images[] = {"grass.tga", "mud.tga", "sand.tga", "ghost.tga"};
        std::shared_ptr<CTexture> textures[4];
        for (int t = 0; t < 4; ++t) {
            textures[t] = CTextureCache::Instance().GetTexture(std::string("LEAssets\\Terrain\\") + images[t],
                                                               tTextureDesc{});
        }
        for (int n = 0; n < 2000; ++n) {
            const float x = float(n % 50) * 20.0f + 10.0f;
            const float y = float(n / 50) * 19.0f + 10.0f;
            tFlatMesh   flat;
            flat.fSortKey = y + float(n % 7);
            flat.texture  = textures[(n / 3 + n / 50) % 4];
            const float corners[4][2] = {{-30, -15}, {30, -15}, {30, 15}, {-30, 15}};
            for (int k = 0; k < 4; ++k) {
                tFlatVertex v;
                v.x  = x + corners[k][0];
                v.y  = y + corners[k][1];
                v.tu = float(k == 1 || k == 2);
                v.tv = float(k >= 2);
                flat.rect.Grow(v.x, v.y);
                flat.vertices.push_back(v);
            }
            flat.indices = {0, 1, 2, 2, 3, 0};
            mesh.AddMesh(std::move(flat));
        }
        mesh.BuildCells();
    }
};

tFlats& Flats()
{
    static tFlats s_flats;
    return s_flats;
}

// The join alone: the visible cells' meshes merged by sort key into batches.
void BM_FlatRebuildBatches(benchmark::State& state)
{
    tFlats& flats = Flats();
    flats.mesh.Render(*Ground().world.m_device, CVector3(0.0f, 0.0f, 0.0f));
    size_t meshes = 0;
    for (const tFlatCell& cell : flats.mesh.GetCells()) {
        meshes += cell.bVisible ? cell.meshes.size() : 0;
    }
    if (meshes != 2000) {
        state.SkipWithError("not every mesh is visible");
        return;
    }
    for (auto _ : state) {
        flats.mesh.RebuildBatches();
        benchmark::DoNotOptimize(flats.mesh.GetBatches().data());
    }
    state.counters["batches"] = double(flats.mesh.GetBatches().size());
}
BENCHMARK(BM_FlatRebuildBatches)->Unit(benchmark::kMicrosecond);

// A whole frame in which a cell comes into view: the join, the refill of
// the device buffers and the draws. The view steps off the meshes and back.
void BM_FlatFrameWithCellEntering(benchmark::State& state)
{
    tFlats&        flats  = Flats();
    CRenderDevice& device = *Ground().world.m_device;
    for (auto _ : state) {
        state.PauseTiming();
        flats.mesh.Render(device, CVector3(-5000.0f, -5000.0f, 0.0f));
        state.ResumeTiming();
        flats.mesh.Render(device, CVector3(0.0f, 0.0f, 0.0f));
    }
}
BENCHMARK(BM_FlatFrameWithCellEntering)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        std::printf("terrain phases: build and merge %.1f ms (%zu batches), cache write %.1f ms (%.1f MB), "
                    "cache read %.1f ms\n",
                    g_phases.build, g_phases.batches, g_phases.save, double(g_phases.cacheBytes) / 1e6,
                    g_phases.load);
        r.PrintAbsolute("terrain build and merge, 3 layers 320 x 320 (target <= 2 s)", "BM_TerrainBuild/iterations:10");
        r.PrintRatio("terrain build / cache load (target >= 5x)", "BM_TerrainBuild/iterations:10",
                     "BM_TerrainLoadCache/iterations:30");
        r.PrintAbsolute("flat batches of 2,000 visible meshes (target < 2 ms)", "BM_FlatRebuildBatches");
        r.PrintAbsolute("flat frame with a cell entering, 2,000 meshes (target < 2 ms)",
                        "BM_FlatFrameWithCellEntering");
    });
}
