// Stage 1 of the play-through: a new player from the intro, topic 1 (Tobin's
// apples), topic 2 (the seedbed's carrot), topic 3 begun (Tobin's arrows),
// then the pause menu's way back to the main menu.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Source/GameManager/gaGameManager.h"
#include "Source/Informers/MovieMode.h"
#include "Source/InteractiveObjects/CAISeedbed.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/TasksManager/CTasksManager.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CFrontendManager.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/E2EGameSteps.h"
#include "tests/e2e/playthrough/CPlayer.h"
#include "tests/e2e/playthrough/Menus.h"
#include "tests/e2e/playthrough/PlayState.h"
#include "tests/e2e/playthrough/Stages.h"

namespace {

const char* const kSeedbed = "Seedbed (DragNDrop Target)";
const CVector2    kSeedbedPoint(-150.0f, 25.0f);

int32_t Amount(const char* item) { return CInventoryManager::Instance().GetInventoryItemAmount(item); }
bool    HasTool(const char* tool) { return CInventoryManager::Instance().IsToolAvailable(tool); }
int32_t Topic() { return gaGameManager::Instance().iCurrentTopic; }
bool    TaskTaken(const char* npc) { return CTasksManager::Instance().HasTaskForNPC(npc) != nullptr; }
bool    TaskDone(const char* npc) { return CTasksManager::Instance().IsTaskCompletedForNPC(npc); }

const CAISeedbed* Seedbed()
{
    const CEntity* entity = Entity(kSeedbed);
    for (C_AI* component : entity ? entity->GetSuffixAIs() : std::vector<C_AI*>()) {
        if (auto* bed = dynamic_cast<CAISeedbed*>(component)) {
            return bed;
        }
    }
    return nullptr;
}

bool BedIn(int32_t state)
{
    const CAISeedbed* bed = Seedbed();
    return bed && bed->eSeedbedState == state;
}

// The bed's picture shown now: its soil, its hole or its plant.
bool ClickSeedbed(CPlayer& player)
{
    const CEntity* owner = Entity(kSeedbed);
    if (!owner) {
        return false;
    }
    for (const CEntity* part = owner->GetFirstChild(); part; part = part->GetNext()) {
        if (part->GetModel() && part->IsVisible() && player.ClickOn(part)) {
            return true;
        }
    }
    return player.ClickEntity(kSeedbed);
}

// Every 40 ticks while the hero stands, a click on the bed; from afar (a
// ghost straying from its forest chases him off, trees may hide the bed), a
// click towards it first.
void ClickTheBed(CPlayer& p, int t)
{
    if (!p.Idle() || !HeroIdle() || t % 40 != 0) {
        return;
    }
    const CVector2 hero = CPlayer::Hero();
    if (std::hypot(hero.x - kSeedbedPoint.x, hero.y - kSeedbedPoint.y) > 120.0f || !ClickSeedbed(p)) {
        ClickToward(p, kSeedbedPoint);
    }
}

// Clicks the bed until it has reached `state`.
void WorkTheBed(CPlayer& player, const std::string& name, int32_t state, int limit = 2000)
{
    player.Step(
        name,
        ClickTheBed,
        [state](CPlayer&) { return BedIn(state) && HeroIdle(); }, limit);
}

void Topic1(CPlayer& player)
{
    player.Shot("playthrough-1-start.png");
    player.Expect("topic 1 starts with an empty bag and no task", [](CPlayer&) {
        return Topic() == 1 && HasTool("Bag") && !HasTool("Spade") && Amount("Apple") == 0 && !TaskTaken("Tobin");
    });
    TalkTo(player, "Tobin");
    player.Expect("Tobin's talk leaves his apples on the task bar",
                  [](CPlayer&) { return TaskTaken("Tobin") && !TaskDone("Tobin"); });
    player.Shot("playthrough-1-task.png");
    PickUp(player, "Apple1", CVector2(-100.0f, -100.0f));
    PickUp(player, "Apple2", CVector2(-300.0f, -100.0f));
    player.Shot("playthrough-1-apples.png");
    PickUp(player, "Apple3", CVector2(-250.0f, 25.0f));
    player.Expect("three apples in the bag end Tobin's task",
                  [](CPlayer&) { return Amount("Apple") >= 3 && TaskDone("Tobin"); });
    TalkTo(player, "Tobin");
    player.Shot("playthrough-1-end.png");
    // The spade's pop-up comes first, then the next topic's card and its
    // lesson talk.
    WaitFor(player, "Tobin's gifts", [](CPlayer&) { return HasTool("Spade") && Topic() == 2 && !CPlayer::Talking(); });
    player.Expect("the apples went for the spade and two seeds", [](CPlayer&) {
        return Amount("Apple") == 0 && Amount("Seed") == 2 && HasTool("Spade");
    });
}

void Topic2(CPlayer& player)
{
    WaitFor(player, "the planting", [](CPlayer&) {
        return CInventoryManager::Instance().IsAbilityAvailable("Ability_Plant") && !CPlayer::Talking();
    });
    player.Shot("playthrough-2-start.png");
    TalkTo(player, "Tobin");
    player.Expect("Tobin's carrot is on the task bar", [](CPlayer&) { return TaskTaken("Tobin") && !TaskDone("Tobin"); });
    WorkTheBed(player, "dig the seedbed", CAISeedbed::BED_HOLE);
    // A balloon tells how to plant.
    player.Step(
        "the planting balloon", [](CPlayer&, int) {}, [](CPlayer&) { return CPlayer::Exists("BaloonHelp53 - PutSeed"); },
        600);
    Wait(player, "read the balloon", 20);
    player.Shot("playthrough-2-dug.png");
    player.Expect("the first dig turns up bait", [](CPlayer&) { return Amount("Bait") > 0; });
    WorkTheBed(player, "plant a seed", CAISeedbed::BED_SPROUT);
    player.Expect("one seed went in, one is left", [](CPlayer&) { return Amount("Seed") == 1; });
    player.Step(
        "the carrot grows", [](CPlayer&, int) {}, [](CPlayer&) { return BedIn(CAISeedbed::BED_RIPE); }, 2000);
    player.Shot("playthrough-2-ripe.png");
    player.Step(
        "pick the carrot",
        ClickTheBed,
        [](CPlayer&) { return Amount("Carrot") >= 1 && HeroIdle(); }, 1500);
    player.Expect("the carrot ends Tobin's task", [](CPlayer&) { return TaskDone("Tobin"); });
    TalkTo(player, "Tobin");
    WaitFor(player, "Tobin's axe", [](CPlayer&) { return HasTool("Axe") && !CPlayer::Talking(); });
    player.Shot("playthrough-2-end.png");
    player.Expect("the carrot went for the axe", [](CPlayer&) { return Amount("Carrot") == 0 && HasTool("Axe"); });
}

void Topic3Begun(CPlayer& player)
{
    WaitFor(player, "topic 3 begins", [](CPlayer&) { return Topic() == 3; });
    player.Shot("playthrough-3-start.png");
    TalkTo(player, "Tobin");
    player.Expect("Tobin's arrows are on the task bar", [](CPlayer&) { return TaskTaken("Tobin") && !TaskDone("Tobin"); });
    player.Shot("playthrough-3-task.png");
}

// The pause menu's way back to the main menu, which saves the game.
void BackToTheMainMenuSaved(CPlayer& player)
{
    BackToTheMainMenu(player);
    player.Shot("playthrough-3-main-menu.png");
    player.Expect("the saved profile holds topic 3", [](CPlayer& p) { return SavedTopic(p.Game()) == 3; });
}

}  // namespace

void PlayStage1(CPlayer& player, tPlayState& atStop)
{
    StartNewGame(player);
    // The opening scene: the hero walks in, Tobin greets him; the talk
    // moves on by clicks (and by itself where it waits for the glow).
    player.Step(
        "the opening talk", [](CPlayer&, int) {}, [](CPlayer&) { return CPlayer::Talking(); }, 2000);
    Wait(player, "Tobin's greeting shows", 20);
    player.Shot("playthrough-1-opening.png");
    player.Step(
        "the opening scene",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 40 == 39 && CPlayer::Talking()) {
                ReadOnInTalk(p);
            }
        },
        [](CPlayer&) { return !IsMovieModeOn() && !CPlayer::Talking(); }, 3000);
    Wait(player, "a look round", 30);
    Topic1(player);
    Topic2(player);
    Topic3Begun(player);
    CaptureAtStop(player, atStop);
    player.Expect("the hand-off: topic 3, the tools and a seed kept", [&atStop](CPlayer&) {
        return atStop.topic == 3 && atStop.tools.count("Spade") && atStop.tools.count("Axe") &&
               atStop.bag.count("Seed") && atStop.tasks.count("Tobin") && !atStop.tasks.at("Tobin");
    });
    BackToTheMainMenuSaved(player);
    player.CloseWindow();
}
