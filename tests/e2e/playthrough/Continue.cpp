#include <string>

#include "tests/e2e/E2EGameSteps.h"
#include "tests/e2e/playthrough/CPlayer.h"
#include "tests/e2e/playthrough/Menus.h"
#include "tests/e2e/playthrough/PlayState.h"
#include "tests/e2e/playthrough/Stages.h"

#include <gtest/gtest.h>

void ContinueAndCompare(CPlayer& player, const tPlayState& before)
{
    ContinueSavedGame(player);
    // The loaded game settles (the hero lands on his saved point) before
    // it is compared.
    Wait(player, "the continued game settles", 30);
    player.Expect("the continued game is the one left", [before](CPlayer&) {
        const std::vector<std::string> differences = before.Differences(tPlayState::Capture());
        for (const std::string& line : differences) {
            ADD_FAILURE() << "continued game: " << line;
        }
        return differences.empty();
    });
}
