#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/xml/hashstring.h"

struct lua_State;

// The one object through which the game and its scripts use the hero's
// possessions: the bag's slots and money, the four story-item slots, the
// item reserve, the learnt recipes, the tools and the abilities.
//
// Every value lives in the broker's Game branch and is read at each call, so
// it is saved with the game and a change made through the broker counts at
// the next call. Items, tools, abilities and recipes are looked up in the
// game catalogues (CGameAssets). Refusals are a false result and a log line.
class CInventoryManager
{
public:
    // Made on first use; lives until the program ends.
    static CInventoryManager& Instance();

    CInventoryManager(const CInventoryManager&) = delete;
    CInventoryManager& operator=(const CInventoryManager&) = delete;

    // ---- the bag and money ----

    // Places `amount` units of the item: collection items go to the
    // collection, "Pearl" to the money, story items to the story slots (the
    // amount unused), others top up the item's stacks and then fill free
    // slots. True when every unit was placed. When not all fit, the placed
    // part is removed again with `takeBack` (no pop-up) or stays (pop-up
    // with that part). An amount below 1 places nothing and is false.
    bool AddItemToInventory(const std::string& id, int32_t amount, bool showPopUp, bool takeBack);
    // Takes up to `amount` units, first slot first, then compacts. True when
    // every unit was taken; what was found stays taken otherwise.
    bool RemoveItemFromInventory(const std::string& id, int32_t amount, bool showPopUp);
    int32_t GetInventoryItemAmount(const std::string& id);
    // Units of the item that still fit, after compacting.
    int32_t HowMuchCanBeAdded(const std::string& id);
    // Occupied slots move up over free ones; stacks of one item pour forwards.
    void    CompactSlots();
    int32_t GetNumSlots() const;
    int32_t GetSlotCapacity() const;
    // Slot `number` (from 1) within the bag's slot count; true when it holds
    // an item.
    bool GetSlotItem(int32_t number, std::string& id, int32_t& amount) const;
    bool HaveSomethingToEat() const;
    // Queues "+3 Name", "-2 Name" or "Name" (amount 0) with the game logic.
    void SpawnItemInformer(const std::string& id, int32_t amount) const;
    void    AddMoney(int32_t amount);
    int32_t GetMoneyAmount() const;
    void    SetMoneyAmount(int32_t amount);

    // ---- story items ----

    bool    AddItemToScenarioInventory(const std::string& id, bool showPopUp);
    bool    RemoveItemFromScenarioInventory(const std::string& id);
    bool    IsInScenarioInventory(const std::string& id) const;
    void    CompactScenarioSlots();
    bool    GetScenarioSlotItem(int32_t number, std::string& id) const;
    int32_t GetNumScenarioSlots() const { return kNumScenarioSlots; }

    // ---- the item reserve: units that must stay in the bag ----

    void    ReserveInventoryItems(const std::string& id, int32_t change);
    int32_t NumItemsReserved(const std::string& id) const;
    // The empty identifier clears every reservation.
    void    ClearInventoryItemsReserve(const std::string& id);

    // ---- recipes ----

    int32_t GetNumRecipes(bool magic) const;
    void    AddRecipe(const std::string& id, bool quietWhenKnown);
    bool    IsRecipeAvailable(const std::string& id);
    void    SpawnRecipeInformer(const std::string& id) const;

    // ---- tools and abilities ----

    // Now: owned at once; otherwise queued for its presentation. False for
    // an owned or unknown tool.
    bool    AddTool(const std::string& id, bool now, bool blink);
    bool    DisableTool(const std::string& id);
    bool    IsToolAvailable(const std::string& id) const;
    // Writes the level; for the bag a level the broker describes also sets
    // the slot count and capacity. Always true.
    bool    SetToolLevel(const std::string& id, int32_t level, bool blink);
    // 0 without the tool's branch or, when `ownedOnly`, when not owned;
    // otherwise its level, 1 when unset.
    int32_t GetToolLevel(const std::string& id, bool ownedOnly) const;
    int32_t GetToolLevelAvailable(const std::string& id) const;
    bool    AddAbility(const std::string& id, bool now);
    bool    RemoveAbility(const std::string& id);
    bool    IsAbilityAvailable(const std::string& id) const;

    // ---- presenting new tools and abilities (CBonusPresentation.cpp) ----

    // Once per tick of play: the tool presentation, then the ability one.
    void Update();
    // After a saved game or a profile is restored: the flying and queued
    // tools, then abilities, are granted at once, without presentation.
    void CommitPendingToolsAndAbilities();

private:
    friend class CToolsManager;
    friend class CAbilitiesManager;

    static constexpr int32_t kNumScenarioSlots = 4;

    CInventoryManager() = default;

    std::string m_sPendingTool;      // whose presentation runs
    std::string m_sPendingAbility;
};

// InventoryManagerInstance and the script class "CInventoryManager" with its
// eighteen methods; installed as ScriptApiHooks().Inventory.
void RegisterInventoryManagerScriptFunctions(lua_State* state);

// The pieces of `text` between `separator`s, in order; the empty text gives
// none. Without `dropEmpty` empty pieces stay, one after a trailing
// separator too.
void SplitStringByChar(const std::string& text, char separator, std::vector<std::string>& pieces,
                       bool dropEmpty);
// The pieces joined with `separator` between them.
void JoinStrings(std::string& text, char separator, const std::vector<std::string>& pieces);
