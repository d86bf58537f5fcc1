#pragma once
#include <cstdint>
#include <vector>

#include "Source/Level/LevelTypes.h"

// The path finder as plainly as it can be written: a singly linked open list
// kept sorted by a walk from its head (an improved node keeps its place), a
// table of node pointers cleared before every search, each node's children,
// no early exits. The game's finder must give exactly its results.
class CReferencePathFinder
{
public:
    explicit CReferencePathFinder(const uint8_t* collisionMap) : m_map(collisionMap) {}

    void ReserveNodes() { m_pool.reserve(kCollisionCellCount + 8); }

    bool FindPathWithMask(const CollisionCell& start, const CollisionCell& goal, std::vector<CollisionCell>& path,
                          int32_t mask);
    bool FindPathTowards(const CollisionCell& start, const CollisionCell& goal, std::vector<CollisionCell>& path,
                         int32_t limit);
    bool FindPathToObject(const CollisionCell& start, const CollisionCell& goal, std::vector<CollisionCell>& path);
    bool IsLineClear(const CollisionCell& from, const CollisionCell& to, int32_t mask) const;
    bool TraceLine(const CollisionCell& from, CollisionCell& to, int32_t mask, int32_t stopMask) const;
    // Nodes made by the last search.
    uint32_t GetNodeCount() const { return uint32_t(m_pool.size()); }

private:
    struct tPathNode
    {
        float      f = 0, g = 0, h = 0;
        int32_t    x = 0, y = 0;
        bool       closed = false;
        int32_t    childCount = 0;
        tPathNode* parent = nullptr;
        tPathNode* nextOpen = nullptr;
        tPathNode* children[8] = {};
    };

    void       Reset(const CollisionCell& goal, std::vector<CollisionCell>& path);
    bool       Passable(int x, int y, int32_t mask) const;
    tPathNode* Start(const CollisionCell& start);
    tPathNode* TakeHead();
    void       Expand(tPathNode* node, int32_t mask);
    void       Insert(tPathNode* node);
    void       BuildPath(tPathNode* end, int32_t mask, std::vector<CollisionCell>& path) const;
    float      Distance(int x, int y) const;

    const uint8_t*          m_map;
    CollisionCell           m_goal;
    tPathNode*              m_openHead = nullptr;
    std::vector<tPathNode>  m_pool;
    std::vector<tPathNode*> m_cellNodes;
    bool                    m_temporaryBlocksPassable = false;
};
