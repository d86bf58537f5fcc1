#include "tests/e2e/playthrough/Menus.h"

#include <string>

#include "engine/frontend/CFrontendManager.h"
#include "tests/e2e/E2EGameSteps.h"
#include "tests/e2e/playthrough/CPlayer.h"

namespace {

std::string ActiveDialog() { return CFrontendManager::Instance().GetActiveDialogID().str(); }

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
        [wanted](CPlayer&) { return ActiveDialog() == wanted; }, 3000);
}

void Play(CPlayer& player)
{
    player.Step(
        "Play", [](CPlayer& p, int t) {
            if (p.Idle() && t % 120 == 10 && ActiveDialog() == "Main") {
                p.Click(512, 340);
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
        "the offered name", [](CPlayer& p, int t) {
            if (p.Idle() && t % 60 == 10) {
                p.Click(410, 470);   // NewProfile\Ok
            }
        },
        [](CPlayer&) { return ActiveDialog() == "Main"; }, 600);
    Play(player);
}

void ContinueSavedGame(CPlayer& player)
{
    PastIntroAndSplash(player, "Main");
    Play(player);
}
