// Stage 4: topic 6 (a crab by the trap, a boar by the bow, the guard magic
// cast for Bran) and topic 7 (the Elder, the amulet from the swamp, the old
// gate, the amulet laid on the altar, the altar touched), the victory, the
// credits and the main menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Source/Creatures/CAICrab.h"
#include "Source/Informers/MovieMode.h"
#include "Source/InteractiveObjects/CAITrap.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/LevelTypes.h"
#include "Source/Magic/CMagicManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/TasksManager/CTasksManager.h"
#include "Source/Windows/CAIInventoryWindow.h"
#include "Source/Windows/CAITaskBar.h"
#include "Source/Zones/CAnimalsZone.h"
#include "Source/Zones/CZonesManager.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enEntityHitPoints.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/platform/input/KeyCodes.h"
#include "engine/xml/enXml.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/E2EGameSteps.h"
#include "tests/e2e/playthrough/CPlayer.h"
#include "tests/e2e/playthrough/PlayState.h"
#include "tests/e2e/playthrough/Stages.h"

namespace {

int Held(const char* item) { return CInventoryManager::Instance().GetInventoryItemAmount(item); }

// Captures the whole play state on each call and scans its story list, so the answer is always
// read fresh; an item counts only when its id text matches exactly.
bool InStory(const char* item)
{
    for (const std::string& id : tPlayState::Capture().story) {
        if (id == item) {
            return true;
        }
    }
    return false;
}

int Topic() { return CScenarioTopic::Instance().GetTopic(); }

// HasTaskForNPC returns a pointer here, so this is true while the inhabitant holds any task at
// all, finished or not; callers that need an open task also ask IsTaskCompletedForNPC.
bool TaskOf(const char* npc) { return CTasksManager::Instance().HasTaskForNPC(npc) != nullptr; }

// The zone's live animals that stand well inside the screen, nearest the
// hero first.
std::vector<CEntity*> AnimalsOnScreen(const char* zoneID)
{
    std::vector<CEntity*> found;
    // Zones are matched by the hashed id, so every animals zone is walked and only the one whose
    // sID equals hashstring(zoneID) contributes.
    for (CAnimalsZone* zone : CZonesManager::Instance().GetAnimalZones()) {
        if (zone->sID != hashstring(zoneID)) {
            continue;
        }
        for (const CAnimalsZone::tAnimal& animal : zone->animals) {
            // An animal whose entity no longer exists comes back null here and is skipped, along
            // with hidden and killed ones.
            CEntity* entity = gaEntityManager::Instance().GetHitableEntityByID(animal.iCreatedEntityID);
            if (!entity || !entity->IsVisibleGlobal() || entity->IsKilled()) {
                continue;
            }
            const CMatrix& m = entity->GetGlobalMatrix();
            // The animal's place is the translation row of its global matrix, tested against the
            // screen with a 120 margin.
            if (CPlayer::OnScreen(CVector2(m.m[3][0], m.m[3][1]), 120.0f)) {
                found.push_back(entity);
            }
        }
    }
    // The hero is converted to a screen point and measured against the same matrix translation
    // used by OnScreen, so both tests read that translation as a screen point.
    const CVector2 hero     = CPlayer::ToScreen(CPlayer::Hero());
    const auto     distance = [&hero](const CEntity* entity) {
        const CMatrix& m = entity->GetGlobalMatrix();
        return std::hypot(m.m[3][0] - hero.x, m.m[3][1] - hero.y);
    };
    // Nearest first: animals at 50 and 30 from the hero come back as the 30 one, then the 50 one.
    std::sort(found.begin(), found.end(),
              [&distance](const CEntity* a, const CEntity* b) { return distance(a) < distance(b); });
    return found;
}

int HitPoints(const CEntity& entity)
{
    // An entity without hit points counts as 0, so in the boar sort below it lands ahead of any
    // boar that still has points.
    const auto* points = dynamic_cast<const enEntityHitPoints*>(&entity);
    return points ? points->iHitPoints : 0;
}

// Turns a collision grid cell into a world point, so places on this level can be given as grid
// cells instead of world numbers.
CVector2 CellPoint(int column, int row) { return CLevel::CollisionCellToWorld(CollisionCell{column, row}); }

std::string ActiveDialog() { return CFrontendManager::Instance().GetActiveDialogID().str(); }

bool ControlShown(const char* id)
{
    const CAIFrontendControl* control = CFrontendManager::Instance().FindControl(hashstring(id), true);
    // A control counts as shown only when it has an owner entity and that owner is visible
    // globally; a control that is found but has no owner counts as hidden.
    return control && control->GetOwner() && control->GetOwner()->IsVisibleGlobal();
}

// The middle of an entity's picture on the screen.
CVector2 Middle(const CEntity& entity)
{
    const CBox& box = entity.GetWorldBB();
    // The middle of the world bounding box: a box from (100, 200) to (140, 260) gives (120, 230).
    // It serves as either end of a drag.
    return CVector2((box.vMin.x + box.vMax.x) * 0.5f, (box.vMin.y + box.vMax.y) * 0.5f);
}

// The open bag's story slot `n` (from 1), or null while the bag is shut.
const CEntity* StorySlot(int n)
{
    const CEntity* pane = gaEntityManager::Instance().GetEntityByName("Scenario Slots Window");
    // Null comes back when the pane is missing or hidden, or when the slot is missing or hidden,
    // so null doubles as the sign that the bag is shut.
    const CEntity* slot = pane && pane->IsVisibleGlobal() ? pane->GetChildByName("Slot" + std::to_string(n)) : nullptr;
    return slot && slot->IsVisibleGlobal() ? slot : nullptr;
}

// With no energy value in the broker this reads as 100, which already meets every threshold
// EatIfTired asks for.
float Energy() { return CBroker::Instance().GetFloatSubParameterRet("Game\\fEnergy", 100.0f); }

// An item some inhabitant's task asks for.
bool Wanted(const std::string& item)
{
    const enXml* tasks = CBroker::Instance().FindNodeNoCreate("Game\\Tasks");
    // Walks every task node under Game\Tasks and each entry of its ItemsList; a task without an
    // ItemsList is passed over, and the first entry whose sName equals the item ends the search.
    for (const enXml* task = tasks ? tasks->GetFirstChild() : nullptr; task; task = task->GetNext()) {
        const enXml* list = task->FindChild(hashstring("ItemsList"));
        for (const enXml* entry = list ? list->GetFirstChild() : nullptr; entry; entry = entry->GetNext()) {
            std::string name;
            if (entry->GetStringAttribute(hashstring("sName"), name) && name == item) {
                return true;
            }
        }
    }
    return false;
}

// The bag's first slot (from 1) of something to eat that no task wants; 0
// when there is none.
int FoodSlotNumber()
{
    CInventoryManager& inventory = CInventoryManager::Instance();
    // Slots are numbered from 1 up to GetNumSlots inclusive, and the lowest slot that passes every
    // test wins.
    for (int32_t i = 1; i <= inventory.GetNumSlots(); ++i) {
        std::string id;
        int32_t     amount = 0;
        // The rfind at position 0 is a prefix test, so anything named "Magic Potion ..." is never
        // eaten, even if it is edible; an item some task asks for is kept as well.
        if (inventory.GetSlotItem(i, id, amount) && amount > 0 && !Wanted(id) && id.rfind("Magic Potion", 0) != 0 &&
            CAIInventoryWindow::GetMaxEatAmount(id) > 0) {
            return i;
        }
    }
    return 0;
}

// The open bag's slot holding something to eat, or null.
const CEntity* FoodSlot()
{
    const CEntity* pane = gaEntityManager::Instance().GetEntityByName("Slots Window");
    if (!pane || !pane->IsVisibleGlobal()) {
        return nullptr;
    }
    // The slot number comes from the inventory and the window child is looked up by name, so slot
    // 3 maps to the child "Slot3".
    const int slot = FoodSlotNumber();
    return slot > 0 ? pane->GetChildByName("Slot" + std::to_string(slot)) : nullptr;
}

// This reads only the inventory, so it holds true even while the bag window is shut.
bool HasFood() { return FoodSlotNumber() > 0; }

// A tired hero eats from the bag (a double click on the food) while he is
// low and has something; with nothing to eat he goes on as he is.
void EatIfTired(CPlayer& player, const std::string& when, float enough = 40.0f)
{
    // The action and the done test are two separate lambdas, each holding a copy of this pointer,
    // so both see one shared count of bites.
    auto eaten = std::make_shared<int>(0);
    player.Step(
        "a bite " + when,
        [eaten](CPlayer& p, int t) {
            if (!p.Idle() || t % 30 != 0) {
                return;
            }
            const CEntity* food = FoodSlot();
            // With the bag shut there is no food slot on screen, so the click opens the bag; the
            // bite itself comes on a later tick.
            if (!food) {
                p.ClickOn(gaEntityManager::Instance().GetEntityByName("HUDInventory"));
                return;
            }
            const CBox&    box = food->GetWorldBB();
            const CVector2 at((box.vMin.x + box.vMax.x) * 0.5f, (box.vMin.y + box.vMax.y) * 0.5f);
            p.Click(int(at.x), int(at.y));
            // A second click at the same point five ticks later turns the first one into the
            // double click that eats.
            p.After(5, [&p, at] { p.Click(int(at.x), int(at.y)); });
            ++*eaten;
        },
        [eaten, enough](CPlayer&) { return Energy() >= enough || !HasFood() || *eaten >= 8; }, 1200);
    player.Step(
        "the bag closed " + when,
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 60 == 0) {
                p.Key(KEY_ESCAPE);
            }
        },
        [](CPlayer&) {
            const CEntity* pane = gaEntityManager::Instance().GetEntityByName("Slots Window");
            // A pane that is missing counts as closed, just as a hidden one does.
            return !pane || !pane->IsVisibleGlobal();
        },
        600);
}

// ---- topic 6 ----

// South of the boars' meadow (north of the hero's start, below the walled
// pocket).
CVector2 BoarsMeadow() { return CellPoint(471, 470); }

// The bow: a boar of Bran's herd clicked (the hero walks into range and
// shoots) until one falls, its meat picked up.
void HuntABoar(CPlayer& player)
{
    WalkTo(player, "to Bran's boars", BoarsMeadow(), 60.0f);
    player.Step(
        "a boar shot until it falls, its meat taken",
        [](CPlayer& p, int t) {
            if (!p.Idle() || t % 30 != 0) {
                return;
            }
            // Meat lying on the ground is picked up before anything else is shot at.
            if (CEntity* meat = gaEntityManager::Instance().GetEntityByName("Boar Meat")) {
                p.ClickOn(meat);
                return;
            }
            const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
            // No new target is clicked while a shot is under way, so a flying arrow is not wasted
            // by a change of aim.
            if (hero && hero->IsShooting()) {
                return;
            }
            // The wounded boar first: the arrows are few.
            std::vector<CEntity*> boars = AnimalsOnScreen("Topic6_Boars");
            // The stable sort keeps the nearest-first order among boars with equal points: boars
            // with 3, 1 and 3 points at distances 10, 20 and 30 come out as the 1, then the 3 at
            // 10, then the 3 at 30.
            std::stable_sort(boars.begin(), boars.end(), [](const CEntity* a, const CEntity* b) {
                return HitPoints(*a) < HitPoints(*b);
            });
            if (!boars.empty()) {
                p.ClickOn(boars.front());
            } else if (t % 300 == 0) {
                ClickToward(p, BoarsMeadow());
            }
        },
        [](CPlayer&) { return Held("Boar Meat") > 0; }, 6000);
}

// The trap: dragged off the display's button onto the shore's sand south of
// the crabs (the hero carries it there and sets it down), then thrown at an
// eating crab; the caught crab is taken as meat.
void CatchACrab(CPlayer& player)
{
    const CVector2 sand = CellPoint(505, 512);
    // The hero stops 90 units to the west of the sand, and the trap is then dragged onto the sand
    // itself.
    WalkTo(player, "to the shore's sand", sand - CVector2(90.0f, 0.0f), 60.0f);
    Wait(player, "the view settles on the shore", 20);
    player.Step(
        "the trap dragged onto the sand",
        [sand](CPlayer& p, int t) {
            const CEntity* button = gaEntityManager::Instance().GetEntityByName("HUDTrap");
            // A drag is tried every 120 ticks while the trap button exists; the step ends once a
            // live trap reports TRAP_OPEN, meaning it was set down.
            if (!p.Idle() || t % 120 != 0 || !button) {
                return;
            }
            const CBox&    box = button->GetWorldBB();
            const CVector2 from((box.vMin.x + box.vMax.x) * 0.5f, (box.vMin.y + box.vMax.y) * 0.5f);
            Drag(p, from, CPlayer::ToScreen(sand));
        },
        [](CPlayer&) {
            const CAITrap* trap = CAITrap::GetLiveInstance();
            return trap && trap->eTrapState == CAITrap::TRAP_OPEN;
        },
        1500);
    player.Shot("playthrough-6-trap.png");
    player.Step(
        "a crab caught and taken",
        [](CPlayer& p, int t) {
            if (!p.Idle() || t % 40 != 0) {
                return;
            }
            const CAITrap* trap = CAITrap::GetLiveInstance();
            // A closed trap holds a caught crab, so it is clicked to take the crab before anything
            // else is done.
            if (trap && trap->eTrapState == CAITrap::TRAP_CLOSED) {
                p.ClickOn(trap->GetOwner());
                return;
            }
            // While a trap is in the air, the action waits and throws nothing more.
            if (CEntity* flying = gaEntityManager::Instance().GetEntityByName("Flying Trap"); flying) {
                return;
            }
            for (CEntity* crab : AnimalsOnScreen("ShoreCrabs")) {
                const auto* ai = dynamic_cast<const CAICrab*>(crab->GetPhysicsAI());
                // Only a crab in CRAB_EAT is a target; crabs in any other state are passed by.
                if (ai && ai->eCrabState == CAICrab::CRAB_EAT) {
                    p.ClickOn(crab);
                    return;
                }
            }
            // With no eating crab on screen, a click on a fixed cell every 400 ticks moves the
            // hero.
            if (t % 400 == 0) {
                p.ClickLevel(CellPoint(498, 489));
            }
        },
        [](CPlayer&) { return Held("Crab Meat") > 0; }, 6000);
}

void PlayTopic6(CPlayer& player)
{
    player.Shot("playthrough-6-start.png");
    player.Expect("Bran's meat task is on the bar", [](CPlayer&) {
        return Topic() == 6 && TaskOf("Bran") && !CTasksManager::Instance().IsTaskCompletedForNPC("Bran");
    });
    // The crab first, on the quiet shore; then, fed, the boars, whose bites
    // cost energy, and from them straight back to Bran. The way to the shore
    // passes the boars too: a tired hero eats first.
    EatIfTired(player, "before the shore", 60.0f);
    CatchACrab(player);
    EatIfTired(player, "before the hunt", 70.0f);
    HuntABoar(player);
    player.Shot("playthrough-6-boar-meat.png");
    // A hero bitten down to nothing drops part of his bag where he fell:
    // he picks it up again.
    player.Step(
        "both meats in hand",
        [](CPlayer& p, int t) {
            if (!p.Idle() || t % 45 != 0) {
                return;
            }
            // Meat that is already held, or that lies nowhere, is skipped. The first meat found on
            // the ground is handled, and the return after it leaves the other meat for a later
            // 45-tick pass.
            for (const char* meat : {"Crab Meat", "Boar Meat"}) {
                const CEntity* dropped = gaEntityManager::Instance().GetEntityByName(meat);
                if (Held(meat) > 0 || !dropped) {
                    continue;
                }
                const CMatrix& m = dropped->GetGlobalMatrix();
                if (CPlayer::OnScreen(CVector2(m.m[3][0], m.m[3][1]), 60.0f)) {
                    p.ClickOn(dropped);
                } else {
                    // The screen test uses the global matrix, but the walk target comes from the
                    // local matrix, measured against the hero's world place.
                    const CMatrix& local = dropped->GetMatrix();
                    const CVector2 hero  = CPlayer::Hero();
                    const CVector2 to(local.m[3][0], local.m[3][1]);
                    const float    d = std::hypot(to.x - hero.x, to.y - hero.y);
                    // A walk target is capped at 250 units from the hero: with the hero at (0, 0)
                    // and the meat at (600, 800), d is 1000 and the click goes to (150, 200).
                    p.ClickLevel(d > 250.0f ? CVector2(hero.x + (to.x - hero.x) * 250.0f / d,
                                                       hero.y + (to.y - hero.y) * 250.0f / d)
                                            : to);
                }
                return;
            }
        },
        [](CPlayer&) { return Held("Crab Meat") > 0 && Held("Boar Meat") > 0; }, 3000);
    player.Expect("both meats in the bag, Bran's task done", [](CPlayer&) {
        const bool ok = Held("Crab Meat") > 0 && Held("Boar Meat") > 0 &&
                        CTasksManager::Instance().IsTaskCompletedForNPC("Bran");
        if (!ok) {
            // On a mismatch the bag is written into the test failure before false is returned, so
            // the log shows what was held.
            ADD_FAILURE() << "bag: " << tPlayState::Capture().ToText();
        }
        return ok;
    });
    player.Shot("playthrough-6-meats.png");
    // East of the ghost forest, whose ghosts chase a hero passing close.
    WalkTo(player, "past the ghost forest", CellPoint(493, 499), 80.0f, 6000);
    WalkTo(player, "back to Bran", CVector2(-560.0f, 490.0f), 80.0f, 6000);
    TalkTo(player, "Bran");
    player.Shot("playthrough-6-new-magic.png");
    player.Step(
        "the new magic's window closed with Ok",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 60 == 30 && CPlayer::Exists("NewAbility Window")) {
                // A click at a fixed screen point, made only while the window exists; the step
                // ends once Ability_Magic_3 is known and the window is gone.
                p.Click(612, 530);
            }
        },
        [](CPlayer&) {
            return CInventoryManager::Instance().IsAbilityAvailable("Ability_Magic_3") &&
                   !CPlayer::Exists("NewAbility Window");
        },
        900);
    player.Expect("Bran took the meat and taught the guard", [](CPlayer&) {
        return Held("Crab Meat") == 0 && Held("Boar Meat") == 0 &&
               CInventoryManager::Instance().IsAbilityAvailable("Ability_Magic_3");
    });
    // His second task, asked for in the same talk: the protection cast
    // where he sees it, on the bar at once with no second talk to find.
    player.Expect("Bran's protection task on the bar", [](CPlayer&) {
        const CAITaskBar* bar = CAITaskBar::GetLiveInstance();
        return TaskOf("Bran") && !CTasksManager::Instance().IsTaskCompletedForNPC("Bran") && bar &&
               bar->GetCurrentTask() == "Bran";
    });
    // The potion comes from Gorm's shop in the stage before; without it the cast below has nothing
    // to be cast with.
    player.Expect("a guard potion to cast it with", [](CPlayer&) { return Held("Magic Potion 3") > 0; });
    player.Step(
        "the protection cast from the magic panel",
        [](CPlayer& p, int t) {
            const CEntity* button = gaEntityManager::Instance().GetEntityByName("HUDMagic3Button");
            // The button is clicked only while it is visible; the step ends when the magic manager
            // reports type 3 active.
            if (p.Idle() && t % 60 == 20 && button && button->IsVisibleGlobal()) {
                p.ClickOn(button);
            }
        },
        [](CPlayer&) { return CMagicManager::Instance().GetActiveMagicType() == 3; }, 600);
    player.Shot("playthrough-6-protection.png");
    // Bran is talked to again after the cast is seen, and topic 7 is expected to follow from that
    // talk.
    TalkTo(player, "Bran");
    player.Step(
        "topic 7 begins", [](CPlayer&, int) {}, [](CPlayer&) { return Topic() == 7 && Playing(); }, 1500);
    player.Shot("playthrough-6-end.png");
    // The last topic's start kept as a saved game of its own
    // ("playthrough/topic-7/user"), for playing topic 7 by hand.
    player.Step(
        "the profile saved at topic 7", [](CPlayer&, int) {}, [](CPlayer& p) { return SavedTopic(p.Game()) == 7; },
        4000);
    player.Expect("the game at topic 7's start left in playthrough/topic-7", [](CPlayer& p) {
        // The handoff is written from a fresh capture, and whether it was written decides the
        // expectation.
        return LeaveHandoff(p.Game(), "topic-7", tPlayState::Capture());
    });
}

// ---- topic 7 ----

// The bag opened, the amulet dragged from its story slot onto the altar.
void LayTheAmuletOnTheAltar(CPlayer& player)
{
    player.Step(
        "the bag opened",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 90 == 0) {
                p.ClickOn(gaEntityManager::Instance().GetEntityByName("HUDInventory"));
            }
        },
        [](CPlayer&) { return StorySlot(1) != nullptr; }, 600);
    Wait(player, "the bag opens", 40);
    player.Shot("playthrough-7-bag.png");
    player.Step(
        "the amulet dragged onto the altar",
        [](CPlayer& p, int t) {
            const CEntity* slot  = StorySlot(1);
            const CEntity* altar = Entity("Altar");
            if (p.Idle() && t % 90 == 0 && slot && altar) {
                // The drag always starts from story slot 1, so the amulet has to sit in the first
                // story slot.
                Drag(p, Middle(*slot), Middle(*altar));
            }
        },
        [](CPlayer&) { return !InStory("Amulet"); }, 900);
    player.Expect("Bran's errand done: the amulet left the bag", [](CPlayer&) { return !TaskOf("Bran"); });
    player.Shot("playthrough-7-amulet-laid.png");
    player.Step(
        "the bag closed",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 60 == 0) {
                p.Key(KEY_ESCAPE);
            }
        },
        [](CPlayer&) { return StorySlot(1) == nullptr; }, 600);
}

void PlayTopic7(CPlayer& player)
{
    // The title of the last topic is waited out before any click is made.
    Wait(player, "the last topic's title", 120);
    player.Shot("playthrough-7-start.png");
    EatIfTired(player, "before the last walk");
    // Before the Elder's talk he holds no task; his talk gives him one and adds the Portal entity,
    // as the next check expects.
    player.Expect("the Elder waits with the last task", [](CPlayer&) { return Topic() == 7 && !TaskOf("Elder"); });
    WalkTo(player, "to the Elder", CVector2(-550.0f, 290.0f), 80.0f);
    TalkTo(player, "Elder");
    player.Expect("the old gate is open and the altar is on the bar", [](CPlayer&) {
        return TaskOf("Elder") && CPlayer::Exists("Portal");
    });
    WalkTo(player, "back to Bran", CVector2(-600.0f, 500.0f), 80.0f);
    TalkTo(player, "Bran");
    player.Expect("Bran's amulet errand on the bar", [](CPlayer&) { return TaskOf("Bran"); });
    WalkTo(player, "into the swamp", CVector2(-1150.0f, 40.0f), 80.0f);
    player.Step(
        "the amulet picked up",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 90 == 0) {
                // The amulet is clicked by name every 90 ticks until it shows in the story list.
                p.ClickOn(Entity("Amulet"));
            }
        },
        [](CPlayer&) { return InStory("Amulet"); }, 1500);
    player.Shot("playthrough-7-amulet.png");
    WalkTo(player, "to the old gate", CVector2(-450.0f, 290.0f), 80.0f);
    player.Step(
        "through the gate into the walled pocket",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 200 == 0) {
                p.ClickOn(Entity("Portal"));
            }
        },
        [](CPlayer&) {
            const CVector2 hero = CPlayer::Hero();
            // Arrival means standing within 40 of (650, -275) with no movie running: a hero at
            // (680, -250) is 39.05 away and passes.
            return std::hypot(hero.x - 650.0f, hero.y + 275.0f) < 40.0f && !IsMovieModeOn();
        },
        1500);
    player.Shot("playthrough-7-pocket.png");
    LayTheAmuletOnTheAltar(player);
    player.Step(
        "the altar touched",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 200 == 0) {
                p.ClickOn(Entity("Altar"));
            }
        },
        [](CPlayer&) { return IsMovieModeOn(); }, 1200);
    player.Shot("playthrough-7-altar.png");
    player.Step(
        "the story ends: the victory and the credits", [](CPlayer&, int) {},
        [](CPlayer&) { return CPlayer::Exists("GameFinish"); }, 2000);
    Wait(player, "the fireworks", 200);
    player.Shot("playthrough-7-end.png");
    player.Expect("the saved profile is past the last topic", [](CPlayer& p) {
        const int32_t saved = SavedTopic(p.Game());
        // Topic 7 is the last, so a saved topic of 8 means the profile was saved after the story
        // ended.
        if (saved != 8) {
            ADD_FAILURE() << "saved topic " << saved;
        }
        return saved == 8;
    });
    Wait(player, "the credits roll", 400);
    player.Shot("playthrough-7-credits.png");
    player.Step(
        "a key back to the menus",
        [](CPlayer& p, int t) {
            // Space is pressed only while the finish screen exists, so no key reaches the menus
            // that follow it.
            if (p.Idle() && t % 120 == 0 && CPlayer::Exists("GameFinish")) {
                p.Key(KEY_SPACE);
            }
        },
        [](CPlayer&) { return !CPlayer::Exists("GameFinish") && CPlayer::Exists("StartUp"); }, 1000);
    player.Step(
        "past the splash to the main menu",
        [](CPlayer& p, int t) {
            // The corner is clicked once a minute's tick (t % 60 == 59) while another dialog is
            // active, and the clicks stop as soon as Main becomes the active one.
            if (p.Idle() && t % 60 == 59 && ActiveDialog() != "Main") {
                p.Click(20, 20);
            }
        },
        [](CPlayer&) { return ActiveDialog() == "Main"; }, 3000);
    // Main can be the active dialog before its Play control is visible, so the control is waited
    // for on its own.
    player.Step(
        "the main menu shows", [](CPlayer&, int) {}, [](CPlayer&) { return ControlShown("Play"); }, 600);
    Wait(player, "the main menu settles", 30);
    player.Shot("playthrough-7-main-menu.png");
}

}  // namespace

void PlayStage4(CPlayer& player, const tPlayState& before)
{
    // The stage starts from the saved game and compares it with the handoff state; topic 6 then
    // ends at topic 7's saved start, which topic 7 plays on from.
    ContinueAndCompare(player, before);
    PlayTopic6(player);
    PlayTopic7(player);
    player.CloseWindow();
}
