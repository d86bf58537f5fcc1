// The demo's story as the build ships it: each of the seven topics loads and
// starts through the scenario topic on a bare level, and everything it names
// (inhabitants, objects, tags, items, texts, sounds, zones, triggers,
// locations, scripts) is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <lua.hpp>

#include "Source/Creatures/CAIAnimalPhysics.h"
#include "Source/GameAssets/CGameAssets.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Magic/CMagicManager.h"
#include "Source/Scenario/CScenarioAction.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/Scenario/SAPlayers/CSAP_Dialog.h"
#include "Source/Triggers/CTriggersManager.h"
#include "Source/Zones/CZone.h"
#include "Source/Zones/CZonesManager.h"
#include "engine/broker/CBroker.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/script/ScriptInternal.h"
#include "engine/script/ScriptLoader.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"
#include "tests/engine/entity/EntityTestWorld.h"
#include "tests/support/CTempFolder.h"

namespace
{

const std::string kProgramDir = OSTREL_DEMO_PROGRAM_DIR;   // loose files and scripts
const std::string kGroupDir   = OSTREL_DEMO_GROUP_DIR;     // what Data.grp packs

std::unique_ptr<enXml> ReadDocument(const std::string& diskPath)
{
    std::ifstream              file(diskPath, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return BinaryXmlReadDocument(bytes.data(), bytes.size());
}

void CollectAttribute(const enXml& element, const char* key, std::set<std::string>& out)
{
    std::string value;
    if (element.GetStringAttribute(hashstring(key), value)) {
        out.insert(value);
    }
    for (const enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
        CollectAttribute(*child, key, out);
    }
}

// A data path's file under a disk folder: '\' becomes '/', ".xml" ".lbm".
std::string CompiledFile(const std::string& folder, std::string dataPath)
{
    for (char& c : dataPath) {
        c = c == '\\' ? '/' : c;
    }
    return folder + "/" + dataPath.substr(0, dataPath.size() - 3) + "lbm";
}

struct tLuaState
{
    // The program's own kind of state: its allocator keeps luabind's
    // objects aligned.
    lua_State* state = OpenScriptState();
    ~tLuaState() { CloseScriptState(state); }
};

// Empty when the script is installed, compiles and (for conditions and
// tasks) defines the function "Condition"; else what is wrong.
std::string CheckScript(const std::string& name, bool definesCondition)
{
    if (!IsSafeScriptName(name)) {
        return "unsafe name " + name;
    }
    std::vector<uint8_t> bytes;
    if (!LoadScriptBytes("Scripts\\" + ToScriptFileName(name), bytes)) {
        return "not installed: " + name;
    }
    tLuaState lua;
    if (luaL_loadbuffer(lua.state, reinterpret_cast<const char*>(bytes.data()), bytes.size(), name.c_str()) != 0) {
        return "does not compile: " + name + ": " + lua_tostring(lua.state, -1);
    }
    if (!definesCondition) {
        return std::string();
    }
    if (lua_pcall(lua.state, 0, 0, 0) != 0) {
        return "fails to run: " + name;
    }
    lua_getglobal(lua.state, "Condition");
    if (!lua_isfunction(lua.state, -1)) {
        return "defines no Condition: " + name;
    }
    // Asked once over the game's script interfaces the shipped conditions
    // use: a script error there ends the program when the task is checked.
    RegisterInventoryManagerScriptFunctions(lua.state);
    CMagicManager::RegisterScriptAPI(lua.state);
    if (lua_pcall(lua.state, 0, 1, 0) != 0) {
        return "Condition fails: " + name + ": " + lua_tostring(lua.state, -1);
    }
    return lua_isboolean(lua.state, -1) ? std::string() : "Condition answers no boolean: " + name;
}

class DemoTopics : public EntityWorld
{
protected:
    CTempFolder           program;
    CGameAssets           assets;
    std::set<std::string> entities;   // the entity index's names
    std::set<std::string> texts;      // the localisation table's keys
    std::set<std::string> sounds;     // sound events and their categories

    void SetUp() override
    {
        gaGameManager::Instance();   // the game's manager before anything asks for the engine's
        EntityWorld::SetUp();
        std::error_code error;
        for (const char* folder : {"Scenario", "GameAssets"}) {
            std::filesystem::copy(kGroupDir + "/" + folder, program.Path() + "/" + folder,
                                  std::filesystem::copy_options::recursive, error);
            ASSERT_FALSE(error) << folder << ": " << error.message();
        }
        CPlatformFolders::SetTestProgramFolder(program.Path());
        SetScriptLoader(MakeLooseScriptLoader(kProgramDir));
        assets.LoadAll();

        const std::unique_ptr<enXml> index = ReadDocument(kProgramDir + "/AllEntities.lbm");
        const std::unique_ptr<enXml> table = ReadDocument(kProgramDir + "/Localisation.lbm");
        const std::unique_ptr<enXml> events = ReadDocument(kGroupDir + "/Sound/AllSounds.lbm");
        ASSERT_TRUE(index && table && events);
        for (const enXml* entry = index->GetFirstChild(); entry; entry = entry->GetNext()) {
            std::string name;
            std::string file;
            entry->GetStringAttribute("Name", name);
            entry->GetStringAttribute("FileName", file);
            // Only an entry whose entity file the build packs can make it.
            if (std::filesystem::exists(CompiledFile(kGroupDir + "/Entities", file))) {
                entities.insert(name);
                Manager().makers[name] = [name] {
                    CEntity* entity = new CEntity();
                    entity->SetName(name);
                    return entity;
                };
            }
        }
        CollectAttribute(*table, "String", texts);
        CollectAttribute(*events, "Name", sounds);
    }
    void TearDown() override
    {
        CScenarioTopic::Instance().ClearTopic(true);
        // The animals zones filled the pools; free pools own their entities.
        CAIAnimalPhysics::ClearPools();
        SetScriptLoader(tScriptLoader());
        CPlatformFolders::ResetTestFolders();
        CBroker::Instance().DeleteChildren();
        EntityWorld::TearDown();
    }

    // Is the identifier an inhabitant, an object or a tag of the topic?
    static bool IsObject(const std::string& id) { return CScenarioTopic::Instance().GetObjectTypeByID(id, false) >= 0; }
    static bool IsTag(const std::string& id) { return CScenarioTopic::Instance().GetObjectTypeByID(id, false) == 2; }
    // A text shows as it is written unless it is a key (one word): then the
    // table must have it, or the player reads the bare key.
    bool IsShowable(const std::string& text) const
    {
        return text.find(' ') != std::string::npos || texts.count(text) == 1;
    }
    bool IsInhabitant(const std::string& id) const { return assets.IsNPC(hashstring(id)); }
    bool IsGivable(const std::string& id) const
    {
        const hashstring key(id);
        return assets.FindItem(key) || assets.FindTool(key) || assets.FindAbility(key) || assets.FindRecipe(key);
    }
    bool IsLocation(const std::string& id) const
    {
        for (const CGameAssets::tLocation& location : assets.GetLocations()) {
            if (location.sID == hashstring(id)) {
                return true;
            }
        }
        return false;
    }
    static bool IsZone(const std::string& id)
    {
        for (const CZone* zone : CZonesManager::Instance().GetZones()) {
            if (zone->sID == hashstring(id)) {
                return true;
            }
        }
        return false;
    }
    static bool IsTrigger(const std::string& id)
    {
        for (const CTrigger& trigger : CTriggersManager::Instance().GetTriggers()) {
            if (trigger.sID == hashstring(id)) {
                return true;
            }
        }
        return false;
    }

    // What the action names that the data does not have.
    std::vector<std::string> Missing(const CScenarioAction& action) const
    {
        std::vector<std::string> missing;
        const auto need = [&missing](bool present, const std::string& what) {
            if (!present) {
                missing.push_back(what);
            }
        };
        const auto needScript = [&missing](const std::string& name, bool condition) {
            const std::string problem = CheckScript(name, condition);
            if (!problem.empty()) {
                missing.push_back(problem);
            }
        };
        switch (action.GetType()) {
        case CScenarioAction::DIALOG:
        {
            // A talk is its own text ("{[Speaker],Hero}: line"), not a
            // localisation key: the dialog player shows what it parses.
            const std::string& text = static_cast<const CScenarioActionDialog&>(action).sDialogText;
            bool               spoken = false;
            for (const CSAP_Dialog::tDialogLine& line : CSAP_Dialog::ParseDialogText(text)) {
                spoken = spoken || !line.sText.empty();
            }
            need(spoken, "dialog text " + text);
        }
            break;
        case CScenarioAction::GIVE_GET_ITEM:
            for (const tItemAmount& item : static_cast<const CScenarioActionGiveGetItem&>(action).items) {
                need(IsGivable(item.sName), "item " + item.sName);
            }
            break;
        case CScenarioAction::OBTAIN_ITEM:
            for (const tItemAmount& item : static_cast<const CScenarioActionObtainItem&>(action).items) {
                need(assets.FindItem(hashstring(item.sName)) && item.iAmount > 0, "bag item " + item.sName);
            }
            break;
        case CScenarioAction::CONTACT_WITH: {
            const std::string& who = static_cast<const CScenarioActionContactWith&>(action).sContactNPC;
            need(IsInhabitant(who) || IsObject(who), "contact " + who);
            break;
        }
        case CScenarioAction::MOVE_TO_LOCATION: {
            const std::string& where = static_cast<const CScenarioActionMoveToLocation&>(action).sTargetLocation;
            need(IsLocation(where), "location " + where);
            break;
        }
        case CScenarioAction::APPLY_ITEM: {
            const auto& apply = static_cast<const CScenarioActionApplyItem&>(action);
            need(assets.FindItem(hashstring(apply.sItemToApply)) != nullptr, "item " + apply.sItemToApply);
            need(IsObject(apply.sTargetObject), "object " + apply.sTargetObject);
            break;
        }
        case CScenarioAction::INTERACT_WITH_TRIGGER: {
            const std::string& id = static_cast<const CScenarioActionInteractWithTrigger&>(action).sTriggerID;
            need(IsTrigger(id), "trigger " + id);
            break;
        }
        case CScenarioAction::SHOW_HIDE_OBJECT: {
            const auto& objects = static_cast<const CScenarioActionShowHideObject&>(action).objects;
            need(!objects.empty(), "objects to show or hide");
            for (const hashstring& id : objects) {
                need(IsObject(id.str()) && !IsTag(id.str()), "object " + id.str());
            }
            break;
        }
        case CScenarioAction::MOVE_OBJECT_TO: {
            const auto& move = static_cast<const CScenarioActionMoveObjectTo&>(action);
            need(IsObject(move.sObjectID) && !IsTag(move.sObjectID), "object " + move.sObjectID);
            need(IsTag(move.sTargetTagID), "tag " + move.sTargetTagID);
            break;
        }
        case CScenarioAction::WALK_HERO_TO: {
            const std::string& target = static_cast<const CScenarioActionWalkHeroTo&>(action).sTargetID;
            need(IsObject(target), "walk target " + target);
            break;
        }
        case CScenarioAction::SCROLL_CAMERA_TO: {
            const std::string& target = static_cast<const CScenarioActionScrollCameraTo&>(action).sTargetID;
            need(IsObject(target), "camera target " + target);
            break;
        }
        case CScenarioAction::RUN_SCRIPT:
            needScript(static_cast<const CScenarioActionRunScript&>(action).sScriptFileName, false);
            break;
        case CScenarioAction::SCRIPTED_TASK:
            needScript(static_cast<const CScenarioActionScriptedTask&>(action).sScriptFileName, true);
            break;
        case CScenarioAction::ZONES_ACTIVATOR: {
            const std::string& ids = static_cast<const CScenarioActionZonesActivator&>(action).sZonesIDs;
            size_t start = 0;
            do {
                const size_t end = ids.find(';', start);
                const std::string id = ids.substr(start, end == std::string::npos ? std::string::npos : end - start);
                need(IsZone(id), "zone \"" + id + "\"");
                start = end == std::string::npos ? end : end + 1;
            } while (start != std::string::npos);
            break;
        }
        case CScenarioAction::SET_ANIMATION: {
            const std::string& who = static_cast<const CScenarioActionSetAnimation&>(action).sNPC;
            need(IsInhabitant(who), "animated " + who);
            break;
        }
        case CScenarioAction::PLAY_SOUND: {
            const std::string& event = static_cast<const CScenarioActionPlaySound&>(action).sSoundEventName;
            need(sounds.count(event) == 1, "sound " + event);
            break;
        }
        default:
            break;
        }
        return missing;
    }
};

TEST_F(DemoTopics, EveryTopicLoadsStartsAndNamesOnlyWhatTheDataHas)
{
    std::set<std::string> types;
    CScenarioTopic&       topic = CScenarioTopic::Instance();
    for (int number = 1; number <= 7; ++number) {
        SCOPED_TRACE("topic " + std::to_string(number));
        m_log.Clear();
        ASSERT_TRUE(topic.LoadTopic(number, false));
        topic.StartTopic();
        for (const char* fault : {"Error loading action", "Wrong Scenario Action", "already exists", "Failed"}) {
            EXPECT_FALSE(m_log.Contains(fault)) << fault;
        }

        // The globals' and the topic's inhabitants and objects were made from
        // the entity index on the bare level.
        for (const auto* objects : {&topic.GetCharacters(), &topic.GetScenarioObjects()}) {
            for (const CScenarioTopic::tObject& object : *objects) {
                if (!(object.sName == hashstring("Hero"))) {
                    EXPECT_NE(object.GetEntity(), nullptr) << object.sName.str();
                }
            }
        }

        const CScenarioGraph&                     graph = topic.GetGraph();
        const std::vector<CScenarioGraph::tNode>& nodes = graph.GetNodes();
        const CScenarioGraph::tNode* start = graph.FindNode(CScenarioGraph::START_ID);
        ASSERT_NE(start, nullptr);
        ASSERT_NE(graph.FindNode(CScenarioGraph::FINISH_ID), nullptr);
        for (const CScenarioGraph::tNode& node : nodes) {
            SCOPED_TRACE("node " + std::to_string(node.iID));
            EXPECT_TRUE(node.sNPC.empty() || (IsInhabitant(node.sNPC) && topic.FindCharacter(node.sNPC)))
                << node.sNPC;
            for (const std::string* text : {&node.sOverrideTaskText, &node.sTaskFullInfo}) {
                EXPECT_TRUE(text->empty() || IsShowable(*text)) << *text;
            }
            // A task asks something of an inhabitant: its node names one.
            EXPECT_TRUE(!CScenarioGraph::HasTaskAction(node) || !node.sNPC.empty());
            for (const CScenarioGraph::tActions& list : node.lists) {
                for (const std::unique_ptr<CScenarioAction>& action : list) {
                    types.insert(action->GetTypeName());
                    EXPECT_EQ(Missing(*action), std::vector<std::string>()) << action->GetTypeName();
                }
            }
        }

        // Every node lies on a way from START, and FINISH is reached.
        std::vector<bool> reached(nodes.size(), false);
        reached[static_cast<size_t>(start - nodes.data())] = true;
        for (bool grew = true; grew;) {
            grew = false;
            for (const CScenarioGraph::tLink& link : graph.GetLinks()) {
                if (reached[static_cast<size_t>(link.from)] && !reached[static_cast<size_t>(link.to)]) {
                    reached[static_cast<size_t>(link.to)] = grew = true;
                }
            }
        }
        for (size_t i = 0; i < nodes.size(); ++i) {
            EXPECT_TRUE(reached[i]) << "node " << nodes[i].iID << " is never reached";
        }
        for (const CScenarioGraph::tLink& link : graph.GetLinks()) {
            if (!link.sConditionScript.empty()) {
                EXPECT_EQ(CheckScript(link.sConditionScript, true), "");
            }
        }
    }
    EXPECT_EQ(types, std::set<std::string>(CScenarioAction::GetTypeNames().begin(),
                                           CScenarioAction::GetTypeNames().end()));
}

bool HoldsATask(const CScenarioGraph::tActions& actions)
{
    return std::any_of(actions.begin(), actions.end(),
                       [](const std::unique_ptr<CScenarioAction>& action) { return action->IsTask(); });
}

// The node indices from which a node starts: the sources of its links that
// are not weak.
std::set<int32_t> StartsAfter(const CScenarioGraph& graph, size_t node)
{
    std::set<int32_t> sources;
    for (const CScenarioGraph::tLink& link : graph.GetLinks()) {
        if (!link.bWeak && static_cast<size_t>(link.to) == node) {
            sources.insert(link.from);
        }
    }
    return sources;
}

// When an inhabitant's task is done and he has the next one, it comes with
// the talk that ends the first (Mara lending her rod, paying for the soup;
// Bran teaching the guard): the task bar shows it at once instead of waiting
// for a second talk with him that nothing on screen asks for.
TEST_F(DemoTopics, AnInhabitantsNextTaskComesWithTheTalkBeforeIt)
{
    const struct
    {
        int32_t     topic;
        const char* npc;
    } cases[] = {{4, "Mara"}, {5, "Mara"}, {6, "Bran"}};
    CScenarioTopic& topic = CScenarioTopic::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.npc) + " in topic " + std::to_string(c.topic));
        ASSERT_TRUE(topic.LoadTopic(c.topic, false));
        const CScenarioGraph&                     graph = topic.GetGraph();
        const std::vector<CScenarioGraph::tNode>& nodes = graph.GetNodes();
        int                                       followers = 0;
        for (const CScenarioGraph::tLink& link : graph.GetLinks()) {
            const CScenarioGraph::tNode& from = nodes[static_cast<size_t>(link.from)];
            const CScenarioGraph::tNode& to   = nodes[static_cast<size_t>(link.to)];
            if (link.bWeak || from.sNPC != c.npc || to.sNPC != c.npc) {
                continue;
            }
            ++followers;
            SCOPED_TRACE("node " + std::to_string(to.iID));
            EXPECT_TRUE(to.GetList(CScenarioGraph::YELLOW).empty()) << "a second talk before the task";
            EXPECT_TRUE(HoldsATask(to.GetList(CScenarioGraph::GRAY))) << "no task given as the node starts";
        }
        EXPECT_EQ(followers, 1);
    }
}

// Whom a task sends the hero to talk to waits for that talk from the start:
// marked, a click on him starts his talk (which does the errand as well),
// where one with nothing to tell opens his shop and asks for a second click
// that nothing on screen asks for.
TEST_F(DemoTopics, WhomATaskSendsTheHeroToWaitsToTalkFromTheStart)
{
    CScenarioTopic& topic    = CScenarioTopic::Instance();
    int             contacts = 0;
    for (int32_t t = 1; t <= 7; ++t) {
        ASSERT_TRUE(topic.LoadTopic(t, false));
        const CScenarioGraph&                     graph = topic.GetGraph();
        const std::vector<CScenarioGraph::tNode>& nodes = graph.GetNodes();
        for (size_t sender = 0; sender < nodes.size(); ++sender) {
            for (const int32_t list : {CScenarioGraph::GRAY, CScenarioGraph::YELLOW}) {
                for (const std::unique_ptr<CScenarioAction>& action : nodes[sender].GetList(list)) {
                    const auto* contact = dynamic_cast<const CScenarioActionContactWith*>(action.get());
                    const bool  talks   = contact && std::any_of(nodes.begin(), nodes.end(), [&](const auto& n) {
                        return n.sNPC == contact->sContactNPC;
                    });
                    if (!talks) {
                        continue;   // an object, or one with nothing to say in this topic
                    }
                    ++contacts;
                    SCOPED_TRACE("topic " + std::to_string(t) + ", to " + contact->sContactNPC);
                    bool waits = false;
                    for (size_t n = 0; n < nodes.size(); ++n) {
                        const CScenarioGraph::tNode& node = nodes[n];
                        waits = waits || (node.sNPC == contact->sContactNPC &&
                                          node.GetList(CScenarioGraph::GRAY).empty() &&
                                          !node.GetList(CScenarioGraph::YELLOW).empty() &&
                                          StartsAfter(graph, n) == StartsAfter(graph, sender));
                    }
                    EXPECT_TRUE(waits) << "no talk of his starts with the errand";
                }
            }
        }
    }
    EXPECT_EQ(contacts, 1) << "Mara sends the hero to Gorm";
}

}  // namespace

// What the demo's trophies and tools tell the player: every level of every
// trophy says what it takes, a new tool's pop-up is titled with a name, and
// the tools the story gives (each at its first level) are no upgrade yet.
TEST_F(DemoTopics, TrophiesSayWhatEachLevelTakesAndToolsShowNames)
{
    const std::unique_ptr<enXml> trophies = ReadDocument(kGroupDir + "/GameAssets/Trophys.lbm");
    ASSERT_TRUE(trophies);
    for (const enXml* trophy = trophies->GetFirstChild(); trophy; trophy = trophy->GetNext()) {
        const std::string id = trophy->GetTag().str();
        SCOPED_TRACE(id);
        std::string counters;
        ASSERT_TRUE(trophy->GetStringAttribute("iCounters", counters));
        const int levels = 1 + int(std::count_if(counters.begin(), counters.end(), [](char c) { return c == ',' || c == ';'; }));
        for (int level = 1; level <= levels; ++level) {
            std::string hint;
            EXPECT_TRUE(trophy->GetStringSubParameter(hashstring("sHintText" + std::to_string(level)), hint)) << level;
            EXPECT_EQ(texts.count(hint), 1u) << level << ": " << hint;
        }
        if (id == "AllUpgrades") {
            EXPECT_GT(std::stoi(counters), 1) << "owning every tool at its first level is no upgrade";
        }
    }
    for (const CGameAssets::tTool& tool : assets.GetTools()) {
        const std::string id = tool.sID.str();
        const bool oneWord   = std::none_of(id.begin() + 1, id.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
        EXPECT_TRUE(oneWord || texts.count(id) == 1) << "the pop-up would read the bare identifier " << id;
    }
}
