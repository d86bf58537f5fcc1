#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <lua.hpp>

#include "bench/support/CRatioReporter.h"
#include "engine/entity/CEntity.h"
#include "engine/script/CAIFSM.h"
#include "engine/script/CGameScript.h"
#include "engine/script/ScriptLoader.h"
#include "engine/xml/enXml.h"

// What a short interaction script does: a few globals, a loop, a table.
static const char kChunk[] =
    "local items = {}\n"
    "for i = 1, 20 do items[i] = string.format('Item%02d', i) end\n"
    "count = table.getn(items)\n"
    "function Condition() return count == 20 end\n";

// The game builds a full game script state for every script it runs and
// closes it at once.
static void BM_GameScriptState(benchmark::State& state)
{
    for (auto _ : state) {
        CGameScript script;
        benchmark::DoNotOptimize(script.DoString(kChunk));
    }
}
BENCHMARK(BM_GameScriptState);

// Baseline: a bare interpreter with every standard library, the same chunk.
static void BM_BareLuaState(benchmark::State& state)
{
    for (auto _ : state) {
        lua_State* const lua = luaL_newstate();
        luaL_openlibs(lua);
        benchmark::DoNotOptimize(luaL_dostring(lua, kChunk));
        lua_close(lua);
    }
}
BENCHMARK(BM_BareLuaState);

// A machine of 20 states: four groups of four stages under the root. The
// second stage of the second group is active, so a tick asks the exit
// condition of both states on the path and the entry condition of the stage
// after each, then ticks the active stage: five calls into Lua.
static const char kMachine[] =
    "class 'Stage' (CAIFSMState)\n"
    "function Stage:__init(on) CAIFSMState.__init(self) self.on = on end\n"
    "function Stage:EnterCondition() return self.on end\n"
    "function Stage:ExitCondition() return false end\n"
    "function Stage:Tick() ticks = ticks + 1 end\n"
    "ticks = 0\n"
    "function CreateFSM(root)\n"
    "  for g = 1, 4 do\n"
    "    local group = Stage(g <= 2)\n"
    "    root:AddChild(group)\n"
    "    for s = 1, 4 do group:AddChild(Stage(s <= 2)) end\n"
    "  end\n"
    "end\n";

static void BM_StateMachineTick(benchmark::State& state)
{
    SetScriptLoader([](const std::string&, std::vector<uint8_t>& bytes) {
        bytes.assign(kMachine, kMachine + sizeof(kMachine) - 1);
        return true;
    });
    enXml element(hashstring("AI"));
    element.SetStringSubParameter(hashstring("sScriptSource"), "Bench.lua");
    CEntity* const owner = new CEntity();
    CAIFSM* const machine = new CAIFSM(element);
    owner->AppendPrefixAI(machine);
    machine->Tick();
    if (machine->GetRoot().GetNumOfNodes() != 21) {
        state.SkipWithError("the machine was not built");
    }
    for (auto _ : state) {
        machine->Tick();
    }
    delete owner;
    SetScriptLoader(nullptr);
}
BENCHMARK(BM_StateMachineTick);

// Baseline: the same five method calls made straight through the Lua API on
// plain tables.
static void BM_PlainLuaMethodCalls(benchmark::State& state)
{
    lua_State* const lua = luaL_newstate();
    luaL_openlibs(lua);
    luaL_dostring(lua,
                  "ticks = 0\n"
                  "Stage = {} Stage.__index = Stage\n"
                  "function Stage:EnterCondition() return self.on end\n"
                  "function Stage:ExitCondition() return false end\n"
                  "function Stage:Tick() ticks = ticks + 1 end\n"
                  "a = setmetatable({on = true}, Stage) b = setmetatable({on = false}, Stage)");
    const struct { const char* object; const char* method; } calls[] = {
        {"a", "ExitCondition"}, {"b", "EnterCondition"}, {"a", "ExitCondition"}, {"b", "EnterCondition"},
        {"a", "Tick"},
    };
    for (auto _ : state) {
        for (const auto& call : calls) {
            lua_getglobal(lua, call.object);
            lua_getfield(lua, -1, call.method);
            lua_insert(lua, -2);
            lua_pcall(lua, 1, 1, 0);
            benchmark::DoNotOptimize(lua_toboolean(lua, -1));
            lua_pop(lua, 1);
        }
    }
    lua_close(lua);
}
BENCHMARK(BM_PlainLuaMethodCalls);

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintRatio("game script state / bare state (target: within 10x)", "BM_GameScriptState", "BM_BareLuaState");
        r.PrintAbsolute("state machine of 20 states, one tick (target: under 20 us)", "BM_StateMachineTick");
        r.PrintRatio("state machine tick / the same Lua calls made plainly", "BM_StateMachineTick",
                     "BM_PlainLuaMethodCalls");
    });
}
