#pragma once
#include <string>
#include <vector>

#include "engine/xml/hashstring.h"

// The collection: catalogue items marked bCollectionItem, each found once.
// A found item is queued ("Game\Collection\sGotNewCollectionItems") and
// presented one at a time by its " SpawnSE" entity and the
// new-collection-item window; it counts as found ("Game\Collection\<id>\bGot")
// only when its presentation ends. State lives in the broker's Game branch.
class CCollectionManager
{
public:
    // Made on first use (the collection items read from the catalogue then);
    // lives until the program ends.
    static CCollectionManager& Instance();

    // The broker's queue of items to present (";" between identifiers) and
    // the identifier of the item whose presentation runs.
    static constexpr const char* kQueuePath  = "Game\\Collection\\sGotNewCollectionItems";
    static constexpr const char* kFlyingPath = "Game\\Collection\\sFlyingItemID";

    // Queues the item and counts it for the AllCollection trophy; always
    // true. An item already found is logged and queued again.
    bool AddItem(const std::string& id);
    // "Game\Collection\" + id + "\bGot", false when absent.
    bool HasItem(const std::string& id) const;
    void SetItemGot(const std::string& id);

    // Once per tick of play: ends a finished presentation, starts the next.
    // It waits for the other bonus presentations as they wait for it, so
    // that one pop-up never displaces another.
    void Update();
    // After a saved game or a profile is restored: the flying and queued
    // items are found at once, without presentation.
    void CommitPendingItems();

    // The catalogue's collection items in file order.
    const std::vector<hashstring>& GetCollectionItems() const { return m_collectionItems; }

private:
    CCollectionManager();

    std::vector<hashstring> m_collectionItems;
    std::string             m_sPendingItem;   // whose presentation runs
    bool                    m_bWindowMissingLogged = false;
};
