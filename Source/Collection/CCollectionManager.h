#pragma once
#include <string>

// Stand-in for the collection, reduced to what the inventory asks of it
// (queueing a found item, asking whether one is in the collection) and its
// step of play. The progression work replaces this file.
class CCollectionManager
{
public:
    static CCollectionManager& Instance();

    // Appends the item to "Game\Collection\sGotNewCollectionItems" (after a
    // ";" when the queue is not empty); always true.
    bool AddItem(const std::string& id);
    // "Game\Collection\" + id + "\bGot", false when absent.
    bool HasItem(const std::string& id) const;

    // Once per tick of play; the stand-in presents nothing.
    void Update() {}
};
