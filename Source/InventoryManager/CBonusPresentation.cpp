/*
 * Presents new bonuses one at a time from queues in the broker, where entries are joined by ";".
 * PresentNextBonus is the shared tick: a tBonusPresenter supplies broker paths and callbacks. Once
 * the running flight's entity has cleared its spawning flag, the tick grants that bonus. It then
 * takes the oldest queue entry and either starts its flight with the pop-up filled or grants it at
 * once. PresentInventoryBonus builds the presenter for tools and abilities. It uses the
 * inventory's pending identifier and the broker's flying path, which together mark the flight in
 * progress. IsBonusPresentationBusy and CanStartBonusPresentation read the same flags and queues
 * for callers outside the tick.
 */
#include "Source/InventoryManager/CBonusPresentation.h"

#include <vector>

#include "Source/Collection/CCollectionManager.h"
#include "Source/Informers/MovieMode.h"
#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Trophys/CTrophysManager.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/game/enGameManager.h"
#include "engine/log/CDebugLog.h"

namespace
{
// The queue of tools waiting to be presented and the tool whose flight runs;
// CInventoryManager::CommitPendingToolsAndAbilities reads these same paths.
const char* const kNewToolsPath      = "Game\\Tools\\sGotNewTools";
const char* const kFlyingToolPath    = "Game\\Tools\\sFlyingToolID";
const char* const kNewAbilitiesPath  = "Game\\Abilities\\sGotNewAbilities";
const char* const kFlyingAbilityPath = "Game\\Abilities\\sFlyingAbilityID";

// True at once when the pop-up's component lives; otherwise makes the kind's window entity by name
// and asks again, so a kind with no entity name simply answers false.
bool ObtainWindow(const tBonusPresenter& p)
{
    if (p.HasWindow()) {
        return true;
    }
    if (!p.sWindowEntity) {
        return false;
    }
    gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(p.sWindowEntity));
    return p.HasWindow();
}

// The tool and the ability presentations differ only in these.
struct tInventoryBonusKind
{
    const char* sQueuePath;
    const char* sSpawningFlag;
    const char* sFlyingPath;
    const char* sNoWindowLine;
    const char* sWindowEntity;
};

// Builds a presenter for one inventory kind and runs one tick of it. The lambdas hold references
// to `kind`, `pending`, `grant` and `window`, which works because `p` and its lambdas end with
// this call. `pending` names the identifier in flight, and the flying path holds the same
// identifier in the broker.
void PresentInventoryBonus(const tInventoryBonusKind& kind, std::string& pending, bool& windowMissingLogged,
                           const std::function<void(const std::string&)>& grant, eNewBonusWindow window)
{
    tBonusPresenter p;
    p.sQueuePath           = kind.sQueuePath;
    p.sSpawningFlag        = kind.sSpawningFlag;
    p.sNoWindowLine        = kind.sNoWindowLine;
    p.sWindowEntity        = kind.sWindowEntity;
    p.pWindowMissingLogged = &windowMissingLogged;
    p.HasPending           = [&pending] { return !pending.empty(); };
    // Copies and clears the pending identifier and the flying path before granting, so the grant
    // runs with no flight recorded.
    p.EndPending           = [&] {
        const std::string id = pending;
        pending.clear();
        CBroker::Instance().SetStringSubParameter(kind.sFlyingPath, std::string());
        grant(id);
    };
    p.HasWindow   = [window] { return Interface::HasNewBonusWindow(window); };
    p.GrantNow    = grant;
    // Records the flight in two places: in `pending` for the next tick, and at the flying path in
    // the broker. The pop-up gets level 0, as only trophies use a level.
    p.StartFlight = [&](const std::string& id) {
        CBroker::Instance().SetStringSubParameter(kind.sFlyingPath, id);
        pending = id;
        Interface::FillNewBonusWindow(window, id, 0);
    };
    PresentNextBonus(p);
}
}  // namespace

// Example: an empty queue and "Axe" give "Axe"; adding "Net" then gives "Axe;Net", so the oldest
// entry stays first.
void AppendToBrokerQueue(const char* path, const std::string& entry)
{
    CBroker&    broker = CBroker::Instance();
    std::string queue;
    broker.GetStringSubParameter(path, queue);
    if (!queue.empty()) {
        queue += ';';
    }
    broker.SetStringSubParameter(path, queue + entry);
}

namespace
{
// The spawning and moving flags of all four bonus kinds; CanStartBonusPresentation refuses while
// any one of them is set.
const char* const kBusyFlags[] = {
    "View\\Trophy\\bSpawningATrophy",    "View\\Trophy\\bMovingATrophy2Slot",
    "View\\Collection\\bSpawningItem",   "View\\Collection\\bMovingItem2Slot",
    "View\\Tool\\bSpawningATool",        "View\\Tool\\bMovingATool2Slot",
    "View\\Ability\\bSpawningAnAbility", "View\\Ability\\bMovingAnAbility2Slot",
};

bool AnyBusyFlag()
{
    const CBroker& broker = CBroker::Instance();
    for (const char* flag : kBusyFlags) {
        if (broker.GetBoolSubParameterRet(flag, false)) {
            return true;
        }
    }
    return false;
}
}  // namespace

bool IsBonusPopUpOpen()
{
    return Interface::IsNewBonusWindowOpen(NEW_BONUS_TOOL) || Interface::IsNewBonusWindowOpen(NEW_BONUS_ABILITY) ||
           Interface::IsNewBonusWindowOpen(NEW_BONUS_TROPHY) ||
           Interface::IsNewBonusWindowOpen(NEW_BONUS_COLLECTION_ITEM);
}

// Busy when a flag is set, a pop-up is open, or any queue or flying path holds text; the trophy
// and collection paths come from their managers.
bool IsBonusPresentationBusy()
{
    if (AnyBusyFlag() || IsBonusPopUpOpen()) {
        return true;
    }
    const CBroker& broker = CBroker::Instance();
    for (const char* path : {kNewToolsPath, kFlyingToolPath, kNewAbilitiesPath, kFlyingAbilityPath,
                             CTrophysManager::kQueuePath, CCollectionManager::kQueuePath,
                             CCollectionManager::kFlyingPath}) {
        std::string text;
        if (broker.GetStringSubParameter(path, text) && !text.empty()) {
            return true;
        }
    }
    return false;
}

void UpdateBonusPresentations()
{
    CCollectionManager::Instance().Update();
    CInventoryManager::Instance().Update();
    CTrophysManager::Instance().Update();
}

bool CanStartBonusPresentation()
{
    if (AnyBusyFlag()) {
        return false;
    }
    // An empty active dialog identifier lets the presentation start; otherwise only dialogs
    // outside the list below do.
    const hashstring& active = CFrontendManager::Instance().GetActiveDialogID();
    if (active.str().empty()) {
        return true;
    }
    static const hashstring kBonusDialogs[] = {
        hashstring("Windows\\NewTrophy"),  hashstring("Windows\\NewTool"),
        hashstring("Windows\\NewAbility"), hashstring("Windows\\NewCollectionItem"),
        hashstring("Windows\\TrophyRoom"), hashstring("Windows\\Collection"),
        hashstring("Help"),
    };
    for (const hashstring& dialog : kBonusDialogs) {
        if (active == dialog) {
            return false;
        }
    }
    return true;
}

// The order matters. A flight ends only after its entity has cleared the spawning flag, and that
// grant runs before the checks that can block a new start. So a finished bonus counts even while
// the game is paused or a window is open.
void PresentNextBonus(const tBonusPresenter& p)
{
    // Nothing moves while a movie plays or the front end runs; the queue and any pending flight
    // wait untouched.
    if (IsMovieModeOn() || CFrontendManager::Instance().IsRunning()) {
        return;
    }
    CBroker&    broker = CBroker::Instance();
    std::string queue;
    broker.GetStringSubParameter(p.sQueuePath, queue);
    const bool pending = p.HasPending();
    if (!pending && queue.empty()) {
        return;
    }
    // A set flag means the flight still runs; its pending entry stays until a later tick finds the
    // flag cleared.
    if (broker.GetBoolSubParameterRet(p.sSpawningFlag, false)) {
        return;
    }
    if (pending) {
        p.EndPending();
        Interface::RefreshAllWindows();
    }
    // A pop-up waits for every open window (a talk, the map, the bag): the
    // one-window registry would otherwise close either the pop-up unread or
    // the window the player is using.
    if (queue.empty() || enGameManager::Instance().bGamePaused || !CanStartBonusPresentation() ||
        Interface::IsAnyWindowOpen() || Interface::HasPendingWindow()) {
        return;
    }
    // The missing window is logged once per run of misses: finding the window clears the mark, so
    // a later miss logs again.
    const bool hasWindow = ObtainWindow(p);
    if (hasWindow) {
        *p.pWindowMissingLogged = false;
    } else if (!*p.pWindowMissingLogged) {
        CDebugLog::Instance().LogLevel(0, "%s", p.sNoWindowLine);
        *p.pWindowMissingLogged = true;
    }
    std::vector<std::string> entries;
    SplitStringByChar(queue, ';', entries, false);
    std::string id = entries.empty() ? std::string() : entries.front();
    // A malformed first entry drops the whole queue, not only that entry; with no ParseEntry the
    // entry itself is the identifier.
    if (entries.empty() || (p.ParseEntry && !p.ParseEntry(entries.front(), id))) {
        broker.SetStringSubParameter(p.sQueuePath, std::string());
        return;
    }
    // The first entry is taken off and the rest written back before anything starts, so the same
    // entry is never started twice. Example: "Axe;Net" leaves "Net".
    const std::string entry = entries.front();
    entries.erase(entries.begin());
    JoinStrings(queue, ';', entries);
    broker.SetStringSubParameter(p.sQueuePath, queue);
    // With no window to describe it, the bonus counts as if its flight could
    // not start.
    if (!hasWindow || !gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(id + " SpawnSE"))) {
        p.GrantNow(entry);
        Interface::RefreshAllWindows();
        return;
    }
    // The entry stays pending until a later tick finds the spawning flag cleared.
    p.StartFlight(entry);
}

CToolsManager& CToolsManager::Instance()
{
    static CToolsManager s_instance;
    return s_instance;
}

void CToolsManager::UpdateNewTools()
{
    CInventoryManager& inventory = CInventoryManager::Instance();
    // Granting through AddTool with both `now` and `blink` set makes the tool available and blinks
    // its icon.
    PresentInventoryBonus(
        {kNewToolsPath, "View\\Tool\\bSpawningATool", kFlyingToolPath,
         "CToolsManager: Failed to obtain NewTool window AI.", "NewTool Window"},
        inventory.m_sPendingTool, m_bWindowMissingLogged,
        [&inventory](const std::string& tool) { inventory.AddTool(tool, true, true); }, NEW_BONUS_TOOL);
}

CAbilitiesManager& CAbilitiesManager::Instance()
{
    static CAbilitiesManager s_instance;
    return s_instance;
}

void CAbilitiesManager::UpdateNewAbilities()
{
    CInventoryManager& inventory = CInventoryManager::Instance();
    PresentInventoryBonus(
        {kNewAbilitiesPath, "View\\Ability\\bSpawningAnAbility", kFlyingAbilityPath,
         "CAbilitiesManager: Failed to obtain NewAbility window AI.", "NewAbility Window"},
        inventory.m_sPendingAbility, m_bWindowMissingLogged,
        [&inventory](const std::string& ability) { inventory.AddAbility(ability, true); },
        NEW_BONUS_ABILITY);
}

void CInventoryManager::Update()
{
    CToolsManager::Instance().UpdateNewTools();
    CAbilitiesManager::Instance().UpdateNewAbilities();
}

// Grants at once everything the broker still holds for tools and abilities. The flight comes
// first, then the queue in order. Each path is emptied as it is read, so the presentation finds
// nothing left to start.
void CInventoryManager::CommitPendingToolsAndAbilities()
{
    // A flight of the game left behind must not grant into this one; the
    // restored game's own flights are granted below.
    m_sPendingTool.clear();
    m_sPendingAbility.clear();
    CBroker&                 broker = CBroker::Instance();
    std::vector<std::string> pieces;
    std::string              text;
    const auto takeText = [&](const char* path) {
        text.clear();
        broker.GetStringSubParameter(path, text);
        if (!text.empty()) {
            broker.SetStringSubParameter(path, std::string());
        }
        return !text.empty();
    };
    if (takeText(kFlyingToolPath)) {
        AddTool(text, true, true);
    }
    if (takeText(kNewToolsPath)) {
        SplitStringByChar(text, ';', pieces, false);
        for (const std::string& tool : pieces) {
            AddTool(tool, true, true);
        }
    }
    if (takeText(kFlyingAbilityPath)) {
        AddAbility(text, true);
    }
    if (takeText(kNewAbilitiesPath)) {
        SplitStringByChar(text, ';', pieces, false);
        for (const std::string& ability : pieces) {
            AddAbility(ability, true);
        }
    }
}
