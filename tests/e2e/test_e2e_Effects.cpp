// The spawners, the trail and the ring waves in the running game, over two
// runs: smoke rises from the hut's chimney on its clock, clouds drift across
// the level, the hut's trigger throws a star burst from its script, a comet
// leaves a trail that grows and fades after it, the ring waves move the
// picture's pixels and sparks rise over the glade's camp fire; the game is
// saved mid-smoke and the second run continues the smoke's clock.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/components/CAICloudsGenerator.h"
#include "engine/components/CAIFrameEffectTrace.h"
#include "engine/components/CAIParticleGenerator.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CModel.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/E2EGameSteps.h"
#include "tests/support/CTempFolder.h"

namespace fs = std::filesystem;

namespace
{

constexpr int kStartTick = 5;

// Made by name into the level (level units): into its dynamic layer, saved
// with the game, or beside the layers under the level's root, not saved.
CEntity* IntoTheLevel(const char* name, bool saved)
{
    CEntity* layer = CStaticGrid::Instance().GetDynamicLayer();
    CEntity* parent = layer && !saved ? layer->GetParent() : layer;
    CEntity* made = parent ? gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(name)) : nullptr;
    if (made) {
        parent->AddChild(made);
    }
    return made;
}

// Made by name on the screen at (x, y).
CEntity* OnTheScreen(const char* name, float x, float y)
{
    return gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(name),
                                                          MatrixTranslation(x, y, 0.2f), false);
}

// Where an entity of the level stands along x in level units: its place on
// the screen less the shift the level's root carries for the view.
float LevelX(const CEntity& entity)
{
    const CEntity* layer = CStaticGrid::Instance().GetDynamicLayer();
    const CEntity* root = layer ? layer->GetParent() : nullptr;
    return entity.GetGlobalMatrix().m[3][0] - (root ? root->GetGlobalMatrix().m[3][0] : 0.0f);
}

int CountNamed(const std::vector<std::string>& names)
{
    int count = 0;
    for (const CEntity* e : gaEntityManager::Instance().GetActiveEntities()) {
        for (const std::string& name : names) {
            count += !e->IsKilled() && e->GetName() == name;
        }
    }
    return count;
}

// The share of pixels (0 ... 1) whose colours differ between two PNGs of
// one size; -1 when either cannot be read.
double DifferingShare(const std::string& a, const std::string& b)
{
    int wa = 0, ha = 0, wb = 0, hb = 0, n = 0;
    stbi_uc* pa = stbi_load(a.c_str(), &wa, &ha, &n, 4);
    stbi_uc* pb = stbi_load(b.c_str(), &wb, &hb, &n, 4);
    double share = -1.0;
    if (pa && pb && wa == wb && ha == hb && wa > 0) {
        size_t differing = 0;
        for (size_t i = 0; i < size_t(wa) * size_t(ha); ++i) {
            int delta = 0;
            for (int c = 0; c < 3; ++c) {
                delta += std::abs(int(pa[i * 4 + c]) - int(pb[i * 4 + c]));
            }
            differing += delta > 24;
        }
        share = double(differing) / (double(wa) * double(ha));
    }
    stbi_image_free(pa);
    stbi_image_free(pb);
    return share;
}

}  // namespace

TEST(E2EEffects, SpawnersTrailsAndRingWavesInTheGameAndTheSmokeClockSurvivesASave)
{
    CTempFolder carried;
    int32_t     savedTicks = -1, savedSpawned = -1;

    // ---- run one: a new game with the effects made in it ----
    {
        CGameHarness game;
        game.m_bWindow = true;
        game.m_iTicks  = 1000;

        int                playTick = -1, firstPuffTick = -1;
        std::vector<int>   spawnedAfterFirst;   // attempts counted 0, 8, 16 ... ticks after the first puff
        int                liveFirstPuffs = -1;
        float              cloudX0 = 0.0f, cloudX1 = 0.0f;
        CEntity*           firstCloud = nullptr;
        int                cloudTick = -1;
        int                starsMade = 0;
        float              starSpread[2] = {-1.0f, -1.0f};
        size_t             trailEarly = 0, trailLate = 0;
        bool               trailWentAfterComet = false, cometWent = false;
        bool               saved = false, burstSeen = false;
        CVector2           burstAt;
        int                sparksOverFire = -1;

        game.m_onTick = [&](CMyD3DApplication&, int tick) {
            const auto picture = [&game](int at, const char* name) { game.m_screenshotsAt.push_back({at, name}); };
            if (tick == kStartTick) {
                PostNewGame();
            }
            if (playTick < 0 && Playing()) {
                playTick = tick;
                IntoTheLevel("Chimney Smoke", true);
                IntoTheLevel("Cloud Maker", false);   // the clouds generator keeps no saved state
            }
            if (playTick < 0) {
                return;
            }
            const int t = tick - playTick;

            // Smoke: one puff every eight ticks from the first.
            if (const auto* smoke = Component<CAIParticleGenerator>("Chimney Smoke")) {
                if (firstPuffTick < 0 && smoke->GetNumParticlesSpawned() == 1) {
                    firstPuffTick = tick;
                }
                if (firstPuffTick > 0 && (tick - firstPuffTick) % 8 == 0 && spawnedAfterFirst.size() < 10) {
                    spawnedAfterFirst.push_back(smoke->GetNumParticlesSpawned());
                }
            }
            if (t == 200) {
                liveFirstPuffs = CountNamed({"Smoke Puff", "Smoke Puff Small"});
            }
            // The first cloud, followed for two seconds.
            if (!firstCloud) {
                if (const CEntity* maker = Entity("Cloud Maker")) {
                    if (CEntity* cloud = maker->GetFirstChild()) {
                        firstCloud = cloud;
                        cloudTick = tick;
                        cloudX0 = LevelX(*cloud);
                    }
                }
            } else if (tick == cloudTick + 120) {
                cloudX1 = LevelX(*firstCloud);
            }
            if (t == 100) {
                picture(tick, "effects-smoke-clouds.png");
            }
            // The hero at the hut's door: the trigger's script throws a star
            // burst.
            if (t == 115) {
                CAIPlayerCharacter::GetLiveInstance()->SetPosition(CVector2(300.0f, 140.0f));
            }
            if (const CEntity* burst = Entity("Star Burst"); burst && !burstSeen) {
                burstSeen = true;
                burstAt = CVector2(burst->GetGlobalMatrix().m[3][0], burst->GetGlobalMatrix().m[3][1]);
            }
            if (t > 115 && t < 160) {
                starsMade = std::max(starsMade, CountNamed({"Burst Star", "Burst Star Gold"}));
            }
            for (int i = 0; i < 2; ++i) {
                if (t == 126 + 10 * i) {
                    float spread = 0.0f;
                    for (const CEntity* e : gaEntityManager::Instance().GetActiveEntities()) {
                        if (e->GetName() == "Burst Star" || e->GetName() == "Burst Star Gold") {
                            const CMatrix& g = e->GetGlobalMatrix();
                            spread = std::max(spread, std::hypot(g.m[3][0] - burstAt.x, g.m[3][1] - burstAt.y));
                        }
                    }
                    starSpread[i] = spread;
                }
            }
            if (t == 128) {
                picture(tick, "effects-star-burst.png");
            }
            // A comet with its trail; the trail fades out after the comet goes.
            if (t == 150) {
                OnTheScreen("Demo Comet", 120.0f, 560.0f);
            }
            const auto trailVertices = []() -> size_t {
                const CEntity* trace = Entity("Demo Comet Trace");
                const CModel*  model = trace ? trace->GetModel() : nullptr;
                return model && model->GetCustomMesh() ? model->GetCustomMesh()->vertices.size() : 0;
            };
            if (t == 156) {
                trailEarly = trailVertices();
            }
            if (t == 200) {
                trailLate = trailVertices();
                picture(tick, "effects-trail.png");
            }
            if (t == 150 + 245) {
                cometWent = Entity("Demo Comet") == nullptr;
            }
            if (t == 150 + 300) {
                trailWentAfterComet = Entity("Demo Comet Trace") == nullptr;
            }
            // The picture plain, then rippled by the ring waves.
            if (t == 500) {
                picture(tick, "effects-plain.png");
            }
            if (t == 501) {
                OnTheScreen("RingWavesEffect", 512.0f, 384.0f);
            }
            if (t == 530) {
                picture(tick, "effects-ring-waves.png");
            }
            if (t == 540) {
                if (CEntity* waves = Entity("RingWavesEffect")) {
                    waves->Kill();
                }
            }
            // Saved mid-smoke.
            if (t == 600) {
                if (const auto* smoke = Component<CAIParticleGenerator>("Chimney Smoke")) {
                    savedTicks = smoke->GetNumTicks();
                    savedSpawned = smoke->GetNumParticlesSpawned();
                }
                Post("SaveGame(true)");
            }
            // The next run starts from this save, not from the one closing
            // the window writes later.
            if (t == 610) {
                saved = !gaGameManager::Instance().HasNoSavedGame("Tester");
                game.CopyUserFolderTo(carried.Path());
            }
            // The glade's camp fire: sparks rise over it while it is in view.
            if (t == 620) {
                CAIPlayerCharacter::GetLiveInstance()->SetPosition(CVector2(-640.0f, 520.0f));
            }
            if (t == 700) {
                const CEntity* fire = Entity("Camp Fire Sparks");
                sparksOverFire = 0;
                for (const CEntity* e : gaEntityManager::Instance().GetActiveEntities()) {
                    if (fire && !e->IsKilled() && e->IsVisibleGlobal() &&
                        (e->GetName() == "Camp Fire Spark" || e->GetName() == "Camp Fire Spark Bright")) {
                        const CMatrix& g = e->GetGlobalMatrix();
                        const CMatrix& f = fire->GetGlobalMatrix();
                        // Above the fire (up is -y), and not far to either side.
                        sparksOverFire += g.m[3][1] < f.m[3][1] && std::fabs(g.m[3][0] - f.m[3][0]) < 30.0f;
                    }
                }
                picture(tick, "effects-camp-fire-sparks.png");
            }
        };
        ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);

        ASSERT_GT(playTick, 0);
        ASSERT_GT(firstPuffTick, 0);
        ASSERT_EQ(spawnedAfterFirst.size(), 10u);
        for (size_t i = 0; i < spawnedAfterFirst.size(); ++i) {
            EXPECT_EQ(spawnedAfterFirst[i], int(i) + 1) << i;
        }
        // Two seconds of puffs every eight ticks live at once.
        EXPECT_GE(liveFirstPuffs, 14);
        EXPECT_LE(liveFirstPuffs, 16);
        ASSERT_NE(firstCloud, nullptr);
        EXPECT_GT(cloudX1 - cloudX0, 50.0f);   // 30 to 40 units a second, two seconds
        EXPECT_TRUE(burstSeen) << "the hut's trigger ran its script";
        EXPECT_GE(starsMade, 12);
        EXPECT_GT(starSpread[0], 8.0f);
        EXPECT_GT(starSpread[1], starSpread[0]);
        EXPECT_GT(trailEarly, 0u);
        EXPECT_GT(trailLate, trailEarly);
        EXPECT_TRUE(cometWent);
        EXPECT_TRUE(trailWentAfterComet);
        EXPECT_FALSE(game.Log().Contains("CAIFrameEffectTrace: Error!"));
        EXPECT_FALSE(game.Log().Contains("Error while saving dynamic object"));
        EXPECT_FALSE(game.Log().Contains("CAIFSRTMeshEffect works only with custom mesh."));
        EXPECT_GE(sparksOverFire, 3);
        ASSERT_EQ(game.m_screenshotsWritten.size(), 6u);
        const double rippled = DifferingShare(game.m_screenshotsWritten[3], game.m_screenshotsWritten[4]);
        EXPECT_GT(rippled, 0.01);
        EXPECT_TRUE(saved);
    }
    ASSERT_GE(savedTicks, 0);

    // ---- run two: the saved game continues the smoke where it was ----
    {
        CGameHarness game;
        game.CopyUserFolderFrom(carried.Path());
        game.m_bWindow = true;
        game.m_iTicks  = 500;

        int     playTick = -1, restoredTick = -1;
        int32_t restoredTicks = -1, restoredSpawned = -1, laterSpawned = -1;
        game.m_onTick = [&](CMyD3DApplication&, int tick) {
            if (tick == kStartTick) {
                gaGameManager::Instance().SelectLastActiveProfile();
                PostStartSequence(true);
            }
            // The first tick that finds the chimney restored: it has ticked at
            // most once since the load.
            const auto* smoke = Component<CAIParticleGenerator>("Chimney Smoke");
            if (smoke && restoredTicks < 0) {
                restoredTick = tick;
                restoredTicks = smoke->GetNumTicks();
                restoredSpawned = smoke->GetNumParticlesSpawned();
            }
            if (smoke && restoredTick > 0 && tick == restoredTick + 80) {
                laterSpawned = smoke->GetNumParticlesSpawned();
            }
            if (playTick < 0 && Playing()) {
                playTick = tick;
                game.m_screenshotsAt.push_back({tick + 30, "effects-restored-smoke.png"});
            }
        };
        ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);
        ASSERT_GT(playTick, 0);
        // The save ran a tick or two after the numbers were read; the smoke
        // then goes on spawning every eight ticks (while in view).
        EXPECT_GE(restoredTicks, savedTicks);
        EXPECT_LE(restoredTicks, savedTicks + 3);
        EXPECT_GE(restoredSpawned, savedSpawned);
        EXPECT_LE(restoredSpawned, savedSpawned + 1);
        EXPECT_GE(laterSpawned - restoredSpawned, 8);
        EXPECT_LE(laterSpawned - restoredSpawned, 11);
    }
}
