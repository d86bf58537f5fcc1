#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Source/Level/CLevelCache.h"
#include "Source/Level/CPathFinder.h"
#include "Source/Level/tTerrainLayers.h"
#include "Source/Level/LevelTypes.h"

class CLevelCacheReader;
class CModel;
class enXml;

// The data of the one loaded level: terrain layers of the 320 x 320 map
// cells, the 960 x 960 collision map that walking, path finding, spawning
// and placing decide on, the location and music numbers of the map cells,
// the objects the level file places, the dynamic collisions of moving or
// switchable objects and one temporary block the player code sets while it
// walks. Exactly one exists, inside the level manager; it is never copied
// (the grids are fixed arrays inside it, a few megabytes: never on a stack).
//
// Users read the grids in place. The collision map is written in place only
// for PickUpBit (GetCollisionMapForPickUps); whoever changes the low five
// bits otherwise goes through EditCollisionMap, so the path finder knows its
// regions are out of date.
class CLevel
{
public:
    CLevel();
    ~CLevel();
    CLevel(const CLevel&) = delete;
    CLevel& operator=(const CLevel&) = delete;

    // ---- coordinates ----
    // With `checkBounds`: false for a point off the grid (NaN and infinite
    // points too), `cell` then unspecified. Without: always true; the cell
    // may lie far outside the grid (components clamped to +-1e6 before they
    // are truncated, NaN read as -1).
    static bool WorldToCollisionCell(const CVector2& point, CollisionCell& cell, bool checkBounds);
    // The cell's centre; converting it back gives the same cell.
    static CVector2 CollisionCellToWorld(const CollisionCell& cell);
    // False for a point off the 320 x 320 grid; `cell` is then untouched.
    static bool WorldToMapCell(const CVector2& point, CollisionCell& cell);
    // The half-open cell rectangle around the model's footprint standing at
    // `position`, widened by one cell and clamped so that column and row 959
    // are never visited.
    static tCellRect GetModelCellRect(const CModel& model, const CVector2& position);
    // Whether the model standing at `position` covers the cell's centre: the
    // footprint (both bounds included), then the model's 2D hit mask.
    static bool ModelCoversCell(const CModel& model, const CVector2& position, const CollisionCell& cell);

    // ---- collisions ----
    // Every covered cell that is not Blocked becomes Blocked; bits 4 to 7 stay.
    void StampStaticCollision(const CModel& model, const CVector2& position);
    // The four below ignore a model that has no record and act on its first
    // record only.
    void AddDynamicCollision(const CModel& model, const CVector2& position);
    void MoveDynamicCollision(const CModel& model, const CVector2& position);
    void EnableDynamicCollision(const CModel& model, bool enabled);
    void RemoveDynamicCollision(const CModel& model);
    // Clears DynamicCollisionBit on the rectangle and stamps the enabled
    // records over it again.
    void RestampDynamicCollisions(const tCellRect& rect);
    const std::vector<DynamicCollisionRecord>& GetDynamicCollisions() const { return m_dynamicCollisions; }

    // The temporary block: at most one at a time. A point off the grid marks
    // cell (0, 0).
    void MarkBlockedCell(const CVector2& point);
    // Marks every covered cell of the model's rectangle whatever its type;
    // when none is covered, the cell under `position` alone.
    void MarkEntityBlock(const CModel& model, const CVector2& position);
    void ClearTemporaryBlock();
    const tCellRect& GetTemporaryBlock() const { return m_temporaryBlock; }

    // False as soon as a covered cell's low five bits are not 0; the
    // temporary block and pick-ups do not count.
    bool IsEntityAreaFree(const CModel& model, const CVector2& position) const;

    // Every terrain cell back to the one default layer, every collision cell
    // Blocked, locations and music 0, no object records. Dynamic collisions
    // and the temporary block stay: their owners remove them.
    void Clear();

    // ---- files (CLevelFiles.cpp) ----
    // A whole level from its level XML path (relative to the program folder
    // or absolute) and its sibling files; with `ignoreCache` the "cache"
    // document is neither trusted nor read, and always written again. False
    // on any failure (logged, with a message box for the grid files).
    bool LoadMap(const std::string& levelXmlPath, bool ignoreCache);
    // Fills terrain, objects and the collision map from a level tree and the
    // packed "coll" bytes (at least kCollisionFileSize). False when the root
    // is not a "Level".
    bool Load(const enXml& root, const uint8_t* collisionBytes);
    // Appends the "Object" children of `element` as records of `kind`.
    void LoadObjects(const enXml& element, uint32_t kind);
    // The "surface" cache of the terrain layers, stamped with the level's
    // document. Save: false (logged) when the file cannot be written; the
    // old file then stays whole. Load: false, with a log line, when the file
    // is missing or stale (any header, length, count or stamp failure);
    // the layers are then untouched.
    bool SaveSurfaces(const std::string& path) const;
    bool LoadSurfaces(const std::string& path);
    // The surface payload alone (the cache reader's part after the header):
    // checked whole before any cell changes. Public for the fuzz target.
    bool ReadSurfacePayload(CLevelCacheReader& reader);

    // The level XML path of the last LoadMap (absolute) and the stamp of its
    // stored document, which every cache of the level carries.
    const std::string&       GetLevelPath() const { return m_sLevelPath; }
    const tLevelSourceStamp& GetSourceStamp() const { return m_sourceStamp; }

    static constexpr size_t   kCollisionFileSize = kCollisionCellCount / 2;   // two cells a byte
    static constexpr size_t   kMapGridFileSize   = kMapCellCount;
    static constexpr uint32_t kSurfaceCacheVersion = 1;

    // ---- direct reads ----
    const tTerrainLayers& GetTerrainCell(int column, int row) const
    {
        return m_terrainCells[size_t(row) * kMapGridSize + size_t(column)];
    }
    tTerrainLayers& GetTerrainCell(int column, int row)
    {
        return m_terrainCells[size_t(row) * kMapGridSize + size_t(column)];
    }
    // Row-major: the byte of (column i, row j) is at j * 960 + i.
    const uint8_t* GetCollisionMap() const { return m_collisionMap.data(); }
    uint8_t        GetCollisionByte(const CollisionCell& cell) const
    {
        return m_collisionMap[size_t(cell.y) * kCollisionGridSize + size_t(cell.x)];
    }
    // In place, for PickUpBit only.
    uint8_t* GetCollisionMapForPickUps() { return m_collisionMap.data(); }
    // In place, for any bit: the path finder's regions are rebuilt when next
    // needed.
    uint8_t* EditCollisionMap()
    {
        NoteWholeMapChange();
        return m_collisionMap.data();
    }
    // Changes whenever the low five bits of some cell may have changed.
    uint32_t GetCollisionVersion() const { return m_iCollisionVersion; }
    // The rectangles that held every change since `version` (restamps of
    // dynamic collisions, a few dozen kept); false when a change since may
    // have touched any cell, or is no longer kept.
    bool GetCollisionChangesSince(uint32_t version, std::vector<tCellRect>& rects) const;

    // Row-major 320 x 320.
    const uint8_t* GetLocationsGrid() const { return m_locations.data(); }
    uint8_t*       GetLocationsGrid() { return m_locations.data(); }
    const uint8_t* GetMusicGrid() const { return m_music.data(); }
    uint8_t*       GetMusicGrid() { return m_music.data(); }
    uint8_t GetLocation(const CollisionCell& mapCell) const { return m_locations[MapIndex(mapCell)]; }
    uint8_t GetMusicLocation(const CollisionCell& mapCell) const { return m_music[MapIndex(mapCell)]; }

    const std::vector<LevelObjectRecord>& GetObjectRecords() const { return m_objects; }

    CPathFinder&       GetPathFinder() { return m_pathFinder; }
    const CPathFinder& GetPathFinder() const { return m_pathFinder; }

private:
    static size_t MapIndex(const CollisionCell& c) { return size_t(c.y) * kMapGridSize + size_t(c.x); }
    uint8_t&      CollisionAt(int column, int row)
    {
        return m_collisionMap[size_t(row) * kCollisionGridSize + size_t(column)];
    }
    void SetTemporaryBits(const tCellRect& rect, bool set);
    void NoteWholeMapChange();
    void NoteChange(const tCellRect& rect);
    // A grid file into `grid` (`size` bytes): the loose file (a longer one
    // gives its first `size` bytes), else the group member of that size.
    // False with the message (a box too) when missing or of the wrong size;
    // `grid` is then untouched.
    static bool ReadGridFile(const std::string& path, uint8_t* grid, size_t size, const char* missingMessage,
                             const char* wrongSizeMessage);
    void LoadTerrain(const enXml& terrain);

    std::array<tTerrainLayers, kMapCellCount> m_terrainCells;
    std::array<uint8_t, kCollisionCellCount>             m_collisionMap;
    std::array<uint8_t, kMapCellCount>                   m_locations;
    std::array<uint8_t, kMapCellCount>                   m_music;
    std::vector<LevelObjectRecord>                       m_objects;
    CPathFinder                                          m_pathFinder;
    std::vector<DynamicCollisionRecord>                  m_dynamicCollisions;
    tCellRect                                            m_temporaryBlock;

    struct tCollisionChange
    {
        uint32_t  iVersion;
        tCellRect cells;
    };
    uint32_t                      m_iCollisionVersion = 0;
    uint32_t                      m_iWholeMapChangeVersion = 0;
    std::vector<tCollisionChange> m_collisionChanges;   // since the last whole-map change, oldest first
    std::string       m_sLevelPath;
    tLevelSourceStamp m_sourceStamp;
};
