/*
 * Sets up one shared world on first use: a temporary module folder, the mover and transform
 * component registrars, an entity file and an X model written to disk, and a null render device.
 * Three benchmarks run against that world. Each one checks its setup first and marks itself
 * skipped if the setup is wrong. The generator and trail benchmarks delete all entities when they
 * finish. main prints one ratio, particles per second, and the absolute trail time.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "bench/support/CRatioReporter.h"
#include "engine/components/CAIFrameEffectTrace.h"
#include "engine/components/CAIMovers.h"
#include "engine/components/CAIParticleGenerator.h"
#include "engine/components/CAITransformComponents.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CModel.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/platform/render/CNullRenderDevice.h"
#include "engine/texture/RenderServices.h"
#include "engine/xml/enXml.h"
#include "tests/engine/model/XText.h"
#include "tests/support/CTempFolder.h"

// Particles: a cached entity file with three components (a mover, a scaler
// and a lifetime besides the default physics) spawned through the
// generator, one per tick, against creating the same file through the
// entity manager alone. The gap is the generator's own work: the list
// choice, the parenting, the two placement matrices and the components
// that carry them.
// Trail: a 30-frame trail of a 200-vertex template, one frame added and the
// mesh rebuilt per tick.
namespace
{

// A static instance keeps the temporary folder and the device alive for the whole process.
struct tWorld
{
    CTempFolder                        folder;
    std::unique_ptr<CNullRenderDevice> device;
    std::string                        smokeFile;
};

tWorld& World()
{
    static tWorld world;
    // The device is set only at the end of setup, so it marks the world as built and later calls
    // return at once.
    if (world.device) {
        return world;
    }
    CDebugLog::Instance().SetDebugInfoLevel(0);
    // Pointing the module folder at the temporary folder puts the Entities folder and the smoke
    // file inside it.
    CPlatformFolders::SetTestProgramFolder(world.folder.Path());
    // The registrars are added before any entity is created, so the component classes named in the
    // file can be registered.
    CAIBoot::AddRegistrar(&RegisterMoverComponentClasses);
    CAIBoot::AddRegistrar(&RegisterTransformComponentClasses);
    CreateDirectories(GetModuleDirectory() + "Entities");
    enXml smoke("Entity");
    smoke.SetStringAttribute("Name", "Smoke");
    enXml* list = smoke.AddChild("AIList");
    list->AddChild("AIPhysics")->SetStringAttribute("Name", "CAIDefaultPhysics");
    enXml* prefix = list->AddChild("PrefixAIList");
    // The two prefix components are what CheckMade counts.
    prefix->AddChild("AI")->SetStringAttribute("Name", "CAIMoveZ");
    prefix->AddChild("AI")->SetStringAttribute("Name", "CAIScale");
    enXml* lifetime = list->AddChild("AILifeTime");
    lifetime->SetStringAttribute("Name", "CAIDefaultLifeTime");
    lifetime->SetFloatSubParameter("fTimeToLive", 2.0f);
    world.smokeFile = GetModuleDirectory() + "Entities\\Smoke.xml";
    // Every benchmark depends on this file, so a failed save ends the process.
    if (!smoke.Save(world.smokeFile)) {
        std::fprintf(stderr, "cannot write the entity file\n");
        std::exit(1);
    }
    {
        std::ofstream x(world.folder.Path() + "/Flyer.x", std::ios::binary);
        x << XFile(XMesh("Flyer", 50, 0, 0, {""}));   // 50 quads: 200 vertices
    }
    tPresentParams params;
    world.device = std::make_unique<CNullRenderDevice>(params);
    // The device is handed to the render services before any model is created.
    CRenderServices::SetDevice(world.device.get());
    // Calling Instance here creates the entity manager during setup, outside any timing.
    gaEntityManager::Instance();
    return world;
}

void CheckMade(benchmark::State& state, const CEntity* entity)
{
    // A particle with fewer than two prefix components was made without the mover and the scaler.
    // SkipWithError then stops the timed loop from running any iterations.
    if (!entity || entity->GetPrefixAIs().size() < 2) {
        state.SkipWithError("the particle was not made with its components");
    }
}

void BM_CreateEntityFromFile(benchmark::State& state)
{
    tWorld&          world = World();
    gaEntityManager& manager = gaEntityManager::Instance();
    // The first creation is checked and loads the file. Later creations in the loop reuse the
    // cache.
    CheckMade(state, manager.CreateEntityFromFile(world.smokeFile));   // cached from here on
    manager.DeleteAllEntities();
    for (auto _ : state) {
        // Each entity is deleted as soon as it is made, so the loop times one creation plus one
        // deletion.
        delete manager.CreateEntityFromFile(world.smokeFile);
    }
}
BENCHMARK(BM_CreateEntityFromFile);

void BM_SpawnThroughGenerator(benchmark::State& state)
{
    tWorld&          world = World();
    gaEntityManager& manager = gaEntityManager::Instance();
    auto*            emitter = new CEntity();
    emitter->SetMatrix(MatrixTranslation(10, 20, 0));
    enXml element("AI");
    element.SetIntSubParameter("iDelay", 1);
    element.SetBoolSubParameter("bRandomDirection2D", true);
    element.SetVector3SubParameter("p3Source", CVector3(0, 4, 0));
    element.AddChild("sParticleFile")->SetStringValue(world.smokeFile);
    auto* generator = new CAIParticleGenerator(element);
    emitter->AppendPrefixAI(generator);
    // Taking the pending count before a probe tick shows whether that tick really queued a new
    // particle.
    const size_t pending = manager.GetPendingEntities().size();
    generator->Tick();
    CheckMade(state, manager.GetPendingEntities().size() > pending ? manager.GetPendingEntities().back() : nullptr);
    // The probe particle is deleted so it does not stay around during timing.
    delete manager.GetPendingEntities().back();
    for (auto _ : state) {
        generator->Tick();
        // The newest pending entity is the particle this tick made, and it is deleted at once.
        delete manager.GetPendingEntities().back();
    }
    manager.DeleteAllEntities();
}
BENCHMARK(BM_SpawnThroughGenerator);

void BM_TrailRebuild30Frames(benchmark::State& state)
{
    World();
    gaEntityManager& manager = gaEntityManager::Instance();
    auto*            parent = new CEntity();
    auto*            model = new CModel();
    // If loading fails the model is not yet owned by the parent, so it is deleted here.
    if (!model->CreateFromXFile(GetModuleDirectory() + "Flyer.x")) {
        state.SkipWithError("no X model");
        delete model;
        return;
    }
    parent->SetModel(model);
    auto* trail = new CEntity();
    parent->AddChild(trail);
    auto* trailModel = new CModel();
    // The trace writes its vertices into this custom mesh, which the size check reads back.
    trailModel->SetCustomMesh(std::make_unique<CCustomD3DMesh>());
    trail->SetModel(trailModel);
    enXml element("AI");
    element.SetFloatSubParameter("fSegmentTimeToLive", 0.49f);   // 29 ticks: 30 frames
    auto* trace = new CAIFrameEffectTrace(element);
    trail->AppendPrefixAI(trace);
    // Forty ticks is more than the 30-frame lifetime, so the trail has reached its steady length
    // before timing. Moving the parent by one unit each tick makes every frame's position
    // different.
    for (int i = 0; i < 40; ++i) {
        parent->Matrix().m[3][0] += 1.0f;
        parent->UpdateGlobalMatrix(true);
        trace->Tick();
    }
    // Thirty frames of 200 vertices is 6000 vertices.
    if (trace->GetFrameCount() != 30 || trailModel->GetCustomMesh()->vertices.size() != 6000) {
        state.SkipWithError("the trail is not 30 frames of 200 vertices");
    }
    for (auto _ : state) {
        // The global matrix is updated before Tick so the trace sees the new position.
        parent->Matrix().m[3][0] += 1.0f;
        parent->UpdateGlobalMatrix(true);
        trace->Tick();
        benchmark::DoNotOptimize(trailModel->GetCustomMesh()->vertices.data());
    }
    manager.DeleteAllEntities();
}
BENCHMARK(BM_TrailRebuild30Frames)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintRatio("spawn through the generator / create from the file (target 1.3x)", "BM_SpawnThroughGenerator",
                     "BM_CreateEntityFromFile");
        const double ns = r.Nanoseconds("BM_SpawnThroughGenerator");
        if (ns > 0.0) {
            // For example, 50,000 ns per spawn prints 20000 particles per second.
            std::printf("particles per second through the generator (target 10,000): %.0f\n", 1e9 / ns);
        }
        r.PrintAbsolute("30-frame trail of 200 vertices, one tick (target 100 us)", "BM_TrailRebuild30Frames");
    });
}
