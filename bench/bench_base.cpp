/*
 * Compares FormatString with a bare snprintf on the same format string. It also times UTF-8 to
 * UTF-16 conversion of a path that contains non-ASCII bytes. main prints the FormatString /
 * snprintf ratio.
 */
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/support/CRatioReporter.h"
#include "engine/base/StringUtil.h"
#include "engine/base/Utf.h"

// FormatString against the snprintf it wraps: the string copy is the cost.
static void BM_FormatString(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatString("Game\\Inventory\\Slot%d\\sItem", 12));
    }
}
BENCHMARK(BM_FormatString);

static void BM_SnprintfBaseline(benchmark::State& state)
{
    // The fixed stack buffer means the baseline allocates nothing and copies nothing out.
    char buffer[1024];
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof(buffer), "Game\\Inventory\\Slot%d\\sItem", 12));
    }
}
BENCHMARK(BM_SnprintfBaseline);

static void BM_Utf8ToUtf16(benchmark::State& state)
{
    // The file name holds two multi-byte UTF-8 sequences, so the conversion leaves its ASCII-only
    // path.
    const std::string path = "Models\\Ostrel\\Hut\\Hut_\xc3\xa9t\xc3\xa9.x";
    // Reusing one output string keeps its capacity, so later iterations need not reallocate.
    std::u16string out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Utf8ToUtf16String(path, out));
    }
}
BENCHMARK(BM_Utf8ToUtf16);

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintRatio("FormatString / snprintf", "BM_FormatString", "BM_SnprintfBaseline");
    });
}
