/*
 * Times three ways of handling a log line with Google Benchmark. The first is a CDebugLog call at
 * level 2 while the info level is 1. The second is a call that reaches a CLogDeviceFile. The third
 * is a bare fopen, fputs and fclose of a similar line. main prints the absolute and ratio lines
 * through RunBenchmarksWithRatios, then deletes the temporary folder the file benchmarks share.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/CRatioReporter.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/log/CLogDeviceFile.h"

// What a log call costs: one dropped by its level (target: under 50 ns), and
// one written to the log file beside a plain open-append-close of the same
// text, the cost every written line pays by design.

namespace {

// Makes the folder on the first call that succeeds: mkdtemp replaces the trailing XXXXXX in place,
// which is why it gets the string's own buffer. If mkdtemp fails, the string stays empty, the next
// call tries again, and main skips the cleanup.
std::string& BenchFolder()
{
    static std::string s_folder;
    if (s_folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            s_folder = pattern;
        }
    }
    return s_folder;
}

// One message shared by both log benchmarks and the baseline, so every run writes lines of nearly
// the same length.
const char* const kText = "CEntity::Load: 'Models\\Hut\\Hut.x' has no frame named 'Door' (entity 1234)";

}  // namespace

static void BM_LogFilteredOut(benchmark::State& state)
{
    CDebugLog& log = CDebugLog::Instance();
    log.SetDebugInfoLevel(1);
    int i = 0;
    for (auto _ : state) {
        // The counter changes each formatted message even though the call is expected to be
        // dropped.
        log.LogLevel(2, "%s %d", kText, ++i);
    }
}
BENCHMARK(BM_LogFilteredOut);

static void BM_LogLineToFile(benchmark::State& state)
{
    // The device writes under the engine form of the bench folder; it lives on this stack frame
    // only.
    CLogDeviceFile device(DiskPathToEnginePath(BenchFolder()) + "\\DebugLogs", 1000);
    CDebugLog& log = CDebugLog::Instance();
    log.SetDebugInfoLevel(1);
    // The log is a singleton that outlives this function, so the device is attached just for this
    // run and removed before it goes out of scope.
    log.AddDevice(&device);
    int i = 0;
    for (auto _ : state) {
        log.Log("%s %d", kText, ++i);
    }
    log.RemoveDevice(&device);
}
BENCHMARK(BM_LogLineToFile);

static void BM_PlainOpenAppendClose(benchmark::State& state)
{
    const std::string path = BenchFolder() + "/plain.log";
    char line[256];
    // Formatted once, outside the loop, so the baseline times only the open, append and close.
    std::snprintf(line, sizeof(line), "0001 (12:00:00.000): %s %d\n", kText, 1);
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "a");
        if (file != nullptr) {
            std::fputs(line, file);
            std::fclose(file);
        }
    }
}
BENCHMARK(BM_PlainOpenAppendClose);

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintAbsolute("filtered-out log call (target under 50 ns)", "BM_LogFilteredOut");
        r.PrintRatio("written log line / plain open-append-close", "BM_LogLineToFile", "BM_PlainOpenAppendClose");
    });
    if (!BenchFolder().empty()) {
        // The error_code overload keeps a failed removal from throwing after the results are
        // already known.
        std::error_code ignored;
        std::filesystem::remove_all(BenchFolder(), ignored);
    }
    return result;
}
