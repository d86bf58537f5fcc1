/*
 * Routes the hero's five magics. Each tick, Update passes the board's messages through
 * ProcessMessage into StartMagic or PreActivateMagic, mirrors the broker's active type into one
 * view flag per magic, and ticks the active magic unless the game is paused. The active type lives
 * only in the broker under kActiveMagicPath, so every method reads it afresh. m_magics holds one
 * object per type at index type minus one. A potion is checked before any magic changes, and it is
 * taken only after the new magic has activated.
 */
#include "Source/Magic/CMagicManager.h"

#include <list>

#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "engine/base/StringUtil.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/sound/CMusicManager.h"

namespace {

constexpr const char kActiveMagicPath[] = "Game\\Magic\\iActiveMagic";
constexpr int32_t    kMagicCount        = 5;
constexpr int32_t    kLargeMessageBox   = 1;

bool IsMagicType(int32_t type)
{
    // Valid types are 1 to 5; callers test for 0 (none) before they call this.
    return type >= 1 && type <= kMagicCount;
}

void LogUnknownType(int32_t type)
{
    CDebugLog::Instance().LogLevel(0, "Unknown magic type met: %i.", type);
}

void SetActiveMagicType(int32_t type)
{
    CBroker::Instance().SetIntSubParameter(kActiveMagicPath, type);
}

// Potions promised to a task stay out of the magic's reach.
int32_t FreePotions(int32_t type)
{
    CInventoryManager& inventory = CInventoryManager::Instance();
    const std::string  potion    = CMagicManager::PotionID(type);
    // Example: 3 held with 2 reserved leaves 1 free; 2 held with 2 reserved leaves 0, which
    // PreActivateMagic refuses.
    return inventory.GetInventoryItemAmount(potion) - inventory.NumItemsReserved(potion);
}

void RefusePotion(const char* step, int32_t type)
{
    CDebugLog::Instance().LogLevel(1, "CMagicManager::%s: Magic%i refused -- no free \"%s\" is held.", step, type,
                                   CMagicManager::PotionID(type).c_str());
    CMusicManager::Instance().PlaySoundByName("error");
}

}  // namespace

CMagicManager& CMagicManager::Instance()
{
    // A function-local static: it is built on the first call and destroyed at program exit.
    static CMagicManager s_manager;
    return s_manager;
}

CMagicManager* MagicManagerInstance()
{
    return &CMagicManager::Instance();
}

CMagicManager::CMagicManager()
{
    // The push order puts type t at index t - 1, which GetMagic relies on.
    m_magics.push_back(std::make_unique<CMagic1>());
    m_magics.push_back(std::make_unique<CMagic2>());
    m_magics.push_back(std::make_unique<CMagic3>());
    m_magics.push_back(std::make_unique<CMagic4>());
    m_magics.push_back(std::make_unique<CMagic5>());
}

std::string CMagicManager::PotionID(int32_t type)
{
    return FormatString("Magic Potion %i", type);
}

CMagicBase* CMagicManager::GetMagic(int32_t type) const
{
    if (!IsMagicType(type)) {
        LogUnknownType(type);
        return nullptr;
    }
    // The range check above keeps the index within 0 to 4.
    return m_magics[static_cast<size_t>(type - 1)].get();
}

int32_t CMagicManager::GetActiveMagicType() const
{
    return CBroker::Instance().GetIntSubParameterRet(kActiveMagicPath, 0);
}

void CMagicManager::Update()
{
    // The board hands out one message a tick, so magic messages posted
    // together act on consecutive ticks.
    const std::list<tMessage> messages = CMessagesBroker::Instance().GetCurrentMessages();
    for (const tMessage& message : messages) {
        // A refusal ends the loop, so the messages after it in this tick's list are not processed.
        if (!ProcessMessage(message)) {
            break;
        }
    }

    int32_t active = GetActiveMagicType();
    // Any value outside 0 to 5 is cleared to 0 before the flags are written, so no flag is set for
    // it.
    if (active != 0 && !IsMagicType(active)) {
        // Written by a script or a damaged save: no magic can run on it.
        LogUnknownType(active);
        SetActiveMagicType(0);
        active = 0;
    }
    CBroker& broker = CBroker::Instance();
    for (int32_t i = 1; i <= kMagicCount; ++i) {
        // At most one flag is true, and none when the active type is 0; this runs even while the
        // game is paused.
        broker.SetBoolSubParameter(FormatString("View\\Magic\\bMagic%iActive", i), i == active);
    }

    if (gaGameManager::Instance().bGamePaused) {
        return;
    }
    active = GetActiveMagicType();
    if (active > 0) {
        if (CMagicBase* magic = GetMagic(active)) {
            magic->Update();
        }
    }
}

bool CMagicManager::ProcessMessage(const tMessage& message)
{
    // Any letter case of "true" counts, e.g. "TRUE", and means pay with a potion.
    const bool usePotion = EqualsNoCaseAscii(message.sArgument, "true");
    if (message.iID >= MSG_START_MAGIC_1 && message.iID <= MSG_START_MAGIC_5) {
        // The range check treats the five start IDs as consecutive, so MSG_START_MAGIC_1 gives
        // type 1 and MSG_START_MAGIC_5 gives 5.
        const int32_t type = message.iID - (MSG_START_MAGIC_1 - 1);
        if (usePotion && RefuseReservedPotion(type)) {
            return false;
        }
        StartMagic(type, usePotion);
        return true;
    }
    // Only the fifth magic has a pre-activation message; other IDs are ignored and let the loop go
    // on.
    if (message.iID == MSG_PREACTIVATE_MAGIC_5) {
        if (usePotion && RefuseReservedPotion(5)) {
            return false;
        }
        PreActivateMagic(5, usePotion);
    }
    return true;
}

bool CMagicManager::RefuseReservedPotion(int32_t type)
{
    CInventoryManager& inventory = CInventoryManager::Instance();
    const std::string  potion    = PotionID(type);
    const int32_t      reserved  = inventory.NumItemsReserved(potion);
    // Refuses only when some potions are reserved and none are left over. With 2 held and 2
    // reserved it refuses; with 3 held and 2 reserved, or with none reserved, it passes.
    if (reserved <= 0 || inventory.GetInventoryItemAmount(potion) > reserved) {
        return false;
    }
    CMusicManager::Instance().PlaySoundByName("error");
    Interface::SpawnMessageBox(CLocalisation::Instance().TranslateString("inv_reserved_eat"), "", "", kLargeMessageBox);
    return true;
}

void CMagicManager::TakePotion(int32_t type)
{
    // Windows are refreshed only when the removal succeeded.
    if (CInventoryManager::Instance().RemoveItemFromInventory(PotionID(type), 1, true)) {
        Interface::RefreshAllWindows();
    }
}

void CMagicManager::StartMagic(int32_t type, bool usePotion)
{
    CMagicBase* const magic = GetMagic(type);
    if (!magic) {
        return;
    }
    // Unlike PreActivateMagic, this tests the held amount whether reserved or not; reservations
    // are checked only on the message path.
    if (usePotion && CInventoryManager::Instance().GetInventoryItemAmount(PotionID(type)) <= 0) {
        RefusePotion("StartMagic", type);
        return;
    }
    // The running magic is ended before the new one activates. A type that is already active is
    // ended and started again.
    const int32_t active = GetActiveMagicType();
    if (active > 0) {
        if (CMagicBase* current = GetMagic(active)) {
            if (!current->Deactivating()) {
                CDebugLog::Instance().LogLevel(0, "Failed to deactivate magic %i", active);
                return;
            }
            SetActiveMagicType(0);
        }
    }
    // If activation fails after the old magic ended, the active type stays 0 and no potion is
    // taken.
    if (!magic->Activating()) {
        return;
    }
    SetActiveMagicType(type);
    if (usePotion) {
        TakePotion(type);
    }
}

void CMagicManager::PreActivateMagic(int32_t type, bool usePotion)
{
    CMagicBase* const magic = GetMagic(type);
    // A magic without a pre-activation step ignores the call, potion or not.
    if (!magic || !magic->HasPreActivation()) {
        return;
    }
    // The potion is paid when the magic starts; here it only has to be there.
    if (usePotion && FreePotions(type) <= 0) {
        RefusePotion("PreActivateMagic", type);
        return;
    }
    magic->PreActivating();
}

bool CMagicManager::ForcedlyStopAllMagic()
{
    const int32_t active = GetActiveMagicType();
    if (active == 0) {
        return true;
    }
    CMagicBase* const magic = GetMagic(active);
    if (!magic) {
        // Nothing of that type can be running; the value goes.
        SetActiveMagicType(0);
        return true;
    }
    // On failure the active type is left as it is, so a later call can try again.
    if (!magic->Deactivating()) {
        CDebugLog::Instance().LogLevel(0, "Failed to deactivate magic %i", active);
        return false;
    }
    SetActiveMagicType(0);
    return true;
}
