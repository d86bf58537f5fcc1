/*
 * Sets up, once per process, three collision maps of one size (open, 30 % random obstacles, a maze
 * inside open ground), each with a blocked border, and times the level's path finder on them:
 * against CHeapAStar, a plain A* with the same neighbours, mask and costs, then on the hero's and
 * animals' request shapes and after dynamic collisions change. A second shared fixture,
 * tCacheFiles, writes a terrain-shaped cache and a surface cache to a temporary folder so the
 * checked readers can be timed beside raw fread loops over the same bytes. Several benchmarks edit
 * the shared maps and leave the edits in place, so later benchmarks on the same map see them. main
 * prints ratios and absolute times by benchmark name, then the obstacle map's node pool and cell
 * table sizes.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelCache.h"
#include "bench/support/CRatioReporter.h"
#include "engine/model/CModel.h"
#include "engine/files/Paths.h"

// The path finder against a textbook binary-heap A* with the same costs (no
// string pulling) on an open map, 30 % obstacles and a maze, within 2x up to
// 5,000 expansions; the hero's and the animals' requests against their
// absolute targets (4 ms a request, 0.1 ms for a blocked goal, 1 ms for a
// walled-in one once the regions are built); the checked cache reader
// against a raw fread of the same bytes (target <= 1.5x).

namespace {

constexpr int kSize = kCollisionGridSize;

// Row-major index into the kSize by kSize grid; CHeapAStar reads the maps back with the same
// layout.
uint32_t Index(int x, int y) { return uint32_t(y) * kSize + uint32_t(x); }

enum eMap { MAP_OPEN, MAP_OBSTACLES, MAP_MAZE, MAP_COUNT };

// One level per map kind, drawn once.
struct tWorld
{
    std::unique_ptr<CLevel> maps[MAP_COUNT];

    tWorld()
    {
        for (int m = 0; m < MAP_COUNT; ++m) {
            maps[m] = std::make_unique<CLevel>();
            uint8_t* map = maps[m]->EditCollisionMap();
            std::fill(map, map + kCollisionCellCount, uint8_t(0));
            for (int k = 0; k < kSize; ++k) {   // a blocked border
                map[Index(k, 0)] = map[Index(k, kSize - 1)] = map[Index(0, k)] = map[Index(kSize - 1, k)] = 1;
            }
        }
        // A fixed seed, so every run draws the same obstacles and then, continuing from the same
        // generator state, the same maze.
        std::mt19937 random(7);
        uint8_t*     obstacles = maps[MAP_OBSTACLES]->EditCollisionMap();
        for (int y = 1; y < kSize - 1; ++y) {
            for (int x = 1; x < kSize - 1; ++x) {
                // Only the interior is drawn, so the border stays blocked; a cell is blocked when
                // a draw mod 100 falls below 30.
                obstacles[Index(x, y)] = random() % 100 < 30 ? 1 : 0;
            }
        }
        DrawMaze(maps[MAP_MAZE]->EditCollisionMap(), random);
        // The routes' ends stand on open ground.
        for (const CollisionCell& end : {CollisionCell{300, 300}, CollisionCell{340, 330}, CollisionCell{200, 200},
                                         CollisionCell{700, 650}, CollisionCell{300, 500}}) {
            // k walks the 3 x 3 block around each end on the obstacle map: k = 0 clears (x - 1, y
            // - 1), k = 4 the end itself, k = 8 (x + 1, y + 1).
            for (int k = 0; k < 9; ++k) {
                obstacles[Index(end.x - 1 + k % 3, end.y - 1 + k / 3)] = 0;
            }
        }
        for (const auto& level : maps) {
            level->GetPathFinder().ReserveNodes();   // as a level load does, for the map drawn
        }
    }

    // A perfect maze of one-cell corridors in the square (100, 100) to
    // (100 + 2n, 100 + 2n); the rest of the map is open.
    static void DrawMaze(uint8_t* map, std::mt19937& random)
    {
        // With n = 45 the square is 91 cells a side (100 to 190); maze cell (cx, cy) sits at (101
        // + 2cx, 101 + 2cy), so cell (0, 0) is (101, 101) and cell (44, 44) is (189, 189), the
        // ends of the maze route.
        const int n = 45, x0 = 100, y0 = 100;
        for (int y = y0; y <= y0 + 2 * n; ++y) {
            for (int x = x0; x <= x0 + 2 * n; ++x) {
                map[Index(x, y)] = 1;
            }
        }
        // Depth-first carving: each step opens the wall between the top cell and a random
        // unvisited neighbour and pushes that neighbour, and a cell with no unvisited neighbour is
        // popped, so every cell is reached once and the corridors form a tree.
        std::vector<int> stack = {0};
        std::vector<bool> seen(n * n, false);
        seen[0] = true;
        map[Index(x0 + 1, y0 + 1)] = 0;
        while (!stack.empty()) {
            const int cell = stack.back();
            const int cx = cell % n, cy = cell / n;
            int       options[4], count = 0;
            const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
            for (int d = 0; d < 4; ++d) {
                const int nx = cx + dx[d], ny = cy + dy[d];
                if (nx >= 0 && nx < n && ny >= 0 && ny < n && !seen[ny * n + nx]) {
                    options[count++] = d;
                }
            }
            if (count == 0) {
                stack.pop_back();
                continue;
            }
            const int d = options[random() % count];
            const int nx = cx + dx[d], ny = cy + dy[d];
            seen[ny * n + nx] = true;
            // The wall cell lies halfway between the two cell centres; openings never reach the
            // outer ring at 100 or 190, so the maze stays sealed from the open ground around it.
            map[Index(x0 + 1 + 2 * cx + dx[d], y0 + 1 + 2 * cy + dy[d])] = 0;
            map[Index(x0 + 1 + 2 * nx, y0 + 1 + 2 * ny)] = 0;
            stack.push_back(ny * n + nx);
        }
    }
};

tWorld& World()
{
    static tWorld s_world;
    return s_world;
}

// The textbook search: a binary heap with lazy deletion, g values and closed
// flags stamped per search, the finder's neighbours, mask and costs.
class CHeapAStar
{
public:
    explicit CHeapAStar(const uint8_t* map)
        : m_map(map), m_g(kCollisionCellCount), m_stamp(kCollisionCellCount, 0), m_closed(kCollisionCellCount, 0),
          m_parent(kCollisionCellCount)
    {
    }

    bool Find(CollisionCell start, CollisionCell goal, std::vector<CollisionCell>& path)
    {
        // Bumping the generation makes every g value, open stamp and closed flag of earlier
        // searches stale, so the per-cell arrays are never cleared.
        ++m_generation;
        path.clear();
        m_iExpanded = 0;
        struct tItem
        {
            float    f;
            uint32_t cell;
            // The reversed comparison turns std::priority_queue's max-heap into a min-heap on f.
            bool     operator<(const tItem& o) const { return f > o.f; }
        };
        std::priority_queue<tItem> open;
        // Euclidean distance never exceeds the cost of 8-way moves at 1 straight and sqrt(2)
        // diagonal, so the goal's first pop comes with a shortest path.
        const auto h = [&](int x, int y) {
            const int dx = x - goal.x, dy = y - goal.y;
            return std::sqrt(float(dx * dx + dy * dy));
        };
        const uint32_t s = Index(start.x, start.y), target = Index(goal.x, goal.y);
        m_g[s] = 0.0f;
        m_stamp[s] = m_generation;
        m_parent[s] = s;
        open.push({h(start.x, start.y), s});
        static const int   offsets[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
        static const float diagonal      = std::sqrt(2.0f);
        while (!open.empty()) {
            const uint32_t cell = open.top().cell;
            open.pop();
            // Lazy deletion: a cell can be pushed several times with falling f, and only its first
            // pop counts.
            if (m_closed[cell] == m_generation) {
                continue;
            }
            m_closed[cell] = m_generation;
            if (cell == target) {
                // The path is written from the goal back to the start, goal first; the start is
                // its own parent, and the loop stops on reaching it.
                for (uint32_t c = cell;; c = m_parent[c]) {
                    path.push_back(CollisionCell{int(c % kSize), int(c / kSize)});
                    if (c == s) {
                        break;
                    }
                }
                return true;
            }
            ++m_iExpanded;
            const int cx = int(cell % kSize), cy = int(cell / kSize);
            for (int i = 0; i < 8; ++i) {
                const int x = cx + offsets[i][0], y = cy + offsets[i][1];
                // The mask test shifts 21 (binary 10101) right by the cell value's low five bits:
                // value 0 gives 1 and passes, while value 1, which the maps here use for walls,
                // gives 0 and is skipped.
                if (x < 0 || x >= kSize || y < 0 || y >= kSize || ((21u >> (m_map[Index(x, y)] & 31)) & 1u) == 0) {
                    continue;
                }
                const uint32_t next = Index(x, y);
                const float    g    = m_g[cell] + (i < 4 ? 1.0f : diagonal);
                // A neighbour is skipped when already closed or when it already holds an equal or
                // better g from this search; otherwise it gets a new entry and any older one
                // becomes stale.
                if (m_closed[next] == m_generation || (m_stamp[next] == m_generation && g >= m_g[next])) {
                    continue;
                }
                m_g[next] = g;
                m_stamp[next] = m_generation;
                m_parent[next] = cell;
                open.push({g + h(x, y), next});
            }
        }
        return false;
    }
    // Counts cells closed before the goal, not the goal itself; BM_AStarHeap reads it after the
    // last search.
    int m_iExpanded = 0;

private:
    const uint8_t*        m_map;
    std::vector<float>    m_g;
    std::vector<uint32_t> m_stamp, m_closed, m_parent;
    uint32_t              m_generation = 0;
};

struct tRoute
{
    eMap          map;
    CollisionCell start, goal;
};
// Chosen to stay under 5,000 expansions.
const tRoute kRoutes[] = {
    {MAP_OPEN, {200, 470}, {450, 500}},
    {MAP_OBSTACLES, {300, 300}, {340, 330}},
    {MAP_MAZE, {101, 101}, {189, 189}},
};

void BM_AStarOurs(benchmark::State& state)
{
    // DenseRange(0, 2) runs this once per route, named BM_AStarOurs/0 to /2 as main expects.
    const tRoute& route = kRoutes[state.range(0)];
    CLevel&       level = *World().maps[route.map];
    std::vector<CollisionCell> path;
    // Regions are prepared before the loop so only the searches are timed.
    level.GetPathFinder().PrepareRegions(CPathFinder::kDefaultMask);
    for (auto _ : state) {
        benchmark::DoNotOptimize(level.GetPathFinder().FindPath(route.start, route.goal, path));
    }
    state.counters["nodes"] = level.GetPathFinder().GetLastNodeCount();
}

void BM_AStarHeap(benchmark::State& state)
{
    const tRoute& route = kRoutes[state.range(0)];
    CHeapAStar    search(World().maps[route.map]->GetCollisionMap());
    std::vector<CollisionCell> path;
    for (auto _ : state) {
        benchmark::DoNotOptimize(search.Find(route.start, route.goal, path));
    }
    state.counters["expanded"] = search.m_iExpanded;
}
BENCHMARK(BM_AStarOurs)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AStarHeap)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The hero clicks far away on the obstacle map: the bounded search.
void BM_HeroClick(benchmark::State& state)
{
    CLevel& level = *World().maps[MAP_OBSTACLES];
    std::vector<CollisionCell> path;
    for (auto _ : state) {
        // 5000 is the expansion bound; both ends were cleared on the obstacle map in tWorld.
        benchmark::DoNotOptimize(level.GetPathFinder().FindPathTowards({200, 200}, {700, 650}, path, 5000));
    }
}
BENCHMARK(BM_HeroClick)->Unit(benchmark::kMicrosecond);

// The hero walks to an object `range` cells away, marked as the temporary
// block, over 30 % obstacles (first argument 1) or open ground (0).
void BM_HeroToObject(benchmark::State& state)
{
    CLevel&   level = *World().maps[state.range(1) ? MAP_OBSTACLES : MAP_OPEN];
    const int range = int(state.range(0));
    // The object lies range cells right and a third of that down: for 200 it is (500, 566), for
    // 400 it is (700, 633).
    const CollisionCell start{300, 500}, object{300 + range, 500 + range / 3};
    level.MarkBlockedCell(CLevel::CollisionCellToWorld(object));
    std::vector<CollisionCell> path;
    for (auto _ : state) {
        benchmark::DoNotOptimize(level.GetPathFinder().FindPathToObject(start, object, path));
    }
    state.counters["nodes"] = level.GetPathFinder().GetLastNodeCount();
    // Cleared so the temporary block does not stay on the shared map.
    level.ClearTemporaryBlock();
}
// The product gives six runs named BM_HeroToObject/<range>/<map>, such as BM_HeroToObject/200/1,
// the names main prints.
BENCHMARK(BM_HeroToObject)->ArgsProduct({{50, 200, 400}, {0, 1}})->Unit(benchmark::kMicrosecond);

// An animal goes somewhere in its zone of 40 x 40 cells.
void BM_AnimalInZone(benchmark::State& state)
{
    CLevel& level = *World().maps[MAP_OBSTACLES];
    std::vector<CollisionCell> path;
    level.GetPathFinder().PrepareRegions(CPathFinder::kDefaultMask);
    std::mt19937 random(3);
    for (auto _ : state) {
        // Seed 3 gives every run the same sequence of pairs, each coordinate in 500 to 539.
        const CollisionCell from{500 + int(random() % 40), 500 + int(random() % 40)};
        const CollisionCell to{500 + int(random() % 40), 500 + int(random() % 40)};
        benchmark::DoNotOptimize(level.GetPathFinder().FindPath(from, to, path));
    }
}
BENCHMARK(BM_AnimalInZone)->Unit(benchmark::kMicrosecond);

void BM_BlockedGoal(benchmark::State& state)
{
    CLevel& level = *World().maps[MAP_OBSTACLES];
    // The goal cell is blocked on the shared obstacle map and stays blocked after this benchmark.
    level.EditCollisionMap()[Index(600, 600)] = 1;
    std::vector<CollisionCell> path;
    for (auto _ : state) {
        benchmark::DoNotOptimize(level.GetPathFinder().FindPath({200, 200}, {600, 600}, path));
    }
}
BENCHMARK(BM_BlockedGoal)->Unit(benchmark::kMicrosecond);

// A goal inside a closed ring on the open map.
void BM_WalledInGoal(benchmark::State& state)
{
    CLevel&  level = *World().maps[MAP_OPEN];
    uint8_t* map   = level.EditCollisionMap();
    for (int k = -3; k <= 3; ++k) {
        // Four walls at distance 3 from (600, 600), seven cells each (597 to 603), meet at the
        // corners and close a ring around the goal; they stay on the open map.
        map[Index(600 + k, 597)] = map[Index(600 + k, 603)] = map[Index(597, 600 + k)] = map[Index(603, 600 + k)] = 1;
    }
    std::vector<CollisionCell> path;
    // Prepared after the ring is drawn and outside the timed loop.
    level.GetPathFinder().PrepareRegions(CPathFinder::kDefaultMask);
    for (auto _ : state) {
        benchmark::DoNotOptimize(level.GetPathFinder().FindPath({200, 200}, {600, 600}, path));
    }
}
BENCHMARK(BM_WalledInGoal)->Unit(benchmark::kMicrosecond);

// A crate of 3 x 3 cells (a collision model without an X file: its box
// alone decides) that a trap or a push moves between two spots.
std::unique_ptr<CModel> CrateModel()
{
    auto model = std::make_unique<CModel>();
    model->b3LocalBB.vMin = CVector3(-20.0f, -20.0f, 0.0f);
    model->b3LocalBB.vMax = CVector3(20.0f, 20.0f, 0.0f);
    return model;
}

// The first search after a dynamic collision changed: the crate moves on
// the obstacle map (argument 0), or closes and opens a corridor of the maze,
// cutting it in two and joining it again (1); then an animal's search in
// its zone, which needs the regions of its mask.
void BM_SearchAfterRestamp(benchmark::State& state)
{
    const bool maze  = state.range(0) == 1;
    CLevel&    level = *World().maps[maze ? MAP_MAZE : MAP_OBSTACLES];
    const auto crate = CrateModel();
    // On the maze both spots are the same cell, since there the crate is switched off and on
    // rather than moved.
    const CollisionCell spots[2] = {maze ? CollisionCell{146, 145} : CollisionCell{520, 520},
                                    maze ? CollisionCell{146, 145} : CollisionCell{530, 522}};
    level.AddDynamicCollision(*crate, CLevel::CollisionCellToWorld(spots[0]));
    level.GetPathFinder().PrepareRegions(CPathFinder::kDefaultMask);
    std::vector<CollisionCell> path;
    std::mt19937 random(3);
    int          turn = 0;
    for (auto _ : state) {
        // turn starts at 1, so the first iteration disables the maze crate (turn % 2 == 0 is
        // false) or moves the other crate to spots[1]; each later iteration flips back, so every
        // timed search follows a change.
        ++turn;
        if (maze) {
            level.EnableDynamicCollision(*crate, turn % 2 == 0);
        } else {
            level.MoveDynamicCollision(*crate, CLevel::CollisionCellToWorld(spots[turn % 2]));
        }
        // On the maze the ends are fixed at maze cells (0, 0) and (2, 0).
        const CollisionCell from = maze ? CollisionCell{101, 101}
                                        : CollisionCell{500 + int(random() % 40), 500 + int(random() % 40)};
        const CollisionCell to   = maze ? CollisionCell{105, 101}
                                        : CollisionCell{500 + int(random() % 40), 500 + int(random() % 40)};
        benchmark::DoNotOptimize(level.GetPathFinder().FindPath(from, to, path));
    }
    // Removed so the shared map loses the crate after this benchmark.
    level.RemoveDynamicCollision(*crate);
}
BENCHMARK(BM_SearchAfterRestamp)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// Building the regions of one mask after the map changed.
void BM_RegionBuild(benchmark::State& state)
{
    CLevel& level = *World().maps[MAP_OBSTACLES];
    for (auto _ : state) {
        // Called each iteration without writing, so every PrepareRegions follows a call that hands
        // out the map for editing.
        level.EditCollisionMap();
        level.GetPathFinder().PrepareRegions(CPathFinder::kDefaultMask);
    }
}
BENCHMARK(BM_RegionBuild)->Unit(benchmark::kMillisecond);

// ---- the cache reader ----

struct tCacheFiles
{
    std::string sFolder;
    std::string sTerrain;   // engine paths
    std::string sSurface;
    std::unique_ptr<CLevel> level = std::make_unique<CLevel>();

    tCacheFiles()
    {
        // The destructor removes this folder and its files when the static tCacheFiles is
        // destroyed at exit.
        sFolder = (std::filesystem::temp_directory_path() / "bench_level_caches").string();
        std::filesystem::create_directories(sFolder);
        // Three layers of about 12 MB each: a count and vertices, a count and indices.
        CLevelCacheWriter writer("terrain", 1, tLevelSourceStamp());
        // Per layer, 4 + 2,500,000 * 4 + 4 + 1,200,000 * 2 = 12,400,008 bytes, so three layers
        // make about 37.2 MB, the size main's label names.
        std::vector<float>    vertices(2'500'000, 1.5f);
        std::vector<uint16_t> indices(1'200'000, 7);
        for (int layer = 0; layer < 3; ++layer) {
            writer.WriteU32(uint32_t(vertices.size()));
            writer.Write(vertices.data(), vertices.size() * sizeof(float));
            writer.WriteU32(uint32_t(indices.size()));
            writer.Write(indices.data(), indices.size() * sizeof(uint16_t));
        }
        sTerrain = DiskPathToEnginePath(sFolder + "/L.terrain");
        // The writer, reader and level take engine paths; the fread baselines convert back with
        // GetDiskPath.
        writer.Commit(sTerrain);
        std::mt19937 random(5);
        for (int row = 0; row < kMapGridSize; ++row) {
            for (int column = 0; column < kMapGridSize; ++column) {
                // Each map cell gets 1 to 3 layers whose first field is 0 to 7; seed 5 keeps the
                // file the same from run to run.
                level->GetTerrainCell(column, row).assign(1 + random() % 3, TerrainLayer{int(random() % 8), 1});
            }
        }
        sSurface = DiskPathToEnginePath(sFolder + "/L.surface");
        level->SaveSurfaces(sSurface);
    }
    ~tCacheFiles() { std::filesystem::remove_all(sFolder); }
};

tCacheFiles& Caches()
{
    static tCacheFiles s_files;
    return s_files;
}

void BM_CheckedTerrainRead(benchmark::State& state)
{
    // Called first so the files are written before timing starts; the calls inside the loop only
    // return the static.
    Caches();   // written before the clock runs
    std::vector<float>    vertices;
    std::vector<uint16_t> indices;
    for (auto _ : state) {
        CLevelCacheReader reader;
        // Opened with the same tag, version and stamp the writer used.
        bool ok = reader.Open(Caches().sTerrain, "terrain", 1, tLevelSourceStamp());
        for (int layer = 0; ok && layer < 3; ++layer) {
            uint32_t count = 0;
            // ReadCount gets the element size, 4 for floats here and 2 for the uint16 indices;
            // each later step runs only while ok holds, and a false ok ends the layer loop.
            ok = reader.ReadCount(count, sizeof(float));
            vertices.resize(count);
            ok = ok && reader.Read(vertices.data(), count * sizeof(float)) && reader.ReadCount(count, 2);
            indices.resize(count);
            ok = ok && reader.Read(indices.data(), count * sizeof(uint16_t));
        }
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_CheckedTerrainRead)->Unit(benchmark::kMillisecond);

// The same bytes by fread into the same arrays, trusting every count.
void BM_FreadTerrain(benchmark::State& state)
{
    std::string disk;   // Caches() writes the files first
    GetDiskPath(Caches().sTerrain, disk);
    std::vector<float>    vertices;
    std::vector<uint16_t> indices;
    for (auto _ : state) {
        FILE*   file = std::fopen(disk.c_str(), "rb");
        // The 40-byte header is read and ignored, and the counts are used as read, with nothing
        // checked against the file size.
        uint8_t header[40];
        bool    ok = std::fread(header, 1, sizeof(header), file) == sizeof(header);
        for (int layer = 0; ok && layer < 3; ++layer) {
            uint32_t count = 0;
            ok = std::fread(&count, 4, 1, file) == 1;
            vertices.resize(count);
            ok = ok && std::fread(vertices.data(), sizeof(float), count, file) == count;
            ok = ok && std::fread(&count, 4, 1, file) == 1;
            indices.resize(count);
            ok = ok && std::fread(indices.data(), sizeof(uint16_t), count, file) == count;
        }
        std::fclose(file);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_FreadTerrain)->Unit(benchmark::kMillisecond);

void BM_CheckedSurfaceLoad(benchmark::State& state)
{
    CLevel& level = *Caches().level;
    for (auto _ : state) {
        benchmark::DoNotOptimize(level.LoadSurfaces(Caches().sSurface));
    }
}
BENCHMARK(BM_CheckedSurfaceLoad)->Unit(benchmark::kMillisecond);

// The unchecked form: fread of each count and its layers into the cells.
void BM_FreadSurface(benchmark::State& state)
{
    std::string disk;
    GetDiskPath(Caches().sSurface, disk);
    CLevel& level = *Caches().level;
    for (auto _ : state) {
        FILE* file = std::fopen(disk.c_str(), "rb");
        // Skips the same 40-byte header, then reads per cell a count and that many TerrainLayer
        // records, row by row, into the same level BM_CheckedSurfaceLoad fills.
        std::fseek(file, 40, SEEK_SET);
        for (int row = 0; row < kMapGridSize; ++row) {
            for (int column = 0; column < kMapGridSize; ++column) {
                uint32_t count = 0;
                if (std::fread(&count, 4, 1, file) != 1) {
                    break;
                }
                tTerrainLayers& layers = level.GetTerrainCell(column, row);
                layers.resize(count);
                benchmark::DoNotOptimize(std::fread(layers.data(), sizeof(TerrainLayer), count, file));
            }
        }
        std::fclose(file);
    }
}
BENCHMARK(BM_FreadSurface)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        // The names carry the DenseRange argument, so /0, /1 and /2 pair each route of ours with
        // the heap search on the same route.
        r.PrintRatio("A* open map / binary heap (target <= 2)", "BM_AStarOurs/0", "BM_AStarHeap/0");
        r.PrintRatio("A* 30 % obstacles / binary heap (target <= 2)", "BM_AStarOurs/1", "BM_AStarHeap/1");
        r.PrintRatio("A* maze / binary heap (target <= 2)", "BM_AStarOurs/2", "BM_AStarHeap/2");
        r.PrintAbsolute("hero click, 5000 expansions (target < 4 ms)", "BM_HeroClick");
        for (const char* range : {"50", "200", "400"}) {
            const std::string open = std::string("BM_HeroToObject/") + range + "/0";
            const std::string rough = std::string("BM_HeroToObject/") + range + "/1";
            // %% is printf's escape for one percent sign.
            std::printf("hero to an object %s cells away (target < 4 ms): open ground, then 30 %% obstacles\n", range);
            r.PrintAbsolute("  open ground", open);
            r.PrintAbsolute("  30 % obstacles", rough);
        }
        r.PrintAbsolute("animal in a 40 x 40 zone", "BM_AnimalInZone");
        r.PrintAbsolute("blocked goal (target < 0.1 ms)", "BM_BlockedGoal");
        r.PrintAbsolute("walled-in goal, regions built (target < 1 ms)", "BM_WalledInGoal");
        r.PrintAbsolute("first search after a crate moved (target < 4 ms)", "BM_SearchAfterRestamp/0");
        r.PrintAbsolute("first search after a crate cut or joined the maze (target < 4 ms)",
                        "BM_SearchAfterRestamp/1");
        r.PrintAbsolute("region build of one mask, whole map (apart)", "BM_RegionBuild");
        r.PrintRatio("checked 37 MB terrain-shaped cache / fread (target <= 1.5)", "BM_CheckedTerrainRead",
                     "BM_FreadTerrain");
        r.PrintRatio("checked surface cache / fread (target <= 1.5)", "BM_CheckedSurfaceLoad", "BM_FreadSurface");
        // Sized to the cells that are not Blocked: the 30 % obstacle map is a
        // large level; the demo's uses a part of the grid.
        const CPathFinder& finder = World().maps[MAP_OBSTACLES]->GetPathFinder();
        // Bytes are divided by 1024 * 1024, so 33,554,432 bytes print as 32.0.
        std::printf("node pool of the obstacle map (70 %% open): %.1f MB (target <= 32 MB)\n",
                    double(finder.GetPoolBytes()) / (1024.0 * 1024.0));
        std::printf("cell table: %.1f MB\n", double(finder.GetCellTableBytes()) / (1024.0 * 1024.0));
    });
}
