/*
 * Tests CLevel's collision grid: converting between world points and collision or map cells,
 * stamping model footprints into collision bytes, dynamic collision records, temporary blocks,
 * free-area checks and Clear. BoxModel makes a CModel with only a local bounding box. The
 * LevelGrid fixture zeroes the whole collision map in SetUp, so every test starts from open
 * ground. At reads one cell's byte, and CountWith counts the cells that have any of the given
 * bits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "Source/Level/CLevel.h"
#include "engine/model/CModel.h"

namespace {

// A collision model without an X file: its hit mask takes every point, so
// the footprint box alone decides.
std::unique_ptr<CModel> BoxModel(float minX, float minY, float maxX, float maxY)
{
    auto model = std::make_unique<CModel>();
    model->b3LocalBB.vMin = CVector3(minX, minY, 0.0f);
    model->b3LocalBB.vMax = CVector3(maxX, maxY, 0.0f);
    return model;
}

class LevelGrid : public ::testing::Test
{
protected:
    void SetUp() override
    {
        uint8_t* map = m_level->EditCollisionMap();
        // With every byte zero, CountWith sees only what the test itself marks.
        std::fill(map, map + kCollisionCellCount, uint8_t(0));
    }
    uint8_t At(int x, int y) const { return m_level->GetCollisionByte(CollisionCell{x, y}); }
    int     CountWith(uint8_t bits) const
    {
        int count = 0;
        for (int k = 0; k < kCollisionCellCount; ++k) {
            // A cell counts once if it holds any of the bits, not one count per bit.
            count += (m_level->GetCollisionMap()[k] & bits) != 0;
        }
        return count;
    }

    std::unique_ptr<CLevel> m_level = std::make_unique<CLevel>();
};

TEST(LevelCoordinates, EveryCellCentreConvertsBack)
{
    int wrong = 0;
    for (int row = 0; row < kCollisionGridSize; ++row) {
        for (int column = 0; column < kCollisionGridSize; ++column) {
            CollisionCell cell{-7, -7};
            // Each cell's centre must convert back to the same cell, inside the grid.
            const bool    inside = CLevel::WorldToCollisionCell(CLevel::CollisionCellToWorld({column, row}), cell, true);
            wrong += !inside || cell != CollisionCell{column, row};
        }
    }
    EXPECT_EQ(wrong, 0);
    // Cell (0, 0) lies just below the grid's top corner at y = -8025.
    EXPECT_FLOAT_EQ(CLevel::CollisionCellToWorld({0, 0}).y, -8025.0f + 8.333333f);
}

TEST(LevelCoordinates, PointsAtAndOffTheEdges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char*   name;
        CVector2      point;
        bool          inside;
        CollisionCell unchecked;
    } cases[] = {
        {"the origin", {0.0f, -8025.0f}, true, {0, 0}},
        {"u slightly negative", {-0.01f, -8025.0f}, false, {0, 0}},
        {"v slightly negative", {0.01f, -8025.01f}, false, {0, 0}},
        {"past the right corner", {16001.0f, -25.0f}, false, {960, 0}},
        {"not a number", {nan, 0.0f}, false, {-1, -1}},
        {"a huge saved position", {1e30f, 0.0f}, false, {1000000, -1000000}},
        {"infinitely far down", {0.0f, inf}, false, {1000000, 1000000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CollisionCell cell;
        // With checking on, the result tells whether the point lies on the grid.
        EXPECT_EQ(CLevel::WorldToCollisionCell(c.point, cell, true), c.inside);
        CollisionCell unchecked{-7, -7};
        // With checking off, the call returns true every time and writes the raw cell. NaN gives
        // (-1, -1), and huge or infinite values end at ±1000000.
        EXPECT_TRUE(CLevel::WorldToCollisionCell(c.point, unchecked, false));
        EXPECT_EQ(unchecked, c.unchecked);
    }
}

TEST(LevelCoordinates, MapCells)
{
    const struct
    {
        CollisionCell cell;
        bool          inside;
    } cases[] = {{{0, 0}, true}, {{319, 0}, true}, {{5, 319}, true}, {{160, 77}, true}, {{320, 4}, false},
                 {{-1, 4}, false}, {{4, 320}, false}};
    for (const auto& c : cases) {
        // A map cell's centre: three collision cells along each axis.
        const CVector2 centre(50.0f * float(c.cell.x - c.cell.y), -8025.0f + 25.0f * float(c.cell.x + c.cell.y) + 25.0f);
        CollisionCell  cell{-7, -7};
        // Only columns and rows 0 to 319 are map cells. Off the grid, the cell is left as it was.
        EXPECT_EQ(CLevel::WorldToMapCell(centre, cell), c.inside);
        const CollisionCell expected = c.inside ? c.cell : CollisionCell{-7, -7};
        EXPECT_EQ(cell, expected) << "untouched off the grid";
    }
    CollisionCell cell{-7, -7};
    EXPECT_FALSE(CLevel::WorldToMapCell(CVector2(std::nanf(""), 0.0f), cell));
}

TEST_F(LevelGrid, RectanglesNeverReachTheLastRowOrColumn)
{
    const auto     big    = BoxModel(-200.0f, -200.0f, 200.0f, 200.0f);
    // A 400-unit box centred on the last cell would reach past the grid's edge.
    const CVector2 corner = CLevel::CollisionCellToWorld({959, 959});
    const tCellRect rect  = CLevel::GetModelCellRect(*big, corner);
    // The end bounds are exclusive and clamp to 959, so row and column 959 are never stamped. Cell
    // (958, 958) is stamped.
    EXPECT_EQ(rect.iEndColumn, 959);
    EXPECT_EQ(rect.iEndRow, 959);
    m_level->StampStaticCollision(*big, corner);
    EXPECT_EQ(At(958, 958), 1);
    EXPECT_EQ(At(959, 959), 0);
    EXPECT_EQ(At(959, 950), 0);

    // At the top corner the rectangle starts at 0, not below it.
    const tCellRect top = CLevel::GetModelCellRect(*big, CLevel::CollisionCellToWorld({0, 0}));
    // Clamping works at the low end too, so the first bounds stay at 0 rather than going negative.
    EXPECT_EQ(top.iFirstColumn, 0);
    EXPECT_EQ(top.iFirstRow, 0);
}

TEST_F(LevelGrid, StaticCollisionBlocksAndKeepsTheHighBits)
{
    const CollisionCell target{300, 400};
    uint8_t*            map = m_level->EditCollisionMap();
    // The cell holds the high bit 0x40 and the low value 2. Stamping replaces the low nibble with
    // 1 and keeps 0x40, which gives 0x41.
    map[400 * kCollisionGridSize + 300] = 0x40 | 0x02;
    const auto model = BoxModel(-1.0f, -1.0f, 1.0f, 1.0f);   // covers one centre
    m_level->StampStaticCollision(*model, CLevel::CollisionCellToWorld(target));
    EXPECT_EQ(At(300, 400), 0x41);
    // The small box covers only this cell's centre, so no other cell gets low bits.
    EXPECT_EQ(CountWith(0x0F), 1);
}

TEST_F(LevelGrid, DynamicCollisionsActOnTheFirstRecordOfAModel)
{
    const auto     model = BoxModel(-1.0f, -1.0f, 1.0f, 1.0f);
    const CVector2 a     = CLevel::CollisionCellToWorld({100, 100});
    const CVector2 b     = CLevel::CollisionCellToWorld({200, 200});
    const CVector2 c     = CLevel::CollisionCellToWorld({300, 300});
    m_level->AddDynamicCollision(*model, a);
    // The same model gets two records, at a and b.
    m_level->AddDynamicCollision(*model, b);
    EXPECT_EQ(At(100, 100), DynamicCollisionBit);
    EXPECT_EQ(At(200, 200), DynamicCollisionBit);

    // The move changes only the first record, at a: a's bit clears and c's bit is set.
    m_level->MoveDynamicCollision(*model, c);
    EXPECT_EQ(At(100, 100), 0);
    EXPECT_EQ(At(300, 300), DynamicCollisionBit);
    EXPECT_EQ(At(200, 200), DynamicCollisionBit) << "the second record stays";

    // Disabling clears the bit of the first record's cells, and enabling sets it again.
    m_level->EnableDynamicCollision(*model, false);
    EXPECT_EQ(At(300, 300), 0);
    EXPECT_EQ(At(200, 200), DynamicCollisionBit);
    m_level->EnableDynamicCollision(*model, true);
    EXPECT_EQ(At(300, 300), DynamicCollisionBit);

    // Removing deletes the first record, now at c, and leaves the record at b.
    m_level->RemoveDynamicCollision(*model);
    ASSERT_EQ(m_level->GetDynamicCollisions().size(), 1u);
    EXPECT_EQ(m_level->GetDynamicCollisions()[0].p2Position.x, b.x);
    EXPECT_EQ(At(300, 300), 0);
    EXPECT_EQ(CountWith(DynamicCollisionBit), 1);

    // A blocked cell never carries the bit; a model without a record changes nothing.
    m_level->EditCollisionMap()[250 * kCollisionGridSize + 250] = 1;
    const auto other = BoxModel(-1.0f, -1.0f, 1.0f, 1.0f);
    // The record is added even though the blocked cell keeps value 1 without the bit; the record
    // count of 2 below shows this.
    m_level->AddDynamicCollision(*other, CLevel::CollisionCellToWorld({250, 250}));
    EXPECT_EQ(At(250, 250), 1);
    const auto stranger = BoxModel(-1.0f, -1.0f, 1.0f, 1.0f);
    // This model has no record, so the move and remove calls change nothing.
    m_level->MoveDynamicCollision(*stranger, a);
    m_level->RemoveDynamicCollision(*stranger);
    EXPECT_EQ(m_level->GetDynamicCollisions().size(), 2u);
    m_level->RemoveDynamicCollision(*model);
    m_level->RemoveDynamicCollision(*other);
    EXPECT_EQ(CountWith(DynamicCollisionBit), 0);
}

TEST_F(LevelGrid, TemporaryBlock)
{
    // A footprint between cell centres covers none: the cell under the
    // position alone is marked.
    const auto     sliver = BoxModel(0.1f, 0.1f, 0.2f, 0.2f);
    const CVector2 centre = CLevel::CollisionCellToWorld({40, 50});
    m_level->MarkEntityBlock(*sliver, centre);
    // The rectangle is first column, first row, end column, end row, with exclusive ends: one cell
    // gives {40, 50, 41, 51}.
    EXPECT_EQ(m_level->GetTemporaryBlock(), (tCellRect{40, 50, 41, 51}));
    EXPECT_EQ(CountWith(TemporaryBlockBit), 1);
    EXPECT_EQ(At(40, 50), TemporaryBlockBit);

    // A covering model marks what it covers, whatever the type, and the
    // rectangle is its whole cell rectangle; the old block is cleared first.
    m_level->EditCollisionMap()[60 * kCollisionGridSize + 60] = 1;
    const auto wide = BoxModel(-20.0f, -10.0f, 20.0f, 10.0f);
    const CVector2 there = CLevel::CollisionCellToWorld({60, 60});
    m_level->MarkEntityBlock(*wide, there);
    EXPECT_EQ(At(40, 50), 0);
    EXPECT_EQ(m_level->GetTemporaryBlock(), CLevel::GetModelCellRect(*wide, there));
    EXPECT_EQ(At(60, 60), TemporaryBlockBit | 1);
    EXPECT_GT(CountWith(TemporaryBlockBit), 1);

    m_level->ClearTemporaryBlock();
    EXPECT_EQ(CountWith(TemporaryBlockBit), 0);
    EXPECT_EQ(m_level->GetTemporaryBlock(), tCellRect());

    // A point off the grid marks cell (0, 0).
    m_level->MarkBlockedCell(CVector2(std::nanf(""), 0.0f));
    EXPECT_EQ(At(0, 0), TemporaryBlockBit);
    m_level->ClearTemporaryBlock();
}

TEST_F(LevelGrid, FreeAreaIgnoresTheBlockAndPickUpsButNotWaterOrCollisions)
{
    const struct
    {
        uint8_t cell;
        bool    free;
    } cases[] = {{0x00, true}, {TemporaryBlockBit, true}, {PickUpBit, true}, {0x01, false}, {0x02, false},
                 {0x03, false}, {0x04, false}, {DynamicCollisionBit, false}};
    const auto     model  = BoxModel(-1.0f, -1.0f, 1.0f, 1.0f);
    const CVector2 centre = CLevel::CollisionCellToWorld({500, 500});
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.cell));
        m_level->EditCollisionMap()[500 * kCollisionGridSize + 500] = c.cell;
        EXPECT_EQ(m_level->IsEntityAreaFree(*model, centre), c.free);
    }
}

TEST_F(LevelGrid, ClearBlocksEverythingAndKeepsTheOwnersRecords)
{
    const auto model = BoxModel(-1.0f, -1.0f, 1.0f, 1.0f);
    m_level->AddDynamicCollision(*model, CLevel::CollisionCellToWorld({10, 10}));
    m_level->GetTerrainCell(3, 4) = {{7, 2}, {8, -1}};
    m_level->GetMusicGrid()[5]    = 9;
    m_level->GetLocationsGrid()[6] = 4;
    m_level->Clear();
    // Every byte is nonzero and none has a bit other than 0x01, so every cell is exactly 1.
    EXPECT_EQ(CountWith(0xFF), kCollisionCellCount);
    EXPECT_EQ(CountWith(0xFE), 0) << "every cell exactly Blocked";
    EXPECT_EQ(m_level->GetTerrainCell(3, 4), std::vector<TerrainLayer>{TerrainLayer()});
    EXPECT_EQ(m_level->GetMusicGrid()[5], 0);
    EXPECT_EQ(m_level->GetLocationsGrid()[6], 0);
    EXPECT_TRUE(m_level->GetObjectRecords().empty());
    // Dynamic collision records belong to their models and survive Clear, while the object records
    // are emptied.
    EXPECT_EQ(m_level->GetDynamicCollisions().size(), 1u);
}

}  // namespace
