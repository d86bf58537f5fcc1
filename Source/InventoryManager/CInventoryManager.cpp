/*
 * Keeps the player's bag, money, story items, item reserve, recipes, tools and abilities as values
 * in the broker, so every call reads and writes broker nodes rather than fields. The bag is a
 * branch of "SlotN" children, each holding an item identifier and an amount. The walks treat the
 * slots from the first up to the first free one as the occupied run. CompactSlots keeps that run
 * free of gaps by merging stacks toward the front. Adding an item routes it by its asset flags to
 * the collection, the money, the story slots or the bag. Tools and abilities not granted at once
 * are queued for the bonus presentation.
 */
#include "Source/InventoryManager/CInventoryManager.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "Source/Collection/CCollectionManager.h"
#include "Source/InventoryManager/CBonusPresentation.h"
#include "Source/GameAssets/CGameAssets.h"
#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "Source/Trophys/CTrophysManager.h"
#include "engine/base/MathTypes.h"
#include "engine/base/StringUtil.h"
#include "engine/broker/CBroker.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"

namespace
{
// Walked on nearly every call, so split once.
const CBrokerPath kSlotsPath("Game\\Inventory\\Slots\\");
// Story items have their own slot branch, counted by kNumScenarioSlots rather than by a broker
// value.
const CBrokerPath kScenarioSlotsPath("Game\\ScenarioInventory\\Slots\\");
const CBrokerPath kReservePath("Game\\Inventory\\sReserve");

const char* const kNumSlotsPath = "Game\\Inventory\\iNumSlots";
const char* const kSlotCapacityPath = "Game\\Inventory\\iSlotCapacity";
const char* const kMoneyPath = "Game\\iMoney";
const char* const kNewToolsPath = "Game\\Tools\\sGotNewTools";
const char* const kNewAbilitiesPath = "Game\\Abilities\\sGotNewAbilities";

// Slot numbers a bag may plausibly have; others are interned at each call.
constexpr size_t kMaxCachedSlotNames = 1024;

const hashstring kItemID("sItemID");
const hashstring kAmount("iAmount");
const hashstring kRecipe("sRecipe");
const hashstring kLevel("iLevel");

CBroker& Broker()
{
    return CBroker::Instance();
}

const CGameAssets::tItem* FindItem(const std::string& id)
{
    return CGameAssets::Instance().FindItem(hashstring(id));
}

// "Slot%i", interned once per number.
const hashstring& SlotName(int32_t number)
{
    static std::vector<hashstring> s_names;
    // Negative numbers read as 0 and name "Slot0". Numbers under 1024 are formatted once and kept;
    // the cache grows up to the asked number on first use.
    const size_t index = size_t(std::max(number, 0));
    while (s_names.size() <= index && s_names.size() < kMaxCachedSlotNames) {
        s_names.emplace_back(FormatString("Slot%zu", s_names.size()));
    }
    if (index < s_names.size()) {
        return s_names[index];
    }
    // Past the cache, one shared object is overwritten on each such call, so the returned
    // reference holds only until the next uncached call.
    static hashstring s_other;
    s_other = hashstring(FormatString("Slot%i", number));
    return s_other;
}

// A slot as the walks see it: an absent identifier is a free slot and an
// absent amount 0.
struct tSlot
{
    std::string sItemID;
    int32_t     iAmount = 0;
};

tSlot ReadSlot(const enXml& slot)
{
    // Absent fields leave the defaults: an empty identifier and 0.
    tSlot value;
    slot.GetStringSubParameter(kItemID, value.sItemID);
    slot.GetIntSubParameter(kAmount, value.iAmount);
    return value;
}

void WriteSlot(enXml& slot, const tSlot& value)
{
    slot.SetStringSubParameter(kItemID, value.sItemID);
    slot.SetIntSubParameter(kAmount, value.iAmount);
}

const std::string& HeldItem(const enXml& slot)
{
    // The reference is the broker's text, or this empty static when the slot has none.
    static const std::string s_none;
    return slot.GetStringSubParameterRet(kItemID, s_none);
}

// A slot is free when it has no identifier, whatever its amount says.
bool IsFree(const enXml& slot)
{
    return HeldItem(slot).empty();
}

// Visits the occupied run of a slots branch: the children from the first up
// to the first free one. `visit` returns false to stop.
template <class tBranch, class tVisit>
void ForEachOccupied(tBranch* branch, tVisit visit)
{
    // A null branch visits nothing; the walk follows child order, not slot numbers.
    for (auto* slot = branch ? branch->GetFirstChild() : nullptr; slot && !IsFree(*slot); slot = slot->GetNext()) {
        if (!visit(*slot)) {
            return;
        }
    }
}

enXml& FindOrAddChild(enXml& parent, const hashstring& tag)
{
    // Finds the child named `tag`, adding it when absent.
    enXml* child = parent.FindChild(tag);
    return child ? *child : *parent.AddChild(tag);
}

int32_t Saturate(int64_t value)
{
    // Clamps a 64-bit value into the int32_t range, e.g. 3000000000 becomes 2147483647; used
    // wherever sums or parsed numbers could overflow.
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
}

// Appends to a ";"-joined queue in the broker.
std::string ToolPath(const std::string& id, const char* leaf)
{
    // Builds the broker path of one field of a tool: "Axe" and "iLevel" give
    // Game\Tools\Axe\iLevel.
    return "Game\\Tools\\" + id + "\\" + leaf;
}

std::string AbilityPath(const std::string& id)
{
    return "Game\\Abilities\\" + id + "\\bAvailable";
}

// ---- the reserve's text: "id,amount;id,amount" ----

// A decimal number as a text stream reads one: leading blanks skipped, a
// sign, digits up to the first other character; no number gives 0.
int32_t ReadReserveAmount(const std::string& text)
{
    // Example: " 12x" reads 12, "-5" reads -5, "x" reads 0; values beyond int32_t are clamped by
    // Saturate.
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    return end == text.c_str() ? 0 : Saturate(value);
}

struct tReserve
{
    std::vector<std::string> entries;   // the non-empty pieces between ";"
};

tReserve ReadReserve()
{
    tReserve reserve;
    std::string text;
    Broker().GetStringSubParameter(kReservePath, text);
    SplitStringByChar(text, ';', reserve.entries, true);
    return reserve;
}

// The first entry that counts for the identifier (exactly two fields, the
// first equal to it), or -1; `amount` is its second field read.
int FindReservation(const tReserve& reserve, const std::string& id, int32_t& amount)
{
    std::vector<std::string> fields;
    // Entries with another count of fields are passed over, so "Apple,3,1" never matches; the
    // first matching entry wins over later duplicates.
    for (size_t i = 0; i < reserve.entries.size(); ++i) {
        SplitStringByChar(reserve.entries[i], ',', fields, true);
        if (fields.size() == 2 && fields[0] == id) {
            amount = ReadReserveAmount(fields[1]);
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The list of a recipe: its branch, with a trailing separator.
const char* RecipeBranch(bool magic)
{
    return magic ? "Game\\MagicRecipes\\" : "Game\\Recipes\\";
}
}  // namespace

void SplitStringByChar(const std::string& text, char separator, std::vector<std::string>& pieces, bool dropEmpty)
{
    SplitString(text, std::string(1, separator), pieces, dropEmpty);
}

void JoinStrings(std::string& text, char separator, const std::vector<std::string>& pieces)
{
    // Clears `text` first, so an empty list gives an empty text; {"a","b"} with ';' gives "a;b".
    text.clear();
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i != 0) {
            text += separator;
        }
        text += pieces[i];
    }
}

CInventoryManager& CInventoryManager::Instance()
{
    static CInventoryManager s_instance;
    return s_instance;
}

// ---- the bag and money ----

bool CInventoryManager::AddItemToInventory(const std::string& id, int32_t amount, bool showPopUp, bool takeBack)
{
    // Adding nothing is reported as failure, without a log.
    if (amount == 0) {
        return false;
    }
    CDebugLog& log = CDebugLog::Instance();
    if (amount < 0) {
        // A negative amount would run the placement backwards and empty stacks.
        log.LogLevel(1, "CInventoryManager::AddItemToInventory: refused to add %i of \"%s\".", amount, id.c_str());
        return false;
    }
    const CGameAssets::tItem* item = FindItem(id);
    if (!item) {
        log.Log("CInventoryManager: Unknown Item ID met: \"%s\". (trying to add)", id.c_str());
        return false;
    }
    // Hidden items never show a pop-up, whatever the caller asked.
    if (item->bHidden) {
        showPopUp = false;
    }
    // Collection items go to the collection manager whatever the amount.
    if (item->bCollectionItem) {
        return CCollectionManager::Instance().AddItem(id);
    }
    // Pearls are money, not bag contents: the whole amount is added to the money.
    if (id == "Pearl") {
        AddMoney(amount);
        if (showPopUp) {
            SpawnItemInformer(id, amount);
        }
        return true;
    }
    // Story items take one story slot each; the amount is not used.
    if (item->bScenario) {
        return AddItemToScenarioInventory(id, showPopUp);
    }

    const int32_t slotCount = GetNumSlots();
    const int32_t capacity = GetSlotCapacity();
    enXml* slots = Broker().FindPathNode(kSlotsPath, true);
    int32_t rest = amount;
    int32_t next = 1;   // the number of the first free slot once the top-up is done
    // Without a bag level nothing fits; filling would write slots of 0 units.
    if (capacity >= 1) {
        // Tops up stacks of the same item in the occupied run first, counting that run in `next`.
        // Example with capacity 20 and four slots: Slot1 holds Apple 15, Slot2 Nut 5. Adding 30
        // Apple puts 5 into Slot1, leaving rest 25. The walk stops at the free Slot3 with next 3.
        // The loop below then writes Apple 20 to Slot3 and Apple 5 to Slot4.
        ForEachOccupied(slots, [&](enXml& slot) {
            ++next;
            tSlot value = ReadSlot(slot);
            // A stack above the capacity (the capacity fell) is left as it is.
            const int32_t put = std::min(rest, std::max(0, capacity - value.iAmount));
            if (value.sItemID == id && put > 0) {
                value.iAmount += put;
                rest -= put;
                WriteSlot(slot, value);
            }
            return rest > 0;
        });
        // Runs from the first free slot number up to the bag's slot count, creating missing
        // children.
        for (; rest > 0 && next <= slotCount; ++next) {
            enXml& slot = FindOrAddChild(*slots, SlotName(next));
            // A slot after an uncompacted gap may hold another stack: that one
            // is passed over, not overwritten.
            if (!IsFree(slot)) {
                continue;
            }
            const int32_t put = std::min(rest, capacity);
            WriteSlot(slot, tSlot{id, put});
            rest -= put;
        }
    }
    if (rest == 0) {
        if (showPopUp) {
            SpawnItemInformer(id, amount);
        }
        return true;
    }
    const int32_t placed = amount - rest;
    // With `takeBack`, a partial placement is undone through RemoveItemFromInventory, which also
    // compacts, so the call is all or nothing. Otherwise the placed part stays and only it is
    // announced. Either way, false says not everything fit.
    if (takeBack) {
        if (placed > 0) {
            RemoveItemFromInventory(id, placed, false);
        }
    } else if (placed > 0 && showPopUp) {
        SpawnItemInformer(id, placed);
    }
    return false;
}

bool CInventoryManager::RemoveItemFromInventory(const std::string& id, int32_t amount, bool showPopUp)
{
    if (amount == 0) {
        return false;
    }
    CDebugLog& log = CDebugLog::Instance();
    if (amount < 0) {
        log.LogLevel(1, "CInventoryManager::RemoveItemFromInventory: refused to remove %i of \"%s\".", amount,
                     id.c_str());
        return false;
    }
    const CGameAssets::tItem* item = FindItem(id);
    // An unknown identifier is logged but is still looked for in the bag slots; only a known story
    // item goes elsewhere.
    if (!item) {
        log.Log("CInventoryManager: Unknown Item ID met: \"%s\".", id.c_str());
    } else if (item->bScenario) {
        return RemoveItemFromScenarioInventory(id);
    }
    // No bag branch means nothing to remove; the branch is not created here.
    enXml* slots = Broker().FindPathNode(kSlotsPath, false);
    if (!slots) {
        return false;
    }
    int32_t rest = amount;
    // Takes from stacks in slot order. An emptied stack loses its identifier and becomes a free
    // slot. CompactSlots then closes that gap, so the occupied run stays whole for later walks.
    ForEachOccupied(slots, [&](enXml& slot) {
        tSlot value = ReadSlot(slot);
        if (value.sItemID == id) {
            const int32_t take = std::min(rest, value.iAmount);
            value.iAmount -= take;
            rest -= take;
            if (value.iAmount == 0) {
                value.sItemID.clear();
            }
            WriteSlot(slot, value);
        }
        return rest > 0;
    });
    CompactSlots();
    if (rest == 0) {
        if (showPopUp) {
            SpawnItemInformer(id, -amount);
        }
        return true;
    }
    // A partial removal keeps what it took: the units are not put back.
    const int32_t taken = amount - rest;
    log.LogLevel(1,
                 "CInventoryManager::RemoveItemFromInventory. Trying to remove more items than inventory contains. "
                 "sItemID=\"%s\", iAmountToRemove=%i, iRemovedAmount=%i.",
                 id.c_str(), amount, taken);
    // Nothing taken is no loss to announce.
    if (showPopUp && taken > 0) {
        SpawnItemInformer(id, -taken);
    }
    return false;
}

int32_t CInventoryManager::GetInventoryItemAmount(const std::string& id)
{
    const CGameAssets::tItem* item = FindItem(id);
    // Collection and story items count 1 when held and 0 otherwise; an unknown identifier is
    // logged and then counted in the bag like any other.
    if (item && item->bCollectionItem) {
        return CCollectionManager::Instance().HasItem(id) ? 1 : 0;
    }
    if (!item) {
        CDebugLog::Instance().Log("CInventoryManager: Unknown Item ID met: \"%s\".", id.c_str());
    } else if (item->bScenario) {
        return IsInScenarioInventory(id) ? 1 : 0;
    }
    int64_t total = 0;
    ForEachOccupied(Broker().FindPathNode(kSlotsPath), [&](const enXml& slot) {
        const tSlot value = ReadSlot(slot);
        if (value.sItemID == id) {
            total += value.iAmount;
        }
        return true;
    });
    return Saturate(total);
}

int32_t CInventoryManager::HowMuchCanBeAdded(const std::string& id)
{
    // Compacts first so every stack lies inside the occupied run that the walk sees.
    CompactSlots();
    const int64_t slotCount = GetNumSlots();
    const int64_t capacity = GetSlotCapacity();
    int64_t next = 1;
    int64_t room = 0;
    // Room is the free space in stacks of this item plus a full capacity for each slot after the
    // run. Example: five slots of 20 holding Apple 15 and Nut 20 give room 5 and next 3. The three
    // free slots add 60, so the answer is 65.
    ForEachOccupied(Broker().FindPathNode(kSlotsPath, true), [&](const enXml& slot) {
        ++next;
        const tSlot value = ReadSlot(slot);
        if (value.sItemID == id) {
            room += std::max<int64_t>(0, capacity - value.iAmount);
        }
        return true;
    });
    // More occupied slots than the bag has (it shrank) leave no free one.
    return Saturate(std::max<int64_t>(0, slotCount - next + 1) * std::max<int64_t>(0, capacity) + room);
}

void CInventoryManager::CompactSlots()
{
    // Story slots are compacted on every call, even when the bag itself is left alone.
    CompactScenarioSlots();
    enXml* slots = Broker().FindPathNode(kSlotsPath, false);
    const int32_t slotCount = GetNumSlots();
    const int32_t capacity = GetSlotCapacity();
    // One slot or fewer, or no capacity, leaves nothing to merge.
    if (!slots || slotCount <= 1 || capacity <= 0) {
        return;
    }
    // The slots by number, read once: the moves below work on the values and
    // write back only what changed. Slots end at the first missing number.
    struct tEntry
    {
        enXml* slot = nullptr;
        tSlot  value;
        bool   changed = false;
    };
    std::vector<tEntry> entries;
    for (int32_t number = 1; number <= slotCount; ++number) {
        enXml* slot = slots->FindChild(SlotName(number));
        if (!slot) {
            break;
        }
        entries.push_back(tEntry{slot, ReadSlot(*slot), false});
    }
    const size_t present = entries.size();
    size_t i = 0;
    // Slot i pulls from the first later stack it can take, any stack when it is empty or the same
    // item otherwise, until it is full or nothing fits. An empty slot that finds nothing ends the
    // pass, as nothing stands after it. Example with capacity 20: Apple 15, free, Apple 10, Nut 4
    // becomes Apple 20, Apple 5, Nut 4, free.
    while (i + 1 < size_t(slotCount) && i < present) {
        tSlot& into = entries[i].value;
        // A slot without an identifier counts as empty whatever its amount says.
        if (into.sItemID.empty()) {
            into.iAmount = 0;
        }
        // A stack at or above the capacity takes nothing more.
        if (into.iAmount >= capacity) {
            ++i;
            continue;
        }
        bool moved = false;
        for (size_t j = i + 1; j < present; ++j) {
            tSlot& from = entries[j].value;
            if (from.sItemID.empty() || from.iAmount <= 0 || (into.iAmount != 0 && from.sItemID != into.sItemID)) {
                continue;
            }
            const int32_t move = std::min(capacity - into.iAmount, from.iAmount);
            into.iAmount += move;
            from.iAmount -= move;
            into.sItemID = from.sItemID;
            if (from.iAmount == 0) {
                from.sItemID.clear();
            }
            // Both entries are marked, so only slots that changed are written back.
            entries[i].changed = entries[j].changed = true;
            moved = true;
            break;
        }
        if (moved) {
            continue;
        }
        if (into.iAmount == 0) {
            break;
        }
        ++i;
    }
    // Each changed slot is written with both its identifier and its amount.
    for (const tEntry& entry : entries) {
        if (entry.changed) {
            WriteSlot(*entry.slot, entry.value);
        }
    }
}

int32_t CInventoryManager::GetNumSlots() const
{
    // 0 until a bag level has written it.
    return Broker().GetIntSubParameterRet(kNumSlotsPath, 0);
}

int32_t CInventoryManager::GetSlotCapacity() const
{
    return Broker().GetIntSubParameterRet(kSlotCapacityPath, 0);
}

bool CInventoryManager::GetSlotItem(int32_t number, std::string& id, int32_t& amount) const
{
    // Numbers above the slot count fail even when a child of that name exists. A found slot fills
    // `id` and `amount` either way, but counts only with an identifier and at least 1 unit.
    if (number > GetNumSlots()) {
        return false;
    }
    const enXml* slots = Broker().FindPathNode(kSlotsPath);
    const enXml* slot = slots ? slots->FindChild(SlotName(number)) : nullptr;
    if (!slot) {
        return false;
    }
    id.clear();
    amount = 0;
    slot->GetStringSubParameter(kItemID, id);
    slot->GetIntSubParameter(kAmount, amount);
    return !id.empty() && amount >= 1;
}

bool CInventoryManager::HaveSomethingToEat() const
{
    const enXml* slots = Broker().FindPathNode(kSlotsPath);
    // Walks children in order and stops at the first free or empty slot, where the occupied run
    // ends. It is true at the first edible item with energy above 0.
    for (const enXml* slot = slots ? slots->GetFirstChild() : nullptr; slot; slot = slot->GetNext()) {
        const tSlot value = ReadSlot(*slot);
        if (value.sItemID.empty() || value.iAmount < 1) {
            return false;
        }
        const CGameAssets::tItem* item = FindItem(value.sItemID);
        if (item && item->bCanEat && item->iEnergy > 0) {
            return true;
        }
    }
    return false;
}

void CInventoryManager::SpawnItemInformer(const std::string& id, int32_t amount) const
{
    // Nothing is queued without a live game logic.
    CAIGameLogic* logic = CAIGameLogic::GetLiveInstance();
    if (!logic) {
        return;
    }
    const std::string& name = CLocalisation::Instance().TranslateString(id);
    // Example for a translated name "Apple": 3 gives "+3 Apple", -2 gives "-2 Apple", 0 gives
    // "Apple". Removals are queued with no identifier.
    const std::string text =
        amount == 0 ? name : std::string(amount > 0 ? "+" : "") + std::to_string(amount) + " " + name;
    logic->QueueInformer(amount >= 0 ? id : std::string(), text);
}

void CInventoryManager::AddMoney(int32_t amount)
{
    // Adds through the broker, then lets the trophies check the money total.
    Broker().AddIntSubParameter(kMoneyPath, amount, 0);
    CTrophysManager::Instance().CheckPearlerTrophy();
}

int32_t CInventoryManager::GetMoneyAmount() const
{
    return Broker().GetIntSubParameterRet(kMoneyPath, 0);
}

void CInventoryManager::SetMoneyAmount(int32_t amount)
{
    // Unlike AddMoney, sets the value without the trophy check.
    Broker().SetIntSubParameter(kMoneyPath, amount);
}

// ---- story items ----

bool CInventoryManager::AddItemToScenarioInventory(const std::string& id, bool showPopUp)
{
    CDebugLog& log = CDebugLog::Instance();
    enXml* slots = Broker().FindPathNode(kScenarioSlotsPath, true);
    // Fills the first story slot with no identifier, creating missing slots up to
    // kNumScenarioSlots. A slot already holding the item is only logged and the walk goes on, so a
    // duplicate still takes a free slot.
    for (int32_t number = 1; number <= kNumScenarioSlots; ++number) {
        enXml& slot = FindOrAddChild(*slots, SlotName(number));
        std::string held;
        slot.GetStringSubParameter(kItemID, held);
        if (held.empty()) {
            slot.SetStringSubParameter(kItemID, id);
            if (showPopUp) {
                SpawnItemInformer(id, 0);
            }
            return true;
        }
        if (held == id) {
            log.LogLevel(2,
                         "CInventoryManager::AddItemToScenarioInventory: Warning! Trying to add scenario inventory "
                         "item which is already exists in the inventory slots: \"%s\"",
                         id.c_str());
        }
    }
    log.Log("CInventoryManager::AddItemToScenarioInventory: Not enough free slots!\nKick Pelvor to make scenario "
            "inventory expandable. =)");
    return false;
}

bool CInventoryManager::RemoveItemFromScenarioInventory(const std::string& id)
{
    enXml* slots = Broker().FindPathNode(kScenarioSlotsPath, true);
    bool removed = false;
    // Only the first slot holding the item is cleared; the walk stops there.
    ForEachOccupied(slots, [&](enXml& slot) {
        if (HeldItem(slot) == id) {
            slot.SetStringSubParameter(kItemID, std::string());
            removed = true;
        }
        return !removed;
    });
    if (!removed) {
        CDebugLog::Instance().LogLevel(1,
                                       "CInventoryManager::RemoveItemFromScenarioInventory. Trying to remove item "
                                       "which is not placed to inventory. sItemID=\"%s\".",
                                       id.c_str());
        return false;
    }
    // Compacts so the freed slot does not end the occupied run early.
    CompactScenarioSlots();
    return true;
}

bool CInventoryManager::IsInScenarioInventory(const std::string& id) const
{
    bool found = false;
    ForEachOccupied(Broker().FindPathNode(kScenarioSlotsPath), [&](const enXml& slot) {
        // `found` is reassigned at each slot, and the walk stops as soon as it is true.
        found = HeldItem(slot) == id;
        return !found;
    });
    return found;
}

void CInventoryManager::CompactScenarioSlots()
{
    enXml* slots = Broker().FindPathNode(kScenarioSlotsPath, false);
    if (!slots) {
        return;
    }
    // Each free slot takes the first occupied slot after it, so items keep their order and move
    // up. Example: A, free, free, B becomes A, B, free, free. A missing slot number ends the work.
    for (int32_t i = 1; i < kNumScenarioSlots; ++i) {
        enXml* target = slots->FindChild(SlotName(i));
        if (!target) {
            return;
        }
        if (!IsFree(*target)) {
            continue;
        }
        for (int32_t j = i + 1; j <= kNumScenarioSlots; ++j) {
            enXml* source = slots->FindChild(SlotName(j));
            if (!source) {
                break;
            }
            if (IsFree(*source)) {
                continue;
            }
            target->SetStringSubParameter(kItemID, HeldItem(*source));
            source->SetStringSubParameter(kItemID, std::string());
            break;
        }
    }
}

bool CInventoryManager::GetScenarioSlotItem(int32_t number, std::string& id) const
{
    // Story slots store only an identifier; a slot counts when that identifier is not empty.
    if (number > kNumScenarioSlots) {
        return false;
    }
    const enXml* slots = Broker().FindPathNode(kScenarioSlotsPath);
    const enXml* slot = slots ? slots->FindChild(SlotName(number)) : nullptr;
    if (!slot) {
        return false;
    }
    id.clear();
    slot->GetStringSubParameter(kItemID, id);
    return !id.empty();
}

// ---- the item reserve ----

void CInventoryManager::ReserveInventoryItems(const std::string& id, int32_t change)
{
    // The reserve counts units kept back per item in the text "id,amount;id,amount". Example with
    // "Apple,3;Nut,2": a change of -3 for Apple reaches 0 and drops the entry, leaving "Nut,2". A
    // change of 2 instead gives "Apple,5". A new item with a negative change is logged, and
    // nothing is written.
    CDebugLog& log = CDebugLog::Instance();
    if (change == 0) {
        log.Log("CInventoryManager::ReserveInventoryItems(\"%s\",%i): how can we reserve 0 items?", id.c_str(), 0);
        return;
    }
    tReserve reserve = ReadReserve();
    int32_t held = 0;
    const int found = FindReservation(reserve, id, held);
    if (found >= 0) {
        // Summed in 64 bits and clamped, so a large change cannot wrap.
        const int32_t result = Saturate(int64_t(held) + change);
        if (result > 0) {
            reserve.entries[size_t(found)] = id + "," + std::to_string(result);
        } else {
            if (result < 0) {
                log.Log("CInventoryManager::ReserveInventoryItems(\"%s\",%i): trying to reserve %i items as a result.",
                        id.c_str(), change, result);
            }
            // A result of zero or below removes the entry; below zero is also logged.
            reserve.entries.erase(reserve.entries.begin() + found);
        }
    } else if (change > 0) {
        reserve.entries.push_back(id + "," + std::to_string(change));
    } else {
        log.Log("CInventoryManager::ReserveInventoryItems(\"%s\",%i): trying to reserve %i items as a result.",
                id.c_str(), change, change);
        return;
    }
    std::string text;
    JoinStrings(text, ';', reserve.entries);
    Broker().SetStringSubParameter(kReservePath, text);
}

int32_t CInventoryManager::NumItemsReserved(const std::string& id) const
{
    int32_t amount = 0;
    // 0 both when the item has no entry and when its entry reads 0.
    return FindReservation(ReadReserve(), id, amount) >= 0 ? amount : 0;
}

void CInventoryManager::ClearInventoryItemsReserve(const std::string& id)
{
    // An empty identifier clears every reservation at once.
    if (id.empty()) {
        Broker().SetStringSubParameter(kReservePath, std::string());
        return;
    }
    // Subtracts the whole current count; with nothing reserved the change is 0, which
    // ReserveInventoryItems logs and otherwise ignores.
    ReserveInventoryItems(id, Saturate(-int64_t(NumItemsReserved(id))));
}

// ---- recipes ----

int32_t CInventoryManager::GetNumRecipes(bool magic) const
{
    // Reads iNumSlots under the plain or the magic recipe branch.
    return Broker().GetIntSubParameterRet(std::string(RecipeBranch(magic)) + "iNumSlots", 0);
}

void CInventoryManager::AddRecipe(const std::string& id, bool quietWhenKnown)
{
    const CGameAssets::tRecipe* recipe = CGameAssets::Instance().FindRecipe(hashstring(id));
    if (!recipe) {
        CDebugLog::Instance().LogLevel(2, "Trying to add recipe with unknown ID: \"%s\". Skipping.", id.c_str());
        return;
    }
    CBroker& broker = Broker();
    // Magic recipes keep their own list, picked by the recipe's flag.
    const std::string branch = RecipeBranch(recipe->bMagic);
    const int32_t count = broker.GetIntSubParameterRet(branch + "iNumSlots", 0);
    const enXml* slots = broker.FindNode(branch + "Slots", true);
    int32_t next = 1;
    // `next` ends as the child count plus one, the number the new slot gets; a recipe already in
    // the list ends the call with no change.
    for (const enXml* slot = slots->GetFirstChild(); slot; slot = slot->GetNext(), ++next) {
        std::string known;
        if (slot->GetStringSubParameter(kRecipe, known) && known == id) {
            if (!quietWhenKnown) {
                CDebugLog::Instance().LogLevel(
                    2, "Trying to add recipe which is already exists in the list: \"%s\". Skipping.", id.c_str());
            }
            return;
        }
    }
    // Raises the stored count, selects the new slot and sets the list's scroll bar to 100, then
    // queues the informer.
    broker.SetIntSubParameter(branch + "iNumSlots", Saturate(int64_t(count) + 1));
    broker.SetStringSubParameter(branch + "Slots\\" + FormatString("Slot%i\\sRecipe", next), id);
    broker.SetIntSubParameter(branch + "iSelection", next);
    broker.SetFloatSubParameter(recipe->bMagic ? "Windows\\MagicRecipeList\\ScrollBarVert"
                                               : "Windows\\RecipeList\\ScrollBarVert",
                                100.0f);
    SpawnRecipeInformer(id);
}

bool CInventoryManager::IsRecipeAvailable(const std::string& id)
{
    const CGameAssets::tRecipe* recipe = CGameAssets::Instance().FindRecipe(hashstring(id));
    if (!recipe) {
        return false;
    }
    // Looks only in the list that the recipe's magic flag picks; an unknown recipe is never
    // available.
    const enXml* slots = Broker().FindNode(std::string(RecipeBranch(recipe->bMagic)) + "Slots", true);
    for (const enXml* slot = slots->GetFirstChild(); slot; slot = slot->GetNext()) {
        std::string known;
        if (slot->GetStringSubParameter(kRecipe, known) && known == id) {
            return true;
        }
    }
    return false;
}

void CInventoryManager::SpawnRecipeInformer(const std::string& id) const
{
    // The informer text is the "pop_gotrecipe" translation given the translated name of the item
    // the recipe makes; nothing is queued without a live game logic.
    CAIGameLogic* logic = CAIGameLogic::GetLiveInstance();
    if (!logic) {
        return;
    }
    const CGameAssets::tRecipe* recipe = CGameAssets::Instance().FindRecipe(hashstring(id));
    if (!recipe) {
        CDebugLog::LogLevelAt(tSourceLocation{__FILE__, __LINE__}, 0,
                              "CInventoryManager::SpawnRecipeInformer: Unknown sRecipeID! (%s)", id.c_str());
        return;
    }
    CLocalisation& localisation = CLocalisation::Instance();
    const std::string& made = localisation.TranslateString(recipe->sItemID.str());
    logic->QueueInformer(id, localisation.FormatTranslation("pop_gotrecipe", {CLocalisation::TextArgument(made)}));
}

// ---- tools and abilities ----

bool CInventoryManager::AddTool(const std::string& id, bool now, bool blink)
{
    CDebugLog& log = CDebugLog::Instance();
    // An owned tool is refused with a log, as is an identifier the assets do not know.
    if (IsToolAvailable(id)) {
        log.LogLevel(2, "Trying to add tool which is already exists: \"%s\". Skipping.", id.c_str());
        return false;
    }
    const hashstring tool(id);
    if (!CGameAssets::Instance().FindTool(tool)) {
        log.LogLevel(2, "CInventoryManager: Trying to add tool with unknown ID: \"%s\". Skipping.", id.c_str());
        return false;
    }
    // Not now: queued for the bonus presentation, which later grants it through AddTool with `now`
    // set. True here means accepted, not yet owned.
    if (!now) {
        AppendToBrokerQueue(kNewToolsPath, id);
        return true;
    }
    CBroker& broker = Broker();
    broker.SetBoolSubParameter(ToolPath(id, "bAvailable"), true);
    // A missing iLevel reads 1, so only a stored level below 1 is raised to 1, which blinks
    // through SetToolLevel; otherwise the icon blinks here.
    if (broker.GetIntSubParameterRet(ToolPath(id, "iLevel"), 1) < 1) {
        SetToolLevel(id, 1, blink);
    } else if (blink) {
        Interface::BlinkToolIcon(tool);
    }
    CTrophysManager::Instance().CheckAllUpgradesTrophy();
    return true;
}

bool CInventoryManager::DisableTool(const std::string& id)
{
    // Returns true always, also for a tool that was not owned.
    if (IsToolAvailable(id)) {
        Broker().SetBoolSubParameter(ToolPath(id, "bAvailable"), false);
    }
    return true;
}

bool CInventoryManager::IsToolAvailable(const std::string& id) const
{
    return Broker().GetBoolSubParameterRet(ToolPath(id, "bAvailable"), false);
}

bool CInventoryManager::SetToolLevel(const std::string& id, int32_t level, bool blink)
{
    CBroker& broker = Broker();
    broker.SetIntSubParameter(ToolPath(id, "iLevel"), level);
    // A level of the bag also resizes it. The "LevelN" child under Game\Tools\Bag gives the slot
    // count and capacity as attributes, which default to 16 and 20 when absent. A level with no
    // such child changes only iLevel.
    if (id == "Bag") {
        const enXml* bag = broker.FindNodeNoCreate("Game\\Tools\\Bag");
        const enXml* description = bag ? bag->FindChild(hashstring(FormatString("Level%i", level))) : nullptr;
        if (description) {
            static const hashstring kNumSlots("iNumSlots"), kSlotCapacity("iSlotCapacity");
            int32_t slotCount = 16;
            description->GetIntAttribute(kNumSlots, slotCount);
            int32_t capacity = 20;
            description->GetIntAttribute(kSlotCapacity, capacity);
            broker.SetIntSubParameter(kNumSlotsPath, slotCount);
            // Compacts after each of the two writes, merging stacks under the new slot count and
            // again under the new capacity.
            CompactSlots();
            broker.SetIntSubParameter(kSlotCapacityPath, capacity);
            CompactSlots();
        }
    }
    if (blink) {
        Interface::BlinkToolIcon(hashstring(id));
    }
    return true;
}

int32_t CInventoryManager::GetToolLevel(const std::string& id, bool ownedOnly) const
{
    const enXml* branch = Broker().FindNodeNoCreate("Game\\Tools\\" + id);
    // 0 for a tool with no branch, or for one not owned when `ownedOnly` is set; a branch without
    // iLevel reads as level 1.
    if (!branch || (ownedOnly && !IsToolAvailable(id))) {
        return 0;
    }
    int32_t level = 1;
    branch->GetIntSubParameter(kLevel, level);
    return level;
}

int32_t CInventoryManager::GetToolLevelAvailable(const std::string& id) const
{
    return Broker().GetIntSubParameterRet(ToolPath(id, "iLevelAvailable"), 0);
}

bool CInventoryManager::AddAbility(const std::string& id, bool now)
{
    CDebugLog& log = CDebugLog::Instance();
    if (IsAbilityAvailable(id)) {
        log.LogLevel(2, "Trying to add ability which already exists: \"%s\". Skipping.", id.c_str());
        return false;
    }
    const CGameAssets::tAbility* ability = CGameAssets::Instance().FindAbility(hashstring(id));
    if (!ability) {
        log.LogLevel(2, "CInventoryManager: Trying to add ability with unknown ID: \"%s\". Skipping.", id.c_str());
        return false;
    }
    // Abilities flagged to be added silently skip the presentation queue and are set at once, as
    // with `now`.
    if (now || ability->bAddSilently) {
        Broker().SetBoolSubParameter(AbilityPath(id), true);
    } else {
        AppendToBrokerQueue(kNewAbilitiesPath, id);
    }
    return true;
}

bool CInventoryManager::RemoveAbility(const std::string& id)
{
    CDebugLog& log = CDebugLog::Instance();
    // Ownership is checked before the asset, and a non-silent ability is still removed after the
    // warning.
    if (!IsAbilityAvailable(id)) {
        log.LogLevel(2, "Trying to remove ability which does not exist: \"%s\". Skipping.", id.c_str());
        return false;
    }
    const CGameAssets::tAbility* ability = CGameAssets::Instance().FindAbility(hashstring(id));
    if (!ability) {
        log.LogLevel(2, "CInventoryManager: Trying to remove ability with unknown ID: \"%s\". Skipping.", id.c_str());
        return false;
    }
    if (!ability->bAddSilently) {
        log.LogLevel(2, "CInventoryManager: Warning! Removing non-silent ability: \"%s\". ", id.c_str());
    }
    Broker().SetBoolSubParameter(AbilityPath(id), false);
    return true;
}

bool CInventoryManager::IsAbilityAvailable(const std::string& id) const
{
    return Broker().GetBoolSubParameterRet(AbilityPath(id), false);
}
