// Lights in the running game: a new game walks the hero into the dark glade
// with the torch lit (his glow falls, the camp fire cuts the darkness open),
// then into the ghost forest (it drains him and flashes red; with little
// energy left its look comes after the lag), then over grass, sand and
// shallow water (each step by its ground); the game is saved, and the next
// run continues it with the topic's lights and the entity-light counter.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/LightSources/CLightSourcesManager.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CModel.h"
#include "engine/sound/CMusicManager.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/GameStart.h"
#include "tests/support/CTempFolder.h"

namespace
{
constexpr int kStartTick = 5;

const CVector2 kGlade(-650.0f, 475.0f);        // map cell (23, 36) of the area, location 6
const CVector2 kCampFire(-700.0f, 470.0f);
const CVector2 kGhostForest(-550.0f, 225.0f);  // map cell (19, 30), location 11

CAIPlayerCharacter* Hero()
{
    return CAIPlayerCharacter::GetLiveInstance();
}

// The hero put down there; the view follows him on his next tick.
void PutHero(const CVector2& at)
{
    Hero()->SetPosition(at);
}

// The middle of map cell (column, row) of the play area.
CVector2 AreaCell(int column, int row)
{
    const float c = 140.0f + float(column), r = 140.0f + float(row);
    return CVector2(50.0f * (c - r), -8025.0f + 25.0f * (c + r) + 25.0f);
}

size_t Playing(const char* event)
{
    const CSoundEvent* found = CMusicManager::Instance().FindEvent(event);
    return found ? found->GetPlaybackCount() : 0;
}

// The alpha of the darkness vertex nearest to a level point; -1 without one.
int DarknessAlphaAt(const CVector2& level)
{
    const CEntity* cover = gaEntityManager::Instance().GetEntityByName("GameDarkness");
    if (!cover || !cover->GetModel() || !cover->GetModel()->GetCustomMesh()) {
        return -1;
    }
    CVector2 screen;
    CStaticGrid::Instance().WorldToScreen(screen, level);
    const float x = screen.x - cover->GetMatrix().m[3][0];
    const float y = screen.y - cover->GetMatrix().m[3][1];
    const tCustomVertex* best = nullptr;
    float                bestDistance = 1e30f;
    for (const tCustomVertex& v : cover->GetModel()->GetCustomMesh()->vertices) {
        const float d = (v.x - x) * (v.x - x) + (v.y - y) * (v.y - y);
        if (d < bestDistance) {
            bestDistance = d;
            best = &v;
        }
    }
    return best ? int(best->dwDiffuse >> 24) : -1;
}

std::vector<std::string> ScenarioLights()
{
    std::vector<std::string> names;
    for (const CLightSource& light : CLightSourcesManager::Instance().GetLights()) {
        if (light.IsScenario()) {
            names.push_back(light.GetID().str());
        }
    }
    return names;
}
}   // namespace

TEST(E2ELights, TheGladeTheGhostForestAndFootstepsThenASavedGame)
{
    CTempFolder carried;
    int32_t     counterAtSave = -1;

    {
        CGameHarness game;
        game.m_bWindow = true;
        game.m_iTicks = 1700;

        int   playTick = -1;
        float glowAtGlade = -1.0f, glowLater = -1.0f;
        int   alphaByFire = -1, alphaFarOff = -1;
        bool  coverShown = false;
        float energyIn = 0.0f, energyOut = 0.0f;
        int   forestTicks = 0, flashes = 0, lookTick = -1, lowTick = -1;
        size_t heartWas = 0;
        std::vector<std::string> steps;
        std::vector<std::string> lightsAtPlay;
        bool saved = false;
        game.m_onTick = [&](CMyD3DApplication&, int tick) {
            CBroker& broker = CBroker::Instance();
            const auto picture = [&game](int at, const char* name) { game.m_screenshotsAt.push_back({at, name}); };
            if (tick == kStartTick) {
                broker.SetStringSubParameter("Profile\\sNewPlayerName", "Lights");
                PostAll({"ConfirmReplaceProfile", "ResetScene", "ClearLevel", "FrontendStop", "LoadScene(Game.xml)"});
            }
            if (GameLogicState() == CAIGameLogic::STATE_PLAY && playTick < 0 && Hero()) {
                playTick = tick;
                lightsAtPlay = ScenarioLights();
                broker.SetBoolSubParameter("Game\\Abilities\\Ability_Glow\\bAvailable", true);
                broker.SetFloatSubParameter("Game\\fGlow", 100.0f);
                broker.SetFloatSubParameter("Game\\fEnergy", 80.0f);
                // Into the glade; the torch is lit as the heads-up display
                // lights it for a place that needs one.
                PutHero(kGlade);
                broker.SetBoolSubParameter("View\\bTorchOn", true);
            }
            if (playTick < 0) {
                return;
            }
            const int t = tick - playTick;
            if (t == 1) {
                glowAtGlade = broker.GetFloatSubParameterRet("Game\\fGlow", -1.0f);
            }
            if (t == 60) {
                glowLater = broker.GetFloatSubParameterRet("Game\\fGlow", -1.0f);
                const CEntity* cover = gaEntityManager::Instance().GetEntityByName("GameDarkness");
                coverShown = cover && cover->IsVisibleGlobal();
                alphaByFire = DarknessAlphaAt(kCampFire);
                picture(tick, "lights-glade.png");
            }
            // The darkness grows over a second and a half from its showing.
            if (t == 79) {
                alphaFarOff = DarknessAlphaAt(kGlade + CVector2(-380.0f, -300.0f));
            }
            // ---- the ghost forest ----
            if (t == 80) {
                broker.SetBoolSubParameter("View\\bTorchOn", false);
                PutHero(kGhostForest);
                energyIn = broker.GetFloatSubParameterRet("Game\\fEnergy", 0.0f);
                heartWas = Playing("hero_heart_attack");
            }
            if (t > 80 && t <= 700) {
                ++forestTicks;
                const size_t heart = Playing("hero_heart_attack");
                flashes += heart > heartWas ? 1 : 0;
                heartWas = heart;
            }
            if (t == 400) {
                energyOut = broker.GetFloatSubParameterRet("Game\\fEnergy", 0.0f);
                broker.SetFloatSubParameter("Game\\fEnergy", 15.0f);   // weak now: the look comes
                lowTick = tick;
            }
            if (lowTick > 0 && lookTick < 0 && Hero()->IsGhostForestLookOn()) {
                lookTick = tick;
                picture(tick + 10, "lights-ghost-forest.png");
            }
            // ---- footsteps: the hero's step events where he stands ----
            const struct
            {
                int         at;
                CVector2    where;
                const char* event;
            } walks[] = {
                {720, AreaCell(20, 20), "step_grass_walk"},
                {725, AreaCell(28, 20), "step_sand_walk"},
                {730, AreaCell(30, 20), "step_water_walk"},
            };
            for (const auto& w : walks) {
                if (t == w.at) {
                    broker.SetFloatSubParameter("Game\\fEnergy", 60.0f);
                    PutHero(w.where);
                    const size_t before = Playing(w.event);
                    Hero()->OnAnimationEvent(hashstring("WalkFootStep"), 1, hashstring("Walk"));
                    if (Playing(w.event) > before) {
                        steps.push_back(w.event);
                    }
                    picture(tick, (std::string("lights-step-") + std::to_string(w.at) + ".png").c_str());
                }
            }
            if (t == 760 && !saved) {
                saved = true;
                counterAtSave = CLightSourcesManager::Instance().GetEntityLightSourcesCounter();
                PostAll({"SaveGame(true)"});
            }
        };
        ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);

        ASSERT_GT(playTick, 0);
        EXPECT_EQ(lightsAtPlay, (std::vector<std::string>{"GladeCampFire", "GladeStoneRing", "GladeWindow"}));
        // The torch burns the glow down from full.
        EXPECT_LT(glowLater, glowAtGlade);
        EXPECT_TRUE(coverShown);
        EXPECT_GE(alphaByFire, 0);
        EXPECT_LE(alphaByFire, 31);   // the fire at 88 to 100
        EXPECT_GE(alphaFarOff, 200);
        // Two energy a second while inside; flashes every three seconds
        // while strong, every one and a half once weak.
        EXPECT_NEAR(energyIn - energyOut, 2.0f * float(400 - 80) / 60.0f, 0.3f);
        EXPECT_GE(flashes, 4);
        EXPECT_TRUE(saved && !gaGameManager::Instance().HasNoSavedGame("Lights"));
        ASSERT_GT(lookTick, 0);
        EXPECT_LE(lookTick - lowTick, 61);
        EXPECT_EQ(CBroker::Instance().GetIntSubParameterRet("View\\Terrain\\GhostForest\\iTexture", 0), 1);
        EXPECT_EQ(steps, (std::vector<std::string>{"step_grass_walk", "step_sand_walk", "step_water_walk"}));
        EXPECT_GT(counterAtSave, 0);   // the hero's glow light took the first number
        EXPECT_FALSE(game.Log().Contains("does not have any triangle"));
        EXPECT_FALSE(game.Log().Contains("Failed to obtain deferral info"));
        EXPECT_FALSE(game.Log().Contains("CAIDarknessCover works only with custom mesh."));
        std::filesystem::copy(game.UserFolder(), carried.Path(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }

    // ---- the next run continues the saved game ----
    {
        CGameHarness game;
        std::filesystem::copy(carried.Path(), game.UserFolder(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        game.m_iTicks = 420;
        int                      playTick = -1;
        std::vector<std::string> lights;
        int32_t                  counter = -1;
        game.m_onTick = [&](CMyD3DApplication&, int tick) {
            if (tick == kStartTick) {
                gaGameManager::Instance().SelectLastActiveProfile();
                PostAll({"ResetScene", "ClearLevel", "FrontendStop", "LoadScene(Game.xml)", "PendingLoadGame"});
            }
            if (GameLogicState() == CAIGameLogic::STATE_PLAY && playTick < 0) {
                playTick = tick;
                lights = ScenarioLights();
                counter = CLightSourcesManager::Instance().GetEntityLightSourcesCounter();
            }
        };
        ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);
        ASSERT_GT(playTick, 0);
        EXPECT_EQ(lights, (std::vector<std::string>{"GladeCampFire", "GladeStoneRing", "GladeWindow"}));
        EXPECT_GE(counter, counterAtSave);
    }
}
