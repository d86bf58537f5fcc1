/*
 * Runs inventory manager calls from a game script and checks what comes back. The fixture saves
 * the global script hooks, installs the broker and inventory registration functions, points script
 * loading at its own temporary folder and collects message-box text in m_boxes. TearDown puts each
 * of these back, so later tests see the defaults again. A test writes one script, runs it, and
 * reads the results either from a broker string the script sets or from the inventory directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/broker/CBroker.h"
#include "engine/script/CGameScript.h"
#include "engine/script/ScriptApiHooks.h"
#include "engine/script/ScriptErrors.h"
#include "engine/script/ScriptLoader.h"
#include "tests/Source/InventoryManager/InventoryWorld.h"

namespace {

// The inventory's hook (and the broker's, for the results) installed in a
// game script state; scripts are read from a folder of the test's own.
class InventoryScript : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        // Saved first: ScriptApiHooks() is shared by every test, and TearDown copies this back.
        m_saved = ScriptApiHooks();
        ScriptApiHooks().Broker = &CBroker::RegisterScriptFunctions;
        ScriptApiHooks().Inventory = &RegisterInventoryManagerScriptFunctions;
        SetScriptLoader(MakeLooseScriptLoader(m_scripts.Path()));
        // Each box's text gets a newline so that several messages stay apart; the first argument
        // is ignored.
        SetScriptBoxHandler([this](const std::string&, const std::string& text) { m_boxes += text + "\n"; });
    }
    void TearDown() override
    {
        // The handler captures this, so it is cleared before the fixture goes away.
        SetScriptBoxHandler(nullptr);
        SetScriptLoader(nullptr);
        ScriptApiHooks() = m_saved;
        InventoryTest::TearDown();
    }

    int Run(const std::string& text)
    {
        m_scripts.WriteFile("Scripts/Inventory.lub", text);
        return CGameScript::RunScriptFile("Inventory.lua");
    }

    tScriptApiHooks m_saved;
    CTempFolder     m_scripts;
    std::string     m_boxes;
};

TEST_F(InventoryScript, EveryMethodIsReachableWithItsOwnArguments)
{
    SetBag(4, 20);
    const char* script = R"(
        local inv = InventoryManagerInstance()
        local same = rawequal(inv, InventoryManagerInstance())
        local r = {}
        local function put(v) r[#r + 1] = tostring(v) end
        put(same)
        put(inv:AddItemToInventory("X", 25, true, true))
        put(inv:AddItemToInventory("Apple", 1, false, false))
        put(inv:RemoveItemFromInventory("X", 5, false))
        put(inv:GetInventoryItemAmount("X"))
        put(inv:HowMuchCanBeAdded("X"))
        inv:ReserveInventoryItems("X", 3)
        put(inv:NumItemsReserved("X"))
        inv:ClearInventoryItemsReserve("")
        put(inv:NumItemsReserved("X"))
        put(inv:IsRecipeAvailable("Soup"))
        put(inv:AddTool("Axe", true, false))
        put(inv:IsToolAvailable("Axe"))
        put(inv:GetToolLevel("Axe", true))
        put(inv:DisableTool("Axe"))
        put(inv:GetToolLevel("Axe", true))
        put(inv:AddAbility("Loud", true))
        put(inv:IsAbilityAvailable("Loud"))
        put(inv:RemoveAbility("Loud"))
        inv:AddMoney(7)
        put(inv:GetMoneyAmount())
        put(inv:HaveSomethingToEat())
        GetBroker():SetStringSubParameter("Test\\sResult", table.concat(r, " "))
    )";
    ASSERT_EQ(Run(script), SCRIPT_OK) << m_boxes;
    // Read in the order of the put calls: 25 X added and then 5 removed leaves 20. The reserve of
    // 3 reads 0 after clearing with an empty name. The tool level drops from 1 to 0 once the tool
    // is disabled, and 7 money added to none reads 7.
    EXPECT_EQ(BrokerText("Test\\sResult"),
              "true true true true 20 40 3 0 false true true 1 true 0 true true true 7 true");
    EXPECT_EQ(m_inventory.GetMoneyAmount(), 7);
    EXPECT_TRUE(m_boxes.empty());
    // Deletes the broker's "Test" node that the script made, so its result string does not reach
    // later tests.
    delete CBroker::Instance().FindNode("Test", false);
}

TEST_F(InventoryScript, OtherArgumentsAreRefusedByTheBinding)
{
    // A number stands where a boolean is expected: the call fails, the binding's error reaches a
    // box and nothing is added.
    EXPECT_NE(Run("InventoryManagerInstance():AddItemToInventory('X', 1, 1, true)"), SCRIPT_OK);
    EXPECT_NE(m_boxes.find("No matching overload"), std::string::npos);
    EXPECT_EQ(m_inventory.GetInventoryItemAmount("X"), 0);
}

}  // namespace
