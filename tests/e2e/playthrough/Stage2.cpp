#include <cmath>
#include <memory>
#include <string>

#include "Source/GameManager/gaGameManager.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Level/LevelTypes.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Player/CAIPlayerFishing.h"
#include "Source/TasksManager/CTasksManager.h"
#include "Source/Windows/CAITaskBar.h"
#include "Source/Windows/CAIWorkshopWindow.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/E2EGameSteps.h"
#include "tests/e2e/playthrough/CPlayer.h"
#include "tests/e2e/playthrough/Menus.h"
#include "tests/e2e/playthrough/PlayState.h"
#include "tests/e2e/playthrough/Stages.h"

namespace {

bool RecipeListUp()
{
    const CEntity* window = Entity("RecipeList Window");
    return window && window->IsVisibleGlobal();
}

int Held(const char* item) { return CInventoryManager::Instance().GetInventoryItemAmount(item); }
int Topic() { return gaGameManager::Instance().iCurrentTopic; }

bool TaskFor(const char* npc) { return CTasksManager::Instance().HasTaskForNPC(npc); }
bool TaskDone(const char* npc) { return TaskFor(npc) && CTasksManager::Instance().IsTaskCompletedForNPC(npc); }

bool HeroBusy()
{
    const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    return !hero || hero->HasPendingWalk() || hero->IsMoving() || hero->IsPickingUp() || hero->IsLumbering();
}

bool WorkshopShown()
{
    const CAIWorkshopWindow* window = CAIWorkshopWindow::GetLiveInstance();
    return window && window->GetState() == Shown;
}

// Clicks a screen point every `every` ticks until `done`.
void ClickUntil(CPlayer& player, const std::string& name, int x, int y, CPlayer::tCheck done, int every = 40,
                int limit = 1200)
{
    player.Step(
        name,
        [x, y, every](CPlayer& p, int t) {
            if (p.Idle() && t % every == every - 1) {
                p.Click(x, y);
            }
        },
        std::move(done), limit);
}

// Clicks an object's picture every `every` ticks until `done` (the hero
// walks over and acts; a player clicks again when nothing happens).
void ClickObjectUntil(CPlayer& player, const std::string& name, const char* object, CPlayer::tCheck done,
                      int every = 150, int limit = 2400)
{
    const std::string what = object;
    player.Step(
        name,
        [what, every](CPlayer& p, int t) {
            if (p.Idle() && !HeroBusy() && t % every == 0) {
                p.ClickOn(ShownPicture(Entity(what.c_str())));
            }
        },
        std::move(done), limit);
}


// The pop-ups a gift opens, with their Close buttons on the screen.
const struct
{
    const char* window;
    int         x, y;
} kPopUps[] = {
    {"NewTool Window", 612, 530},
    {"NewAbility Window", 612, 530},
    {"NewCollectionItem Window", 512, 530},
    {"NewTrophy Window", 512, 530},
};

bool PopUpShown()
{
    for (const auto& popUp : kPopUps) {
        if (CPlayer::Exists(popUp.window)) {
            return true;
        }
    }
    return false;
}

// A player's answer to whatever the story puts in front of him: a talk
// clicked on, a pop-up closed. False when there was nothing to answer.
bool Answer(CPlayer& p)
{
    if (CPlayer::Talking()) {
        ReadOnInTalk(p);
        return true;
    }
    for (const auto& popUp : kPopUps) {
        if (CPlayer::Exists(popUp.window)) {
            p.Click(popUp.x, popUp.y);
            return true;
        }
    }
    return false;
}

// Talks and pop-ups answered until `done` holds with none left.
void AnswerUntil(CPlayer& player, const std::string& name, CPlayer::tCheck done, int limit = 3000)
{
    player.Step(
        name,
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 40 == 39) {
                Answer(p);
            }
        },
        [done](CPlayer& p) { return !CPlayer::Talking() && !PopUpShown() && done(p); }, limit);
}

// Clicks an inhabitant until his talk opens, then answers it all (the
// talk, the lines after it, the pop-ups of his gifts).
void TalkThrough(CPlayer& player, const char* npc, CPlayer::tCheck done)
{
    TalkTo(player, npc);
    AnswerUntil(player, std::string("after the talk with ") + npc, std::move(done));
}

bool TopicPlaying(int topic) { return Topic() == topic && Playing(); }

// ---- topic 3: arrows for Tobin ----

void ChopAndMakeArrows(CPlayer& player)
{
    // The workshop turns one lumber into ten arrows: one felled tree is
    // Tobin's ten.
    WalkTo(player, "to the dead tree", CVector2(40.0f, 20.0f), 60.0f);
    ClickObjectUntil(player, "fell the dead tree", "Dead Tree",
                     [](CPlayer&) { return CPlayer::Exists("Lumber") && !HeroBusy(); });
    player.Shot("playthrough-3-felled.png");
    ClickObjectUntil(player, "pick up the lumber", "Lumber",
                     [](CPlayer&) { return Held("Lumber") >= 1 && !HeroBusy(); }, 90);
    ClickObjectUntil(player, "open the workshop", "Workbench", [](CPlayer&) { return WorkshopShown(); });
    Wait(player, "the workshop opens", 20);
    player.Shot("playthrough-3-workshop.png");
    ClickUntil(player, "saw the lumber into arrows", 512, 444, [](CPlayer&) { return Held("Arrows") >= 10; });
    player.Shot("playthrough-3-arrows.png");
    ClickUntil(player, "close the workshop", 512, 584, [](CPlayer&) { return !CAIWorkshopWindow::GetLiveInstance(); });
    AnswerUntil(player, "the workshop's pop-ups", [](CPlayer&) { return true; });
}

// ---- topic 4: fishing for Mara ----

const CVector2 kPier(395.0f, 297.5f);          // the middle of the trigger "Pier", on the planks

bool IsFishingWater(const CVector2& point)
{
    CollisionCell cell;
    return CLevel::WorldToCollisionCell(point, cell, true) &&
           (CLevelManager::Instance().GetLevel().GetCollisionByte(cell) & kCollisionTypeMask) ==
               uint8_t(CollisionCellType::FishingWater);
}

// Where a player clicks to cast from where the hero stands, as one who
// looks at the water: the first direction (from straight down the screen
// round) whose deep water starts near and runs on, unbroken, past the
// float's reach and the slack a pulling fish takes, with a point of it on
// the open screen; `skip` passes over the first that served badly. False
// when the hero sees no such water.
bool CastPoint(CVector2& click, int skip)
{
    constexpr float kPi = 3.14159265f, kStep = 8.0f, kReach = 260.0f;
    const CVector2  hero = CPlayer::Hero();
    const auto      along = [&hero](const CVector2& direction, float d) {
        return CVector2(hero.x + direction.x * d, hero.y + direction.y * d);
    };
    for (int step = 0; step < 36; ++step) {
        const float    angle = kPi * 0.5f + (step % 2 ? -1.0f : 1.0f) * float((step + 1) / 2) * kPi / 18.0f;
        const CVector2 direction(std::cos(angle), std::sin(angle));
        float          shore = 0.0f;
        while (shore < 400.0f && !IsFishingWater(along(direction, shore))) {
            shore += kStep;
        }
        float run = shore;
        while (run < shore + kReach && IsFishingWater(along(direction, run))) {
            run += kStep;
        }
        if (shore >= 400.0f || run < shore + kReach || skip-- > 0) {
            continue;
        }
        for (float d = shore + kStep; d < shore + 120.0f; d += kStep) {
            const CVector2 screen = CPlayer::ToScreen(along(direction, d));
            if (screen.x > 140.0f && screen.x < 860.0f && screen.y > 120.0f && screen.y < 600.0f) {
                click = along(direction, d);
                return true;
            }
        }
    }
    return false;
}

// Casts until `fish` are in the bag or the bait is gone: a click on the
// deep water casts, a bite is reeled in by clicks paced to keep the line
// below its breaking point, a shark is let go. Chance decides what bites,
// so the step casts again until enough fish have come. A player casts again
// where a cast went well, and elsewhere when the float fell short of the
// deep water.
void FishUntil(CPlayer& player, const std::string& name, int fish)
{
    struct tCasting
    {
        CVector2 water;
        bool     chosen = false;
        bool     bitten = false;
        int      badCasts = 0;
        int      lastPhase = CAIPlayerFishing::PHASE_OFF;
    };
    auto casting = std::make_shared<tCasting>();
    player.Step(
        name,
        [casting](CPlayer& p, int t) {
            const CAIPlayerFishing* fishing = CAIPlayerFishing::GetLiveInstance();
            if (!fishing) {
                return;
            }
            tCasting& c     = *casting;
            const int phase = fishing->GetPhase();
            if (phase != c.lastPhase) {
                c.bitten = c.bitten || phase == CAIPlayerFishing::PHASE_FISH_PULLS;
                if (phase == CAIPlayerFishing::PHASE_LOST && !c.bitten) {
                    ++c.badCasts;
                    c.chosen = false;
                }
                if (phase == CAIPlayerFishing::PHASE_OFF) {
                    c.bitten = false;
                }
                c.lastPhase = phase;
            }
            if (!p.Idle()) {
                return;
            }
            if (phase == CAIPlayerFishing::PHASE_OFF && !HeroBusy() && t % 30 == 29) {
                c.chosen = c.chosen || CastPoint(c.water, c.badCasts);
                if (c.chosen) {
                    const CVector2 at = CPlayer::ToScreen(c.water);
                    p.Click(int(at.x), int(at.y));
                }
            } else if (phase == CAIPlayerFishing::PHASE_FISH_PULLS && !fishing->IsShark() &&
                       fishing->GetTension() <= 60.0f) {
                const CVector2 at = CPlayer::ToScreen(c.water);
                p.Click(int(at.x), int(at.y));
            }
        },
        [fish](CPlayer&) {
            const CAIPlayerFishing* fishing = CAIPlayerFishing::GetLiveInstance();
            return (Held("Fish") >= fish || Held("Bait") == 0) && fishing &&
                   fishing->GetPhase() == CAIPlayerFishing::PHASE_OFF;
        },
        12000);
}

// Out of bait before enough fish: back to Mara, who hands out more.
void MoreBaitIfOut(CPlayer& player, int fish)
{
    player.Step(
        "more bait from Mara",
        [](CPlayer& p, int t) {
            if (!p.Idle() || t % 40 != 39) {
                return;
            }
            if (!Answer(p) && !HeroBusy()) {
                p.ClickEntity("Mara");
            }
        },
        [fish](CPlayer&) {
            return !CPlayer::Talking() && (Held("Fish") >= fish || Held("Bait") > 0);
        },
        3000);
}

// Three rounds of casting at most, each with what bait Mara gives.
void Fish(CPlayer& player, int fish)
{
    for (int round = 1; round <= 3; ++round) {
        FishUntil(player, "fish, round " + std::to_string(round), fish);
        MoreBaitIfOut(player, fish);
    }
}

}  // namespace

void PlayStage2(CPlayer& player, const tPlayState& before, tPlayState& atStop)
{
    ContinueAndCompare(player, before);
    player.Shot("playthrough-3-continued.png");
    player.Expect("topic 3 goes on with Tobin's task open", [](CPlayer&) {
        return Topic() == 3 && TaskFor("Tobin") && !TaskDone("Tobin");
    });

    // Topic 3: the arrows, the bow.
    ChopAndMakeArrows(player);
    player.Expect("ten arrows in the bag, Tobin's task done", [](CPlayer&) {
        return Held("Arrows") >= 10 && TaskDone("Tobin");
    });
    TalkTo(player, "Tobin");
    player.Shot("playthrough-3-end.png");
    AnswerUntil(player, "topic 4 begins", [](CPlayer&) { return TopicPlaying(4); }, 6000);
    // The bow is the hero's once its pop-up's caption has flown to the display.
    AnswerUntil(player, "the bow for the arrows",
                [](CPlayer&) { return CInventoryManager::Instance().IsToolAvailable("Bow"); }, 1500);
    player.Expect("Tobin took his ten arrows", [](CPlayer&) { return Held("Arrows") < 10; });

    // Topic 4: Mara at the pier, her rod, three fish (two for her, one for
    // the soup of the next topic).
    Wait(player, "topic 4 settles", 30);
    player.Shot("playthrough-4-start.png");
    TalkThrough(player, "Mara", [](CPlayer&) { return true; });
    player.Expect("Mara's task on the bar", [](CPlayer&) { return TaskFor("Mara") && !TaskDone("Mara"); });
    WalkTo(player, "out on the pier", kPier, 20.0f);
    player.Shot("playthrough-4-pier.png");
    TalkThrough(player, "Mara", [](CPlayer&) {
        return CInventoryManager::Instance().IsToolAvailable("FishingRod") && Held("Bait") > 0;
    });
    player.Expect("Mara lent her rod and bait", [](CPlayer&) {
        return CInventoryManager::Instance().IsToolAvailable("FishingRod") && Held("Bait") >= 6;
    });
    // The fish are asked for in the talk that lends the rod: the bar shows
    // her task at once, with no second talk to find.
    player.Expect("Mara's fish task on the bar", [](CPlayer&) {
        const CAITaskBar* bar = CAITaskBar::GetLiveInstance();
        return TaskFor("Mara") && !TaskDone("Mara") && bar && bar->GetCurrentTask() == "Mara";
    });
    Fish(player, 3);
    player.Shot("playthrough-4-fish.png");
    player.Expect("three fish in the bag, Mara's task done", [](CPlayer&) {
        return Held("Fish") >= 3 && TaskDone("Mara");
    });
    TalkTo(player, "Mara");
    player.Shot("playthrough-4-end.png");
    AnswerUntil(player, "topic 5 begins", [](CPlayer&) { return TopicPlaying(5); }, 6000);
    player.Expect("the soup's recipe for two fish, one fish kept", [](CPlayer&) {
        return CInventoryManager::Instance().IsRecipeAvailable("Fish Soup Recipe") && Held("Fish") >= 1;
    });

    // The first recipe known, the tutorial opens the recipe list: read and
    // closed, as a player does.
    auto since = std::make_shared<int>(-1);
    player.Step(
        "the recipe list the tutorial opened, closed",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 40 == 20 && RecipeListUp()) {
                ClickPart(p, "RecipeList Window", "Close");
            }
        },
        [since](CPlayer& p) {
            if (*since < 0) {
                *since = p.CurrentTick();
            }
            return p.CurrentTick() - *since > 120 && !RecipeListUp();
        },
        1200);

    // Topic 5 begun: Mara's soup task taken.
    Wait(player, "topic 5 settles", 30);
    player.Shot("playthrough-5-start.png");
    TalkThrough(player, "Mara", [](CPlayer&) { return TaskFor("Mara"); });
    player.Expect("Mara's soup task on the bar", [](CPlayer&) { return TaskFor("Mara") && !TaskDone("Mara"); });
    player.Shot("playthrough-5-soup-task.png");
    // The autosave keeps the new topic in the profile, as a player trusts it to.
    player.Step(
        "the profile saves topic 5", [](CPlayer&, int) {},
        [](CPlayer& p) { return p.CurrentTick() % 30 == 0 && SavedTopic(p.Game()) == 5; }, 3000);
    CaptureAtStop(player, atStop);
    player.CloseWindow();
}
