// The scenario player on small graphs: lists played as the hero talks,
// tasks and marks, links with conditions, weak links stopping running nodes,
// forced starts, and the saved state; the action players it makes.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Source/Scenario/CScenarioGraph.h"
#include "Source/Scenario/CScenarioPlayer.h"
#include "Source/Scenario/SAPlayers/CSAP_Actions.h"
#include "Source/Scenario/SAPlayers/CSAPlayer.h"
#include "Source/TasksManager/CTasksManager.h"
#include "engine/broker/CBroker.h"
#include "engine/log/CDebugLog.h"
#include "engine/script/ScriptLoader.h"
#include "engine/xml/enXml.h"
#include "tests/Source/Scenario/ScenarioXml.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

namespace
{

using ScenarioXml::Dump;
using ScenarioXml::tGraph;

// Drives a CScenarioPlayer over small graphs built with tGraph and loaded into one shared
// CScenarioGraph, ticking Update and reading the outcome from node states, each NPC's exclamation
// mark and task, and the captured log. The fixture raises the debug level, points the script
// loader at a temporary folder and empties the broker's tasks, marks and movie-mode flag before
// and after every test, because the broker and tasks manager are singletons shared by all tests.
// Start must run before any Update: it loads the XML and initialises the player over the graph.
// Ids -2 and -3 are the graphs' START and FINISH nodes.
class ScenarioPlayerTest : public ::testing::Test
{
protected:
    CLogCapture     log;
    CTempFolder     scripts;
    CScenarioGraph  graph;
    CScenarioPlayer player;
    // The debug level in force before SetUp, put back in TearDown so later tests see it unchanged.
    int             m_iLevel = 0;

    void SetUp() override
    {
        m_iLevel = CDebugLog::Instance().GetDebugInfoLevel();
        // Raised for the test only; the earlier level was saved one line above so TearDown can
        // restore it.
        CDebugLog::Instance().SetDebugInfoLevel(5);
        // Condition scripts are read from this folder, so files written with scripts.WriteFile are
        // the ones a link's condition finds; TearDown sets the loader back to nullptr.
        SetScriptLoader(MakeLooseScriptLoader(scripts.Path()));
        // Runs in SetUp too, so tasks or marks left by an earlier test in the same process cannot
        // change this test's expectations.
        ResetBroker();
    }
    void TearDown() override
    {
        SetScriptLoader(nullptr);
        ResetBroker();
        CDebugLog::Instance().SetDebugInfoLevel(m_iLevel);
    }
    static void ResetBroker()
    {
        // Only the children are deleted, so each NPC's task and mark is gone while the parent
        // nodes stay.
        CBroker::Instance().FindNode("Game\\Tasks", true)->DeleteChildren();
        CBroker::Instance().FindNode("View\\Exclamations", true)->DeleteChildren();
        CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", false);
    }

    void Start(const tGraph& xml)
    {
        // Start may be called again in the same test, as the finished and stuck cases do: the
        // graph is reloaded and the player initialised over it anew.
        ASSERT_TRUE(graph.LoadFromXml(*xml.root));
        player.Initialization(graph);
    }
    // START linked straight to FINISH under that condition script, the log
    // cleared.
    void StartOneConditionalLink(const char* script, bool invert)
    {
        // Cleared first so Contains and Count in a looping test see only this case's lines.
        log.Clear();
        tGraph xml;
        xml.Node(-2);
        xml.Node(-3);
        // A plain, non-weak link from START to FINISH whose only gate is the script, optionally
        // inverted.
        xml.Link(-2, -3, false, script, invert);
        Start(xml);
    }
    static std::string Mark(const std::string& npc)
    {
        // The default "none" is what Mark returns if the broker lookup does not replace it.
        std::string mark = "none";
        CBroker::Instance().GetStringSubParameter("View\\Exclamations\\" + npc, mark);
        return mark;
    }
    static bool HasTask(const std::string& npc) { return CTasksManager::Instance().HasTaskForNPC(npc) != nullptr; }
    // The tasks re-check an "Obtain Item" task against the bag every tick,
    // and these tests have no catalogue: a task asking for nothing more is
    // one whose items are all held.
    static void CompleteTask(const std::string& npc)
    {
        // Call only once the NPC has a task. Emptying ItemsList leaves nothing to obtain, so the
        // next tick finds the task complete.
        CTasksManager::Instance().HasTaskForNPC(npc)->FindChild("ItemsList")->DeleteChildren();
    }
    // The id must belong to the loaded graph, since FindRecord's result is used without a check.
    int32_t State(int32_t id) const { return player.FindRecord(id)->eState; }
};

TEST_F(ScenarioPlayerTest, DelaysCountWholeTicks)
{
    const struct
    {
        float seconds;
        int   updates;   // until the one that ends it
    } cases[] = {{0.999f, 59}, {0.5f, 30}, {1.0f, 60}, {0.01f, 1}, {0.0f, 1}, {-2.0f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        CScenarioActionDelay action;
        action.fDelay = c.seconds;
        CSAP_Delay delay(action);
        // Starts at 1 to count the final Update that returns false.
        int        updates = 1;
        while (delay.Update()) {
            ++updates;
        }
        EXPECT_EQ(updates, c.updates);
    }
}

TEST_F(ScenarioPlayerTest, StartToFinishEndsOnTheFirstUpdateAndStartAloneIsStuck)
{
    tGraph finished;
    finished.Node(-2);
    finished.Node(-3);
    finished.Link(-2, -3);
    Start(finished);
    // With START linked to FINISH the first Update already reaches FINISH and returns false.
    EXPECT_FALSE(player.Update());
    EXPECT_TRUE(log.Contains("CScenarioPlayer: Graph is finished."));

    tGraph stuck;
    stuck.Node(-2);
    stuck.Node(-3);
    // Without a link START has nowhere to go, so the same first Update reports the graph stuck
    // instead.
    Start(stuck);
    EXPECT_FALSE(player.Update());
    EXPECT_TRUE(log.Contains("CScenarioPlayer: Graph is stuck!"));
    EXPECT_FALSE(player.Update());   // nothing works any more
}

TEST_F(ScenarioPlayerTest, AnInhabitantsNodeWaitsForTalksThroughYellowRedAndGreen)
{
    tGraph xml;
    xml.Node(-2);
    enXml* tobin = xml.Node(10, "Tobin");
    // The Obtain Item action is put in Tobin's Yellow list, so the task only appears after the
    // talk that plays Yellow.
    tGraph::ObtainItem(tobin, "Apple", 3);
    tGraph::Action(tobin, "GreenActions", "Movie Mode");
    xml.Node(-3);
    xml.Link(-2, 10);
    xml.Link(10, -3);
    Start(xml);

    EXPECT_TRUE(player.Update());   // START ends, Tobin's node starts
    EXPECT_TRUE(player.Update());   // Gray is empty: Yellow waits for a talk
    EXPECT_EQ(Mark("Tobin"), "Yellow");
    EXPECT_FALSE(player.IsBusy());
    // Without a talk the node keeps waiting in Yellow and makes no task.
    EXPECT_TRUE(player.Update());
    EXPECT_FALSE(HasTask("Tobin"));

    player.OnInteractionWithNPC("Tobin");
    EXPECT_TRUE(player.IsBusy());   // no saving until the talk is answered
    EXPECT_TRUE(player.Update());
    EXPECT_TRUE(HasTask("Tobin"));
    EXPECT_EQ(Mark("Tobin"), "Red");
    player.OnInteractionWithNPC("Tobin");
    EXPECT_TRUE(player.Update());   // Red again: still waiting
    EXPECT_EQ(Mark("Tobin"), "Red");

    CompleteTask("Tobin");
    EXPECT_TRUE(player.Update());
    EXPECT_EQ(Mark("Tobin"), "Green");
    EXPECT_TRUE(player.Update());   // Green waits for its talk
    player.OnInteractionWithNPC("Tobin");
    EXPECT_FALSE(player.Update());   // Green played, task closed, FINISH reached
    EXPECT_FALSE(HasTask("Tobin"));
    EXPECT_EQ(Mark("Tobin"), "");
    EXPECT_EQ(State(10), CScenarioPlayer::FINISHED);
    // The Movie Mode action in Green sets this broker flag once the Green list has played.
    EXPECT_TRUE(CBroker::Instance().GetBoolSubParameterRet("Game\\bMovieModeOn", false));
}

TEST_F(ScenarioPlayerTest, ActionsEndingAtOnceShareATickAndADelayHoldsTheList)
{
    tGraph xml;
    xml.Node(-2);
    enXml* tobin = xml.Node(10, "Tobin");
    tGraph::Action(tobin, "YellowActions", "Dialog");
    tGraph::ObtainItem(tobin, "Apple", 3);
    // The delay sits after the Obtain Item action in the same Yellow list, so it holds the mark at
    // Yellow for one second.
    tGraph::Delay(tobin, "YellowActions", 1.0f);
    xml.Node(-3);
    xml.Link(-2, 10);
    xml.Link(10, -3);
    Start(xml);
    player.Update();
    player.Update();
    player.OnInteractionWithNPC("Tobin");
    EXPECT_TRUE(player.Update());   // the dialog ends, the task is made, the delay's first tick
    EXPECT_TRUE(HasTask("Tobin"));
    EXPECT_EQ(Mark("Tobin"), "Yellow");
    // Starts at 1 because the update above already gave the delay its first tick; one second is 60
    // ticks, so the mark turns Red on the 59th update of this loop.
    int ticks = 1;
    while (Mark("Tobin") == "Yellow") {
        ASSERT_TRUE(player.Update());
        ++ticks;
        ASSERT_LT(ticks, 200);
    }
    EXPECT_EQ(ticks, 60);
    EXPECT_EQ(Mark("Tobin"), "Red");
}

TEST_F(ScenarioPlayerTest, AWeakLinkStopsTheRunningNodeAndClosesItsTask)
{
    // Both settings run in one test, so the broker and log are reset by hand for each pass.
    for (const bool canBeKilled : {false, true}) {
        SCOPED_TRACE(canBeKilled);
        ResetBroker();
        log.Clear();
        tGraph xml;
        xml.Node(-2);
        enXml* mara = xml.Node(20, "Mara");
        mara->SetBoolAttribute("bTaskCanBeKilled", canBeKilled);
        tGraph::ObtainItem(mara, "Fish", 2);
        // Node 21 is a three-tick delay on the second branch from START, timing when node 22
        // becomes ready.
        tGraph::Delay(xml.Node(21), "GrayActions", 3.0f / 60.0f);
        xml.Node(22);
        xml.Node(-3);
        xml.Link(-2, 20);
        xml.Link(-2, 21);
        xml.Link(21, 22);
        // The weak link from Mara's node: when node 22 is reached through 21, Mara's still-running
        // node is stopped rather than awaited.
        xml.Link(20, 22, true);
        xml.Link(22, -3);
        Start(xml);
        player.Update();
        player.Update();   // Mara waits in Yellow, the delay runs
        player.OnInteractionWithNPC("Mara");
        player.Update();   // Mara's task
        ASSERT_TRUE(HasTask("Mara"));
        ASSERT_EQ(State(20), CScenarioPlayer::WORKING);
        player.Update();   // the delay ends: node 22 is ready, Mara's node stops
        EXPECT_EQ(State(20), CScenarioPlayer::FINISHED);
        EXPECT_EQ(State(22), CScenarioPlayer::WORKING);
        EXPECT_FALSE(HasTask("Mara"));
        EXPECT_EQ(Mark("Mara"), "");
        EXPECT_TRUE(log.Contains("CScenarioPlayer: Node is forcedly stopped (id=20)."));
        // The forced-close line is expected only when bTaskCanBeKilled is false.
        EXPECT_EQ(log.Contains("Task for \"Mara\" is forcedly closed"), !canBeKilled);
        EXPECT_FALSE(player.Update());
        EXPECT_TRUE(log.Contains("Graph is finished."));
    }
}

TEST_F(ScenarioPlayerTest, ACycleOfRunningNodesIsStoppedOnceEach)
{
    tGraph xml;
    xml.Node(-2);
    tGraph::ObtainItem(xml.Node(30, "Gorm"), "Coin", 1);
    tGraph::ObtainItem(xml.Node(31, "Bran"), "Crab", 1);
    tGraph::Delay(xml.Node(32), "GrayActions", 2.0f / 60.0f);
    xml.Node(33);
    xml.Node(-3);
    xml.Link(-2, 30);
    xml.Link(-2, 31);
    xml.Link(-2, 32);
    // Nodes 30 and 31 are joined by weak links in both directions, making a cycle of running
    // nodes.
    xml.Link(30, 31, true);
    xml.Link(31, 30, true);
    xml.Link(32, 33);
    xml.Link(31, 33, true);
    xml.Link(33, -3);
    Start(xml);
    for (int i = 0; i < 3; ++i) {
        player.Update();
    }
    EXPECT_EQ(State(30), CScenarioPlayer::FINISHED);
    EXPECT_EQ(State(31), CScenarioPlayer::FINISHED);
    // Count of 1 for each: even with the cycle of weak links, neither node is stopped twice.
    EXPECT_EQ(log.Count("Node is forcedly stopped (id=30)."), 1);
    EXPECT_EQ(log.Count("Node is forcedly stopped (id=31)."), 1);
    // Their Yellow lists give tasks that were never given.
    EXPECT_EQ(log.Count("is forcedly deleted due to Scenario Event"), 2);
}

TEST_F(ScenarioPlayerTest, ConditionsDecideWhichLinksAreTaken)
{
    scripts.WriteFile("Scripts/Conditions/Yes.lub", "function Condition() return true end");
    scripts.WriteFile("Scripts/Conditions/No.lub", "function Condition() return false end");
    const struct
    {
        const char* script;
        bool        invert;
        bool        taken;
        const char* line;
    } cases[] = {
        {"Conditions\\Yes.lua", false, true, nullptr},
        {"Conditions\\No.lua", false, false, nullptr},
        {"Conditions\\No.lua", true, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + (c.invert ? " inverted" : ""));
        StartOneConditionalLink(c.script, c.invert);
        // Update returns false both when FINISH is reached and when the graph is stuck; only the
        // log tells them apart.
        EXPECT_FALSE(player.Update());
        EXPECT_EQ(log.Contains("Graph is finished."), c.taken);
        EXPECT_EQ(log.Contains("Graph is stuck!"), !c.taken);
        if (c.line) {
            EXPECT_TRUE(log.Contains(c.line));
        }
    }
}

// A condition script that cannot be run decides nothing: the link is not
// taken, but neither is the graph stuck (which would finish the topic and
// let the save skip it). The node waits, is saved working, and a run whose
// script reads takes the link.
TEST_F(ScenarioPlayerTest, ANodeWhoseConditionCannotRunWaitsUntilItCan)
{
    const struct
    {
        const char* script;
        bool        invert;
        const char* line;
    } cases[] = {
        {"Conditions\\Gone.lua", false, "Failed to find LUA script file"},
        {"Conditions\\Gone.lua", true, "Failed to find LUA script file"},
        {"Conditions\\Broken.lua", false, "Lua script syntax error"},
        {"..\\Conditions\\Gone.lua", false, "Refused script name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + (c.invert ? " inverted" : ""));
        // The part after the last backslash, e.g. "..\\Conditions\\Gone.lua" gives "Gone.lua".
        const std::string name    = std::string(c.script).substr(std::string(c.script).rfind('\\') + 1);
        // Drops the four-character ".lua" and builds the file the loader reads, e.g.
        // "Scripts/Conditions/Gone.lub".
        const std::string file    = "Scripts/Conditions/" + name.substr(0, name.size() - 4) + ".lub";
        // rfind with position 0 is a prefix test: true only for names that begin with "..".
        const bool        refused = std::string(c.script).rfind("..", 0) == 0;
        // Written on every pass, so the broken script exists for its case whatever earlier passes
        // did.
        scripts.WriteFile("Scripts/Conditions/Broken.lub", "function Condition() return end end");
        StartOneConditionalLink(c.script, c.invert);
        // Two updates both return true: the graph is neither finished nor stuck, and a count of 1
        // shows the failure is logged once, not on every tick.
        EXPECT_TRUE(player.Update());
        EXPECT_TRUE(player.Update());
        EXPECT_EQ(log.Count(c.line), 1);
        EXPECT_EQ(log.Count("cannot be run; node -2 waits"), 1);
        EXPECT_FALSE(log.Contains("Graph is stuck!"));
        EXPECT_FALSE(log.Contains("Node is finished (id=-2)."));
        EXPECT_EQ(State(-2), CScenarioPlayer::WORKING);

        // The script mended (a refused name stays refused, whatever the
        // folder holds), a run from the save takes the link.
        enXml saved("ScenarioPlayer");
        ASSERT_TRUE(player.Save(saved));
        // The written result is chosen so the link is taken: an inverted link needs false.
        scripts.WriteFile(file, c.invert ? "function Condition() return false end" : "function Condition() return true end");
        CScenarioPlayer restored;
        ASSERT_TRUE(restored.Load(graph, saved));
        // A refused name stays refused after loading, so the graph still waits and Update returns
        // true; otherwise the link is taken, FINISH is reached and Update returns false.
        EXPECT_EQ(restored.Update(), refused);
        EXPECT_EQ(log.Contains("Graph is finished."), !refused) << Dump(saved);
        // Removed so the next case again finds no Gone script.
        std::remove((scripts.Path() + "/" + file).c_str());
    }
}

TEST_F(ScenarioPlayerTest, AForcedStartOfAFinishedNodeIsRefused)
{
    tGraph xml;
    xml.Node(-2);
    xml.Node(40);
    tGraph::ObtainItem(xml.Node(41, "Elder"), "Amulet", 1);
    xml.Node(-3);
    xml.Link(-2, 40);
    xml.Link(-2, 41);
    xml.Link(41, -3);
    Start(xml);
    player.Update();
    player.Update();   // node 40 has nothing to play: finished
    ASSERT_EQ(State(40), CScenarioPlayer::FINISHED);
    EXPECT_FALSE(player.ForcedlyStartNode(41));   // working
    EXPECT_TRUE(log.Contains("Trying to Forcedly Start Node while it is currently Working! (iID=41)"));
    // A finished node can be forced: it is put among the pending nodes.
    EXPECT_TRUE(player.ForcedlyStartNode(40));
    EXPECT_FALSE(player.ForcedlyStartNode(40));   // pending
    // Switching to waiting is refused while the node is pending.
    EXPECT_FALSE(player.SwitchNodeStateToWaiting(40));
    // Starting the pending finished node is logged as an erroneous graph; the node stays finished
    // and the pending list empties.
    player.Update();
    EXPECT_TRUE(log.Contains("Erroreous graph! Trying to start already finished(or killed) node (id=40)."));
    EXPECT_EQ(State(40), CScenarioPlayer::FINISHED);
    EXPECT_TRUE(player.GetPendingNodes().empty());

    // Once switched to waiting, a forced start takes effect and the node works again.
    EXPECT_TRUE(player.SwitchNodeStateToWaiting(40));
    EXPECT_TRUE(player.ForcedlyStartNode(40));
    player.Update();
    EXPECT_EQ(State(40), CScenarioPlayer::WORKING);
    EXPECT_FALSE(player.ForcedlyStartNode(99));
}

TEST_F(ScenarioPlayerTest, TheSavedStateLoadsBackAndResumesListsFromTheirStart)
{
    tGraph xml;
    xml.Node(-2);
    enXml* bran = xml.Node(5, "Bran");
    tGraph::Delay(bran, "GrayActions", 1.0f / 60.0f);
    // Bran's Gray list is a one-tick delay followed by a ten-tick delay.
    tGraph::Delay(bran, "GrayActions", 10.0f / 60.0f);
    tGraph::ObtainItem(xml.Node(7, "Elder"), "Amulet", 1);
    xml.Node(-3);
    xml.Link(-2, 5);
    xml.Link(-2, 7);
    xml.Link(5, -3);
    Start(xml);
    player.Update();
    player.Update();   // Bran's first delay ends, the second runs
    ASSERT_TRUE(player.IsBusy());
    // The Elder's talk is part of the state Save has to keep.
    player.OnInteractionWithNPC("Elder");

    enXml first("ScenarioPlayer");
    ASSERT_TRUE(player.Save(first));
    // Working nodes are saved as ids joined by ';', in the order 5 then 7.
    EXPECT_EQ(ScenarioXml::SubParameter(first, "aiWorkingNodes"), "5;7");

    CScenarioPlayer restored;
    ASSERT_TRUE(restored.Load(graph, first));
    enXml second("ScenarioPlayer");
    ASSERT_TRUE(restored.Save(second));
    // Load then Save must reproduce the first save exactly.
    EXPECT_EQ(Dump(first), Dump(second));
    // Bran's Gray list plays again from its first delay: 1 + 10 ticks.
    int ticks = 0;
    while (restored.FindRecord(5)->eState != CScenarioPlayer::FINISHED) {
        restored.Update();
        ++ticks;
        ASSERT_LT(ticks, 100);
    }
    EXPECT_EQ(ticks, 10);   // the first delay and the second's first tick share one update
}

TEST_F(ScenarioPlayerTest, ACutSceneSavedMidwayTurnsMovieModeOnAgainWhenItsListReplays)
{
    tGraph xml;
    xml.Node(-2);
    enXml* scene = xml.Node(5);
    tGraph::Action(scene, "GrayActions", "Movie Mode");
    // The one-second delay keeps the list, and movie mode, running at the moment of the save.
    tGraph::Delay(scene, "GrayActions", 1.0f);
    xml.Node(-3);
    xml.Link(-2, 5);
    xml.Link(5, -3);
    Start(xml);
    player.Update();
    player.Update();
    ASSERT_TRUE(CBroker::Instance().GetBoolSubParameterRet("Game\\bMovieModeOn", false));
    enXml saved("ScenarioPlayer");
    ASSERT_TRUE(player.Save(saved));

    // Restoring a game clears movie mode; the replayed list sets it again.
    CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", false);
    CScenarioPlayer restored;
    ASSERT_TRUE(restored.Load(graph, saved));
    restored.Update();
    EXPECT_TRUE(CBroker::Instance().GetBoolSubParameterRet("Game\\bMovieModeOn", false));
}

TEST_F(ScenarioPlayerTest, DamagedSavedStatesAreRefusedOrCut)
{
    tGraph xml;
    xml.Node(-2);
    xml.Node(5);
    xml.Node(7);
    xml.Node(-3);
    Start(xml);
    const struct
    {
        const char* what;
        const char* working;
        bool        nodes;
        int         nodeID;
        bool        loads;
        std::vector<int32_t> restored;
    } cases[] = {
        {"5;x;7", "5;x;7", true, 5, true, {5}},
        {" 7; 5", " 7; 5", true, 5, true, {7, 5}},
        {"empty", "", true, 5, true, {}},
        {"unknown working node", "5;8", true, 5, false, {}},
        {"no Nodes", "", false, 5, false, {}},
        {"node -10", "", true, -10, false, {}},
        {"unknown node", "", true, 99, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        enXml element("ScenarioPlayer");
        if (c.nodes) {
            // One Node record whose id the case chooses, against a graph holding -2, 5, 7 and -3.
            element.AddChild("Nodes")->AddChild("Node")->SetIntAttribute("iNodeID", c.nodeID);
        }
        // The case's what text doubles as the working list for the first two cases.
        element.SetStringSubParameter("aiWorkingNodes", c.working);
        CScenarioPlayer restored;
        // Parsing keeps ids up to a token it cannot read: "5;x;7" gives only 5, leading spaces are
        // accepted and order is kept; an id not in the graph refuses the whole load.
        EXPECT_EQ(restored.Load(graph, element), c.loads);
        if (c.loads) {
            std::vector<int32_t> ids;
            for (const CScenarioPlayer::tNodeRecord* record : restored.GetWorkingNodes()) {
                ids.push_back(record->node->iID);
            }
            EXPECT_EQ(ids, c.restored);
        }
    }
}

TEST_F(ScenarioPlayerTest, TaskActionsWithoutNPCAndUnknownItemsGoOn)
{
    tGraph xml;
    xml.Node(-2);
    enXml* node = xml.Node(50);
    // Node 50 has no NPC; the expected log reports an empty NPC name even though sContactNPC is
    // set on the action.
    tGraph::Action(node, "GrayActions", "Contact with")->SetStringAttribute("sContactNPC", "Gorm");
    enXml* give = tGraph::Action(node, "GrayActions", "Give/Get Item");
    give->SetBoolAttribute("bToHero", true);
    enXml* item = give->AddChild("Item");
    item->SetStringAttribute("sName", "Nothing");
    item->SetIntAttribute("iAmount", 1);
    xml.Node(-3);
    xml.Link(-2, 50);
    xml.Link(50, -3);
    Start(xml);
    player.Update();
    // Both actions fail and log, yet the list goes on and the second update reaches FINISH.
    EXPECT_FALSE(player.Update());
    EXPECT_TRUE(log.Contains("Failed to create task \"Contact With\" for event with empty NPC name."));
    EXPECT_TRUE(log.Contains("CSAP_GiveGetItem: Unknown item ID met: \"Nothing\""));
    EXPECT_TRUE(log.Contains("Graph is finished."));
}

}  // namespace
