#include <benchmark/benchmark.h>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/InteractiveObjects/CAIDeadTree.h"
#include "Source/InteractiveObjects/CAIInteractiveObject.h"
#include "Source/InteractiveObjects/CAIPickUpObject.h"
#include "bench/support/CRatioReporter.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/COstEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/xml/enXml.h"

namespace {

constexpr int kObjects = 2000;

// A component that only counts its ticks: the cost of an entity tick
// without any object behaviour.
class CIdleAI : public C_AI
{
public:
    void Tick() override { ++m_iTicks; }

private:
    int m_iTicks = 0;
};

// 2,000 entities on a 50 x 40 grid of level points, each an object of one of
// four kinds: plain, needing a tool (the requirement check every 10th tick),
// a pick-up and a dead tree with hit points. The mouse points at one of
// them, so picking and the hover run as in play. Without a render device:
// the tick alone is measured.
void MakeWorld(bool objects)
{
    gaEntityManager& manager = gaEntityManager::Instance();
    manager.DeleteAllEntities();
    CBroker::Instance().SetBoolSubParameter("Game\\Tools\\Axe\\bAvailable", true);
    CBroker::Instance().SetFloatSubParameter("Mouse\\fXPosition", 250.0f);
    CBroker::Instance().SetFloatSubParameter("Mouse\\fYPosition", 200.0f);
    for (int i = 0; i < kObjects; ++i) {
        CEntity* entity = i % 4 == 3 ? static_cast<CEntity*>(new CAnimalEntity()) : new CEntity();
        entity->Matrix().m[3][0] = float(i % 50) * 20.0f;
        entity->Matrix().m[3][1] = float(i / 50) * 20.0f;
        CBox box;
        box.vMin = CVector3(-8.0f, -8.0f, 0.0f);
        box.vMax = CVector3(8.0f, 8.0f, 0.0f);
        entity->SetLocalBB(box);
        entity->SetHitGroupMask(CAIInteractiveObject::kMouseHitGroup);
        if (!objects) {
            entity->AppendSuffixAI(new CIdleAI());
            continue;
        }
        enXml element("AI");
        element.SetStringSubParameter("sID", "Object");
        switch (i % 4) {
            case 0: entity->AppendSuffixAI(new CAIInteractiveObject(element)); break;
            case 1:
                element.SetStringSubParameter("sRequiresTool", "Axe");
                entity->AppendSuffixAI(new CAIInteractiveObject(element));
                break;
            case 2: entity->AppendSuffixAI(new CAIPickUpObject(element)); break;
            default: entity->AppendSuffixAI(new CAIDeadTree(element)); break;
        }
    }
    manager.Update();
}

void Ticks(benchmark::State& state, bool objects)
{
    MakeWorld(objects);
    gaEntityManager& manager = gaEntityManager::Instance();
    for (auto _ : state) {
        manager.Update();
    }
    manager.DeleteAllEntities();
}

void BM_TickOf2000InteractiveObjects(benchmark::State& state)
{
    Ticks(state, true);
}
BENCHMARK(BM_TickOf2000InteractiveObjects)->Unit(benchmark::kMicrosecond);

void BM_TickOf2000IdleEntitiesBaseline(benchmark::State& state)
{
    Ticks(state, false);
}
BENCHMARK(BM_TickOf2000IdleEntitiesBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintAbsolute("One tick of 2,000 interactive objects (target: at most 500 us)",
                        "BM_TickOf2000InteractiveObjects");
        r.PrintRatio("Interactive objects / idle entities", "BM_TickOf2000InteractiveObjects",
                     "BM_TickOf2000IdleEntitiesBaseline");
    });
}
