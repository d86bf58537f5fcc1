/*
 * Times saving a game in progress together with the profiles, against a floor of one atomic write
 * of the profiles file's bytes. Both benchmarks share one world, built on first use and never
 * deleted: a temporary user folder, a hero, a layer of 500 named child entities, 40 inventory
 * slots in the broker and five profiles. The main prints the save's absolute time and its ratio to
 * the bare write.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Source/GameManager/gaGameManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "bench/support/CRatioReporter.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/files/FileIO.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"
#include "tests/support/CTempFolder.h"

namespace {

constexpr int kDynamicEntities = 500;

// A game under way: a hero, a broker branch and 500 dynamic entities, in a
// per-user folder of its own.
struct tWorld
{
    // The entities are the entity manager's to delete at exit.
    CTempFolder        folder;
    // Declared before the player, which is built from this entity; members are initialised in
    // declaration order.
    CEntity*           heroEntity = new CEntity();
    CAIPlayerCharacter player{heroEntity};
    CEntity*           layer = new CEntity();
    gaGameManager      manager;

    tWorld()
    {
        CDebugLog::Instance().SetDebugInfoLevel(0);
        // The saves and the profiles file go into the temporary folder.
        SetUserDataFolder(DiskPathToEnginePath(folder.Path()));
        for (int i = 0; i < kDynamicEntities; ++i) {
            CEntity* entity = new CEntity();
            entity->SetName("Crate " + std::to_string(i));
            layer->AddChild(entity);
        }
        for (int i = 0; i < 40; ++i) {
            CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iSlot" + std::to_string(i), i);
        }
        // Captures this, which stays valid because the world is never freed.
        GameManagerLinks().GetDynamicLayer = [this] { return layer; };
        manager.iCurrentTopic              = 1;
        for (int i = 0; i < 5; ++i) {
            manager.CreateProfile("Player " + std::to_string(i));
        }
    }
};

tWorld& World()
{
    // Built on the first call from either benchmark and never deleted, so no destructor runs at
    // exit.
    static tWorld* s_world = new tWorld();
    return *s_world;
}

void BM_SaveGameAndProfiles(benchmark::State& state)
{
    tWorld& world = World();
    for (auto _ : state) {
        // One iteration is both saves; && skips the profile save when the game save fails.
        const bool saved = world.manager.SaveGame("Bench") && world.manager.SaveProfiles();
        benchmark::DoNotOptimize(saved);
        if (!saved) {
            state.SkipWithError("the save failed");
            break;
        }
    }
}
BENCHMARK(BM_SaveGameAndProfiles)->Unit(benchmark::kMillisecond);

// The floor: the same bytes written atomically once, synced.
void BM_BareWriteOfTheBytes(benchmark::State& state)
{
    tWorld& world = World();
    // A save first, so the profiles file exists and holds what a save writes; this runs outside
    // the timed loop.
    world.manager.SaveGame("Bench");
    world.manager.SaveProfiles();
    std::string disk;
    GetDiskPath(enXml::DocumentDiskPath(gaGameManager::GetProfilesFileName()), disk);
    std::vector<uint8_t> bytes;
    ReadWholeFile(disk, bytes);
    const std::string target = world.folder.Path() + "/bare.bin";
    for (auto _ : state) {
        benchmark::DoNotOptimize(WriteFileAtomic(target, bytes.data(), bytes.size()));
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_BareWriteOfTheBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintAbsolute("SaveGame + SaveProfiles, 500 dynamic entities, synced (target: under 50 ms)",
                        "BM_SaveGameAndProfiles");
        r.PrintRatio("Save / bare atomic write of the bytes", "BM_SaveGameAndProfiles", "BM_BareWriteOfTheBytes");
    });
}
