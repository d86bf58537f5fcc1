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
// device, against two plain loops:
// - the transform loop moves the same vertices by the same matrices into an
//   array of 12-byte positions. It is not the same work: the batch format
//   is fixed (36-byte vertices: position, normal, colour, one texture set)
//   and each model also appends its 150 indices, so the batch writes more
//   than three times the bytes. Kept for comparison with earlier figures.
// - the batch loop writes exactly what a batch holds (the moved position,
//   the normal, the model's colour, the texture coordinates, and the
//   indices offset by the batch's vertex count) into arrays the size of one
//   deferral buffer, starting again at the front when the next model does
//   not fit, as the renderer does. The frame's target is measured against
//   this one; the rest of the gap is the renderer's own work (state keys,
//   batching) and the null device's checks of every draw.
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

// The layout of one batched vertex.
struct tBatchVertex
{
    float    x, y, z;
    float    nx, ny, nz;
    uint32_t diffuse;
    float    u, v;
};
static_assert(sizeof(tBatchVertex) == CDeferralRenderer::kVertexStride, "the batch vertex layout");

void BM_BatchLoop(benchmark::State& state)
{
    tScene&                      scene = Scene();
    const std::vector<uint16_t>& indices = *scene.models[0]->GetRenderStateRecord().GetIndices();
    std::vector<tBatchVertex>    vertices(CDeferralRenderer::kMaxVertices);
    std::vector<uint16_t>        batchIndices(CDeferralRenderer::kMaxIndices);
    for (auto _ : state) {
        size_t vertexCount = 0;
        size_t indexCount = 0;
        for (int i = 0; i < kModels; ++i) {
            const CMatrix& w = scene.matrices[static_cast<size_t>(i)];
            const uint32_t colour = scene.models[static_cast<size_t>(i)]->dwTextureFactor;
            if (vertexCount + scene.vertices->size() > vertices.size() ||
                indexCount + indices.size() > batchIndices.size()) {
                benchmark::DoNotOptimize(vertices.data());
                benchmark::DoNotOptimize(batchIndices.data());
                vertexCount = 0;
                indexCount = 0;
            }
            tBatchVertex* o = vertices.data() + vertexCount;
            for (const tDeferralVertex& v : *scene.vertices) {
                o->x = v.x * w.m[0][0] + v.y * w.m[1][0] + v.z * w.m[2][0] + w.m[3][0];
                o->y = v.x * w.m[0][1] + v.y * w.m[1][1] + v.z * w.m[2][1] + w.m[3][1];
                o->z = v.x * w.m[0][2] + v.y * w.m[1][2] + v.z * w.m[2][2] + w.m[3][2];
                o->nx = v.nx;
                o->ny = v.ny;
                o->nz = v.nz;
                o->diffuse = colour;
                o->u = v.u;
                o->v = v.v;
                ++o;
            }
            uint16_t* io = batchIndices.data() + indexCount;
            for (const uint16_t index : indices) {
                *io++ = static_cast<uint16_t>(index + vertexCount);
            }
            vertexCount += scene.vertices->size();
            indexCount += indices.size();
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(batchIndices.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BatchLoop);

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
        r.PrintRatio("1,000 deferred models vs. the same batch written by a plain loop (target <= 1.5)",
                     "BM_DeferredFrame", "BM_BatchLoop");
        r.PrintRatio("1,000 deferred models vs. the positions-only transform loop", "BM_DeferredFrame",
                     "BM_TransformLoop");
        r.PrintAbsolute("deferred frame", "BM_DeferredFrame");
    });
}
