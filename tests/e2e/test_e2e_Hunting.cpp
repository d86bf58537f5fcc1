// Hunting and the land's fixtures in the running game, by the replayed mouse:
// with the story moved on to topic 6 a boar shot with the bow (its hit points fall by the arrow's
// level-1 damage, the health bar shows), an arrow whose boar moved aside
// lying on the ground facing the shot, the trap dragged off its HUD button
// onto the shore's sand (carried there and set down open) and onto grass
// (refused), a crab caught by a thrown trap and taken as crab meat, the
// inhabitants' marks and the camp fire; at topic 7 the portal and the altar
// under their fades, and the story's end; and a click on the Elder with the
// ghosts about him. Screenshots at each stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Source/Creatures/CAIBoar.h"
#include "Source/Creatures/CAICrab.h"
#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/Informers/MovieMode.h"
#include "Source/Inhabitants/CAINPC.h"
#include "Source/InteractiveObjects/CAIPortal.h"
#include "Source/InteractiveObjects/CAITrap.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/LevelTypes.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Player/CAICharacterAnimationSystem.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Projectiles/CAIProjectiles.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/Scenario/SAPlayers/CSAP_Dialog.h"
#include "Source/Windows/CWindowsManager.h"
#include "Source/Zones/CAnimalsZone.h"
#include "Source/Zones/CZonesManager.h"
#include "engine/broker/CBroker.h"
#include "engine/components/CAIAnimateTextureCoordinates.h"
#include "engine/entity/COstEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/entity/gaHitManager.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/platform/input/CReplayInput.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/E2EGameSteps.h"

namespace
{

constexpr int kStartTick = 5;

CAnimalsZone* AnimalZone(const char* id)
{
    for (CAnimalsZone* zone : CZonesManager::Instance().GetAnimalZones()) {
        if (zone->sID == hashstring(id)) {
            return zone;
        }
    }
    return nullptr;
}

// The zone's first live animal that stands on the screen.
CAnimalEntity* LiveAnimal(const char* zoneID)
{
    const CAnimalsZone* zone = AnimalZone(zoneID);
    for (const CAnimalsZone::tAnimal& animal : zone ? zone->animals : std::vector<CAnimalsZone::tAnimal>()) {
        CEntity* entity = gaEntityManager::Instance().GetHitableEntityByID(animal.iCreatedEntityID);
        if (entity && entity->IsVisibleGlobal()) {
            const CMatrix& m = entity->GetGlobalMatrix();
            if (m.m[3][0] > 40.0f && m.m[3][0] < 984.0f && m.m[3][1] > 160.0f && m.m[3][1] < 640.0f) {
                return dynamic_cast<CAnimalEntity*>(entity);
            }
        }
    }
    return nullptr;
}

CVector2 LevelPoint(const CEntity& entity)
{
    const CMatrix& m = entity.GetMatrix();
    return CVector2(m.m[3][0], m.m[3][1]);
}

// The pointer over an entity standing on the ground: `lift` units above its
// feet, in screen units (its global translation is on the screen).
void PointAbove(CGameHarness& game, const CEntity& entity, float lift)
{
    const CMatrix& m = entity.GetGlobalMatrix();
    game.m_pReplay->MoveMouseTo(int(m.m[3][0]), int(m.m[3][1] - lift));
}

// The pointer over a level point, through the view.
void PointAtLevel(CGameHarness& game, const CVector2& point)
{
    CVector3 view;
    CBroker::Instance().GetVector3SubParameter("ViewPort\\p3Origin", view);
    game.m_pReplay->MoveMouseTo(int(point.x - view.x), int(point.y - view.y));
}

CAITrap* Trap() { return CAITrap::GetLiveInstance(); }

// A "Flying Text Message" with that text lives.
bool TextShown(const std::string& text)
{
    const gaEntityManager& entities = gaEntityManager::Instance();
    for (const auto* list : {&entities.GetActiveEntities(), &entities.GetPendingEntities()}) {
        for (const CEntity* entity : *list) {
            if (entity->GetName() == "Flying Text Message" && entity->GetText() == text && !entity->IsKilled()) {
                return true;
            }
        }
    }
    return false;
}

// The flying arrow under the level's dynamic layer, or null.
CAIArrow* FlyingArrow()
{
    const CEntity* layer = CStaticGrid::Instance().GetDynamicLayer();
    for (const CEntity* child = layer ? layer->GetFirstChild() : nullptr; child; child = child->GetNext()) {
        if (auto* arrow = dynamic_cast<CAIArrow*>(child->GetPhysicsAI()); arrow && !child->IsKilled()) {
            return arrow;
        }
    }
    return nullptr;
}

std::string ShownMark(const char* npc)
{
    const CEntity* owner = Entity(npc);
    const CEntity* marks = owner ? owner->GetChildByName("Exclamations") : nullptr;
    if (!marks || !marks->IsVisible()) {
        return "hidden";
    }
    std::string shown;
    for (const CEntity* mark = marks->GetFirstChild(); mark; mark = mark->GetNext()) {
        shown += mark->IsVisible() ? mark->GetName() : "";
    }
    return shown;
}

// A step of a run: its body runs every tick until it returns true; `t` is
// the tick count inside the step.
struct tStep
{
    const char*                      name;
    std::function<bool(int tick, int t)> body;
};

// Runs the steps in order from the first tick of play; the index of the
// step that did not finish is kept for the report.
struct tSteps
{
    std::vector<tStep> steps;
    size_t             current = 0;
    int                started = -1;

    void Tick(int tick)
    {
        if (current >= steps.size()) {
            return;
        }
        if (started < 0) {
            started = tick;
        }
        if (steps[current].body(tick, tick - started)) {
            ++current;
            started = -1;
        }
    }
    bool        Done() const { return current >= steps.size(); }
    std::string Stuck() const { return Done() ? std::string() : steps[current].name; }
};

bool StartGame(int tick)
{
    if (tick != kStartTick) {
        return false;
    }
    CBroker::Instance().SetStringSubParameter("Profile\\sNewPlayerName", "Hunter");
    Post("ConfirmReplaceProfile");
    PostStartSequence(false);
    return true;
}

// A new game plays topic 1; the story is moved on to `topic` (same map)
// once it plays. True while it plays that topic.
bool PlayingTopic(int topic)
{
    const CAIGameLogic* logic = CAIGameLogic::GetLiveInstance();
    if (!CAIPlayerCharacter::GetLiveInstance() || !logic || logic->GetState() != CAIGameLogic::STATE_PLAY) {
        return false;
    }
    if (CScenarioTopic::Instance().GetTopic() != topic) {
        static int s_asked = 0;
        if (s_asked != topic) {
            s_asked = topic;
            CAIGameLogic::SetTopic(topic);
        }
        return false;
    }
    return true;
}

// Plays from the frontend: a new game, its story moved on to `topic`, then
// `run`'s steps; the run closes ten ticks after the last. The exit code.
int PlayStepsInTopic(CGameHarness& game, tSteps& run, int topic)
{
    game.m_onTick = [&game, &run, topic](CMyD3DApplication&, int tick) {
        if (tick <= kStartTick) {
            StartGame(tick);
            return;
        }
        if (run.Done()) {
            game.EndWithin(10);
            return;
        }
        if (PlayingTopic(topic)) {
            run.Tick(tick);
        }
    };
    return game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"});
}

// The bag's size as the test worlds give it (no topic has given it).
void TestWorldsBag()
{
    CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iNumSlots", 12);
    CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 10);
}

void GiveTheBow()
{
    TestWorldsBag();
    CInventoryManager::Instance().AddTool("Bow", true, false);
    CInventoryManager::Instance().SetToolLevel("Bow", 1, false);
}

// The first step of a hunt on topic 6: once the boars' zone stands, the bow
// given (`withBow`), the boars let out and then the test's own start. The
// step fails after 300 ticks without the zone.
tStep BoarsOut(bool withBow, std::function<void()> then)
{
    return {"start", [withBow, then](int, int t) {
                CAnimalsZone* boars = AnimalZone("Topic6_Boars");
                if (!boars) {
                    return t > 300 ? (ADD_FAILURE() << "no topic 6 boar zone", true) : false;
                }
                if (withBow) {
                    GiveTheBow();
                }
                boars->SetActive(true);
                then();
                return true;
            }};
}

}  // namespace

TEST(E2EHunting, BowTrapCrabMarksAndTheCampFire)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks = 6000;
    auto picture = [&game](int tick, const char* name) { game.m_screenshotsAt.push_back({tick, name}); };

    // What the steps saw.
    int      hpBefore = -1, hpAfter = -1;
    bool     healthBar = false, shotByClick = false;
    int      missFrame = -1, missExpected = -2, missHp = -1, missHpBefore = -2;
    CVector2 missDirection;
    bool     followedMouse = false, trapHitableWhileFollowing = false, carried = false;
    bool     refusedText = false;
    int      carriedState = -1;
    bool     thrown = false, closedTrap = false;
    int      crabMeat = -1, crabsCounted = -1;
    std::string branMark, tobinMark, tobinMarkRed;
    bool     tobinDisabled = false, tobinEnabledByRed = false, tobinDisabledAgain = false;
    bool     cooking = false, recipeWindowAsked = false;

    CAnimalEntity* boar = nullptr;
    CAnimalEntity* crab = nullptr;
    CVector2       sand, grass;
    const CVector2 nearBoars = CLevel::CollisionCellToWorld(CollisionCell{471, 470});

    tSteps run;
    run.steps = {
        BoarsOut(true,
                 [&] {
                     CInventoryManager& inventory = CInventoryManager::Instance();
                     inventory.AddItemToInventory("Arrows", 10, false, false);
                     inventory.AddAbility("Ability_Trophys", true);
                     CBroker& broker = CBroker::Instance();
                     broker.SetFloatSubParameter("Game\\fEnergy", 100.0f);
                     // Protected: neither the boars nor the crabs take notice of him.
                     broker.SetBoolSubParameter("View\\Magic\\bMagic3Active", true);
                     CAIPlayerCharacter::GetLiveInstance()->SetPosition(nearBoars);
                 }),
        {"a boar clicked",
         [&](int, int t) {
             boar = t > 10 ? LiveAnimal("Topic6_Boars") : nullptr;
             if (!boar) {
                 return false;
             }
             hpBefore = boar->iHitPoints;
             PointAbove(game, *boar, 20.0f);
             return true;
         }},
        {"the shot hits",
         [&](int tick, int t) {
             if (t == 2) {
                 game.ClickLeft();
             }
             shotByClick = shotByClick || CAIPlayerCharacter::GetLiveInstance()->IsShooting();
             if (boar->iHitPoints != hpBefore) {
                 hpAfter = boar->iHitPoints;
                 healthBar = Entity("Health Bar") != nullptr;
                 picture(tick + 1, "hunting-shot.png");
                 return true;
             }
             return t > 600;
         }},
        {"an arrow shot past a boar that moved aside",
         [&](int tick, int t) {
             CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
             if (t == 60) {
                 boar = LiveAnimal("Topic6_Boars");
                 if (!boar) {
                     return true;
                 }
                 missHpBefore = boar->iHitPoints;
                 hero->TurnTowards(LevelPoint(*boar));
                 hero->StartBowAttack(boar);
             }
             if (t > 60 && missExpected == -2) {
                 if (CAIArrow* flying = FlyingArrow()) {
                     missDirection = flying->GetLaunchDirection();
                     missExpected = GetDirectionFromVector(missDirection);
                     boar->Matrix().m[3][1] += 150.0f;
                 }
             }
             if (CEntity* grounded = Entity("ArrowGrounded")) {
                 if (auto* sheet = dynamic_cast<CAIAnimateTextureCoordinates*>(grounded->GetPhysicsAI())) {
                     missFrame = sheet->GetStepU() + 4 * sheet->GetStepV();
                 }
                 missHp = boar->iHitPoints;
                 picture(tick + 1, "hunting-arrow-grounded.png");
                 return true;
             }
             return t > 400;
         }},
        {"to the shore",
         [&](int, int t) {
             // The shore's inner column of sand alone (map column 28 of the
             // play area), south of the crabs and away from the crocodiles;
             // grass west of it.
             sand = CLevel::CollisionCellToWorld(CollisionCell{505, 512});
             grass = sand - CVector2(180.0f, 0.0f);
             if (t == 0) {
                 CAIPlayerCharacter::GetLiveInstance()->SetPosition(sand - CVector2(90.0f, 30.0f));
             }
             return t > 20;
         }},
        {"the trap dragged off its button onto the sand",
         [&](int tick, int t) {
             if (t == 0) {
                 return !game.PointAt(Entity("HUDTrap"));
             }
             if (t == 4) {
                 game.m_pReplay->MouseButton(0, true);
             }
             if (t == 8) {
                 game.m_pReplay->MoveMouse(0, -30);
             }
             if (t == 10) {
                 PointAtLevel(game, sand);
             }
             if (t == 14 && Trap()) {
                 followedMouse = Trap()->eTrapState == CAITrap::TRAP_FOLLOWS_MOUSE;
                 trapHitableWhileFollowing =
                     Trap()->GetOwner()->GetHitGroupMask() == CAIInteractiveObject::kHitableHitGroup;
                 picture(tick, "hunting-trap-drag.png");
             }
             if (t == 16) {
                 game.m_pReplay->MouseButton(0, false);
             }
             if (t == 18 && Trap()) {
                 carried = Trap()->eTrapState == CAITrap::TRAP_CARRIED;
             }
             if (t > 18 && Trap() && Trap()->eTrapState == CAITrap::TRAP_OPEN) {
                 carriedState = Trap()->eTrapState;
                 picture(tick + 2, "hunting-trap-open.png");
                 return true;
             }
             return t > 900;
         }},
        {"the open trap taken back",
         [&](int, int t) {
             // Once the hero has set it down (his pick-up over).
             if (t == 45) {
                 PointAbove(game, *Trap()->GetOwner(), 10.0f);
             }
             if (t == 47) {
                 game.ClickLeft();
             }
             return (t > 47 && Trap()->eTrapState == CAITrap::TRAP_IDLE) || t > 600;
         }},
        {"the trap dragged onto grass",
         [&](int tick, int t) {
             if (t == 10) {
                 return !game.PointAt(Entity("HUDTrap"));
             }
             if (t == 14) {
                 game.m_pReplay->MouseButton(0, true);
             }
             if (t == 18) {
                 game.m_pReplay->MoveMouse(0, -30);
             }
             if (t == 20) {
                 PointAtLevel(game, grass);
             }
             if (t == 26) {
                 game.m_pReplay->MouseButton(0, false);
             }
             if (t == 28) {
                 refusedText = TextShown("You can't place the trap here.");
                 picture(tick, "hunting-trap-refused.png");
             }
             return t > 40;
         }},
        {"a crab clicked",
         [&](int, int t) {
             if (t == 0) {
                 CAIPlayerCharacter::GetLiveInstance()->SetPosition(
                     CLevel::CollisionCellToWorld(CollisionCell{498, 489}));
             }
             crab = t > 30 ? LiveAnimal("ShoreCrabs") : nullptr;
             auto* component = crab ? dynamic_cast<CAICrab*>(crab->GetPhysicsAI()) : nullptr;
             if (!component || component->eCrabState != CAICrab::CRAB_EAT) {
                 return t > 600;
             }
             // It goes on eating while the trap flies: a crab that walked off
             // would leave the trap to land open.
             component->fEatingTime = 100000;
             PointAbove(game, *crab, 8.0f);
             return true;
         }},
        {"the throw and the catch",
         [&](int tick, int t) {
             if (t == 2) {
                 game.ClickLeft();
             }
             if (!thrown && Entity("Flying Trap")) {
                 thrown = true;
                 picture(tick + 2, "hunting-throw.png");
             }
             if (!closedTrap && Trap() && Trap()->eTrapState == CAITrap::TRAP_CLOSED) {
                 closedTrap = true;
                 picture(tick + 2, "hunting-trap-closed.png");
             }
             const int meat = CInventoryManager::Instance().GetInventoryItemAmount("Crab Meat");
             if (closedTrap && meat > 0) {
                 crabMeat = meat;
                 crabsCounted = CBroker::Instance().GetIntSubParameterRet("Game\\Trophys\\CrabHunter\\iCrabsCatched", 0);
                 return true;
             }
             return t > 1200;
         }},
        {"the marks",
         [&](int tick, int t) {
             CBroker& broker = CBroker::Instance();
             if (t == 0) {
                 CAIPlayerCharacter::GetLiveInstance()->SetPosition(CVector2(200.0f, 60.0f));
             }
             if (t == 20) {
                 branMark = ShownMark("Bran");
                 tobinMark = ShownMark("Tobin");
                 tobinDisabled = Component<CAINPC>("Tobin") && Component<CAINPC>("Tobin")->IsDisabled();
                 broker.SetStringSubParameter("View\\Exclamations\\Tobin", "Red");
             }
             if (t == 31) {
                 tobinEnabledByRed = !Component<CAINPC>("Tobin")->IsDisabled();
                 tobinMarkRed = ShownMark("Tobin");
                 picture(tick, "hunting-marks.png");
                 broker.SetStringSubParameter("View\\Exclamations\\Tobin", "");
             }
             if (t == 42) {
                 tobinDisabledAgain = Component<CAINPC>("Tobin")->IsDisabled();
                 return true;
             }
             return false;
         }},
        {"the camp fire",
         [&](int tick, int t) {
             CEntity* fire = Entity("Shore Camp Fire");
             if (!fire) {
                 return t > 10;
             }
             if (t == 0) {
                 CAIPlayerCharacter::GetLiveInstance()->SetPosition(LevelPoint(*fire) + CVector2(0.0f, 90.0f));
             }
             if (t == 20) {
                 PointAbove(game, *fire, 10.0f);
             }
             if (t == 22) {
                 game.ClickLeft();
             }
             if (CBroker::Instance().GetBoolSubParameterRet("Game\\Recipes\\bEnableCampFireCooking", false)) {
                 cooking = true;
                 // The window is the recipe windows' own; here it is asked for.
                 recipeWindowAsked = CWindowsManager::Instance().FindWindow(hashstring("Windows\\RecipeList"), true) ||
                                     game.Log().Contains("RecipeList Window");
                 picture(tick + 10, "hunting-camp-fire.png");
                 return true;
             }
             return t > 400;
         }},
    };
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        if (tick <= kStartTick) {
            StartGame(tick);
            return;
        }
        // Never too tired to work: the test is about the hunt.
        CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 100.0f);
        if (PlayingTopic(6)) {
            run.Tick(tick);
        }
        if (run.Done()) {
            game.EndWithin(20);
        }
    };
    ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);

    EXPECT_TRUE(run.Done()) << "stuck at: " << run.Stuck();
    EXPECT_TRUE(shotByClick) << "the click walked the hero into range and he shot";
    ASSERT_GT(hpBefore, 0);
    EXPECT_EQ(hpBefore - hpAfter, 10) << "the arrow's iBowLevel1Damage";
    EXPECT_TRUE(healthBar);
    EXPECT_EQ(missFrame, missExpected) << "the grounded arrow faces the shot";
    EXPECT_EQ(missHp, missHpBefore) << "a miss hurts nothing";
    EXPECT_TRUE(followedMouse);
    EXPECT_TRUE(trapHitableWhileFollowing) << "the picking never finds the trap itself";
    EXPECT_TRUE(carried) << "the hero carries it to the sand";
    EXPECT_EQ(carriedState, int(CAITrap::TRAP_OPEN));
    EXPECT_TRUE(refusedText) << "grass is refused with the red text";
    EXPECT_TRUE(thrown);
    EXPECT_TRUE(closedTrap);
    EXPECT_EQ(crabMeat, 1);
    EXPECT_EQ(crabsCounted, 1);
    EXPECT_EQ(branMark, "Yellow") << "Bran has topic 6's node";
    EXPECT_EQ(tobinMark, "Neutral");
    EXPECT_TRUE(tobinDisabled) << "nothing to say: not clickable";
    EXPECT_TRUE(tobinEnabledByRed);
    EXPECT_EQ(tobinMarkRed, "Red");
    EXPECT_TRUE(tobinDisabledAgain);
    EXPECT_TRUE(cooking);
    EXPECT_TRUE(recipeWindowAsked);
    for (const std::string& shot : game.m_screenshotsWritten) {
        EXPECT_FALSE(shot.empty());
    }
}

TEST(E2EHunting, ThePortalAndTheAltarLeadToTheFinish)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks = 5000;
    auto picture = [&game](int tick, const char* name) { game.m_screenshotsAt.push_back({tick, name}); };

    bool     portalShown = false, movieBefore = true, movieAtJump = false, movieAfter = true;
    int      jumpTick = -1;
    CVector2 heroAfterPortal;
    bool     altarSlid = false, heroWalkedIn = false, movieInAltar = false;
    CVector2 heroAfterAltar, altarAfter;
    bool     topicFinished = false, finishScene = false;
    int      dialogClickAt = -1;

    tSteps run;
    run.steps = {
        {"the Elder asked",
         [&](int, int t) {
             CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 100.0f);
             CEntity* elder = Entity("Elder");
             if (t == 0) {
                 CAIPlayerCharacter::GetLiveInstance()->SetPosition(LevelPoint(*elder) + CVector2(60.0f, 60.0f));
             }
             if (t == 20) {
                 PointAbove(game, *elder, 40.0f);
             }
             if (t == 22) {
                 game.ClickLeft();
             }
             // The contact plays the Elder's node: his line, then he waits (Red).
             std::string value;
             CBroker::Instance().GetStringSubParameter("View\\Exclamations\\Elder", value);
             return (t > 22 && (CSAP_Dialog::GetLiveInstance() || value == "Red")) || t > 1200;
         }},
        {"the Elder's lines clicked through",
         [&](int tick, int t) {
             if (CSAP_Dialog::GetLiveInstance() && t % 40 == 39) {
                 // The Elder's card, while it is up, is read on by its Proceed.
                 const CAIFrontendControl* proceed =
                     CFrontendManager::Instance().FindControl(hashstring("InfoCard\\Proceed"), true);
                 if (proceed && proceed->GetOwner() && proceed->GetOwner()->IsVisibleGlobal()) {
                     game.PointAt(proceed->GetOwner());
                 }
                 game.m_pReplay->MouseButton(0, true);
                 dialogClickAt = tick + 1;
             }
             if (tick == dialogClickAt) {
                 game.m_pReplay->MouseButton(0, false);
             }
             portalShown = CScenarioTopic::Instance().IsObjectVisible(hashstring("Portal"), false);
             return (portalShown && !CSAP_Dialog::GetLiveInstance() && !IsMovieModeOn()) || t > 1500;
         }},
        {"the portal",
         [&](int tick, int t) {
             CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
             CEntity*            portal = Entity("Portal");
             if (t == 0) {
                 game.m_pReplay->MouseButton(0, false);
                 hero->SetPosition(LevelPoint(*portal) + CVector2(0.0f, 70.0f));
             }
             if (t == 20) {
                 movieBefore = IsMovieModeOn();
                 PointAbove(game, *portal, 10.0f);
             }
             if (t == 22) {
                 game.ClickLeft();
             }
             if (jumpTick < 0 && t > 22 && Length(hero->GetGroundPosition() - CVector2(650.0f, -275.0f)) < 0.5f) {
                 jumpTick = tick;
                 movieAtJump = IsMovieModeOn();
                 picture(tick, "hunting-portal-dark.png");
             }
             if (jumpTick > 0 && tick == jumpTick + 90) {
                 movieAfter = IsMovieModeOn();
                 heroAfterPortal = hero->GetGroundPosition();
                 picture(tick, "hunting-pocket.png");
                 return true;
             }
             return t > 900;
         }},
        {"the altar",
         [&](int tick, int t) {
             CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
             CEntity*            altar = Entity("Altar");
             if (!hero || !altar) {
                 return true;   // the finish scene has taken over
             }
             if (t == 2) {
                 PointAbove(game, *altar, 10.0f);
             }
             if (t == 4) {
                 game.ClickLeft();
             }
             auto* component = Component<CAIAltar>("Altar");
             if (!component) {
                 for (C_AI* ai : altar->GetSuffixAIs()) {
                     component = component ? component : dynamic_cast<CAIAltar*>(ai);
                 }
             }
             if (!component) {
                 return true;
             }
             if (!altarSlid && component->eAltarState == CAIAltar::ALTAR_WALKING_IN) {
                 altarSlid = Length(LevelPoint(*altar) - CVector2(860.0f, -380.0f)) < 0.5f;
                 picture(tick + 1, "hunting-altar-slid.png");
             }
             if (component->eAltarState == CAIAltar::ALTAR_WALKING_IN) {
                 heroWalkedIn = heroWalkedIn || hero->IsMoving();
                 movieInAltar = movieInAltar || IsMovieModeOn();
             }
             if (component->eAltarState == CAIAltar::ALTAR_FADING_IN) {
                 heroAfterAltar = hero->GetGroundPosition();
                 altarAfter = LevelPoint(*altar);
                 picture(tick + 30, "hunting-altar-beyond.png");
                 return true;
             }
             return t > 900;
         }},
    };
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        if (tick <= kStartTick) {
            StartGame(tick);
            return;
        }
        topicFinished = topicFinished || game.Log().Contains("CScenarioTopic: Topic 7 is finished.");
        finishScene = finishScene || Entity("GameFinish") != nullptr;
        if (finishScene) {
            if (topicFinished) {
                game.EndWithin(60);
            }
            return;
        }
        if (PlayingTopic(7)) {
            run.Tick(tick);
        }
    };
    ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);

    EXPECT_TRUE(run.Done()) << "stuck at: " << run.Stuck();
    EXPECT_TRUE(portalShown) << "the Elder opens the gate";
    EXPECT_FALSE(movieBefore);
    ASSERT_GT(jumpTick, 0) << "the portal put the hero at Pocket_Landing";
    EXPECT_TRUE(movieAtJump) << "moved in the dark, in movie mode";
    EXPECT_FALSE(movieAfter) << "movie mode ends with the fade-in";
    EXPECT_TRUE(altarSlid) << "the altar slid onto Altar_Slid";
    EXPECT_TRUE(heroWalkedIn);
    EXPECT_TRUE(movieInAltar);
    EXPECT_LT(Length(heroAfterAltar - CVector2(720.0f, -300.0f)), 0.5f) << "the hero beyond the altar";
    EXPECT_LT(Length(altarAfter - CVector2(800.0f, -350.0f)), 0.5f) << "the altar back home";
    EXPECT_TRUE(topicFinished);
    EXPECT_TRUE(finishScene) << "the topic's end loads the finish scene";
    for (const std::string& shot : game.m_screenshotsWritten) {
        EXPECT_FALSE(shot.empty());
    }
}

namespace
{

// The live ghosts of the ghost forest's zone, shown or not.
std::vector<CAnimalEntity*> ForestGhosts()
{
    std::vector<CAnimalEntity*> ghosts;
    const CAnimalsZone*         zone = AnimalZone("ForestGhosts");
    for (const CAnimalsZone::tAnimal& animal : zone ? zone->animals : std::vector<CAnimalsZone::tAnimal>()) {
        CEntity* entity = gaEntityManager::Instance().GetHitableEntityByID(animal.iCreatedEntityID);
        if (auto* ghost = dynamic_cast<CAnimalEntity*>(entity); ghost && !ghost->IsKilled()) {
            ghosts.push_back(ghost);
        }
    }
    return ghosts;
}

// What the picking answers at a screen point is that entity or a part of it.
bool AnswersFor(const CEntity& entity, float x, float y)
{
    for (const CEntity* e = gaHitManager::Instance().GetTopmostMouseHitAt(x, y); e; e = e->GetParent()) {
        if (e == &entity) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Topic 7 with the hero standing before the Elder, where a player stops to
// talk to him: the ghosts notice him and chase him towards the Elder, yet the
// Elder's figure stays his own, and a click on it (the press in the move's
// frame) starts his talk, with no arrow loosed at a ghost.
TEST(E2EHunting, AClickOnTheElderAmongTheGhostsTalksToHim)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks  = 3000;
    auto picture = [&game](int tick, const char* name) { game.m_screenshotsAt.push_back({tick, name}); };

    bool     ghostsCame = false, arrowLoosed = false, talked = false;
    int      probes = 0;
    std::vector<std::string> stolen;
    std::vector<int32_t>     hitPointsBefore, hitPointsAfter;
    const auto hitPoints = [] {
        std::vector<int32_t> points;
        for (const CAnimalEntity* ghost : ForestGhosts()) {
            int32_t current = 0, maximum = 0;
            ghost->GetHitPoints(current, maximum, false);
            points.push_back(current);
        }
        return points;
    };

    tSteps run;
    run.steps = {
        {"the hero by the Elder, the ghosts about",
         [&](int tick, int t) {
             CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 100.0f);
             const CEntity* elder = Entity("Elder");
             if (t == 0) {
                 CAIPlayerCharacter::GetLiveInstance()->SetPosition(LevelPoint(*elder) + CVector2(0.0f, 55.0f));
             }
             const std::vector<CAnimalEntity*> ghosts = ForestGhosts();
             int near = 0;
             for (const CAnimalEntity* ghost : ghosts) {
                 near += ghost->IsVisibleGlobal() && Length(LevelPoint(*ghost) - LevelPoint(*elder)) < 110.0f;
             }
             if (ghosts.size() == 2 && near >= 1) {
                 ghostsCame = true;
                 picture(tick + 1, "hunting-elder-ghosts.png");
                 return true;
             }
             return t > 1200;
         }},
        {"the Elder's figure watched while the ghosts roam",
         [&](int, int t) {
             const CEntity* elder = Entity("Elder");
             // From when the view has followed the hero there and stands.
             if (t >= 60 && t % 5 == 0) {
                 const CMatrix& m = elder->GetGlobalMatrix();
                 for (const float lift : {5.0f, 25.0f, 50.0f, 80.0f, 105.0f}) {
                     ++probes;
                     if (!AnswersFor(*elder, m.m[3][0], m.m[3][1] - lift)) {
                         const CEntity* top = gaHitManager::Instance().GetTopmostMouseHitAt(m.m[3][0], m.m[3][1] - lift);
                         stolen.push_back(std::to_string(lift) + " up at t " + std::to_string(t) + ": " +
                                          (top ? top->GetName() : std::string("nothing")));
                     }
                 }
             }
             return t >= 660;
         }},
        {"the Elder clicked",
         [&](int tick, int t) {
             CEntity* elder = Entity("Elder");
             if (t == 0) {
                 hitPointsBefore = hitPoints();
                 PointAbove(game, *elder, 40.0f);
                 game.ClickLeft();
             }
             arrowLoosed = arrowLoosed || FlyingArrow() != nullptr;
             std::string mark;
             CBroker::Instance().GetStringSubParameter("View\\Exclamations\\Elder", mark);
             talked = t > 0 && (CSAP_Dialog::GetLiveInstance() != nullptr || mark == "Red");
             if (talked) {
                 hitPointsAfter = hitPoints();
                 picture(tick + 1, "hunting-elder-talks.png");
             }
             return talked || t > 900;
         }},
    };
    ASSERT_EQ(PlayStepsInTopic(game, run, 7), 0);

    EXPECT_TRUE(run.Done()) << "stuck at: " << run.Stuck();
    EXPECT_TRUE(ghostsCame) << "the ghosts came out to the hero by the Elder";
    EXPECT_GT(probes, 500);
    EXPECT_TRUE(stolen.empty()) << ::testing::PrintToString(stolen);
    EXPECT_TRUE(talked) << "the click on the Elder started his talk";
    EXPECT_FALSE(arrowLoosed) << "no arrow at a ghost";
    EXPECT_EQ(hitPointsAfter, hitPointsBefore) << "no ghost was hit";
}

namespace
{

// A pixel of a boar's hide: brown, redder than green, greener than blue;
// the meadow's grass and hedges are green, its stones grey.
bool Hide(uint32_t argb)
{
    const int r = int(argb >> 16 & 0xFF), g = int(argb >> 8 & 0xFF), b = int(argb & 0xFF);
    return r > 30 && r > g + 10 && g > b + 4;
}

// Points of the boar's body as the last frame drew it, where a person taps
// it: hide with hide two pixels round, inside its picture's square (64 x 64
// above its feet): its topmost, lowest, leftmost and rightmost such points
// (head, feet, snout and rump) and one in the middle.
std::vector<CVector2> PointsOnTheDrawnBoar(const CGameHarness& game, const CEntity& boar)
{
    const CMatrix& m = boar.GetGlobalMatrix();
    const int      feetX = int(m.m[3][0]), feetY = int(m.m[3][1]);
    const int      w = int(game.m_iFrameWidth), h = int(game.m_iFrameHeight);
    const auto hideAt = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && Hide(game.m_lastFrame[size_t(y) * size_t(w) + size_t(x)]);
    };
    std::vector<CVector2> body;
    for (int y = feetY - 60; y < feetY + 4; ++y) {
        for (int x = feetX - 32; x < feetX + 32; ++x) {
            if (hideAt(x, y) && hideAt(x - 2, y) && hideAt(x + 2, y) && hideAt(x, y - 2) && hideAt(x, y + 2)) {
                body.emplace_back(float(x), float(y));
            }
        }
    }
    if (body.empty()) {
        return body;
    }
    const auto extreme = [&](auto better) { return *std::min_element(body.begin(), body.end(), better); };
    return {extreme([](const CVector2& a, const CVector2& b) { return a.y < b.y; }),
            extreme([](const CVector2& a, const CVector2& b) { return a.y > b.y; }),
            extreme([](const CVector2& a, const CVector2& b) { return a.x < b.x; }),
            extreme([](const CVector2& a, const CVector2& b) { return a.x > b.x; }), body[body.size() / 2]};
}

}  // namespace

// Topic 6's boars hunted as a person does, by the mouse alone: every tap on a
// point of a drawn boar's body is the boar's (with no arrows left the hero
// says so and stays; a tap that missed would walk him on), and with arrows a
// tap from out of the bow's reach walks him into it and shoots before the
// boar notices him; clicked again after each hit, it dies without a bite.
TEST(E2EHunting, ABoarIsHuntedByTapsOnItsPicture)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks  = 7000;
    auto picture = [&game](int tick, const char* name) { game.m_screenshotsAt.push_back({tick, name}); };

    const CVector2 start = CLevel::CollisionCellToWorld(CollisionCell{471, 478});
    std::string    needArrows;
    std::vector<std::string> missed;
    int  taps = 0, shots = 0, bites = 0;
    bool killed = false, firstShotBeforeNotice = false, shotSeen = false;
    CAnimalEntity* boar = nullptr;
    CVector2       heroBefore;
    float          energy = 0.0f;
    std::vector<CVector2> points;
    size_t next = 0;
    int    tappedAt = -1;
    std::string trail;   // the boar's state and hit points every 500 ticks of the hunt

    // Settled: a boar digging or watching in its zone, the hero standing.
    const auto settled = [&](CAnimalEntity* animal) {
        const auto* component = animal ? dynamic_cast<CAIBoar*>(animal->GetPhysicsAI()) : nullptr;
        const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
        return component && (component->eState == CAIBoar::BOAR_DIG || component->eState == CAIBoar::BOAR_WATCH) &&
               !hero->IsMoving() && !hero->IsShooting();
    };

    tSteps run;
    run.steps = {
        BoarsOut(true,
                 [&] {
                     CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 100.0f);
                     CAIPlayerCharacter::GetLiveInstance()->SetPosition(start);
                     needArrows = CLocalisation::Instance().Translate("pop_needarrows");
                     game.m_bReadEveryFrame = true;
                 }),
        {"taps on a drawn boar with no arrows",
         [&](int tick, int t) {
             CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
             if (t < 60) {
                 return false;
             }
             if (!boar) {
                 boar = LiveAnimal("Topic6_Boars");
                 return t > 1500;
             }
             // Each tap: the points as the last frame drew the boar, one
             // tapped (the press in the move's frame), its answer read 20
             // ticks on.
             const int phase = (t - 60) % 30;
             if (phase == 0) {
                 points = settled(boar) ? PointsOnTheDrawnBoar(game, *boar) : std::vector<CVector2>();
                 if (points.empty()) {
                     return t > 1500;
                 }
                 tappedAt = t;
                 const CVector2 p = points[next % points.size()];
                 heroBefore = hero->GetGroundPosition();
                 game.m_pReplay->MoveMouseTo(int(p.x), int(p.y));
                 game.ClickLeft();
                 ++taps;
                 if (taps == 1) {
                     picture(tick + 2, "hunting-boar-tap.png");
                 }
                 return false;
             }
             if (t == tappedAt + 20) {
                 const CVector2 p = points[next % points.size()];
                 ++next;
                 if (hero->IsMoving() || Length(hero->GetGroundPosition() - heroBefore) > 1.0f || !TextShown(needArrows)) {
                     missed.push_back("(" + std::to_string(int(p.x)) + ", " + std::to_string(int(p.y)) + ")");
                     hero->SetPosition(start);
                 }
             }
             return taps >= 10 && phase == 29;
         }},
        {"hunted with arrows by taps",
         [&](int tick, int t) {
             CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
             auto* component = boar ? dynamic_cast<CAIBoar*>(boar->GetPhysicsAI()) : nullptr;
             if (t == 0) {
                 CInventoryManager::Instance().AddItemToInventory("Arrows", 10, false, false);
                 energy = GetPlayerEnergy();
             }
             if (GetPlayerEnergy() < energy - 5.0f) {
                 ++bites;
             }
             energy = GetPlayerEnergy();
             // Dead, it goes back to its pool with its hit points spent.
             if (!component || component->eState == CAIBoar::BOAR_DEAD || boar->iHitPoints <= 0) {
                 killed = true;
                 picture(tick + 1, "hunting-boar-killed.png");
                 return true;
             }
             if (hero->IsShooting() && !shotSeen) {
                 shotSeen = true;
                 ++shots;
                 if (shots == 1) {
                     firstShotBeforeNotice = component->eState < CAIBoar::BOAR_ALERT;
                     picture(tick + 1, "hunting-boar-shot.png");
                 }
             }
             shotSeen = hero->IsShooting();
             // A person taps the boar again once it stands still, and walks
             // towards it when it has run off the screen.
             if (t % 30 == 0 && settled(boar) && !hero->HasPendingWalk() && !FlyingArrow()) {
                 points = PointsOnTheDrawnBoar(game, *boar);
                 if (!points.empty()) {
                     const CVector2 p = points.back();
                     game.m_pReplay->MoveMouseTo(int(p.x), int(p.y));
                     game.ClickLeft();
                 } else if (t % 300 == 0) {
                     PointAtLevel(game, (hero->GetGroundPosition() + LevelPoint(*boar)) * 0.5f);
                     game.ClickLeft();
                 }
             }
             if (t % 500 == 0) {
                 trail += std::to_string(component->eState) + "/" + std::to_string(boar->iHitPoints) + " ";
             }
             return t > 4000;
         }},
    };
    ASSERT_EQ(PlayStepsInTopic(game, run, 6), 0);

    EXPECT_TRUE(run.Done()) << "stuck at: " << run.Stuck();
    EXPECT_GE(taps, 10);
    EXPECT_TRUE(missed.empty()) << "taps on the drawn boar that walked the hero: " << ::testing::PrintToString(missed);
    EXPECT_GE(shots, 1);
    EXPECT_TRUE(firstShotBeforeNotice) << "the walk into the bow's reach ends in a shot before the boar notices";
    EXPECT_TRUE(killed) << "hunted by taps alone; state/hit points on the way: " << trail;
    EXPECT_EQ(bites, 0) << "no bite on the way";
}

namespace
{

// The texts of the location plates showing.
std::vector<std::string> Plates()
{
    std::vector<std::string> texts;
    if (const CEntity* owner = Entity("Location Notifier")) {
        for (const CEntity* child = owner->GetFirstChild(); child; child = child->GetNext()) {
            texts.push_back(child->GetText());
        }
    }
    return texts;
}

// The living flying text that begins with `text`, or null.
const CEntity* FlyingTextStartingWith(const std::string& text)
{
    const gaEntityManager& entities = gaEntityManager::Instance();
    for (const auto* list : {&entities.GetActiveEntities(), &entities.GetPendingEntities()}) {
        for (const CEntity* entity : *list) {
            if (entity->GetName() == "Flying Text Message" && !entity->IsKilled() &&
                entity->GetText().compare(0, text.size(), text) == 0) {
                return entity;
            }
        }
    }
    return nullptr;
}

}  // namespace

// A hero who walks up to a boar with no arrows and little energy is bitten
// down, faints and wakes at the camp on the meadow he never left: the words
// of the faint stand above him long enough to read them, and no location
// plate comes up over them.
TEST(E2EHunting, AFaintIsToldAboveTheHeroWithNoPlateOverIt)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks  = 5000;
    auto picture = [&game](int tick, const char* name) { game.m_screenshotsAt.push_back({tick, name}); };

    const CVector2 start = CLevel::CollisionCellToWorld(CollisionCell{471, 478});
    std::string    fainted;
    CAnimalEntity* boar = nullptr;
    int  faintLocation = -1, wokeLocation = -1, readable = 0, shownAt = -1;
    std::vector<std::string> platesAtFaint, platesSeen;

    tSteps run;
    run.steps = {
        BoarsOut(false,
                 [&] {
                     CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 100.0f);
                     CAIPlayerCharacter::GetLiveInstance()->SetPosition(start);
                     fainted = CLocalisation::Instance().Translate("pop_dead");
                 }),
        {"walked up to the boar until it bit him down",
         [&](int tick, int t) {
             CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
             if (hero->IsFallingOrDead()) {
                 faintLocation = hero->GetCurrentLocation();
                 platesAtFaint = Plates();
                 picture(tick + 1, "hunting-faint-falls.png");
                 return true;
             }
             // The plate of the meadow gone before he nears the boar.
             if (t < 300 || !Plates().empty()) {
                 return t > 2500 ? (ADD_FAILURE() << "a plate stays", true) : false;
             }
             if (!boar) {
                 boar = LiveAnimal("Topic6_Boars");
                 CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 4.0f);
                 return t > 2500;
             }
             if (t % 120 == 0 && !hero->IsMoving()) {
                 PointAtLevel(game, LevelPoint(*boar) + CVector2(-30.0f, 20.0f));
                 game.ClickLeft();
             }
             return t > 2500 ? (ADD_FAILURE() << "never bitten down", true) : false;
         }},
        {"woke at the camp with the words over him",
         [&](int tick, int t) {
             const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
             for (const std::string& plate : Plates()) {
                 if (std::find(platesAtFaint.begin(), platesAtFaint.end(), plate) == platesAtFaint.end() &&
                     std::find(platesSeen.begin(), platesSeen.end(), plate) == platesSeen.end()) {
                     platesSeen.push_back(plate);
                 }
             }
             const CEntity* words = FlyingTextStartingWith(fainted);
             if (words && shownAt < 0) {
                 shownAt     = t;
                 wokeLocation = hero->GetCurrentLocation();
                 picture(tick + 1, "hunting-faint-words.png");
                 picture(tick + 120, "hunting-faint-words-later.png");
             }
             if (words && words->GetAlpha() >= 0xC0) {
                 ++readable;
             }
             return (shownAt >= 0 && !words && t > shownAt + 300) || t > 3000;
         }},
    };
    ASSERT_EQ(PlayStepsInTopic(game, run, 6), 0);

    EXPECT_TRUE(run.Done()) << "stuck at: " << run.Stuck();
    EXPECT_GE(shownAt, 0) << "the faint's words were shown";
    EXPECT_EQ(faintLocation, wokeLocation) << "fainted and woke on the same location";
    // Two and a half seconds at 60 ticks a second, (nearly) fully drawn.
    EXPECT_GE(readable, 150) << "ticks the faint's words stood readable";
    EXPECT_TRUE(platesSeen.empty()) << "plates over the waking hero: " << ::testing::PrintToString(platesSeen);
}

namespace
{

int LiveCrabs()
{
    int live = 0;
    const CAnimalsZone* zone = AnimalZone("ShoreCrabs");
    for (const CAnimalsZone::tAnimal& animal : zone ? zone->animals : std::vector<CAnimalsZone::tAnimal>()) {
        const CEntity* entity = gaEntityManager::Instance().GetHitableEntityByID(animal.iCreatedEntityID);
        live += entity && entity->IsVisibleGlobal() ? 1 : 0;
    }
    return live;
}

// Topic 6's crabs scared into hiding by a hero walking among them are out on
// the shore again after his next talk with Bran, however soon after the
// hiding he talks: the talk that gives the task when he scared them first,
// the one that finds him without the meat (whose words say so) when he
// scared them on the task.
void ScaredCrabsAreBackAfterTheTalk(bool scaredBeforeTheTask)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks  = 9000;
    auto picture = [&game](int tick, const char* name) { game.m_screenshotsAt.push_back({tick, name}); };

    const CVector2 shore = CLevel::CollisionCellToWorld(CollisionCell{505, 512}) - CVector2(90.0f, 30.0f);
    int  crabsAtFirst = -1, crabsBack = -1, dialogClickAt = -1;
    bool allHidden = false, told = false;
    int  walks = 0;

    // Bran clicked from beside him, his lines clicked through.
    const auto talkToBran = [&](int tick, int t) {
        CEntity* bran = Entity("Bran");
        if (t == 0) {
            CAIPlayerCharacter::GetLiveInstance()->SetPosition(LevelPoint(*bran) + CVector2(60.0f, 60.0f));
        }
        if (t == 30) {
            PointAbove(game, *bran, 40.0f);
            game.ClickLeft();
        }
        if (const CSAP_Dialog* dialog = CSAP_Dialog::GetLiveInstance()) {
            for (const CSAP_Dialog::tDialogLine& line : dialog->GetLines()) {
                told = told || line.sText.find("crabs are out") != std::string::npos;
            }
            if (t % 40 == 39) {
                game.m_pReplay->MouseButton(0, true);
                dialogClickAt = tick + 1;
            }
        }
        if (tick == dialogClickAt) {
            game.m_pReplay->MouseButton(0, false);
        }
        return (t > 90 && !CSAP_Dialog::GetLiveInstance() && !IsMovieModeOn()) || t > 1500;
    };

    tSteps run;
    run.steps = {
        {"start",
         [&](int, int) {
             TestWorldsBag();
             CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 100.0f);
             return true;
         }},
        {"Bran gives the task", talkToBran},
        {"to the shore",
         [&](int tick, int t) {
             if (t == 0) {
                 CAIPlayerCharacter::GetLiveInstance()->SetPosition(shore);
             }
             crabsAtFirst = LiveCrabs();
             if (t > 60 && crabsAtFirst >= 4) {
                 picture(tick + 1, "hunting-crabs-out.png");
                 return true;
             }
             return t > 600;
         }},
        {"the crabs scared into hiding",
         [&](int tick, int t) {
             // Walks across the crabs' stretch of sand and back, by clicks.
             if (t % 150 == 0) {
                 const CollisionCell cells[] = {{505, 497}, {505, 507}, {508, 502}, {505, 512}};
                 PointAtLevel(game, CLevel::CollisionCellToWorld(cells[walks++ % 4]));
                 game.ClickLeft();
             }
             CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 100.0f);
             allHidden = LiveCrabs() == 0;
             if (allHidden) {
                 picture(tick + 1, "hunting-crabs-hidden.png");
             }
             return allHidden || t > 4000;
         }},
        // Straight on to Bran, as a hero running there does: his talk comes
        // within seconds of the last crab's hiding.
        {scaredBeforeTheTask ? "Bran gives the task" : "back to Bran without the meat", talkToBran},
        {"the crabs back on the shore",
         [&](int tick, int t) {
             if (t == 0) {
                 CAIPlayerCharacter::GetLiveInstance()->SetPosition(shore);
             }
             crabsBack = LiveCrabs();
             if (t > 60 && crabsBack >= 4) {
                 picture(tick + 1, "hunting-crabs-back.png");
                 return true;
             }
             return t > 600;
         }},
    };
    if (scaredBeforeTheTask) {
        run.steps.erase(run.steps.begin() + 1);
    }
    ASSERT_EQ(PlayStepsInTopic(game, run, 6), 0);

    EXPECT_TRUE(run.Done()) << "stuck at: " << run.Stuck();
    EXPECT_GE(crabsAtFirst, 4);
    EXPECT_TRUE(allHidden) << "the hero walking among them sends every crab into hiding";
    EXPECT_EQ(crabsBack, 5) << "the crabs are out again after the talk with Bran";
    EXPECT_TRUE(told || scaredBeforeTheTask) << "Bran says the crabs are out again";
}

}  // namespace

TEST(E2EHunting, ScaredCrabsAreBackAfterTheWayToBran) { ScaredCrabsAreBackAfterTheTalk(false); }

TEST(E2EHunting, CrabsScaredBeforeTheTaskAreBackAfterBranGivesIt) { ScaredCrabsAreBackAfterTheTalk(true); }

// A boar biting the hero stands right beside him, its picture by his: a
// tap on any point of its drawn body away from the hero's own figure is the
// boar's, the pointer shows the hunting cursor there, and the hero draws the
// bow at once where he stands (a tap that missed it would walk him on
// towards the boar under its bites).
TEST(E2EHunting, ABoarBitingTheHeroIsShotByATapOnIt)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks  = 5000;
    auto picture = [&game](int tick, const char* name) { game.m_screenshotsAt.push_back({tick, name}); };

    CAnimalEntity* boar = nullptr;
    int  taps = 0, tappedAt = -1000, stillFor = 0;
    CVector2 heroBefore, tapped, lastFeet;
    std::vector<std::string> missed;
    int  aimed = 0;   // taps after which the pointer showed the hunting cursor

    tSteps run;
    run.steps = {
        BoarsOut(true, [&] { game.m_bReadEveryFrame = true; }),
        {"taps on a boar biting the hero",
         [&](int tick, int t) {
             CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
             // He stands the bites and never runs out of arrows; the boar
             // stands every arrow, so it keeps biting him.
             CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 100.0f);
             if (CInventoryManager::Instance().GetInventoryItemAmount("Arrows") < 5) {
                 CInventoryManager::Instance().AddItemToInventory("Arrows", 5, false, false);
             }
             if (!boar) {
                 boar = LiveAnimal("Topic6_Boars");
                 if (boar) {
                     hero->SetPosition(LevelPoint(*boar) + CVector2(30.0f, 0.0f));
                 }
                 return t > 1500 ? (ADD_FAILURE() << "no boar came out", true) : false;
             }
             auto* component = dynamic_cast<CAIBoar*>(boar->GetPhysicsAI());
             if (!component) {
                 return ADD_FAILURE() << "the boar went", true;
             }
             boar->iHitPoints = 30;
             const CMatrix& m = boar->GetGlobalMatrix();
             const CVector2 feet(m.m[3][0], m.m[3][1]);
             stillFor = Length(feet - lastFeet) < 0.5f ? stillFor + 1 : 0;
             lastFeet = feet;
             if (t == tappedAt + 2) {
                 const CEntity* cursor = Entity("WorldCursor");
                 const CEntity* ring = cursor ? cursor->GetChildByName("Hunt") : nullptr;
                 aimed += ring && ring->IsVisibleGlobal() && ring->GetModel() ? 1 : 0;
             }
             if (t == tappedAt + 3) {
                 if (!hero->IsShooting() || Length(hero->GetGroundPosition() - heroBefore) > 1.0f) {
                     missed.push_back("(" + std::to_string(int(tapped.x)) + ", " + std::to_string(int(tapped.y)) + ")");
                 }
             }
             // A tap once the last frame drew the boar where it stands, biting
             // or about to charge again, and the bite's red flash has gone
             // (red grass reads as hide): its hide away from the hero's
             // figure (whose bag and boots are brown too), the press in the
             // move's frame.
             const bool beside = component->eState == CAIBoar::BOAR_ATTACK || component->eState == CAIBoar::BOAR_ALERT;
             if (beside && stillFor >= 4 && t >= tappedAt + 30 && !hero->IsShooting() &&
                 !Entity("FullScreenSaturateRed")) {
                 const CMatrix& h = hero->GetOwner()->GetGlobalMatrix();
                 std::vector<CVector2> points;
                 for (const CVector2& p : PointsOnTheDrawnBoar(game, *boar)) {
                     if (std::fabs(p.x - h.m[3][0]) > 14.0f || p.y > h.m[3][1] + 2.0f) {
                         points.push_back(p);
                     }
                 }
                 if (!points.empty()) {
                     tapped = points[size_t(taps) % points.size()];
                     heroBefore = hero->GetGroundPosition();
                     game.m_pReplay->MoveMouseTo(int(tapped.x), int(tapped.y));
                     game.ClickLeft();
                     tappedAt = t;
                     if (++taps == 1) {
                         picture(tick + 2, "hunting-biting-boar-tap.png");
                     }
                 }
             }
             // A boar that went back to its digging is walked up to again.
             if (component->eState <= CAIBoar::BOAR_RUN_AWAY && t >= tappedAt + 60 && t % 200 == 0) {
                 hero->SetPosition(LevelPoint(*boar) + CVector2(30.0f, 0.0f));
             }
             return (taps >= 8 && t >= tappedAt + 3) || t > 4000;
         }},
    };
    ASSERT_EQ(PlayStepsInTopic(game, run, 6), 0);

    EXPECT_TRUE(run.Done()) << "stuck at: " << run.Stuck();
    EXPECT_GE(taps, 8);
    EXPECT_TRUE(missed.empty()) << "taps on the biting boar that did not draw the bow: "
                                << ::testing::PrintToString(missed);
    EXPECT_EQ(aimed, taps) << "the pointer over the boar shows the hunting cursor";
}
