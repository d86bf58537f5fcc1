// The hero's actions, death and respawn, the topic's zones and its trigger in
// the running game, over two runs on one per-user folder: a new game walks
// the hero (placed by the test) to the hut's door, where the trigger runs its
// script, and to the boar meadow, where the animal zone puts out its boars;
// he shoots at one (a test hook), leaves, sits down for lack of energy while
// he carries a banana, falls without it, dies and comes back at the respawn
// point; the game is saved and continues in the second run with the trigger
// spent.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Triggers/CTriggersManager.h"
#include "Source/Zones/CAnimalsZone.h"
#include "Source/Zones/CZonesManager.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/support/CTempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kStartTick = 5;
const CVector2 kHutDoor(300.0f, 140.0f);
const CVector2 kBoarMeadow(-1000.0f, -290.0f);
const CVector2 kAway(600.0f, 100.0f);
const CVector2 kRespawn(-60.0f, 40.0f);

void PostAll(const std::vector<const char*>& messages)
{
    for (const char* text : messages) {
        CMessagesBroker::Instance().PostMessageText(text, -1);
    }
}

int32_t State()
{
    const CAIGameLogic* logic = CAIGameLogic::GetLiveInstance();
    return logic ? logic->GetState() : -1;
}

CAnimalsZone* BoarZone()
{
    for (CAnimalsZone* zone : CZonesManager::Instance().GetAnimalZones()) {
        if (zone->sID == hashstring("BoarMeadow")) {
            return zone;
        }
    }
    return nullptr;
}

int LiveBoars()
{
    const CAnimalsZone* zone = BoarZone();
    int                 live = 0;
    for (const CAnimalsZone::tAnimal& animal : zone ? zone->animals : std::vector<CAnimalsZone::tAnimal>()) {
        live += gaEntityManager::Instance().GetHitableEntityByID(animal.iCreatedEntityID) ? 1 : 0;
    }
    return live;
}

const CTrigger* HutTrigger()
{
    for (const CTrigger& trigger : CTriggersManager::Instance().GetTriggers()) {
        if (trigger.sID == hashstring("HutDoor")) {
            return &trigger;
        }
    }
    return nullptr;
}

}  // namespace

TEST(E2EHeroActions, TriggerZonesShotDeathAndRespawnAndAContinuedGame)
{
    CTempFolder carried;

    // ---- run one ----
    {
        CGameHarness game;
        game.m_bWindow = true;
        game.m_iTicks = 1500;
        int  playTick = -1, fallTick = -1, respawnTick = -1, upTick = -1, savedTick = -1;
        bool triggerLoaded = false, hutVisited = false, shotStarted = false, shooting = false, sat = false;
        bool boarsGone = false, upAfterEating = false;
        int  boarsOut = 0;
        float energyAtRespawn = -1.0f;
        CVector2 heroAtRespawn;
        game.m_onTick = [&](CMyD3DApplication&, int tick) {
            CBroker& broker = CBroker::Instance();
            const auto picture = [&game](int at, const char* name) { game.m_screenshotsAt.push_back({at, name}); };
            if (tick == kStartTick) {
                broker.SetStringSubParameter("Profile\\sNewPlayerName", "Hunter");
                PostAll({"ConfirmReplaceProfile", "ResetScene", "ClearLevel", "FrontendStop", "LoadScene(Game.xml)"});
            }
            CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
            if (State() != CAIGameLogic::STATE_PLAY || !hero) {
                return;
            }
            if (playTick < 0) {
                playTick = tick;
                triggerLoaded = HutTrigger() && HutTrigger()->bActive;
                broker.SetIntSubParameter("Game\\Inventory\\iNumSlots", 12);
                broker.SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 10);
                CInventoryManager::Instance().AddItemToInventory("Arrows", 5, false, false);
                picture(tick + 1, "actions-start.png");
            }
            const int t = tick - playTick;
            if (t == 10) {
                hero->SetPosition(kHutDoor);
                picture(tick + 2, "actions-trigger.png");
            }
            if (t == 20) {
                hutVisited = broker.GetBoolSubParameterRet("Game\\Demo\\bHutVisited", false);
                hero->SetPosition(kBoarMeadow);
            }
            if (t == 25) {
                boarsOut = LiveBoars();
                picture(tick + 1, "actions-boars.png");
            }
            if (t == 30 && BoarZone()) {
                // The test stands in for the click on a boar: the hero turns
                // to the first one and draws his bow.
                CEntity* boar = gaEntityManager::Instance().GetHitableEntityByID(BoarZone()->animals[0].iCreatedEntityID);
                if (boar) {
                    const CMatrix& m = boar->GetMatrix();
                    hero->TurnTowards(CVector2(m.m[3][0], m.m[3][1]));
                    shotStarted = hero->StartBowAttack(boar);
                    picture(tick + 8, "actions-bow.png");
                }
            }
            if (t == 32) {
                shooting = hero->IsShooting();
            }
            if (t == 90) {
                hero->SetPosition(kAway);
            }
            if (t == 95) {
                boarsGone = LiveBoars() == 0 && BoarZone() && !BoarZone()->bFilled;
                hero->SetPosition(kRespawn + CVector2(200.0f, 0.0f));
                CInventoryManager::Instance().AddItemToInventory("Banana", 1, false, false);
                broker.SetFloatSubParameter("Game\\fEnergy", 0.0f);
            }
            if (t == 160) {
                sat = hero->IsSitting();
                picture(tick, "actions-sitting.png");
                broker.SetFloatSubParameter("Game\\fEnergy", 30.0f);   // he ate
            }
            if (t == 162) {
                upAfterEating = !hero->IsSitting() && !hero->IsFallingOrDead();
                CInventoryManager::Instance().RemoveItemFromInventory("Banana", 1, false);
                broker.SetFloatSubParameter("Game\\fEnergy", 0.0f);
            }
            if (t > 162 && fallTick < 0 && hero->IsFallingOrDead()) {
                fallTick = tick;
                picture(tick + 8, "actions-fall.png");
            }
            if (fallTick > 0 && respawnTick < 0 && hero->HasForcedAnimation()) {
                respawnTick = tick;
                heroAtRespawn = hero->GetGroundPosition();
                energyAtRespawn = GetPlayerEnergy();
                picture(tick + 4, "actions-respawn.png");
            }
            if (respawnTick > 0 && upTick < 0 && !hero->IsFallingOrDead()) {
                upTick = tick;
                picture(tick + 20, "actions-up-again.png");
            }
            if (upTick > 0 && savedTick < 0 && tick == upTick + 40) {
                savedTick = tick;
                PostAll({"SaveGame(true)"});
            }
        };
        ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);

        ASSERT_GT(playTick, 0);
        EXPECT_TRUE(triggerLoaded);
        EXPECT_TRUE(hutVisited) << "the trigger by the hut ran its script";
        EXPECT_EQ(boarsOut, 2);
        EXPECT_TRUE(shotStarted);
        EXPECT_TRUE(shooting);
        EXPECT_TRUE(boarsGone) << "the view went more than 500 units away";
        EXPECT_TRUE(sat) << "with a banana he sits";
        EXPECT_TRUE(upAfterEating);
        ASSERT_GT(fallTick, 0) << "without food he falls";
        ASSERT_GT(respawnTick, fallTick);
        EXPECT_EQ(heroAtRespawn, kRespawn);
        EXPECT_FLOAT_EQ(energyAtRespawn, 50.0f);
        ASSERT_GT(upTick, respawnTick);
        ASSERT_GT(savedTick, 0);
        EXPECT_TRUE(fs::exists(game.UserFile("Profiles/Profiles.lbm")));
        EXPECT_FALSE(game.Log().Contains("Cannot switch to missing animation"));
        for (const std::string& shot : game.m_screenshotsWritten) {
            EXPECT_FALSE(shot.empty());
        }
        fs::copy(game.UserFolder(), carried.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

    // ---- run two: the saved game continues ----
    {
        CGameHarness game;
        fs::copy(carried.Path(), game.UserFolder(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        game.m_bWindow = true;
        game.m_iTicks = 420;
        int      playTick = -1;
        bool     triggerSpent = false, zonesBack = false;
        CVector2 heroAtPlay;
        float    energy = -1.0f;
        game.m_onTick = [&](CMyD3DApplication&, int tick) {
            if (tick == kStartTick) {
                gaGameManager::Instance().SelectLastActiveProfile();
                PostAll({"ResetScene", "ClearLevel", "FrontendStop", "LoadScene(Game.xml)", "PendingLoadGame"});
            }
            if (State() == CAIGameLogic::STATE_PLAY && playTick < 0 && CAIPlayerCharacter::GetLiveInstance()) {
                playTick = tick;
                triggerSpent = HutTrigger() && !HutTrigger()->bActive;
                // BoarMeadow and the globals' five animal zones; BananaGrove and
                // the swamp's mushrooms.
                zonesBack = CZonesManager::Instance().GetAnimalZones().size() == 6 &&
                            CZonesManager::Instance().GetPickUpZones().size() == 2;
                heroAtPlay = CAIPlayerCharacter::GetLiveInstance()->GetGroundPosition();
                energy = GetPlayerEnergy();
                game.m_screenshotsAt.push_back({tick + 2, "actions-continued.png"});
            }
        };
        ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);
        ASSERT_GT(playTick, 0);
        EXPECT_TRUE(triggerSpent);
        EXPECT_TRUE(zonesBack);
        EXPECT_NEAR(heroAtPlay.x, kRespawn.x, 0.01f);
        EXPECT_NEAR(heroAtPlay.y, kRespawn.y, 0.01f);
        EXPECT_FLOAT_EQ(energy, 50.0f);
    }
}
