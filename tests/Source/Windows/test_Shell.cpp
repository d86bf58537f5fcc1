// The in-game shell: the pause menu, the heads-up display, the loading and
// finish screens, game over and victory, the location announcer and the
// health bar.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Source/Dialogs/CAIPauseDialog.h"
#include "Source/Dialogs/CAIScreenDialogs.h"
#include "Source/GameAssets/CGameAssets.h"
#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/HUD/CAIHUDDialog.h"
#include "Source/HUD/CAILocationSwitchNotifier.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Options/gaGlobalOptions.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Windows/CAIWindow.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/app/CD3DApplication.h"
#include "engine/base/CRandom.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enEntityHitPoints.h"
#include "engine/frontend/CAIStatic.h"
#include "engine/platform/input/KeyCodes.h"
#include "engine/xml/BinaryXml.h"
#include "tests/Source/Scenario/ScenarioXml.h"
#include "tests/Source/Windows/GameWindowsWorld.h"
#include "tests/support/CLogCapture.h"

namespace {

// Turns posted messages into strings for whole-list comparison. Button presses become
// "ButtonPressed(<id>)"; other messages become the numeric id, followed by ":" and the argument
// when there is one. For example, MSG_LOAD_SCENE with Game.xml becomes "<id>:Game.xml".
std::vector<std::string> Texts(const std::vector<tMessage>& posted)
{
    std::vector<std::string> texts;
    for (const tMessage& message : posted) {
        texts.push_back(message.iID == MSG_BUTTON_PRESSED ? "ButtonPressed(" + message.sArgument + ")"
                                                          : message.sArgument.empty()
                                                                ? std::to_string(message.iID)
                                                                : std::to_string(message.iID) + ":" + message.sArgument);
    }
    return texts;
}

// An application that is never created: inactive until told otherwise.
class CFocusApplication : public CD3DApplication
{
public:
    // GameTick does nothing; the tests use this object only for its Pause state, which stands for
    // lost focus.
    void GameTick() override {}
};

// ---- the pause menu ----

class PauseMenuTest : public GameWindowsWorld
{
protected:
    // Tears down the entity manager, unpauses the game and clears the broker, so every pause test
    // starts with the game running and an empty broker.
    ~PauseMenuTest() override
    {
        enEntityManager::DestroyInstance();
        gaGameManager::Instance().bGamePaused = false;
        CBroker::Instance().DeleteChildren();
    }
    // time is the slide length in ticks, over 100 units, while the "Fade Screen" child's alpha
    // goes from 0 to 200. dontBreak is the sDontBreakDialogs list that decides whether a key may
    // open the menu.
    CAIPauseDialog* MakeMenu(int time, const std::string& dontBreak = "Shop")
    {
        m_panel = MakeEntity("Pause Panel");
        m_shade = AddChild(m_panel, "Fade Screen");
        m_menu  = new CAIPauseDialog(*MakeElement({{"sID", "Pause"},
                                                   {"iPanelMoveTime", std::to_string(time)},
                                                   {"fMoveAmount", "100"},
                                                   {"iFadeWindowStartAlpha", "0"},
                                                   {"iFadeWindowEndAlpha", "200"},
                                                   {"sDontBreakDialogs", dontBreak}}));
        m_panel->AppendSuffixAI(m_menu);
        return m_menu;
    }
    // One tick of the menu with the board turned and the devices polled.
    void Step() { ControlsWorld::Step({m_menu}); }
    // Posts the press and runs one step, so the press is handled within that step.
    void Press(const char* id)
    {
        PostButtonPressed(id);
        Step();
    }
    // The key is down for exactly one step and is released afterwards, so the following step does
    // not see it again.
    void Key(int code)
    {
        m_input.Replay().KeyDown(code);
        Step();
        m_input.Replay().KeyUp(code);
    }
    // The panel's vertical place, read from the translation row of its matrix.
    float Y() const { return m_panel->GetMatrix().m[3][1]; }
    uint32_t ShadeAlpha() const { return m_shade->GetAlpha(); }

    CEntity*        m_panel = nullptr;
    CEntity*        m_shade = nullptr;
    CAIPauseDialog* m_menu  = nullptr;
};

TEST_F(PauseMenuTest, TheSlidesFollowTheLogarithmAndTheFadeTheTicks)
{
    MakeMenu(20);
    EXPECT_TRUE(CAIPauseDialog::IsClosed());
    // The Menu button starts the opening at once, before any step.
    Press("Menu");
    EXPECT_EQ(m_menu->GetState(), CAIPauseDialog::Opening);
    const float y = CAIPauseDialog::kVerticalCentre;
    for (int n = 1; n <= 20; ++n) {
        SCOPED_TRACE(n);
        Step();
        // At tick n of 20 the place is centre - 100 + 100·ln(n)/ln(20). So n = 1 starts 100 below
        // centre, and n = 20 reaches it. The shade alpha rises linearly in integer steps: n = 7
        // gives 200·7/20 = 70.
        EXPECT_NEAR(Y(), y - 100.0f + 100.0f * std::log(float(n)) / std::log(20.0f), 1e-3f);
        EXPECT_EQ(ShadeAlpha(), uint32_t(200 * n / 20));
        EXPECT_TRUE(gaGameManager::Instance().bGamePaused);
        EXPECT_FALSE(CAIPauseDialog::IsClosed());
    }
    EXPECT_EQ(m_menu->GetState(), CAIPauseDialog::Open);
    EXPECT_TRUE(m_panel->IsVisible());

    Key(KEY_ESCAPE);
    EXPECT_EQ(m_menu->GetState(), CAIPauseDialog::Closing);
    for (int n = 1; n < 20; ++n) {
        SCOPED_TRACE(n);
        Step();
        // Closing mirrors the slide with ln(20 - n): n = 1 is about 1.7 units below centre. The
        // twentieth step would need ln(0), so it is checked separately below.
        EXPECT_NEAR(Y(), y - 100.0f + 100.0f * std::log(float(20 - n)) / std::log(20.0f), 1e-3f);
        EXPECT_EQ(ShadeAlpha(), uint32_t(200 - 200 * n / 20));
    }
    // The final closing step hides the panel, clears the shade and resumes the game.
    Step();
    EXPECT_TRUE(CAIPauseDialog::IsClosed());
    EXPECT_FALSE(gaGameManager::Instance().bGamePaused);
    EXPECT_FALSE(m_panel->IsVisible());
    EXPECT_EQ(ShadeAlpha(), 0u);
}

TEST_F(PauseMenuTest, ShortSlidesEndOnTimeWithFinitePlaces)
{
    // A length of 0 or 1 would break the logarithm formula, since ln(1) = 0 and 0/0 is not finite.
    // So every place is checked to be finite, and the opening is checked to last max(length, 1)
    // ticks.
    const int lengths[] = {0, 1, 2, 3};
    for (const int length : lengths) {
        SCOPED_TRACE(length);
        MakeMenu(length);
        MakeDialog("Options");
        int ticks = 0;
        Press("Menu");
        do {
            Step();
            ++ticks;
            EXPECT_TRUE(std::isfinite(Y()));
        } while (m_menu->GetState() == CAIPauseDialog::Opening && ticks < 10);
        EXPECT_EQ(ticks, std::max(length, 1));
        if (length == 0) {
            // With a length of 0 the panel ends the opening 100 below centre; every other length
            // ends at the centre.
            EXPECT_FLOAT_EQ(Y(), CAIPauseDialog::kVerticalCentre - 100.0f);
        } else {
            EXPECT_FLOAT_EQ(Y(), CAIPauseDialog::kVerticalCentre);
        }
        // Over to the options and back, finite all the way.
        Press("Pause\\Options");
        for (ticks = 0; m_menu->GetState() != CAIPauseDialog::SubDialogShown && ticks < 10; ++ticks) {
            Step();
            EXPECT_TRUE(std::isfinite(Y()));
            EXPECT_TRUE(std::isfinite(Manager().FindDialog(hashstring("Options"))->GetOwner()->GetMatrix().m[3][1]));
        }
        // Switching to Options takes one tick for the request, then the slide, in both the menu's
        // place and the Options dialog's place.
        EXPECT_EQ(ticks, 1 + std::max(length, 1));   // the request's tick, then the slide
        EXPECT_EQ(Manager().GetActiveDialogID(), hashstring("Options"));
        Key(KEY_ESCAPE);
        for (ticks = 0; m_menu->GetState() != CAIPauseDialog::Open && ticks < 10; ++ticks) {
            Step();
            EXPECT_TRUE(std::isfinite(Y()));
        }
        EXPECT_EQ(Manager().GetActiveDialogID(), hashstring("Pause"));
        Press("Pause\\Continue");
        for (ticks = 0; !CAIPauseDialog::IsClosed() && ticks < 10; ++ticks) {
            Step();
            EXPECT_TRUE(std::isfinite(Y()));
        }
        EXPECT_EQ(ticks, std::max(length, 1));
        // Resets the entity manager and fetches it again, so each length builds its menu in a
        // fresh world.
        enEntityManager::DestroyInstance();
        gaEntityManager::Instance();
    }
}

TEST_F(PauseMenuTest, KeysOpenItUnlessADialogOfTheListIsUpAndMenuAlwaysDoes)
{
    // A key opens the menu only when no dialog is active. Any active dialog blocks it, listed or
    // not. A list ending in ";" holds an empty name, and the test expects the key to stay blocked
    // even with nothing active. The Menu button opens the menu in every case.
    const struct
    {
        const char* name;
        const char* list;
        const char* active;   // the active dialog's identifier, or null
        bool        keyOpens;
    } cases[] = {
        {"nothing active", "Shop", nullptr, true},
        {"a listed dialog", "Shop,Trade", "Trade", false},
        {"an unlisted dialog", "Shop", "Trade", false},   // a frontend dialog is up
        {"a list ending with a separator", "Shop;", nullptr, false},   // the empty name: nothing active
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeMenu(0, c.list);
        if (c.active) {
            MakeDialog(c.active);
            Manager().ActivateDialog(hashstring(c.active));
        }
        Key(KEY_PAUSE);
        EXPECT_EQ(m_menu->GetState(), c.keyOpens ? CAIPauseDialog::Opening : CAIPauseDialog::Closed);
        if (m_menu->GetState() == CAIPauseDialog::Closed) {
            Press("Menu");
            EXPECT_EQ(m_menu->GetState(), CAIPauseDialog::Opening);
        }
        enEntityManager::DestroyInstance();
        gaEntityManager::Instance();
    }
    MakeMenu(0, "Shop;");
    // "Shop;" is split into two entries, and the second is the empty string.
    ASSERT_EQ(m_menu->GetDontBreakList().size(), 2u);
    EXPECT_TRUE(m_menu->GetDontBreakList().back().empty());
}

TEST_F(PauseMenuTest, LostFocusPausesOnTheSeventhTickOnceTheGameHasTicked)
{
    CFocusApplication app;   // inactive
    MakeMenu(0);
    // Without the game logic having ticked, an inactive application never pauses the game.
    for (int i = 0; i < 10; ++i) {
        Step();   // no game logic: no automatic pause
    }
    EXPECT_EQ(m_menu->GetState(), CAIPauseDialog::Closed);

    // A game logic with no owner entity. Topic 2, with no map and no scenario file, reaches
    // STATE_PLAY within two ticks, which arms the automatic pause.
    CAIGameLogic logic{static_cast<CEntity*>(nullptr)};
    gaGameManager::Instance().iCurrentTopic = 2;   // no map, no scenario file: play at once
    logic.Tick();
    logic.Tick();
    ASSERT_EQ(logic.GetState(), CAIGameLogic::STATE_PLAY);
    ASSERT_FALSE(logic.IsFirstTick());
    app.Pause(false);
    Step();
    // An active step resets the inactive count to 0.
    EXPECT_EQ(m_menu->GetInactiveTicks(), 0);
    app.Pause(true);
    for (int tick = 1; tick <= 7; ++tick) {
        SCOPED_TRACE(tick);
        Step();
        // Ticks 1 to 6 of inactivity leave the menu closed; the seventh starts the opening.
        EXPECT_EQ(m_menu->GetState(), tick == 7 ? CAIPauseDialog::Opening : CAIPauseDialog::Closed);
    }
    app.Pause(false);

    // The window in the background, the game still ticking: the same count.
    Step();   // the opening's one tick
    PostButtonPressed("Pause\\Continue");
    Step();
    Step();
    ASSERT_EQ(m_menu->GetState(), CAIPauseDialog::Closed);
    Step();
    EXPECT_EQ(m_menu->GetInactiveTicks(), 0);
    // The same seven-tick count applies when the window is flagged inactive while the application
    // itself is not paused.
    gaGlobalOptions::Instance().bWindowInactive = true;
    for (int tick = 1; tick <= 7; ++tick) {
        SCOPED_TRACE(tick);
        Step();
        EXPECT_EQ(m_menu->GetState(), tick == 7 ? CAIPauseDialog::Opening : CAIPauseDialog::Closed);
    }
    gaGlobalOptions::Instance().bWindowInactive = false;
}

class CPlainWindow : public CAIWindow
{
public:
    // CAIDialog is named directly in the initializer list, which C++ allows only when it is a
    // virtual base. So the most-derived class constructs it once.
    explicit CPlainWindow(const enXml& element) : CAIDialog(element), CAIWindow(element) {}
};

TEST_F(PauseMenuTest, EscapeWithAWindowOpenOnlyClosesItAndThePausedHUDOpensNone)
{
    MakeMenu(0);
    CEntity* entity = MakeEntity("Window");
    entity->SetVisible(false);
    auto* window = new CPlainWindow(
        *MakeElement({{"sID", "Windows\\Inventory"}, {"fShowFadeInTime", "0"}, {"fHideFadeOutTime", "0"}}));
    entity->AppendSuffixAI(window);
    ASSERT_TRUE(window->Open());
    Tick();
    ASSERT_TRUE(CWindowsManager::Instance().IsAnyWindowOpen());
    // Tick runs the whole world rather than the menu alone, so the open window gets the Escape. It
    // closes, and the menu stays Closed.
    m_input.Replay().KeyDown(KEY_ESCAPE);
    Tick();
    m_input.Replay().KeyUp(KEY_ESCAPE);
    EXPECT_EQ(m_menu->GetState(), CAIPauseDialog::Closed);
    for (int i = 0; i < 5; ++i) {
        Tick();
    }
    ASSERT_FALSE(CWindowsManager::Instance().IsAnyWindowOpen());
    m_input.Replay().KeyDown(KEY_ESCAPE);
    Tick();
    m_input.Replay().KeyUp(KEY_ESCAPE);
    // Once no window is open, Escape opens the menu.
    EXPECT_EQ(m_menu->GetState(), CAIPauseDialog::Opening);

    // The display's window button does nothing while the menu is up, and
    // the press is not kept for later.
    auto* hud = new CAIHUDDialog(*MakeElement({{"sID", "HUD"}}));
    MakeEntity("HUD")->AppendSuffixAI(hud);
    // The HUD's window button is pressed while the menu is up. No window opens, and no pending
    // window id is kept to open it later.
    PostButtonPressed("HUD\\Inventory");
    Tick();
    EXPECT_FALSE(CAIPauseDialog::IsClosed());
    EXPECT_TRUE(CWindowsManager::Instance().GetPendingWindowID().empty());
    for (int i = 0; i < 5; ++i) {
        Tick();
    }
    EXPECT_FALSE(CWindowsManager::Instance().IsAnyWindowOpen());
}

TEST_F(PauseMenuTest, LeavingToTheMainMenuPostsTheSceneChangeAndResumes)
{
    MakeMenu(0);
    Press("Menu");
    Step();
    ASSERT_EQ(m_menu->GetState(), CAIPauseDialog::Open);
    // Drains the messages from opening, so Posted() holds only what leaving produces.
    DrainMessages();
    PostButtonPressed("Quit\\MainMenu");
    Step();
    EXPECT_TRUE(CAIPauseDialog::IsClosed());
    EXPECT_FALSE(gaGameManager::Instance().bGamePaused);
    // Leaving posts clear level, reset scene and load StartUp.xml, in that order.
    EXPECT_EQ(Texts(Posted()), (std::vector<std::string>{std::to_string(MSG_CLEAR_LEVEL), std::to_string(MSG_RESET_SCENE),
                                                         std::to_string(MSG_LOAD_SCENE) + ":StartUp.xml"}));
}

// ---- loading and finish screens ----

class LoadingTest : public GameWindowsWorld
{
protected:
    // The topic file names a globals file, which names the map Levels\Tiny.xml. Topic 0 is below
    // 1, so the loader uses topic 1. The loader state -1 means no load in progress, and the
    // fixture starts from it.
    LoadingTest()
    {
        // Topic 1 names its globals, which name the map.
        CPlatformDisk::MakeFolder(GetModuleDirectory() + "Scenario");
        CPlatformDisk::MakeFolder(GetModuleDirectory() + "Levels");
        enXml globals(hashstring("Globals"));
        globals.SetStringAttribute(hashstring("sMapFile"), "Levels\\Tiny.xml");
        EXPECT_TRUE(globals.Save(GetModuleDirectory() + "Scenario\\Globals.xml"));
        enXml topic(hashstring("Topic"));
        topic.SetStringAttribute(hashstring("sGlobalsFile"), "Globals.xml");
        ScenarioXml::AddWaitingGraph(topic);
        EXPECT_TRUE(topic.Save(GetModuleDirectory() + "Scenario\\Topic1.xml"));
        gaGameManager::Instance().iCurrentTopic = 0;   // below 1: topic 1
        CLevelManager::Instance().UnloadLevel();
        CLevelManager::Instance().SetLoaderState(-1);
    }
    ~LoadingTest() override
    {
        CLevelManager::Instance().UnloadLevel();
        CLevelManager::Instance().SetLoaderState(-1);
        enEntityManager::DestroyInstance();
        CBroker::Instance().DeleteChildren();
    }
    // Writes a level with three empty object sections. The collision file is all zero bytes, and
    // the locations and music grids are all ones, each the exact size CLevel expects.
    void WriteLevel()
    {
        enXml level(hashstring("Level"));
        for (const char* section : {"Objects", "DetailObjects", "FlatObjects"}) {
            level.AddChild(hashstring(section));
        }
        EXPECT_TRUE(level.Save(GetModuleDirectory() + "Levels\\Tiny.xml"));
        m_program.WriteFile("Levels/Tiny.coll", std::string(CLevel::kCollisionFileSize, '\0'));
        m_program.WriteFile("Levels/Tiny.locations", std::string(CLevel::kMapGridFileSize, '\1'));
        m_program.WriteFile("Levels/Tiny.music", std::string(CLevel::kMapGridFileSize, '\1'));
    }
    // sOnLoadMessage is posted once loading ends, as a MSG_LOAD_SCENE with "Game.xml".
    CAILoadingDialog* MakeLoading()
    {
        m_screen = MakeEntity("Loading");
        std::unique_ptr<enXml> element = MakeElement({{"sID", "Loading"}});
        element->AddChild(hashstring("sOnLoadMessage"))->SetStringAttribute(hashstring("Value"), "LoadScene(Game.xml)");
        auto* loading = new CAILoadingDialog(*element);
        m_screen->AppendSuffixAI(loading);
        return loading;
    }
    // Returns -1 when the progress node is missing, so that case is distinguishable from 0.
    static float Progress() { return CBroker::Instance().GetFloatSubParameterRet("View\\Loading\\fProgress", -1.0f); }

    CEntity* m_screen = nullptr;
};

TEST_F(LoadingTest, OneStepATickThenTheMessagesOnce)
{
    WriteLevel();
    CAILoadingDialog* loading = MakeLoading();
    // The first step only starts the loader (state 0) and publishes progress 0.
    Step({loading});
    EXPECT_EQ(Progress(), 0.0f);
    EXPECT_EQ(CLevelManager::Instance().GetLoaderState(), 0);   // started, not stepped
    std::vector<float> progress;
    int                ticks = 0;
    while (!m_screen->IsKilled() && ticks++ < 20) {
        Step({loading});
        progress.push_back(Progress());
    }
    // After that, one loader step runs per tick: progress goes 5, 10, 20, 25, 100, and the screen
    // is killed on the tick that reaches 100.
    EXPECT_EQ(progress, (std::vector<float>{5.0f, 10.0f, 20.0f, 25.0f, 100.0f}));
    EXPECT_EQ(CLevelManager::Instance().GetLoaderState(), -1);   // finished once
    EXPECT_EQ(Texts(Posted()), std::vector<std::string>{std::to_string(MSG_LOAD_SCENE) + ":Game.xml"});
}

TEST_F(LoadingTest, AFailedMapNamesItAndGoesBackWithoutTheMessages)
{
    // No level file exists, so the map load fails. The screen goes away within ten steps.
    CAILoadingDialog* loading = MakeLoading();   // no level written
    for (int i = 0; i < 10 && !m_screen->IsKilled(); ++i) {
        Step({loading});
    }
    ASSERT_TRUE(m_screen->IsKilled());
    EXPECT_TRUE(m_log.Contains("Failed to load the map"));
    // Named as the data names it: the caches take their names from it.
    EXPECT_TRUE(m_log.Contains("Levels\\Tiny.xml\". The game cannot start."));
    // Instead of Game.xml, the failure posts the same return-to-start sequence as leaving from the
    // pause menu.
    EXPECT_EQ(Texts(Posted()), (std::vector<std::string>{std::to_string(MSG_CLEAR_LEVEL), std::to_string(MSG_RESET_SCENE),
                                                         std::to_string(MSG_LOAD_SCENE) + ":StartUp.xml"}));
}

TEST_F(LoadingTest, ABusyLoaderIsLeftToItsOwner)
{
    // State 2 stands for a load owned by someone else. The dialog leaves it untouched for five
    // steps and logs the wait once, not once per step.
    CLevelManager::Instance().SetLoaderState(2);
    CAILoadingDialog* loading = MakeLoading();
    for (int i = 0; i < 5; ++i) {
        Step({loading});
    }
    EXPECT_EQ(CLevelManager::Instance().GetLoaderState(), 2);
    EXPECT_EQ(m_log.Count("CAILoadingDialog: the level loader is busy; waiting for it to end."), 1);
    EXPECT_FALSE(m_screen->IsKilled());
    CLevelManager::Instance().SetLoaderState(-1);
    // When the loader goes idle, the screen closes on the next step without posting its message.
    Step({loading});
    EXPECT_TRUE(m_screen->IsKilled());
    EXPECT_TRUE(Posted().empty());
}

class FinishScreenTest : public GameWindowsWorld
{
protected:
    ~FinishScreenTest() override { enEntityManager::DestroyInstance(); }
    CAIFinishSplashScreenDialog* MakeScreen()
    {
        m_screen = MakeEntity("Credits");
        std::unique_ptr<enXml> element = MakeElement({{"sID", "Credits"}});
        // sStartMessage is posted on the first step; sMessage is posted when the screen ends.
        element->AddChild(hashstring("sStartMessage"))->SetStringAttribute(hashstring("Value"), "MusicStart(credits)");
        element->AddChild(hashstring("sMessage"))->SetStringAttribute(hashstring("Value"), "LoadScene(StartUp.xml)");
        auto* screen = new CAIFinishSplashScreenDialog(*element);
        m_screen->AppendSuffixAI(screen);
        return screen;
    }
    CEntity* m_screen = nullptr;
};

TEST_F(FinishScreenTest, AltWithAKeyGoesOnAndAKeyAloneEndsIt)
{
    CAIFinishSplashScreenDialog* screen = MakeScreen();
    EXPECT_FALSE(screen->IsActive());
    Step({screen});
    EXPECT_EQ(Texts(Posted()), std::vector<std::string>{std::to_string(MSG_MUSIC_START) + ":credits"});
    m_input.Replay().KeyDown(KEY_LEFTALT);
    m_input.Replay().KeyDown(KEY_TAB);
    // A key held together with Alt does not end the screen.
    Step({screen});
    EXPECT_FALSE(m_screen->IsKilled());
    m_input.Replay().KeyUp(KEY_LEFTALT);
    m_input.Replay().KeyUp(KEY_TAB);
    Step({screen});
    m_input.Replay().KeyDown(KEY_ENTER);
    // A key alone ends the screen on that step and posts its sMessage.
    Step({screen});
    EXPECT_TRUE(m_screen->IsKilled());
    EXPECT_EQ(Texts(Posted()), std::vector<std::string>{std::to_string(MSG_LOAD_SCENE) + ":StartUp.xml"});
    m_input.Replay().KeyUp(KEY_ENTER);
}

// ---- game over and victory ----

class EndOfPlayTest : public GameWindowsWorld
{
protected:
    ~EndOfPlayTest() override
    {
        enEntityManager::DestroyInstance();
        gaGameManager::Instance().bGamePaused = false;
        CBroker::Instance().DeleteChildren();
        // Reseeds the shared random generator, so the next test starts from seed 1 again.
        CRandom::Seed(1);
    }
};

TEST_F(EndOfPlayTest, TheGameOverPanelIgnoresEscapeAndOkEndsTheLives)
{
    CEntity* panel = MakeEntity("GameOver Panel");
    // With a move time of 1 tick, the first step already puts the panel at the centre in a finite
    // place.
    auto*    over  = new CAIGameOverDialog(*MakeElement({{"sID", "GameOver"}, {"iPanelMoveTime", "1"}, {"fMoveAmount", "50"}}));
    panel->AppendSuffixAI(over);
    Step({over});
    EXPECT_TRUE(std::isfinite(panel->GetMatrix().m[3][1]));
    EXPECT_FLOAT_EQ(panel->GetMatrix().m[3][1], CAIGameOverDialog::kVerticalCentre);
    EXPECT_EQ(over->GetState(), 1);
    // Escape leaves the game-over panel up and the game paused.
    m_input.Replay().KeyDown(KEY_ESCAPE);
    Step({over});
    m_input.Replay().KeyUp(KEY_ESCAPE);
    EXPECT_FALSE(panel->IsKilled());
    EXPECT_TRUE(gaGameManager::Instance().bGamePaused);
    DrainMessages();
    PostButtonPressed("GameOver\\Ok");
    // Ok kills the panel, sets lives to -1, resumes, and asks for the continue dialog. It posts
    // reset scene and start-up load without a clear-level message.
    Step({over});
    EXPECT_TRUE(panel->IsKilled());
    EXPECT_EQ(CBroker::Instance().GetIntSubParameterRet("Game\\iLives", 0), -1);
    EXPECT_FALSE(gaGameManager::Instance().bGamePaused);
    EXPECT_TRUE(CBroker::Instance().GetBoolSubParameterRet("Frontend\\bAutoActivateContinueDialog", false));
    EXPECT_EQ(Texts(Posted()), (std::vector<std::string>{std::to_string(MSG_RESET_SCENE),
                                                         std::to_string(MSG_LOAD_SCENE) + ":StartUp.xml"}));
}

class VictoryTest : public EndOfPlayTest
{
protected:
    CAIVictoryDialog* MakeVictory(const std::vector<std::pair<const char*, std::string>>& keys)
    {
        std::unique_ptr<enXml> element = MakeElement({{"sID", "Victory"}});
        // The firework settings sit under a FireWork child, with two vertex colours, so one colour
        // draw has two outcomes.
        enXml*                 firework = element->AddChild(hashstring("FireWork"));
        for (const auto& key : keys) {
            firework->SetStringSubParameter(hashstring(key.first), key.second);
        }
        enXml* colors = firework->AddChild(hashstring("VertexColorsTable"));
        colors->AddChild(hashstring("Color"))->SetStringAttribute(hashstring("Value"), "FFFF0000");
        colors->AddChild(hashstring("Color"))->SetStringAttribute(hashstring("Value"), "FF00FF00");
        auto* victory = new CAIVictoryDialog(*element);
        MakeEntity("Victory")->AppendSuffixAI(victory);
        // The dialog is activated before the test's first step.
        Manager().ActivateDialog(hashstring("Victory"));
        return victory;
    }
};

TEST_F(VictoryTest, FireworksComeFromTheGeneratorInItsOrder)
{
    const std::unique_ptr<enXml> rocket = EntityDescription("Rocket");
    const std::unique_ptr<enXml> star   = EntityDescription("Star");
    Index({{"Rocket", rocket.get()}, {"Star", star.get()}});
    // The hand computation, draw by draw: delay, entity, x, y, colour, sound.
    CRandom::Seed(1);
    // Maps a draw below 32768 into 0 to count - 1. The draws come in order: delay 5..11 (7
    // values), entity (2), x from 10 over 995 values, y from 30 over 699 values, colour (2), sound
    // (2).
    const auto    draw   = [](int64_t count) { return int64_t(CRandom::Next()) * count / 32768; };
    const int64_t delay  = 5 + draw(11 - 5 + 1);
    const int64_t entity = draw(2);
    const float   x      = 10.0f + float(draw(1024 - 10 - 20 + 1));
    const float   y      = 30.0f + float(draw(768 - 30 - 40 + 1));
    draw(2);
    const int64_t sound = draw(2);
    // The value after the six draws proves the dialog makes exactly six per firework.
    const int     after = CRandom::Next();

    CRandom::Seed(1);
    CAIVictoryDialog* victory = MakeVictory({{"sFireWorkEntities", "Rocket,Star"},
                                             {"sFireWorkSounds", "bang;pop"},
                                             {"iFireWorkDelayMin", "5"},
                                             {"iFireWorkDelayMax", "11"},
                                             {"fFireworkMarginLeft", "10"},
                                             {"fFireworkMarginRight", "20"},
                                             {"fFireworkMarginTop", "30"},
                                             {"fFireworkMarginBottom", "40"}});
    Step({victory});
    EXPECT_EQ(victory->GetCountdown(), delay);
    const CEntity* made = gaEntityManager::Instance().GetEntityByName(entity == 0 ? "Rocket" : "Star");
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->GetMatrix().m[3][0], x);
    EXPECT_FLOAT_EQ(made->GetMatrix().m[3][1], y);
    EXPECT_FLOAT_EQ(made->GetMatrix().m[3][2], 0.16f);
    EXPECT_EQ(Played(sound == 0 ? "bang" : "pop"), 1);
    // Matching this value shows that the dialog consumed exactly the six draws computed above.
    EXPECT_EQ(CRandom::Next(), after);
}

TEST_F(VictoryTest, ACentreCoveringTheAreaSkipsTheFireworkAfterItsRedraws)
{
    // Delay, entity, then the first draw and 64 re-draws of x and y.
    CRandom::Seed(1);
    // Delay and entity take two draws, then each of the kMaxRedraws + 1 attempts draws x and y.
    // With a centre of 4000 by 4000, every attempt is refused and the firework is skipped with no
    // colour or sound draw.
    for (int i = 0; i < 2 + 2 * (CAIVictoryDialog::kMaxRedraws + 1); ++i) {
        CRandom::Next();
    }
    const int expected = CRandom::Next();

    CRandom::Seed(1);
    CAIVictoryDialog* victory = MakeVictory({{"sFireWorkEntities", "Rocket"},
                                             {"sFireWorkSounds", "bang"},
                                             {"fRestrictCenterWidth", "4000"},
                                             {"fRestrictCenterHeight", "4000"}});
    Step({victory});
    EXPECT_EQ(Played("bang"), 0);
    EXPECT_EQ(CRandom::Next(), expected);
}

// ---- the heads-up display and the announcer ----

class HUDTest : public GameWindowsWorld
{
protected:
    HUDTest()
    {
        // Movie mode is off from the start, so the HUD and the announcer are active.
        CBroker::Instance().DeleteChildren();
        CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", false);
        enXml locations(hashstring("Locations"));
        const struct
        {
            const char* id;
            const char* display;
            const char* darkness;
        } rows[] = {{"Meadow", "loc_meadow", "FF101010"}, {"Cave", "", "FF202020"}, {"Shore", "", "FF303030"},
                    {"Forest", "", "FF404040"}, {"Hill", "", "FF505050"}};
        for (const auto& row : rows) {
            enXml* entry = locations.AddChild(hashstring("Location"));
            entry->SetStringAttribute(hashstring("sID"), row.id);
            if (*row.display) {
                entry->SetStringAttribute(hashstring("sDisplayName"), row.display);
            }
            entry->SetStringAttribute(hashstring("dwDarknessColor"), row.darkness);
            entry->SetStringAttribute(hashstring("bNeedsTorch"), row.id[0] == 'C' ? "true" : "false");
        }
        CGameAssets::Instance().ReadLocations(locations);
        enXml tools(hashstring("Tools"));
        enXml* axe = tools.AddChild(hashstring("Tool"));
        axe->SetStringAttribute(hashstring("sID"), "Axe");
        axe->SetStringAttribute(hashstring("iHelpPage"), "7");
        // The axe's level nodes give "Stone axe" at level 1 and "Iron axe" at level 2.
        axe->AddChild(hashstring("Level1"))->SetStringSubParameter(hashstring("sName"), "Stone axe");
        axe->AddChild(hashstring("Level2"))->SetStringSubParameter(hashstring("sName"), "Iron axe");
        CGameAssets::Instance().ReadTools(tools);
        // A point on the map grid and the cell under it.
        for (float x = 0.0f; x < 20000.0f && !m_bOnGrid; x += 250.0f) {
            m_point  = CVector2(x, x * 0.5f);
            m_bOnGrid = CLevel::WorldToMapCell(m_point, m_cell);
        }
    }
    ~HUDTest() override
    {
        m_hero.reset();
        enEntityManager::DestroyInstance();
        CGameAssets::Instance().Clear();
        CBroker::Instance().DeleteChildren();
    }
    CAIHUDDialog* MakeHUD(const std::vector<std::pair<const char*, std::string>>& keys = {})
    {
        for (const char* id : {"HUD\\sLocationName", "HUD\\Map"}) {
            MakeEntity(id)->AppendSuffixAI(new CAIStatic(*MakeElement({{"sID", id}})));
        }
        std::vector<std::pair<const char*, std::string>> all = {{"sID", "HUD"}};
        all.insert(all.end(), keys.begin(), keys.end());
        auto* hud = new CAIHUDDialog(*MakeElement(all));
        MakeEntity("HUD")->AppendSuffixAI(hud);
        return hud;
    }
    void SetLocation(uint8_t number)
    {
        // The grid is stored row by row: the cell (x, y) is at index y·kMapGridSize + x.
        CLevelManager::Instance().GetLevel().GetLocationsGrid()[size_t(m_cell.y) * size_t(kMapGridSize) + size_t(m_cell.x)] = number;
    }
    static std::string LocationName()
    {
        std::string text;
        CAIDialog::GetControlText(hashstring("HUD\\sLocationName"), text);
        return text;
    }

    std::unique_ptr<CAIPlayerCharacter> m_hero = std::make_unique<CAIPlayerCharacter>();
    CVector2                            m_point;
    CollisionCell                       m_cell;
    bool                                m_bOnGrid = false;
};

TEST_F(HUDTest, TheBarsBlinkStrictlyBelowTheirThresholds)
{
    // A bar blinks only strictly below its threshold, so exactly 20 does not blink. With both
    // values absent, neither bar blinks. Movie mode stops both.
    const struct
    {
        const char* name;
        float       energy, glow;   // below 0: absent
        bool        movie;
        bool        energyBlinks, glowBlinks;
    } cases[] = {
        {"at the threshold", 20.0f, 20.0f, false, false, false},
        {"just below", 19.99f, 19.5f, false, true, true},
        {"absent values count as 50", -1.0f, -1.0f, false, false, false},
        {"one low", 5.0f, 40.0f, false, true, false},
        {"movie mode", 1.0f, 1.0f, true, false, false},
    };
    CAIHUDDialog* hud = MakeHUD();
    EXPECT_FLOAT_EQ(hud->GetEnergyBlinkThreshold(), 20.0f);
    CBroker& broker = CBroker::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The broker is cleared for each case, so the "absent" case really has no energy or glow
        // nodes.
        broker.DeleteChildren();
        if (c.energy >= 0.0f) {
            broker.SetFloatSubParameter("Game\\fEnergy", c.energy);
            broker.SetFloatSubParameter("Game\\fGlow", c.glow);
        }
        broker.SetBoolSubParameter("Game\\bMovieModeOn", c.movie);
        Step({hud});
        // The default passed is the opposite of the expected value, so a missing blink node fails
        // the check.
        EXPECT_EQ(broker.GetBoolSubParameterRet("View\\HUD\\bBlinkEnergyBar", !c.energyBlinks), c.energyBlinks);
        EXPECT_EQ(broker.GetBoolSubParameterRet("View\\HUD\\bBlinkGlowBar", !c.glowBlinks), c.glowBlinks);
    }
    // Only the energy threshold is overridden; the glow threshold keeps 20.
    CAIHUDDialog* custom = MakeHUD({{"fEnergyBarBlinkThreshold", "30"}});
    EXPECT_FLOAT_EQ(custom->GetEnergyBlinkThreshold(), 30.0f);
    EXPECT_FLOAT_EQ(custom->GetGlowBlinkThreshold(), 20.0f);
}

TEST_F(HUDTest, AToolTipNamesTheLevelHeld)
{
    CAIHUDDialog*     hud = MakeHUD();
    CBroker&          broker = CBroker::Instance();
    const hashstring  axe("HUD\\Tools\\Axe");
    const struct
    {
        const char* name;
        // Not held gives the tool id. Held with no iLevel uses level 1's name. A level with no
        // matching node also falls back to the id.
        int         level;   // 0: not held; -1: held without "iLevel"
        const char* tip;
    } cases[] = {{"not held", 0, "Axe"}, {"level 2", 2, "Iron axe"}, {"no level given", -1, "Stone axe"},
                 {"a level beyond the list", 3, "Axe"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        broker.DeleteChildren();
        if (c.level != 0) {
            broker.SetBoolSubParameter("Game\\Tools\\Axe\\bAvailable", true);
        }
        if (c.level > 0) {
            broker.SetIntSubParameter("Game\\Tools\\Axe\\iLevel", c.level);
        }
        EXPECT_EQ(hud->GetToolTipText(axe), c.tip);
    }
    EXPECT_EQ(hud->GetToolTipText(hashstring("HUD\\Inventory")), "");
}

TEST_F(HUDTest, TheLocationUnderTheHeroIsPublishedAndKeptOffTheGrid)
{
    ASSERT_TRUE(m_bOnGrid);
    CAIHUDDialog* hud = MakeHUD();
    m_hero->SetGroundPosition(m_point);
    SetLocation(1);
    for (int i = 0; i < 5; ++i) {
        // The standing hero is checked every fifth tick, so five steps are enough. Cave also turns
        // the torch on and sets its darkness colour.
        Step({hud});   // a standing hero is looked at every 5th tick
    }
    EXPECT_EQ(LocationName(), "Cave");
    EXPECT_TRUE(CBroker::Instance().GetBoolSubParameterRet("View\\bTorchOn", false));
    EXPECT_EQ(CAIHUDDialog::GetDarknessColor(), 0xFF202020u);

    const struct
    {
        const char* name;
        CVector2    point;
        uint8_t     location;
    } keepers[] = {{"off the grid", CVector2(-1.0e6f, -1.0e6f), 0}, {"an unknown location", m_point, 9}};
    // A point off the grid, or the number 9 with only five locations listed, keeps the last name
    // and darkness instead of clearing them.
    for (const auto& c : keepers) {
        SCOPED_TRACE(c.name);
        m_hero->SetGroundPosition(c.point);
        SetLocation(c.location);
        for (int i = 0; i < 5; ++i) {
            Step({hud});
        }
        EXPECT_EQ(LocationName(), "Cave");
        EXPECT_EQ(CAIHUDDialog::GetDarknessColor(), 0xFF202020u);
    }
}

TEST_F(HUDTest, TheAnnouncerSaysNothingForAThereAndBackBetweenChecks)
{
    ASSERT_TRUE(m_bOnGrid);
    const std::unique_ptr<enXml> notifier = EntityDescription("Location Switch Notifier");
    Index({{"Location Switch Notifier", notifier.get()}});
    m_hero = std::make_unique<CAIPlayerCharacter>();
    m_hero->SetGroundPosition(m_point);
    CEntity* owner    = MakeEntity("Announcer");
    auto*    announce = new CAILocationSwitchNotifier(*MakeElement({}));
    owner->AppendSuffixAI(announce);
    SetLocation(3);
    int ticks = 0;
    // The announcer adds a child entity, made from the index, that holds the new location's text.
    while (!owner->GetFirstChild() && ticks++ < 10) {
        Step({announce});
    }
    ASSERT_NE(owner->GetFirstChild(), nullptr);
    EXPECT_EQ(owner->GetFirstChild()->GetText(), "Forest");
    RemoveEntityNow(owner->GetFirstChild());

    // The checks are 10 ticks apart: 3 -> 4 -> 3 in between goes unseen.
    for (int i = 1; i <= 10; ++i) {
        // Steps 1 to 3 and 8 to 10 stand on 3, and steps 4 to 7 on 4. The check ten ticks later
        // sees 3 again, so nothing is announced.
        SetLocation(i < 4 || i > 7 ? 3 : 4);
        Step({announce});
    }
    EXPECT_EQ(owner->GetFirstChild(), nullptr);
    SetLocation(0);
    for (int i = 0; i < 10; ++i) {
        Step({announce});
    }
    ASSERT_NE(owner->GetFirstChild(), nullptr);
    // Location 0 is announced by its display name rather than its id.
    EXPECT_EQ(owner->GetFirstChild()->GetText(), "loc_meadow");

    // Movie mode removes it at once.
    CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", true);
    // In movie mode one step removes the announcement.
    Step({announce});
    EXPECT_EQ(owner->GetFirstChild(), nullptr);
}

// ---- the health bar ----

class CHitTarget : public enEntityHitPoints
{
public:
    // A hit-points entity the tests can make with plain new and fill field by field.
    CHitTarget() = default;
};

class HealthBarTest : public GameWindowsWorld
{
protected:
    HealthBarTest()
    {
        // The description's physics AI is renamed so the indexed "Health Bar" entity carries
        // CAIHealthBarPhysics.
        const std::unique_ptr<enXml> bar = EntityDescription("Health Bar");
        bar->FindChild(hashstring("AIList"))
            ->FindChild(hashstring("AIPhysics"))
            ->SetStringAttribute(hashstring("Name"), "CAIHealthBarPhysics");
        Index({{"Health Bar", bar.get()}});
    }
    ~HealthBarTest() override { enEntityManager::DestroyInstance(); }
    static CHitTarget* MakeTarget(int32_t points, int32_t maximum)
    {
        auto* target = new CHitTarget();
        target->SetHitGroupMask(0x4);
        target->iHitPoints    = points;
        target->iMaxHitPoints = maximum;
        return target;
    }
    static CEntity* Bar() { return gaEntityManager::Instance().GetEntityByName("Health Bar"); }
    static void TickBar(CEntity* bar) { bar->GetPhysicsAI()->Tick(); }
    // Deletes a killed bar as the entity manager's update would.
    static void Delete(CEntity* bar)
    {
        // Unregisters the bar and frees it. The shown count drops only at this point, not when the
        // bar is killed.
        gaEntityManager::Instance().RemoveEntity(bar, true);
        delete bar;
    }
};

TEST_F(HealthBarTest, RestartedBarsLiveTheirTimeAfterTheLastHit)
{
    CHitTarget* tree = MakeTarget(10, 10);
    CAIHealthBarPhysics::ShowHealthBar(tree);
    CEntity* bar = Bar();
    ASSERT_NE(bar, nullptr);
    int tick = 0;
    // The bar is shown at tick 0 and re-shown at ticks 100 and 200. The loop stops at tick 501, so
    // the kill comes on the 301st tick counted from the last re-show at 200, and the earlier ones
    // did not shorten it. Re-showing reuses the same bar, so the count stays 1.
    for (; tick < 600 && !bar->IsKilled(); ++tick) {
        if (tick == 100 || tick == 200) {
            CAIHealthBarPhysics::ShowHealthBar(tree);
        }
        TickBar(bar);
    }
    EXPECT_EQ(tick, 501);
    EXPECT_EQ(CAIHealthBarPhysics::GetShownCount(), 1u);
    Delete(bar);
    EXPECT_EQ(CAIHealthBarPhysics::GetShownCount(), 0u);
}

TEST_F(HealthBarTest, TheBarBelongsToTheTopmostPartOfTheSameGroupAndScales)
{
    CHitTarget* creature = MakeTarget(3, 12);
    CHitTarget* leg      = MakeTarget(0, 0);
    creature->AddChild(leg);
    // The leg has no points. The bar goes to the creature, the topmost part of the same group,
    // which holds 3 of 12 points.
    CAIHealthBarPhysics::ShowHealthBar(leg);
    CEntity* bar = Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(static_cast<CAIHealthBarPhysics*>(bar->GetPhysicsAI())->GetTarget(), creature);
    CEntity* fill = MakeEntity("Bar");
    bar->AddChild(fill);
    CBox wide;
    wide.vMin = CVector3(-20.0f, -2.0f, 0.0f);
    wide.vMax = CVector3(20.0f, 2.0f, 0.0f);
    fill->SetLocalBB(wide);
    TickBar(bar);
    EXPECT_TRUE(bar->IsVisible());
    // The fill is scaled in x by 3/12 = 0.25, while its height keeps a scale of 1.
    EXPECT_FLOAT_EQ(fill->GetMatrix().m[0][0], 0.25f);
    EXPECT_FLOAT_EQ(fill->GetMatrix().m[1][1], 1.0f);
    EXPECT_FLOAT_EQ(fill->GetMatrix().m[3][0], -14.5f);
}

TEST_F(HealthBarTest, ABarWithoutPointsOrTargetGoesAtOnce)
{
    CHitTarget* stone = MakeTarget(0, 0);
    CAIHealthBarPhysics::ShowHealthBar(stone);
    CEntity* bar = Bar();
    ASSERT_NE(bar, nullptr);
    // A target with a maximum of 0 kills its bar on the first tick.
    TickBar(bar);
    EXPECT_TRUE(bar->IsKilled());
    Delete(bar);

    CHitTarget* deer = MakeTarget(5, 10);
    CAIHealthBarPhysics::ShowHealthBar(deer);
    bar = Bar();
    ASSERT_NE(bar, nullptr);
    TickBar(bar);
    EXPECT_FALSE(bar->IsKilled());
    // A bar whose target was removed and freed is killed on its next tick.
    gaEntityManager::Instance().RemoveEntity(deer, true);
    delete deer;
    TickBar(bar);
    EXPECT_TRUE(bar->IsKilled());
    Delete(bar);
    EXPECT_EQ(CAIHealthBarPhysics::GetShownCount(), 0u);
}

TEST_F(HealthBarTest, ABarEntityLackingItsPartsIsNamedInTheLog)
{
    // The "Bar" child is written to a file once and attached per case through AddSubEntity.
    const std::unique_ptr<enXml> fill = EntityDescription("Bar");
    WriteEntityFile("HealthBarBar.xml", *fill);
    const struct {
        const char* name;
        bool        component;
        bool        child;
        const char* warning;   // null: a whole bar says nothing
    } cases[] = {
        {"whole", true, true, nullptr},
        {"no Bar child", true, false, "\"Health Bar\" has no child \"Bar\""},
        {"no component", false, true, "\"Health Bar\" has no CAIHealthBarPhysics"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<enXml> bar = EntityDescription("Health Bar");
        if (c.component) {
            bar->FindChild(hashstring("AIList"))
                ->FindChild(hashstring("AIPhysics"))
                ->SetStringAttribute(hashstring("Name"), "CAIHealthBarPhysics");
        }
        if (c.child) {
            AddSubEntity(*bar, "HealthBarBar.xml");
        }
        Index({{"Health Bar", bar.get()}});
        CLogCapture log;
        CAIHealthBarPhysics::ShowHealthBar(MakeTarget(5, 10));
        // A whole bar logs nothing. A missing part logs exactly one warning line, and it names the
        // missing child or component.
        EXPECT_EQ(log.Count("Warning: CAIHealthBarPhysics"), c.warning ? 1 : 0);
        if (c.warning) {
            EXPECT_TRUE(log.Contains(c.warning));
        }
    }
}

}  // namespace
