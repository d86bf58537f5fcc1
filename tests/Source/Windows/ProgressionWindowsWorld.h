#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Source/Collection/CCollectionManager.h"
#include "Source/GameAssets/CGameAssets.h"
#include "Source/Trophys/CTrophysManager.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIButton.h"
#include "engine/frontend/CAICheckBox.h"
#include "engine/frontend/CAIEditBox.h"
#include "engine/frontend/CAIStatic.h"
#include "engine/files/Paths.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/xml/CXmlCache.h"
#include "tests/Source/GameAssets/CatalogueDocuments.h"
#include "tests/Source/Windows/GameWindowsWorld.h"

// The world of the trophy room, the collection window and the new-item
// pop-ups: the game windows' world with
// - the translations (read once per process, from a folder of their own):
//   "phrase_newtrophy" "New trophy:", "ic_bt" "Bronze", "ic_st" "Silver",
//   "tr_fisher" "Fisher", "hint_fisher2" "Catch two fish.", "Coin3"
//   "Old coin", "Axe" "Stone axe", "axe_desc" "Cuts trees.", "swim_name"
//   "Swimming", "pub_notrophys" "No trophies yet.", "trophy_next" "Next: %s",
//   "trophy_toearn" "To earn: %s";
// - the catalogue: twelve collection items "Coin1".."Coin12" and the plain
//   "Apple"; tools "Axe" (help page 7) and "Sack" (none); abilities
//   "Ability_Swim" (page 3) and "Ability_Quiet" (none);
// - five trophies in this test's program folder: Fisher (1,2,3, coins, two
//   hints), Pearler, Merchant, Cook and the one-level Explorer;
// - empty Game and View branches, and no publishing file until the test
//   writes one.
class ProgressionWindowsWorld : public GameWindowsWorld
{
protected:
    ProgressionWindowsWorld()
    {
        static const bool s_shared = [this] {
            static CTempFolder s_translations;
            enXml table("Localisation");
            const std::pair<const char*, const char*> entries[] = {
                {"phrase_newtrophy", "New trophy:"}, {"ic_bt", "Bronze"},        {"ic_st", "Silver"},
                {"tr_fisher", "Fisher"},             {"hint_fisher2", "Catch two fish."},
                {"Coin3", "Old coin"},               {"Axe", "Stone axe"},       {"axe_desc", "Cuts trees."},
                {"swim_name", "Swimming"},           {"pub_notrophys", "No trophies yet."},
                {"trophy_next", "Next: %s"},         {"trophy_toearn", "To earn: %s"},
            };
            for (const auto& entry : entries) {
                AddEntry(table, "Translator", {{"String", entry.first}, {"LocalString", entry.second}});
            }
            s_translations.WriteFile("Localisation.lbm", DocumentBytes(table));
            CPlatformFolders::SetTestProgramFolder(s_translations.Path());
            CLocalisation::Instance();
            CPlatformFolders::SetTestProgramFolder(m_program.Path());
            ReadCatalogue();
            return true;
        }();
        (void)s_shared;
        enXml trophys("Trophys");
        enXml& fisher = AddEntry(trophys, "Fisher", {{"sName", "tr_fisher"}, {"iCounters", "1,2,3"}, {"iCoins", "5;10;20"}});
        fisher.SetStringSubParameter(hashstring("sHintText1"), "hint_fisher1");
        fisher.SetStringSubParameter(hashstring("sHintText2"), "hint_fisher2");
        AddEntry(trophys, "Pearler", {{"iCounters", "10,20,30"}});
        AddEntry(trophys, "Merchant", {{"iCounters", "3,6,9"}});
        AddEntry(trophys, "Cook", {{"iCounters", "1,2,3"}});
        AddEntry(trophys, "Explorer", {{"iCounters", "1"}});
        m_program.WriteFile("GameAssets/Trophys.lbm", DocumentBytes(trophys));
        CTrophysManager::Instance().Init();
        ClearBroker();
    }
    ~ProgressionWindowsWorld() override
    {
        enEntityManager::DestroyInstance();
        CFrontendManager::Instance().SetRunning(false);
        ClearBroker();
        DrainMessages();
    }

    static void ClearBroker()
    {
        for (const char* branch : {"Game", "View", "Dialog"}) {
            delete CBroker::Instance().FindNode(branch, false);
        }
    }

    // The collection manager reads its list once, when first asked.
    static void ReadCatalogue()
    {
        CGameAssets& assets = CGameAssets::Instance();
        enXml items("Items");
        for (int i = 1; i <= 12; ++i) {
            const std::string id = "Coin" + std::to_string(i);
            AddEntry(items, "Item", {{"sID", id.c_str()}, {"bCollectionItem", "true"}});
        }
        AddEntry(items, "Item", {{"sID", "Apple"}});
        assets.ReadItems(items);
        enXml tools("Tools");
        AddEntry(tools, "Tool", {{"sID", "Axe"}, {"iHelpPage", "7"}, {"sAbilityString", "axe_desc"}});
        AddEntry(tools, "Tool", {{"sID", "Sack"}, {"sAbilityString", "sack_desc"}});
        assets.ReadTools(tools);
        enXml abilities("Abilities");
        AddEntry(abilities, "Ability",
                 {{"sID", "Ability_Swim"}, {"sDisplayName", "swim_name"}, {"iHelpPage", "3"}, {"sAbilityString", "swim_desc"}});
        AddEntry(abilities, "Ability", {{"sID", "Ability_Quiet"}, {"sDisplayName", "quiet_name"}});
        assets.ReadAbilities(abilities);
        CCollectionManager::Instance();
    }

    // "PublishTrophys.xml" of this test's program folder (its stored form),
    // read afresh from now on.
    void WritePublishing(const std::vector<std::pair<const char*, std::string>>& keys)
    {
        enXml config("PublishTrophys");
        for (const auto& key : keys) {
            config.SetStringSubParameter(hashstring(key.first), key.second);
        }
        m_program.WriteFile("PublishTrophys.lbm", DocumentBytes(config));
        CXmlCache::Instance().Remove(MakeAbsolutePath("PublishTrophys.xml"));
    }

    // A control of class T with the identifier, on its own entity under
    // `parent`, at (x, y) from it.
    template <class T>
    static T* Control(CEntity* parent, const std::string& id, float x = 0.0f, float y = 0.0f,
                      std::vector<std::pair<const char*, std::string>> keys = {})
    {
        CEntity* entity = MakeEntity(id);
        entity->SetParentRelativeTransform(true);
        entity->Matrix().m[3][0] = x;
        entity->Matrix().m[3][1] = y;
        keys.emplace_back("sID", id);
        T* control = new T(*MakeElement(keys));
        entity->AppendSuffixAI(control);
        parent->AddChild(entity);
        return control;
    }

    static std::string ControlText(const char* id)
    {
        std::string text;
        CAIDialog::GetControlText(hashstring(id), text);
        return text;
    }
    static bool Enabled(const std::string& id) { return CAIDialog::IsControlEnabled(hashstring(id)); }
    static bool Visible(const char* id) { return CAIDialog::IsControlVisible(hashstring(id), false); }
    static bool Flag(const char* path) { return CBroker::Instance().GetBoolSubParameterRet(path, false); }
    static float Float(const char* path) { return CBroker::Instance().GetFloatSubParameterRet(path, -1.0f); }

    void Press(const std::string& button)
    {
        PostButtonPressed(button);
        Tick();
    }
    // Ticks until the window reaches the state, at most `limit` ticks; true
    // when it did.
    template <class tWindow>
    bool TickUntil(const tWindow* window, WindowState state, int limit = 40)
    {
        for (int i = 0; i < limit && window->GetState() != state; ++i) {
            Tick();
        }
        return window->GetState() == state;
    }
};
