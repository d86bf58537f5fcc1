#pragma once
#include <string>

// Stand-in for the collection, reduced to what the inventory asks of it:
// queueing a found item and asking whether one is in the collection. The
// progression work replaces this file.
class CCollectionManager
{
public:
    static CCollectionManager& Instance();

    // Appends the item to "Game\Collection\sGotNewCollectionItems" (after a
    // ";" when the queue is not empty); always true.
    bool AddItem(const std::string& id);
    // "Game\Collection\" + id + "\bGot", false when absent.
    bool HasItem(const std::string& id) const;
};
