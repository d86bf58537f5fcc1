#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Source/GameManager/gaGameManager.h"
#include "Source/Magic/CMagicManager.h"
#include "bench/support/CRatioReporter.h"
#include "engine/base/StringUtil.h"
#include "engine/broker/CBroker.h"
#include "engine/components/CAIAnimateTextureCoordinates.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIStatic.h"
#include "engine/xml/enXml.h"

// The magic's share of a tick of play with a timed magic running: the
// manager's update (the message list, the five View flags, the countdown
// through the broker's text and the HUD dial's frame), beside a loop of the
// same broker reads and writes without the manager.

namespace {

struct tWorld
{
    tWorld()
    {
        gaGameManager::Instance().bGamePaused = false;
        // The HUD's dial: a control whose entity animates a 4 x 2 sheet.
        enXml control;
        control.SetStringSubParameter(hashstring("sID"), "HUD\\Magic1\\Progress");
        enXml sheet;
        sheet.SetIntSubParameter(hashstring("iNumStepsU"), 4);
        sheet.SetIntSubParameter(hashstring("iNumStepsV"), 2);
        CEntity* dial = new CEntity();
        dial->AppendSuffixAI(new CAIStatic(control));
        dial->SetLifeTimeAI(new CAIAnimateTextureCoordinates(sheet));
        CMagicManager::Instance().StartMagic(1, false);
    }
};

void EnsureWorld()
{
    static tWorld s_world;
}

void BM_MagicTick(benchmark::State& state)
{
    EnsureWorld();
    CMagicManager& magic = CMagicManager::Instance();
    for (auto _ : state) {
        magic.Update();
        if (magic.GetActiveMagicType() == 0) {
            magic.StartMagic(1, false);
        }
    }
}
BENCHMARK(BM_MagicTick);

void BM_MagicTickBrokerBaseline(benchmark::State& state)
{
    EnsureWorld();
    CBroker& broker = CBroker::Instance();
    float    progress = 100.0f;
    for (auto _ : state) {
        const int32_t active = broker.GetIntSubParameterRet("Game\\Magic\\iActiveMagic", 0);
        for (int i = 1; i <= 5; ++i) {
            broker.SetBoolSubParameter(FormatString("View\\Magic\\bMagic%iActive", i), i == active);
        }
        benchmark::DoNotOptimize(broker.GetBoolSubParameterRet("Game\\bMovieModeOn", false));
        progress = broker.GetFloatSubParameterRet("Game\\Magic\\Magic9\\fProgress", 100.0f) - 1.0f / 36.0f;
        broker.SetFloatSubParameter("Game\\Magic\\Magic9\\fProgress", progress > 0.0f ? progress : 100.0f);
        broker.SetFloatSubParameter("Game\\Magic\\Magic9\\fProgress2", 100.0f - progress);
    }
}
BENCHMARK(BM_MagicTickBrokerBaseline);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintAbsolute("One tick of a timed magic", "BM_MagicTick");
        r.PrintRatio("One tick of a timed magic / its broker work", "BM_MagicTick", "BM_MagicTickBrokerBaseline");
    });
}
