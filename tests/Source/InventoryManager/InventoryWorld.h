#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "engine/base/StringUtil.h"
#include "engine/broker/CBroker.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "tests/Source/GameAssets/CatalogueDocuments.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

// A program folder with the test catalogues and a localisation table, made
// once per test program before the catalogues and the table are first used:
// both are read on first use and kept for the run.
//
// Items: X and Y plain, Apple (edible, localised "Red Apple"), Seed (edible,
// no energy), Pearl, Ghost (hidden), OldCoin (collection), story items
// Amulet, Ring, Map, Key and Shell. Tools: Bag, Axe, Spade. Abilities: Silent
// (added silently), Loud, Keen. Recipes: Soup, Bake, Stew (make Apple) and the
// magic Brew. Condition scripts "ConditionTrue.lua" and "ConditionFalse.lua"
// (stored as ".lub", as the script host looks them up).
inline void PrepareInventoryWorld()
{
    static CTempFolder* s_program = [] {
        auto* program = new CTempFolder();
        enXml items("Items");
        for (const char* id : {"X", "Y", "Pearl"}) {
            AddEntry(items, "Item", {{"sID", id}});
        }
        AddEntry(items, "Item", {{"sID", "Apple"}, {"bCanEat", "true"}, {"iEnergy", "5"}});
        AddEntry(items, "Item", {{"sID", "Seed"}, {"bCanEat", "true"}});
        AddEntry(items, "Item", {{"sID", "Ghost"}, {"bHidden", "true"}});
        AddEntry(items, "Item", {{"sID", "OldCoin"}, {"bCollectionItem", "true"}});
        for (const char* id : {"Amulet", "Ring", "Map", "Key", "Shell"}) {
            AddEntry(items, "Item", {{"sID", id}, {"bScenario", "true"}});
        }
        program->WriteFile("GameAssets/InventoryItems.lbm", DocumentBytes(items));
        enXml tools("Tools");
        AddEntry(tools, "Tool", {{"sID", "Bag"}});
        AddEntry(tools, "Tool", {{"sID", "Axe"}});
        AddEntry(tools, "Tool", {{"sID", "Spade"}});
        program->WriteFile("GameAssets/Tools.lbm", DocumentBytes(tools));
        enXml abilities("Abilities");
        AddEntry(abilities, "Ability", {{"sID", "Silent"}});
        AddEntry(abilities, "Ability", {{"sID", "Loud"}, {"bAddSilently", "false"}});
        AddEntry(abilities, "Ability", {{"sID", "Keen"}, {"bAddSilently", "false"}});
        program->WriteFile("GameAssets/Abilities.lbm", DocumentBytes(abilities));
        enXml recipes("Recipes");
        for (const char* id : {"Soup", "Bake", "Stew"}) {
            AddEntry(AddEntry(recipes, "Recipe", {{"sID", id}, {"sItemID", "Apple"}}), "I",
                     {{"sItemID", "X"}, {"iAmount", "1"}});
        }
        AddEntry(recipes, "Recipe", {{"sID", "Brew"}, {"sItemID", "Y"}, {"bMagic", "true"}});
        program->WriteFile("GameAssets/Recipes.lbm", DocumentBytes(recipes));
        enXml localisation("Localisation");
        AddEntry(localisation, "Translator", {{"String", "Apple"}, {"LocalString", "Red Apple"}});
        AddEntry(localisation, "Translator", {{"String", "pop_gotrecipe"}, {"LocalString", "New recipe: %s!"}});
        program->WriteFile("Localisation.lbm", DocumentBytes(localisation));
        program->WriteFile("Scripts/ConditionTrue.lub", "function Condition() return true end\n");
        program->WriteFile("Scripts/ConditionFalse.lub", "function Condition() return false end\n");
        return program;
    }();
    CPlatformFolders::SetTestProgramFolder(s_program->Path());
}

// The Game branch emptied before and after each test, a live game logic to
// catch the pop-ups, every level logged.
class InventoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PrepareInventoryWorld();
        CGameAssets::Instance();
        ClearBroker();
        m_iLevel = CDebugLog::Instance().GetDebugInfoLevel();
        CDebugLog::Instance().SetDebugInfoLevel(5);
        m_logic = std::make_unique<CAIGameLogic>();
    }
    void TearDown() override
    {
        m_logic.reset();
        CDebugLog::Instance().SetDebugInfoLevel(m_iLevel);
        ClearBroker();
        CPlatformFolders::ResetTestFolders();
    }

    static void ClearBroker()
    {
        for (const char* branch : {"Game", "Windows"}) {
            delete CBroker::Instance().FindNode(branch, false);
        }
    }

    static void SetBag(int32_t slotCount, int32_t capacity)
    {
        CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iNumSlots", slotCount);
        CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iSlotCapacity", capacity);
    }

    static std::string BrokerText(const char* path)
    {
        std::string text;
        CBroker::Instance().GetStringSubParameter(path, text);
        return text;
    }

    // "Slot1", "Slot2", ... in order; an empty identifier is a free slot.
    static void SetSlots(const std::vector<std::pair<std::string, int32_t>>& slots)
    {
        for (size_t i = 0; i < slots.size(); ++i) {
            const std::string slot = FormatString("Game\\Inventory\\Slots\\Slot%zu\\", i + 1);
            CBroker::Instance().SetStringSubParameter(slot + "sItemID", slots[i].first);
            CBroker::Instance().SetIntSubParameter(slot + "iAmount", slots[i].second);
        }
    }

    // The slot children in order as "X 20, - 0, Y 3" ("-" a free slot).
    static std::string SlotsText(const char* branch = "Game\\Inventory\\Slots")
    {
        std::string text;
        const enXml* slots = CBroker::Instance().FindNodeNoCreate(branch);
        for (const enXml* slot = slots ? slots->GetFirstChild() : nullptr; slot; slot = slot->GetNext()) {
            std::string id;
            int32_t amount = 0;
            slot->GetStringSubParameter("sItemID", id);
            const bool counted = slot->GetIntSubParameter("iAmount", amount);
            text += (text.empty() ? "" : ", ") + (id.empty() ? std::string("-") : id);
            if (counted) {
                text += " " + std::to_string(amount);
            }
        }
        return text;
    }

    std::vector<std::pair<std::string, std::string>> Informers() const
    {
        const auto& queued = m_logic->GetInformers().GetQueued();
        return {queued.begin(), queued.end()};
    }

    CInventoryManager&            m_inventory = CInventoryManager::Instance();
    std::unique_ptr<CAIGameLogic> m_logic;
    CLogCapture                   m_log;
    int                           m_iLevel = 1;
};
