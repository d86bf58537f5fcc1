/*
 * Builds, once per process, a temporary program folder with entity files for two icons, a slot
 * template and its two parts, then an inventory window entity with two 48-slot panes whose broker
 * slots all hold Apple. The benchmarks share that world through World(): they tick the hidden
 * window, refresh it unchanged, and refresh it with every slot switched between Apple and Banana,
 * each beside a baseline (a recursive walk of the entity subtree, a clone of the broker's slots
 * branch). Registrars are added before the first tWorld is built, and main connects the interface
 * events before any benchmark runs and destroys the entity manager after the last.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Source/GameManager/gaGameManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Windows/CAIInventoryWindow.h"
#include "Source/Windows/CAISlotsWindow.h"
#include "Source/Windows/GameWindowsClasses.h"
#include "Source/Windows/InterfaceEventHandlers.h"
#include "bench/support/CRatioReporter.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/frontend/FrontendClasses.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/xml/enXml.h"
#include "tests/Source/Windows/EntityIndexFiles.h"
#include "tests/support/CTempFolder.h"

// The inventory window with 48 slots, on no device: its tick while hidden
// (target: within 3x a bare recursive walk of its subtree), a refresh with
// nothing changed (target: within 2x a clone of the slots branch) and a
// refresh with every icon changed (target: at most 3 ms, the icons' entity
// files cached).

namespace {

// With six slots across per pane, 48 slots make eight rows.
constexpr int kSlots = 48;

// Makes an XML element with one string sub-parameter per key and value; the AIs below are
// constructed from such elements.
std::unique_ptr<enXml> Element(const std::vector<std::pair<const char*, std::string>>& keys)
{
    auto element = std::make_unique<enXml>();
    for (const auto& key : keys) {
        element->SetStringSubParameter(hashstring(key.first), key.second);
    }
    return element;
}

struct tWorld
{
    // Declared first, so it exists before the constructor body makes its path the test program
    // folder.
    CTempFolder         folder;
    CEntity*            entity = nullptr;
    CAIInventoryWindow* window = nullptr;

    tWorld()
    {
        CPlatformFolders::SetTestProgramFolder(folder.Path());
        gaGameManager::Instance();
        std::vector<std::unique_ptr<enXml>>                files;
        std::vector<std::pair<std::string, const enXml*>> indexed;
        // The enXml objects are kept alive in files until WriteEntityIndex has read them through
        // the raw pointers in indexed.
        for (const char* name : {"Apple Icon", "Banana Icon"}) {
            files.push_back(EntityDescription(name));
            indexed.emplace_back(name, files.back().get());
        }
        WriteEntityIndex(indexed);
        for (const char* name : {"Icon Place", "Amount"}) {
            EntityDescription(name)->Save(GetModuleDirectory() + "Entities\\" + name + ".xml");
        }
        // The template adds the two part files by name, so those are saved before it.
        const std::unique_ptr<enXml> slot = EntityDescription("SlotTemplate");
        AddSubEntity(*slot, "Icon Place.xml");
        AddSubEntity(*slot, "Amount.xml");
        slot->Save(GetModuleDirectory() + "Entities\\Slot.xml");
        // The entity manager is made anew only after the index and every entity file exist.
        enEntityManager::DestroyInstance();
        gaEntityManager::Instance();

        CBroker& broker = CBroker::Instance();
        broker.SetIntSubParameter("Game\\Inventory\\iNumSlots", kSlots);
        broker.SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 10);
        Fill("Apple");

        entity = new CEntity();
        entity->SetName("Inventory Window");
        for (const char* name : {"Slots Window", "Scenario Slots Window"}) {
            CEntity* pane = new CEntity();
            pane->SetName(name);
            // Both panes use the same template and width; the file name places the element in the
            // Entities folder where Slot.xml was saved.
            std::unique_ptr<enXml> element = Element({{"iNumSlotsHoriz", "6"}, {"sSlotTemplate", "Slot.xml"}});
            element->SetFileName(hashstring_filename(GetModuleDirectory() + "Entities\\Window.xml"));
            pane->SetLifeTimeAI(new CAISlotsWindow(*element));
            entity->AddChild(pane);
        }
        window = new CAIInventoryWindow(*Element({{"sID", "Windows\\Inventory"}}));
        entity->AppendSuffixAI(window);
        window->Tick();   // the first tick builds the grids
    }

    static void Fill(const char* item)
    {
        CBroker& broker = CBroker::Instance();
        // Slots are numbered from 1, giving paths such as Game\\Inventory\\Slots\\Slot1\\sItemID
        // up to Slot48; each gets 3 units of the one item.
        for (int n = 1; n <= kSlots; ++n) {
            const std::string path = "Game\\Inventory\\Slots\\Slot" + std::to_string(n) + "\\";
            broker.SetStringSubParameter(path + "sItemID", item);
            broker.SetIntSubParameter(path + "iAmount", 3);
        }
    }
};

tWorld& World()
{
    static const bool s_registered = [] {
        CAIBoot::AddRegistrar(&RegisterFrontendAIClasses);
        CAIBoot::AddRegistrar(&RegisterGameWindowClasses);
        return true;
    }();
    (void)s_registered;
    static tWorld s_world;
    return s_world;
}

int Walk(const CEntity& entity)
{
    // Unnamed entities add nothing but their children are still visited; the count is returned so
    // the walk has a result to keep from being optimized away.
    int count = entity.GetName().empty() ? 0 : 1;
    for (const CEntity* child = entity.GetFirstChild(); child; child = child->GetNext()) {
        count += Walk(*child);
    }
    return count;
}

void BM_HiddenTick(benchmark::State& state)
{
    CAIInventoryWindow* window = World().window;
    for (auto _ : state) {
        window->Tick();
    }
}
BENCHMARK(BM_HiddenTick);

void BM_SubtreeWalk(benchmark::State& state)
{
    const CEntity* entity = World().entity;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Walk(*entity));
    }
}
BENCHMARK(BM_SubtreeWalk);

void BM_RefreshUnchanged(benchmark::State& state)
{
    CAIInventoryWindow* window = World().window;
    for (auto _ : state) {
        window->UpdateContents();
    }
}
BENCHMARK(BM_RefreshUnchanged);

void BM_CloneSlots(benchmark::State& state)
{
    World();
    // Looked up once outside the loop, so only the clone is timed.
    const enXml* slots = CBroker::Instance().FindNode("Game\\Inventory\\Slots", false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(slots->Clone());
    }
}
BENCHMARK(BM_CloneSlots);

void BM_RefreshAllIconsChanged(benchmark::State& state)
{
    CAIInventoryWindow* window = World().window;
    bool                banana = false;
    for (auto _ : state) {
        // Alternating the item means every one of the 48 slots changes on each refresh; filling
        // the broker is kept out of the timing.
        state.PauseTiming();
        banana = !banana;
        tWorld::Fill(banana ? "Banana" : "Apple");
        state.ResumeTiming();
        window->UpdateContents();
        state.PauseTiming();
        // The removed icons are deleted as the game's entity update would.
        gaEntityManager::Instance().Update();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RefreshAllIconsChanged);

}  // namespace

int main(int argc, char** argv)
{
    // As the game connects it: the model's events reach the windows.
    ConnectInterfaceEvents();
    const int result = RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintRatio("Hidden tick, 48 slots / a walk of its subtree (target: at most 3x)", "BM_HiddenTick",
                     "BM_SubtreeWalk");
        r.PrintRatio("Refresh with nothing changed / a clone of the slots (target: at most 2x)",
                     "BM_RefreshUnchanged", "BM_CloneSlots");
        r.PrintAbsolute("Refresh with all 48 icons changed (target: at most 3 ms)", "BM_RefreshAllIconsChanged");
    });
    // The window leaves the registry before the registry itself goes at exit.
    enEntityManager::DestroyInstance();
    return result;
}
