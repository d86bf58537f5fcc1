// The in-game shell played in the real program: the heads-up display over a
// new game (the location's name, the energy bar and its blinking), the
// location announcer as the hero crosses into another place, the in-game
// menu (Escape, the options and back, a lost focus, the main menu that saves
// the game and a Continue that restores it), the game-over panel, the
// loading screen stepping the map into the game scene (and a damaged map
// sending the player back to the menus), and the finish screen's fireworks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "Source/Dialogs/CAIPauseDialog.h"
#include "Source/Dialogs/CAIScreenDialogs.h"
#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/HUD/CAIHUDDialog.h"
#include "Source/HUD/CAILocationSwitchNotifier.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/base/CRandom.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/frontend/CAIButton.h"
#include "engine/frontend/CAIDialog.h"
#include "engine/frontend/CAIProgress.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/model/CModel.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/GameStart.h"

namespace {

constexpr int kStartTick = 5;


int32_t PauseState()
{
    const CAIPauseDialog* pause = CAIPauseDialog::GetInstance();
    return pause ? pause->GetState() : -1;
}

CEntity* Entity(const char* name) { return gaEntityManager::Instance().GetEntityByName(name); }

std::string ControlText(const char* id)
{
    std::string text;
    CAIDialog::GetControlText(hashstring(id), text);
    return text;
}

// A button pressed as a click on it would: its identifier and messages posted.
bool Press(const char* id)
{
    auto* button = dynamic_cast<CAIButton*>(CFrontendManager::Instance().FindControl(hashstring(id), true));
    if (!button) {
        return false;
    }
    button->OnPressed();
    return true;
}

std::string ActiveDialog() { return CFrontendManager::Instance().GetActiveDialogID().str(); }

// The announcements showing: the texts of the announcer's children.
std::vector<std::string> Announcements()
{
    std::vector<std::string> texts;
    if (const CEntity* owner = Entity("Location Notifier")) {
        for (const CEntity* child = owner->GetFirstChild(); child; child = child->GetNext()) {
            texts.push_back(child->GetText());
        }
    }
    return texts;
}

// A point in the middle of map cell (column, row) of the play area (local
// cells; the area starts at map cell 140).
CVector2 MapCellPoint(int column, int row)
{
    const int c = 140 + column, r = 140 + row;
    return CVector2(50.0f * float(c - r), -8000.0f + 25.0f * float(c + r));
}


// A replay script whose steps name the frame (tick) they land on.
class CScript
{
public:
    // `key` goes down on frame `at` and up on the next.
    void Tap(int at, const char* key) { Line(at, std::string("key tap ") + key); }
    const std::string& Text() const { return m_text; }

private:
    void Line(int at, const std::string& line)
    {
        if (at > m_iFrame) {
            m_text += "wait " + std::to_string(at - m_iFrame) + "\n";
            m_iFrame = at;
        }
        m_text += line + "\n";
    }
    std::string m_text;
    int         m_iFrame = 0;
};

// The alpha of the energy bar's fill.
uint32_t EnergyBarAlpha()
{
    const CAIFrontendControl* bar = CFrontendManager::Instance().FindControl(hashstring("HUD\\Energy\\Progress"), true);
    return bar && bar->GetOwner() ? bar->GetOwner()->GetAlpha() : 0;
}

float EnergyBarValue()
{
    const auto* bar =
        dynamic_cast<const CAIProgress*>(CFrontendManager::Instance().FindControl(hashstring("HUD\\Energy\\Progress"), true));
    return bar ? bar->GetValue() : -1.0f;
}

bool Paused() { return gaGameManager::Instance().bGamePaused; }

}  // namespace

// One run: a new game with the display and the announcer, the in-game menu
// through its ways, the main menu that saves, the saved game continued, and
// the game-over panel ending the lives.
TEST(E2EShell, TheDisplayTheMenuAndGameOverInANewGame)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks  = 1300;

    // The ticks of the run, as the script and the hooks act on them.
    constexpr int kEnergy80 = 170, kEnergy15 = 210, kShore = 430, kEscapeOpen = 480, kOptions = 510,
                  kOptionsOk = 550, kHelp = 576, kEscapeClose = 590, kFocusLost = 630, kFocusBack = 660, kEscapeAfterFocus = 670,
                  kEscapeMainMenu = 710, kMainMenu = 740, kContinue = 800, kGameOver = 1100, kEscapeGameOver = 1150,
                  kGameOverOk = 1170;
    CScript script;
    script.Tap(kEscapeOpen, "Escape");
    script.Tap(kEscapeClose, "Escape");
    script.Tap(kEscapeAfterFocus, "Escape");
    script.Tap(kEscapeMainMenu, "Escape");
    script.Tap(kEscapeGameOver, "Escape");
    game.m_sReplayScript = script.Text();
    for (const auto& [at, name] : std::vector<std::pair<int, const char*>>{
             {kEnergy80 + 30, "shell-hud.png"},
             {kEnergy15 + 25, "shell-hud-blink.png"},
             {kShore + 44, "shell-announcer-shore.png"},
             {kEscapeOpen + 8, "shell-pause-sliding.png"},
             {kEscapeOpen + 25, "shell-pause.png"},
             {kOptions + 10, "shell-pause-to-options.png"},
             {kOptions + 30, "shell-options.png"},
             {kHelp + 2, "shell-help.png"},
             {kFocusBack + 5, "shell-pause-focus.png"},
             {kMainMenu + 50, "shell-main-menu.png"},
             {kGameOver + 12, "shell-gameover-sliding.png"},
             {kGameOver + 45, "shell-gameover.png"},
         }) {
        game.m_screenshotsAt.push_back({at, name});
    }

    int playTick = -1, continuedPlayTick = -1;
    std::string firstAnnouncement, locationAtPlay, shoreAnnouncement, locationOnShore;
    float barAt80 = -1.0f;
    bool blinkAt80 = true, blinkAt15 = false;
    uint32_t minAlpha = 255, alphaAt80 = 0;
    std::vector<int32_t> pauseStates(game.m_iTicks + 2, -1);
    std::vector<char> paused(game.m_iTicks + 2, 0);
    bool optionsExistWhenOpen = false, optionsShown = false, frontendGoneWhenClosed = false;
    std::string activeInOptions, activeHelp, activeAfterHelp;
    bool helpShown = false, helpHidden = false;
    CVector2 heroBeforeMenu(120.0f, 60.0f), heroContinued(-1.0f, -1.0f);
    bool startUpAfterMainMenu = false, savedAfterMainMenu = false;
    bool gameOverMade = false, gameOverAfterEscape = false, startUpAfterGameOver = false;
    int32_t livesAfterOk = 0, gameOverState = -1;
    bool pausedUnderGameOver = false;
    game.m_onTick = [&](CMyD3DApplication& app, int tick) {
        CBroker& broker = CBroker::Instance();
        // The window goes to the background and comes back, as its
        // activation messages tell the application.
        if (tick == kFocusLost || tick == kFocusBack) {
            tAppMessage focus;
            focus.kind   = tAppMessage::ACTIVATE;
            focus.bFocus = tick == kFocusBack;
            app.HandleMessage(focus);
        }
        pauseStates[size_t(tick)] = PauseState();
        paused[size_t(tick)]      = Paused();
        if (tick == kStartTick) {
            broker.SetStringSubParameter("Profile\\sNewPlayerName", "Tester");
            PostAll({"ConfirmReplaceProfile"});
            PostStartSequence(false);
        }
        if (playTick < 0 && GameLogicState() == CAIGameLogic::STATE_PLAY) {
            playTick = tick;
        }
        // The display and the announcer name the start place.
        if (tick == kEnergy80 - 1) {
            const std::vector<std::string> shown = Announcements();
            firstAnnouncement = shown.empty() ? "" : shown.front();
            locationAtPlay    = ControlText("HUD\\sLocationName");
        }
        if (tick == kEnergy80) {
            broker.SetFloatSubParameter("Game\\fEnergy", 80.0f);
        }
        if (tick == kEnergy80 + 2) {
            barAt80   = EnergyBarValue();
            blinkAt80 = broker.GetBoolSubParameterRet("View\\HUD\\bBlinkEnergyBar", true);
            alphaAt80 = EnergyBarAlpha();
        }
        if (tick == kEnergy15) {
            broker.SetFloatSubParameter("Game\\fEnergy", 15.0f);
        }
        if (tick == kEnergy15 + 2) {
            blinkAt15 = broker.GetBoolSubParameterRet("View\\HUD\\bBlinkEnergyBar", false);
        }
        if (tick > kEnergy15 + 2 && tick < kEnergy15 + 60) {
            minAlpha = std::min(minAlpha, EnergyBarAlpha());
        }
        if (tick == kEnergy15 + 60) {
            broker.SetFloatSubParameter("Game\\fEnergy", 80.0f);
        }
        // Across to the shore once the first announcement has gone.
        if (tick == kShore) {
            if (CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance()) {
                hero->SetGroundPosition(MapCellPoint(33, 20));
            }
        }
        if (tick == kShore + 44) {
            const std::vector<std::string> shown = Announcements();
            shoreAnnouncement = shown.empty() ? "" : shown.front();
            locationOnShore   = ControlText("HUD\\sLocationName");
        }
        if (tick == kShore + 45) {
            // Back beside the hut, where the saved game must find him.
            if (CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance()) {
                hero->SetGroundPosition(heroBeforeMenu);
            }
        }
        // The menu: Escape slid it in; over to the options and back.
        if (tick == kOptions) {
            optionsExistWhenOpen = Entity("Options") != nullptr;
            EXPECT_TRUE(Press("Pause\\Options"));
        }
        if (tick == kOptions + 30) {
            const CEntity* options = Entity("Options");
            optionsShown    = options && options->IsVisibleGlobal();
            activeInOptions = ActiveDialog();
        }
        if (tick == kOptionsOk) {
            EXPECT_TRUE(Press("Options\\Ok"));
        }
        // The help over the menu, and Done back to it.
        if (tick == kHelp) {
            EXPECT_TRUE(Press("Pause\\Help"));
        }
        if (tick == kHelp + 2) {
            const CEntity* help = Entity("Help");
            helpShown  = help && help->IsVisibleGlobal();
            activeHelp = ActiveDialog();
        }
        if (tick == kHelp + 4) {
            EXPECT_TRUE(Press("Help\\Done"));
        }
        if (tick == kHelp + 6) {
            const CEntity* help = Entity("Help");
            helpHidden      = help && !help->IsVisibleGlobal();
            activeAfterHelp = ActiveDialog();
        }
        if (tick == kEscapeClose + 30) {
            frontendGoneWhenClosed = !Entity("Options") && !Entity("Help") && !Entity("Exit");
        }
        // The main menu saves the game and leaves for the start-up menus.
        if (tick == kMainMenu) {
            EXPECT_TRUE(Press("Quit\\MainMenu"));
        }
        if (tick == kMainMenu + 40) {
            startUpAfterMainMenu = Entity("StartUp") != nullptr && !Entity("HUD");
            savedAfterMainMenu   = !gaGameManager::Instance().HasNoSavedGame("Tester");
        }
        // Continue, as the load dialog starts it.
        if (tick == kContinue) {
            PostStartSequence(true);
        }
        if (tick > kContinue && continuedPlayTick < 0 && GameLogicState() == CAIGameLogic::STATE_PLAY) {
            continuedPlayTick = tick;
            if (const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance()) {
                heroContinued = hero->GetGroundPosition();
            }
        }
        // The hero's strength runs out: the test's game-over rule spawns the panel.
        if (tick == kGameOver) {
            broker.SetFloatSubParameter("Game\\fEnergy", 0.0f);
            gameOverMade = gaEntityManager::Instance().CreateEntityByName(hashstring_entityname("GameOver Panel")) != nullptr;
        }
        if (tick == kEscapeGameOver + 5) {
            gameOverAfterEscape = Entity("GameOver Panel") != nullptr;
            pausedUnderGameOver = Paused();
            const auto* panel   = dynamic_cast<const CAIGameOverDialog*>(CFrontendManager::Instance().FindDialog(hashstring("GameOver")));
            gameOverState       = panel ? panel->GetState() : -1;
        }
        if (tick == kGameOverOk) {
            EXPECT_TRUE(Press("GameOver\\Ok"));
        }
        if (tick == kGameOverOk + 40) {
            livesAfterOk         = broker.GetIntSubParameterRet("Game\\iLives", 0);
            startUpAfterGameOver = Entity("StartUp") != nullptr && !Entity("GameOver Panel");
        }
    };
    ASSERT_EQ(game.Run({"/scene", "StartUp.xml"}), 0);

    ASSERT_GT(playTick, kStartTick);
    ASSERT_LT(playTick, kEnergy80 - 10);
    // The display and the announcer name the start place, not the empty
    // grid the loading saw.
    EXPECT_EQ(locationAtPlay, "Meadow");
    EXPECT_EQ(firstAnnouncement, "Meadow");
    EXPECT_EQ(barAt80, 80.0f);
    EXPECT_FALSE(blinkAt80);
    EXPECT_EQ(alphaAt80, 255u);
    EXPECT_TRUE(blinkAt15);
    EXPECT_LT(minAlpha, 128u);   // the bar pulses
    EXPECT_EQ(shoreAnnouncement, "Shore");
    EXPECT_EQ(locationOnShore, "Shore");

    // Escape slides the menu in over 20 ticks and pauses the game. A key
    // goes down in the tick after its script frame.
    const auto at = [&](int tick) { return pauseStates[size_t(tick)]; };
    const auto first = [&](int from, int32_t state) {
        for (int tick = from; tick < int(pauseStates.size()); ++tick) {
            if (pauseStates[size_t(tick)] == state) {
                return tick;
            }
        }
        return -1;
    };
    const int opened = first(kEscapeOpen - 1, CAIPauseDialog::Opening);
    ASSERT_GE(opened, kEscapeOpen);
    ASSERT_LE(opened, kEscapeOpen + 1);
    // The opening's first step (the tick after the key's) pauses the game.
    EXPECT_FALSE(paused[size_t(opened)]);
    EXPECT_TRUE(paused[size_t(opened + 1)]);
    EXPECT_EQ(first(opened, CAIPauseDialog::Open), opened + 20);
    EXPECT_TRUE(optionsExistWhenOpen);
    // Over to the options in 20 ticks and back in 21.
    EXPECT_EQ(first(kOptions, CAIPauseDialog::SubDialogShown), first(kOptions, CAIPauseDialog::SlidingToSubDialog) + 20);
    EXPECT_TRUE(optionsShown);
    EXPECT_EQ(activeInOptions, "Options");
    EXPECT_EQ(first(kOptionsOk, CAIPauseDialog::BackToMenu), first(kOptionsOk, CAIPauseDialog::SlidingBack) + 21);
    EXPECT_TRUE(helpShown);
    EXPECT_EQ(activeHelp, "Help");
    EXPECT_TRUE(helpHidden);
    EXPECT_EQ(activeAfterHelp, "Pause");
    EXPECT_EQ(at(kEscapeClose - 1), CAIPauseDialog::Open);
    // Escape slides it out again; the game runs on and the menu's scene is gone.
    const int closed = first(kEscapeClose, CAIPauseDialog::Closed);
    EXPECT_EQ(closed, first(kEscapeClose, CAIPauseDialog::Closing) + 20);
    EXPECT_FALSE(paused[size_t(closed)]);
    EXPECT_TRUE(frontendGoneWhenClosed);
    // In the background for seven ticks: the menu opens by itself and stays.
    EXPECT_EQ(first(kFocusLost, CAIPauseDialog::Opening), kFocusLost + 7);
    EXPECT_EQ(at(kFocusBack + 5), CAIPauseDialog::Open);
    EXPECT_EQ(at(kEscapeAfterFocus + 30), CAIPauseDialog::Closed);

    // The main menu saved the game; Continue puts the hero back where he stood.
    EXPECT_EQ(at(kMainMenu - 1), CAIPauseDialog::Open);
    EXPECT_EQ(at(kMainMenu + 1), CAIPauseDialog::Closed);
    EXPECT_TRUE(startUpAfterMainMenu);
    EXPECT_TRUE(savedAfterMainMenu);
    ASSERT_GT(continuedPlayTick, kContinue);
    EXPECT_LT(continuedPlayTick, kGameOver);
    EXPECT_EQ(heroContinued.x, heroBeforeMenu.x);
    EXPECT_EQ(heroContinued.y, heroBeforeMenu.y);

    // Game over: Escape leaves the panel up and the game paused; Ok ends the
    // lives and goes back to the menus.
    EXPECT_TRUE(gameOverMade);
    EXPECT_TRUE(gameOverAfterEscape);
    EXPECT_TRUE(pausedUnderGameOver);
    EXPECT_EQ(gameOverState, 1);
    EXPECT_EQ(livesAfterOk, -1);
    EXPECT_TRUE(startUpAfterGameOver);
    for (const std::string& shot : game.m_screenshotsWritten) {
        EXPECT_FALSE(shot.empty());
    }
}

namespace {

// The children of the loading root's static layer.
int StaticObjects()
{
    const CEntity* root   = Entity("LoadingRoot");
    const CEntity* layer  = root ? root->GetChildByName("Static") : nullptr;
    int            count  = 0;
    for (const CEntity* child = layer ? layer->GetFirstChild() : nullptr; child; child = child->GetNext()) {
        ++count;
    }
    return count;
}

}  // namespace

// "Loading.xml" steps the current topic's map to 100, one loader step a
// tick, files its objects under the static layer and goes on to the game.
TEST(E2EShell, TheLoadingScreenStepsTheMapIntoTheGameScene)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks  = 200;

    std::vector<float> progress;
    int  lastLoadingTick = -1, gameTick = -1, objectsAtEnd = 0;
    bool shot = false;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        const float value = CBroker::Instance().GetFloatSubParameterRet("View\\Loading\\fProgress", -1.0f);
        if (Entity("Loading")) {
            progress.push_back(value);
            lastLoadingTick = tick;
            if (!shot && progress.size() == 3) {
                shot = true;
                game.m_screenshotsAt.push_back({tick, "shell-loading.png"});
            }
        } else if (lastLoadingTick == tick - 1) {
            // The last step finished the load and the screen went in the
            // same tick; its scene messages are read from the next one on.
            progress.push_back(value);
            objectsAtEnd = StaticObjects();
        }
        if (gameTick < 0 && Entity("GameRoot")) {
            gameTick = tick;
        }
    };
    ASSERT_EQ(game.Run({"/scene", "Loading.xml"}), 0);

    ASSERT_GE(progress.size(), 4u);
    EXPECT_EQ(progress.front(), 0.0f);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100.0f);
    // One step a tick: no two ticks show the same value before the end.
    EXPECT_EQ(std::adjacent_find(progress.begin(), progress.end() - 1), progress.end() - 1);
    EXPECT_GT(objectsAtEnd, 0);   // the objects near the view
    EXPECT_GT(gameTick, lastLoadingTick);
    EXPECT_TRUE(game.Log().Contains("Load level: "));
    EXPECT_FALSE(game.Log().Contains("Failed to load the map"));
    ASSERT_EQ(game.m_screenshotsWritten.size(), 1u);
    EXPECT_FALSE(game.m_screenshotsWritten[0].empty());
}

// A damaged map: the box names it, nothing is saved and the start-up menus
// come back.
TEST(E2EShell, ADamagedMapSendsTheLoadingScreenBackToTheMenus)
{
    CGameHarness game;
    game.m_iTicks = 60;
    game.WriteProgramFile("Levels/Map.lbm", "not a level at all");

    const std::string profiles = game.UserFile("Profiles/Profiles.lbm");
    bool profilesBefore = false, profilesAfter = false, startUp = false, game_ = false;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        if (tick == 1) {
            profilesBefore = std::ifstream(profiles).good();
        }
        if (tick == 40) {
            profilesAfter = std::ifstream(profiles).good();
            startUp       = Entity("StartUp") != nullptr;
            game_         = Entity("GameRoot") != nullptr;
        }
    };
    ASSERT_EQ(game.Run({"/scene", "Loading.xml"}), 0);

    EXPECT_TRUE(game.Log().Contains("Failed to load the map"));
    EXPECT_TRUE(startUp);
    EXPECT_FALSE(game_);
    EXPECT_FALSE(profilesBefore);
    EXPECT_FALSE(profilesAfter);
}

// The game scene named first on the command line, its map damaged: the
// failure sends the player to the program's own first scene once, instead
// of loading the failing game scene again and again.
TEST(E2EShell, AGameSceneStartedFirstWithADamagedMapFailsOnce)
{
    CGameHarness game;
    game.m_iTicks = 240;
    game.WriteProgramFile("Levels/Map.lbm", "not a level at all");
    ASSERT_EQ(game.Run({"/scene", "Game.xml", "/debuginfolevel", "2"}), 0);
    EXPECT_EQ(game.Log().Count("Failed to load the map"), 1);
    EXPECT_EQ(game.Log().Count("Load scene: Game.xml."), 1);
    EXPECT_EQ(game.Log().Count("Load scene: Intro.xml."), 1);
    EXPECT_EQ(Entity("GameRoot"), nullptr);
}

namespace {

// What one launch of the victory dialog will make, drawn from a seeded
// generator exactly as the dialog draws: the delay, the entity, the place
// (again while inside the centre), the colour and the sound.
struct tFirework
{
    std::string entity;
    float       x = 0.0f, y = 0.0f;
    uint32_t    color = 0;
};

int32_t DrawBelow(int64_t count) { return int32_t(int64_t(CRandom::Next()) * count / (int64_t(CRandom::kMax) + 1)); }

tFirework PredictFirework()
{
    // The demo's "FireWork" parameters (Shell\GameFinishVictory.xml).
    const char* const entities[] = {"Firework Burst", "Firework Star"};
    const uint32_t    colors[]   = {0xffff5040, 0xffffd040, 0xff60ff60, 0xff50a0ff, 0xffd070ff, 0xffffffff};
    tFirework         firework;
    DrawBelow(40 - 10 + 1);
    firework.entity = entities[DrawBelow(2)];
    do {
        firework.x = 60.0f + float(DrawBelow(1024 - 120 + 1));
        firework.y = 60.0f + float(DrawBelow(768 - 140 + 1));
    } while (std::fabs(firework.x - 512.0f) < 230.0f && std::fabs(firework.y - 384.0f) < 220.0f);
    firework.color = colors[DrawBelow(6)];
    return firework;
}

std::vector<CEntity*> Fireworks()
{
    std::vector<CEntity*> found;
    const enEntityManager& entities = gaEntityManager::Instance();
    for (const auto* list : {&entities.GetActiveEntities(), &entities.GetPendingEntities()}) {
        for (CEntity* entity : *list) {
            if (entity->GetName().rfind("Firework ", 0) == 0) {
                found.push_back(entity);
            }
        }
    }
    return found;
}

}  // namespace

// "GameFinish.xml": fireworks burst where the generator's state says, in the
// table's colours, over the rolling credits; a key goes to the menus.
TEST(E2EShell, TheFinishScreenLaunchesFireworksAndAKeyEndsIt)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks  = 420;
    game.m_sReplayScript = "wait 360\nkey tap Space\n";
    game.m_screenshotsAt = {{150, "shell-finish.png"}, {300, "shell-finish-later.png"}};

    constexpr uint32_t kSeed = 4242;
    std::vector<tFirework> predicted, made;
    std::vector<size_t>    predictedAt;   // the index in `made` of each predicted one
    std::vector<int32_t>   seen;
    bool pending = false, startUp = false;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        for (CEntity* firework : Fireworks()) {
            if (std::find(seen.begin(), seen.end(), firework->GetID()) != seen.end()) {
                continue;
            }
            seen.push_back(firework->GetID());
            const CMatrix& m = firework->Matrix();
            made.push_back({firework->GetName(), m.m[3][0], m.m[3][1],
                            firework->GetModel() ? firework->GetModel()->dwTextureFactor | 0xff000000u : 0u});
        }
        if (pending && made.size() > predictedAt.back()) {
            pending = false;
        }
        const auto* victory =
            dynamic_cast<const CAIVictoryDialog*>(CFrontendManager::Instance().FindDialog(hashstring("Victory")));
        // The next tick launches: seed the generator and work out its draws.
        if (!pending && victory && victory->IsActive() && victory->GetCountdown() == 1 && predicted.size() < 4) {
            CRandom::Seed(kSeed);
            predicted.push_back(PredictFirework());
            predictedAt.push_back(made.size());
            CRandom::Seed(kSeed);
            pending = true;
        }
        if (tick == 400) {
            startUp = Entity("StartUp") != nullptr && !Entity("GameFinish");
        }
    };
    ASSERT_EQ(game.Run({"/scene", "GameFinish.xml"}), 0);

    ASSERT_GE(predicted.size(), 3u);
    for (size_t i = 0; i < predicted.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_LT(predictedAt[i], made.size());
        const tFirework& m = made[predictedAt[i]];
        EXPECT_EQ(m.entity, predicted[i].entity);
        EXPECT_EQ(m.x, predicted[i].x);
        EXPECT_EQ(m.y, predicted[i].y);
        EXPECT_EQ(m.color, predicted[i].color);
    }
    EXPECT_TRUE(startUp);
}

// Closing the window in the middle of a game keeps it: the next start
// continues with what the player had at the close, not at the last
// autosave (the game ends long before its first).
TEST(E2EShell, ClosingTheWindowKeepsTheGameInPlay)
{
    CGameHarness   game;
    const CVector2 place(-150.0f, 80.0f);
    int            playTick = -1;
    game.m_bWindow = true;
    game.m_iTicks  = 400;
    game.m_onTick  = [&](CMyD3DApplication&, int tick) {
        if (tick == kStartTick) {
            CBroker::Instance().SetStringSubParameter("Profile\\sNewPlayerName", "Tester");
            PostAll({"ConfirmReplaceProfile"});
            PostStartSequence(false);
        }
        const CAIGameLogic* logic = CAIGameLogic::GetLiveInstance();
        if (playTick < 0 && logic && logic->GetState() == CAIGameLogic::STATE_PLAY) {
            playTick = tick;
            CInventoryManager::Instance().AddItemToInventory("Seed", 4, false, false);
            CAIPlayerCharacter::GetLiveInstance()->SetPosition(place);
            game.m_iTicks = tick + 30;
        }
    };
    ASSERT_EQ(game.Run({"/scene", "StartUp.xml"}), 0);
    ASSERT_GE(playTick, 0) << "the game never started";
    EXPECT_TRUE(game.Log().Contains("Saving the game in play before the program closes."));

    int      seeds = -1, continuedTick = -1;
    CVector2 hero;
    game.m_iTicks = 1200;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        if (tick == kStartTick) {
            PostStartSequence(true);
        }
        const CAIGameLogic* logic = CAIGameLogic::GetLiveInstance();
        if (continuedTick < 0 && logic && logic->GetState() == CAIGameLogic::STATE_PLAY &&
            CAIPlayerCharacter::GetLiveInstance()) {
            continuedTick = tick;
            game.m_iTicks = tick + 40;
        }
        // The hero lands on his saved point a step after the load.
        if (continuedTick >= 0 && tick == continuedTick + 30) {
            seeds = CInventoryManager::Instance().GetInventoryItemAmount("Seed");
            hero  = CAIPlayerCharacter::GetLiveInstance()->GetGroundPosition();
        }
    };
    ASSERT_EQ(game.Run({"/scene", "StartUp.xml"}), 0);
    ASSERT_GE(continuedTick, 0) << "the saved game never continued";
    EXPECT_EQ(seeds, 4);
    EXPECT_LT(std::hypot(hero.x - place.x, hero.y - place.y), 8.0f);
}
