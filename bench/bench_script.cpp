#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <lua.hpp>

#include "bench/support/CRatioReporter.h"
#include "engine/script/CGameScript.h"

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

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintRatio("game script state / bare state (target: within 10x)", "BM_GameScriptState", "BM_BareLuaState");
    });
}
