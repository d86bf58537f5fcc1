#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/support/CRatioReporter.h"
#include "engine/components/CAICoreComponents.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/C_AI.h"
#include "engine/entity/DrawOrder.h"
#include "engine/entity/EntityMath.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/entity/gaHitManager.h"
#include "engine/model/CModel.h"
#include "tests/engine/entity/HitMaskFiles.h"

// Every heap allocation of the process is counted, so a steady-state tick
// can be shown to allocate nothing.
static std::atomic<long> g_allocations{0};

// Out of line, so the compiler does not pair a new-expression with free.
__attribute__((noinline)) static void* RawAllocate(std::size_t size) { return std::malloc(size ? size : 1); }
__attribute__((noinline)) static void  RawFree(void* p) { std::free(p); }

void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* p = RawAllocate(size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { RawFree(p); }
void operator delete(void* p, std::size_t) noexcept { RawFree(p); }

namespace
{
constexpr int kEntities = 5000;
constexpr int kCandidates = 100;

// A component with a little real work: it moves its owner's trajectory.
class CStepAI : public C_AI
{
public:
    explicit CStepAI(float step) : m_fStep(step) {}
    void Tick() override { m_fSum += m_fStep; }
    float m_fSum = 0.0f;

private:
    float m_fStep;
};

struct tScene
{
    std::vector<C_AI*> components;   // owned by the entities
};

tScene& BuildScene()
{
    static tScene scene;
    if (!scene.components.empty()) {
        return scene;
    }
    for (int i = 0; i < kEntities; ++i) {
        CEntity* e = new CEntity();
        e->SetLocalBB({CVector3(-1, -1, -1), CVector3(1, 1, 1)});
        e->SetMatrix(MatrixTranslation(static_cast<float>(i % 100), static_cast<float>(i / 100), 0.0f));
        for (int c = 0; c < 3; ++c) {
            C_AI* ai = new CStepAI(static_cast<float>(c + 1));
            scene.components.push_back(ai);
            if (c < 2) {
                e->AppendPrefixAI(ai);
            } else {
                e->AppendSuffixAI(ai);
            }
        }
    }
    gaEntityManager::Instance().Update();   // joins
    return scene;
}

// One game tick of the entity manager over 5000 entities, 3 components each.
void BM_EntityTick(benchmark::State& state)
{
    BuildScene();
    gaEntityManager& manager = gaEntityManager::Instance();
    for (int warm = 0; warm < 3; ++warm) {
        manager.Update();
    }
    const long before = g_allocations.load();
    long ticks = 0;
    for (auto _ : state) {
        manager.Update();
        ++ticks;
    }
    state.counters["allocs_per_tick"] = static_cast<double>(g_allocations.load() - before) / static_cast<double>(ticks);
}
BENCHMARK(BM_EntityTick)->Unit(benchmark::kMicrosecond);

// The entity part of the tick alone: the manager's walk over the roots (no
// bounds, no hit tests).
void BM_RootUpdates(benchmark::State& state)
{
    BuildScene();
    gaEntityManager& manager = gaEntityManager::Instance();
    for (auto _ : state) {
        manager.UpdateRoots();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RootUpdates)->Unit(benchmark::kMicrosecond);

// The same 15000 virtual calls in a plain loop.
void BM_PlainVirtualCalls(benchmark::State& state)
{
    const std::vector<C_AI*>& components = BuildScene().components;
    for (auto _ : state) {
        for (C_AI* ai : components) {
            ai->Tick();
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainVirtualCalls)->Unit(benchmark::kMicrosecond);

// 5000 entities of mixed priorities and flags, sorted once.
std::vector<CEntity*>& SortedEntities()
{
    static std::vector<CEntity*> entities;
    if (entities.empty()) {
        BuildScene();
        entities = gaEntityManager::Instance().GetActiveEntities();
        for (size_t i = 0; i < entities.size(); ++i) {
            CEntity* e = entities[i];
            e->SetRenderPriority(i % 3 == 0 ? 20 : 50);
            e->UpdateSortKey(CVector3(0.0f, 0.6f, 0.8f));
        }
        CDrawOrder order;
        order.Sort(entities, true);
    }
    return entities;
}

// A frame's sort of a nearly sorted list: a few neighbours changed places
// since the last frame. The frame collects the keys while it refreshes them
// (a walk it makes anyway); that walk is outside the timing here.
void BM_SortNearlySorted(benchmark::State& state)
{
    std::vector<CEntity*>& entities = SortedEntities();
    CDrawOrder             order;
    order.Sort(entities, false);   // scratch sized once
    uint32_t seed = 12345;
    for (auto _ : state) {
        state.PauseTiming();
        for (int swaps = 0; swaps < 5; ++swaps) {
            seed = seed * 214013u + 2531011u;
            const size_t at = (seed >> 8) % (entities.size() - 1);
            std::swap(entities[at], entities[at + 1]);
        }
        order.Collect(entities.size());
        for (size_t i = 0; i < entities.size(); ++i) {
            order.SetKey(i, entities[i]);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(order.SortCollected(entities, false));
    }
}

// The same with the keys collected inside the timing: the sort alone as a
// caller without a refresh walk would pay it.
void BM_SortNearlySortedWithKeys(benchmark::State& state)
{
    std::vector<CEntity*>& entities = SortedEntities();
    CDrawOrder             order;
    order.Sort(entities, false);
    uint32_t seed = 12345;
    for (auto _ : state) {
        for (int swaps = 0; swaps < 5; ++swaps) {
            seed = seed * 214013u + 2531011u;
            const size_t at = (seed >> 8) % (entities.size() - 1);
            std::swap(entities[at], entities[at + 1]);
        }
        benchmark::DoNotOptimize(order.Sort(entities, false));
    }
}
BENCHMARK(BM_SortNearlySortedWithKeys)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortNearlySorted)->Unit(benchmark::kMicrosecond);

// One pass of the draw-order comparison over neighbours.
void BM_LinearComparisonPass(benchmark::State& state)
{
    const std::vector<CEntity*>& entities = SortedEntities();
    for (auto _ : state) {
        int inversions = 0;
        for (size_t i = 1; i < entities.size(); ++i) {
            inversions += CEntity::DrawsBefore(*entities[i], *entities[i - 1]) ? 1 : 0;
        }
        benchmark::DoNotOptimize(inversions);
    }
}
BENCHMARK(BM_LinearComparisonPass)->Unit(benchmark::kMicrosecond);

HitMaskFiles& MaskFiles()
{
    static HitMaskFiles s_files;
    return s_files;
}

class CMaskedEntity : public CEntity
{
public:
    const CModel* Get2DHitMaskModel() const override { return m_mask.get(); }
    std::unique_ptr<CModel> m_mask;
};

// 100 stacked sprites under the cursor, each with a 64x64 hit mask.
void BM_PickAmongMaskedCandidates(benchmark::State& state)
{
    static bool built = false;
    if (!built) {
        built = true;
        gaEntityManager::Instance().DeleteAllEntities();
        for (int i = 0; i < kCandidates; ++i) {
            auto* e = new CMaskedEntity();
            e->SetHitGroupMask(enHitManager::kMouseGroup);
            e->SetLocalBB({CVector3(0, 0, 0), CVector3(1, 1, 0)});
            e->SetMatrix(AffineMultiply(MatrixScaling(64, 64, 1), MatrixTranslation(100, 100, static_cast<float>(i))));
            // Every other mask is clear throughout, so the cursor falls
            // through it: both outcomes of the texel test are measured.
            std::vector<std::pair<int, int>> holes;
            for (int texel = 0; i % 2 == 0 && texel < 16; ++texel) {
                holes.emplace_back(texel % 4, texel / 4);
            }
            e->m_mask = MaskFiles().MakeMask(holes);
            if (!e->m_mask) {
                state.SkipWithError("the hit mask did not load");
                return;
            }
        }
        gaEntityManager::Instance().Update();
    }
    CBroker::Instance().SetBoolSubParameter("Mouse\\bVisible", true);
    CBroker::Instance().SetFloatSubParameter("Mouse\\fXPosition", 120.0f);
    CBroker::Instance().SetFloatSubParameter("Mouse\\fYPosition", 120.0f);
    gaHitManager& hits = gaHitManager::Instance();
    for (auto _ : state) {
        hits.PickWithMouse();
        benchmark::DoNotOptimize(hits.GetTopmostMouseHit());
    }
    state.counters["hits"] = static_cast<double>(hits.GetMouseHits().size());
}
BENCHMARK(BM_PickAmongMaskedCandidates)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintRatio("entity tick / plain virtual calls (target 3x)", "BM_EntityTick", "BM_PlainVirtualCalls");
        r.PrintRatio("root updates / plain virtual calls", "BM_RootUpdates", "BM_PlainVirtualCalls");
        r.PrintRatio("nearly sorted sort / linear pass (target 1.5x)", "BM_SortNearlySorted",
                     "BM_LinearComparisonPass");
        r.PrintRatio("key collection and sort / linear pass", "BM_SortNearlySortedWithKeys",
                     "BM_LinearComparisonPass");
        r.PrintAbsolute("picking among 100 masked candidates (target 50 us)", "BM_PickAmongMaskedCandidates");
    });
}
