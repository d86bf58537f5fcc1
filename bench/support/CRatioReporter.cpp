/*
 * Collects each benchmark's real time per iteration in nanoseconds while still printing the usual
 * console output. From that map it formats ratios and absolute times for the summary callback,
 * which RunBenchmarksWithRatios runs after all benchmarks have finished.
 */
#include "bench/support/CRatioReporter.h"

#include <cstdio>

void CRatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Only plain iteration runs are kept, not aggregates, and a later run with the same name
        // overwrites an earlier one.
        if (run.run_type == Run::RT_Iteration) {
            // Dividing by the unit multiplier gives seconds: 2.5 in milliseconds becomes 2.5 /
            // 1000 * 1e9 = 2,500,000 ns.
            m_nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime() /
                                                  benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
        }
    }
}

double CRatioReporter::Nanoseconds(const std::string& name) const
{
    const auto found = m_nanoseconds.find(name);
    return found == m_nanoseconds.end() ? 0.0 : found->second;
}

void CRatioReporter::PrintRatio(const char* label, const std::string& measured, const std::string& baseline) const
{
    const double ours = Nanoseconds(measured);
    const double base = Nanoseconds(baseline);
    if (ours > 0.0 && base > 0.0) {
        // For example, 250 ns against 1,000 ns prints 0.25x, followed by both times.
        std::printf("%-60s %8.2fx  (%.0f ns vs %.0f ns)\n", label, ours / base, ours, base);
    }
}

void CRatioReporter::PrintAbsolute(const char* label, const std::string& name) const
{
    const double ns = Nanoseconds(name);
    if (ns <= 0.0) {
        return;
    }
    // The unit is picked by size: 1,500,000 ns prints 1.50 ms and 2,500 ns prints 2.50 us.
    if (ns >= 1e6) {
        std::printf("%-60s %8.2f ms\n", label, ns / 1e6);
    } else if (ns >= 1e3) {
        std::printf("%-60s %8.2f us\n", label, ns / 1e3);
    } else {
        std::printf("%-60s %8.1f ns\n", label, ns);
    }
}

int RunBenchmarksWithRatios(int argc, char** argv, const std::function<void(const CRatioReporter&)>& summary)
{
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (summary) {
        summary(reporter);
    }
    benchmark::Shutdown();
    // Returns 0 whatever the benchmarks did.
    return 0;
}
