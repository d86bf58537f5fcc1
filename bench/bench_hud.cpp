#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/HUD/CAIHUDDialog.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Windows/GameWindowsClasses.h"
#include "Source/Windows/InterfaceEventHandlers.h"
#include "bench/support/CRatioReporter.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/frontend/CAIButton.h"
#include "engine/frontend/CAIProgress.h"
#include "engine/frontend/CAIStatic.h"
#include "engine/frontend/FrontendClasses.h"
#include "engine/xml/enXml.h"

// The demo's heads-up display ticked as the game ticks it: the average of
// 20 ticks (one refresh of what the player has, four location updates of a
// hero standing still; target at most 20 us) and the refresh tick alone
// (target at most 150 us), each beside a loop of the same broker reads and
// writes without the display's controls.

namespace {

std::unique_ptr<enXml> Element(const std::vector<std::pair<const char*, std::string>>& keys)
{
    auto element = std::make_unique<enXml>();
    for (const auto& key : keys) {
        element->SetStringSubParameter(hashstring(key.first), key.second);
    }
    return element;
}

CEntity* Control(const char* id, bool button)
{
    CEntity* entity = new CEntity();
    entity->SetName(id);
    entity->SetTextLabel(true);
    const std::unique_ptr<enXml> element = Element({{"sID", id}});
    if (button) {
        entity->AppendSuffixAI(new CAIButton(*element));
    } else {
        entity->AppendSuffixAI(new CAIStatic(*element));
    }
    return entity;
}

// The display with the controls of the demo's entity file (Shell\HUD.xml):
// the location's name, the energy and glow captions and bars, the arrows,
// the menu and trophy buttons. The display's other controls join with their
// windows; it looks them up all the same.
struct tWorld
{
    CAIHUDDialog*                       hud = nullptr;
    std::unique_ptr<CAIPlayerCharacter> hero;

    tWorld()
    {
        gaGameManager::Instance();
        CBroker& broker = CBroker::Instance();
        broker.SetBoolSubParameter("Game\\bMovieModeOn", false);
        broker.SetFloatSubParameter("Game\\fEnergy", 64.0f);
        broker.SetFloatSubParameter("Game\\fGlow", 12.0f);
        broker.SetIntSubParameter("Game\\Inventory\\iNumSlots", 12);
        broker.SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 10);
        // The demo's locations, in their order.
        enXml locations(hashstring("Locations"));
        for (const char* id : {"Wilds", "Meadow", "Shore", "Swamp", "WalledPocket", "Island", "Glade", "Unused7",
                               "Unused8", "Unused9", "Unused10", "GhostForest"}) {
            enXml* entry = locations.AddChild(hashstring("Location"));
            entry->SetStringAttribute(hashstring("sID"), id);
            entry->SetStringAttribute(hashstring("sDisplayName"), std::string("loc_") + id);
        }
        CGameAssets::Instance().ReadLocations(locations);
        for (const char* item : {"Apple", "Carrot", "Fish", "Arrows"}) {
            CInventoryManager::Instance().AddItemToInventory(item, 3, false, true);
        }

        for (const char* id : {"HUD\\sLocationName", "HUD\\EnergyIcon", "HUD\\GlowIcon", "HUD\\ArrowsIcon",
                               "HUD\\iNumArrows"}) {
            Control(id, false);
        }
        for (const char* id : {"Menu", "HUD\\TrophyRoom"}) {
            Control(id, true);
        }
        for (const char* id : {"HUD\\Energy\\Progress", "HUD\\Glow\\Progress"}) {
            CEntity* bar = new CEntity();
            bar->AppendSuffixAI(new CAIProgress(*Element({{"sID", id}})));
        }
        hud = new CAIHUDDialog(*Element({{"sID", "HUD"}}));
        (new CEntity())->AppendSuffixAI(hud);

        // The hero stands on the meadow.
        hero = std::make_unique<CAIPlayerCharacter>();
        CollisionCell cell;
        if (CLevel::WorldToMapCell(hero->GetGroundPosition(), cell)) {
            CLevelManager::Instance().GetLevel().GetLocationsGrid()[size_t(cell.y) * size_t(kMapGridSize) +
                                                                     size_t(cell.x)] = 1;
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

// The broker work of 20 display ticks without the controls.
void BrokerReads(int ticks, bool refresh)
{
    CBroker&           broker    = CBroker::Instance();
    CInventoryManager& inventory = CInventoryManager::Instance();
    for (int i = 0; i < ticks; ++i) {
        const bool energy = broker.GetFloatSubParameterRet("Game\\fEnergy", 50.0f) < 20.0f;
        const bool glow   = broker.GetFloatSubParameterRet("Game\\fGlow", 50.0f) < 20.0f;
        broker.SetBoolSubParameter("View\\HUD\\bBlinkEnergyBar", energy);
        broker.SetBoolSubParameter("View\\HUD\\bBlinkGlowBar", glow);
        if (i % 5 == 4) {
            benchmark::DoNotOptimize(broker.GetBoolSubParameterRet("ViewPort\\bAttachToPlayer", true));
        }
    }
    if (refresh) {
        benchmark::DoNotOptimize(inventory.IsToolAvailable("Bow"));
        for (const char* ability : {"Ability_Trophys", "Ability_Collection", "Ability_Magic_1", "Ability_Glow"}) {
            benchmark::DoNotOptimize(inventory.IsAbilityAvailable(ability));
        }
        benchmark::DoNotOptimize(inventory.GetNumRecipes(false));
        benchmark::DoNotOptimize(inventory.GetNumRecipes(true));
    }
}

// Every iteration is 20 ticks, so the display's refresh phase stays where
// it was: the 20th tick of each iteration is the refresh tick.
void BM_HudTwentyTicks(benchmark::State& state)
{
    CAIHUDDialog* hud = World().hud;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            hud->Tick();
        }
    }
}
BENCHMARK(BM_HudTwentyTicks);

void BM_HudTwentyTicksBrokerBaseline(benchmark::State& state)
{
    World();
    for (auto _ : state) {
        BrokerReads(20, true);
    }
}
BENCHMARK(BM_HudTwentyTicksBrokerBaseline);

void BM_HudRefreshTick(benchmark::State& state)
{
    CAIHUDDialog* hud = World().hud;
    for (auto _ : state) {
        for (int i = 0; i < 19; ++i) {
            hud->Tick();
        }
        const auto start = std::chrono::steady_clock::now();
        hud->Tick();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_HudRefreshTick)->UseManualTime();

void BM_HudRefreshTickBrokerBaseline(benchmark::State& state)
{
    World();
    for (auto _ : state) {
        BrokerReads(1, true);
    }
}
BENCHMARK(BM_HudRefreshTickBrokerBaseline);

}  // namespace

int main(int argc, char** argv)
{
    // As the game connects it: the model's events reach the windows.
    ConnectInterfaceEvents();
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintAbsolute("20 display ticks (target: at most 400 us, 20 us a tick)", "BM_HudTwentyTicks");
        r.PrintRatio("20 display ticks / their broker work", "BM_HudTwentyTicks", "BM_HudTwentyTicksBrokerBaseline");
        r.PrintAbsolute("The refresh tick (target: at most 150 us)", "BM_HudRefreshTick/manual_time");
        r.PrintRatio("The refresh tick / its broker work", "BM_HudRefreshTick/manual_time",
                     "BM_HudRefreshTickBrokerBaseline");
    });
}
