#include "tests/e2e/playthrough/Menus.h"

#include <string>

#include "Source/Dialogs/CAIMessageBox.h"
#include "Source/GameManager/gaGameManager.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/platform/input/KeyCodes.h"
#include "tests/e2e/E2EGameSteps.h"
#include "tests/e2e/playthrough/CPlayer.h"

namespace {

std::string ActiveDialog() { return CFrontendManager::Instance().GetActiveDialogID().str(); }

// The title splash stands in front of the menus (their dialog already
// active behind it) until a click or its time ends it.
bool SplashUp() { return CPlayer::Exists("Title Splash"); }

// The intro and the start-up splash end at a click; the start-up menus
// show one of their dialogs afterwards.
void PastIntroAndSplash(CPlayer& player, const char* dialog)
{
    const std::string wanted = dialog;
    player.Step(
        std::string("the intro and splash to ") + dialog,
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 60 == 59) {
                p.Click(20, 20);
            }
        },
        [wanted](CPlayer&) { return ActiveDialog() == wanted && !SplashUp(); }, 3000);
    // The menus fade in from black before their buttons are worth a click.
    Wait(player, std::string("the ") + dialog + " dialog fades in", 40);
}

// Play in the main menu; for a player with a saved game the menus ask
// first whether to go on with it ("Load"). A button is clicked again now
// and then while its dialog is still up (a click lost in a fade).
void Play(CPlayer& player, bool continueGame)
{
    // New game asks before the saved game goes: its question's Yes.
    const char* const answer = continueGame ? "Load\\Continue" : "Load\\AskNew";
    player.Step(
        continueGame ? "Play, and continue" : "Play",
        [answer](CPlayer& p, int t) {
            if (!p.Idle() || t % 60 != 0 || SplashUp()) {
                return;
            }
            const std::string dialog = ActiveDialog();
            if (CAIMessageBox::GetInstance()) {
                ClickControl(p, "MessageBox\\Yes");
            } else if (dialog == "Main") {
                ClickControl(p, "Play");
            } else if (dialog == "Load") {
                ClickControl(p, answer);
            }
            // With a saved game, Play asks first: Continue goes on with it.
            if (p.Idle() && t % 120 == 70 && ActiveDialog() == "Load") {
                p.Click(410, 412);
            }
            // A saved game is offered: go on with it.
            if (p.Idle() && t % 120 == 70 && ActiveDialog() == "Load") {
                p.Click(410, 410);   // Load\Continue
            }
        },
        [](CPlayer&) { return Playing(); }, 3000);
}

}  // namespace

void StartNewGame(CPlayer& player)
{
    PastIntroAndSplash(player, "NewProfile");
    player.Step(
        "the offered name",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 120 == 0 && ActiveDialog() == "NewProfile") {
                ClickControl(p, "NewProfile\\Ok");
            }
        },
        [](CPlayer&) { return ActiveDialog() == "Main"; }, 600);
    Play(player, false);
}

void ContinueSavedGame(CPlayer& player)
{
    PastIntroAndSplash(player, "Main");
    Play(player, true);
}

void BackToTheMainMenu(CPlayer& player)
{
    player.Step(
        "the pause menu",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 60 == 0) {
                p.Key(KEY_ESCAPE);
            }
        },
        [](CPlayer&) {
            const CEntity* button = Entity("PauseMainMenu");
            return gaGameManager::Instance().bGamePaused && button && button->IsVisibleGlobal();
        },
        300);
    // The menu slides in before its buttons take clicks.
    Wait(player, "the pause menu settles", 30);
    player.Step(
        "return to the menu",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 60 == 0) {
                ClickControl(p, "Quit\\MainMenu");
            }
        },
        [](CPlayer&) { return ActiveDialog() == "Main"; }, 900);
    WaitInTheMainMenu(player);
}

void WaitInTheMainMenu(CPlayer& player, int limit)
{
    player.Step(
        "back in the main menu", [](CPlayer&, int) {},
        [](CPlayer&) { return ActiveDialog() == "Main" && !SplashUp() && !Playing(); }, limit);
    Wait(player, "the main menu fades in", 40);
}
