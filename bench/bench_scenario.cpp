/*
 * Times the scenario player: a three-line Lua condition run in the game's full script state
 * against a bare interpreter, and the loading, starting, saving and reloading of a generated
 * topic. Prepare does the shared setup once per process behind a function-local static. It creates
 * the game manager, points the program folder at a temporary folder, writes the condition script
 * and both topic documents there, and installs the script API hooks. Every benchmark that touches
 * the game calls it first. The two topic benchmarks share the CScenarioTopic singleton and clear
 * it when they finish.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <lua.hpp>

#include "Source/GameManager/gaGameManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/TasksManager/CTasksManager.h"
#include "bench/support/CRatioReporter.h"
#include "engine/base/StringUtil.h"
#include "engine/broker/CBroker.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/script/ScriptApiHooks.h"
#include "engine/script/ScriptLoader.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"
#include "tests/support/CTempFolder.h"

namespace
{

// A link's condition: three lines.
const char kCondition[] =
    "function Condition()\n"
    "  return GetBroker() ~= nil and 3 > 2\n"
    "end\n";

// kNodes counts START and FINISH, so WriteTopic gives the inner nodes ids 1 to 298.
constexpr int kNodes   = 300;
constexpr int kLinks   = 600;
constexpr int kObjects = 200;

// The program folder: the condition script, and topic 1 with its globals.
CTempFolder& Program()
{
    static CTempFolder s_program;
    return s_program;
}

void WriteDocument(const std::string& relative, const enXml& root)
{
    std::vector<uint8_t> bytes;
    BinaryXmlWriteDocument(root, bytes);
    Program().WriteFile(relative, std::string(bytes.begin(), bytes.end()));
}

// 300 nodes (START, 297 inhabitants' and plain nodes, FINISH), 600 links,
// 200 objects; every third node has a Gray delay and a Yellow task.
void WriteTopic()
{
    enXml globals("Globals");
    globals.SetStringAttribute("sMapFile", "Levels\\Map.xml");
    enXml* objects = globals.AddChild("ScenarioObjects");
    for (int i = 0; i < kObjects; ++i) {
        enXml* object = objects->AddChild("Object");
        object->SetStringAttribute("sName", FormatString("Object%d", i));
        object->SetVector3Attribute("p3Origin", CVector3(float(i), float(2 * i), 0.0f));
    }
    WriteDocument("Scenario/Globals.lbm", globals);

    enXml  topic("Topic");
    topic.SetStringAttribute("sGlobalsFile", "Globals.xml");
    enXml* graph = topic.AddChild("ScenarioTopicGraph");
    enXml* nodes = graph->AddChild("Nodes");
    // ids holds the nodes in document order, with START (-2) first and FINISH (-3) last, so the
    // links below are chosen by position rather than by id.
    std::vector<int> ids = {-2};
    for (int i = 1; i < kNodes - 1; ++i) {
        ids.push_back(i);
    }
    ids.push_back(-3);
    for (size_t i = 0; i < ids.size(); ++i) {
        enXml* node = nodes->AddChild("Node");
        node->SetIntAttribute("iID", ids[i]);
        // Positions 1, 4, 7, ..., 298 each get an NPC named after the position, a Delay and an
        // Obtain Item task for three Apples: 100 of the 300 nodes.
        if (i % 3 == 1) {
            node->SetStringAttribute("sNPC", FormatString("Npc%d", int(i)));
            node->AddChild("GrayActions")->AddChild("Action")->SetStringAttribute("sName", "Delay");
            enXml* task = node->AddChild("YellowActions")->AddChild("Action");
            task->SetStringAttribute("sName", "Obtain Item");
            enXml* item = task->AddChild("Item");
            item->SetStringAttribute("sName", "Apple");
            item->SetIntAttribute("iAmount", 3);
        }
    }
    enXml* links = graph->AddChild("Links");
    for (int i = 0; i < kLinks; ++i) {
        // Links walk the first 299 positions in rounds. For i = 0..298 each position joins the
        // next; for i = 299..597 one is skipped (i = 299 joins 0 to 2); i = 598 and 599 join
        // neighbours again. from never reaches FINISH, so FINISH has no outgoing link.
        const size_t from = size_t(i) % (ids.size() - 1);
        const size_t to   = from + 1 + size_t(i / int(ids.size() - 1)) % 2;
        enXml*       link = links->AddChild("Link");
        link->SetIntSubParameter("iFrom", ids[from]);
        // to can run past the end: i = 597 gives from 298 and to 300, which is clamped to FINISH
        // at 299, the same pair that link 298 already joins.
        link->SetIntSubParameter("iTo", ids[to < ids.size() ? to : ids.size() - 1]);
        link->SetBoolSubParameter("bWeak", i % 5 == 0);
    }
    WriteDocument("Scenario/Topic1.lbm", topic);
}

void Prepare()
{
    // Runs once per process, and later calls only read the flag; the game manager call discards
    // its result and comes before the folder and files are set up.
    static const bool s_ready = [] {
        gaGameManager::Instance();
        CPlatformFolders::SetTestProgramFolder(Program().Path());
        Program().WriteFile("Scripts/Conditions/Bench.lub", kCondition);
        tScriptApiHooks& hooks = ScriptApiHooks();
        hooks.Broker           = &CBroker::RegisterScriptFunctions;
        hooks.Inventory        = &RegisterInventoryManagerScriptFunctions;
        hooks.Scenario         = &CScenarioTopic::RegisterScriptFunctions;
        WriteTopic();
        return true;
    }();
    (void)s_ready;
}

// The scenario player's way: a complete game script state for each
// evaluation, made and closed around it.
void BM_ConditionFullState(benchmark::State& state)
{
    Prepare();
    // If this first, untimed evaluation returns false, the benchmark reports an error instead of
    // timing it.
    if (!CTasksManager::EvaluateCondition("Conditions\\Bench.lua", false)) {
        state.SkipWithError("the condition script did not run");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(CTasksManager::EvaluateCondition("Conditions\\Bench.lua", false));
    }
}
BENCHMARK(BM_ConditionFullState);

// Baseline: a bare interpreter running the same chunk and calling it.
void BM_ConditionBareState(benchmark::State& state)
{
    // GetBroker returns 1, so the condition's GetBroker() ~= nil holds without the game; this
    // benchmark never calls Prepare.
    const char kBare[] = "function GetBroker() return 1 end\n";
    for (auto _ : state) {
        // A new state each iteration, as in the full-state benchmark, so both sides of the ratio
        // pay for building and closing a state.
        lua_State* const lua = luaL_newstate();
        luaL_openlibs(lua);
        luaL_dostring(lua, kBare);
        luaL_dostring(lua, kCondition);
        lua_getglobal(lua, "Condition");
        lua_pcall(lua, 0, 1, 0);
        benchmark::DoNotOptimize(lua_toboolean(lua, -1));
        lua_close(lua);
    }
}
BENCHMARK(BM_ConditionBareState);

void BM_TopicLoadAndStart(benchmark::State& state)
{
    Prepare();
    CScenarioTopic& topic = CScenarioTopic::Instance();
    for (auto _ : state) {
        // Each iteration loads topic 1 onto the same singleton and starts it; ClearTopic after the
        // loop leaves the singleton empty for the benchmarks that follow.
        benchmark::DoNotOptimize(topic.LoadTopic(1, true));
        topic.StartTopic();
    }
    topic.ClearTopic(true);
}
BENCHMARK(BM_TopicLoadAndStart)->Unit(benchmark::kMillisecond);

void BM_TopicSaveAndLoad(benchmark::State& state)
{
    Prepare();
    CScenarioTopic& topic = CScenarioTopic::Instance();
    // Untimed setup: load, start and three Update ticks, so the state that gets saved is that of a
    // topic that has been running.
    topic.LoadTopic(1, true);
    topic.StartTopic();
    for (int tick = 0; tick < 3; ++tick) {
        topic.Update();
    }
    for (auto _ : state) {
        enXml saved("ScenarioTopic");
        topic.Save(saved);
        benchmark::DoNotOptimize(topic.Load(saved));
    }
    topic.ClearTopic(true);
}
BENCHMARK(BM_TopicSaveAndLoad)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintRatio("condition in a full game state / bare state (target: within 10x)", "BM_ConditionFullState",
                     "BM_ConditionBareState");
        r.PrintAbsolute("topic of 300 nodes, 600 links, 200 objects: load + start (target: 30 ms)",
                        "BM_TopicLoadAndStart");
        r.PrintAbsolute("the same topic: save + load (target: 50 ms)", "BM_TopicSaveAndLoad");
    });
}
