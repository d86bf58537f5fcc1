#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include <lua.hpp>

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

namespace {

class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name) const
    {
        const auto found = m_times.find(name);
        return found == m_times.end() ? 0.0 : found->second;
    }

private:
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.Time("BM_GameScriptState");
    const double bare = reporter.Time("BM_BareLuaState");
    if (ours > 0 && bare > 0) {
        std::printf("game script state / bare state: %.2fx (target: within 10x)\n", ours / bare);
    }
    benchmark::Shutdown();
    return 0;
}
