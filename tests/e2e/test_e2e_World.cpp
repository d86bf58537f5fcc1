// The demo's world scene on the GL device, headless: the world camera over
// a lit clearing, batched and immediate models, the sun and the wisp's
// pulsing point lights, the mirror's render target, the wisp's state
// machine, mouse picking of world objects and the debug overlay.
#include <gtest/gtest.h>

#include <cstdio>

#include "Source/Demo/CDemoWorld.h"
#include "Source/Main/CMyD3DApplication.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/render/CDynamicLightsManager.h"
#include "tests/e2e/CGameHarness.h"

TEST(EndToEnd, WorldSceneDraws)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks  = 60;
    game.m_onTick = [](CMyD3DApplication&, int tick) {
        CEntity* wisp = gaEntityManager::Instance().GetEntityByName("WorldWisp");
        if (wisp && tick % 10 == 0) {
            std::printf("tick %d wisp %g %g %g leg %d lights %zu\n", tick, wisp->GetGlobalMatrix().m[3][0],
                        wisp->GetGlobalMatrix().m[3][1], wisp->GetGlobalMatrix().m[3][2],
                        CBroker::Instance().GetIntSubParameterRet("Demo\\World\\iWispLeg", 0),
                        CDynamicLightsManager::Instance().GetLights().size());
        }
    };
    ASSERT_EQ(game.Run({"/scene", "World.xml", "/debuginfolevel", "5"}), 0);
    const std::string shot = game.WriteScreenshot("world-60-ticks.png");
    std::printf("%s\n", shot.c_str());
    for (const std::string& line : game.Log().Lines()) {
        if (line.find("rror") != std::string::npos || line.find("arning") != std::string::npos ||
            line.find("World") != std::string::npos) {
            std::printf("%s\n", line.c_str());
        }
    }
}
