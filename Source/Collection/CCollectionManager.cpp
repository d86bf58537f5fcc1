/*
 * Collection state lives in broker parameters rather than in the manager. AddItem appends an
 * identifier to the queue string. Update hands PresentNextBonus a set of callbacks and flags. When
 * a presentation starts, the item is recorded as flying and pending. When it ends, the bGot flag
 * is set and the flying entry cleared. CommitPendingItems grants whatever a restored game left
 * flying or queued, with no presentation. The only in-memory state is the pending identifier and
 * the once-only window warning.
 */
#include "Source/Collection/CCollectionManager.h"

#include "Source/GameAssets/CGameAssets.h"
#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "Source/InventoryManager/CBonusPresentation.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Trophys/CTrophysManager.h"
#include "engine/broker/CBroker.h"
#include "engine/log/CDebugLog.h"

namespace
{
// For example, id "Shell" gives "Game\Collection\Shell\bGot".
std::string GotPath(const std::string& id)
{
    return "Game\\Collection\\" + id + "\\bGot";
}
}  // namespace

CCollectionManager& CCollectionManager::Instance()
{
    // Built on the first call, and the constructor reads the catalogue only then, so items added
    // to the catalogue afterwards are never listed.
    static CCollectionManager s_instance;
    return s_instance;
}

CCollectionManager::CCollectionManager()
{
    for (const CGameAssets::tItem& item : CGameAssets::Instance().GetItems()) {
        if (item.bCollectionItem) {
            m_collectionItems.push_back(item.sID);
        }
    }
}

bool CCollectionManager::AddItem(const std::string& id)
{
    // A duplicate is only logged: it is still queued below and will be presented again.
    if (HasItem(id)) {
        CDebugLog::Instance().LogLevel(0, "Warning! We already have \"%s\"!", id.c_str());
    }
    // bGot is not set here, so HasItem stays false until the item's presentation ends or
    // CommitPendingItems runs.
    AppendToBrokerQueue(kQueuePath, id);
    CTrophysManager::Instance().CheckAllCollectionTrophy();
    return true;
}

bool CCollectionManager::HasItem(const std::string& id) const
{
    return CBroker::Instance().GetBoolSubParameterRet(GotPath(id), false);
}

void CCollectionManager::SetItemGot(const std::string& id)
{
    CBroker::Instance().SetBoolSubParameter(GotPath(id), true);
}

void CCollectionManager::Update()
{
    // The presenter gets its paths and texts, plus callbacks bound to this manager; the warning
    // flag is passed by pointer so it keeps its value from one Update to the next.
    tBonusPresenter p;
    p.sQueuePath            = kQueuePath;
    p.sSpawningFlag         = "View\\Collection\\bSpawningItem";
    p.sNoWindowLine         = "CCollectionManager: Failed to obtain NewCollectionItem window AI.";
    p.pWindowMissingLogged  = &m_bWindowMissingLogged;
    p.HasPending            = [this] { return !m_sPendingItem.empty(); };
    // Marks the item, then clears both the pending identifier and the flying path, so a later
    // CommitPendingItems does not find it again.
    p.EndPending            = [this] {
        SetItemGot(m_sPendingItem);
        m_sPendingItem.clear();
        CBroker::Instance().SetStringSubParameter(kFlyingPath, std::string());
    };
    p.HasWindow     = [] { return Interface::HasNewBonusWindow(NEW_BONUS_COLLECTION_ITEM); };
    p.sWindowEntity = "NewCollectionItem Window";
    // Marks the item at once, with no flight and no window.
    p.GrantNow    = [this](const std::string& id) { SetItemGot(id); };
    // The flying identifier goes into the broker as well as into the member, so a game saved
    // mid-flight still carries it for CommitPendingItems.
    p.StartFlight = [this](const std::string& id) {
        CBroker::Instance().SetStringSubParameter(kFlyingPath, id);
        m_sPendingItem = id;
        Interface::FillNewBonusWindow(NEW_BONUS_COLLECTION_ITEM, id, 0);
    };
    PresentNextBonus(p);
}

void CCollectionManager::CommitPendingItems()
{
    // A flight of the game left behind must not mark an item in this one.
    m_sPendingItem.clear();
    CBroker&    broker = CBroker::Instance();
    std::string text;
    broker.GetStringSubParameter(kFlyingPath, text);
    if (!text.empty()) {
        broker.SetStringSubParameter(kFlyingPath, std::string());
        SetItemGot(text);
    }
    text.clear();
    broker.GetStringSubParameter(kQueuePath, text);
    if (!text.empty()) {
        std::vector<std::string> pieces;
        // For example, "Shell;Coin" gives two identifiers, and each is marked found; a repeated
        // identifier is simply marked twice.
        SplitStringByChar(text, ';', pieces, false);
        for (const std::string& id : pieces) {
            SetItemGot(id);
        }
        // Emptying the queue keeps Update from presenting items that are already granted.
        broker.SetStringSubParameter(kQueuePath, std::string());
    }
}
