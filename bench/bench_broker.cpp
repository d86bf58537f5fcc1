/*
 * Times two kinds of lookup against unordered_map floors: text lookups in a 5000-entry
 * localisation table, and integer reads from a filled broker. The broker reads are timed twice,
 * once through a pre-split path and once through the raw text path. The tables and the lookup
 * order are built lazily in function-local statics. Each one is built on its first use inside a
 * benchmark's setup, outside the timed loop, and later benchmarks reuse it. main prints one
 * absolute time and three ratios.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "bench/support/CRatioReporter.h"
#include "engine/base/CRandom.h"
#include "engine/base/StringUtil.h"
#include "engine/broker/CBroker.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/xml/enXml.h"

namespace {

constexpr int kEntries = 5000;
constexpr int kLookups = 1024;   // texts asked for, in a fixed random order

std::string SourceText(int i)
{
    // The same function produces the table's source texts and the lookup texts, so a lookup asks
    // only for a source text built this way.
    return FormatString("Window %d: the title of a window or the label of a button", i);
}

// The lookup order: random, so a hit is rarely near the front of the table.
const std::vector<std::string>& LookupTexts()
{
    // The lambda runs once per process. Both localisation benchmarks therefore walk the same
    // sequence of texts.
    static const std::vector<std::string> s_texts = [] {
        std::vector<std::string> texts;
        for (int i = 0; i < kLookups; ++i) {
            // Two draws are combined and reduced modulo kEntries to pick which entry's text to ask
            // for.
            texts.push_back(SourceText((CRandom::Next() * 7 + CRandom::Next()) % kEntries));
        }
        return texts;
    }();
    return s_texts;
}

CLocalisation& Table()
{
    // The table is made with new and never deleted, so it outlives every benchmark. The enXml tree
    // is only a local input to the constructor.
    static CLocalisation* s_table = [] {
        enXml root("Localisation");
        for (int i = 0; i < kEntries; ++i) {
            enXml* translator = root.AddChild("Translator");
            translator->SetStringAttribute("String", SourceText(i));
            translator->SetStringAttribute("LocalString", FormatString("Fenster %d", i));
        }
        return new CLocalisation(root);
    }();
    return *s_table;
}

void BM_LocalisationLookup(benchmark::State& state)
{
    CLocalisation&                  table = Table();
    const std::vector<std::string>& texts = LookupTexts();
    size_t                          i = 0;
    for (auto _ : state) {
        // The index cycles through all 1024 texts. TranslateString returns a reference, and taking
        // its address gives DoNotOptimize something to hold.
        benchmark::DoNotOptimize(&table.TranslateString(texts[i++ % kLookups]));
    }
}
BENCHMARK(BM_LocalisationLookup);

// The floor: a hash map from source to translation, with nothing reordered.
void BM_LocalisationMapBaseline(benchmark::State& state)
{
    std::unordered_map<std::string, std::string> map;
    for (int i = 0; i < kEntries; ++i) {
        // Same sources and translations as Table, so both benchmarks look up identical data.
        map.emplace(SourceText(i), FormatString("Fenster %d", i));
    }
    const std::vector<std::string>& texts = LookupTexts();
    size_t                          i = 0;
    for (auto _ : state) {
        // Every lookup text was inserted above, so the result of find is dereferenced without an
        // end check.
        benchmark::DoNotOptimize(&map.find(texts[i++ % kLookups])->second);
    }
}
BENCHMARK(BM_LocalisationMapBaseline);

// A broker as a game fills it: a few hundred values under a dozen branches.
CBroker& FilledBroker()
{
    static CBroker* s_broker = [] {
        auto* broker = new CBroker();
        // Twelve branches with 30 values each make 360 values.
        const char* const branches[] = {"Game", "Game\\Inventory", "Game\\Magic", "GamePermanent", "View",
                                        "ViewPort", "Mouse", "Windows\\Inventory", "Dialog", "Frontend",
                                        "Profile", "View\\Loading"};
        for (const char* branch : branches) {
            for (int i = 0; i < 30; ++i) {
                // For example, the branch "Windows\\Inventory" with i = 17 gives the path that
                // kHotPath names, holding the value 17.
                broker->SetIntSubParameter(FormatString("%s\\iValue%d", branch, i), i);
            }
        }
        return broker;
    }();
    return *s_broker;
}

const char* const kHotPath = "Windows\\Inventory\\iValue17";

void BM_BrokerSplitPath(benchmark::State& state)
{
    const CBroker&    broker = FilledBroker();
    // The path is split once, before the loop. Only the read is timed, while BM_BrokerTextPath
    // passes the text on every read.
    const CBrokerPath path(kHotPath);
    for (auto _ : state) {
        int32_t value = 0;
        benchmark::DoNotOptimize(broker.GetIntSubParameter(path, value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_BrokerSplitPath);

void BM_BrokerTextPath(benchmark::State& state)
{
    const CBroker& broker = FilledBroker();
    for (auto _ : state) {
        int32_t value = 0;
        benchmark::DoNotOptimize(broker.GetIntSubParameter(kHotPath, value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_BrokerTextPath);

// The floor of a path lookup: a hash map of full paths to parsed values.
void BM_BrokerMapBaseline(benchmark::State& state)
{
    std::unordered_map<std::string, int32_t> map;
    for (int i = 0; i < 360; ++i) {
        // The map gets 360 keys, matching the broker's count, spread over Branch0 to Branch11.
        map.emplace(FormatString("Branch%d\\iValue%d", i / 30, i % 30), i);
    }
    // Adding the hot path brings the map to 361 keys. The stored value 17 matches what the broker
    // holds.
    map.emplace(kHotPath, 17);
    const std::string key = kHotPath;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(key)->second);
    }
}
BENCHMARK(BM_BrokerMapBaseline);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintAbsolute("Localisation lookup among 5000 entries (target: well under 1 us)", "BM_LocalisationLookup");
        r.PrintRatio("Localisation lookup / unordered_map", "BM_LocalisationLookup", "BM_LocalisationMapBaseline");
        r.PrintRatio("Broker split-path read / unordered_map of paths", "BM_BrokerSplitPath", "BM_BrokerMapBaseline");
        r.PrintRatio("Broker text-path read / split-path read", "BM_BrokerTextPath", "BM_BrokerSplitPath");
    });
}
