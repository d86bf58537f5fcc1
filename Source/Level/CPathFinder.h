#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Source/Level/CPathOpenList.h"
#include "Source/Level/LevelTypes.h"

class CLevel;

// Routes for the hero and the animals over the level's collision map: A*
// over the 960 x 960 cells with eight neighbours and Euclidean costs, then
// string pulling with a cell-exact line test, so a route is a short list of
// corner cells, goal first and start last.
//
// The results are those of the plain algorithm (docs/level-data.md): a
// sorted open list where a new node goes before the first node whose f is
// not smaller (the newest first among equals) and an improved node keeps its
// place. That order is kept here by CPathOpenList. Searches that cannot succeed
// end early with the same result: a goal that is neither passable nor the
// start, or one outside the start's region (8-connected regions per mask,
// brought up to date lazily after the collision map changed: around the
// changed rectangles only when the level kept them, else all over).
//
// Cells passed in lie inside the grid; a start outside it fails the search,
// and the line walks read cells outside it as Blocked.
class CPathFinder
{
public:
    static constexpr int32_t  kDefaultMask  = 21;   // Open, ShallowWater, SwampWater
    static constexpr uint32_t kPoolCapacity = kCollisionCellCount + 8;

    explicit CPathFinder(const CLevel* level);
    ~CPathFinder();
    CPathFinder(const CPathFinder&) = delete;
    CPathFinder& operator=(const CPathFinder&) = delete;

    // After each level load: room for a search over every cell of the
    // level that is not Blocked, so no search of the usual masks allocates
    // (one that passes Blocked cells grows the pool as it goes). Before the
    // first call every search fails.
    void ReserveNodes();

    // A* with `mask`: bit t set lets cells whose low five bits are t pass.
    // False with `path` empty when the goal cannot be reached.
    bool FindPathWithMask(const CollisionCell& start, const CollisionCell& goal, std::vector<CollisionCell>& path,
                          int32_t mask);
    bool FindPath(const CollisionCell& start, const CollisionCell& goal, std::vector<CollisionCell>& path)
    {
        return FindPathWithMask(start, goal, path, kDefaultMask);
    }
    // Expands at most limit + 1 nodes; an unreached goal gives the route to
    // the reached cell nearest to it. False when no reached cell is nearer
    // than the start.
    bool FindPathTowards(const CollisionCell& start, const CollisionCell& goal, std::vector<CollisionCell>& path,
                         int32_t limit);
    // Ends on the first expanded cell bordering a cell of the temporary
    // block (TemporaryBlockBit), or on the goal. Temporarily blocked cells
    // pass during this search.
    bool FindPathToObject(const CollisionCell& start, const CollisionCell& goal, std::vector<CollisionCell>& path);

    // Whether the straight line between two cells is walkable: both ends
    // inside and passable, every cell of the walk but `to` passable under
    // the mask alone.
    bool IsLineClear(const CollisionCell& from, const CollisionCell& to, int32_t mask) const;
    bool IsLineWalkable(const CollisionCell& from, const CollisionCell& to) const
    {
        return IsLineClear(from, to, kDefaultMask);
    }
    // Walks from `from` towards `to`. At the first cell whose type is not in
    // `mask`, `to` becomes that cell and the result is whether its type is
    // in `stopMask`; reaching `to`, true when it passes, else whether its
    // type is in `stopMask`.
    bool TraceLine(const CollisionCell& from, CollisionCell& to, int32_t mask, int32_t stopMask) const;

    // ---- for measurements ----
    // Nodes made by the last search (0 when it ended early).
    uint32_t GetLastNodeCount() const { return m_iPoolSize; }
    // Bytes held by the node pool and by the table of each cell's node.
    size_t GetPoolBytes() const { return size_t(m_iPoolCapacity) * sizeof(tPathNode); }
    size_t GetCellTableBytes() const { return m_cells ? size_t(kCollisionCellCount) * sizeof(tCellEntry) : 0; }
    // Builds the regions of `mask` now when they are out of date (searches
    // do it when they need them).
    void PrepareRegions(int32_t mask);
    // The region of the cell under `mask` (0: the cell does not pass), the
    // regions brought up to date first. Two cells share a region exactly
    // when a walk under the mask joins them; the numbers mean nothing else.
    uint32_t RegionOf(const CollisionCell& cell, int32_t mask);
    // How often the regions of some mask were built over the whole map.
    uint32_t GetWholeRelabelCount() const { return m_iWholeRelabels; }

private:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // Bits of m_cellKinds.
    static constexpr uint32_t kPasses         = 1;
    static constexpr uint32_t kTemporaryBlock = 2;

    // Numbered in order of making, which is the order they enter the open
    // list (it keeps their f). A node's g is in its cell's entry.
    struct tPathNode
    {
        uint32_t iCell;     // y * 960 + x
        uint32_t iParent;   // kNone for the start
    };

    // What a search knows of a cell: what a neighbour is judged by, in the
    // cache line its neighbours share, so the pool is not read for it.
    struct tCellEntry
    {
        uint32_t iNode;   // the cell's node + 1 in this search, 0: none yet
        // The node's cost from the start while it is open; kClosedCost once
        // it left the open list, below every cost, so no step improves it.
        float g;
    };
    static constexpr float kClosedCost = -1.0f;

    // Tables of one entry a cell, zero until written. Taken with calloc:
    // a fresh block's pages become resident only where cells are written,
    // and a level uses a part of the grid.
    struct tFree
    {
        void operator()(void* table) const { std::free(table); }
    };
    template <class T>
    using tCellTable = std::unique_ptr<T[], tFree>;
    template <class T>
    static tCellTable<T> MakeCellTable();   // throws std::bad_alloc as new does

    struct tRegions
    {
        int32_t               iMask = 0;
        uint32_t              iVersion = 0;
        uint64_t              iLastUse = 0;
        // 0: does not pass. A cell table, so a level's blocked stretches of
        // the grid take no memory: only passing cells are written.
        tCellTable<uint32_t>  labels;
        // Labels joined by later changes: a label's region is the root of
        // its chain (parents[0] is 0).
        std::vector<uint32_t> parents;

        uint32_t Root(uint32_t label);
        uint32_t Of(uint32_t cell) { return Root(labels[cell]); }
    };

    enum eSearch { SEARCH_PLAIN, SEARCH_TOWARDS, SEARCH_TO_OBJECT };

    bool Search(const CollisionCell& start, const CollisionCell& goal, std::vector<CollisionCell>& path,
                int32_t mask, eSearch mode, int32_t limit);
    bool CannotReach(const CollisionCell& start, const CollisionCell& goal, int32_t mask);
    // Visits the passable neighbours of the node, which was just taken from
    // the open list with cost g; true when one carries TemporaryBlockBit.
    bool Expand(uint32_t node, uint32_t cell, float g);
    void BuildPath(uint32_t end, int32_t mask, std::vector<CollisionCell>& path) const;
    float DistanceToGoal(uint32_t cell) const;
    bool  Passes(uint8_t cellByte, int32_t mask) const
    {
        return ((uint32_t(mask) >> (cellByte & kPassabilityBits)) & 1u) != 0 ||
               (m_bTemporaryBlocksPassable && (cellByte & TemporaryBlockBit) != 0);
    }
    tRegions& Regions(int32_t mask);
    void      Relabel(tRegions& regions);
    // Brings the regions up to date around the changed rectangles; false
    // when the change is too wide to be worth it (then relabel all).
    bool      RelabelAround(tRegions& regions, const std::vector<tCellRect>& changes);
    bool      GrowPool();

    const CLevel* m_level;
    CollisionCell m_goal;
    bool          m_bTemporaryBlocksPassable = false;
    // What a collision byte is to this search: kPasses, kTemporaryBlock.
    uint8_t       m_cellKinds[256] = {};

    std::unique_ptr<tPathNode[]> m_pool;
    uint32_t                     m_iPoolSize = 0;
    uint32_t                     m_iPoolCapacity = 0;
    // A search zeroes the entries it wrote as it ends, which costs a step
    // a node where clearing the table would cost all of it.
    tCellTable<tCellEntry>       m_cells;
    CPathOpenList                m_open;

    std::vector<tRegions> m_regions;   // a few masks, least recently used replaced
    uint64_t              m_iRegionUses = 0;
    std::vector<tCellRect> m_changes;   // scratch of Regions
    // Which fill of RelabelAround reached a cell: base + fill, below base
    // not reached in this update (no clearing between updates).
    tCellTable<uint32_t>  m_fillMarks;
    uint32_t              m_iFillBase = 1;
    uint32_t              m_iWholeRelabels = 0;
};
