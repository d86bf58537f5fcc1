/*
 * Tests CInventoryManager against the broker tree that the InventoryTest fixture resets. The tests
 * cover item adds and removals over Game\\Inventory\\Slots, money, story and collection items,
 * compaction, slot queries, the text reserve in Game\\Inventory\\sReserve, recipes, tools,
 * abilities, and the string split and join helpers. Most tests are case tables. Each case clears
 * the broker, the queued pop-ups and the captured log, then builds the bag with SetBag and
 * SetSlots, calls the manager, and compares SlotsText, the informer pairs of identifier and text,
 * and the log lines.
 */
#include <gtest/gtest.h>

#include "tests/Source/InventoryManager/InventoryWorld.h"

namespace {

using tSlots = std::vector<std::pair<std::string, int32_t>>;
using tInformers = std::vector<std::pair<std::string, std::string>>;

}  // namespace

// Adds top up existing stacks of the item to the capacity before opening a free slot. For example,
// 25 into an empty 16 x 20 bag fills one slot to 20 and puts the remaining 5 in the next. In the
// second case, 18 and 19 take 2 and 1 of the 4 and a new slot gets the last 1.
TEST_F(InventoryTest, AddsPlaceTopUpAndFillAsTheBagAllows)
{
    const struct
    {
        const char* name;
        int32_t     slotCount, capacity;
        tSlots      before;
        const char* id;
        int32_t     amount;
        // True means that when the whole amount does not fit, the placed part is removed again.
        // False keeps the placed part and announces only that part, as in 10 of 25 giving "+10 X".
        bool        takeBack;
        // True only when the whole amount was placed.
        bool        result;
        const char* after;
        tInformers  informers;
    } cases[] = {
        {"25 into an empty 16 x 20 bag", 16, 20, {}, "X", 25, true, true, "X 20, X 5", {{"X", "+25 X"}}},
        {"stacks topped up before a new slot", 16, 20, {{"X", 18}, {"Y", 3}, {"X", 19}}, "X", 4, true, true,
         "X 20, Y 3, X 20, X 1", {{"X", "+4 X"}}},
        {"the walk stops at an uncompacted gap", 16, 20, {{"X", 20}, {"", 0}, {"X", 5}}, "X", 3, true, true,
         "X 20, X 3, X 5", {{"X", "+3 X"}}},
        {"a stack after the gap is passed over, not overwritten", 3, 20, {{"X", 20}, {"", 0}, {"Y", 5}}, "X", 25,
         false, false, "X 20, X 20, Y 5", {{"X", "+20 X"}}},
        {"take-back removes the placed part", 2, 20, {{"X", 10}, {"Y", 20}}, "X", 25, true, false, "X 10, Y 20",
         {}},
        {"keep-partial keeps it and says so", 2, 20, {{"X", 10}, {"Y", 20}}, "X", 25, false, false, "X 20, Y 20",
         {{"X", "+10 X"}}},
        {"the pop-up names the item in the player's language", 4, 20, {}, "Apple", 2, true, true, "Apple 2",
         {{"Apple", "+2 Red Apple"}}},
        {"a hidden item never pops up", 4, 20, {}, "Ghost", 2, true, true, "Ghost 2", {}},
        {"no bag level yet: nothing is placed", 16, 0, {}, "X", 3, false, false, "", {}},
        {"a stack above the capacity keeps its surplus", 2, 10, {{"X", 15}}, "X", 3, true, true, "X 15, X 3",
         {{"X", "+3 X"}}},
        {"a stack above the capacity gives nothing to a take-back", 1, 10, {{"X", 15}}, "X", 3, true, false, "X 15",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearBroker();
        m_logic->GetInformers().Clear();
        SetBag(c.slotCount, c.capacity);
        SetSlots(c.before);
        // Read before the add so a refused take-back can be checked to leave the item's total
        // unchanged.
        const int32_t total = m_inventory.GetInventoryItemAmount(c.id);
        // The third argument true asks for a pop-up, which the informers column checks.
        EXPECT_EQ(m_inventory.AddItemToInventory(c.id, c.amount, true, c.takeBack), c.result);
        EXPECT_EQ(SlotsText(), c.after);
        EXPECT_EQ(Informers(), c.informers);
        if (!c.result && c.takeBack) {
            EXPECT_EQ(m_inventory.GetInventoryItemAmount(c.id), total);
        }
    }
}

// Pearls go to the money count and use no slot. Story and collection items take one entry whatever
// amount is passed.
TEST_F(InventoryTest, PearlsAreMoneyAndSpecialItemsIgnoreTheAmount)
{
    SetBag(16, 20);
    EXPECT_TRUE(m_inventory.AddItemToInventory("Pearl", 5, true, true));
    EXPECT_EQ(m_inventory.GetMoneyAmount(), 5);
    EXPECT_EQ(SlotsText(), "");
    EXPECT_EQ(Informers(), (tInformers{{"Pearl", "+5 Pearl"}}));

    // 5 - 8 gives -3, since money is not held at zero.
    m_inventory.AddMoney(-8);
    EXPECT_EQ(m_inventory.GetMoneyAmount(), -3);
    m_inventory.SetMoneyAmount(40);
    EXPECT_EQ(m_inventory.GetMoneyAmount(), 40);

    EXPECT_TRUE(m_inventory.AddItemToInventory("Amulet", 7, false, true));
    EXPECT_EQ(SlotsText("Game\\ScenarioInventory\\Slots"), "Amulet");
    EXPECT_EQ(m_inventory.GetInventoryItemAmount("Amulet"), 1);
    // The collection item is only queued, so it counts as 0 until its bGot leaf is set.
    EXPECT_TRUE(m_inventory.AddItemToInventory("OldCoin", 9, false, true));
    EXPECT_EQ(BrokerText("Game\\Collection\\sGotNewCollectionItems"), "OldCoin");
    EXPECT_EQ(m_inventory.GetInventoryItemAmount("OldCoin"), 0);
    CBroker::Instance().SetBoolSubParameter("Game\\Collection\\OldCoin\\bGot", true);
    EXPECT_EQ(m_inventory.GetInventoryItemAmount("OldCoin"), 1);
    EXPECT_EQ(SlotsText(), "");
}

// Removals are followed by compaction. In the first case, 5 taken from the first X 20 leaves 15,
// and pouring the later stacks forward refills it to 20 and leaves X 2 at the end.
TEST_F(InventoryTest, RemovalsTakeFromTheFirstSlotsAndCompact)
{
    const struct
    {
        const char* name;
        tSlots      before;
        const char* id;
        int32_t     amount;
        bool        result;
        const char* after;
        tInformers  informers;
        // Null skips the log check. Otherwise the text need only appear within the log, so a
        // fragment is enough.
        const char* logLine;
    } cases[] = {
        {"5 from 20, 20, 7", {{"X", 20}, {"X", 20}, {"X", 7}}, "X", 5, true, "X 20, X 20, X 2", {{"", "-5 X"}},
         nullptr},
        {"30 of 12 takes all 12", {{"X", 5}, {"Y", 3}, {"X", 7}}, "X", 30, false, "Y 3, - 0, - 0", {{"", "-12 X"}},
         "CInventoryManager::RemoveItemFromInventory. Trying to remove more items than inventory contains. "
         "sItemID=\"X\", iAmountToRemove=30, iRemovedAmount=12."},
        {"an unknown identifier is still looked for", {{"Nope", 4}}, "Nope", 4, true, "- 0", {{"", "-4 Nope"}},
         "CInventoryManager: Unknown Item ID met: \"Nope\"."},
        {"nothing held, nothing announced", {{"Y", 3}}, "X", 2, false, "Y 3", {},
         "iAmountToRemove=2, iRemovedAmount=0."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearBroker();
        m_logic->GetInformers().Clear();
        m_log.Clear();
        SetBag(16, 20);
        SetSlots(c.before);
        // The informer pair of a removal has an empty identifier. A removal that finds nothing
        // announces nothing, and asking for more than is held takes everything and returns false.
        EXPECT_EQ(m_inventory.RemoveItemFromInventory(c.id, c.amount, true), c.result);
        EXPECT_EQ(SlotsText(), c.after);
        EXPECT_EQ(Informers(), c.informers);
        if (c.logLine) {
            EXPECT_TRUE(m_log.Contains(c.logLine));
        }
    }
    // With no Game branch there is no bag, so the removal fails and the count reads 0.
    ClearBroker();
    EXPECT_FALSE(m_inventory.RemoveItemFromInventory("X", 1, true));
    EXPECT_EQ(m_inventory.GetInventoryItemAmount("X"), 0);
}

TEST_F(InventoryTest, BadAmountsAndUnknownItemsChangeNothing)
{
    const struct
    {
        const char* name;
        bool        add;
        const char* id;
        int32_t     amount;
        const char* logLine;   // null: silent
    } cases[] = {
        {"add 0", true, "X", 0, nullptr},
        {"remove 0", false, "X", 0, nullptr},
        {"add -3", true, "X", -3, "CInventoryManager::AddItemToInventory: refused to add -3 of \"X\"."},
        {"remove -3", false, "X", -3, "CInventoryManager::RemoveItemFromInventory: refused to remove -3 of \"X\"."},
        {"add unknown", true, "Banana", 2, "CInventoryManager: Unknown Item ID met: \"Banana\". (trying to add)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearBroker();
        m_log.Clear();
        SetBag(2, 20);
        SetSlots({{"X", 20}, {"X", 5}});
        // Every case must return false and leave the two X stacks untouched. Zero amounts fail
        // without any log line.
        const bool result = c.add ? m_inventory.AddItemToInventory(c.id, c.amount, true, false)
                                  : m_inventory.RemoveItemFromInventory(c.id, c.amount, true);
        EXPECT_FALSE(result);
        EXPECT_EQ(SlotsText(), "X 20, X 5");
        EXPECT_TRUE(Informers().empty());
        if (c.logLine) {
            EXPECT_EQ(m_log.Count(c.logLine), 1);
        } else {
            EXPECT_TRUE(m_log.Lines().empty());
        }
    }
}

TEST_F(InventoryTest, CompactionPoursStacksForwards)
{
    SetBag(4, 20);
    // The later X 7 is poured into the first X 5, giving 12, and Y 20 closes the gap, leaving two
    // free slots at the end.
    SetSlots({{"X", 5}, {"", 0}, {"Y", 20}, {"X", 7}});
    m_inventory.CompactSlots();
    EXPECT_EQ(SlotsText(), "X 12, Y 20, - 0, - 0");
}

TEST_F(InventoryTest, SlotQueriesCountFreeRoomAndFood)
{
    SetBag(16, 20);
    SetSlots({{"X", 15}, {"Y", 20}});
    // 14 free slots of 20 each, plus 5 of room left on the X 15 stack, make 285. A story item
    // counts only the free slots, 280.
    EXPECT_EQ(m_inventory.HowMuchCanBeAdded("X"), (16 - 3 + 1) * 20 + 5);
    EXPECT_EQ(m_inventory.HowMuchCanBeAdded("Amulet"), 14 * 20);

    std::string id = "stale";
    int32_t amount = 9;
    // Slot numbers start at 1. The outputs are overwritten on success, and numbers beyond the
    // bag's slot count or equal to 0 fail.
    EXPECT_TRUE(m_inventory.GetSlotItem(2, id, amount));
    EXPECT_EQ(id, "Y");
    EXPECT_EQ(amount, 20);
    SetBag(1, 20);
    EXPECT_FALSE(m_inventory.GetSlotItem(2, id, amount));
    EXPECT_FALSE(m_inventory.GetSlotItem(0, id, amount));

    // Seed is edible but has no energy, so it does not count. The search stops at the first free
    // slot, so an Apple behind one is missed, while an unknown identifier is passed over.
    const struct
    {
        tSlots slots;
        bool   edible;
    } food[] = {
        {{{"Seed", 3}, {"Apple", 1}}, true},
        {{{"Seed", 3}, {"X", 1}}, false},
        {{{"", 0}, {"Apple", 1}}, false},
        {{{"Nope", 2}, {"Apple", 1}}, true},
    };
    for (const auto& f : food) {
        ClearBroker();
        SetSlots(f.slots);
        EXPECT_EQ(m_inventory.HaveSomethingToEat(), f.edible) << f.slots[0].first;
    }
}

// The story inventory has four slots, and a fifth item is refused with one log line.
TEST_F(InventoryTest, StoryItemsHaveFourSlots)
{
    for (const char* id : {"Amulet", "Ring", "Map", "Key"}) {
        EXPECT_TRUE(m_inventory.AddItemToScenarioInventory(id, false));
    }
    EXPECT_FALSE(m_inventory.AddItemToScenarioInventory("Shell", false));
    EXPECT_EQ(m_log.Count("CInventoryManager::AddItemToScenarioInventory: Not enough free slots!\nKick Pelvor to make "
                          "scenario inventory expandable. =)"),
              1);
    EXPECT_EQ(SlotsText("Game\\ScenarioInventory\\Slots"), "Amulet, Ring, Map, Key");

    // Removing Ring shifts Map and Key forward and frees the last slot. A second removal finds
    // nothing and logs it.
    EXPECT_TRUE(m_inventory.RemoveItemFromInventory("Ring", 1, false));
    EXPECT_EQ(SlotsText("Game\\ScenarioInventory\\Slots"), "Amulet, Map, Key, -");
    EXPECT_FALSE(m_inventory.RemoveItemFromScenarioInventory("Ring"));
    EXPECT_TRUE(m_log.Contains("Trying to remove item which is not placed to inventory. sItemID=\"Ring\"."));

    // A second copy takes a free slot with a warning; it still counts as one.
    EXPECT_TRUE(m_inventory.AddItemToInventory("Amulet", 1, true, true));
    EXPECT_TRUE(m_log.Contains("already exists in the inventory slots: \"Amulet\""));
    EXPECT_EQ(SlotsText("Game\\ScenarioInventory\\Slots"), "Amulet, Map, Key, Amulet");
    EXPECT_EQ(m_inventory.GetInventoryItemAmount("Amulet"), 1);
    // A story item's pop-up text is only its name, with no amount.
    EXPECT_EQ(Informers(), (tInformers{{"Amulet", "Amulet"}}));

    std::string id;
    EXPECT_TRUE(m_inventory.GetScenarioSlotItem(4, id));
    EXPECT_EQ(id, "Amulet");
    EXPECT_FALSE(m_inventory.GetScenarioSlotItem(5, id));
    // Scenario slot numbers start at 1, so slot 5 of four fails.
    EXPECT_EQ(m_inventory.GetNumScenarioSlots(), 4);
}

// The reserve is one text leaf of "id,amount" entries joined by ';'. Changes rewrite only the
// first entry with a matching identifier and keep malformed entries as written. Empty pieces are
// dropped, an amount that is not a number reads 0, and a result of 0 leaves the entry out while
// keeping the leaf.
TEST_F(InventoryTest, TheReserveKeepsItsTextAndLogsImpossibleChanges)
{
    const struct
    {
        const char* name;
        const char* before;   // null: no leaf
        const char* id;
        int32_t     change;   // 0 with clear: ClearInventoryItemsReserve
        bool        clear;
        const char* after;    // null: still no leaf
        const char* logLine;
    } cases[] = {
        {"a first reservation", nullptr, "A", 2, false, "A,2", nullptr},
        {"raised", "A,2", "A", 3, false, "A,5", nullptr},
        {"lowered to nothing", "A,5", "A", -5, false, "", nullptr},
        {"driven below 0", "A,2;B,4", "A", -3, false, "B,4",
         "CInventoryManager::ReserveInventoryItems(\"A\",-3): trying to reserve -1 items as a result."},
        {"lowering what is not reserved", nullptr, "A", -1, false, nullptr,
         "CInventoryManager::ReserveInventoryItems(\"A\",-1): trying to reserve -1 items as a result."},
        {"a change of 0", "A,2", "A", 0, false, "A,2",
         "CInventoryManager::ReserveInventoryItems(\"A\",0): how can we reserve 0 items?"},
        {"empty pieces vanish", "A,2;;B,4;", "B", 1, false, "A,2;B,5", nullptr},
        {"an amount that is no number reads 0", "A,x", "A", 2, false, "A,2", nullptr},
        {"malformed entries stay", "A;B,1,2;,3;A,4", "A", 1, false, "A;B,1,2;,3;A,5", nullptr},
        {"only the first entry counts", "A,1;A,7", "A", 1, false, "A,2;A,7", nullptr},
        {"clear one", "A,2;B,4", "A", 0, true, "B,4", nullptr},
        {"clear all", "A,2;B,4", "", 0, true, "", nullptr},
        {"clear what is not reserved", "B,4", "A", 0, true, "B,4",
         "CInventoryManager::ReserveInventoryItems(\"A\",0): how can we reserve 0 items?"},
    };
    const char* const leaf = "Game\\Inventory\\sReserve";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearBroker();
        m_log.Clear();
        if (c.before) {
            CBroker::Instance().SetStringSubParameter(leaf, c.before);
        }
        if (c.clear) {
            m_inventory.ClearInventoryItemsReserve(c.id);
        } else {
            m_inventory.ReserveInventoryItems(c.id, c.change);
        }
        std::string text;
        // Whether the leaf exists is checked as well as its text, so an empty leaf and a missing
        // leaf count as different outcomes.
        EXPECT_EQ(CBroker::Instance().GetStringSubParameter(leaf, text), c.after != nullptr);
        if (c.after) {
            EXPECT_EQ(text, c.after);
        }
        if (c.logLine) {
            EXPECT_EQ(m_log.Count(c.logLine), 1);
        }
    }
    // The lookup finds 4 for A from " 4x" and 6 for B, so the malformed "A" and "B,1,2" entries
    // give no amount, and a missing C reads 0.
    CBroker::Instance().SetStringSubParameter(leaf, "A;B,1,2;, 3;A, 4x;B,6");
    EXPECT_EQ(m_inventory.NumItemsReserved("A"), 4);
    EXPECT_EQ(m_inventory.NumItemsReserved("B"), 6);
    EXPECT_EQ(m_inventory.NumItemsReserved("C"), 0);
}

TEST_F(InventoryTest, LearntRecipesFillTheirListAndAnnounceTheDish)
{
    for (const char* id : {"Soup", "Bake", "Stew"}) {
        // Each new recipe takes the next slot, moves iSelection to it, sets its list's scroll bar
        // to 100, and announces the dish. Here every dish is Apple, shown through the localised
        // "Red Apple".
        m_inventory.AddRecipe(id, false);
    }
    CBroker& broker = CBroker::Instance();
    EXPECT_EQ(m_inventory.GetNumRecipes(false), 3);
    EXPECT_EQ(BrokerText("Game\\Recipes\\Slots\\Slot3\\sRecipe"), "Stew");
    EXPECT_EQ(broker.GetIntSubParameterRet("Game\\Recipes\\iSelection", 0), 3);
    EXPECT_FLOAT_EQ(broker.GetFloatSubParameterRet("Windows\\RecipeList\\ScrollBarVert", 0.0f), 100.0f);
    EXPECT_EQ(Informers(), (tInformers{{"Soup", "New recipe: Red Apple!"},
                                       {"Bake", "New recipe: Red Apple!"},
                                       {"Stew", "New recipe: Red Apple!"}}));
    EXPECT_TRUE(m_inventory.IsRecipeAvailable("Bake"));
    EXPECT_FALSE(m_inventory.IsRecipeAvailable("Brew"));

    // The magic recipe is counted in its own list, with its own scroll bar, apart from the three
    // plain ones.
    m_inventory.AddRecipe("Brew", false);
    EXPECT_EQ(m_inventory.GetNumRecipes(true), 1);
    EXPECT_EQ(m_inventory.GetNumRecipes(false), 3);
    EXPECT_TRUE(m_inventory.IsRecipeAvailable("Brew"));
    EXPECT_FLOAT_EQ(broker.GetFloatSubParameterRet("Windows\\MagicRecipeList\\ScrollBarVert", 0.0f), 100.0f);

    m_log.Clear();
    // A duplicate added with the second argument true is skipped without a log line. With false it
    // is logged once, as is an unknown recipe.
    m_inventory.AddRecipe("Soup", true);
    EXPECT_TRUE(m_log.Lines().empty());
    m_inventory.AddRecipe("Soup", false);
    m_inventory.AddRecipe("Pie", false);
    EXPECT_EQ(m_log.Count("Trying to add recipe which is already exists in the list: \"Soup\". Skipping."), 1);
    EXPECT_EQ(m_log.Count("Trying to add recipe with unknown ID: \"Pie\". Skipping."), 1);
    EXPECT_EQ(m_inventory.GetNumRecipes(false), 3);
    EXPECT_FALSE(m_inventory.IsRecipeAvailable("Pie"));

    m_logic->GetInformers().Clear();
    m_inventory.SpawnRecipeInformer("Pie");
    EXPECT_TRUE(m_log.Contains("CInventoryManager::SpawnRecipeInformer: Unknown sRecipeID! (Pie)"));
    EXPECT_TRUE(Informers().empty());

    // The count follows the leaf, the new slot the children.
    broker.SetIntSubParameter("Game\\Recipes\\iNumSlots", 7);
    delete broker.FindNode("Game\\Recipes\\Slots\\Slot3", false);
    m_inventory.AddRecipe("Stew", false);
    // 7 + 1 gives 8, and the selection of 3 matches the deleted Slot3.
    EXPECT_EQ(m_inventory.GetNumRecipes(false), 8);
    EXPECT_EQ(broker.GetIntSubParameterRet("Game\\Recipes\\iSelection", 0), 3);

    // Without a game logic a recipe is learnt all the same, silently.
    m_logic.reset();
    ClearBroker();
    m_inventory.AddRecipe("Soup", false);
    EXPECT_TRUE(m_inventory.IsRecipeAvailable("Soup"));
    m_logic = std::make_unique<CAIGameLogic>();
}

TEST_F(InventoryTest, ToolsAreQueuedGrantedAndLevelled)
{
    CBroker& broker = CBroker::Instance();
    // With the second argument false, the tool is queued and duplicates are kept in order as
    // "Axe;Axe". True grants it at once at level 1.
    EXPECT_TRUE(m_inventory.AddTool("Axe", false, true));
    EXPECT_TRUE(m_inventory.AddTool("Axe", false, true));
    EXPECT_EQ(BrokerText("Game\\Tools\\sGotNewTools"), "Axe;Axe");
    EXPECT_FALSE(m_inventory.IsToolAvailable("Axe"));
    EXPECT_EQ(m_inventory.GetToolLevel("Axe", false), 0);

    EXPECT_TRUE(m_inventory.AddTool("Axe", true, true));
    EXPECT_TRUE(m_inventory.IsToolAvailable("Axe"));
    EXPECT_EQ(m_inventory.GetToolLevel("Axe", true), 1);
    std::string level;
    EXPECT_FALSE(broker.GetStringSubParameter("Game\\Tools\\Axe\\iLevel", level));
    // Once Axe is granted, adding it again fails with one log line, and an unknown tool fails the
    // same way.
    EXPECT_FALSE(m_inventory.AddTool("Axe", false, false));
    EXPECT_FALSE(m_inventory.AddTool("Hammer", true, false));
    EXPECT_EQ(m_log.Count("Trying to add tool which is already exists: \"Axe\". Skipping."), 1);
    EXPECT_EQ(m_log.Count("CInventoryManager: Trying to add tool with unknown ID: \"Hammer\". Skipping."), 1);

    // Disabling keeps the stored level 1 but makes the level asked with true read 0. An unknown
    // tool still returns true.
    EXPECT_TRUE(m_inventory.DisableTool("Axe"));
    EXPECT_EQ(m_inventory.GetToolLevel("Axe", false), 1);
    EXPECT_EQ(m_inventory.GetToolLevel("Axe", true), 0);
    EXPECT_TRUE(m_inventory.DisableTool("Hammer"));

    // The bag's level 0 is raised to 1 on the grant, which sizes the bag.
    broker.SetIntSubParameter("Game\\Tools\\Bag\\iLevel", 0);
    enXml* bag = broker.FindNode("Game\\Tools\\Bag", false);
    enXml* one = bag->AddChild("Level1");
    one->SetIntAttribute("iNumSlots", 12);
    one->SetIntAttribute("iSlotCapacity", 10);
    bag->AddChild("Level2")->SetIntAttribute("iSlotCapacity", 30);
    // The grant raises level 0 to 1, and Level1's attributes size the bag to 12 slots of 10.
    EXPECT_TRUE(m_inventory.AddTool("Bag", true, true));
    EXPECT_EQ(m_inventory.GetToolLevel("Bag", true), 1);
    EXPECT_EQ(m_inventory.GetNumSlots(), 12);
    EXPECT_EQ(m_inventory.GetSlotCapacity(), 10);

    // Level2 sets only the capacity, and the slot count reads 16. At level 5, with no child for
    // it, the count also reads 16.
    EXPECT_TRUE(m_inventory.SetToolLevel("Bag", 2, false));
    EXPECT_EQ(m_inventory.GetNumSlots(), 16);
    EXPECT_EQ(m_inventory.GetSlotCapacity(), 30);
    EXPECT_TRUE(m_inventory.SetToolLevel("Bag", 5, false));
    EXPECT_EQ(m_inventory.GetToolLevel("Bag", false), 5);
    EXPECT_EQ(m_inventory.GetNumSlots(), 16);

    broker.SetIntSubParameter("Game\\Tools\\Axe\\iLevelAvailable", 3);
    // The available level comes from the iLevelAvailable leaf and reads 0 when the leaf is absent.
    EXPECT_EQ(m_inventory.GetToolLevelAvailable("Axe"), 3);
    EXPECT_EQ(m_inventory.GetToolLevelAvailable("Bag"), 0);
}

TEST_F(InventoryTest, AbilitiesAreGrantedQueuedAndRemoved)
{
    // Silent has no bAddSilently attribute and is granted at once. Loud, marked false, is queued
    // unless the second argument is true.
    EXPECT_TRUE(m_inventory.AddAbility("Silent", false));
    EXPECT_TRUE(m_inventory.IsAbilityAvailable("Silent"));
    EXPECT_TRUE(m_inventory.AddAbility("Loud", false));
    EXPECT_FALSE(m_inventory.IsAbilityAvailable("Loud"));
    EXPECT_EQ(BrokerText("Game\\Abilities\\sGotNewAbilities"), "Loud");
    EXPECT_TRUE(m_inventory.AddAbility("Loud", true));
    EXPECT_FALSE(m_inventory.AddAbility("Loud", true));
    EXPECT_FALSE(m_inventory.AddAbility("Fly", true));
    EXPECT_EQ(m_log.Count("Trying to add ability which already exists: \"Loud\". Skipping."), 1);
    EXPECT_EQ(m_log.Count("CInventoryManager: Trying to add ability with unknown ID: \"Fly\". Skipping."), 1);

    // Removing a non-silent ability succeeds with a warning. Removing it a second time fails and
    // is logged.
    EXPECT_TRUE(m_inventory.RemoveAbility("Loud"));
    EXPECT_EQ(m_log.Count("CInventoryManager: Warning! Removing non-silent ability: \"Loud\". "), 1);
    EXPECT_FALSE(m_inventory.IsAbilityAvailable("Loud"));
    EXPECT_FALSE(m_inventory.RemoveAbility("Loud"));
    EXPECT_EQ(m_log.Count("Trying to remove ability which does not exist: \"Loud\". Skipping."), 1);
    CBroker::Instance().SetBoolSubParameter("Game\\Abilities\\Fly\\bAvailable", true);
    // A Fly leaf set by hand does not make Fly known, so it is refused as an unknown identifier.
    EXPECT_FALSE(m_inventory.RemoveAbility("Fly"));
    EXPECT_EQ(m_log.Count("CInventoryManager: Trying to remove ability with unknown ID: \"Fly\". Skipping."), 1);
}

TEST(InventoryStrings, SplitAndJoinAtOneCharacter)
{
    std::vector<std::string> pieces;
    // With the last argument false, empty pieces are kept, including a trailing one after the
    // final separator. True drops them. Empty text gives no pieces, and each call replaces the
    // vector's earlier contents.
    SplitStringByChar("A;;B", ';', pieces, false);
    EXPECT_EQ(pieces, (std::vector<std::string>{"A", "", "B"}));
    SplitStringByChar("A;;B", ';', pieces, true);
    EXPECT_EQ(pieces, (std::vector<std::string>{"A", "B"}));
    SplitStringByChar("A;", ';', pieces, false);
    EXPECT_EQ(pieces, (std::vector<std::string>{"A", ""}));
    SplitStringByChar("A;", ';', pieces, true);
    EXPECT_EQ(pieces, std::vector<std::string>{"A"});
    SplitStringByChar("", ';', pieces, false);
    EXPECT_TRUE(pieces.empty());

    std::string text = "old";
    // The joined text replaces what was there before, and an empty list leaves it empty.
    JoinStrings(text, ';', {"A"});
    EXPECT_EQ(text, "A");
    JoinStrings(text, ';', {"A", "", "B"});
    EXPECT_EQ(text, "A;;B");
    JoinStrings(text, ';', {});
    EXPECT_EQ(text, "");
}
