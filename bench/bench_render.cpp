/*
 * Times frames of indexed draws on render devices with Google Benchmark. BuildScene fills a small
 * vertex and index buffer, records SetModelStates into a state block and binds the buffers once.
 * RunFrames draws 5,000 models on the null device, either applying the block or setting each state
 * one call at a time. GlFrames draws 500 models on a GL device in a shared window, with or without
 * the block, and reports the device's GL state-call count. The GL benchmarks skip with an error
 * when no window or device can be made.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/CRatioReporter.h"
#include "engine/platform/render/CGlRenderDevice.h"
#include "engine/platform/render/CNullRenderDevice.h"
#include "engine/platform/render/CPlatformWindow.h"

// The frame of a busy scene on the null device: 5,000 models, each applying
// its state block and drawing 100 indexed triangles (target: under 5 ms).
// Baseline: the same states set one call at a time, as code without state
// blocks would.

namespace {

constexpr int kModels    = 5000;
constexpr int kTriangles = 100;


// The token names the recorded state block. The buffers are kept here because the device stays
// bound to them through every frame.
struct tScene
{
    std::unique_ptr<CRenderDevice> device;
    std::unique_ptr<CVertexBuffer> vertices;
    std::unique_ptr<CIndexBuffer>  indices;
    uint32_t                       token = 0;
};

// The same states serve as both the recorded block and the one-call-at-a-time baseline, so the two
// null benchmarks differ only in how the states are set.
void SetModelStates(CRenderDevice& d)
{
    d.SetRenderState(RS_ZENABLE, 1);
    d.SetRenderState(RS_ZWRITEENABLE, 1);
    d.SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
    d.SetRenderState(RS_SPECULARMATERIALSOURCE, MCS_MATERIAL);
    d.SetRenderState(RS_SPECULARENABLE, 0);
    d.SetRenderState(RS_CULLMODE, CULL_CCW);
    d.SetRenderState(RS_NORMALIZENORMALS, 0);
    d.SetTextureStageState(0, TSS_MAXANISOTROPY, 1);
    for (uint32_t s = 0; s < 2; ++s) {
        d.SetTextureStageState(s, TSS_MAGFILTER, TEXF_LINEAR);
        d.SetTextureStageState(s, TSS_MINFILTER, TEXF_LINEAR);
        d.SetTextureStageState(s, TSS_MIPFILTER, TEXF_NONE);
    }
    d.SetTextureStageState(0, TSS_ADDRESSU, TADDRESS_WRAP);
    d.SetTextureStageState(0, TSS_ADDRESSV, TADDRESS_WRAP);
    d.SetRenderState(RS_ALPHABLENDENABLE, 0);
    for (uint32_t s = 1; s < 3; ++s) {
        d.SetTextureStageState(s, TSS_COLOROP, TOP_DISABLE);
        d.SetTextureStageState(s, TSS_ALPHAOP, TOP_DISABLE);
    }
    for (uint32_t s = 0; s < 2; ++s) {
        d.SetTextureStageState(s, TSS_TEXCOORDINDEX, 0);
        d.SetTextureStageState(s, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
    }
    d.SetRenderState(RS_ALPHATESTENABLE, 0);
    d.SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    d.SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    d.SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    d.SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    d.SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    d.SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    d.SetRenderState(RS_COLORWRITEENABLE, 0xF);
}

bool BuildScene(tScene& scene, std::unique_ptr<CRenderDevice> device)
{
    scene.device      = std::move(device);
    CRenderDevice& d  = *scene.device;
    // A run of 100 triangles uses 102 vertices. The buffer is 102 × 36 = 3,672 bytes, matching the
    // 36-byte stride bound below.
    const uint32_t vertexCount = kTriangles + 2;
    // The index buffer holds 100 × 3 16-bit indices, which is 600 bytes. If either buffer fails,
    // the function returns false before locking anything.
    if (StatusFailed(d.CreateVertexBuffer(vertexCount * 36, USAGE_WRITEONLY, 0x152, POOL_MANAGED, scene.vertices)) ||
        StatusFailed(d.CreateIndexBuffer(kTriangles * 6, USAGE_WRITEONLY, POOL_MANAGED, scene.indices))) {
        return false;
    }
    void* data = nullptr;
    scene.vertices->Lock(0, 0, data, 0);
    std::memset(data, 0, vertexCount * 36);
    scene.vertices->Unlock();
    scene.indices->Lock(0, 0, data, 0);
    uint16_t* index = static_cast<uint16_t*>(data);
    // Triangle t uses t, t + 1 and t + 2. The last, t = 99, reaches index 101, the final vertex.
    for (uint16_t t = 0; t < kTriangles; ++t) {
        index[t * 3 + 0] = t;
        index[t * 3 + 1] = static_cast<uint16_t>(t + 1);
        index[t * 3 + 2] = static_cast<uint16_t>(t + 2);
    }
    scene.indices->Unlock();
    // States set between BeginStateBlock and EndStateBlock are recorded under scene.token.
    d.BeginStateBlock();
    SetModelStates(d);
    d.EndStateBlock(scene.token);
    // These bindings and RS_LIGHTING are set outside the block, once, and stay set for every
    // frame.
    d.SetVertexFormat(0x152);
    d.SetStreamSource(scene.vertices.get(), 36);
    d.SetIndices(scene.indices.get(), 0);
    d.SetRenderState(RS_LIGHTING, 0);
    return true;
}

// kUseBlocks is a template argument, so the branch is fixed per instantiation.
template <bool kUseBlocks>
void RunFrames(benchmark::State& state, tScene& scene)
{
    CRenderDevice& d = *scene.device;
    for (auto _ : state) {
        d.BeginScene();
        for (int m = 0; m < kModels; ++m) {
            if (kUseBlocks) {
                d.ApplyStateBlock(scene.token);
            } else {
                SetModelStates(d);
            }
            // The texture factor changes with m, so every model sets at least one state that
            // differs from the previous model's.
            d.SetRenderState(RS_TEXTUREFACTOR, 0xFF000000u | static_cast<uint32_t>(m));
            d.DrawIndexedPrimitive(PT_TRIANGLELIST, 0, kTriangles + 2, 0, kTriangles);
        }
        d.EndScene();
    }
    // Checked once after all frames; a non-zero count marks the whole run as failed.
    if (d.GetViolationCount() != 0) {
        state.SkipWithError("the device counted violations");
    }
}

void BM_NullStateBlocksAndDraws(benchmark::State& state)
{
    tScene scene;
    BuildScene(scene, std::make_unique<CNullRenderDevice>(tPresentParams{}));
    RunFrames<true>(state, scene);
}
BENCHMARK(BM_NullStateBlocksAndDraws)->Unit(benchmark::kMillisecond);

void BM_NullSingleStatesAndDraws(benchmark::State& state)
{
    tScene scene;
    BuildScene(scene, std::make_unique<CNullRenderDevice>(tPresentParams{}));
    RunFrames<false>(state, scene);
}
BENCHMARK(BM_NullSingleStatesAndDraws)->Unit(benchmark::kMillisecond);

// On the GL device the same frame: every model sets the same states again,
// which the cache must turn into no GL work. Baseline: the frame without
// any state calls at all.
std::unique_ptr<CPlatformWindow>& BenchWindow()
{
    // Created on first use and shared by both GL benchmarks; a null pointer means no window could
    // be made.
    static std::unique_ptr<CPlatformWindow> window = CreatePlatformWindow("bench", 256, 256, true);
    return window;
}

template <bool kSetStates>
void GlFrames(benchmark::State& state)
{
    if (!BenchWindow()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    std::unique_ptr<CRenderDevice> device;
    tPresentParams params;
    // Matches the window's 256 × 256 size.
    params.backBufferWidth = params.backBufferHeight = 256;
    if (StatusFailed(CreateGlRenderDevice(*BenchWindow(), params, device))) {
        state.SkipWithError("no GL device");
        return;
    }
    tScene scene;
    BuildScene(scene, std::move(device));
    CRenderDevice& d = *scene.device;
    for (auto _ : state) {
        d.BeginScene();
        // 500 models per frame, against 5,000 on the null device.
        for (int m = 0; m < 500; ++m) {
            if (kSetStates) {
                d.ApplyStateBlock(scene.token);
            }
            d.DrawIndexedPrimitive(PT_TRIANGLELIST, 0, kTriangles + 2, 0, kTriangles);
        }
        d.EndScene();
    }
    tGlDeviceStats stats;
    GetGlDeviceStats(d, stats);
    // Exposes the device's own count of state calls beside the timings, so the two variants can be
    // compared by GL work as well as time.
    state.counters["gl_state_calls"] = static_cast<double>(stats.iStateCalls);
}

void BM_GlRedundantStateBlocks(benchmark::State& state) { GlFrames<true>(state); }
void BM_GlNoStates(benchmark::State& state) { GlFrames<false>(state); }
BENCHMARK(BM_GlRedundantStateBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlNoStates)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The null-device ratio and the GL ratio each divide the first benchmark's time by the
    // second's.
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintAbsolute("null device, 5000 state blocks + draws per frame (target < 5 ms)",
                        "BM_NullStateBlocksAndDraws");
        r.PrintRatio("null device, state blocks / single state sets", "BM_NullStateBlocksAndDraws",
                     "BM_NullSingleStatesAndDraws");
        r.PrintRatio("GL device, 500 redundant state blocks / no states", "BM_GlRedundantStateBlocks",
                     "BM_GlNoStates");
    });
}
