#pragma once
#include <cstdint>

#include "engine/base/MathTypes.h"
#include "engine/xml/hashstring.h"

class CModel;

// The level's two grids share one diamond: the top corner at (0, -8025),
// columns along (16.666666, 8.333333) and rows along (-16.666666, 8.333333)
// for collision cells, three times that for map cells. One unit of ground y
// spans half the screen distance of one unit of x.
constexpr int kCollisionGridSize = 960;
constexpr int kMapGridSize       = 320;
constexpr int kCollisionCellCount = kCollisionGridSize * kCollisionGridSize;
constexpr int kMapCellCount       = kMapGridSize * kMapGridSize;

// A cell of either grid: column, then row. Conversions without the bounds
// check may give cells outside the grid; never index a grid with those.
struct CollisionCell
{
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const CollisionCell& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CollisionCell& o) const { return !(*this == o); }
};

// Low four bits of a collision byte. The level's "coll" file supplies them.
enum class CollisionCellType : uint8_t
{
    Open         = 0,
    Blocked      = 1,
    ShallowWater = 2,
    FishingWater = 3,   // the only type the hero can fish on
    SwampWater   = 4,
};

constexpr uint8_t kCollisionTypeMask  = 0x0F;
constexpr uint8_t DynamicCollisionBit = 0x10;   // owned by the dynamic collision operations
constexpr uint8_t TemporaryBlockBit   = 0x20;   // owned by the temporary block
constexpr uint8_t PickUpBit           = 0x40;   // owned by whoever places pick-ups
// The bits passability is decided on: the type and DynamicCollisionBit.
constexpr uint8_t kPassabilityBits = 0x1F;

// A half-open rectangle of collision cells: columns first <= i < end.
struct tCellRect
{
    int32_t iFirstColumn = 0;
    int32_t iFirstRow    = 0;
    int32_t iEndColumn   = 0;
    int32_t iEndRow      = 0;

    bool IsEmpty() const { return iEndColumn <= iFirstColumn || iEndRow <= iFirstRow; }
    bool operator==(const tCellRect& o) const
    {
        return iFirstColumn == o.iFirstColumn && iFirstRow == o.iFirstRow && iEndColumn == o.iEndColumn &&
               iEndRow == o.iEndRow;
    }
};

// One terrain pattern drawn on a map cell, blended through a mask (-1: none).
struct TerrainLayer
{
    int32_t iPattern = 0;
    int32_t iMask    = -1;

    bool operator==(const TerrainLayer& o) const { return iPattern == o.iPattern && iMask == o.iMask; }
};

// Read as bit flags by the loader: kinds with bit 1 or 2 become entities,
// kind 1 goes into the flat-object mesh.
enum LevelObjectKind : uint32_t
{
    LEVELOBJECT_FLAT   = 1,   // "FlatObjects"
    LEVELOBJECT_DETAIL = 2,   // "DetailObjects"
    LEVELOBJECT_OBJECT = 4,   // "Objects"
};

// An object the level file places, in file order.
struct LevelObjectRecord
{
    uint32_t   eKind = LEVELOBJECT_OBJECT;
    CVector3   p3Origin;                        // as written; the loader derives depth from y
    CVector3   p3Rotation;                      // Euler angles in radians
    CVector3   p3Scale = CVector3(1.0f, 1.0f, 1.0f);
    hashstring sID;                             // the entity to create
};

// A moving or switchable object's footprint stamped into the collision map.
struct DynamicCollisionRecord
{
    const CModel* pModel = nullptr;   // identifies the record; not owned
    CVector2      p2Position;
    tCellRect     cells;              // as GetModelCellRect computed it there
    uint8_t       bEnabled = 1;
};
