/*
 * Times CTasksManager::UpdateTasks over eight Obtain Item tasks against the floor of asking the
 * inventory for the amounts those tasks want. PrepareWorld builds the item catalogue, the bag and
 * the tasks once per process on the game's singletons. Both benchmarks call it first, so they
 * measure the same world.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/TasksManager/CTasksManager.h"
#include "bench/support/CRatioReporter.h"
#include "engine/base/StringUtil.h"
#include "engine/broker/CBroker.h"
#include "engine/xml/enXml.h"

namespace {

constexpr int kItems    = 200;
constexpr int kTasks    = 8;
constexpr int kWanted   = 3;   // items per task
constexpr int kSlots    = 24;

std::string ItemID(int i)
{
    return FormatString("Item %d", i);
}

// 200 catalogue items, a 24-slot bag holding 20 of them, and eight NPCs each
// wanting three items of the bag, some in amounts the bag does not hold.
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
        broker.SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 20);
        for (int i = 0; i < 20; ++i) {
            // The bag gets items 0, 7, 14, ..., 133 (i * 7 for i < 20, which never wraps), in
            // amounts cycling from 5 to 8.
            CInventoryManager::Instance().AddItemToInventory(ItemID(i * 7 % kItems), 5 + i % 4, false, true);
        }
        for (int task = 0; task < kTasks; ++task) {
            enXml list("ItemsList");
            for (int k = 0; k < kWanted; ++k) {
                enXml* item = list.AddChild("Item");
                // Task t wants items (3t + k) * 7 for k = 0..2. Tasks 0 to 5 want bag items only,
                // task 6 also wants item 140, which the bag lacks, and task 7 wants 147, 154 and
                // 161, none of them held. Wanted amounts run from 3 to 6 against held amounts of 5
                // to 8.
                item->SetStringAttribute("sName", ItemID((task * kWanted + k) * 7 % kItems));
                item->SetIntAttribute("iAmount", 3 + (task + k) % 4);
            }
            CTasksManager::Instance().CreateObtainItemTask(FormatString("NPC%d", task), list, "", "");
        }
        return true;
    }();
    (void)s_ready;
}

void BM_UpdateTasks(benchmark::State& state)
{
    PrepareWorld();
    CTasksManager& tasks = CTasksManager::Instance();
    for (auto _ : state) {
        tasks.UpdateTasks();
    }
}
BENCHMARK(BM_UpdateTasks);

// The floor: the 24 bag counts the update has to make.
void BM_BagCountsBaseline(benchmark::State& state)
{
    PrepareWorld();
    CInventoryManager& inventory = CInventoryManager::Instance();
    std::vector<std::string> wanted;
    for (int i = 0; i < kTasks * kWanted; ++i) {
        // These are the same 24 ids, in the same order, that the tasks were given, because (task *
        // 3 + k) runs over 0 to 23.
        wanted.push_back(ItemID(i * 7 % kItems));
    }
    for (auto _ : state) {
        for (const std::string& id : wanted) {
            benchmark::DoNotOptimize(inventory.GetInventoryItemAmount(id));
        }
    }
}
BENCHMARK(BM_BagCountsBaseline);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintAbsolute("UpdateTasks over 8 three-item Obtain Item tasks (target: at most 100 us)",
                        "BM_UpdateTasks");
        r.PrintRatio("UpdateTasks / its 24 bag counts alone", "BM_UpdateTasks", "BM_BagCountsBaseline");
    });
}
