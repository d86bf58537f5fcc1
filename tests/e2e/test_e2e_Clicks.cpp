// Where a click goes, played by replayed mouse at screen points. A press that
// comes in the same frame as the move lands on the menu button under it. In
// the game, presses over the display's controls and over open windows stay
// off the world (the hero does not walk): a talk's panel, the task bar's "?"
// (which shows its tooltip), the display's and the task bar's plates, the
// mini map, the Map button, the map itself and its Close (which closes it). One click on Gorm opens his shop and nothing in it.
// A pointer resting on the "?", on the Map button over the open map and on
// one of Gorm's goods shows its tooltip's text on top, where the player
// reads it.
// Keys during a talk stay with the talk: no display button under its panel
// holds the highlight that Space would press, and the menu stays shut; Escape
// opens the menu and closes it again. New game over a saved game asks first.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Source/Dialogs/CAIMessageBox.h"
#include "Source/Dialogs/CAIPauseDialog.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Windows/CAIShopWindow.h"
#include "Source/Windows/CAIWindow.h"
#include "Source/Windows/CWindowsManager.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enHitManager.h"
#include "engine/frontend/CAIButton.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CAIToolTipManager.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/platform/input/KeyCodes.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/E2EGameSteps.h"
#include "tests/e2e/ToolTipSeen.h"
#include "tests/e2e/playthrough/CPlayer.h"
#include "tests/e2e/playthrough/Menus.h"

namespace {

std::string ActiveDialog() { return CFrontendManager::Instance().GetActiveDialogID().str(); }

// A point of a shown entity's box, `share` of the way from its top-left
// corner (0.5: its middle), or false.
bool BoxPoint(const CEntity* owner, float share, int& x, int& y)
{
    if (!owner || !owner->IsVisibleGlobal()) {
        return false;
    }
    const CBox& box = owner->GetWorldBB();
    if (box.vMin.x >= box.vMax.x || box.vMin.y >= box.vMax.y) {
        return false;
    }
    x = int(box.vMin.x + (box.vMax.x - box.vMin.x) * share);
    y = int(box.vMin.y + (box.vMax.y - box.vMin.y) * share);
    return true;
}

bool BoxMiddle(const CEntity* owner, int& x, int& y) { return BoxPoint(owner, 0.5f, x, y); }

bool ControlPoint(const char* controlId, int& x, int& y)
{
    const CAIFrontendControl* control = CFrontendManager::Instance().FindControl(hashstring(controlId), true);
    return BoxMiddle(control ? control->GetOwner() : nullptr, x, y);
}

bool EntityPoint(const char* name, int& x, int& y) { return BoxMiddle(Entity(name), x, y); }

// Where a player's hand comes to rest on a control: inside its picture but
// off its middle (up and left of it, a third of the way from the corner).
bool ControlRestPoint(const char* controlId, int& x, int& y)
{
    const CAIFrontendControl* control = CFrontendManager::Instance().FindControl(hashstring(controlId), true);
    return BoxPoint(control ? control->GetOwner() : nullptr, 1.0f / 3.0f, x, y);
}

// The pointer moves onto the control and rests there until its tooltip
// shows; the next frame must show the tooltip's text on top.
void RestAndRead(CPlayer& player, const std::string& name, const char* controlId, const std::string& shot)
{
    const std::string id    = controlId;
    auto              moved = std::make_shared<bool>(false);
    player.Step(
        "the pointer rests on " + name,
        [id, moved](CPlayer& p, int) {
            int x = 0, y = 0;
            if (!*moved && p.Idle() && ControlRestPoint(id.c_str(), x, y)) {
                p.MoveTo(x, y);
                *moved = true;
            }
        },
        [moved](CPlayer&) { return *moved && !tooltip_seen::ShownText().empty(); }, 300);
    Wait(player, name + ": the tooltip settles", 3);
    player.Shot(shot);
    Wait(player, name + ": the frame is kept", 2);
    player.Expect(name + ": the tooltip's text is drawn on top", [](CPlayer& p) {
        std::string why;
        const bool  seen = tooltip_seen::TextDrawnOnTop(p.Game(), why);
        if (!seen) {
            ADD_FAILURE() << why;
        }
        return seen;
    });
}

// One tap on the control, with the move in the press's frame, must bring
// up `dialog`: a lost press fails the step, there is no second try.
void TapOnce(CPlayer& player, const char* controlId, const char* dialog)
{
    const std::string id = controlId, wanted = dialog;
    auto              tapped = std::make_shared<bool>(false);
    player.Step(
        "one tap on " + id,
        [id, tapped](CPlayer& p, int) {
            int x = 0, y = 0;
            if (!*tapped && p.Idle() && ControlPoint(id.c_str(), x, y)) {
                p.Tap(x, y);
                *tapped = true;
            }
        },
        [wanted](CPlayer&) { return ActiveDialog() == wanted; }, 40);
    // The next dialog fades in before its buttons take a click.
    Wait(player, wanted + " fades in", 40);
}

// The ticks the hero has walked or had a walk set since `Watch` began.
struct tHeroWatch
{
    CVector2 from;
    bool     walked = false;
};

const CAIPlayerCharacter* Hero() { return CAIPlayerCharacter::GetLiveInstance(); }

// A tap at a screen point, then a while for the hero to show whether it went
// to the world: he must neither walk nor be sent anywhere.
void TapOffTheWorld(CPlayer& player, const std::string& name, std::function<bool(int&, int&)> where,
                    CPlayer::tCheck after = [](CPlayer&) { return true; })
{
    auto watch  = std::make_shared<tHeroWatch>();
    auto tapped = std::make_shared<int>(-1);
    player.Step(
        "tap " + name,
        [watch, tapped, where](CPlayer& p, int t) {
            const CAIPlayerCharacter* hero = Hero();
            int                       x = 0, y = 0;
            if (*tapped < 0 && hero && p.Idle() && where(x, y)) {
                watch->from   = hero->GetGroundPosition();
                watch->walked = false;
                p.Tap(x, y);
                *tapped = t;
                return;
            }
            if (*tapped >= 0 && hero) {
                const CVector2 at = hero->GetGroundPosition();
                watch->walked = watch->walked || hero->IsMoving() || hero->HasPendingWalk() ||
                                std::hypot(at.x - watch->from.x, at.y - watch->from.y) > 1.0f;
            }
        },
        [tapped](CPlayer& p) { return *tapped >= 0 && p.CurrentTick() > 0 && p.Idle(); }, 200);
    Wait(player, name + ": the hero stays", 30);
    player.Expect("the hero stays after the tap on " + name, [watch](CPlayer&) {
        const CAIPlayerCharacter* hero = Hero();
        if (!hero) {
            return false;
        }
        const CVector2 at = hero->GetGroundPosition();
        return !watch->walked && !hero->IsMoving() && !hero->HasPendingWalk() &&
               std::hypot(at.x - watch->from.x, at.y - watch->from.y) <= 1.0f;
    });
    player.Expect(name + ": what the tap was for", std::move(after));
}

CAIWindow* Window(const char* id) { return CWindowsManager::Instance().FindWindow(hashstring(id), true); }

bool WindowShown(const char* id)
{
    const CAIWindow* window = Window(id);
    return window && window->GetState() == Shown;
}

bool WindowHidden(const char* id)
{
    const CAIWindow* window = Window(id);
    return !window || window->GetState() == Hidden;
}

// A new game from the intro on, until the hero is there and no talk holds him.
void StartPlaying(CPlayer& player)
{
    StartNewGame(player);
    WaitFor(player, "the game is under way", [](CPlayer&) { return Playing() && Hero() && !CPlayer::Talking(); });
}

// Tobin clicked, again every few seconds, until the hero stands in his talk.
void OpenTobinsTalk(CPlayer& player)
{
    Wait(player, "the view settles", 60);
    player.Step(
        "Tobin's talk opens",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 200 == 0) {
                p.ClickEntity("Tobin");
            }
        },
        [](CPlayer&) { return CPlayer::Talking() && HeroIdle(); }, 3000);
}

void Play(CGameHarness& game, CPlayer& player, int ticks)
{
    player.DriveOnTheWindow(ticks);
    EXPECT_EQ(game.Run({"/debuginfolevel", "2"}), 0);
    EXPECT_TRUE(player.Finished()) << "stopped at: " << player.FailedStep();
    EXPECT_TRUE(player.FailedChecks().empty());
}

}  // namespace

TEST(E2EClicks, MenuButtonsTakeAPressThatComesWithTheMove)
{
    CGameHarness game;
    CPlayer      player(game);
    player.Step(
        "the intro and splash to the new player",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 60 == 59) {
                p.Click(20, 20);
            }
        },
        [](CPlayer&) { return ActiveDialog() == "NewProfile" && !CPlayer::Exists("Title Splash"); }, 3000);
    Wait(player, "the new player's dialog fades in", 40);
    TapOnce(player, "NewProfile\\Ok", "Main");
    TapOnce(player, "Help", "Help");
    TapOnce(player, "Help\\Done", "Main");
    TapOnce(player, "Options", "Options");
    TapOnce(player, "Options\\Ok", "Main");
    player.CloseWindow();
    Play(game, player, 4000);
}

TEST(E2EClicks, PressesOverTheDisplayAndWindowsStayOffTheWorld)
{
    CGameHarness game;
    CPlayer      player(game);
    StartPlaying(player);
    OpenTobinsTalk(player);
    Wait(player, "the talk's panel fades in", 30);
    // The line's text, where a player clicks to read on.
    TapOffTheWorld(player, "the talk's line", [](int& x, int& y) { return EntityPoint("Dialog Window", x, y); });
    ClickThroughTalk(player, "the rest of Tobin's talk");
    // The task bar's "?" over the task Tobin gave: its tooltip, no walk.
    TapOffTheWorld(
        player, "the task bar's ?",
        [](int& x, int& y) { return ControlPoint("TaskBar\\Info", x, y); },
        [](CPlayer&) { return true; });
    RestAndRead(player, "the task bar's ?", "TaskBar\\Info", "clicks-tooltip-task.png");
    // The display's plates, between its buttons and labels.
    TapOffTheWorld(player, "the display's plate", [](int& x, int& y) { return EntityPoint("HUDPlate", x, y); });
    // Off its middle too, right of the location's name: the plate is as
    // large as it is drawn, not a point.
    TapOffTheWorld(player, "the display's plate right of the location", [](int& x, int& y) {
        if (!EntityPoint("HUDPlate", x, y)) {
            return false;
        }
        x += 140;
        y -= 22;
        return true;
    });
    TapOffTheWorld(player, "the task bar's plate", [](int& x, int& y) {
        const CEntity* bar = Entity("TaskBar");
        return BoxMiddle(bar ? bar->GetChildByName("Plate") : nullptr, x, y);
    });
    // The mini map, at its middle and towards its lower left, where the
    // picture of the land under it shows most.
    const std::pair<const char*, float> miniMapPoints[] = {{"middle", 0.5f}, {"lower left", 0.8f}};
    for (const auto& [where, share] : miniMapPoints) {
        TapOffTheWorld(player, std::string("the mini map's ") + where, [share = share](int& x, int& y) {
            const CEntity* frame = Entity("Mini Map Frame");
            if (!frame || !frame->IsVisibleGlobal()) {
                return false;
            }
            const CMatrix& m = frame->GetGlobalMatrix();
            x = int(m.m[3][0] - 75.0f + 150.0f * (1.0f - share));
            y = int(m.m[3][1] - 55.0f + 110.0f * share);
            return true;
        });
    }
    TapOffTheWorld(
        player, "the Map button", [](int& x, int& y) { return ControlPoint("HUD\\Map", x, y); },
        [](CPlayer&) { return !WindowHidden("Windows\\Map"); });
    WaitFor(player, "the map is up", [](CPlayer&) { return WindowShown("Windows\\Map"); }, 120);
    RestAndRead(player, "the Map button over the open map", "HUD\\Map", "clicks-tooltip-map.png");
    TapOffTheWorld(player, "the map's picture", [](int& x, int& y) {
        x = 400;
        y = 300;
        return true;
    });
    TapOffTheWorld(
        player, "the map's Close", [](int& x, int& y) { return ControlPoint("Windows\\Map\\Close", x, y); },
        [](CPlayer&) { return !WindowShown("Windows\\Map"); });
    WaitFor(player, "the map has gone", [](CPlayer&) { return WindowHidden("Windows\\Map"); }, 120);
    player.CloseWindow();
    Play(game, player, 9000);
}

// A click on Gorm that opens his shop, then a while for it to show whether
// the click acted in the shop as well.
// The item pictures ("Picture") shown in a window's subtree that draw
// behind something of the window carrying them: screen things draw from the
// back (the greatest depth) to the front, so a picture deeper than its slot's
// frame or the window's panel is covered by it.
std::vector<std::string> PicturesDrawnBehind(const CEntity* root, int& shown)
{
    std::vector<std::string> behind;
    shown = 0;
    const std::function<void(const CEntity*)> walk = [&](const CEntity* entity) {
        for (const CEntity* child = entity->GetFirstChild(); child; child = child->GetNext()) {
            walk(child);
        }
        if (entity->GetName() != "Picture" || !entity->GetModel() || !entity->IsVisibleGlobal()) {
            return;
        }
        ++shown;
        const float depth = entity->GetGlobalMatrix().m[3][2];
        for (const CEntity* up = entity->GetParent(); up; up = up == root ? nullptr : up->GetParent()) {
            if (up->GetModel() && up->GetGlobalMatrix().m[3][2] <= depth) {
                behind.push_back(entity->GetParent()->GetName() + " behind " + up->GetName());
                break;
            }
        }
    };
    if (root) {
        walk(root);
    }
    return behind;
}

void ClickGormOnce(CPlayer& player, const std::string& name, int every)
{
    player.Step(
        name,
        [every](CPlayer& p, int t) {
            if (p.Idle() && HeroIdle() && t % every == 0) {
                p.ClickEntity("Gorm");
            }
        },
        [](CPlayer&) { return WindowShown("Windows\\Shop"); }, 1500);
    Wait(player, name + ": the shop stands open", 60);
    player.Expect(name + " opened the shop and nothing in it", [](CPlayer&) {
        const CEntity*       panel = Entity("Shop Amount Panel");
        const CAIShopWindow* shop  = CAIShopWindow::GetLiveInstance();
        return WindowShown("Windows\\Shop") && !(panel && panel->IsVisibleGlobal()) && shop &&
               !shop->IsDraggingItem();
    });
}

TEST(E2EClicks, OneClickOnGormOpensHisShopAndNothingInIt)
{
    CGameHarness game;
    CPlayer      player(game);
    StartPlaying(player);
    // From afar the shop opens when the hero reaches him; beside him, in the
    // click's own frames.
    ClickGormOnce(player, "a click on Gorm from afar", 300);
    player.Expect("the goods' pictures draw over their slots and the shop's panel", [](CPlayer&) {
        int        shown  = 0;
        const auto behind = PicturesDrawnBehind(Entity("Shop Window"), shown);
        for (const std::string& b : behind) {
            ADD_FAILURE() << b;
        }
        return shown >= 5 && behind.empty();
    });
    player.Shot("clicks-gorms-shop.png");
    RestAndRead(player, "Gorm's first good", "Windows\\Shop\\RightSlot1", "clicks-tooltip-good.png");
    player.Step(
        "leave the shop",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 60 == 0) {
                ClickControl(p, "Windows\\Shop\\Exit");
            }
        },
        [](CPlayer&) { return WindowHidden("Windows\\Shop"); }, 600);
    ClickGormOnce(player, "a click on Gorm beside him", 10000);
    // A double click beside him: the shop opens on the first press, and the
    // second lands on the good that came up under the pointer.
    player.Step(
        "leave the shop again",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 60 == 0) {
                ClickControl(p, "Windows\\Shop\\Exit");
            }
        },
        [](CPlayer&) { return WindowHidden("Windows\\Shop"); }, 600);
    Wait(player, "the shop has gone", 30);
    // On his head and shoulders, where the shop's goods come up.
    auto firstPress = std::make_shared<int>(-1);
    player.Step(
        "a double click on Gorm beside him",
        [firstPress](CPlayer& p, int) {
            const int      t    = p.CurrentTick();
            const CEntity* gorm = Entity("Gorm");
            if (*firstPress < 0 && p.Idle() && HeroIdle() && gorm && gorm->IsVisibleGlobal()) {
                const CBox& box = gorm->GetWorldBB();
                p.MoveTo(int((box.vMin.x + box.vMax.x) * 0.5f), int(box.vMin.y + (box.vMax.y - box.vMin.y) * 0.12f));
                *firstPress = t + 1;
            } else if (*firstPress >= 0 && (t == *firstPress || t == *firstPress + 8)) {
                p.Game().ClickLeft();
            }
        },
        [firstPress](CPlayer& p) {
            return *firstPress >= 0 && p.CurrentTick() > *firstPress + 8 && WindowShown("Windows\\Shop");
        },
        600);
    player.Expect("the second press came down on one of his goods", [](CPlayer&) {
        const enHitManager* hits = enHitManager::GetLiveInstance();
        const CEntity*      hit  = hits ? hits->GetTopmostMouseHit() : nullptr;
        return hit && hit->GetParent() && hit->GetName().rfind("Slot", 0) == 0 &&
               hit->GetParent()->GetName() == "Shop Slots Window";
    });
    Wait(player, "the double click: the shop stands open", 60);
    player.Expect("the double click opened the shop and nothing in it", [](CPlayer&) {
        const CEntity*       panel = Entity("Shop Amount Panel");
        const CAIShopWindow* shop  = CAIShopWindow::GetLiveInstance();
        return WindowShown("Windows\\Shop") && !(panel && panel->IsVisibleGlobal()) && shop &&
               !shop->IsDraggingItem() && !CAIMessageBox::GetInstance();
    });
    player.Shot("clicks-gorm-double-click.png");
    player.CloseWindow();
    Play(game, player, 5000);
}

namespace {

int PauseState()
{
    const CAIPauseDialog* menu = CAIPauseDialog::GetInstance();
    return menu ? menu->GetState() : -1;
}

// A display button that shows its highlight (and so takes Space), or "".
std::string HighlightedDisplayButton()
{
    for (const char* id : {"Menu", "HUD\\Map"}) {
        const auto* button = dynamic_cast<const CAIButton*>(CFrontendManager::Instance().FindControl(hashstring(id), true));
        if (button && button->GetState() == CAIButton::STATE_HIGHLIGHTED) {
            return id;
        }
    }
    return "";
}

// A step that acts once, in its first tick.
void Once(CPlayer& player, const std::string& name, std::function<void(CPlayer&)> act)
{
    auto done = std::make_shared<bool>(false);
    player.Step(
        name,
        [act, done](CPlayer& p, int) {
            act(p);
            *done = true;
        },
        [done](CPlayer&) { return *done; }, 5);
}

}  // namespace

TEST(E2EClicks, ATalkKeepsItsKeysAndEscapeClosesTheMenu)
{
    CGameHarness game;
    CPlayer      player(game);
    StartPlaying(player);
    Wait(player, "the view settles", 60);
    // A player clicks Tobin and rests the pointer on Menu while the hero
    // walks over; the talk opens under the pointer, which then moves off.
    player.Step(
        "Tobin's talk opens",
        [](CPlayer& p, int t) {
            int x = 0, y = 0;
            if (p.Idle() && t % 200 == 0) {
                p.ClickEntity("Tobin");
            } else if (p.Idle() && t % 200 == 5 && ControlPoint("Menu", x, y)) {
                p.MoveTo(x, y);
            }
        },
        [](CPlayer&) { return CPlayer::Talking() && HeroIdle(); }, 3000);
    Wait(player, "the talk's panel fades in", 30);
    Once(player, "the pointer moves off to the world", [](CPlayer& p) { p.MoveTo(530, 183); });
    Wait(player, "the pointer settles", 10);
    player.Expect("no display button under the talk holds the highlight",
                  [](CPlayer&) { return HighlightedDisplayButton().empty(); });
    Once(player, "Space on the talk", [](CPlayer& p) { p.Key(KEY_SPACE); });
    Wait(player, "Space has had its say", 60);
    player.Expect("the menu stays shut and the talk stays up",
                  [](CPlayer&) { return PauseState() == CAIPauseDialog::Closed && CPlayer::Talking(); });
    ClickThroughTalk(player, "the rest of Tobin's talk");
    Wait(player, "the talk's panel goes", 60);
    const auto keyUntil = [&player](const std::string& name, int key, int state) {
        player.Step(
            name,
            [key](CPlayer& p, int t) {
                if (p.Idle() && t % 90 == 0) {
                    p.Key(key);
                }
            },
            [state](CPlayer&) { return PauseState() == state; }, 300);
    };
    keyUntil("Escape opens the menu", KEY_ESCAPE, CAIPauseDialog::Open);
    Wait(player, "the menu stands open", 30);
    // The shade over the game holds the pointer: the display's Menu button
    // under it shows no tooltip over the menu, however long the hand rests.
    Once(player, "the pointer rests on the display's Menu under the shade", [](CPlayer& p) {
        int x = 0, y = 0;
        if (ControlRestPoint("Menu", x, y)) {
            p.MoveTo(x, y);
        }
    });
    Wait(player, "longer than a tooltip's wait", 60);
    player.Expect("no tooltip shows through the menu's shade", [](CPlayer&) {
        const std::string shown = tooltip_seen::ShownText();
        if (!shown.empty()) {
            ADD_FAILURE() << "the tooltip '" << shown << "' shows over the menu";
        }
        return shown.empty();
    });
    keyUntil("Escape closes the menu", KEY_ESCAPE, CAIPauseDialog::Closed);
    player.CloseWindow();
    Play(game, player, 9000);
}

// The first talk with an inhabitant opens with his info card: the talk waits
// for the card, a click on the talk's panel does not move it on, the card's
// Proceed lowers "Dialog\bShowInfoCard" and the card goes, leaving the line
// to be read on.
TEST(E2EClicks, TobinsInfoCardHoldsHisFirstTalkUntilItsProceed)
{
    CGameHarness game;
    CPlayer      player(game);
    StartPlaying(player);
    OpenTobinsTalk(player);
    Wait(player, "the talk and the card fade in", 40);
    const auto cardUp = [](CPlayer&) {
        const CEntity* card = Entity("Tobin Info Card");
        return card && card->IsVisibleGlobal() &&
               CBroker::Instance().GetBoolSubParameterRet("Dialog\\bShowInfoCard", false);
    };
    player.Expect("Tobin's card is up with its flag raised", cardUp);
    player.Shot("clicks-info-card.png");
    Once(player, "a click on the talk's panel", [](CPlayer& p) { p.ClickEntity("Dialog Window"); });
    Wait(player, "the click has had its say", 60);
    player.Expect("the talk waits for the card", [cardUp](CPlayer& p) { return cardUp(p) && CPlayer::Talking(); });
    player.Step(
        "the card's Proceed", [](CPlayer& p, int t) {
            if (p.Idle() && t % 60 == 0) {
                ClickControl(p, "InfoCard\\Proceed");
            }
        },
        [](CPlayer&) { return Entity("Tobin Info Card") == nullptr; }, 240);
    player.Expect("the flag is down and the talk still up", [](CPlayer&) {
        return !CBroker::Instance().GetBoolSubParameterRet("Dialog\\bShowInfoCard", true) && CPlayer::Talking();
    });
    ClickThroughTalk(player, "the rest of Tobin's talk");
    Play(game, player, 6000);
}

namespace {

bool QuestionUp() { return CAIMessageBox::GetInstance() != nullptr; }

bool SavedGameWaits()
{
    gaGameManager& games = gaGameManager::Instance();
    return !games.HasNoSavedGame(games.GetCurrentProfileName());
}

// The New game button, tapped once when no question is up, until the
// question is.
void AskForANewGame(CPlayer& player, const std::string& name)
{
    player.Step(
        name,
        [](CPlayer& p, int t) {
            int x = 0, y = 0;
            if (p.Idle() && t % 90 == 0 && !QuestionUp() && ControlPoint("Load\\AskNew", x, y)) {
                p.Tap(x, y);
            }
        },
        [](CPlayer&) { return QuestionUp(); }, 400);
    Wait(player, name + ": the question stands", 60);
    player.Expect(name + ": the saved game waits on the answer", [](CPlayer&) {
        return QuestionUp() && ActiveDialog() == "Load" && !Entity("FadeOut Screen") && !Playing() &&
               SavedGameWaits();
    });
}

}  // namespace

// A new game over a saved one asks first, in the game's own question box:
// No keeps the saved game and the start-game dialog, Yes starts anew.
TEST(E2EClicks, NewGameAsksBeforeTheSavedGameIsReplaced)
{
    CGameHarness game;
    CPlayer      player(game);
    StartPlaying(player);
    BackToTheMainMenu(player);
    player.Expect("the game was saved", [](CPlayer&) { return SavedGameWaits(); });
    TapOnce(player, "Play", "Load");
    AskForANewGame(player, "New game");
    player.Shot("clicks-new-game-question.png");
    player.Step(
        "No", [](CPlayer& p, int t) {
            if (p.Idle() && t % 60 == 0) {
                ClickControl(p, "MessageBox\\No");
            }
        },
        [](CPlayer&) { return !QuestionUp(); }, 300);
    Wait(player, "No has had its say", 60);
    player.Expect("No keeps the saved game and the dialog", [](CPlayer&) {
        return ActiveDialog() == "Load" && !Entity("FadeOut Screen") && !Playing() && SavedGameWaits();
    });
    AskForANewGame(player, "New game again");
    auto replaced = std::make_shared<bool>(false);
    player.Step(
        "Yes", [replaced](CPlayer& p, int t) {
            *replaced = *replaced || (!QuestionUp() && !SavedGameWaits());
            if (p.Idle() && t % 60 == 0 && QuestionUp()) {
                ClickControl(p, "MessageBox\\Yes");
            }
        },
        [](CPlayer&) { return Playing(); }, 1500);
    player.Expect("Yes started a new game in place of the saved one",
                  [replaced](CPlayer&) { return *replaced && gaGameManager::Instance().iCurrentTopic == 1; });
    player.CloseWindow();
    Play(game, player, 9000);
}

namespace {

// The pointer (as the game reads it) lies on the control's picture.
bool PointerOn(const char* controlId)
{
    const CAIFrontendControl* control = CFrontendManager::Instance().FindControl(hashstring(controlId), true);
    const CEntity*            owner   = control ? control->GetOwner() : nullptr;
    if (!owner || !owner->IsVisibleGlobal()) {
        return false;
    }
    const CBroker& broker = CBroker::Instance();
    const float    x = broker.GetFloatSubParameterRet("Mouse\\fXPosition", -1.0f);
    const float    y = broker.GetFloatSubParameterRet("Mouse\\fYPosition", -1.0f);
    const CBox&    box = owner->GetWorldBB();
    return x >= box.vMin.x && x <= box.vMax.x && y >= box.vMin.y && y <= box.vMax.y;
}

bool AbilityPopUpUp()
{
    const CAIFrontendControl* close =
        CFrontendManager::Instance().FindControl(hashstring("Windows\\NewAbility\\Close"), true);
    return close && close->GetOwner() && close->GetOwner()->IsVisibleGlobal();
}

// What the resting hand saw while something covered the game: the ticks it
// rested on the control and the tooltips that showed meanwhile.
struct tRestWatch
{
    int                      iTicks = 0;
    std::vector<std::string> shown;
};

void Watch(tRestWatch& watch, const char* controlId)
{
    if (!PointerOn(controlId)) {
        return;
    }
    ++watch.iTicks;
    const std::string text = tooltip_seen::ShownText();
    if (!text.empty() && (watch.shown.empty() || watch.shown.back() != text)) {
        watch.shown.push_back(text);
    }
}

void ExpectNoToolTipOver(CPlayer& player, const std::string& what, std::shared_ptr<tRestWatch> watch, int atLeast)
{
    player.Expect("the hand rested on the Map button under " + what, [watch, atLeast](CPlayer&) {
        EXPECT_GE(watch->iTicks, atLeast);
        return watch->iTicks >= atLeast;
    });
    player.Expect("no tooltip showed over " + what, [watch, what](CPlayer&) {
        for (const std::string& text : watch->shown) {
            ADD_FAILURE() << "the tooltip '" << text << "' showed over " << what;
        }
        return watch->shown.empty();
    });
}

}  // namespace

// A pop-up that waits for its answer and the pause menu hold the pointer: a
// hand resting on a display button gets no tooltip over them, one already
// showing goes, and neither comes back however long the hand rests; the
// button's tooltip shows again once they have gone. Topic 2 starts with
// Tobin's lesson, after which the planting's pop-up comes by itself.
TEST(E2EClicks, NoDisplayToolTipOverAPopUpOrTheMenu)
{
    CGameHarness game;
    CPlayer      player(game);
    player.Step(
        "topic 2's lesson talk", [](CPlayer&, int) {}, [](CPlayer&) { return CPlayer::Talking(); }, 2000);
    // A click reads the talk on; between clicks the hand rests on the Map
    // button, as it does when the last line goes and the pop-up comes.
    player.Step(
        "the talk read to its end, the hand back on Map each time",
        [](CPlayer& p, int t) {
            int x = 0, y = 0;
            if (!p.Idle()) {
                return;
            }
            if (CPlayer::Talking() && t % 40 == 39) {
                ReadOnInTalk(p);
            } else if (!PointerOn("HUD\\Map") && ControlRestPoint("HUD\\Map", x, y)) {
                p.MoveTo(x, y);
            }
        },
        [](CPlayer&) { return AbilityPopUpUp(); }, 2000);
    auto underPopUp = std::make_shared<tRestWatch>();
    player.Step(
        "the hand rests on Map while the pop-up waits (the player closes it after a second)",
        [underPopUp](CPlayer& p, int t) {
            Watch(*underPopUp, "HUD\\Map");
            if (t == 45) {
                p.Game().m_screenshotsAt.push_back({p.CurrentTick() + 1, "clicks-no-tooltip-over-popup.png"});
            }
        },
        [](CPlayer&) { return !AbilityPopUpUp(); }, 600);
    ExpectNoToolTipOver(player, "the planting's pop-up", underPopUp, 40);
    RestAndRead(player, "the Map button once the pop-up has gone", "HUD\\Map", "clicks-tooltip-map-after-popup.png");
    Once(player, "Escape with the Map button's tooltip showing", [](CPlayer& p) { p.Key(KEY_ESCAPE); });
    auto underMenu = std::make_shared<tRestWatch>();
    player.Step(
        "the hand rests on Map while the menu is up",
        [underMenu](CPlayer&, int) { Watch(*underMenu, "HUD\\Map"); },
        [underMenu](CPlayer&) { return PauseState() == CAIPauseDialog::Open && underMenu->iTicks >= 90; }, 300);
    ExpectNoToolTipOver(player, "the pause menu", underMenu, 90);
    player.CloseWindow();
    game.m_bWindow = true;
    game.m_iTicks  = 4000;
    game.m_onTick  = [&player](CMyD3DApplication&, int tick) { player.Tick(tick); };
    EXPECT_EQ(game.Run({"/scene", "Game.xml", "/topic", "2", "/debuginfolevel", "2"}), 0);
    EXPECT_TRUE(player.Finished()) << "stopped at: " << player.FailedStep();
    EXPECT_TRUE(player.FailedChecks().empty());
}
