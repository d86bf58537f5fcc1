/*
 * Finds grid paths with A* over a byte map kCollisionGridSize cells square. Each search resets the
 * shared state, makes a start node, then repeatedly takes the head of the f-sorted open list and
 * expands up to eight neighbours. It stops at the goal, at an empty list or at the pool's limit.
 * Nodes live in m_pool and are pointed to by the open list, by m_cellNodes and by parents, so
 * ReserveNodes must be called first. Start refuses a pool with capacity under 8, and TakeHead
 * stops while 8 slots remain, so push_back never reallocates. BuildPath walks parents back and
 * drops corners that a clear line can skip.
 */
#include "tests/Source/Level/ReferencePathFinder.h"

#include <cmath>
#include <cstdlib>

namespace {

// Four straight steps come first, then four diagonals. A neighbour added later goes ahead of an
// earlier one with equal f, so this order decides ties.
constexpr int kOffsets[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};

bool Inside(int x, int y)
{
    return x >= 0 && x < kCollisionGridSize && y >= 0 && y < kCollisionGridSize;
}

}  // namespace

float CReferencePathFinder::Distance(int x, int y) const
{
    const int dx = x - m_goal.x, dy = y - m_goal.y;
    return std::sqrt(static_cast<float>(dx * dx + dy * dy));
}

bool CReferencePathFinder::Passable(int x, int y, int32_t mask) const
{
    // The low five bits of a cell pick a bit of mask; bit 0x20 also makes the cell passable while
    // FindPathToObject runs. With mask 21 (bits 0, 2 and 4), a byte 0x23 selects bit 3, which is
    // clear, so the cell passes only through its 0x20 bit.
    const uint8_t b = m_map[y * kCollisionGridSize + x];
    return ((uint32_t(mask) >> (b & 31)) & 1u) != 0 || (m_temporaryBlocksPassable && (b & 0x20) != 0);
}

void CReferencePathFinder::Reset(const CollisionCell& goal, std::vector<CollisionCell>& path)
{
    m_temporaryBlocksPassable = false;
    m_openHead = nullptr;
    // Every entry back to null: those the last search set are enough.
    m_cellNodes.resize(kCollisionCellCount, nullptr);
    for (const tPathNode& node : m_pool) {
        m_cellNodes[node.y * kCollisionGridSize + node.x] = nullptr;
    }
    // clear keeps the capacity reserved by ReserveNodes, so the no-reallocation rule holds across
    // searches.
    m_pool.clear();
    m_goal = goal;
    // The path is emptied up front, so every false return leaves it empty.
    path.clear();
}

CReferencePathFinder::tPathNode* CReferencePathFinder::Start(const CollisionCell& start)
{
    if (m_pool.capacity() < 8 || !Inside(start.x, start.y)) {
        return nullptr;   // the game's finder refuses these at once too
    }
    // The start node has g 0, so its f is just its straight distance to the goal.
    tPathNode node;
    node.x = start.x;
    node.y = start.y;
    node.h = Distance(start.x, start.y);
    node.f = node.g + node.h;
    m_pool.push_back(node);
    m_openHead = &m_pool.back();
    m_cellNodes[start.y * kCollisionGridSize + start.x] = m_openHead;
    return m_openHead;
}

CReferencePathFinder::tPathNode* CReferencePathFinder::TakeHead()
{
    // With capacity kCollisionCellCount + 8, taking stops once size reaches capacity - 7. At size
    // capacity - 8 a head is still taken, and its eight new nodes at most fill the pool exactly
    // without reallocating.
    if (m_pool.size() + 7 >= m_pool.capacity() || !m_openHead) {
        return nullptr;
    }
    tPathNode* head = m_openHead;
    // The head leaves the open list here; it is marked closed only when Expand ends.
    m_openHead = head->nextOpen;
    return head;
}

void CReferencePathFinder::Insert(tPathNode* node)
{
    tPathNode** link = &m_openHead;
    // The walk stops at the first entry that is not cheaper, so a node goes ahead of those with
    // equal f: inserting 5 into 3, 5, 5 gives 3, then the new 5, then 5, 5.
    while (*link && (*link)->f < node->f) {
        link = &(*link)->nextOpen;
    }
    node->nextOpen = *link;
    *link = node;
}

void CReferencePathFinder::Expand(tPathNode* cur, int32_t mask)
{
    for (const auto& offset : kOffsets) {
        const int x = cur->x + offset[0], y = cur->y + offset[1];
        if (!Inside(x, y) || !Passable(x, y, mask)) {
            continue;
        }
        // The step costs 1 for a straight move and about 1.414 for a diagonal.
        const float step = std::sqrt(static_cast<float>(offset[0] * offset[0] + offset[1] * offset[1]));
        tPathNode*& slot = m_cellNodes[y * kCollisionGridSize + x];
        if (!slot) {
            tPathNode node;
            node.x = x;
            node.y = y;
            node.parent = cur;
            node.g = cur->g + step;
            node.h = Distance(x, y);
            node.f = node.g + node.h;
            m_pool.push_back(node);
            slot = &m_pool.back();
            Insert(slot);
            // Children list every passable neighbour, whether new, known or closed. A node is
            // expanded at most once, because it leaves the open list once and is never put back,
            // so eight slots suffice.
            cur->children[cur->childCount++] = slot;
            continue;
        }
        cur->children[cur->childCount++] = slot;
        const float reached = cur->g + step;
        if (!slot->closed && reached < slot->g) {
            slot->g = reached;
            slot->parent = cur;
            slot->f = slot->g + slot->h;
        }
    }
    // Later expansions no longer change a closed node's g or parent.
    cur->closed = true;
}

void CReferencePathFinder::BuildPath(tPathNode* end, int32_t mask, std::vector<CollisionCell>& path) const
{
    // The path runs from the end back to the start. A node is kept only when the line from the
    // last kept point to its parent is blocked, so a straight run in clear sight leaves just the
    // end and the start.
    path.push_back({end->x, end->y});
    const tPathNode* last = end;
    for (const tPathNode* k = end->parent; k; k = k->parent) {
        if (!k->parent) {
            path.push_back({k->x, k->y});
            break;
        }
        if (!IsLineClear({last->x, last->y}, {k->parent->x, k->parent->y}, mask)) {
            path.push_back({k->x, k->y});
            last = k;
        }
    }
}

bool CReferencePathFinder::FindPathWithMask(const CollisionCell& start, const CollisionCell& goal,
                                            std::vector<CollisionCell>& path, int32_t mask)
{
    Reset(goal, path);
    if (!Start(start)) {
        return false;
    }
    while (tPathNode* cur = TakeHead()) {
        if (cur->x == goal.x && cur->y == goal.y) {
            BuildPath(cur, mask, path);
            return true;
        }
        Expand(cur, mask);
    }
    return false;
}

bool CReferencePathFinder::FindPathTowards(const CollisionCell& start, const CollisionCell& goal,
                                           std::vector<CollisionCell>& path, int32_t limit)
{
    Reset(goal, path);
    tPathNode* best = Start(start);
    if (!best) {
        return false;
    }
    // Unlike FindPathWithMask, mask 21 is fixed and the search gives up after limit. best keeps
    // the taken node with the smallest straight distance to the goal, the earlier one on ties.
    const tPathNode* first = best;
    int64_t number = 0;
    while (tPathNode* cur = TakeHead()) {
        if (cur->x == goal.x && cur->y == goal.y) {
            best = cur;
            break;
        }
        if (cur->h < best->h) {
            best = cur;
        }
        // The count is tested after best is updated: limit 0 expands only the start, yet the next
        // head can still become best.
        if (number++ > limit) {
            break;
        }
        Expand(cur, 21);
    }
    // If no node is closer than the start, the result is false and the path stays empty from
    // Reset.
    if (best == first) {
        return false;
    }
    BuildPath(best, 21, path);
    return true;
}

bool CReferencePathFinder::FindPathToObject(const CollisionCell& start, const CollisionCell& goal,
                                            std::vector<CollisionCell>& path)
{
    Reset(goal, path);
    m_temporaryBlocksPassable = true;
    bool found = false;
    if (Start(start)) {
        // Each taken node is expanded first so that its children are known. It ends the search
        // when any child's cell has the 0x20 bit or when it is the goal itself.
        while (tPathNode* cur = TakeHead()) {
            Expand(cur, 21);
            bool beside = false;
            for (int i = 0; i < cur->childCount; ++i) {
                beside = beside || (m_map[cur->children[i]->y * kCollisionGridSize + cur->children[i]->x] & 0x20);
            }
            if (beside || (cur->x == goal.x && cur->y == goal.y)) {
                BuildPath(cur, 21, path);
                found = true;
                break;
            }
        }
    }
    // Cleared on every way out, including a refused start.
    m_temporaryBlocksPassable = false;
    return found;
}

bool CReferencePathFinder::IsLineClear(const CollisionCell& from, const CollisionCell& to, int32_t mask) const
{
    // The ends are tested with Passable, so they may pass through the 0x20 bit while
    // FindPathToObject runs, but the cells in between are tested against mask alone.
    if (!Inside(from.x, from.y) || !Inside(to.x, to.y) || !Passable(from.x, from.y, mask) ||
        !Passable(to.x, to.y, mask)) {
        return false;
    }
    int x = from.x, y = from.y;
    const int dx = to.x - from.x, dy = to.y - from.y;
    const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    // A Bresenham walk along the longer axis, testing each cell before stepping and stopping on
    // reaching the end row or column. From (0, 0) to (1, 3): a is 3, b is 1 and d is -1. The cells
    // tested are (0, 0), (0, 1), then x steps to give (1, 2); (1, 3) was already tested above.
    if (std::abs(dy) >= std::abs(dx)) {
        const int a = std::abs(dy), b = std::abs(dx);
        int d = 2 * b - a;
        for (; y != to.y; y += sy) {
            if (((uint32_t(mask) >> (m_map[y * kCollisionGridSize + x] & 31)) & 1u) == 0) {
                return false;
            }
            if (d > 0) {
                x += sx;
                d += 2 * b - 2 * a;
            } else {
                d += 2 * b;
            }
        }
    } else {
        const int a = std::abs(dx), b = std::abs(dy);
        int d = 2 * b - a;
        for (; x != to.x; x += sx) {
            if (((uint32_t(mask) >> (m_map[y * kCollisionGridSize + x] & 31)) & 1u) == 0) {
                return false;
            }
            if (d > 0) {
                y += sy;
                d += 2 * b - 2 * a;
            } else {
                d += 2 * b;
            }
        }
    }
    return true;
}

// Walks the same line as IsLineClear from the start cell, with no bounds test on either end. At
// the first cell outside mask, it moves `to` onto that cell and returns whether the cell is in
// stopMask. Reaching the end, it returns true when the end cell is in mask or in stopMask.
bool CReferencePathFinder::TraceLine(const CollisionCell& from, CollisionCell& to, int32_t mask,
                                     int32_t stopMask) const
{
    const auto bit = [](int32_t m, uint8_t b) { return ((uint32_t(m) >> (b & 31)) & 1u) != 0; };
    int x = from.x, y = from.y;
    const int dx = to.x - from.x, dy = to.y - from.y;
    const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    const bool yMajor = std::abs(dy) >= std::abs(dx);
    const int a = yMajor ? std::abs(dy) : std::abs(dx), b = yMajor ? std::abs(dx) : std::abs(dy);
    int d = 2 * b - a;
    while (yMajor ? y != to.y : x != to.x) {
        const uint8_t cell = m_map[y * kCollisionGridSize + x];
        if (!bit(mask, cell)) {
            to = {x, y};
            return bit(stopMask, cell);
        }
        if (d > 0) {
            (yMajor ? x : y) += yMajor ? sx : sy;
            d += 2 * b - 2 * a;
        } else {
            d += 2 * b;
        }
        (yMajor ? y : x) += yMajor ? sy : sx;
    }
    // The end cell is never tested inside the loop, so it is tested here.
    const uint8_t last = m_map[to.y * kCollisionGridSize + to.x];
    return bit(mask, last) || bit(stopMask, last);
}
