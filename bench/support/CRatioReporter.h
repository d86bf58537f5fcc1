#pragma once
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// Console output plus each benchmark's real time per iteration, so a run can
// print its ratios against the baselines measured in the same run.
class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // Nanoseconds per iteration; 0 when the benchmark did not run.
    double Nanoseconds(const std::string& name) const;
    // "label: measured / baseline = 1.23x"; nothing when either is missing.
    void PrintRatio(const char* label, const std::string& measured, const std::string& baseline) const;
    // "label: 12.3 us"; nothing when the benchmark did not run.
    void PrintAbsolute(const char* label, const std::string& name) const;

private:
    std::map<std::string, double> m_nanoseconds;
};

// The main of a benchmark executable: runs the benchmarks, then `summary`
// with the collected times.
int RunBenchmarksWithRatios(int argc, char** argv, const std::function<void(const CRatioReporter&)>& summary);
