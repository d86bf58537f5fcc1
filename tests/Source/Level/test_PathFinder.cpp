#include <gtest/gtest.h>

#include <map>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Source/Level/CLevel.h"
#include "Source/Level/CPathFinder.h"
#include "engine/model/CModel.h"
#include "tests/Source/Level/ReferencePathFinder.h"

namespace {

using tPath = std::vector<CollisionCell>;

// A level whose collision map is Blocked but for what a test draws.
class PathFinderWorld : public ::testing::Test
{
protected:
    // Rows of characters drawn with their top-left at (x0, y0): '.' Open,
    // '#' Blocked, '~' ShallowWater, 'F' FishingWater, 's' SwampWater, 'd'
    // Open with DynamicCollisionBit, 'T' Blocked with TemporaryBlockBit,
    // 't' Open with TemporaryBlockBit. Letters 'A' to 'E' are Open cells whose
    // places Cell() returns.
    void Draw(const std::vector<std::string>& rows, int x0 = 100, int y0 = 100)
    {
        uint8_t* map = m_level->EditCollisionMap();
        for (size_t j = 0; j < rows.size(); ++j) {
            for (size_t i = 0; i < rows[j].size(); ++i) {
                const char c = rows[j][i];
                uint8_t    b = 0;
                switch (c) {
                case '#': b = 1; break;
                case '~': b = 2; break;
                case 'F': b = 3; break;
                case 's': b = 4; break;
                case 'd': b = 0x10; break;
                case 'T': b = 0x21; break;
                case 't': b = 0x20; break;
                default: b = 0; break;
                }
                if (c >= 'A' && c <= 'E') {
                    m_marks[c - 'A'] = CollisionCell{x0 + int(i), y0 + int(j)};
                }
                map[(y0 + j) * kCollisionGridSize + (x0 + i)] = b;
            }
        }
    }
    CollisionCell Cell(char mark) const { return m_marks[mark - 'A']; }
    CPathFinder&  Finder() { return m_level->GetPathFinder(); }

    void SetUp() override { Finder().ReserveNodes(); }

    std::unique_ptr<CLevel> m_level = std::make_unique<CLevel>();
    CollisionCell           m_marks[5];
};

std::string Text(const tPath& path)
{
    std::string text;
    for (const CollisionCell& c : path) {
        text += "(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
    }
    return text;
}

TEST_F(PathFinderWorld, EdgeCasesOnDrawnMaps)
{
    tPath path;
    {
        SCOPED_TRACE("start equal to goal: the one cell");
        Draw({"A.."});
        EXPECT_TRUE(Finder().FindPath(Cell('A'), Cell('A'), path));
        EXPECT_EQ(Text(path), Text({Cell('A')}));
    }
    {
        SCOPED_TRACE("a goal that does not pass is never reached");
        Draw({"A..#B"});
        EXPECT_FALSE(Finder().FindPath(Cell('A'), CollisionCell{Cell('B').x - 1, Cell('B').y}, path));
        EXPECT_TRUE(path.empty());
        EXPECT_FALSE(Finder().FindPathWithMask(Cell('A'), CollisionCell{Cell('A').x + 1, Cell('A').y}, path, 0));
    }
    {
        SCOPED_TRACE("a straight corridor: goal and start only");
        Draw({"#######", "A.....B", "#######"});
        EXPECT_TRUE(Finder().FindPath(Cell('A'), Cell('B'), path));
        EXPECT_EQ(Text(path), Text({Cell('B'), Cell('A')}));
    }
    {
        SCOPED_TRACE("a diagonal step between two blocked orthogonal cells is taken");
        Draw({"A#", "#B"}, 100, 140);
        EXPECT_TRUE(Finder().FindPath(Cell('A'), Cell('B'), path));
        EXPECT_EQ(Text(path), Text({Cell('B'), Cell('A')}));
    }
    {
        SCOPED_TRACE("a start on a blocked cell still expands");
        // The blocked start is no end of a clear line, so its neighbour stays.
        Draw({"#.B"}, 100, 110);
        EXPECT_TRUE(Finder().FindPath(CollisionCell{100, 110}, Cell('B'), path));
        EXPECT_EQ(Text(path), Text({Cell('B'), CollisionCell{101, 110}, CollisionCell{100, 110}}));
    }
    {
        SCOPED_TRACE("the mask: water passes by default, fishing water does not");
        Draw({"A~sF.B"}, 100, 120);
        EXPECT_FALSE(Finder().FindPath(Cell('A'), Cell('B'), path));
        EXPECT_TRUE(Finder().FindPathWithMask(Cell('A'), Cell('B'), path, 0x1F));
    }
    {
        SCOPED_TRACE("around a wall: the corners string pulling keeps");
        Draw({"A.#..",
              "..#..",
              "....B"}, 100, 130);
        EXPECT_TRUE(Finder().FindPath(Cell('A'), Cell('B'), path));
        EXPECT_EQ(path.front(), Cell('B'));
        EXPECT_EQ(path.back(), Cell('A'));
        EXPECT_GE(path.size(), 3u);
    }
}

TEST_F(PathFinderWorld, WithoutReservedNodesEverySearchFails)
{
    Draw({"A.B"});
    CPathFinder fresh(m_level.get());
    tPath       path;
    EXPECT_FALSE(fresh.FindPath(Cell('A'), Cell('A'), path));
    EXPECT_FALSE(fresh.FindPathTowards(Cell('A'), Cell('B'), path, 5000));
    EXPECT_FALSE(fresh.FindPathToObject(Cell('A'), Cell('B'), path));
    EXPECT_TRUE(path.empty());
}

TEST_F(PathFinderWorld, BoundedSearchGoesTowardsAnUnreachableGoal)
{
    tPath path;
    Draw({"A...#.B"});
    EXPECT_TRUE(Finder().FindPathTowards(Cell('A'), Cell('B'), path, 5000));
    EXPECT_EQ(Text(path), Text({CollisionCell{Cell('A').x + 3, Cell('A').y}, Cell('A')}));

    // Limit 0 expands the start alone: its neighbours are made, one is taken.
    EXPECT_TRUE(Finder().FindPathTowards(Cell('A'), Cell('B'), path, 0));
    EXPECT_EQ(Finder().GetLastNodeCount(), 2u);
    EXPECT_EQ(Text(path), Text({CollisionCell{Cell('A').x + 1, Cell('A').y}, Cell('A')}));

    // No reached cell nearer than the start.
    Draw({"#.A#B"}, 300, 300);
    EXPECT_FALSE(Finder().FindPathTowards(Cell('A'), Cell('B'), path, 5000));
    EXPECT_TRUE(path.empty());
}

TEST_F(PathFinderWorld, SearchToAnObjectStopsBesideItsBlock)
{
    tPath path;
    Draw({"AT..", "...B"});
    EXPECT_TRUE(Finder().FindPathToObject(Cell('A'), Cell('B'), path));
    EXPECT_EQ(Text(path), Text({Cell('A')}));

    Draw({"A....TT", ".....TT"}, 200, 200);
    EXPECT_TRUE(Finder().FindPathToObject(Cell('A'), CollisionCell{205, 200}, path));
    EXPECT_EQ(path.front(), (CollisionCell{204, 200}));
}

TEST_F(PathFinderWorld, LineWalks)
{
    Draw({"A.T.B", "C...D", "#...."});
    // A cell that passes only by its temporary block is not clear.
    EXPECT_FALSE(Finder().IsLineWalkable(Cell('A'), Cell('B')));
    EXPECT_TRUE(Finder().IsLineWalkable(Cell('C'), Cell('D')));
    EXPECT_TRUE(Finder().IsLineWalkable(Cell('A'), Cell('A')));
    EXPECT_FALSE(Finder().IsLineWalkable(Cell('A'), CollisionCell{-1, 0}));

    // Tracing stops at the first blocked cell and says whether it is in the stop mask.
    CollisionCell to = Cell('B');
    EXPECT_TRUE(Finder().TraceLine(Cell('A'), to, 21, 2));
    EXPECT_EQ(to, (CollisionCell{102, 100}));
    to = Cell('B');
    EXPECT_FALSE(Finder().TraceLine(Cell('A'), to, 21, 0));
    // From a blocked start: the start itself.
    to = Cell('D');
    EXPECT_FALSE(Finder().TraceLine(CollisionCell{100, 102}, to, 21, 0));
    EXPECT_EQ(to, (CollisionCell{100, 102}));
    // Reaching the end: true when it passes, else the stop mask decides.
    to = Cell('D');
    EXPECT_TRUE(Finder().TraceLine(Cell('C'), to, 21, 0));
    EXPECT_EQ(to, Cell('D'));
    to = CollisionCell{100, 102};
    EXPECT_TRUE(Finder().TraceLine(Cell('C'), to, 21, 2));
    EXPECT_EQ(to, (CollisionCell{100, 102}));
    // Cells off the grid read as Blocked.
    Draw({"..."}, 0, 100);
    to = CollisionCell{-3, 100};
    EXPECT_TRUE(Finder().TraceLine(CollisionCell{1, 100}, to, 21, 2));
    EXPECT_EQ(to, (CollisionCell{-1, 100}));
}

// Random maps: every search and line walk gives the plain algorithm's result
// and path, blocked starts, open-list ties and improved nodes included, and
// a search makes the same number of nodes (one that ends at once where the
// plain one would search in vain makes none). Nearly open ground gives long
// open lists full of equal f, as a walk across the level does.
TEST_F(PathFinderWorld, AgreesWithThePlainAlgorithmOnRandomMaps)
{
    std::mt19937 random(2024);
    CReferencePathFinder reference(m_level->GetCollisionMap());
    reference.ReserveNodes();
    const struct
    {
        int    size;
        double blocked;
        int    searches;
    } worlds[] = {{24, 0.2, 300},  {48, 0.35, 300}, {96, 0.3, 150}, {64, 0.45, 200},
                  {128, 0.25, 60}, {200, 0.3, 20},  {320, 0.02, 6}};
    // Never Blocked: the world around the drawn square is Blocked.
    const int masks[] = {21, 21, 1, 0x1D, 0x10015};
    for (const auto& world : worlds) {
        SCOPED_TRACE("world " + std::to_string(world.size));
        const int x0 = int(random() % 700), y0 = int(random() % 700);
        {
            uint8_t* map = m_level->EditCollisionMap();
            std::fill(map, map + kCollisionCellCount, uint8_t(1));
            std::uniform_real_distribution<double> chance(0.0, 1.0);
            for (int y = y0; y < y0 + world.size; ++y) {
                for (int x = x0; x < x0 + world.size; ++x) {
                    const double roll = chance(random);
                    uint8_t      b    = roll < world.blocked ? 1 : uint8_t(random() % 5 == 0 ? random() % 5 : 0);
                    if (random() % 23 == 0) {
                        b |= 0x20;   // temporary blocks
                    }
                    if (random() % 29 == 0) {
                        b |= 0x10;
                    }
                    map[y * kCollisionGridSize + x] = b;
                }
            }
        }
        std::uniform_int_distribution<int> along(-1, world.size);   // a cell beyond the drawn square now and then
        for (int s = 0; s < world.searches; ++s) {
            const CollisionCell start{x0 + along(random), y0 + along(random)};
            const CollisionCell goal{x0 + along(random), y0 + along(random)};
            const int           mask = masks[s % 5];
            SCOPED_TRACE("search " + std::to_string(s));
            tPath expected, got;
            bool  want = reference.FindPathWithMask(start, goal, expected, mask);
            EXPECT_EQ(Finder().FindPathWithMask(start, goal, got, mask), want);
            EXPECT_EQ(Text(got), Text(expected));
            if (want) {
                EXPECT_EQ(Finder().GetLastNodeCount(), reference.GetNodeCount());
            }

            const int limit = int(random() % 300);
            want = reference.FindPathTowards(start, goal, expected, limit);
            EXPECT_EQ(Finder().FindPathTowards(start, goal, got, limit), want);
            EXPECT_EQ(Text(got), Text(expected));
            EXPECT_EQ(Finder().GetLastNodeCount(), reference.GetNodeCount());

            want = reference.FindPathToObject(start, goal, expected);
            EXPECT_EQ(Finder().FindPathToObject(start, goal, got), want);
            EXPECT_EQ(Text(got), Text(expected));
            EXPECT_EQ(Finder().GetLastNodeCount(), reference.GetNodeCount());

            EXPECT_EQ(Finder().IsLineClear(start, goal, mask), reference.IsLineClear(start, goal, mask));
            CollisionCell tracedGot = goal, tracedWant = goal;
            EXPECT_EQ(Finder().TraceLine(start, tracedGot, mask, 6), reference.TraceLine(start, tracedWant, mask, 6));
            EXPECT_EQ(tracedGot, tracedWant);
        }
    }
}

// The regions that let an unreachable goal fail at once follow the map.
TEST_F(PathFinderWorld, RegionsFollowChangesOfTheMap)
{
    tPath path;
    Draw({"A.#.B"});
    EXPECT_FALSE(Finder().FindPath(Cell('A'), Cell('B'), path));
    EXPECT_EQ(Finder().GetLastNodeCount(), 0u) << "known at once";
    Draw({"A...B"});
    EXPECT_TRUE(Finder().FindPath(Cell('A'), Cell('B'), path));

    // Level operations that change passability count as changes too.
    Draw({"A.d.B"});
    EXPECT_FALSE(Finder().FindPath(Cell('A'), Cell('B'), path));
    m_level->RestampDynamicCollisions(tCellRect{100, 100, 105, 101});
    EXPECT_TRUE(Finder().FindPath(Cell('A'), Cell('B'), path));
}

// A collision model without an X file: its box alone decides. Half a cell
// across covers the one cell it stands on; wider boxes cover more.
std::unique_ptr<CModel> Crate(float half)
{
    auto model = std::make_unique<CModel>();
    model->b3LocalBB.vMin = CVector3(-half, -half, 0.0f);
    model->b3LocalBB.vMax = CVector3(half, half, 0.0f);
    return model;
}

// Cells of `window` whose regions in `level` and in `reference` (the same
// map, relabelled whole) do not pair one to one.
int RegionMismatches(CLevel& level, CLevel& reference, const tCellRect& window)
{
    std::copy(level.GetCollisionMap(), level.GetCollisionMap() + kCollisionCellCount, reference.EditCollisionMap());
    std::map<uint32_t, uint32_t> forward, backward;
    int                          wrong = 0;
    for (int y = window.iFirstRow; y < window.iEndRow; ++y) {
        for (int x = window.iFirstColumn; x < window.iEndColumn; ++x) {
            const uint32_t got  = level.GetPathFinder().RegionOf({x, y}, CPathFinder::kDefaultMask);
            const uint32_t want = reference.GetPathFinder().RegionOf({x, y}, CPathFinder::kDefaultMask);
            if ((got == 0) != (want == 0)) {
                ++wrong;
            } else if (got != 0) {
                wrong += forward.emplace(got, want).first->second != want;
                wrong += backward.emplace(want, got).first->second != got;
            }
        }
    }
    return wrong;
}

// After a dynamic collision changed, the regions are brought up to date
// around it, and name the same parts of the map as regions built anew.
TEST_F(PathFinderWorld, RegionsAroundAChangeEqualAWholeRelabel)
{
    const auto reference = std::make_unique<CLevel>();
    // Against the grid's left edge: a gap in the wall joins the two rooms;
    // 'd' closes a second gap until it is restamped.
    Draw({"A....#....B",
          ".....#.....",
          "...........",
          ".....d.....",
          "..#..#.....",
          ".#.#.#....."},
         0, 100);
    const tCellRect window{0, 98, 14, 108};
    const CollisionCell gap{5, 102}, closed{5, 103}, pocket{2, 105};
    const auto          crate = Crate(1.0f);
    const auto          wide  = Crate(12.0f);
    const auto          third = Crate(1.0f);
    ASSERT_EQ(RegionMismatches(*m_level, *reference, window), 0);
    const uint32_t wholeRelabels = Finder().GetWholeRelabelCount();

    const struct
    {
        const char*           name;
        std::function<void()> change;
        bool                  joined;   // whether A and B share a region after it
    } steps[] = {
        {"a crate in the gap splits the rooms",
         [&] { m_level->AddDynamicCollision(*crate, CLevel::CollisionCellToWorld(gap)); }, false},
        {"restamping the closed gap joins them", [&] { m_level->RestampDynamicCollisions({5, 103, 6, 104}); },
         true},
        {"the crate moves onto the joined gap, the other one opens: two changes, one search",
         [&] { m_level->MoveDynamicCollision(*crate, CLevel::CollisionCellToWorld(closed)); }, true},
        {"a second crate closes the last gap", [&] { m_level->AddDynamicCollision(*wide, CLevel::CollisionCellToWorld(gap)); },
         false},
        {"the wide crate goes to the grid's edge; the gaps open",
         [&] {
             m_level->RemoveDynamicCollision(*crate);
             m_level->MoveDynamicCollision(*wide, CLevel::CollisionCellToWorld({0, 103}));
         },
         true},
        {"two crates cut a one-cell pocket off the room",
         [&] {
             m_level->AddDynamicCollision(*crate, CLevel::CollisionCellToWorld({1, 104}));
             m_level->AddDynamicCollision(*third, CLevel::CollisionCellToWorld({3, 104}));
         },
         true},
        {"switched off", [&] { m_level->EnableDynamicCollision(*wide, false); }, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(RegionMismatches(*m_level, *reference, window), 0);
        EXPECT_EQ(Finder().RegionOf(Cell('A'), CPathFinder::kDefaultMask) ==
                      Finder().RegionOf(Cell('B'), CPathFinder::kDefaultMask),
                  step.joined);
    }
    EXPECT_NE(Finder().RegionOf(pocket, CPathFinder::kDefaultMask), 0u);
    EXPECT_NE(Finder().RegionOf(pocket, CPathFinder::kDefaultMask),
              Finder().RegionOf({0, 105}, CPathFinder::kDefaultMask));
    EXPECT_EQ(Finder().GetWholeRelabelCount(), wholeRelabels) << "every change was handled around itself";
}

// Crates of one to five cells come, move and go on rough random ground; one
// to three changes before each look.
TEST_F(PathFinderWorld, RegionsFollowRandomCratesAsAWholeRelabelWould)
{
    const auto   reference = std::make_unique<CLevel>();
    std::mt19937 random(77);
    const int    x0 = 300, y0 = 400, size = 40;
    {
        uint8_t* map = m_level->EditCollisionMap();
        for (int y = y0; y < y0 + size; ++y) {
            for (int x = x0; x < x0 + size; ++x) {
                map[y * kCollisionGridSize + x] = random() % 100 < 35 ? 1 : 0;
            }
        }
    }
    const tCellRect window{x0 - 2, y0 - 2, x0 + size + 2, y0 + size + 2};
    ASSERT_EQ(RegionMismatches(*m_level, *reference, window), 0);
    const uint32_t wholeRelabels = Finder().GetWholeRelabelCount();
    std::vector<std::unique_ptr<CModel>> crates;
    const auto somewhere = [&] {
        return CLevel::CollisionCellToWorld({x0 + int(random() % size), y0 + int(random() % size)});
    };
    for (int look = 0; look < 60; ++look) {
        SCOPED_TRACE("look " + std::to_string(look));
        for (int change = 0, changes = 1 + int(random() % 3); change < changes; ++change) {
            const int what = int(random() % 4);
            if (what == 0 || crates.empty()) {
                crates.push_back(Crate(1.0f + float(random() % 30)));
                m_level->AddDynamicCollision(*crates.back(), somewhere());
            } else if (what == 1) {
                const size_t k = random() % crates.size();
                m_level->RemoveDynamicCollision(*crates[k]);
                crates.erase(crates.begin() + std::ptrdiff_t(k));
            } else if (what == 2) {
                m_level->EnableDynamicCollision(*crates[random() % crates.size()], random() % 2 == 0);
            } else {
                m_level->MoveDynamicCollision(*crates[random() % crates.size()], somewhere());
            }
        }
        ASSERT_EQ(RegionMismatches(*m_level, *reference, window), 0);
    }
    EXPECT_EQ(Finder().GetWholeRelabelCount(), wholeRelabels);
}

}  // namespace
