#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/support/CRatioReporter.h"
#include "engine/files/Paths.h"
#include "engine/model/CD3DFile.h"
#include "engine/model/CD3DMesh.h"
#include "engine/model/CModel.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/platform/render/CNullRenderDevice.h"
#include "engine/render/CCameraManager.h"
#include "engine/render/CDeferralRenderer.h"
#include "engine/texture/RenderServices.h"
#include "tests/engine/model/XText.h"
#include "tests/support/CTempFolder.h"

// A frame of 1,000 deferrable models of 100 vertices each on the null
// device, against a plain loop that moves the same vertices by the same
// matrices into an array.
namespace
{
constexpr int kModels = 1000;

struct tScene
{
    CTempFolder                          folder;
    std::unique_ptr<CNullRenderDevice>   device;
    std::vector<std::unique_ptr<CModel>> models;
    std::vector<CMatrix>                 matrices;
    const std::vector<tDeferralVertex>*  vertices = nullptr;
};

tScene& Scene()
{
    static tScene scene;
    if (scene.device) {
        return scene;
    }
    CPlatformFolders::SetTestProgramFolder(scene.folder.Path());
    {
        std::ofstream x(scene.folder.Path() + "/Crates.x", std::ios::binary);
        x << XFile(XFrame("F", XMesh("Crates", 25, 0, 0, {""})));   // 25 quads: 100 vertices
    }
    tPresentParams params;
    params.backBufferWidth = 1024;
    params.backBufferHeight = 768;
    scene.device = std::make_unique<CNullRenderDevice>(params);
    CRenderServices::SetDevice(scene.device.get());
    for (int i = 0; i < kModels; ++i) {
        auto model = std::make_unique<CModel>();
        model->bDeferrable = true;
        if (!model->CreateFromXFile(GetModuleDirectory() + "Crates.x")) {
            std::fprintf(stderr, "no model\n");
            std::exit(1);
        }
        model->dwTextureFactor = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
        scene.models.push_back(std::move(model));
        scene.matrices.push_back(MatrixRotationZ(0.01f * static_cast<float>(i)) *
                                 MatrixTranslation(static_cast<float>(i % 40), static_cast<float>(i / 40), 0.0f));
    }
    scene.models[0]->GetRenderStateRecord().Build(*scene.models[0]);
    scene.vertices = scene.models[0]->GetRenderStateRecord().GetVertices();
    if (!scene.vertices || scene.vertices->size() != 100) {
        std::fprintf(stderr, "the model is not deferrable\n");
        std::exit(1);
    }
    return scene;
}

void BM_TransformLoop(benchmark::State& state)
{
    tScene&               scene = Scene();
    std::vector<CVector3> out(scene.vertices->size() * kModels);
    for (auto _ : state) {
        CVector3* o = out.data();
        for (const CMatrix& w : scene.matrices) {
            for (const tDeferralVertex& v : *scene.vertices) {
                o->x = v.x * w.m[0][0] + v.y * w.m[1][0] + v.z * w.m[2][0] + w.m[3][0];
                o->y = v.x * w.m[0][1] + v.y * w.m[1][1] + v.z * w.m[2][1] + w.m[3][1];
                o->z = v.x * w.m[0][2] + v.y * w.m[1][2] + v.z * w.m[2][2] + w.m[3][2];
                ++o;
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TransformLoop);

void BM_DeferredFrame(benchmark::State& state)
{
    tScene&        scene = Scene();
    CRenderDevice& device = *scene.device;
    for (auto _ : state) {
        device.BeginScene();
        for (int i = 0; i < kModels; ++i) {
            scene.models[static_cast<size_t>(i)]->Render(&device, scene.matrices[static_cast<size_t>(i)]);
        }
        CDeferralRenderer::Instance().Flush();
        device.EndScene();
    }
    if (!scene.models[0]->bDeferrable) {
        state.SkipWithError("the models were not batched");
    }
}
BENCHMARK(BM_DeferredFrame);
}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintRatio("1,000 deferred models vs. the plain transform loop (target <= 1.5)", "BM_DeferredFrame",
                     "BM_TransformLoop");
        r.PrintAbsolute("deferred frame", "BM_DeferredFrame");
    });
}
