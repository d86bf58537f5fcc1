// The inventory driven by a script in the running program: the catalogues
// come from the demo's Data.grp, a loose script under "Scripts" fills the
// bag's size through the broker (no initial game state exists yet) and then
// gives, takes, reserves, grants and asks through InventoryManagerInstance.
#include <gtest/gtest.h>

#include <string>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/Main/CMyD3DApplication.h"
#include "engine/broker/CBroker.h"
#include "engine/script/CGameScript.h"
#include "engine/script/ScriptErrors.h"
#include "tests/e2e/CGameHarness.h"

namespace {

// Each call's return is stringified in order into r and joined with spaces into one broker string
// the test reads back. Worked trace against the expected line: Apple 14 minus 5 leaves 9; all 3
// Fish go when 30 are asked, so the removal reports false; the unknown Coconut reports false; 12
// slots of 10 minus the 9 apples gives HowMuchCanBeAdded 111; Pearl 25 matches the money of 25.
const char* const kScript = R"(
local broker = GetBroker()
broker:SetIntSubParameter("Game\\Inventory\\iNumSlots", 12)
broker:SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 10)

local inv = InventoryManagerInstance()
local r = {}
local function put(v) r[#r + 1] = tostring(v) end
put(inv:AddItemToInventory("Apple", 14, true, true))
put(inv:AddItemToInventory("Fish", 3, true, true))
put(inv:AddItemToInventory("Coconut", 1, true, true))
put(inv:AddItemToInventory("Pearl", 25, true, true))
put(inv:AddItemToInventory("Amulet", 1, true, true))
put(inv:RemoveItemFromInventory("Apple", 5, true))
put(inv:RemoveItemFromInventory("Fish", 30, true))
inv:ReserveInventoryItems("Apple", 4)
inv:ReserveInventoryItems("Carrot", -2)
put(inv:NumItemsReserved("Apple"))
put(inv:AddTool("Axe", true, true))
put(inv:AddTool("Spade", false, true))
put(inv:AddAbility("Ability_Glow", false))
put(inv:AddAbility("Ability_Plant", false))
put(inv:GetToolLevel("Axe", true))
put(inv:IsAbilityAvailable("Ability_Glow"))
put(inv:GetInventoryItemAmount("Apple"))
put(inv:HowMuchCanBeAdded("Apple"))
put(inv:HaveSomethingToEat())
put(inv:IsRecipeAvailable("Fish Soup"))
put(inv:GetMoneyAmount())
broker:SetStringSubParameter("Test\\Inventory\\sResults", table.concat(r, " "))
)";

// Reads a broker string into a string that starts empty, so the empty slot 2 is compared against
// "".
std::string Text(const char* path)
{
    std::string text;
    CBroker::Instance().GetStringSubParameter(path, text);
    return text;
}

}  // namespace

// The script file is written before Run, run on tick 10, and its effects are read on tick 11 from
// the broker and the asset catalogues.
TEST(E2EInventory, AScriptDrivesTheInventoryOverTheDemoCatalogues)
{
    CGameHarness game;
    game.m_iTicks = 20;
    game.WriteProgramFile("Scripts/InventoryRun.lub", kScript);

    // -100 stays if tick 10 never comes, so the SCRIPT_OK check then fails.
    int scriptResult = -100;
    std::string results, slot1, slot2, story, reserve, newTools, newAbilities;
    int32_t money = 0, apples = 0;
    bool axe = false, glow = false;
    std::string catalogueSizes;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        if (tick == 10) {
            // The call's return code is kept; the script's own results only come back through the
            // broker string it sets.
            scriptResult = CGameScript::RunScriptFile("InventoryRun.lua");
        } else if (tick == 11) {
            CBroker& broker = CBroker::Instance();
            results = Text("Test\\Inventory\\sResults");
            slot1 = Text("Game\\Inventory\\Slots\\Slot1\\sItemID");
            apples = broker.GetIntSubParameterRet("Game\\Inventory\\Slots\\Slot1\\iAmount", 0);
            slot2 = Text("Game\\Inventory\\Slots\\Slot2\\sItemID");
            money = broker.GetIntSubParameterRet("Game\\iMoney", 0);
            story = Text("Game\\ScenarioInventory\\Slots\\Slot1\\sItemID");
            reserve = Text("Game\\Inventory\\sReserve");
            axe = broker.GetBoolSubParameterRet("Game\\Tools\\Axe\\bAvailable", false);
            newTools = Text("Game\\Tools\\sGotNewTools");
            glow = broker.GetBoolSubParameterRet("Game\\Abilities\\Ability_Glow\\bAvailable", false);
            newAbilities = Text("Game\\Abilities\\sGotNewAbilities");
            const CGameAssets& assets = CGameAssets::Instance();
            for (const size_t size : {assets.GetNPCIDs().size(), assets.GetItems().size(), assets.GetTools().size(),
                                      assets.GetAbilities().size(), assets.GetRecipes().size(),
                                      assets.GetLocations().size(), assets.GetMusicLocationCount(),
                                      assets.GetShopItems().size()}) {
                // Joins the eight sizes with single spaces and no leading space, in the order
                // NPCs, items, tools, abilities, recipes, locations, music locations, shop items.
                catalogueSizes += (catalogueSizes.empty() ? "" : " ") + std::to_string(size);
            }
        }
    };
    ASSERT_EQ(game.Run({"/debuginfolevel", "2"}), 0);

    EXPECT_EQ(scriptResult, SCRIPT_OK);
    // Twenty values, one per put in the script, in the same order.
    EXPECT_EQ(results, "true true false true true true false 4 true true true true 1 true 9 111 true false 25");
    EXPECT_EQ(slot1, "Apple");
    EXPECT_EQ(apples, 9);
    // Fish was the second item added and all of it was removed, so nothing is left in slot 2.
    EXPECT_EQ(slot2, "");
    EXPECT_EQ(money, 25);
    // The Amulet shows up in the scenario inventory, not in the bag's slots.
    EXPECT_EQ(story, "Amulet");
    EXPECT_EQ(reserve, "Apple,4");
    EXPECT_TRUE(axe);
    EXPECT_EQ(newTools, "Spade");
    EXPECT_TRUE(glow);
    EXPECT_EQ(newAbilities, "Ability_Plant");

    const CLogCapture& log = game.Log();
    // Other documents of the demo are optional; the catalogues are not.
    for (const std::string& line : log.Lines()) {
        // A line fails the test only when it has both "Failed to load" and "GameAssets", so load
        // failures of other documents pass.
        EXPECT_FALSE(line.find("Failed to load") != std::string::npos && line.find("GameAssets") != std::string::npos)
            << line;
    }
    EXPECT_EQ(catalogueSizes, "5 24 5 9 4 12 12 10");
    EXPECT_FALSE(log.Contains("Lua script syntax error"));
    // The failed add of the Coconut, the over-removal of the Fish and the negative reserve of the
    // Carrot must each leave their exact log line; the over-removal line reports the 3 Fish
    // actually taken.
    EXPECT_TRUE(log.Contains("CInventoryManager: Unknown Item ID met: \"Coconut\". (trying to add)"));
    EXPECT_TRUE(log.Contains("Trying to remove more items than inventory contains. sItemID=\"Fish\", "
                             "iAmountToRemove=30, iRemovedAmount=3."));
    EXPECT_TRUE(log.Contains("CInventoryManager::ReserveInventoryItems(\"Carrot\",-2): trying to reserve -2 items "
                             "as a result."));
}
