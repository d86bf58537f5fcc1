/*
 * Builds one shared world in a temporary program folder and times three map operations on it. The
 * world holds entity descriptions and an index, generated .x models, binary XML documents, and a
 * loaded and started scenario topic with a hero. World() builds it once and every benchmark reads
 * it. Three map AIs are attached to hand-built entity trees and ticked once during setup. The
 * timed loops then call UpdateClouds, RebuildObjectsLayer and the mini map's Tick. A brute-force
 * point-in-triangle loop over the same ring serves as the clouds' baseline. main wires the
 * interface events first and destroys the entity manager after all runs.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Source/GameManager/gaGameManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/Windows/CAIMapFunctionality.h"
#include "Source/Windows/CAIMiniMap.h"
#include "Source/Windows/GameWindowsClasses.h"
#include "Source/Windows/InterfaceEventHandlers.h"
#include "bench/support/CRatioReporter.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enHitManager.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/frontend/FrontendClasses.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CModel.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"
#include "tests/Source/Scenario/ScenarioXml.h"
#include "tests/Source/Windows/EntityIndexFiles.h"
#include "tests/support/CTempFolder.h"

// The maps on no device, over a started topic of 60 story objects:
// - the uncovering check with 400 clouds of 8 triangles each, the hero in
//   every cloud's box but on none of its triangles (target: at most 100 us,
//   and within 2x a bare point-in-triangle loop over the same triangles);
// - the objects layer rebuilt: 60 icons over 10 cached models of 500
//   vertices (target: at most 8 ms);
// - a mini map tick with 100 tiles and 300 markers (target: at most 150 us).

namespace {

// 400 clouds, 60 scenario objects and 10 distinct map models; objects share models by k % kModels,
// so each model serves 6 objects.
constexpr int kClouds  = 400;
constexpr int kObjects = 60;
constexpr int kModels  = 10;

// Builds an element with each key set as a string sub-parameter; used to configure the AI
// constructors below.
std::unique_ptr<enXml> Element(const std::vector<std::pair<const char*, std::string>>& keys)
{
    auto element = std::make_unique<enXml>();
    for (const auto& key : keys) {
        element->SetStringSubParameter(hashstring(key.first), key.second);
    }
    return element;
}

// A ring of 8 triangles round a square hole (the X file's x-z plane): a
// point in the middle lies in its box but on none of them.
std::string RingX()
{
    return "xof 0303txt 0032\n"
           "Frame R { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }\n"
           "Mesh RMesh {\n 8;\n"
           " -10.0;0.0;-10.0;, 10.0;0.0;-10.0;, 10.0;0.0;10.0;, -10.0;0.0;10.0;,\n"
           " -5.0;0.0;-5.0;, 5.0;0.0;-5.0;, 5.0;0.0;5.0;, -5.0;0.0;5.0;;\n"
           " 8;\n 3;0,1,5;, 3;0,5,4;, 3;1,2,6;, 3;1,6,5;, 3;2,3,7;, 3;2,7,6;, 3;3,0,4;, 3;3,4,7;;\n"
           " MeshNormals { 1; 0.0;-1.0;0.0;; 8; 3;0,0,0;, 3;0,0,0;, 3;0,0,0;, 3;0,0,0;, 3;0,0,0;, 3;0,0,0;,"
           " 3;0,0,0;, 3;0,0,0;; }\n"
           " MeshMaterialList { 1; 8; 0,0,0,0,0,0,0,0;; Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }\n"
           " MeshTextureCoords { 8; 0.0;0.0;, 1.0;0.0;, 1.0;1.0;, 0.0;1.0;, 0.25;0.25;, 0.75;0.25;, 0.75;0.75;,"
           " 0.25;0.75;; }\n"
           "}\n}\n";
}

// An upright grid of 25 x 20 vertices (500) with normals and texture
// coordinates, one material: what an object's map model looks like.
std::string GridX(int seed)
{
    // The grid has 25 × 20 = 500 vertices, 24 × 19 = 456 quads and 912 triangles. Vertex (i, j)
    // sits at x = i + seed, z = j, so each model file differs only by its x offset.
    constexpr int w = 25, h = 20;
    std::string x = "xof 0303txt 0032\nFrame G { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, "
                    "0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }\nMesh GMesh {\n " + std::to_string(w * h) + ";\n";
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            // Each vertex entry ends with a comma, except the last one, which ends with ";;" to
            // close the list.
            x += " " + std::to_string(i + seed) + ".0;0.0;" + std::to_string(j) + ".0;" +
                 (i == w - 1 && j == h - 1 ? ";\n" : ",\n");
        }
    }
    const int quads = (w - 1) * (h - 1);
    x += " " + std::to_string(quads * 2) + ";\n";
    for (int j = 0; j < h - 1; ++j) {
        for (int i = 0; i < w - 1; ++i) {
            // a is the quad's corner, b the corner to its right, d the one a row up, c the
            // diagonal. For i = 0, j = 0: a = 0, b = 1, d = 25, c = 26, giving triangles (0, 26,
            // 1) and (0, 25, 26).
            const int a = j * w + i, b = a + 1, c = a + w + 1, d = a + w;
            const bool last = j == h - 2 && i == w - 2;
            x += " 3;" + std::to_string(a) + "," + std::to_string(c) + "," + std::to_string(b) + ";, 3;" +
                 std::to_string(a) + "," + std::to_string(d) + "," + std::to_string(c) + ";" + (last ? ";\n" : ",\n");
        }
    }
    // A single normal, referenced as index 0 by every face.
    x += " MeshNormals { 1; 0.0;-1.0;0.0;; " + std::to_string(quads * 2) + ";";
    for (int t = 0; t < quads * 2; ++t) {
        x += std::string(" 3;0,0,0;") + (t == quads * 2 - 1 ? ";" : ",");
    }
    x += " }\n MeshMaterialList { 1; " + std::to_string(quads * 2) + ";";
    // Every face uses material 0; the last index closes the list with ";;".
    for (int t = 0; t < quads * 2; ++t) {
        x += std::string(" 0") + (t == quads * 2 - 1 ? ";;" : ",");
    }
    x += " Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }\n";
    x += " MeshTextureCoords { " + std::to_string(w * h) + ";";
    // All 500 texture coordinates are the same point.
    for (int k = 0; k < w * h; ++k) {
        x += std::string(" 0.5;0.5;") + (k == w * h - 1 ? ";" : ",");
    }
    x += " }\n}\n}\n";
    return x;
}

// Serializes the element tree to binary XML and stores the bytes as a file at that path inside the
// temporary folder.
void WriteDocument(const CTempFolder& folder, const std::string& relative, const enXml& root)
{
    std::vector<uint8_t> bytes;
    BinaryXmlWriteDocument(root, bytes);
    folder.WriteFile(relative, std::string(bytes.begin(), bytes.end()));
}

// Creates a named entity and attaches it to parent; the raw pointer is returned and never deleted
// in this file.
CEntity* Child(CEntity* parent, const std::string& name)
{
    auto* child = new CEntity();
    child->SetName(name);
    parent->AddChild(child);
    return child;
}

struct tWorld
{
    // Becomes the program folder, so every file written below is found by the engine's loaders.
    CTempFolder                         folder;
    std::unique_ptr<CAIPlayerCharacter> hero;
    // Raw pointers to AIs appended to entities inside the constructor; the benchmarks reach them
    // through World().
    CAIMapFunctionality*                clouded = nullptr;
    CAIMapFunctionality*                objects = nullptr;
    CAIMiniMap*                         miniMap = nullptr;
    std::vector<CEntity*>               clouds;

    tWorld()
    {
        // Must come before anything reads files, because entity descriptions, models and scenario
        // documents are all written under this folder.
        CPlatformFolders::SetTestProgramFolder(folder.Path());
        gaGameManager::Instance();
        std::vector<std::unique_ptr<enXml>>               files;
        std::vector<std::pair<std::string, const enXml*>> indexed;
        for (int k = 0; k < kObjects; ++k) {
            const std::string name = "Obj" + std::to_string(k);
            files.push_back(EntityDescription(name));
            files.back()->AddChild(hashstring("MapModel"))
                ->SetStringAttribute(hashstring("FileName"), "Grid" + std::to_string(k % kModels) + ".x");
            indexed.emplace_back(name, files.back().get());
        }
        files.push_back(EntityDescription("SObject Map Icon"));
        files.back()->AddChild(hashstring("Model"))->SetStringAttribute(hashstring("FileName"), "Icon.xml");
        indexed.emplace_back("SObject Map Icon", files.back().get());
        // The index covers the 60 objects plus the icon entity that the objects layer places for
        // each of them.
        WriteEntityIndex(indexed);
        for (int m = 0; m < kModels; ++m) {
            folder.WriteFile("Models/Grid" + std::to_string(m) + ".x", GridX(m));
        }
        folder.WriteFile("Models/Ring.x", RingX());
        enXml icon(hashstring("Model"));
        icon.SetStringSubParameter(hashstring("bUseCustomMesh"), "true");
        WriteDocument(folder, "Models/Icon.lbm", icon);

        enXml globals(hashstring("Globals"));
        globals.SetStringAttribute("sMapFile", "Levels\\Map.xml");
        enXml* list = globals.AddChild(hashstring("ScenarioObjects"));
        for (int k = 0; k < kObjects; ++k) {
            enXml* object = list->AddChild(hashstring("Object"));
            object->SetStringAttribute("sName", "Obj" + std::to_string(k));
            // Origins are spread without randomness. For k = 1 the origin is (37 − 1000, 53 − 450)
            // = (−963, −397). For k = 30 it is (1110 − 1000, 690 − 450) = (110, 240).
            object->SetVector3Attribute("p3Origin", CVector3(float(k * 37 % 2000) - 1000.0f, float(k * 53 % 900) - 450.0f, 0.0f));
        }
        WriteDocument(folder, "Scenario/Globals.lbm", globals);
        enXml topic(hashstring("Topic"));
        topic.SetStringAttribute("sGlobalsFile", "Globals.xml");
        ScenarioXml::AddWaitingGraph(topic);
        WriteDocument(folder, "Scenario/Topic1.lbm", topic);
        // The engine manager is replaced by gaEntityManager before topic 1 is loaded and started.
        enEntityManager::DestroyInstance();
        gaEntityManager::Instance();
        CScenarioTopic::Instance().LoadTopic(1, false);
        CScenarioTopic::Instance().StartTopic();
        hero = std::make_unique<CAIPlayerCharacter>();
        // The hero stands at the origin, the same spot every cloud's box surrounds.
        hero->SetPosition(CVector2(0.0f, 0.0f));

        // 400 rings on one spot, each box round the hero.
        CEntity* map = new CEntity();
        CEntity* layer = Child(map, "Clouds Layer");
        Child(Child(map, "Markers Layer"), "Hero");
        for (int c = 0; c < kClouds; ++c) {
            CEntity* cloud = Child(layer, "Cloud");
            auto*    model = new CModel();
            // Each cloud loads its own CModel from the same Ring.x.
            model->CreateFromXFile(GetModuleDirectory() + "Models\\Ring.x");
            // The box is set by hand to ±10 in x and y, so (0, 0) lies inside it while the ring's
            // square hole keeps it off every triangle.
            model->b3LocalBB.vMin = CVector3(-10.0f, -10.0f, 0.0f);
            model->b3LocalBB.vMax = CVector3(10.0f, 10.0f, 0.0f);
            cloud->SetModel(model);
            clouds.push_back(cloud);
        }
        clouded = new CAIMapFunctionality(*Element({{"p3MapCenterShift", "0,0,0"}}));
        map->AppendSuffixAI(clouded);
        // One Tick and one UpdateMarkers(true) run before timing, so the benchmark measures
        // steady-state checks.
        clouded->Tick();
        clouded->UpdateMarkers(true);

        CEntity* withObjects = new CEntity();
        Child(withObjects, "SObjects Layer");
        // No keys, so the AI uses its defaults over the "SObjects Layer" child.
        objects = new CAIMapFunctionality(*Element({}));
        withObjects->AppendSuffixAI(objects);
        objects->Tick();

        // The mini map: 100 tiles and 300 markers, each with a model to clip.
        CEntity* mini  = new CEntity();
        CEntity* cells = Child(mini, "Cells Layer");
        for (int t = 0; t < 100; ++t) {
            CEntity* tile = Child(cells, "Cell");
            auto*    model = new CModel();
            // Each tile gets a custom mesh; the markers below get bare models.
            model->SetCustomMesh(std::make_unique<CCustomD3DMesh>());
            tile->SetModel(model);
        }
        CEntity* markers = Child(mini, "Markers Layer");
        for (int k = 0; k < 300; ++k) {
            // 300 markers named Obj0 to Obj59 in turn, five per scenario object.
            CEntity* marker = Child(markers, "Obj" + std::to_string(k % kObjects));
            marker->SetModel(new CModel());
        }
        miniMap = new CAIMiniMap(*Element({}));
        mini->AppendSuffixAI(miniMap);
        // Visibility is updated once before the first Tick.
        mini->UpdateGlobalVisibility();
        miniMap->Tick();
    }
};

tWorld& World()
{
    // The lambda runs once, on the first call, and registers both AI class sets before s_world's
    // constructor needs them. The order of these two statics is what guarantees that.
    static const bool s_registered = [] {
        CAIBoot::AddRegistrar(&RegisterFrontendAIClasses);
        CAIBoot::AddRegistrar(&RegisterGameWindowClasses);
        return true;
    }();
    (void)s_registered;
    static tWorld s_world;
    return s_world;
}

// Every iteration is 20 calls: one check of every cloud.
void BM_UpdateClouds(benchmark::State& state)
{
    CAIMapFunctionality* map = World().clouded;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            map->UpdateClouds();
        }
    }
    // Every cloud stays listed, or the loop would have measured nothing.
    state.counters["visible"] = CBroker::Instance().GetIntSubParameterRet("Game\\Map\\Clouds\\iNumVisibleClouds", -1);
}
BENCHMARK(BM_UpdateClouds);

// The same triangles tested by brute force.
void BM_PointInTrianglesBaseline(benchmark::State& state)
{
    // Builds the world as well, so this baseline runs in the same state as the map benchmarks
    // regardless of which one runs first.
    World();
    // The same faces as RingX, projected onto x-z. Face (0, 1, 5) becomes (−10, −10), (10, −10),
    // (5, −5).
    const float ring[8][3][2] = {{{-10, -10}, {10, -10}, {5, -5}}, {{-10, -10}, {5, -5}, {-5, -5}},
                                 {{10, -10}, {10, 10}, {5, 5}},    {{10, -10}, {5, 5}, {5, -5}},
                                 {{10, 10}, {-10, 10}, {-5, 5}},   {{10, 10}, {-5, 5}, {5, 5}},
                                 {{-10, 10}, {-10, -10}, {-5, -5}}, {{-10, 10}, {-5, -5}, {-5, 5}}};
    const CVector3 p(0.0f, 0.0f, 0.0f);
    for (auto _ : state) {
        int hits = 0;
        for (int c = 0; c < kClouds; ++c) {
            for (const auto& t : ring) {
                float w[3];
                // A hit counts only when the call succeeds and all three weights are non-negative.
                // The origin lies in the ring's hole, so hits stays 0.
                hits += IsPointInTriangle2D(p, w, CVector3(t[0][0], 0.0f, t[0][1]), CVector3(t[1][0], 0.0f, t[1][1]),
                                            CVector3(t[2][0], 0.0f, t[2][1])) &&
                                w[0] >= 0.0f && w[1] >= 0.0f && w[2] >= 0.0f
                            ? 1
                            : 0;
            }
        }
        // Keeps the 3,200 tests per iteration from being optimized away.
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_PointInTrianglesBaseline);

void BM_RebuildObjectsLayer(benchmark::State& state)
{
    CAIMapFunctionality* map = World().objects;
    for (auto _ : state) {
        // The rebuild's return value is passed to DoNotOptimize so the call is kept.
        benchmark::DoNotOptimize(map->RebuildObjectsLayer());
        // The entity manager's Update runs untimed, so only the rebuild is measured.
        state.PauseTiming();
        // The icons removed at once are deleted by the entity manager.
        gaEntityManager::Instance().Update();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RebuildObjectsLayer)->Unit(benchmark::kMillisecond);

void BM_MiniMapTick(benchmark::State& state)
{
    CAIMiniMap* mini = World().miniMap;
    for (auto _ : state) {
        mini->Tick();
    }
}
BENCHMARK(BM_MiniMapTick);

}  // namespace

int main(int argc, char** argv)
{
    // As the game connects it: the model's events reach the windows.
    ConnectInterfaceEvents();
    // Printed after the table: one absolute time per target and the clouds' ratio against the bare
    // loop.
    const int result = RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintAbsolute("Uncovering check, 400 clouds of 8 triangles (target: at most 100 us)", "BM_UpdateClouds");
        r.PrintRatio("Uncovering check / a bare point-in-triangle loop (target: at most 2x)", "BM_UpdateClouds",
                     "BM_PointInTrianglesBaseline");
        r.PrintAbsolute("Objects layer rebuilt, 60 icons over 10 models of 500 vertices (target: at most 8 ms)",
                        "BM_RebuildObjectsLayer");
        r.PrintAbsolute("Mini map tick, 100 tiles and 300 markers (target: at most 150 us)", "BM_MiniMapTick");
    });
    // Tears down the manager the world filled, after every benchmark has run.
    enEntityManager::DestroyInstance();
    return result;
}
