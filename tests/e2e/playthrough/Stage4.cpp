#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/playthrough/CPlayer.h"
#include "tests/e2e/playthrough/Menus.h"
#include "tests/e2e/playthrough/PlayState.h"
#include "tests/e2e/playthrough/Stages.h"

void PlayStage4(CPlayer& player, const tPlayState& before)
{
    ContinueAndCompare(player, before);
    Wait(player, "a look round", 60);

    player.CloseWindow();
}
