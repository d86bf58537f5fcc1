// Topic 1's opening cut-scene in a new game, headless on the GL device: movie
// mode on and off, the fade screens coming and going, the camera snapped onto
// the opening spot, the hero walked onto it, the dialog's portraits per line,
// the voiced line moving on alone and a click for the next; and the test
// dialog scene played with clicks (exit 0) and from a damaged file (exit 1).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Scenario/SAPlayers/CSAP_Dialog.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/platform/input/CReplayInput.h"
#include "engine/files/Paths.h"
#include "engine/xml/CXmlCache.h"
#include "tests/e2e/CGameHarness.h"

namespace
{

// Two runs of a headless game observed through an onTick hook. The first starts a new game from
// the frontend at tick 5 and ignores every tick before STATE_PLAY. From then on it records when
// movie mode turns on and off, whether each fade screen comes and goes, and whether the view and
// the hero land exactly on the opening spot. It samples the broker's portrait and highlight flags
// the first time each of the three dialog lines shows, and presses the mouse once during the
// second line. The second test plays the test dialog scene twice: first from a loose document with
// no proper dialog, expecting exit 1, then from the built file with a click per line, expecting
// exit 0.
bool Flag(const char* key)
{
    return CBroker::Instance().GetBoolSubParameterRet(key, false);
}

bool EntityNamed(const char* name)
{
    // Pending entities are searched too, so an entity created this tick counts; killed entities
    // never do.
    for (const auto* list : {&gaEntityManager::Instance().GetActiveEntities(),
                             &gaEntityManager::Instance().GetPendingEntities()}) {
        for (const CEntity* entity : *list) {
            if (entity->GetName() == name && !entity->IsKilled()) {
                return true;
            }
        }
    }
    return false;
}

// What the run saw of one dialog line.
struct tLineSeen
{
    // -1 means the line was never seen.
    int  firstTick = -1;
    bool tobinLeft = false, heroRight = false, heroLeft = false, tobinRight = false;
    bool tobinLit = false, heroLit = false;
    bool clickedBefore = false;   // a click was given while the line before showed
};

}  // namespace

TEST(EndToEnd, TheOpeningCutScenePlaysEveryPlayerThroughToPlay)
{
    CGameHarness game;
    game.m_bWindow          = true;
    game.m_bOpeningCutScene = true;
    game.m_iTicks           = 2400;

    int  playTick = -1, movieOnTick = -1, movieOffTick = -1;
    bool fadeOutSeen = false, fadeInSeen = false, fadeGoneAfter = false;
    bool viewSnapped = false, heroOnSpot = false, glowSeen = false;
    int  clickAt = -1, clicks = 0, lastLine = -1;
    std::vector<tLineSeen> lines(3);

    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        // The player name is set first, then the five messages are posted in list order on the
        // same tick, with the scene load last.
        if (tick == 5) {
            CBroker::Instance().SetStringSubParameter("Profile\\sNewPlayerName", "Viewer");
            for (const char* text :
                 {"ConfirmReplaceProfile", "ResetScene", "ClearLevel", "FrontendStop", "LoadScene(Game.xml)"}) {
                CMessagesBroker::Instance().PostMessageText(text, -1);
            }
        }
        const CAIGameLogic* logic = CAIGameLogic::GetLiveInstance();
        // playTick is the first tick in STATE_PLAY; the return below skips every earlier tick.
        if (playTick < 0 && logic && logic->GetState() == CAIGameLogic::STATE_PLAY) {
            playTick = tick;
        }
        if (playTick < 0) {
            return;
        }
        const bool movie = Flag("Game\\bMovieModeOn");
        // Movie mode counts as on only once OpeningCrate exists, so a flag left over from the
        // frontend is not taken as the scene's.
        if (movie && movieOnTick < 0 && EntityNamed("OpeningCrate")) {
            movieOnTick = tick;
        }
        if (EntityNamed("FadeOut Screen")) {
            if (!fadeOutSeen) {
                // The screenshot is queued only on the first tick a fade-out is seen, ten ticks
                // later.
                game.m_screenshotsAt.push_back({tick + 10, "cutscene-mid-fade.png"});
            }
            fadeOutSeen = true;
        }
        fadeInSeen = fadeInSeen || EntityNamed("FadeIn Screen");
        // Set on any tick after a fade-in has been seen when neither fade screen exists.
        if (fadeInSeen && !EntityNamed("FadeOut Screen") && !EntityNamed("FadeIn Screen")) {
            fadeGoneAfter = true;
        }
        CVector3 view;
        // Exact comparison with the spot minus (512, 384), for example x 120 - 512 = -392 and y 60
        // - 384 = -324, so only a view that lands exactly on it counts.
        if (CBroker::Instance().GetVector3SubParameter("ViewPort\\p3Origin", view) && view.x == 120.0f - 512.0f &&
            view.y == 60.0f - 384.0f) {
            viewSnapped = true;
        }
        if (const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance()) {
            const CVector2& at = hero->GetGroundPosition();
            heroOnSpot         = heroOnSpot || (at.x == 120.0f && at.y == 60.0f);
        }
        glowSeen = glowSeen || EntityNamed("OpeningGlow");

        if (clickAt == tick) {
            // Releases the button one tick after the press made below.
            game.m_pReplay->MouseButton(0, false);
        }
        const CSAP_Dialog* dialog = CSAP_Dialog::GetLiveInstance();
        const int          line   = dialog ? dialog->GetCurrentLine() : -1;
        if (line >= 0 && line < 3 && line != lastLine) {
            tLineSeen& seen = lines[size_t(line)];
            seen.firstTick  = tick;
            seen.tobinLeft  = Flag("Dialog\\bShowTobinLeft");
            seen.heroRight  = Flag("Dialog\\bShowHeroRight");
            seen.heroLeft   = Flag("Dialog\\bShowHeroLeft");
            seen.tobinRight = Flag("Dialog\\bShowTobinRight");
            seen.tobinLit   = Flag("Dialog\\bHighLightTobin");
            seen.heroLit    = Flag("Dialog\\bHighLightHero");
            seen.clickedBefore = clicks > 0 && line == 2;
            lastLine        = line;
            if (line == 1) {
                game.m_screenshotsAt.push_back({tick + 15, "cutscene-dialog-line.png"});
            }
        }
        // The second line waits for a click: given once it has shown a while.
        if (line == 1 && clickAt < 0 && tick > lines[1].firstTick + 30) {
            // clickAt < 0 limits this to one press; the release follows on the next tick.
            game.m_pReplay->MouseButton(0, true);
            clickAt = tick + 1;
            ++clicks;
        }
        if (movieOnTick >= 0 && movieOffTick < 0 && !movie) {
            movieOffTick = tick;
        }
    };
    // Run returns the program's exit code; the frontend scene is where the posted messages start
    // the game.
    ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);
    ASSERT_GE(playTick, 0) << "the game never started";
    EXPECT_GE(movieOnTick, 0);
    EXPECT_GT(movieOffTick, movieOnTick) << "movie mode ends with the scene";
    EXPECT_TRUE(fadeOutSeen);
    EXPECT_TRUE(fadeInSeen);
    EXPECT_TRUE(fadeGoneAfter);
    EXPECT_TRUE(viewSnapped);
    EXPECT_TRUE(heroOnSpot);
    EXPECT_TRUE(glowSeen);

    ASSERT_GE(lines[0].firstTick, 0);
    EXPECT_TRUE(lines[0].tobinLeft);
    EXPECT_TRUE(lines[0].heroRight);
    EXPECT_TRUE(lines[0].tobinLit);
    EXPECT_FALSE(lines[0].heroLit);
    ASSERT_GE(lines[1].firstTick, 0) << "the voiced line moved on";
    EXPECT_EQ(clicks == 0 || clickAt > lines[1].firstTick, true) << "without a click";
    EXPECT_LT(lines[1].firstTick - lines[0].firstTick, 300) << "after its voice, not the ten seconds";
    EXPECT_TRUE(lines[1].heroRight);
    EXPECT_TRUE(lines[1].heroLit);
    EXPECT_FALSE(lines[1].tobinLit);
    ASSERT_GE(lines[2].firstTick, 0);
    EXPECT_TRUE(lines[2].clickedBefore);
    EXPECT_LE(movieOffTick, game.m_iTicks);
    // Two screenshots are expected: the mid-fade one and the dialog-line one.
    EXPECT_EQ(game.m_screenshotsWritten.size(), 2u);
}

TEST(EndToEnd, TheTestDialogSceneEndsWithZeroWhenPlayedAndOneWhenDamaged)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks  = 500;   // well before the lines would move on by themselves

    // A damaged copy first (documents once read stay cached for the
    // process): one whose dialog lost its text. A file that is no document
    // at all gives way to the group file's copy.
    ASSERT_TRUE(game.WriteProgramDocument("Scenario/TestDialogAction.lbm",
                                          "<Action sName=\"Dialog\"><sText Value=\"lost\"/></Action>"));
    // The damaged dialog ends the run with code 1 before the tick budget, and the log names the
    // failure.
    EXPECT_EQ(game.Run({"/scene", "TestDialog.xml"}), 1);
    EXPECT_TRUE(game.Log().Contains("Failed to load dialog from file"));
    EXPECT_LT(game.m_iTicksRun, game.m_iTicks);
    game.RemoveProgramFile("Scenario/TestDialogAction.lbm");
    // The cached document is dropped by the path it was cached under, so the second run reads the
    // built file again.
    CXmlCache::Instance().Remove(GetModuleDirectory() + "Scenario\\TestDialogAction.xml");

    int lastLine = -1, releaseAt = -1;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        if (tick == releaseAt) {
            game.m_pReplay->MouseButton(0, false);
        }
        const CSAP_Dialog* dialog = CSAP_Dialog::GetLiveInstance();
        if (dialog && dialog->GetCurrentLine() >= 0 && dialog->GetCurrentLine() != lastLine) {
            lastLine = dialog->GetCurrentLine();
            // Each new line is captured five ticks later; the button is pressed 20 ticks after the
            // line starts and released on the next tick.
            game.m_screenshotsAt.push_back({tick + 5, "testdialog-line" + std::to_string(lastLine) + ".png"});
            releaseAt = tick + 21;
        }
        // This runs after releaseAt is updated, so on the tick a new line starts it is never true
        // for that line.
        if (tick == releaseAt - 1) {
            game.m_pReplay->MouseButton(0, true);
        }
    };
    EXPECT_EQ(game.Run({"/scene", "TestDialog.xml"}), 0);
    EXPECT_LT(game.m_iTicksRun, game.m_iTicks) << "the dialogue ended the program";
    EXPECT_EQ(lastLine, 2) << "both lines shown, then closed";
}
