/*
 * Times the entity manager's step over 6000 ticks with and without animal zones, and times one
 * stroll decision of a boar that cannot reach its zone. Each run reloads the collision map, picks
 * mostly open 20-cell windows nearest a fixed cell, walks a hero through their centres and creates
 * the animals before one untimed step. The figures land in file-level globals that main's callback
 * prints, so the summary holds them only for benchmarks that have run.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "Source/Creatures/CAIAnimalPhysics.h"
#include "Source/Creatures/CAIBoar.h"
#include "Source/Creatures/CAICrocodile.h"
#include "Source/Creatures/CAIQuail.h"
#include "Source/Creatures/CAISnake.h"
#include "Source/InteractiveObjects/WorldObjectServices.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "bench/support/CRatioReporter.h"
#include "engine/base/CRandom.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/COstEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"
#include "tests/Source/Player/AnimationParts.h"

namespace {

constexpr int kTicks = 6000;
constexpr int kZoneCells = 20;

// Mean and worst wall-clock milliseconds of one manager step over a run's timed ticks.
struct tRunFigures
{
    double meanMs = 0.0;
    double worstMs = 0.0;
};
tRunFigures g_withAnimals, g_withoutAnimals;
bool        g_demoLevel = false;

// The demo level's collision map when the data has been built, else open
// ground (said in the summary).
void LoadCollision()
{
    CLevel& level = CLevelManager::Instance().GetLevel();
    uint8_t* map = level.EditCollisionMap();
    // The map is zeroed first, so a missing or short file leaves open ground.
    std::fill(map, map + kCollisionCellCount, uint8_t(0));
    std::ifstream file(OSTREL_BENCH_DEMO_COLLISION, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    g_demoLevel = bytes.size() >= CLevel::kCollisionFileSize;
    // Each byte packs two cells, low nibble first: byte 0x3A gives map[k] = 0xA and map[k + 1] =
    // 0x3.
    for (size_t k = 0; g_demoLevel && k < size_t(kCollisionCellCount); k += 2) {
        const uint8_t packed = uint8_t(bytes[k / 2]);
        map[k] = packed & 0x0F;
        map[k + 1] = packed >> 4;
    }
    level.GetPathFinder().ReserveNodes();
}

// Zone windows of 20 x 20 cells, mostly open ground, nearest to the middle
// of the level first.
std::vector<tCellRect> OpenZones(size_t count)
{
    const CLevel&          level = CLevelManager::Instance().GetLevel();
    std::vector<tCellRect> zones;
    for (int y = 0; y + kZoneCells <= kCollisionGridSize; y += kZoneCells) {
        for (int x = 0; x + kZoneCells <= kCollisionGridSize; x += kZoneCells) {
            int open = 0;
            for (int j = y; j < y + kZoneCells; ++j) {
                for (int i = x; i < x + kZoneCells; ++i) {
                    open += level.GetCollisionByte(CollisionCell{i, j}) == 0 ? 1 : 0;
                }
            }
            // A window is kept when at least nine tenths of its cells are zero: open * 10 >= 3600,
            // that is, at least 360 of its 400 cells.
            if (open * 10 >= kZoneCells * kZoneCells * 9) {
                zones.push_back(tCellRect{x, y, x + kZoneCells, y + kZoneCells});
            }
        }
    }
    // Manhattan distance of a window's first cell from cell (470, 470). std::sort is not stable,
    // so windows at equal distance may come in either order.
    const auto distance = [](const tCellRect& r) {
        return std::abs(r.iFirstColumn - 470) + std::abs(r.iFirstRow - 470);
    };
    std::sort(zones.begin(), zones.end(), [&](const tCellRect& a, const tCellRect& b) { return distance(a) < distance(b); });
    // Fewer open windows than requested simply leave fewer zones.
    zones.resize(std::min(zones.size(), count));
    return zones;
}

tZoneRect WorldRect(const tCellRect& cells)
{
    // The sentinels let the first corner set all four bounds. Unlike CZone::ComputeWorldRect, this
    // uses the last cells (iEnd - 1) and adds no shift or margin.
    tZoneRect rect{1e9f, 1e9f, -1e9f, -1e9f};
    for (const CollisionCell c : {CollisionCell{cells.iFirstColumn, cells.iFirstRow},
                                  CollisionCell{cells.iEndColumn - 1, cells.iFirstRow},
                                  CollisionCell{cells.iFirstColumn, cells.iEndRow - 1},
                                  CollisionCell{cells.iEndColumn - 1, cells.iEndRow - 1}}) {
        const CVector2 p = CLevel::CollisionCellToWorld(c);
        rect = tZoneRect{std::min(rect.minX, p.x), std::min(rect.minY, p.y), std::max(rect.maxX, p.x),
                         std::max(rect.maxY, p.y)};
    }
    return rect;
}

CVector2 Centre(const tCellRect& cells)
{
    // Integer midpoint: columns 40 to 60 give column 50.
    return CLevel::CollisionCellToWorld(
        CollisionCell{(cells.iFirstColumn + cells.iEndColumn) / 2, (cells.iFirstRow + cells.iEndRow) / 2});
}

void AddAnimations(CEntity& character)
{
    const auto names = {"Idle", "Dig", "Eat", "Watch", "Walk", "Run", "FastRun", "Fly", "Hit", "Attack", "Creep",
                        "Creep2Idle", "Death"};
    AddAnimationSystem(character, names, names, "Idle")->ResolveAnimations();
}

CAIAnimalPhysics* MakeAnimal(int kind, const tCellRect& zone, const CVector2& at)
{
    const enXml element("AI");
    CAIAnimalPhysics* animal = nullptr;
    // kind % 5 cycles through five classes, so the 17 animals of a zone mix them.
    switch (kind % 5) {
        case 0: animal = new CAIBoar(element); break;
        case 1: animal = new CAICrocodile(element); break;
        case 2: animal = new CAIGhost(element); break;
        case 3: animal = new CAIQuail(element); break;
        default: animal = new CAISnake(element); break;
    }
    auto* entity = new CAnimalEntity();
    entity->iHitPoints = entity->iMaxHitPoints = 5;
    AddAnimations(*entity);
    entity->SetPhysicsAI(animal);
    SetEntityPosition(*entity, CVector3(at.x, at.y, 0.0f));
    animal->zoneCells = zone;
    animal->zoneWorld = WorldRect(zone);
    return animal;
}

// A zone fenced by blocked cells, its animal outside the fence: every cell
// it draws is free but none can be reached.
CAIBoar* MakeWalledZone(const tCellRect& cells)
{
    uint8_t* map = CLevelManager::Instance().GetLevel().EditCollisionMap();
    // The loops reach one cell past each side, so the blocked ring sits just outside the
    // rectangle, and the rectangle must not touch the grid's edge. Cells inside the ring are set
    // to zero.
    for (int j = cells.iFirstRow - 1; j <= cells.iEndRow; ++j) {
        for (int i = cells.iFirstColumn - 1; i <= cells.iEndColumn; ++i) {
            const bool fence = j == cells.iFirstRow - 1 || j == cells.iEndRow || i == cells.iFirstColumn - 1 ||
                               i == cells.iEndColumn;
            map[size_t(j) * kCollisionGridSize + size_t(i)] = fence ? uint8_t(CollisionCellType::Blocked) : uint8_t(0);
        }
    }
    // Two cells past the ring on both axes, so the boar starts outside it; kind 0 makes a CAIBoar,
    // which the cast relies on.
    const CVector2 outside = CLevel::CollisionCellToWorld(CollisionCell{cells.iEndColumn + 2, cells.iEndRow + 2});
    return static_cast<CAIBoar*>(MakeAnimal(0, cells, outside));
}

// The hero's loop through the zones' centres, 3 units a tick.
class CHeroLoop
{
public:
    explicit CHeroLoop(std::vector<CVector2> points) : m_points(std::move(points)) {}
    CVector2 Next()
    {
        // Moves 3 units toward the current goal. Within 3 units it lands on the goal and moves to
        // the next goal, wrapping to the start of the list.
        const CVector2 goal = m_points[m_next];
        const CVector2 d = goal - m_at;
        const float    length = Length(d);
        if (length <= 3.0f) {
            m_at = goal;
            m_next = (m_next + 1) % m_points.size();
        } else {
            m_at = m_at + d * (3.0f / length);
        }
        return m_at;
    }

private:
    std::vector<CVector2> m_points;
    size_t                m_next = 1;
    // m_points is declared first, so it is built before m_at reads its front; the walk starts at
    // the first point and heads for the second.
    CVector2              m_at = m_points.front();
};

tRunFigures Run(bool animals)
{
    CDebugLog::Instance().SetDebugInfoLevel(0);
    gaEntityManager& manager = gaEntityManager::Instance();
    manager.DeleteAllEntities();
    LoadCollision();
    // A fixed seed makes the draws from CRandom the same in every run.
    CRandom::Seed(1);
    const std::vector<tCellRect> zones = OpenZones(6);
    std::vector<CVector2>        loop;
    // Only the first five windows join the loop and get animals; a sixth, when found, becomes the
    // walled zone.
    for (size_t z = 0; z + 1 < zones.size(); ++z) {
        loop.push_back(Centre(zones[z]));
    }
    auto* heroEntity = new CEntity();
    auto* hero = new CAIPlayerCharacter(enXml("AI"));
    heroEntity->AppendSuffixAI(hero);
    CHeroLoop path(loop);
    hero->SetGroundPosition(loop.front());
    if (animals) {
        for (size_t z = 0; z + 1 < zones.size(); ++z) {
            for (int k = 0; k < 17; ++k) {
                // The offsets 1 + (k * 7) % 18 and 1 + (k * 5) % 18 stay within 1..18, inside the
                // 20-cell window; k = 3 gives column +4, row +16.
                const CollisionCell cell{zones[z].iFirstColumn + 1 + (k * 7) % 18, zones[z].iFirstRow + 1 + (k * 5) % 18};
                MakeAnimal(k, zones[z], CLevel::CollisionCellToWorld(cell));
            }
        }
        if (zones.size() > 5) {
            MakeWalledZone(zones[5]);
        }
    }
    // The first step runs before the timed loop, so it is not counted.
    manager.Update();
    double total = 0.0, worst = 0.0;
    for (int t = 0; t < kTicks; ++t) {
        hero->SetGroundPosition(path.Next());
        // Energy is reset to 100 before each step, outside the timed span.
        CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 100.0f);
        const auto start = std::chrono::steady_clock::now();
        manager.Update();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        total += ms;
        worst = std::max(worst, ms);
    }
    // Entities and animal pools are cleared so the next run starts empty.
    manager.DeleteAllEntities();
    CAIAnimalPhysics::ClearPools();
    return tRunFigures{total / kTicks, worst};
}

void BM_6000TicksWith85Animals(benchmark::State& state)
{
    for (auto _ : state) {
        g_withAnimals = Run(true);
    }
}
// Iterations(1) gives one full 6000-tick pass, whose figures stay in the globals.
BENCHMARK(BM_6000TicksWith85Animals)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_6000TicksWithoutAnimalsBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        g_withoutAnimals = Run(false);
    }
}
BENCHMARK(BM_6000TicksWithoutAnimalsBaseline)->Iterations(1)->Unit(benchmark::kMillisecond);

// One stroll decision of an animal outside a walled zone: ten draws, ten
// plans that fail.
void BM_StrollDecisionInAWalledZone(benchmark::State& state)
{
    gaEntityManager::Instance().DeleteAllEntities();
    LoadCollision();
    const std::vector<tCellRect> zones = OpenZones(1);
    if (zones.empty()) {
        state.SkipWithError("no open zone on the level");
        return;
    }
    CAIBoar* boar = MakeWalledZone(zones.front());
    gaEntityManager::Instance().Update();
    for (auto _ : state) {
        // State and counter are reset on every iteration, so each Tick starts from the same point.
        boar->eState = CAIBoar::BOAR_WALK;
        boar->iTickCounter = 0;
        boar->Tick();
    }
    gaEntityManager::Instance().DeleteAllEntities();
}
BENCHMARK(BM_StrollDecisionInAWalledZone)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // The summary subtracts the baseline figures from those of the run with animals.
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        std::printf("Level: %s\n", g_demoLevel ? "the demo level" : "open ground (demo data not built)");
        std::printf("With 85 animals: mean %.3f ms, worst %.3f ms per tick\n", g_withAnimals.meanMs,
                    g_withAnimals.worstMs);
        std::printf("Without animals: mean %.3f ms, worst %.3f ms per tick\n", g_withoutAnimals.meanMs,
                    g_withoutAnimals.worstMs);
        std::printf("Added by the animals: mean %.3f ms (target <= 1), worst %.3f ms (target <= 8)\n",
                    g_withAnimals.meanMs - g_withoutAnimals.meanMs, g_withAnimals.worstMs - g_withoutAnimals.worstMs);
        r.PrintAbsolute("One stroll decision in a walled zone (target: at most 5 ms)", "BM_StrollDecisionInAWalledZone");
    });
}
