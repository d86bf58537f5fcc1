#include "Source/Level/CPathFinder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "Source/Level/CLevel.h"

namespace {

constexpr int kNeighbours[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
// kNeighbours as steps of the row-major cell index.
constexpr int32_t kNeighbourSteps[8] = {-1, 1, -kCollisionGridSize, kCollisionGridSize, kCollisionGridSize + 1,
                                        kCollisionGridSize - 1, -kCollisionGridSize - 1, -kCollisionGridSize + 1};
constexpr uint8_t kOutsideGrid = static_cast<uint8_t>(CollisionCellType::Blocked);

bool IsInGrid(int x, int y)
{
    return x >= 0 && x < kCollisionGridSize && y >= 0 && y < kCollisionGridSize;
}

bool PassesMask(uint8_t cellByte, int32_t mask)
{
    return ((uint32_t(mask) >> (cellByte & kPassabilityBits)) & 1u) != 0;
}

uint32_t CellIndex(int x, int y)
{
    return uint32_t(y) * kCollisionGridSize + uint32_t(x);
}

// Calls `visit` with each neighbour of the cell at (cx, cy) inside the grid,
// in kNeighbours' order, until it returns false; false when it did.
template <class Visit>
bool VisitNeighbours(int cx, int cy, Visit&& visit)
{
    for (const auto& offset : kNeighbours) {
        const int x = cx + offset[0], y = cy + offset[1];
        if (IsInGrid(x, y) && !visit(CellIndex(x, y))) {
            return false;
        }
    }
    return true;
}

template <class Visit>
bool VisitNeighbours(uint32_t cell, Visit&& visit)
{
    return VisitNeighbours(int(cell % kCollisionGridSize), int(cell / kCollisionGridSize), visit);
}

CollisionCell CellOf(uint32_t index)
{
    return CollisionCell{int32_t(index % kCollisionGridSize), int32_t(index / kCollisionGridSize)};
}

// The square root of an integer sum of squares, as every cost is measured.
float Root(int squares)
{
    return std::sqrt(static_cast<float>(squares));
}

const float kDiagonal = Root(2);
const float kStepCosts[8] = {1.0f, 1.0f, 1.0f, 1.0f, kDiagonal, kDiagonal, kDiagonal, kDiagonal};

}  // namespace

CPathFinder::CPathFinder(const CLevel* level) : m_level(level) {}

template <class T>
CPathFinder::tCellTable<T> CPathFinder::MakeCellTable()
{
    tCellTable<T> table(static_cast<T*>(std::calloc(kCollisionCellCount, sizeof(T))));
    if (!table) {
        throw std::bad_alloc();
    }
    return table;
}
CPathFinder::~CPathFinder() = default;

void CPathFinder::ReserveNodes()
{
    // A search makes one node for each cell it reaches: at most the cells
    // that are not Blocked, a temporary block over Blocked ones and the
    // start. Levels use a part of the grid, so this is far below a node for
    // every cell.
    constexpr uint32_t kSlack = 4096;
    uint32_t           wanted = kPoolCapacity;
    if (m_level) {
        const uint8_t* map  = m_level->GetCollisionMap();
        uint32_t       open = 0;
        for (uint32_t k = 0; k < uint32_t(kCollisionCellCount); ++k) {
            open += (map[k] & kCollisionTypeMask) != uint8_t(CollisionCellType::Blocked);
        }
        wanted = std::min(kPoolCapacity, open + kSlack);
    }
    if (m_iPoolCapacity != wanted) {
        // Nodes of a finished search are not kept, so nothing is copied over.
        m_pool.reset(new tPathNode[wanted]);
        m_iPoolCapacity = wanted;
    }
    if (!m_cells) {
        m_cells = MakeCellTable<tCellEntry>();
    }
    m_iPoolSize = 0;
    m_open.Clear();
}

// Mid-search: the nodes made so far move over; their indices stay.
bool CPathFinder::GrowPool()
{
    if (m_iPoolCapacity >= kPoolCapacity) {
        return false;
    }
    const uint32_t grown = std::min(kPoolCapacity, std::max(m_iPoolCapacity * 2, m_iPoolCapacity + 4096));
    std::unique_ptr<tPathNode[]> pool(new (std::nothrow) tPathNode[grown]);
    if (!pool) {
        return false;
    }
    std::copy(m_pool.get(), m_pool.get() + m_iPoolSize, pool.get());
    m_pool          = std::move(pool);
    m_iPoolCapacity = grown;
    return true;
}

float CPathFinder::DistanceToGoal(uint32_t cell) const
{
    const int dx = int(cell % kCollisionGridSize) - m_goal.x;
    const int dy = int(cell / kCollisionGridSize) - m_goal.y;
    return Root(dx * dx + dy * dy);
}

bool CPathFinder::FindPathWithMask(const CollisionCell& start, const CollisionCell& goal,
                                   std::vector<CollisionCell>& path, int32_t mask)
{
    if (CannotReach(start, goal, mask)) {
        m_bTemporaryBlocksPassable = false;
        m_iPoolSize = 0;
        path.clear();
        return false;
    }
    return Search(start, goal, path, mask, SEARCH_PLAIN, 0);
}

bool CPathFinder::FindPathTowards(const CollisionCell& start, const CollisionCell& goal,
                                  std::vector<CollisionCell>& path, int32_t limit)
{
    return Search(start, goal, path, kDefaultMask, SEARCH_TOWARDS, limit);
}

bool CPathFinder::FindPathToObject(const CollisionCell& start, const CollisionCell& goal,
                                   std::vector<CollisionCell>& path)
{
    return Search(start, goal, path, kDefaultMask, SEARCH_TO_OBJECT, 0);
}

// The plain search explores every cell it can reach before it gives up, so
// when the goal is out of reach the answer is known without searching.
bool CPathFinder::CannotReach(const CollisionCell& start, const CollisionCell& goal, int32_t mask)
{
    if (start == goal || !IsInGrid(start.x, start.y)) {
        return false;   // the search answers these at once itself
    }
    if (!IsInGrid(goal.x, goal.y)) {
        return true;
    }
    const uint8_t* map = m_level->GetCollisionMap();
    if (!PassesMask(map[CellIndex(goal.x, goal.y)], mask)) {
        return true;
    }
    tRegions&      regions = Regions(mask);
    const uint32_t region  = regions.Of(CellIndex(goal.x, goal.y));
    if (PassesMask(map[CellIndex(start.x, start.y)], mask)) {
        return regions.Of(CellIndex(start.x, start.y)) != region;
    }
    // A blocked start is never tested: the search leaves it for any
    // passable neighbour.
    return VisitNeighbours(start.x, start.y, [&](uint32_t next) { return regions.Of(next) != region; });
}

void CPathFinder::PrepareRegions(int32_t mask)
{
    Regions(mask);
}

uint32_t CPathFinder::RegionOf(const CollisionCell& cell, int32_t mask)
{
    return IsInGrid(cell.x, cell.y) ? Regions(mask).Of(CellIndex(cell.x, cell.y)) : 0;
}

uint32_t CPathFinder::tRegions::Root(uint32_t label)
{
    while (parents[label] != label) {
        parents[label] = parents[parents[label]];   // halves the chain for the next look-up
        label          = parents[label];
    }
    return label;
}

CPathFinder::tRegions& CPathFinder::Regions(int32_t mask)
{
    const uint32_t version = m_level->GetCollisionVersion();
    tRegions*      slot    = nullptr;
    for (tRegions& regions : m_regions) {
        if (regions.iMask == mask) {
            slot = &regions;
            break;
        }
    }
    if (slot && slot->iVersion == version && slot->labels) {
        slot->iLastUse = ++m_iRegionUses;
        return *slot;
    }
    const bool known = slot && slot->labels;
    if (!slot) {
        constexpr size_t kMasksKept = 4;
        if (m_regions.size() < kMasksKept) {
            m_regions.emplace_back();
            slot = &m_regions.back();
        } else {
            slot = &*std::min_element(m_regions.begin(), m_regions.end(),
                                      [](const tRegions& a, const tRegions& b) { return a.iLastUse < b.iLastUse; });
            slot->labels.reset();
        }
    }
    slot->iMask    = mask;
    slot->iLastUse = ++m_iRegionUses;
    if (!known || !m_level->GetCollisionChangesSince(slot->iVersion, m_changes) || !RelabelAround(*slot, m_changes)) {
        Relabel(*slot);
    }
    slot->iVersion = version;
    return *slot;
}

// One pass in row order: a passable cell joins the regions of the
// neighbours already passed (W, NW, N, NE: 8-connected, as the search steps
// diagonally past blocked corners); regions that meet there are joined
// through the parents. No flood fill, so no stack, and each row is read
// once.
void CPathFinder::Relabel(tRegions& regions)
{
    ++m_iWholeRelabels;
    const uint8_t* const map  = m_level->GetCollisionMap();
    const uint32_t       mask = uint32_t(regions.iMask);
    // A fresh table: the cells that do not pass stay 0 without being written.
    regions.labels = MakeCellTable<uint32_t>();
    regions.parents.assign(1, 0);
    uint32_t* const labels = regions.labels.get();
    const auto      join   = [&regions](uint32_t into, uint32_t label) {
        // Both are roots once looked up; the later one points to the earlier.
        label = regions.Root(label);
        if (label != into) {
            regions.parents[std::max(label, into)] = std::min(label, into);
        }
        return std::min(label, into);
    };
    for (int y = 0; y < kCollisionGridSize; ++y) {
        const uint32_t* const above = y > 0 ? labels + CellIndex(0, y - 1) : nullptr;
        uint32_t* const       row   = labels + CellIndex(0, y);
        const uint8_t* const  cells = map + CellIndex(0, y);
        for (int x = 0; x < kCollisionGridSize; ++x) {
            if (((mask >> (cells[x] & kPassabilityBits)) & 1u) == 0) {
                continue;
            }
            uint32_t label = x > 0 ? row[x - 1] : 0;
            if (above) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int      ax    = x + dx;
                    const uint32_t other = ax >= 0 && ax < kCollisionGridSize ? above[ax] : 0;
                    if (other != 0) {
                        label = label == 0 ? regions.Root(other) : join(regions.Root(label), other);
                    }
                }
            }
            if (label == 0) {
                label = uint32_t(regions.parents.size());
                regions.parents.push_back(label);
            }
            row[x] = label;
        }
    }
}

// Only the cells of the changed rectangles changed, so only regions that
// reach them can have split or joined. Flood fills start together from each
// passable cell in or around the rectangles and take turns: fills that meet
// are one region; a fill that runs out is a whole region and gets a new
// label; once one fill alone still runs, it is the part that goes on beyond
// what was seen, and it keeps (and joins) the labels it met. A change that
// splits nothing costs a few steps around the rectangles; one that cuts a
// region in two costs about the smaller part.
bool CPathFinder::RelabelAround(tRegions& regions, const std::vector<tCellRect>& changes)
{
    constexpr int64_t kWidestChange = int64_t(kCollisionCellCount) / 16;
    int64_t           area          = 0;
    for (const tCellRect& rect : changes) {
        area += int64_t(rect.iEndColumn - rect.iFirstColumn) * (rect.iEndRow - rect.iFirstRow);
    }
    if (area > kWidestChange) {
        return false;
    }
    const uint8_t* map  = m_level->GetCollisionMap();
    const int32_t  mask = regions.iMask;
    const auto clampedRect = [](const tCellRect& rect, int grow) {
        return tCellRect{std::max(0, rect.iFirstColumn - grow), std::max(0, rect.iFirstRow - grow),
                         std::min(int(kCollisionGridSize), rect.iEndColumn + grow),
                         std::min(int(kCollisionGridSize), rect.iEndRow + grow)};
    };
    for (const tCellRect& changed : changes) {
        const tCellRect rect = clampedRect(changed, 0);
        for (int y = rect.iFirstRow; y < rect.iEndRow; ++y) {
            std::fill_n(&regions.labels[CellIndex(rect.iFirstColumn, y)], rect.iEndColumn - rect.iFirstColumn, 0u);
        }
    }

    struct tFill
    {
        uint32_t              iParent;   // fills that met: the root carries the cells
        size_t                iNext = 0; // cells before it have been expanded
        bool                  bDone = false;
        std::vector<uint32_t> cells;
    };
    std::vector<tFill> fills;
    if (!m_fillMarks) {
        m_fillMarks = MakeCellTable<uint32_t>();
    }
    const auto rootOf = [&fills](uint32_t fill) {
        while (fills[fill].iParent != fill) {
            fill = fills[fill].iParent = fills[fills[fill].iParent].iParent;
        }
        return fill;
    };
    const auto reached = [this](uint32_t cell) { return m_fillMarks[cell] >= m_iFillBase; };
    for (const tCellRect& changed : changes) {
        const tCellRect ring = clampedRect(changed, 1);
        for (int y = ring.iFirstRow; y < ring.iEndRow; ++y) {
            for (int x = ring.iFirstColumn; x < ring.iEndColumn; ++x) {
                const uint32_t cell = CellIndex(x, y);
                if (reached(cell) || !PassesMask(map[cell], mask)) {
                    continue;
                }
                const uint32_t fill = uint32_t(fills.size());
                fills.push_back(tFill{fill, 0, false, {cell}});
                m_fillMarks[cell] = m_iFillBase + fill;
            }
        }
    }

    // Expands up to `steps` cells of a root fill; false once it is no longer
    // a root (it met a larger one).
    size_t     running = fills.size();
    const auto expand  = [&](uint32_t fill, int steps) {
        for (; steps > 0 && fills[fill].iNext < fills[fill].cells.size(); --steps) {
            const uint32_t cell      = fills[fill].cells[fills[fill].iNext++];
            const bool     stillRoot = VisitNeighbours(cell, [&](uint32_t next) {
                if (!PassesMask(map[next], mask)) {
                    return true;
                }
                if (!reached(next)) {
                    m_fillMarks[next] = m_iFillBase + fill;
                    fills[fill].cells.push_back(next);
                    return true;
                }
                const uint32_t other = rootOf(m_fillMarks[next] - m_iFillBase);
                if (other == fill) {
                    return true;
                }
                // The smaller fill's cells go to the larger; cells already
                // expanded are looked at once more, which finds nothing new.
                const bool     keep  = fills[fill].cells.size() >= fills[other].cells.size();
                const uint32_t root  = keep ? fill : other;
                const uint32_t gone  = keep ? other : fill;
                std::vector<uint32_t>& into = fills[root].cells;
                into.insert(into.end(), fills[gone].cells.begin(), fills[gone].cells.end());
                std::vector<uint32_t>().swap(fills[gone].cells);
                fills[gone].iParent = root;
                --running;
                return keep;
            });
            if (!stillRoot) {
                return false;
            }
        }
        if (fills[fill].iNext == fills[fill].cells.size()) {
            fills[fill].bDone = true;
            --running;
        }
        return true;
    };
    constexpr int kStepsPerTurn = 16;
    while (running > 1) {
        for (uint32_t fill = 0; fill < fills.size() && running > 1; ++fill) {
            if (fills[fill].iParent == fill && !fills[fill].bDone) {
                expand(fill, kStepsPerTurn);
            }
        }
    }
    // The last running fill: it goes on beyond what it saw unless it has
    // reached no cell outside the changes yet (then it may be whole).
    for (uint32_t fill = 0; fill < fills.size(); ++fill) {
        if (fills[fill].iParent != fill || fills[fill].bDone) {
            continue;
        }
        const auto seesOld = [&]() {
            for (const uint32_t cell : fills[fill].cells) {
                if (regions.labels[cell] != 0) {
                    return true;
                }
            }
            return false;
        };
        while (!fills[fill].bDone && !seesOld()) {
            expand(fill, int(fills[fill].cells.size()));
        }
        if (fills[fill].bDone) {
            break;
        }
        uint32_t kept = 0;
        for (const uint32_t cell : fills[fill].cells) {
            const uint32_t old = regions.labels[cell] != 0 ? regions.Of(cell) : 0;
            if (old != 0 && kept == 0) {
                kept = old;
            } else if (old != 0 && old != kept) {
                regions.parents[old] = kept;
            }
        }
        for (const uint32_t cell : fills[fill].cells) {
            if (regions.labels[cell] == 0) {
                regions.labels[cell] = kept;
            }
        }
        fills[fill].bDone = false;   // relabelled; skipped below
        fills[fill].iParent = kNone;
        break;
    }
    // Every finished fill is a whole region.
    for (uint32_t fill = 0; fill < fills.size(); ++fill) {
        if (fills[fill].iParent != fill) {
            continue;
        }
        const uint32_t label = uint32_t(regions.parents.size());
        regions.parents.push_back(label);
        for (const uint32_t cell : fills[fill].cells) {
            regions.labels[cell] = label;
        }
    }

    // The marks of this update are below the next one's base.
    const uint64_t nextBase = uint64_t(m_iFillBase) + fills.size() + 1;
    if (nextBase + kCollisionCellCount >= 0xFFFFFFFFull) {
        std::fill_n(m_fillMarks.get(), kCollisionCellCount, 0u);
        m_iFillBase = 1;
    } else {
        m_iFillBase = uint32_t(nextBase);
    }
    return true;
}

bool CPathFinder::Search(const CollisionCell& start, const CollisionCell& goal, std::vector<CollisionCell>& path,
                         int32_t mask, eSearch mode, int32_t limit)
{
    m_bTemporaryBlocksPassable = mode == SEARCH_TO_OBJECT;
    m_open.Clear();
    m_iPoolSize = 0;
    m_goal      = goal;
    path.clear();
    // Without a pool every search fails; a start outside the grid names no
    // cell to leave from.
    if (m_iPoolCapacity < 8 || !IsInGrid(start.x, start.y)) {
        m_bTemporaryBlocksPassable = false;
        return false;
    }

    const uint32_t startCell = CellIndex(start.x, start.y);
    const uint32_t goalCell  = IsInGrid(goal.x, goal.y) ? CellIndex(goal.x, goal.y) : kNone;
    for (uint32_t b = 0; b < 256; ++b) {
        m_cellKinds[b] = uint8_t((Passes(uint8_t(b), mask) ? kPasses : 0u) |
                                 ((b & TemporaryBlockBit) != 0 ? kTemporaryBlock : 0u));
    }
    m_pool[0]          = tPathNode{startCell, kNone};
    m_iPoolSize        = 1;
    m_cells[startCell] = tCellEntry{1, 0.0f};
    m_open.Insert(0, DistanceToGoal(startCell));

    uint32_t found = kNone;
    uint32_t best  = 0;
    int64_t  taken = 0;
    for (;;) {
        if (m_open.IsEmpty() || (m_iPoolSize + 7 >= m_iPoolCapacity && !GrowPool())) {
            break;
        }
        const uint32_t current = m_open.TakeHead();
        const uint32_t cell    = m_pool[current].iCell;
        const float    g       = m_cells[cell].g;
        m_cells[cell].g        = kClosedCost;
        if (mode == SEARCH_PLAIN) {
            if (cell == goalCell) {
                found = current;
                break;
            }
            Expand(current, cell, g);
        } else if (mode == SEARCH_TOWARDS) {
            if (cell == goalCell) {
                best = current;
                break;
            }
            if (DistanceToGoal(cell) < DistanceToGoal(m_pool[best].iCell)) {
                best = current;
            }
            if (taken++ > limit) {
                break;
            }
            Expand(current, cell, g);
        } else {
            if (Expand(current, cell, g) || cell == goalCell) {
                found = current;
                break;
            }
        }
    }
    if (mode == SEARCH_TOWARDS) {
        found = best == 0 ? kNone : best;
    }
    if (found != kNone) {
        BuildPath(found, mask, path);
    }
    for (uint32_t k = 0; k < m_iPoolSize; ++k) {
        m_cells[m_pool[k].iCell] = tCellEntry{0, 0.0f};
    }
    m_bTemporaryBlocksPassable = false;
    return found != kNone;
}

bool CPathFinder::Expand(uint32_t node, uint32_t cell, float g)
{
    // Locals: the compiler cannot tell the tables written below from the
    // members, and would read these again at every neighbour.
    const uint8_t* const map   = m_level->GetCollisionMap();
    tCellEntry* const    cells = m_cells.get();
    tPathNode* const     pool  = m_pool.get();
    const int            cx = int(cell % kCollisionGridSize), cy = int(cell / kCollisionGridSize);
    // The neighbour's offset from the goal is this cell's plus its step.
    const int            goalDx = cx - m_goal.x, goalDy = cy - m_goal.y;

    // Which neighbours pass (bit i for kNeighbours[i]) and which carry the
    // temporary block, without a branch a cell: on rough ground those
    // branches would be guesses.
    uint32_t   passing = 0, blocks = 0;
    const bool inside  = cx > 0 && cx < kCollisionGridSize - 1 && cy > 0 && cy < kCollisionGridSize - 1;
    for (int i = 0; i < 8; ++i) {
        if (inside || IsInGrid(cx + kNeighbours[i][0], cy + kNeighbours[i][1])) {
            const uint32_t kind = m_cellKinds[map[cell + kNeighbourSteps[i]]];
            passing |= (kind & kPasses) << i;
            blocks |= (kind >> 1) << i;
        }
    }
    // What each passing neighbour calls for, judged before anything is
    // written (each step writes only its own cell's entry): a new node, a
    // cheaper way to a known one, or nothing: the usual case, which then
    // costs no branch of its own.
    uint32_t known = 0, improved = 0;
    if (inside) {
        // Every neighbour's entry lies in the table: judging all eight takes
        // no loop over the passing ones, and those that do not pass are
        // dropped below.
        for (int i = 0; i < 8; ++i) {
            const tCellEntry entry = cells[cell + kNeighbourSteps[i]];
            known |= uint32_t(entry.iNode != 0) << i;
            improved |= uint32_t(g + kStepCosts[i] < entry.g) << i;
        }
    } else {
        for (uint32_t rest = passing; rest != 0; rest &= rest - 1) {
            const int        i     = __builtin_ctz(rest);
            const tCellEntry entry = cells[cell + kNeighbourSteps[i]];
            known |= uint32_t(entry.iNode != 0) << i;
            improved |= uint32_t(g + kStepCosts[i] < entry.g) << i;
        }
    }
    // In neighbour order: an insertion's place depends on the f of nodes
    // lowered before it.
    for (uint32_t rest = passing & (~known | improved); rest != 0; rest &= rest - 1) {
        const int      i       = __builtin_ctz(rest);
        const uint32_t next    = cell + kNeighbourSteps[i];
        const float    reached = g + kStepCosts[i];
        tCellEntry&    entry   = cells[next];
        const int      dx = goalDx + kNeighbours[i][0], dy = goalDy + kNeighbours[i][1];
        const float    h  = Root(dx * dx + dy * dy);
        if ((known >> i) & 1u) {
            // Closed nodes never get here (kClosedCost).
            entry.g                       = reached;
            pool[entry.iNode - 1].iParent = node;
            m_open.Lower(entry.iNode - 1, reached + h);
            continue;
        }
        const uint32_t created = m_iPoolSize++;
        pool[created]          = tPathNode{next, node};
        entry                  = tCellEntry{created + 1, reached};
        m_open.Insert(created, reached + h);
    }
    return (passing & blocks) != 0;
}

void CPathFinder::BuildPath(uint32_t end, int32_t mask, std::vector<CollisionCell>& path) const
{
    path.push_back(CellOf(m_pool[end].iCell));
    uint32_t last = end;
    for (uint32_t k = m_pool[end].iParent; k != kNone; k = m_pool[k].iParent) {
        const uint32_t parent = m_pool[k].iParent;
        if (parent == kNone) {
            path.push_back(CellOf(m_pool[k].iCell));
            break;
        }
        if (!IsLineClear(CellOf(m_pool[last].iCell), CellOf(m_pool[parent].iCell), mask)) {
            path.push_back(CellOf(m_pool[k].iCell));
            last = k;
        }
    }
}

// ---- line walks ----

namespace {

// The Bresenham walk from `from` towards `to`: `visit(x, y)` for every cell
// before the major coordinate reaches `to`'s (so `from` is visited and `to`
// is not). Stops, returning false, where `visit` does.
template <class tVisit>
bool WalkLine(const CollisionCell& from, const CollisionCell& to, tVisit visit)
{
    const int  dx = to.x - from.x, dy = to.y - from.y;
    const bool yMajor = std::abs(dy) >= std::abs(dx);
    const int  a = yMajor ? std::abs(dy) : std::abs(dx);
    const int  b = yMajor ? std::abs(dx) : std::abs(dy);
    const int  stepX = dx > 0 ? 1 : (dx < 0 ? -1 : 0), stepY = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    int x = from.x, y = from.y, d = 2 * b - a;
    while (yMajor ? y != to.y : x != to.x) {
        if (!visit(x, y)) {
            return false;
        }
        if (d > 0) {
            (yMajor ? x : y) += yMajor ? stepX : stepY;
            d += 2 * b - 2 * a;
        } else {
            d += 2 * b;
        }
        (yMajor ? y : x) += yMajor ? stepY : stepX;
    }
    return true;
}

}  // namespace

bool CPathFinder::IsLineClear(const CollisionCell& from, const CollisionCell& to, int32_t mask) const
{
    const uint8_t* map = m_level->GetCollisionMap();
    if (!IsInGrid(from.x, from.y) || !IsInGrid(to.x, to.y) || !Passes(map[CellIndex(from.x, from.y)], mask) ||
        !Passes(map[CellIndex(to.x, to.y)], mask)) {
        return false;
    }
    // Inside the walk the temporary block never lets a cell pass.
    return WalkLine(from, to, [map, mask](int x, int y) { return PassesMask(map[CellIndex(x, y)], mask); });
}

bool CPathFinder::TraceLine(const CollisionCell& from, CollisionCell& to, int32_t mask, int32_t stopMask) const
{
    const uint8_t* map    = m_level->GetCollisionMap();
    const auto     byteAt = [map](int x, int y) { return IsInGrid(x, y) ? map[CellIndex(x, y)] : kOutsideGrid; };
    CollisionCell  blocking;
    const bool     reached = WalkLine(from, to, [&](int x, int y) {
        blocking = CollisionCell{x, y};
        return PassesMask(byteAt(x, y), mask);
    });
    const uint8_t last = reached ? byteAt(to.x, to.y) : byteAt(blocking.x, blocking.y);
    if (!reached) {
        to = blocking;
        return PassesMask(last, stopMask);
    }
    return PassesMask(last, mask) || PassesMask(last, stopMask);
}
