#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/playthrough/CPlayer.h"
#include "tests/e2e/playthrough/Menus.h"
#include "tests/e2e/playthrough/PlayState.h"
#include "tests/e2e/playthrough/Stages.h"

void PlayStage3(CPlayer& player, const tPlayState& before, tPlayState& atStop)
{
    ContinueAndCompare(player, before);
    Wait(player, "a look round", 60);
    player.Step(
        "the state at the stop", [](CPlayer&, int) {},
        [&atStop](CPlayer&) {
            atStop = tPlayState::Capture();
            return true;
        },
        1);
    player.CloseWindow();
}
