/*
 * Maps ground points onto a square collision grid turned a quarter turn, and keeps per-cell
 * collision bytes for static models, dynamic models and one temporary block. A model's footprint
 * comes from its local bounding box: the box corners give a padded cell rectangle, and each cell
 * in it is claimed only when the cell centre falls inside the box and passes the model's hit mask.
 * Dynamic models are kept as records, and any change clears and restamps the dynamic bit over the
 * affected rectangle. Each change raises a version number and leaves a note, so the path finder
 * can ask which rectangles changed since its last search.
 */
#include "Source/Level/CLevel.h"

#include <algorithm>
#include <cmath>

#include "engine/entity/gaHitManager.h"
#include "engine/model/CModel.h"

namespace {

// Single-precision constants as the level data was made with.
const float kOriginX    = 0.0f;
const float kOriginY    = -8025.0f;
const float kAxisX      = 16.666666f;   // 0x41855555
const float kAxisY      = 8.333333f;    // 0x41055555
const float kCosQuarter = std::cos(-3.14159265358979323846f / 4.0f);
const float kSinQuarter = std::sin(-3.14159265358979323846f / 4.0f);
const float kCollisionCellDiagonal = static_cast<float>(1.4142135623730951 * 16.666666666666668);
const float kMapCellDiagonal       = static_cast<float>(1.4142135623730951 * 50.0);

// Farthest a cell of an unchecked conversion may lie from the grid: enough
// for any caller's arithmetic on it without overflow.
constexpr float kUncheckedLimit = 1.0e6f;

// Ground point to the grid's own axes (u along columns, v along rows), in
// units of the ground's diagonal.
void ToGridAxes(const CVector2& point, float& u, float& v)
{
    // The y difference is doubled before the rotation, so the flattened ground becomes square.
    // With cos = 0.7071 and sin = -0.7071 this gives u = 0.7071(dx + dy) and v = 0.7071(dy - dx).
    // For example, point (50, -8010) gives dx = 50, dy = 30, u = 56.57 and v = -14.14.
    const float dx = point.x - kOriginX;
    const float dy = 2.0f * (point.y - kOriginY);
    u = dx * kCosQuarter - dy * kSinQuarter;
    v = dx * kSinQuarter + dy * kCosQuarter;
}

// Truncation toward zero of a value that may be NaN, infinite or huge.
int32_t TruncateClamped(float value)
{
    // NaN compares false with everything, so it is caught here. Otherwise it would pass through
    // the clamp and give an undefined cast. Any other value is clamped to plus or minus
    // kUncheckedLimit and then truncated toward zero, so 5e7 becomes 1e6 and -0.6 becomes 0.
    if (std::isnan(value)) {
        return -1;
    }
    return static_cast<int32_t>(std::max(-kUncheckedLimit, std::min(kUncheckedLimit, value)));
}

// A quotient inside [0, bound) truncated; false for anything else (NaN too).
bool TruncateInside(float value, int bound, int32_t& out)
{
    // The test is written in negated form so that NaN, which fails every comparison, is rejected
    // as well.
    if (!(value >= 0.0f && value < static_cast<float>(bound))) {
        return false;
    }
    out = static_cast<int32_t>(value);
    return true;
}

struct tFootprint
{
    float minX, minY, maxX, maxY;
};

tFootprint FootprintOf(const CModel& model)
{
    const CBox& box = model.b3LocalBB;
    return {std::min(box.vMin.x, box.vMax.x), std::min(box.vMin.y, box.vMax.y), std::max(box.vMin.x, box.vMax.x),
            std::max(box.vMin.y, box.vMax.y)};
}

}  // namespace

CLevel::CLevel() : m_pathFinder(this)
{
    Clear();
}

CLevel::~CLevel() = default;

bool CLevel::WorldToCollisionCell(const CVector2& point, CollisionCell& cell, bool checkBounds)
{
    float u = 0.0f, v = 0.0f;
    // The (50, -8010) example divided by the cell diagonal of 23.57 gives column 2.4 and row -0.6.
    // A checked call rejects it, and an unchecked call yields cell (2, 0).
    ToGridAxes(point, u, v);
    const float column = u / kCollisionCellDiagonal;
    const float row    = v / kCollisionCellDiagonal;
    if (checkBounds) {
        CollisionCell inside;
        if (!TruncateInside(column, kCollisionGridSize, inside.x) || !TruncateInside(row, kCollisionGridSize, inside.y)) {
            return false;
        }
        cell = inside;
        return true;
    }
    cell.x = TruncateClamped(column);
    cell.y = TruncateClamped(row);
    return true;
}

CVector2 CLevel::CollisionCellToWorld(const CollisionCell& cell)
{
    const float column = static_cast<float>(cell.x);
    const float row    = static_cast<float>(cell.y);
    // Returns the cell's centre. Cell (1, 0) gives (16.67, -8008.33), which ToGridAxes maps back
    // to grid (1.5, 0.5).
    const float x      = (kOriginX + row * -kAxisX) + column * kAxisX;
    const float y      = (column * kAxisY + (row * kAxisY + kOriginY)) + kAxisY;
    return CVector2(x, y);
}

bool CLevel::WorldToMapCell(const CVector2& point, CollisionCell& cell)
{
    float u = 0.0f, v = 0.0f;
    ToGridAxes(point, u, v);
    CollisionCell inside;
    // A map cell's diagonal is three collision-cell diagonals, so map cells are three collision
    // cells across.
    if (!TruncateInside(u / kMapCellDiagonal, kMapGridSize, inside.x) ||
        !TruncateInside(v / kMapCellDiagonal, kMapGridSize, inside.y)) {
        return false;
    }
    cell = inside;
    return true;
}

tCellRect CLevel::GetModelCellRect(const CModel& model, const CVector2& position)
{
    const tFootprint foot = FootprintOf(model);
    const CVector2   corners[4] = {{foot.minX, foot.minY}, {foot.maxX, foot.maxY}, {foot.maxX, foot.minY},
                                   {foot.minX, foot.maxY}};
    // The minimum starts at the grid's last index and the maximum at 0. Corners far off the grid,
    // from the unchecked conversion, therefore still end up inside the clamps below.
    int32_t smallestColumn = kCollisionGridSize - 1, smallestRow = kCollisionGridSize - 1;
    int32_t largestColumn = 0, largestRow = 0;
    for (const CVector2& corner : corners) {
        CollisionCell cell;
        WorldToCollisionCell(CVector2(corner.x + position.x, corner.y + position.y), cell, false);
        smallestColumn = std::min(smallestColumn, cell.x);
        smallestRow    = std::min(smallestRow, cell.y);
        largestColumn  = std::max(largestColumn, cell.x);
        largestRow     = std::max(largestRow, cell.y);
    }
    tCellRect rect;
    // Pads by one cell on every side, then clamps. The end values are exclusive in every loop, so
    // corners in columns 10 to 12 give columns 9 to 12.
    rect.iFirstColumn = std::max(smallestColumn - 1, 0);
    rect.iFirstRow    = std::max(smallestRow - 1, 0);
    rect.iEndColumn   = std::min(largestColumn + 1, kCollisionGridSize - 1);
    rect.iEndRow      = std::min(largestRow + 1, kCollisionGridSize - 1);
    return rect;
}

bool CLevel::ModelCoversCell(const CModel& model, const CVector2& position, const CollisionCell& cell)
{
    const tFootprint foot   = FootprintOf(model);
    const CVector2   centre = CollisionCellToWorld(cell);
    const float      x      = centre.x - position.x;
    const float      y      = centre.y - position.y;
    // The cheap box test comes first, and the hit mask is only tested for centres inside the box.
    // The coordinates are model-local: the cell centre minus the position.
    if (!(x >= foot.minX && x <= foot.maxX && y >= foot.minY && y <= foot.maxY)) {
        return false;
    }
    return gaHitManager::HitTest2DPointAgainstHitMask(CVector3(x, y, 0.0f), model);
}

// ---- collisions ----

void CLevel::StampStaticCollision(const CModel& model, const CVector2& position)
{
    const tCellRect rect = GetModelCellRect(model, position);
    for (int row = rect.iFirstRow; row < rect.iEndRow; ++row) {
        for (int column = rect.iFirstColumn; column < rect.iEndColumn; ++column) {
            uint8_t& cell = CollisionAt(column, row);
            if ((cell & kCollisionTypeMask) != uint8_t(CollisionCellType::Blocked) &&
                ModelCoversCell(model, position, CollisionCell{column, row})) {
                // Only the type bits are replaced, so the dynamic and temporary bits keep their
                // values.
                cell = uint8_t((cell & ~kCollisionTypeMask) | uint8_t(CollisionCellType::Blocked));
            }
        }
    }
    // A static stamp is recorded as a whole-map change, which drops every pending note.
    NoteWholeMapChange();
}

void CLevel::AddDynamicCollision(const CModel& model, const CVector2& position)
{
    DynamicCollisionRecord record;
    record.pModel     = &model;
    record.p2Position = position;
    record.cells      = GetModelCellRect(model, position);
    m_dynamicCollisions.push_back(record);
    // The new record is already in the list, so the restamp includes it.
    RestampDynamicCollisions(record.cells);
}

void CLevel::MoveDynamicCollision(const CModel& model, const CVector2& position)
{
    for (DynamicCollisionRecord& record : m_dynamicCollisions) {
        if (record.pModel == &model) {
            const tCellRect old = record.cells;
            record.p2Position   = position;
            record.cells        = GetModelCellRect(model, position);
            const tCellRect now = record.cells;   // restamping may not touch the record list
            // The old rectangle is restamped first so that vacated cells lose the dynamic bit;
            // then the new one is stamped. An unknown model is ignored.
            RestampDynamicCollisions(old);
            RestampDynamicCollisions(now);
            return;
        }
    }
}

void CLevel::EnableDynamicCollision(const CModel& model, bool enabled)
{
    for (DynamicCollisionRecord& record : m_dynamicCollisions) {
        if (record.pModel == &model) {
            record.bEnabled = enabled ? 1 : 0;
            RestampDynamicCollisions(record.cells);
            return;
        }
    }
}

void CLevel::RemoveDynamicCollision(const CModel& model)
{
    for (auto it = m_dynamicCollisions.begin(); it != m_dynamicCollisions.end(); ++it) {
        if (it->pModel == &model) {
            // The rectangle is copied before the erase, because the iterator becomes invalid
            // afterwards.
            const tCellRect cells = it->cells;
            m_dynamicCollisions.erase(it);
            RestampDynamicCollisions(cells);
            return;
        }
    }
}

void CLevel::RestampDynamicCollisions(const tCellRect& rect)
{
    for (int row = rect.iFirstRow; row < rect.iEndRow; ++row) {
        for (int column = rect.iFirstColumn; column < rect.iEndColumn; ++column) {
            // The dynamic bit is cleared across the whole rectangle and then rebuilt from every
            // enabled record, so overlapping dynamic models keep their cells.
            CollisionAt(column, row) &= uint8_t(~DynamicCollisionBit);
        }
    }
    // A note is made even for an empty rectangle, so the version always moves.
    // GetCollisionChangesSince skips its rectangle.
    NoteChange(rect);
    if (rect.IsEmpty()) {
        return;
    }
    for (const DynamicCollisionRecord& record : m_dynamicCollisions) {
        if (!record.bEnabled || record.cells.IsEmpty()) {
            continue;
        }
        // The overlap may come out empty (start not below end); its loops then do nothing.
        const tCellRect overlap{std::max(rect.iFirstColumn, record.cells.iFirstColumn),
                                std::max(rect.iFirstRow, record.cells.iFirstRow),
                                std::min(rect.iEndColumn, record.cells.iEndColumn),
                                std::min(rect.iEndRow, record.cells.iEndRow)};
        for (int row = overlap.iFirstRow; row < overlap.iEndRow; ++row) {
            for (int column = overlap.iFirstColumn; column < overlap.iEndColumn; ++column) {
                uint8_t& cell = CollisionAt(column, row);
                // Cells that are statically blocked, or already claimed by an earlier record, are
                // skipped without running the hit-mask test.
                if ((cell & kCollisionTypeMask) != uint8_t(CollisionCellType::Blocked) &&
                    (cell & DynamicCollisionBit) == 0 &&
                    ModelCoversCell(*record.pModel, record.p2Position, CollisionCell{column, row})) {
                    cell |= DynamicCollisionBit;
                }
            }
        }
    }
}

// ---- the temporary block ----

void CLevel::SetTemporaryBits(const tCellRect& rect, bool set)
{
    for (int row = rect.iFirstRow; row < rect.iEndRow; ++row) {
        for (int column = rect.iFirstColumn; column < rect.iEndColumn; ++column) {
            uint8_t& cell = CollisionAt(column, row);
            cell = set ? uint8_t(cell | TemporaryBlockBit) : uint8_t(cell & ~TemporaryBlockBit);
        }
    }
}

void CLevel::ClearTemporaryBlock()
{
    if (!m_temporaryBlock.IsEmpty()) {
        SetTemporaryBits(m_temporaryBlock, false);
    }
    m_temporaryBlock = tCellRect();
}

void CLevel::MarkBlockedCell(const CVector2& point)
{
    ClearTemporaryBlock();
    CollisionCell cell;   // (0, 0) stays when the point is off the grid
    WorldToCollisionCell(point, cell, true);
    CollisionAt(cell.x, cell.y) |= TemporaryBlockBit;
    // The block is a one-cell rectangle, so ClearTemporaryBlock can undo it later.
    m_temporaryBlock = tCellRect{cell.x, cell.y, cell.x + 1, cell.y + 1};
}

void CLevel::MarkEntityBlock(const CModel& model, const CVector2& position)
{
    ClearTemporaryBlock();
    const tCellRect rect   = GetModelCellRect(model, position);
    bool            marked = false;
    for (int row = rect.iFirstRow; row < rect.iEndRow; ++row) {
        for (int column = rect.iFirstColumn; column < rect.iEndColumn; ++column) {
            if (ModelCoversCell(model, position, CollisionCell{column, row})) {
                CollisionAt(column, row) |= TemporaryBlockBit;
                marked = true;
            }
        }
    }
    if (marked) {
        // The whole padded rectangle is stored, although only the covered cells were marked.
        // Clearing it only removes the temporary bit, so unmarked cells are unaffected.
        m_temporaryBlock = rect;
    } else {
        // If the footprint covers no cell, the block falls back to the single cell under the
        // position.
        MarkBlockedCell(position);
    }
}

bool CLevel::IsEntityAreaFree(const CModel& model, const CVector2& position) const
{
    const tCellRect rect = GetModelCellRect(model, position);
    for (int row = rect.iFirstRow; row < rect.iEndRow; ++row) {
        for (int column = rect.iFirstColumn; column < rect.iEndColumn; ++column) {
            const CollisionCell cell{column, row};
            // A cell only counts against the model when it has a passability bit set and the model
            // covers it; any such cell makes the area not free.
            if ((GetCollisionByte(cell) & kPassabilityBits) != 0 && ModelCoversCell(model, position, cell)) {
                return false;
            }
        }
    }
    return true;
}

void CLevel::Clear()
{
    for (tTerrainLayers& cell : m_terrainCells) {
        // Each terrain cell is reset to one default layer.
        cell.assign(1, TerrainLayer());   // keeps the list's memory for the next load
    }
    // Every cell starts blocked until level data is loaded over it.
    m_collisionMap.fill(uint8_t(CollisionCellType::Blocked));
    m_locations.fill(0);
    m_music.fill(0);
    m_objects.clear();
    NoteWholeMapChange();
}

// ---- change notes for the path finder ----

void CLevel::NoteWholeMapChange()
{
    ++m_iCollisionVersion;
    // Versions older than this one cannot be answered from notes, because the notes are cleared
    // here.
    m_iWholeMapChangeVersion = m_iCollisionVersion;
    m_collisionChanges.clear();
}

void CLevel::NoteChange(const tCellRect& rect)
{
    // Enough for a few seconds of traps and crates between two searches;
    // older notes are dropped and a search that needs them relabels all.
    constexpr size_t kChangesKept = 64;
    ++m_iCollisionVersion;
    // Keeps at most 64 notes by dropping the oldest.
    if (m_collisionChanges.size() == kChangesKept) {
        m_collisionChanges.erase(m_collisionChanges.begin());
    }
    m_collisionChanges.push_back(tCollisionChange{m_iCollisionVersion, rect});
}

bool CLevel::GetCollisionChangesSince(uint32_t version, std::vector<tCellRect>& rects) const
{
    rects.clear();
    // A caller that is up to date gets true with no rectangles.
    if (version == m_iCollisionVersion) {
        return true;
    }
    // The notes must start no later than version + 1. Asking from version 10 works when the first
    // note is 11, but fails when notes 11 and 12 have been dropped. In that case the caller
    // receives false and must relabel everything.
    if (version < m_iWholeMapChangeVersion || version > m_iCollisionVersion || m_collisionChanges.empty() ||
        m_collisionChanges.front().iVersion > version + 1) {
        return false;
    }
    for (const tCollisionChange& change : m_collisionChanges) {
        if (change.iVersion > version && !change.cells.IsEmpty()) {
            rects.push_back(change.cells);
        }
    }
    return true;
}
