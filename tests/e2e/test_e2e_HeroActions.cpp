// The hero's actions, death and respawn, the topic's zones and its trigger in
// the running game, over two runs on one per-user folder: a new game sends
// the hero to the banana grove, whose pick-up zone has put out its bananas,
// for one of them (the spinning, pulsing mark over it while he goes), then
// to dig the seedbed and to fell the dead tree; he is then placed by the
// test at the hut's door, where the trigger runs its script, and at the
// boar meadow, where the animal zone puts out its boars; he shoots at one
// (a test hook), leaves, sits down for lack of energy while he carries the
// banana, falls without it, dies and comes back at the respawn point; the
// game is saved and continues in the second run with the trigger spent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/InteractiveObjects/CAIDeadTree.h"
#include "Source/InteractiveObjects/CAIPickUpObject.h"
#include "Source/InteractiveObjects/CAISeedbed.h"
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"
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

// Tick at which both runs post their start messages; the four points after it are level
// coordinates where the test puts the hero or expects him.
constexpr int kStartTick = 5;
const CVector2 kHutDoor(300.0f, 140.0f);
const CVector2 kBoarMeadow(-1000.0f, -290.0f);
const CVector2 kAway(600.0f, 100.0f);
const CVector2 kRespawn(-60.0f, 40.0f);

// Posts the texts in the order given, so a sequence such as ConfirmReplaceProfile, ResetScene,
// ClearLevel, FrontendStop, LoadScene reaches the broker in that order.
void PostAll(const std::vector<const char*>& messages)
{
    for (const char* text : messages) {
        CMessagesBroker::Instance().PostMessageText(text, -1);
    }
}

// Gives -1 while no game logic lives, so the comparison with STATE_PLAY fails during the frontend
// and the scene load.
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

// A null zone gives an empty vector and a count of 0. An animal counts only while its created
// entity ID still resolves to a hitable entity, so removed boars drop out.
int LiveBoars()
{
    const CAnimalsZone* zone = BoarZone();
    int                 live = 0;
    for (const CAnimalsZone::tAnimal& animal : zone ? zone->animals : std::vector<CAnimalsZone::tAnimal>()) {
        live += gaEntityManager::Instance().GetHitableEntityByID(animal.iCreatedEntityID) ? 1 : 0;
    }
    return live;
}

CPickUpsZone* BananaGrove()
{
    for (CPickUpsZone* zone : CZonesManager::Instance().GetPickUpZones()) {
        if (zone->sID == hashstring("BananaGrove")) {
            return zone;
        }
    }
    return nullptr;
}

// Returns the first of the entity's suffix AIs that casts to T; a null entity is walked as an
// empty list and gives null.
template <class T>
T* ComponentOf(const CEntity* entity)
{
    for (C_AI* component : entity ? entity->GetSuffixAIs() : std::vector<C_AI*>()) {
        if (T* found = dynamic_cast<T*>(component)) {
            return found;
        }
    }
    return nullptr;
}

template <class T>
T* ComponentOf(const char* entityName)
{
    return ComponentOf<T>(gaEntityManager::Instance().GetEntityByName(entityName));
}

// How the mark over a queued pick-up shows: the turn of its x axis in the
// picture's plane, its size (the x axis's length) and where it stands from
// the pick-up.
struct tMarkLook
{
    float    fAngle = 0.0f;
    float    fSize = 0.0f;
    CVector2 p2Offset;
};

// Row 0 of the mark's global matrix is its x axis and row 3 its translation. For an x axis of (0,
// 20) the angle is pi/2 and the size 20; the offset is the mark's translation minus the pick-up's.
bool LookAtMark(const CEntity& pickUp, tMarkLook& look)
{
    const CEntity* mark = pickUp.GetChildByName("PickUp Marker");
    if (!mark) {
        return false;
    }
    const CMatrix& m = mark->GetGlobalMatrix();
    const CMatrix& p = pickUp.GetGlobalMatrix();
    look.fAngle = std::atan2(m.m[0][1], m.m[0][0]);
    look.fSize = std::hypot(m.m[0][0], m.m[0][1]);
    look.p2Offset = CVector2(m.m[3][0] - p.m[3][0], m.m[3][1] - p.m[3][1]);
    return true;
}

// Idle also needs the pick-up manager's stack to be empty, so a queued pick-up the hero has not
// started yet still counts as work.
bool HeroIdle(const CAIPlayerCharacter& hero)
{
    return !hero.HasPendingWalk() && !hero.IsMoving() && !hero.IsPickingUp() && !hero.IsDigging() &&
           !hero.IsLumbering() && CPickUpObjectsManager::Instance().GetStackSize() == 0;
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
    // The folder outlives both harnesses: run one copies its per-user folder into it, and run two
    // copies it back before it starts.
    CTempFolder carried;

    // ---- run one ----
    {
        CGameHarness game;
        game.m_bWindow = true;
        game.m_iTicks = 2400;
        // The object steps run in this order; nextObjectStep advances by one, so the enumerators'
        // order is the order of the actions.
        enum eObjectStep { TO_GROVE, BANANA, DIG, CHOP, OBJECTS_DONE };
        // Every tick mark starts at -1 so that "not yet seen" stays apart from any real tick.
        int  objectStep = TO_GROVE, objectStepTick = -1, bananaID = -1, bananasOut = 0;
        bool sawDigging = false, dugHole = false, sawChopping = false, felled = false, bananaInBag = false;
        std::vector<tMarkLook> marks;
        int  playTick = -1, fallTick = -1, respawnTick = -1, upTick = -1, savedTick = -1;
        bool triggerLoaded = false, hutVisited = false, shotStarted = false, shooting = false, sat = false;
        bool boarsGone = false, upAfterEating = false;
        int  boarsOut = 0;
        float energyAtRespawn = -1.0f;
        CVector2 heroAtRespawn;
        game.m_onTick = [&](CMyD3DApplication&, int tick) {
            CBroker& broker = CBroker::Instance();
            const auto picture = [&game](int at, const char* name) { game.m_screenshotsAt.push_back({at, name}); };
            // The new profile's name is set before ConfirmReplaceProfile is posted, so the
            // replaced profile takes it.
            if (tick == kStartTick) {
                broker.SetStringSubParameter("Profile\\sNewPlayerName", "Hunter");
                PostAll({"ConfirmReplaceProfile", "ResetScene", "ClearLevel", "FrontendStop", "LoadScene(Game.xml)"});
            }
            CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
            // Nothing below runs until the logic reports play and a hero exists, so the early
            // ticks of loading only post messages.
            if (State() != CAIGameLogic::STATE_PLAY || !hero) {
                return;
            }
            // Runs once, on the first tick of play. The trigger's active flag is read here, before
            // the hero goes near the hut, so run two can show it spent.
            if (playTick < 0) {
                playTick = tick;
                triggerLoaded = HutTrigger() && HutTrigger()->bActive;
                broker.SetIntSubParameter("Game\\Inventory\\iNumSlots", 12);
                broker.SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 10);
                CInventoryManager::Instance().AddItemToInventory("Arrows", 5, false, false);
                picture(tick + 1, "actions-start.png");
                objectStepTick = tick;
            }
            // First the world objects: a banana from the grove, the seedbed
            // dug, the dead tree felled; the rest of the run then starts.
            if (objectStep != OBJECTS_DONE) {
                // Energy is held at 100 through the object steps so the hero never sits down in
                // the middle of an action.
                broker.SetFloatSubParameter("Game\\fEnergy", 100.0f);
                CInventoryManager& inventory = CInventoryManager::Instance();
                const int o = tick - objectStepTick;
                // Each advance restarts the step's clock. Reaching OBJECTS_DONE also moves
                // playTick, so the timeline below counts from the end of the object steps, not
                // from the start of play.
                const auto nextObjectStep = [&]() {
                    ++objectStep;
                    objectStepTick = tick;
                    if (objectStep == OBJECTS_DONE) {
                        playTick = tick;
                    }
                };
                // bananaID is -1 until a banana is chosen, so this lookup gives nothing during
                // TO_GROVE.
                CEntity* const banana = gaEntityManager::Instance().GetEntityByID(bananaID);
                auto* const    bed = ComponentOf<CAISeedbed>("Seedbed (DragNDrop Target)");
                auto* const    tree = ComponentOf<CAIDeadTree>("Dead Tree");
                switch (objectStep) {
                    case TO_GROVE:
                        // The tools come first so digging and felling are possible later. The hero
                        // stands 220 units east of the grove's centre: for a rect from x 0 to 100
                        // he is put at x 270.
                        if (o == 1) {
                            inventory.AddTool("Axe", true, false);
                            inventory.AddTool("Spade", true, false);
                            const tZoneRect& grove = BananaGrove()->worldRect;
                            hero->SetPosition(CVector2((grove.minX + grove.maxX) * 0.5f + 220.0f,
                                                       (grove.minY + grove.maxY) * 0.5f));
                        }
                        // The count is read once, when the zone has put out its bananas and the
                        // hero stands still. Only the first banana is clicked, and the two
                        // pictures catch its mark 6 and 18 ticks later.
                        if (o > 1 && !BananaGrove()->aCreatedObjects.empty() && HeroIdle(*hero)) {
                            bananasOut = int(BananaGrove()->aCreatedObjects.size());
                            bananaID = BananaGrove()->aCreatedObjects.front();
                            CEntity* const first = gaEntityManager::Instance().GetEntityByID(bananaID);
                            if (auto* pickUp = ComponentOf<CAIPickUpObject>(first)) {
                                pickUp->OnClick();
                            }
                            picture(tick + 6, "actions-banana-marked.png");
                            picture(tick + 18, "actions-banana-marked-later.png");
                            nextObjectStep();
                        }
                        break;
                    case BANANA:
                        // Samples taken 12 ticks apart; the angle check after the run relies on
                        // that spacing.
                        if (o == 4 || o == 16 || o == 28) {
                            tMarkLook look;
                            if (banana && LookAtMark(*banana, look)) {
                                marks.push_back(look);
                            }
                        }
                        // Once the hero is idle the pick-up is over, so exactly one banana must
                        // then be in the bag.
                        if (o > 1 && HeroIdle(*hero)) {
                            bananaInBag = inventory.GetInventoryItemAmount("Banana") == 1;
                            nextObjectStep();
                        }
                        break;
                    case DIG:
                        if (o == 1 && bed) {
                            bed->OnClick();
                        }
                        if (!sawDigging && hero->IsDigging()) {
                            sawDigging = true;
                            picture(tick + 10, "actions-digging.png");
                        }
                        // The bed has to be a hole and the hero idle, so the step does not end
                        // while the dig animation is still playing.
                        if (o > 1 && bed && bed->IsHole() && HeroIdle(*hero)) {
                            dugHole = true;
                            nextObjectStep();
                        }
                        break;
                    case CHOP:
                        if (o == 1 && tree) {
                            tree->OnClick();
                        }
                        if (!sawChopping && hero->IsLumbering()) {
                            sawChopping = true;
                            picture(tick + 10, "actions-chopping.png");
                        }
                        if (o > 1 && tree && tree->eTreeState == CAIDeadTree::TREE_STUMP && HeroIdle(*hero)) {
                            felled = true;
                            nextObjectStep();
                        }
                        break;
                    default:
                        break;
                }
                // Returning here keeps the timeline below from starting until every object step is
                // done.
                return;
            }
            const int t = tick - playTick;
            if (t == 10) {
                hero->SetPosition(kHutDoor);
                picture(tick + 2, "actions-trigger.png");
            }
            if (t == 20) {
                // The flag is read ten ticks after the hero is put at the door, giving the
                // trigger's script time to set it.
                hutVisited = broker.GetBoolSubParameterRet("Game\\Demo\\bHutVisited", false);
                hero->SetPosition(kBoarMeadow);
            }
            if (t == 25) {
                boarsOut = LiveBoars();
                picture(tick + 1, "actions-boars.png");
            }
            // Tick 30 is five ticks after the boars were counted at 25, so the zone's first animal
            // has been created by then.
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
                // The boars count as gone only if none still resolves and the zone exists and is
                // no longer filled.
                boarsGone = LiveBoars() == 0 && BoarZone() && !BoarZone()->bFilled;
                // Zero energy is set 200 units east of the respawn point, so the sitting and the
                // fall happen away from where he comes back.
                hero->SetPosition(kRespawn + CVector2(200.0f, 0.0f));
                broker.SetFloatSubParameter("Game\\fEnergy", 0.0f);
            }
            if (t == 160) {
                sat = hero->IsSitting();
                picture(tick, "actions-sitting.png");
                // At 30 energy he has to stand up; two ticks later the check sees whether he did.
                broker.SetFloatSubParameter("Game\\fEnergy", 30.0f);   // he ate
            }
            if (t == 162) {
                upAfterEating = !hero->IsSitting() && !hero->IsFallingOrDead();
                // The banana is taken out before the energy drops again, so the next time he runs
                // out he falls instead of sitting.
                CInventoryManager::Instance().RemoveItemFromInventory("Banana", 1, false);
                broker.SetFloatSubParameter("Game\\fEnergy", 0.0f);
            }
            // The t > 162 guard keeps the sitting phase from counting as a fall; only the first
            // fall is recorded.
            if (t > 162 && fallTick < 0 && hero->IsFallingOrDead()) {
                fallTick = tick;
                picture(tick + 8, "actions-fall.png");
            }
            // After the fall, the first tick with a forced animation is taken as the respawn.
            // Position and energy are read at that tick, and the asserts expect kRespawn and 50.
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
            // The save is posted once, 40 ticks after he is up again, so the saved state holds the
            // respawned hero.
            if (upTick > 0 && savedTick < 0 && tick == upTick + 40) {
                savedTick = tick;
                PostAll({"SaveGame(true)"});
            }
        };
        // Run returns the game's exit code; any tick still unset after it means that moment never
        // came within the 2400 ticks.
        ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);

        ASSERT_GT(playTick, 0);
        EXPECT_EQ(bananasOut, 3) << "the grove puts out its three at once";
        EXPECT_TRUE(bananaInBag);
        // The mark over the queued banana spins and pulses above it.
        ASSERT_EQ(marks.size(), 3u);
        float smallest = marks[0].fSize, largest = marks[0].fSize;
        for (size_t i = 0; i < marks.size(); ++i) {
            SCOPED_TRACE(i);
            // The mark's size must stay within 20 plus or minus 20 percent, that is from 16 to 24,
            // with 0.01 of slack.
            EXPECT_GE(marks[i].fSize, 20.0f * 0.8f - 0.01f);
            EXPECT_LE(marks[i].fSize, 20.0f * 1.2f + 0.01f);
            EXPECT_NEAR(marks[i].p2Offset.x, 0.0f, 0.01f);
            EXPECT_NEAR(marks[i].p2Offset.y, -30.0f, 0.01f);
            smallest = std::min(smallest, marks[i].fSize);
            largest = std::max(largest, marks[i].fSize);
            if (i > 0) {
                // 120 degrees a second: 24 degrees in the 12 ticks between.
                EXPECT_NEAR(std::fabs(std::remainder(marks[i].fAngle - marks[i - 1].fAngle, 2.0f * float(M_PI))),
                            24.0f * float(M_PI) / 180.0f, 0.02f);
            }
        }
        // A spread of more than one unit across the three sizes shows that the mark pulses and is
        // not fixed at one size.
        EXPECT_GT(largest - smallest, 1.0f);
        EXPECT_TRUE(sawDigging);
        EXPECT_TRUE(dugHole);
        EXPECT_TRUE(sawChopping);
        EXPECT_TRUE(felled);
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
        // The copy has to happen inside this block, before this harness is destroyed.
        game.CopyUserFolderTo(carried.Path());
    }

    // ---- run two: the saved game continues ----
    {
        CGameHarness game;
        // The saved user folder is restored before Run, so the game starts with run one's profile
        // and save.
        game.CopyUserFolderFrom(carried.Path());
        game.m_bWindow = true;
        game.m_iTicks = 420;
        int      playTick = -1;
        bool     triggerSpent = false, zonesBack = false;
        CVector2 heroAtPlay;
        float    energy = -1.0f;
        game.m_onTick = [&](CMyD3DApplication&, int tick) {
            if (tick == kStartTick) {
                // The last profile is selected instead of a new one being created. PendingLoadGame
                // comes after LoadScene so the save is loaded into the game scene.
                gaGameManager::Instance().SelectLastActiveProfile();
                PostAll({"ResetScene", "ClearLevel", "FrontendStop", "LoadScene(Game.xml)", "PendingLoadGame"});
            }
            // Reads once, on the first tick of play, before the continued game changes anything.
            if (State() == CAIGameLogic::STATE_PLAY && playTick < 0 && CAIPlayerCharacter::GetLiveInstance()) {
                playTick = tick;
                triggerSpent = HutTrigger() && !HutTrigger()->bActive;
                // BoarMeadow and the globals' six animal zones (the shore's
                // crabs among them); BananaGrove and the swamp's mushrooms.
                zonesBack = CZonesManager::Instance().GetAnimalZones().size() == 7 &&
                            CZonesManager::Instance().GetPickUpZones().size() == 2;
                // The hero must start where the save left him, at the respawn point, with the 50
                // energy he had when he respawned.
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
