// The demo game played through by replayed mouse and keys, from the intro
// to the credits, in four program runs over one per-user folder: each run
// continues the game the one before left (through the pause menu's way to
// the main menu, or the window closed) and finds it as it was. Screenshots
// "playthrough-<topic>-<stop>.png" in build-test/e2e-artifacts.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/playthrough/CPlayer.h"
#include "tests/e2e/playthrough/PlayState.h"
#include "tests/e2e/playthrough/Stages.h"

namespace {

// Long enough for the slowest stage; a stage ends its run itself.
constexpr int kTickLimit = 60000;

// Runs the queued steps from the program's first frame (the intro). A new
// game plays its opening scene where the stage asks for it.
void Play(CGameHarness& game, CPlayer& player, bool openingScene = false)
{
    game.m_bOpeningCutScene = openingScene;
    player.DriveOnTheWindow(kTickLimit);
    EXPECT_EQ(game.Run({"/debuginfolevel", "2"}), 0);
    EXPECT_TRUE(player.Finished()) << "stopped at: " << player.FailedStep();
    EXPECT_TRUE(player.FailedChecks().empty());
    // The run's log beside the screenshots, for a failure found in CI.
    {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::ofstream     log(std::string(OSTREL_BINARY_DIR) + "/e2e-artifacts/playthrough-" + test + ".log");
        for (const std::string& line : game.Log().Lines()) {
            log << line << "\n";
        }
        std::ofstream steps(std::string(OSTREL_BINARY_DIR) + "/e2e-artifacts/playthrough-" + test + "-steps.txt");
        steps << "  tick energy step\n";
        for (const std::string& line : player.Trace()) {
            steps << line << "\n";
        }
    }
}

// A stage that continues the game the one before left and leaves its own.
void PlayContinuedStage(int stage, void (*play)(CPlayer&, const tPlayState&, tPlayState&))
{
    CGameHarness game;
    tPlayState   before, atStop;
    ASSERT_TRUE(TakeHandoff(game, stage - 1, before)) << "stage " << stage - 1 << " left no game";
    CPlayer player(game);
    play(player, before, atStop);
    Play(game, player);
    ASSERT_TRUE(LeaveHandoff(game, stage, atStop));
}

}  // namespace

TEST(Playthrough, Stage1NewGameToTopic3ThenBackToTheMenu)
{
    CGameHarness game;
    CPlayer      player(game);
    tPlayState   atStop;
    PlayStage1(player, atStop);
    Play(game, player, true);
    ASSERT_TRUE(LeaveHandoff(game, 1, atStop));
}

TEST(Playthrough, Stage2ContinuedToTopic5ThenTheWindowClosed)
{
    PlayContinuedStage(2, PlayStage2);
}

TEST(Playthrough, Stage3ContinuedToTopic6ThenTheWindowClosed)
{
    PlayContinuedStage(3, PlayStage3);
}

TEST(Playthrough, Stage4ContinuedToTheCreditsAndTheMainMenu)
{
    CGameHarness game;
    tPlayState   before;
    ASSERT_TRUE(TakeHandoff(game, 3, before)) << "stage 3 left no game";
    CPlayer player(game);
    PlayStage4(player, before);
    Play(game, player);
}
