#include "Source/Level/CPathFinder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Source/Level/CLevel.h"

namespace {

constexpr int kNeighbours[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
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

}  // namespace

CPathFinder::CPathFinder(const CLevel* level) : m_level(level) {}
CPathFinder::~CPathFinder() = default;

void CPathFinder::ReserveNodes()
{
    if (m_iPoolCapacity >= kPoolCapacity) {
        return;
    }
    // Nodes of a finished search are not kept, so nothing is copied over.
    m_pool.reset(new tPathNode[kPoolCapacity]);
    m_iPoolCapacity = kPoolCapacity;
    m_iPoolSize     = 0;
    m_cellNodes.reset(new uint32_t[kCollisionCellCount]());
    m_iRoot = m_iHead = m_iTail = kNone;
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
    const tRegions& regions = Regions(mask);
    const uint32_t  region  = regions.labels[CellIndex(goal.x, goal.y)];
    if (PassesMask(map[CellIndex(start.x, start.y)], mask)) {
        return regions.labels[CellIndex(start.x, start.y)] != region;
    }
    // A blocked start is never tested: the search leaves it for any
    // passable neighbour.
    for (const auto& offset : kNeighbours) {
        const int x = start.x + offset[0], y = start.y + offset[1];
        if (IsInGrid(x, y) && regions.labels[CellIndex(x, y)] == region) {
            return false;
        }
    }
    return true;
}

void CPathFinder::PrepareRegions(int32_t mask)
{
    Regions(mask);
}

const CPathFinder::tRegions& CPathFinder::Regions(int32_t mask)
{
    const uint32_t version = m_level->GetCollisionVersion();
    tRegions*      slot    = nullptr;
    for (tRegions& regions : m_regions) {
        if (regions.iMask == mask) {
            slot = &regions;
            break;
        }
    }
    if (slot && slot->iVersion == version && !slot->labels.empty()) {
        slot->iLastUse = ++m_iRegionUses;
        return *slot;
    }
    if (!slot) {
        constexpr size_t kMasksKept = 4;
        if (m_regions.size() < kMasksKept) {
            m_regions.emplace_back();
            slot = &m_regions.back();
        } else {
            slot = &*std::min_element(m_regions.begin(), m_regions.end(),
                                      [](const tRegions& a, const tRegions& b) { return a.iLastUse < b.iLastUse; });
        }
    }
    slot->iMask    = mask;
    slot->iVersion = version;
    slot->iLastUse = ++m_iRegionUses;
    slot->labels.assign(kCollisionCellCount, 0);

    // 8-connected, as the search steps diagonally past blocked corners.
    const uint8_t*        map = m_level->GetCollisionMap();
    std::vector<uint32_t> stack;
    uint32_t              label = 0;
    for (uint32_t seed = 0; seed < uint32_t(kCollisionCellCount); ++seed) {
        if (slot->labels[seed] != 0 || !PassesMask(map[seed], mask)) {
            continue;
        }
        slot->labels[seed] = ++label;
        stack.push_back(seed);
        while (!stack.empty()) {
            const uint32_t cell = stack.back();
            stack.pop_back();
            const int cx = int(cell % kCollisionGridSize), cy = int(cell / kCollisionGridSize);
            for (const auto& offset : kNeighbours) {
                const int x = cx + offset[0], y = cy + offset[1];
                if (!IsInGrid(x, y)) {
                    continue;
                }
                const uint32_t next = CellIndex(x, y);
                if (slot->labels[next] == 0 && PassesMask(map[next], mask)) {
                    slot->labels[next] = label;
                    stack.push_back(next);
                }
            }
        }
    }
    return *slot;
}

bool CPathFinder::Search(const CollisionCell& start, const CollisionCell& goal, std::vector<CollisionCell>& path,
                         int32_t mask, eSearch mode, int32_t limit)
{
    m_bTemporaryBlocksPassable = mode == SEARCH_TO_OBJECT;
    m_iRoot = m_iHead = m_iTail = kNone;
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
    tPathNode&     first     = m_pool[0];
    first.g       = 0.0f;
    first.f       = first.g + DistanceToGoal(startCell);
    first.iCell   = startCell;
    first.iParent = kNone;
    m_iPoolSize   = 1;
    m_cellNodes[startCell] = 0;
    InsertBefore(0, kNone);

    uint32_t found = kNone;
    uint32_t best  = 0;
    int64_t  taken = 0;
    for (;;) {
        if (m_iPoolSize + 7 >= m_iPoolCapacity || m_iHead == kNone) {
            break;
        }
        const uint32_t current = TakeHead();
        const uint32_t cell    = m_pool[current].iCell;
        if (mode == SEARCH_PLAIN) {
            if (cell == goalCell) {
                found = current;
                break;
            }
            Expand(current, mask);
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
            Expand(current, mask);
        } else {
            if (Expand(current, mask) || cell == goalCell) {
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
    m_bTemporaryBlocksPassable = false;
    return found != kNone;
}

bool CPathFinder::Expand(uint32_t node, int32_t mask)
{
    const uint8_t* map          = m_level->GetCollisionMap();
    const uint32_t cell         = m_pool[node].iCell;
    const int      cx           = int(cell % kCollisionGridSize), cy = int(cell / kCollisionGridSize);
    const float    g            = m_pool[node].g;
    bool           besideObject = false;
    for (int i = 0; i < 8; ++i) {
        const int x = cx + kNeighbours[i][0], y = cy + kNeighbours[i][1];
        if (!IsInGrid(x, y)) {
            continue;
        }
        const uint32_t next     = CellIndex(x, y);
        const uint8_t  nextByte = map[next];
        if (!Passes(nextByte, mask)) {
            continue;
        }
        besideObject = besideObject || (nextByte & TemporaryBlockBit) != 0;
        const float reached = g + (i < 4 ? 1.0f : kDiagonal);
        const uint32_t     known     = m_cellNodes[next];
        if (known < m_iPoolSize && m_pool[known].iCell == next) {
            tPathNode& other = m_pool[known];
            if (other.iUp != kTaken && reached < other.g) {
                other.g       = reached;
                other.iParent = node;
                Lower(known, reached + DistanceToGoal(next));
            }
            continue;
        }
        const uint32_t created = m_iPoolSize++;
        tPathNode&     fresh   = m_pool[created];
        fresh.g       = reached;
        fresh.f       = reached + DistanceToGoal(next);
        fresh.iCell   = next;
        fresh.iParent = node;
        m_cellNodes[next] = created;
        InsertBefore(created, FirstNotBelow(fresh.f));
    }
    return besideObject;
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

// ---- the open list ----

uint32_t CPathFinder::FirstNotBelow(float f) const
{
    uint32_t at = m_iRoot;
    if (at == kNone || m_pool[at].fMaxF < f) {
        return kNone;
    }
    // Most new nodes go first or last; both are known without a descent.
    if (m_pool[m_iHead].f >= f) {
        return m_iHead;
    }
    for (;;) {
        const uint32_t left = m_pool[at].iLeft;
        if (left != kNone && m_pool[left].fMaxF >= f) {
            at = left;
        } else if (m_pool[at].f >= f) {
            return at;
        } else {
            at = m_pool[at].iRight;   // its largest f is the one not below
        }
    }
}

void CPathFinder::InsertBefore(uint32_t node, uint32_t before)
{
    tPathNode& n = m_pool[node];
    n.iLeft = n.iRight = kNone;
    n.fMaxF = n.f;
    if (m_iRoot == kNone) {
        n.iUp   = kNone;
        m_iRoot = m_iHead = m_iTail = node;
        return;
    }
    if (before == kNone) {
        m_pool[m_iTail].iRight = node;   // the last node has no right child
        n.iUp   = m_iTail;
        m_iTail = node;
    } else if (m_pool[before].iLeft == kNone) {
        m_pool[before].iLeft = node;
        n.iUp = before;
    } else {
        uint32_t at = m_pool[before].iLeft;
        while (m_pool[at].iRight != kNone) {
            at = m_pool[at].iRight;
        }
        m_pool[at].iRight = node;
        n.iUp = at;
    }
    if (before == m_iHead) {
        m_iHead = node;
    }
    for (uint32_t at = n.iUp; at != kNone && m_pool[at].fMaxF < n.f; at = m_pool[at].iUp) {
        m_pool[at].fMaxF = n.f;
    }
    RotateUp(node);
}

void CPathFinder::RotateUp(uint32_t node)
{
    tPathNode& n = m_pool[node];
    while (n.iUp != kNone && Priority(node) < Priority(n.iUp)) {
        const uint32_t parent = n.iUp;
        tPathNode&     p      = m_pool[parent];
        const uint32_t grand  = p.iUp;
        if (p.iLeft == node) {
            p.iLeft = n.iRight;
            if (n.iRight != kNone) {
                m_pool[n.iRight].iUp = parent;
            }
            n.iRight = parent;
        } else {
            p.iRight = n.iLeft;
            if (n.iLeft != kNone) {
                m_pool[n.iLeft].iUp = parent;
            }
            n.iLeft = parent;
        }
        p.iUp = node;
        n.iUp = grand;
        if (grand == kNone) {
            m_iRoot = node;
        } else if (m_pool[grand].iLeft == parent) {
            m_pool[grand].iLeft = node;
        } else {
            m_pool[grand].iRight = node;
        }
        // The node's subtree is now the parent's old one.
        n.fMaxF = p.fMaxF;
        float largest = p.f;
        if (p.iLeft != kNone) {
            largest = std::max(largest, m_pool[p.iLeft].fMaxF);
        }
        if (p.iRight != kNone) {
            largest = std::max(largest, m_pool[p.iRight].fMaxF);
        }
        p.fMaxF = largest;
    }
}

uint32_t CPathFinder::TakeHead()
{
    const uint32_t head  = m_iHead;
    tPathNode&     h     = m_pool[head];
    const uint32_t right = h.iRight;
    const uint32_t up    = h.iUp;
    // The head has no left child and is its parent's left child.
    if (up == kNone) {
        m_iRoot = right;
    } else {
        m_pool[up].iLeft = right;
    }
    if (right != kNone) {
        m_pool[right].iUp = up;
        uint32_t next = right;
        while (m_pool[next].iLeft != kNone) {
            next = m_pool[next].iLeft;
        }
        m_iHead = next;
    } else {
        m_iHead = up;
    }
    if (head == m_iTail) {
        m_iTail = kNone;
    }
    RefreshMaxUpwards(up);
    h.iUp = kTaken;
    return head;
}

void CPathFinder::Lower(uint32_t node, float f)
{
    m_pool[node].f = f;
    RefreshMaxUpwards(node);
}

void CPathFinder::RefreshMaxUpwards(uint32_t node)
{
    for (uint32_t at = node; at != kNone; at = m_pool[at].iUp) {
        tPathNode& n       = m_pool[at];
        float      largest = n.f;
        if (n.iLeft != kNone) {
            largest = std::max(largest, m_pool[n.iLeft].fMaxF);
        }
        if (n.iRight != kNone) {
            largest = std::max(largest, m_pool[n.iRight].fMaxF);
        }
        if (largest == n.fMaxF) {
            return;
        }
        n.fMaxF = largest;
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
