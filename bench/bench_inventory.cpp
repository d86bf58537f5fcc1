/*
 * Times the inventory manager and the item catalogue in one prepared world: counts, an add with
 * its removal, a mixed stream of operations, and catalogue lookups beside a plain hash map.
 * PrepareWorld and the two lookup lists are built once per process in function statics, and every
 * benchmark calls them first, so all runs share the catalogue, the bag and the broker's slot
 * settings. main hands the results to RunBenchmarksWithRatios, whose reporter prints absolute
 * times and the lookup ratio by benchmark name.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "bench/support/CRatioReporter.h"
#include "engine/base/CRandom.h"
#include "engine/base/StringUtil.h"
#include "engine/broker/CBroker.h"
#include "engine/xml/enXml.h"

namespace {

constexpr int kItems = 500;
constexpr int kSlots = 32;
constexpr int kCapacity = 20;
// Picks draw from items 0 to 39, while the bag is first filled with items 0 to 23 only, so some
// picks are items with no units in the bag.
constexpr int kInBag = 40;   // the items that come and go in the bag

std::string ItemID(int i)
{
    return FormatString("Item %d", i);
}

// The catalogue of 500 items, and a 32-slot bag about three quarters full.
void PrepareWorld()
{
    static const bool s_ready = [] {
        enXml items("Items");
        for (int i = 0; i < kItems; ++i) {
            items.AddChild("Item")->SetStringAttribute("sID", ItemID(i));
        }
        CGameAssets::Instance().ReadItems(items);
        CBroker& broker = CBroker::Instance();
        broker.SetIntSubParameter("Game\\Inventory\\iNumSlots", kSlots);
        broker.SetIntSubParameter("Game\\Inventory\\iSlotCapacity", kCapacity);
        // 24 adds (32 * 3 / 4) of item i % 40 with 7 + i % 11 units, so items 0 to 23 get one
        // stack each of 7 to 17 units, under the capacity of 20; for example, i = 10 adds 17 of
        // Item 10 and i = 11 adds 7 of Item 11.
        for (int i = 0; i < kSlots * 3 / 4; ++i) {
            CInventoryManager::Instance().AddItemToInventory(ItemID(i % kInBag), 7 + i % 11, false, true);
        }
        return true;
    }();
    (void)s_ready;
}

// A fixed random order of bag items.
const std::vector<std::string>& Picks()
{
    static const std::vector<std::string> s_picks = [] {
        std::vector<std::string> picks;
        for (int i = 0; i < 4096; ++i) {
            picks.push_back(ItemID(CRandom::Next() % kInBag));
        }
        return picks;
    }();
    return s_picks;
}

void BM_InventoryCount(benchmark::State& state)
{
    PrepareWorld();
    CInventoryManager& inventory = CInventoryManager::Instance();
    const std::vector<std::string>& picks = Picks();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(inventory.GetInventoryItemAmount(picks[i++ % picks.size()]));
    }
}
BENCHMARK(BM_InventoryCount);

// One unit added and removed again, so the bag stays as it was.
void BM_InventoryAddAndRemove(benchmark::State& state)
{
    PrepareWorld();
    CInventoryManager& inventory = CInventoryManager::Instance();
    const std::vector<std::string>& picks = Picks();
    size_t i = 0;
    for (auto _ : state) {
        const std::string& id = picks[i++ % picks.size()];
        // The removal runs only when the add succeeded, so a refused add does not take away a unit
        // it never put in.
        if (inventory.AddItemToInventory(id, 1, false, true)) {
            inventory.RemoveItemFromInventory(id, 1, false);
        }
    }
}
BENCHMARK(BM_InventoryAddAndRemove);

// 10^5 operations of every kind in a random order: adds with take-back,
// removals, counts and room queries.
void BM_InventoryMixed(benchmark::State& state)
{
    PrepareWorld();
    CInventoryManager& inventory = CInventoryManager::Instance();
    const std::vector<std::string>& picks = Picks();
    size_t i = 0;
    for (auto _ : state) {
        const std::string& id = picks[i % picks.size()];
        // The four kinds take turns on consecutive picks, so an add of 3 and a removal of 2 land
        // on different items and the bag drifts from its prepared state; it is registered after
        // the two benchmarks that read that state.
        switch (i++ % 4) {
        case 0: benchmark::DoNotOptimize(inventory.AddItemToInventory(id, 3, false, true)); break;
        case 1: benchmark::DoNotOptimize(inventory.RemoveItemFromInventory(id, 2, false)); break;
        case 2: benchmark::DoNotOptimize(inventory.GetInventoryItemAmount(id)); break;
        default: benchmark::DoNotOptimize(inventory.HowMuchCanBeAdded(id)); break;
        }
    }
}
// The fixed count makes the run's name end in /iterations:100000, which is the name main asks the
// reporter for.
BENCHMARK(BM_InventoryMixed)->Iterations(100000);

const std::vector<hashstring>& CatalogueLookups()
{
    static const std::vector<hashstring> s_ids = [] {
        std::vector<hashstring> ids;
        for (int i = 0; i < 1024; ++i) {
            // Identifiers are hashed here, outside any timed loop, so BM_FindItem times only the
            // lookup.
            ids.emplace_back(ItemID(CRandom::Next() % kItems));
        }
        return ids;
    }();
    return s_ids;
}

void BM_FindItem(benchmark::State& state)
{
    PrepareWorld();
    const CGameAssets& assets = CGameAssets::Instance();
    const std::vector<hashstring>& ids = CatalogueLookups();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(assets.FindItem(ids[i++ % ids.size()]));
    }
}
BENCHMARK(BM_FindItem);

// The floor: a hash map from the identifier's text to its record.
void BM_FindItemMapBaseline(benchmark::State& state)
{
    std::unordered_map<std::string, CGameAssets::tItem> map;
    for (int i = 0; i < kItems; ++i) {
        map[ItemID(i)].sID = hashstring(ItemID(i));
    }
    std::vector<std::string> texts;
    for (const hashstring& id : CatalogueLookups()) {
        texts.push_back(id.str());
    }
    size_t i = 0;
    for (auto _ : state) {
        // Every text came from an identifier below 500, so find always hits and the dereference
        // never meets end().
        benchmark::DoNotOptimize(&map.find(texts[i++ % texts.size()])->second);
    }
}
BENCHMARK(BM_FindItemMapBaseline);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintAbsolute("Count in a 32-slot bag (target: at most 5 us)", "BM_InventoryCount");
        r.PrintAbsolute("Add of one unit and its removal (target for the add: at most 20 us)",
                        "BM_InventoryAddAndRemove");
        r.PrintAbsolute("One of 10^5 mixed operations", "BM_InventoryMixed/iterations:100000");
        r.PrintRatio("FindItem among 500 items / unordered_map (target: at most 5x)", "BM_FindItem",
                     "BM_FindItemMapBaseline");
    });
}
