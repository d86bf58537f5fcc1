/*
 * Builds a program folder of packed trophy, item, tool, ability, recipe and localisation
 * documents, once per test process, and a fixture that points the engine at it. SetUp runs in a
 * fixed order: first the folder, then the asset singleton and the manager's Init, then an emptied
 * broker, a raised log level, the fixed clock, the ability that switches counting on, and last the
 * world. TearDown undoes these steps in reverse. The Text and Int helpers read broker paths, so
 * tests can check the state the manager writes.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Trophys/CTrophysManager.h"
#include "engine/broker/CBroker.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/platform/core/CPlatformLocalTime.h"
#include "tests/Source/GameAssets/CatalogueDocuments.h"
#include "tests/Source/InventoryManager/BonusWorld.h"
#include "tests/Source/Trophys/FixedMoment.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

// The program folder of the trophy tests, made once before the catalogues
// and the definitions are first read.
//
// Trophies (thresholds): Fisher 1,2,3 (coins 5;10;20, hints), Pearler
// 10,20,30, Merchant 3,6,9, Cook 1,2,3, Shaman 1,2, FruitPicker 1,2,3 (Apple,
// Banana), MushroomPicker 2 (Mushroom and the empty identifier), Runner
// 20,40,60, Woodcutter 1;5 (two levels), AllUpgrades 1,2,3, FullMap
// 50,75,100, Explorer 1 (special). Tools Bag and Axe with three levels,
// Sack without; ability Ability_Trophys; recipes Soup, Stew and magic Brew.
inline const CTempFolder& TrophyProgram()
{
    // The lambda runs only on the first call and the folder is never deleted, so every later test
    // reuses the same files.
    static CTempFolder* s_program = [] {
        auto* program = new CTempFolder();
        enXml trophys("Trophys");
        // Counters and coins go per level from bronze to gold, with coins separated by semicolons;
        // only Fisher has hint keys, and only for levels 1 and 2.
        enXml& fisher = AddEntry(trophys, "Fisher", {{"sName", "tr_fisher"}, {"iCounters", "1,2,3"}, {"iCoins", "5;10;20"}});
        fisher.SetStringSubParameter(hashstring("sHintText1"), "hint_fisher1");
        fisher.SetStringSubParameter(hashstring("sHintText2"), "hint_fisher2");
        AddEntry(trophys, "Pearler", {{"iCounters", "10,20,30"}});
        AddEntry(trophys, "Merchant", {{"iCounters", "3,6,9"}});
        AddEntry(trophys, "Cook", {{"iCounters", "1,2,3"}});
        AddEntry(trophys, "Shaman", {{"iCounters", "1,2"}});
        AddEntry(trophys, "FruitPicker", {{"iCounters", "1,2,3"}, {"sFruitItems", "Apple,Banana"}});
        // The trailing comma puts the empty identifier on the list, so picking an item with an
        // empty name counts as a mushroom.
        AddEntry(trophys, "MushroomPicker", {{"iCounters", "2"}, {"sMushroomItems", "Mushroom,"}});
        AddEntry(trophys, "Runner", {{"iCounters", "20,40,60"}});
        // Semicolons and only two pieces: the tests expect both to be read and the third level
        // filled with the never value, so this trophy tops out at silver.
        AddEntry(trophys, "Woodcutter", {{"iCounters", "1;5"}});
        AddEntry(trophys, "AllUpgrades", {{"iCounters", "1,2,3"}});
        AddEntry(trophys, "FullMap", {{"iCounters", "50,75,100"}});
        AddEntry(trophys, "Explorer", {{"sName", "tr_explorer"}, {"iCounters", "1"}, {"iCoins", "7"}});
        program->WriteFile("GameAssets/Trophys.lbm", DocumentBytes(trophys));
        enXml items("Items");
        for (const char* id : {"Apple", "Banana", "Mushroom", "Stone"}) {
            AddEntry(items, "Item", {{"sID", id}});
        }
        program->WriteFile("GameAssets/InventoryItems.lbm", DocumentBytes(items));
        enXml tools("Tools");
        for (const char* id : {"Bag", "Axe"}) {
            enXml& tool = AddEntry(tools, "Tool", {{"sID", id}});
            for (const char* level : {"Level1", "Level2", "Level3"}) {
                tool.AddChild(hashstring(level))->SetStringSubParameter(hashstring("sName"), level);
            }
        }
        // Sack has no level children, so the upgrade trophy leaves it out when it takes the lowest
        // level.
        AddEntry(tools, "Tool", {{"sID", "Sack"}});
        program->WriteFile("GameAssets/Tools.lbm", DocumentBytes(tools));
        enXml abilities("Abilities");
        AddEntry(abilities, "Ability", {{"sID", "Ability_Trophys"}});
        program->WriteFile("GameAssets/Abilities.lbm", DocumentBytes(abilities));
        enXml recipes("Recipes");
        AddEntry(recipes, "Recipe", {{"sID", "Soup"}, {"sItemID", "Apple"}});
        AddEntry(recipes, "Recipe", {{"sID", "Stew"}, {"sItemID", "Apple"}});
        // Only the magic recipe feeds the Shaman; Soup and Stew feed the Cook.
        AddEntry(recipes, "Recipe", {{"sID", "Brew"}, {"sItemID", "Stone"}, {"bMagic", "true"}});
        program->WriteFile("GameAssets/Recipes.lbm", DocumentBytes(recipes));
        enXml localisation("Localisation");
        AddEntry(localisation, "Translator", {{"String", "tr_fisher"}, {"LocalString", "Fisher"}});
        AddEntry(localisation, "Translator", {{"String", "hint_fisher1"}, {"LocalString", "Catch a fish."}});
        // Keys without a translation here, such as hint_fisher2 and ic_st, come back as the key
        // itself in the display texts.
        AddEntry(localisation, "Translator", {{"String", "ic_bt"}, {"LocalString", "Bronze"}});
        program->WriteFile("Localisation.lbm", DocumentBytes(localisation));
        return program;
    }();
    return *s_program;
}

// The Game and View branches emptied around each test, counting enabled,
// a fixed clock, the presentation's entity manager, every level logged.
class TrophyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder has to be set before the asset singleton and Init first read the catalogues
        // and definitions.
        CPlatformFolders::SetTestProgramFolder(TrophyProgram().Path());
        CGameAssets::Instance();
        m_trophies.Init();
        ClearBroker();
        // Saved so that TearDown can restore it after the level is raised to 5 for the log
        // capture.
        m_iLevel = CDebugLog::Instance().GetDebugInfoLevel();
        CDebugLog::Instance().SetDebugInfoLevel(5);
        CPlatformLocalTime::SetTestSource(&FixedMoment);
        // Counting stays off while the player lacks this ability.
        m_inventory.AddAbility("Ability_Trophys", true);
        m_world = std::make_unique<CBonusWorld>();
    }
    void TearDown() override
    {
        // Reverse of SetUp: the world goes first and the folders go last.
        m_world.reset();
        CPlatformLocalTime::Reset();
        CDebugLog::Instance().SetDebugInfoLevel(m_iLevel);
        ClearBroker();
        CPlatformFolders::ResetTestFolders();
    }

    static void ClearBroker()
    {
        for (const char* branch : {"Game", "View"}) {
            // Only these two branches are dropped; anything else in the broker stays across tests.
            delete CBroker::Instance().FindNode(branch, false);
        }
    }
    static std::string Text(const std::string& path)
    {
        std::string text;
        CBroker::Instance().GetStringSubParameter(path, text);
        return text;
    }
    // -1 marks an unset value, so a test can tell "never committed" apart from level 0.
    static int32_t Int(const std::string& path) { return CBroker::Instance().GetIntSubParameterRet(path, -1); }

    // References to the shared singletons; the fixture does not own them.
    CTrophysManager&             m_trophies  = CTrophysManager::Instance();
    CInventoryManager&           m_inventory = CInventoryManager::Instance();
    std::unique_ptr<CBonusWorld> m_world;
    CLogCapture                  m_log;
    int                          m_iLevel = 1;
};
