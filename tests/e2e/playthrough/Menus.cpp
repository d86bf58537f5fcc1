#include "tests/e2e/playthrough/Menus.h"

#include <string>

#include "engine/frontend/CFrontendManager.h"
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

// A button of the start-up menus, clicked again now and then while its
// dialog is still the active one (a click lost in a fade).
void Press(CPlayer& player, const std::string& name, const char* dialog, const char* button,
           CPlayer::tCheck done, int limit)
{
    const std::string inDialog = dialog, control = button;
    player.Step(
        name,
        [inDialog, control](CPlayer& p, int t) {
            if (p.Idle() && t % 120 == 0 && ActiveDialog() == inDialog && !SplashUp()) {
                ClickControl(p, control.c_str());
            }
        },
        std::move(done), limit);
}

void Play(CPlayer& player)
{
    Press(player, "Play", "Main", "Play", [](CPlayer&) { return Playing(); }, 3000);
}

}  // namespace

void StartNewGame(CPlayer& player)
{
    PastIntroAndSplash(player, "NewProfile");
    Press(player, "the offered name", "NewProfile", "NewProfile\\Ok",
          [](CPlayer&) { return ActiveDialog() == "Main"; }, 600);
    Play(player);
}

void ContinueSavedGame(CPlayer& player)
{
    PastIntroAndSplash(player, "Main");
    Play(player);
}

void WaitInTheMainMenu(CPlayer& player, int limit)
{
    player.Step(
        "back in the main menu", [](CPlayer&, int) {},
        [](CPlayer&) { return ActiveDialog() == "Main" && !SplashUp() && !Playing(); }, limit);
    Wait(player, "the main menu fades in", 40);
}
