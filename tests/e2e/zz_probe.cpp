/*
 * Starts a new game in a window. Once play begins, it shows flying text above the player 195 ticks
 * later. At 200 ticks it prints one line per active entity with its name, z and y position, render
 * priority, distance and visibility.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <map>
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Main/CMyD3DApplication.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/E2EGameSteps.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/entity/CEntity.h"

TEST(Probe, Z)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks = 400;
    int playTick = -1;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        if (tick == 5) PostNewGame();
        if (playTick < 0 && Playing()) playTick = tick;
        if (playTick > 0 && tick == playTick + 195) ShowFlyingTextAbovePlayer("PROBE", 0xffffffffu);
        if (playTick > 0 && tick == playTick + 200) {
            std::map<std::string, int> seen;
            for (CEntity* e : gaEntityManager::Instance().GetActiveEntities()) {
                const std::string n = e->GetName();
                // The count is read before it is raised, so each name prints at most twice and
                // later duplicates are skipped.
                if (seen[n]++ > 1) continue;
                const auto& m = e->GetGlobalMatrix();
                std::printf("Z %-40s z=%.5f y=%.1f prio=%d dist=%.5f vis=%d\n", n.c_str(), m.m[3][2], m.m[3][1], e->GetRenderPriority(), e->GetDist(), e->IsVisible());
            }
        }
    };
    game.Run({"/scene", "Frontend.xml"});
}
