/*
 * Builds three trade windows as entity trees in a temporary program folder: a shop with two slot
 * panes, a recipe list with two panes and a tools shop with one. It times each hidden window's
 * tick against a plain recursive walk of its subtree, and times the tools shop's refresh on its
 * own. World adds the AI class registrars once. tWorld's constructor then writes the entity index,
 * the slot template and the goods files, recreates the entity manager, fills the game assets and
 * the broker, and makes the windows. main connects the interface events before any benchmark runs
 * and destroys the entity manager after reporting.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/Windows/CAIRecipeListWindow.h"
#include "Source/Windows/CAIShopWindow.h"
#include "Source/Windows/CAISlotsWindow.h"
#include "Source/Windows/CAIToolsShopWindow.h"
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

// The trade windows on no device, all hidden: the tick of a shop with two
// panes of 24 slots, of a recipe list of 12 and of a tools shop of 8 offers
// (target: each within 3x a bare recursive walk of its subtree), and a
// hidden tools shop's refresh, which rebuilds its slots (target: at most
// 2 ms).

namespace {

constexpr int kShopSlots = 24;
constexpr int kRecipes   = 12;

// Turns key and value pairs into string sub-parameters and gives each element the same file name
// under Entities. Callers pass *Element(...) straight to a constructor, so the element dies at the
// end of that full expression and the constructor must not keep the reference.
std::unique_ptr<enXml> Element(const std::vector<std::pair<const char*, std::string>>& keys)
{
    auto element = std::make_unique<enXml>();
    for (const auto& key : keys) {
        element->SetStringSubParameter(hashstring(key.first), key.second);
    }
    element->SetFileName(hashstring_filename(GetModuleDirectory() + "Entities\\Window.xml"));
    return element;
}

// The pane is a new named entity whose life-time AI is a slots window built from the per-row count
// and Slot.xml; it is added as a child of window.
CEntity* Pane(CEntity& window, const char* name, const char* perRow)
{
    CEntity* pane = new CEntity();
    pane->SetName(name);
    pane->SetLifeTimeAI(new CAISlotsWindow(*Element({{"iNumSlotsHoriz", perRow}, {"sSlotTemplate", "Slot.xml"}})));
    window.AddChild(pane);
    return pane;
}

CEntity* Window(const char* name)
{
    CEntity* entity = new CEntity();
    entity->SetName(name);
    return entity;
}

struct tWorld
{
    CTempFolder          folder;
    CEntity*             shopEntity = nullptr;
    CEntity*             recipeEntity = nullptr;
    CEntity*             toolsEntity = nullptr;
    CAIShopWindow*       shop = nullptr;
    CAIRecipeListWindow* recipes = nullptr;
    CAIToolsShopWindow*  tools = nullptr;

    tWorld()
    {
        // This is set before anything below builds a path from GetModuleDirectory.
        CPlatformFolders::SetTestProgramFolder(folder.Path());
        gaGameManager::Instance();
        std::vector<std::unique_ptr<enXml>>                files;
        std::vector<std::pair<std::string, const enXml*>> indexed;
        // There are 11 icon descriptions: Apple, Bread in two sizes, and four levels each of Saw
        // and Net, matching the items and tool levels defined below.
        for (const char* name : {"Apple Icon", "Bread Icon", "Bread Large Icon", "Saw Level1 Icon", "Saw Level2 Icon",
                                 "Saw Level3 Icon", "Saw Level4 Icon", "Net Level1 Icon", "Net Level2 Icon",
                                 "Net Level3 Icon", "Net Level4 Icon"}) {
            files.push_back(EntityDescription(name));
            indexed.emplace_back(name, files.back().get());
        }
        WriteEntityIndex(indexed);
        // The slot template is built from five parts; each part is saved as its own file and
        // referenced from Slot.xml, the template that Pane names as sSlotTemplate.
        const char* parts[] = {"Icon Place", "Amount", "Cost", "Name", "Selection"};
        const std::unique_ptr<enXml> slot = EntityDescription("SlotTemplate");
        for (const char* part : parts) {
            EntityDescription(part)->Save(GetModuleDirectory() + "Entities\\" + part + ".xml");
            AddSubEntity(*slot, std::string(part) + ".xml");
        }
        slot->Save(GetModuleDirectory() + "Entities\\Slot.xml");
        // The entity manager is destroyed and made again through gaEntityManager only after the
        // index and entity files exist on disk.
        enEntityManager::DestroyInstance();
        gaEntityManager::Instance();

        enXml items(hashstring("Items"));
        for (const char* id : {"Apple", "Bread"}) {
            enXml* item = items.AddChild(hashstring("Item"));
            item->SetStringAttribute(hashstring("sID"), id);
            item->SetStringAttribute(hashstring("iBuyCost"), "3");
        }
        CGameAssets::Instance().ReadItems(items);
        enXml recipeList(hashstring("Recipes"));
        enXml* recipe = recipeList.AddChild(hashstring("Recipe"));
        recipe->SetStringAttribute(hashstring("sID"), "Bread");
        recipe->SetStringAttribute(hashstring("sItemID"), "Bread");
        CGameAssets::Instance().ReadRecipes(recipeList);
        enXml toolList(hashstring("Tools"));
        for (const char* id : {"Saw", "Net"}) {
            enXml* tool = toolList.AddChild(hashstring("Tool"));
            tool->SetStringAttribute(hashstring("sID"), id);
            for (int level = 1; level <= 4; ++level) {
                // Each tool gets Level1 to Level4, costing 10, 20, 30 and 40.
                tool->AddChild(hashstring("Level" + std::to_string(level)))->SetIntSubParameter(hashstring("iCost"), 10 * level);
            }
        }
        CGameAssets::Instance().ReadTools(toolList);

        CBroker& broker = CBroker::Instance();
        broker.SetIntSubParameter("Game\\Inventory\\iNumSlots", kShopSlots);
        broker.SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 10);
        // All 24 inventory slots hold 3 Apples each, under a slot capacity of 10.
        for (int n = 1; n <= kShopSlots; ++n) {
            const std::string path = "Game\\Inventory\\Slots\\Slot" + std::to_string(n) + "\\";
            broker.SetStringSubParameter(path + "sItemID", "Apple");
            broker.SetIntSubParameter(path + "iAmount", 3);
        }
        broker.SetIntSubParameter("Game\\Recipes\\iNumSlots", kRecipes);
        for (int n = 1; n <= kRecipes; ++n) {
            broker.SetStringSubParameter("Game\\Recipes\\Slots\\Slot" + std::to_string(n) + "\\sRecipe", "Bread");
        }
        for (const char* id : {"Saw", "Net"}) {
            broker.SetIntSubParameter(std::string("Game\\Tools\\") + id + "\\iLevelAvailable", 4);
        }
        enXml goods(hashstring("Goods"));
        for (int n = 0; n < kShopSlots; ++n) {
            // The 24 offers alternate Bread (even n) and Apple (odd n), 12 of each, saved as the
            // Goods.xml that the shop names as sItemsListFile.
            goods.AddChild(hashstring("Offer"))->SetStringAttribute(hashstring("sID"), n % 2 ? "Apple" : "Bread");
        }
        goods.Save(GetModuleDirectory() + "Entities\\Goods.xml");

        // Story mode keeps the hidden windows from asking to be opened, so
        // each stays hidden as the benchmark wants.
        broker.SetBoolSubParameter("Game\\bMovieModeOn", true);

        shopEntity = Window("Shop Window");
        Pane(*shopEntity, "Inventory Slots Window", "4");
        Pane(*shopEntity, "Shop Slots Window", "4");
        shop = new CAIShopWindow(*Element({{"sID", "Windows\\Shop"}, {"bAutoDestroyOnHidden", "true"},
                                           {"sItemsListFile", "Goods.xml"}}));
        shopEntity->AppendSuffixAI(shop);
        // Each window is ticked once here, outside the timed loops.
        shop->Tick();

        recipeEntity = Window("RecipeList Window");
        Pane(*recipeEntity, "Slots Window", "3");
        Pane(*recipeEntity, "Ingredients Slots Window", "3");
        recipes = new CAIRecipeListWindow(*Element({{"sID", "Windows\\RecipeList"}, {"bAutoDestroyOnHidden", "true"}}));
        recipeEntity->AppendSuffixAI(recipes);
        recipes->Tick();

        toolsEntity = Window("ToolsShop Window");
        Pane(*toolsEntity, "Slots Window", "1");
        tools = new CAIToolsShopWindow(*Element({{"sID", "Windows\\ToolsShop"}, {"bAutoDestroyOnHidden", "true"},
                                                 {"sToolsList", "Saw;Net"}}));
        toolsEntity->AppendSuffixAI(tools);
        tools->Tick();
        // One untimed refresh during setup, so every timed refresh in BM_ToolsShopHiddenRefresh
        // starts from a window that has already been filled once.
        tools->UpdateContents();
    }
};

tWorld& World()
{
    // Statics in a function are initialised in declaration order on first pass, so the registrars
    // are added exactly once and before s_world is constructed.
    static const bool s_registered = [] {
        CAIBoot::AddRegistrar(&RegisterFrontendAIClasses);
        CAIBoot::AddRegistrar(&RegisterGameWindowClasses);
        return true;
    }();
    (void)s_registered;
    // The world is built on the first call; every benchmark then shares the same windows and
    // entities.
    static tWorld s_world;
    return s_world;
}

// Counts the named entities in the subtree, entity itself included, visiting every node once.
// Example: a window with two named panes that have no children gives 3.
int Walk(const CEntity& entity)
{
    int count = entity.GetName().empty() ? 0 : 1;
    for (const CEntity* child = entity.GetFirstChild(); child; child = child->GetNext()) {
        count += Walk(*child);
    }
    return count;
}

// A template, so each window type's own Tick is called directly.
template <class T>
void Ticks(benchmark::State& state, T* window)
{
    for (auto _ : state) {
        window->Tick();
    }
}

void Walks(benchmark::State& state, const CEntity* entity)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(Walk(*entity));
    }
}

// Each window gets a pair of benchmarks, its tick and a walk of its entity, which main divides.
void BM_ShopHiddenTick(benchmark::State& state) { Ticks(state, World().shop); }
void BM_ShopWalk(benchmark::State& state) { Walks(state, World().shopEntity); }
void BM_RecipeListHiddenTick(benchmark::State& state) { Ticks(state, World().recipes); }
void BM_RecipeListWalk(benchmark::State& state) { Walks(state, World().recipeEntity); }
void BM_ToolsShopHiddenTick(benchmark::State& state) { Ticks(state, World().tools); }
void BM_ToolsShopWalk(benchmark::State& state) { Walks(state, World().toolsEntity); }
BENCHMARK(BM_ShopHiddenTick);
BENCHMARK(BM_ShopWalk);
BENCHMARK(BM_RecipeListHiddenTick);
BENCHMARK(BM_RecipeListWalk);
BENCHMARK(BM_ToolsShopHiddenTick);
BENCHMARK(BM_ToolsShopWalk);

void BM_ToolsShopHiddenRefresh(benchmark::State& state)
{
    CAIToolsShopWindow* tools = World().tools;
    for (auto _ : state) {
        tools->UpdateContents();
        // Only UpdateContents is timed; the entity update that deletes the replaced slots runs
        // with the timer paused.
        state.PauseTiming();
        // The replaced slots are deleted as the game's entity update would.
        gaEntityManager::Instance().Update();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ToolsShopHiddenRefresh);

}  // namespace

int main(int argc, char** argv)
{
    // As the game connects it: the model's events reach the windows.
    ConnectInterfaceEvents();
    // The result is kept so the entity manager can be destroyed before main returns.
    const int result = RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintRatio("Hidden shop tick, 2 x 24 slots / a walk of its subtree (target: at most 3x)",
                     "BM_ShopHiddenTick", "BM_ShopWalk");
        r.PrintRatio("Hidden recipe list tick, 12 recipes / a walk of its subtree (target: at most 3x)",
                     "BM_RecipeListHiddenTick", "BM_RecipeListWalk");
        r.PrintRatio("Hidden tools shop tick, 8 offers / a walk of its subtree (target: at most 3x)",
                     "BM_ToolsShopHiddenTick", "BM_ToolsShopWalk");
        r.PrintAbsolute("Hidden tools shop refresh (target: at most 2 ms)", "BM_ToolsShopHiddenRefresh");
    });
    // The windows leave the registry before the registry itself goes at exit.
    enEntityManager::DestroyInstance();
    return result;
}
