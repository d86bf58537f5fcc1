// Scenario actions and the graph: what each action reads and writes, the
// graph's element with its defaults and faults, and a save that loads back
// to the same graph.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Source/Scenario/CScenarioAction.h"
#include "Source/Scenario/CScenarioGraph.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"
#include "tests/Source/Scenario/ScenarioXml.h"
#include "tests/support/CLogCapture.h"

namespace
{

using ScenarioXml::Dump;
using ScenarioXml::tGraph;

// Fixture for scenario actions and graphs. It keeps the previous debug level to restore it and
// clears the language that one test sets to DE.
class ScenarioGraphTest : public ::testing::Test
{
protected:
    CLogCapture log;
    int         m_iLevel = 0;

    void SetUp() override
    {
        m_iLevel = CDebugLog::Instance().GetDebugInfoLevel();
        CDebugLog::Instance().SetDebugInfoLevel(5);
    }
    void TearDown() override
    {
        CDebugLog::Instance().SetDebugInfoLevel(m_iLevel);
        CurrentLanguageID = hashstring("");
    }

    // The unique_ptr takes ownership of the created action. An unknown name gives nullptr.
    static std::unique_ptr<CScenarioAction> Make(const std::string& name) { return std::unique_ptr<CScenarioAction>(CScenarioAction::CreateByName(name)); }
};

TEST_F(ScenarioGraphTest, TheFactoryKnowsTheNineteenNamesExactly)
{
    const std::vector<std::string>& names = CScenarioAction::GetTypeNames();
    // Exactly 19 names exist, and each action's type equals its index in the list. Only indices 2
    // to 6 and 15 are tasks.
    ASSERT_EQ(names.size(), 19u);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::unique_ptr<CScenarioAction> action = Make(names[i]);
        ASSERT_NE(action, nullptr) << names[i];
        EXPECT_EQ(action->GetType(), static_cast<int32_t>(i));
        const bool task = i == 2 || i == 3 || i == 4 || i == 5 || i == 6 || i == 15;
        EXPECT_EQ(action->IsTask(), task) << names[i];
    }
    EXPECT_EQ(Make("Contact With"), nullptr);
    EXPECT_TRUE(log.Contains("Wrong Scenario Action name met -- can't create object: \"Contact With\""));
    // CreateByType rejects both 19, one past the last type, and -1.
    EXPECT_EQ(CScenarioAction::CreateByType(19), nullptr);
    EXPECT_EQ(CScenarioAction::CreateByType(-1), nullptr);
}

TEST_F(ScenarioGraphTest, ActionsReadTheirKeysAndReportTheMissingOnes)
{
    struct tCase
    {
        const char* what;
        const char* type;
        void (*fill)(enXml&);
        bool loads;
        void (*check)(const CScenarioAction&);
    };
    // Each case fills an element, checks Load's result, then checks the fields. A failed Load can
    // still keep what it read, as the give/get, fade and script cases show.
    const tCase cases[] = {
        {"give/get without bToHero", "Give/Get Item",
         [](enXml& e) {
             for (const char* name : {"Apple", "Seed"}) {
                 enXml* item = e.AddChild("Item");
                 item->SetStringAttribute("sName", name);
                 item->SetIntAttribute("iAmount", 2);
             }
         },
         false,
         [](const CScenarioAction& a) {
             const auto& action = static_cast<const CScenarioActionGiveGetItem&>(a);
             EXPECT_FALSE(action.bToHero);
             ASSERT_EQ(action.items.size(), 2u);
             EXPECT_EQ(action.items[1].sName, "Seed");
         }},
        {"obtain item without children", "Obtain Item", [](enXml&) {}, true,
         [](const CScenarioAction& a) { EXPECT_TRUE(static_cast<const CScenarioActionObtainItem&>(a).items.empty()); }},
        {"an item child of another tag", "Obtain Item",
         [](enXml& e) {
             enXml* item = e.AddChild("Thing");
             item->SetStringAttribute("sName", "Fish");
             item->SetIntAttribute("iAmount", 2);
         },
         true,
         [](const CScenarioAction& a) {
             const auto& action = static_cast<const CScenarioActionObtainItem&>(a);
             ASSERT_EQ(action.items.size(), 1u);
             EXPECT_EQ(action.items[0].iAmount, 2);
         }},
        {"move s-object without the optional keys", "Move S-Object To",
         [](enXml& e) {
             e.SetStringAttribute("sObjectID", "Portal");
             e.SetStringAttribute("sTargetTagID", "Pocket");
         },
         true, [](const CScenarioAction& a) { EXPECT_EQ(static_cast<const CScenarioActionMoveObjectTo&>(a).fMoveSpeed, 0.0f); }},
        {"play sound with bWaitForFinish as an attribute", "Play Sound",
         [](enXml& e) {
             e.SetStringAttribute("sSoundEventName", "bell");
             e.SetBoolAttribute("bWaitForFinish", true);
         },
         false, [](const CScenarioAction& a) { EXPECT_FALSE(static_cast<const CScenarioActionPlaySound&>(a).bWaitForFinish); }},
        {"fade without bFadeOut", "Fade Screen", [](enXml&) {}, false,
         [](const CScenarioAction& a) { EXPECT_TRUE(static_cast<const CScenarioActionFadeScreen&>(a).bFadeOut); }},
        {"scripted task, invert missing", "Scripted Task",
         [](enXml& e) { e.SetStringAttribute("sScriptFileName", "Tasks\\Arrows.lua"); }, false,
         [](const CScenarioAction& a) { EXPECT_EQ(static_cast<const CScenarioActionScriptedTask&>(a).sScriptFileName, "Tasks\\Arrows.lua"); }},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<CScenarioAction> action = Make(c.type);
        ASSERT_NE(action, nullptr);
        enXml element("Action");
        c.fill(element);
        // Load is called on a freshly created action each time, so one case's values cannot leak
        // into the next.
        EXPECT_EQ(action->Load(element), c.loads);
        c.check(*action);
    }
}

TEST_F(ScenarioGraphTest, ObjectListsAreCutAtSemicolonsAndCommas)
{
    struct tCase
    {
        const char*              text;
        std::vector<std::string> ids;
        const char*              saved;
    };
    // IDs are cut at semicolons and commas with surrounding spaces trimmed. An empty piece ends
    // the list, so Hut is lost in the second case. A space inside a piece ends that ID, so Gate
    // keeps only its first word. Save joins the IDs with single semicolons.
    const tCase cases[] = {
        {"Boat; Hut,,Tree ;", {"Boat", "Hut", "Tree"}, "Boat;Hut;Tree"},
        {"Boat; ;Hut", {"Boat"}, "Boat"},
        {"", {}, ""},
        {"  Gate  extra", {"Gate"}, "Gate"},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.text);
        CScenarioActionShowHideObject action;
        enXml                         element("Action");
        element.SetStringAttribute("sObjectsIDs", c.text);
        element.SetBoolAttribute("bShow", true);
        EXPECT_TRUE(action.Load(element));
        std::vector<std::string> ids;
        for (const hashstring& id : action.objects) {
            ids.push_back(id.str());
        }
        EXPECT_EQ(ids, c.ids);
        enXml saved("Action");
        action.Save(saved);
        EXPECT_EQ(ScenarioXml::Attribute(saved, "sObjectsIDs"), c.saved);
    }
}

TEST_F(ScenarioGraphTest, LanguageTextsWinAndSaveUnderThePlainKey)
{
    // With language DE the sDialogTextDE value replaces the plain text. Save writes only the plain
    // key, carrying the DE text.
    CurrentLanguageID = hashstring("DE");
    CScenarioActionDialog dialog;
    enXml                 element("Action");
    element.SetStringSubParameter("sDialogText", "Hello");
    element.SetStringSubParameter("sDialogTextDE", "Hallo");
    EXPECT_TRUE(dialog.Load(element));
    EXPECT_EQ(dialog.sDialogText, "Hallo");
    enXml saved("Action");
    dialog.Save(saved);
    EXPECT_EQ(Dump(saved), "Action\n  sDialogText Value=\"Hallo\"\n");

    tGraph xml;
    enXml* texts = xml.Node(5, "Tobin")->AddChild("TaskTexts");
    texts->SetStringSubParameter("sOverrideTaskText", "Apples");
    texts->SetStringSubParameter("sOverrideTaskTextDE", "Aepfel");
    CScenarioGraph graph;
    ASSERT_TRUE(graph.LoadFromXml(*xml.root));
    // A node's TaskTexts follow the same rule: the DE override wins and is saved under
    // sOverrideTaskText.
    EXPECT_EQ(graph.GetNodes()[0].sOverrideTaskText, "Aepfel");
    enXml out("Graph");
    graph.Save(out);
    std::string text;
    ASSERT_TRUE(out.FindChild("Nodes")->GetFirstChild()->FindChild("TaskTexts")->GetStringSubParameter(
        "sOverrideTaskText", text));
    EXPECT_EQ(text, "Aepfel");
}

TEST_F(ScenarioGraphTest, AGraphElementLoadsWithItsDefaults)
{
    CScenarioGraph graph;
    // A new graph holds START and FINISH before anything is loaded. Loading an empty
    // ScenarioTopicGraph element succeeds and clears both.
    ASSERT_EQ(graph.GetNodes().size(), 2u);   // START and FINISH from the start
    EXPECT_EQ(graph.GetNodes()[0].iID, CScenarioGraph::START_ID);
    EXPECT_EQ(graph.GetNodes()[1].iY, 300);

    enXml empty("ScenarioTopicGraph");
    ASSERT_TRUE(graph.LoadFromXml(empty));
    EXPECT_TRUE(graph.GetNodes().empty());
    EXPECT_TRUE(graph.GetLinks().empty());

    tGraph xml;
    xml.Node(-2);
    // Two nodes share ID 7 and both are kept. A link to 7 resolves to the first one, at index 1.
    xml.Node(7, "Tobin");
    xml.Node(7, "Mara");
    enXml* odd = xml.Node(9);
    // Of the node's two yellow actions, only Delay remains in the list, even though its load is
    // logged as an error.
    tGraph::Action(odd, "YellowActions", "Contact With");   // left out
    tGraph::Action(odd, "YellowActions", "Delay");          // kept, logged
    xml.Link(-2, 7);
    ASSERT_TRUE(graph.LoadFromXml(*xml.root));
    ASSERT_EQ(graph.GetNodes().size(), 4u);
    EXPECT_EQ(graph.GetNodes()[1].sTitle, "Untitled");
    EXPECT_EQ(graph.GetNodes()[1].dwBkgColor, 0x00FFFFFFu);
    EXPECT_EQ(graph.GetLinks()[0].to, 1);   // the first node of the ID
    EXPECT_FALSE(graph.GetLinks()[0].bWeak);
    EXPECT_EQ(graph.GetNodes()[3].GetList(CScenarioGraph::YELLOW).size(), 1u);
    EXPECT_TRUE(log.Contains("LoadActionsList: Error loading action named \"Delay\". (NodeID=9)"));
}

TEST_F(ScenarioGraphTest, BadElementsAreRefusedWithTheirLines)
{
    struct tCase
    {
        const char* what;
        void (*build)(tGraph&);
        const char* line;
        size_t      nodesAfter;   // 2: START and FINISH only; 3: unchanged
    };
    // Link faults reset the graph to START and FINISH. A wrong root tag leaves the three earlier
    // nodes untouched. The links end empty either way.
    const tCase cases[] = {
        {"unknown link target", [](tGraph& g) { g.Node(-2); g.Node(-3); g.Link(-2, 44); },
         "Wrong file format (links). Link points to wrong node ID.", 2},
        {"missing bWeak",
         [](tGraph& g) {
             g.Node(-2);
             enXml* link = g.links->AddChild("Link");
             link->SetIntSubParameter("iFrom", -2);
             link->SetIntSubParameter("iTo", -2);
         },
         "CScenarioGraph::LoadFromXml: Wrong file format (links).", 2},
        {"wrong tag", [](tGraph& g) { g.root->SetTag("Graph"); }, "Wrong xml name.", 3},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.what);
        CScenarioGraph before;
        tGraph         three;
        three.Node(-2);
        three.Node(1);
        three.Node(-3);
        ASSERT_TRUE(before.LoadFromXml(*three.root));
        tGraph xml;
        c.build(xml);
        log.Clear();
        EXPECT_FALSE(before.LoadFromXml(*xml.root));
        EXPECT_TRUE(log.Contains(c.line));
        ASSERT_EQ(before.GetNodes().size(), c.nodesAfter);
        EXPECT_TRUE(before.GetLinks().empty());
        if (c.nodesAfter == 2) {
            EXPECT_EQ(before.GetNodes()[0].sTitle, "START");
            EXPECT_EQ(before.GetNodes()[1].sTitle, "FINISH");
        }
    }
}

TEST_F(ScenarioGraphTest, ANodeNamingABrokerPathHasNoNPC)
{
    tGraph xml;
    // Text containing path separators is refused as an NPC name. The node keeps an empty NPC and
    // one warning is logged per node.
    xml.Node(3, "..\\Inventory\\Tobin");
    xml.Node(4, "Game/Tasks");
    CScenarioGraph graph;
    ASSERT_TRUE(graph.LoadFromXml(*xml.root));
    EXPECT_EQ(graph.GetNodes()[0].sNPC, "");
    EXPECT_EQ(graph.GetNodes()[1].sNPC, "");
    EXPECT_EQ(log.Count("is not a name; the node has no NPC."), 2);
}

TEST_F(ScenarioGraphTest, SaveThenLoadGivesTheSameGraph)
{
    tGraph xml;
    xml.root->SetIntAttribute("iNodesIDCounter", 12);
    xml.Node(-2);
    enXml* tobin = xml.Node(10, "Tobin");
    tobin->SetStringAttribute("sTitle", "Apples");
    tobin->SetBoolAttribute("bTaskCanBeKilled", true);
    tobin->SetDwordAttribute("dwBkgColor", 0xFF00FF);
    tobin->AddChild("TaskTexts")->SetStringSubParameter("sTaskFullInfo", "Three apples");
    tGraph::ObtainItem(tobin, "Apple", 3);
    tGraph::Delay(tobin, "GrayActions", 0.5f);
    enXml* give = tGraph::Action(tobin, "GreenActions", "Give/Get Item");
    give->SetBoolAttribute("bToHero", true);
    tGraph::Action(tobin, "RedActions", "Movie Mode")->SetBoolAttribute("bOn", false);
    xml.Node(-3);
    xml.Link(-2, 10);
    xml.Link(10, -3, true, "Conditions\\HasSpade.lua", true);

    CScenarioGraph graph;
    ASSERT_TRUE(graph.LoadFromXml(*xml.root));
    enXml first("x");
    // Saving, loading the save and saving again must give identical dumps. This covers the node
    // counter of 12 and the link condition.
    ASSERT_TRUE(graph.Save(first));
    CScenarioGraph again;
    ASSERT_TRUE(again.LoadFromXml(first));
    enXml second("y");
    ASSERT_TRUE(again.Save(second));
    EXPECT_EQ(Dump(first), Dump(second));
    EXPECT_EQ(again.GetNodesIDCounter(), 12);
    EXPECT_EQ(again.GetLinks()[1].sConditionScript, "Conditions\\HasSpade.lua");
    EXPECT_TRUE(again.GetLinks()[1].bInvertConditionResult);
    // A link without a condition writes neither key.
    const enXml* plain = first.FindChild("Links")->GetFirstChild();
    // The condition keys appear only on links that carry a condition.
    EXPECT_EQ(plain->FindChild("sConditionScript"), nullptr);
    EXPECT_EQ(plain->FindChild("bInvertConditionResult"), nullptr);
    // The Tobin node, at index 1 after START, is expected to count as holding a task action.
    EXPECT_TRUE(CScenarioGraph::HasTaskAction(again.GetNodes()[1]));
}

}  // namespace
