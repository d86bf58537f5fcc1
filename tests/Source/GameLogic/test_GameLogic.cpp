// The game-logic component: starting a topic (splash, pause, scenario start),
// restoring a saved game through the load latch, the tick of play, the
// autosave's timing, pause and retries, and the initial broker.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/Informers/MovieMode.h"
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Options/gaGlobalOptions.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "tests/Source/Scenario/ScenarioBusy.h"
#include "Source/Zones/CZone.h"
#include "Source/Zones/CZonesManager.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/files/Paths.h"
#include "engine/overlay/COverlayRenderer.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"
#include "tests/engine/entity/EntityTestWorld.h"
#include "tests/support/CTempFolder.h"

namespace
{

// Serialises the tree with BinaryXmlWriteDocument and packs the bytes unchanged into a
// std::string, embedded zero bytes included, since CTempFolder::WriteFile takes the content as a
// string.
std::string Bytes(const enXml& root)
{
    std::vector<uint8_t> bytes;
    BinaryXmlWriteDocument(root, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// A game scene's world: the program folder holds the topics, the per-user
// folder the profiles; the entity index makes the splash, the fade, the
// loading window and the notices; a hero stands at the origin.
class GameLogicTest : public EntityWorld
{
protected:
    // program receives every scenario and level file the tests write and becomes the program
    // folder in SetUp; user's path, turned into an engine path, becomes the user data folder.
    CTempFolder                         program;
    CTempFolder                         user;
    std::unique_ptr<CAIPlayerCharacter> hero;
    // Names of the entities the makers produced, in creation order; tests clear it before the step
    // they check and then compare the whole sequence.
    std::vector<std::string>            made;
    // Read by the makers each time they are called, so a test may clear it after MakeLogic and
    // before the tick that would make the splash.
    bool                                bSplash = true;

    void SetUp() override
    {
        // The game's classes, before the engine asks for its own.
        gaGameManager::Instance();
        gaGlobalOptions::Instance();
        EntityWorld::SetUp();
        CPlatformFolders::SetTestProgramFolder(program.Path());
        SetUserDataFolder(DiskPathToEnginePath(user.Path()));
        // The broker and the singletons reset below outlive a single test, so each is emptied
        // here; otherwise a value such as Game\\iGold or a selected profile would carry into the
        // next test.
        CBroker::Instance().DeleteChildren();
        GameManagerLinks()                 = tGameManagerLinks();
        // The game manager reaches the logic only through these links: the live CAIGameLogic
        // instance, which is null once it has been destroyed, and the static loading flag.
        GameManagerLinks().GetGameLogic    = [] { return static_cast<C_AI*>(CAIGameLogic::GetLiveInstance()); };
        GameManagerLinks().IsGameLogicLoading = &CAIGameLogic::IsLoading;
        gaGameManager& manager = gaGameManager::Instance();
        manager.Reset();
        CScenarioTopic::Instance().ClearTopic(true);
        CBaloonHelpManager::Instance().Reset();
        CPickUpObjectsManager::Instance().ClearStack();
        // The option is a singleton that a test may switch off, and the autosave tests need it on
        // from the start.
        gaGlobalOptions::Instance().bEnableAutoSave = true;
        CLevelManager::Instance().UnloadLevel();
        CLevelManager::Instance().SetLevelActive(false);
        for (const char* name : {"Topic1 SplashScreen", "Topic2 SplashScreen", "FadeIn Screen NonPausable",
                                 "LoadingProgress Window", "System Text Message", "Item Informer", "Apple Icon"}) {
            // Each maker records the name, names the new entity after it and returns it; a splash
            // name yields null while bSplash is false, so the logic gets no splash and does not
            // wait for one.
            Manager().makers[name] = [this, name]() -> CEntity* {
                if (!bSplash && std::string(name).find("SplashScreen") != std::string::npos) {
                    return nullptr;
                }
                made.push_back(name);
                CEntity* entity = new CEntity();
                entity->SetName(name);
                entity->SetHitGroupMask(0x10000);
                return entity;
            };
        }
        // The hero exists before any topic starts, so the start can place him at the topic's
        // p3Origin of (300, 400).
        hero = std::make_unique<CAIPlayerCharacter>();
        WriteTopic(1, "Hero", CVector3(300.0f, 400.0f, 0.0f));
    }
    void TearDown() override
    {
        hero.reset();
        CScenarioTopic::Instance().ClearTopic(true);
        GameManagerLinks() = tGameManagerLinks();
        gaGameManager::Instance().Reset();
        CBroker::Instance().DeleteChildren();
        COverlayRenderer::Instance().Clear();
        CPlatformFolders::ResetTestFolders();
        EntityWorld::TearDown();
    }

    // "Scenario\Topic<n>.xml" with the hero's start, one tag and one
    // camera-limit zone; no globals file, so no map.
    void WriteTopic(int topic, const char* heroName, const CVector3& start)
    {
        enXml root("Topic");
        enXml* hero = root.AddChild("Characters")->AddChild("Object");
        hero->SetStringAttribute("sName", heroName);
        hero->SetVector3Attribute("p3Origin", start);
        // The tag and the zone are what the first test finds after the start: FindTag("Well") and
        // exactly one camera-limit zone.
        enXml* tag = root.AddChild("Tags")->AddChild("Tag");
        tag->SetStringAttribute("sName", "Well");
        tag->SetVector3Attribute("p3Origin", CVector3(1.0f, 2.0f, 0.0f));
        enXml* zone = root.AddChild("Zones")->AddChild("Zone");
        zone->SetStringAttribute("sType", "CameraLimit");
        zone->SetStringAttribute("sID", "Edge");
        ScenarioXml::AddWaitingGraph(root);
        // Only topic 1 is written in SetUp, so SetTopic(2) in a test finds no file for that topic.
        program.WriteFile("Scenario/Topic" + std::to_string(topic) + ".lbm", Bytes(root));
    }

    // Topic 1 naming the globals file, which names the map.
    void WriteTopicOnMap(const char* map)
    {
        // The data names "Globals.xml" and "Levels\\T.xml" while the files are written as .lbm
        // next to .coll, .locations and .music; the map tests rely on the loader reaching those
        // files.
        enXml globals("Globals");
        globals.SetStringAttribute("sMapFile", map);
        program.WriteFile("Scenario/Globals.lbm", Bytes(globals));
        enXml topic("Topic");
        topic.SetStringAttribute("sGlobalsFile", "Globals.xml");
        ScenarioXml::AddWaitingGraph(topic);
        program.WriteFile("Scenario/Topic1.lbm", Bytes(topic));
    }

    static void Post(const std::string& command)
    {
        // The command is posted and the board updated at once, so it is already delivered when the
        // logic next ticks.
        CMessagesBroker& board = CMessagesBroker::Instance();
        board.PostMessageText(command, -1);
        board.Update();
    }
    // One board update with nothing new posted, as the next frame would do.
    static void NextTick() { CMessagesBroker::Instance().Update(); }

    // Kills and removes a made entity, as its own lifetime would.
    void Remove(int32_t id)
    {
        CEntity* entity = Manager().GetEntityByID(id);
        ASSERT_NE(entity, nullptr);
        // Removal goes through the manager before the delete, so later lookups by this id find
        // nothing; the splash state ends only after this has happened.
        Manager().RemoveEntity(entity, true);
        delete entity;
    }

    // Ticks until play; the splash (when made) goes after two ticks.
    void RunToPlay(CAIGameLogic& logic)
    {
        // Capped at ten ticks so a logic stuck before play fails the assert below instead of
        // looping forever; every tick is followed by one board update, and a live splash is
        // removed so the next tick can leave STATE_SPLASH.
        for (int i = 0; i < 10 && logic.GetState() != CAIGameLogic::STATE_PLAY; ++i) {
            logic.Tick();
            NextTick();
            if (logic.GetState() == CAIGameLogic::STATE_SPLASH && logic.GetSplashScreen() != -1) {
                Remove(logic.GetSplashScreen());
            }
        }
        ASSERT_EQ(logic.GetState(), CAIGameLogic::STATE_PLAY);
    }

    static std::unique_ptr<CAIGameLogic> MakeLogic(float autosavePeriod = 300.0f)
    {
        // The period is given in seconds: 1.0 gives an autosave period of 60 ticks, and with no
        // fAutosaveRetryPeriod the retry is 600 ticks, as the autosave test checks.
        enXml element("AI");
        element.SetFloatSubParameter("fAutosavePeriod", autosavePeriod);
        return std::make_unique<CAIGameLogic>(element);
    }
};

// The first tick finds no map and goes straight to STATE_START_SCENARIO; the second makes the
// splash and the fade, pauses the game and leaves the topic unstarted; only the tick after the
// splash is removed unpauses, activates the level and starts the topic.
TEST_F(GameLogicTest, ANewGameShowsTheSplashPausedThenStartsTheTopic)
{
    auto logic = MakeLogic();
    EXPECT_TRUE(logic->IsFirstTick());
    EXPECT_TRUE(CAIGameLogic::IsLoading());
    logic->Tick();   // no map, none loaded: nothing to load
    EXPECT_FALSE(logic->IsFirstTick());
    EXPECT_EQ(logic->GetState(), CAIGameLogic::STATE_START_SCENARIO);
    EXPECT_EQ(logic->GetTopic(), 1);   // the game manager's topic 0 counts as 1

    logic->Tick();
    EXPECT_EQ(logic->GetState(), CAIGameLogic::STATE_SPLASH);
    EXPECT_EQ(made, (std::vector<std::string>{"Topic1 SplashScreen", "FadeIn Screen NonPausable"}));
    EXPECT_TRUE(gaGameManager::Instance().bGamePaused);
    EXPECT_FALSE(CScenarioTopic::Instance().IsStarted());
    logic->Tick();   // the splash still lives
    EXPECT_EQ(logic->GetState(), CAIGameLogic::STATE_SPLASH);
    EXPECT_TRUE(CAIGameLogic::IsLoading());

    Remove(logic->GetSplashScreen());
    logic->Tick();
    EXPECT_EQ(logic->GetState(), CAIGameLogic::STATE_PLAY);
    EXPECT_FALSE(CAIGameLogic::IsLoading());
    EXPECT_FALSE(gaGameManager::Instance().bGamePaused);
    EXPECT_TRUE(CLevelManager::Instance().IsLevelActive());
    EXPECT_TRUE(CScenarioTopic::Instance().IsStarted());
    // The topic start moved the hero to the p3Origin that WriteTopic wrote.
    EXPECT_EQ(hero->GetGroundPosition().x, 300.0f);
    EXPECT_EQ(hero->GetGroundPosition().y, 400.0f);
    ASSERT_EQ(CZonesManager::Instance().GetCameraLimitZones().size(), 1u);
    ASSERT_NE(CScenarioTopic::Instance().FindTag("Well"), nullptr);
    EXPECT_EQ(gaGameManager::Instance().iCurrentTopic, 1);
}

TEST_F(GameLogicTest, WithoutASplashOrATopicFilePlayStartsAtOnce)
{
    // With no splash made, the first tick reaches STATE_START_SCENARIO and the second goes
    // directly to play.
    bSplash    = false;
    auto logic = MakeLogic();
    logic->Tick();
    logic->Tick();
    EXPECT_EQ(logic->GetState(), CAIGameLogic::STATE_PLAY);
    EXPECT_TRUE(CScenarioTopic::Instance().IsStarted());

    // Topic 2 has no file: play goes on without a scenario start.
    CScenarioTopic::Instance().ClearTopic(true);
    EXPECT_TRUE(CAIGameLogic::SetTopic(2));
    EXPECT_EQ(logic->GetState(), CAIGameLogic::STATE_START_TOPIC);
    logic->Tick();
    logic->Tick();
    EXPECT_EQ(logic->GetState(), CAIGameLogic::STATE_PLAY);
    EXPECT_FALSE(CScenarioTopic::Instance().IsStarted());
    EXPECT_TRUE(m_log.Contains("Failed to load scenario topic xml."));

    // Once the logic is destroyed there is no live instance: the static SetTopic returns false and
    // IsLoading reports false.
    logic.reset();
    EXPECT_FALSE(CAIGameLogic::SetTopic(1));
    EXPECT_FALSE(CAIGameLogic::IsLoading());
}

TEST_F(GameLogicTest, TheMapLoadsInStepsBehindTheLoadingWindowAndOnlyOnce)
{
    program.WriteFile("Levels/T.lbm", Bytes(enXml("Level")));
    program.WriteFile("Levels/T.coll", std::string(CLevel::kCollisionFileSize, '\0'));
    program.WriteFile("Levels/T.locations", std::string(CLevel::kMapGridFileSize, char(1)));
    program.WriteFile("Levels/T.music", std::string(CLevel::kMapGridFileSize, char(1)));
    WriteTopicOnMap("Levels\\T.xml");

    auto logic = MakeLogic();
    // The globals name a map that is not loaded yet, so this first tick makes the loading window
    // and sets the progress to 0 instead of loading at once.
    logic->Tick();
    EXPECT_EQ(logic->GetState(), CAIGameLogic::STATE_LOAD_MAP);
    EXPECT_EQ(made, (std::vector<std::string>{"LoadingProgress Window"}));
    EXPECT_EQ(CBroker::Instance().GetFloatSubParameterRet("View\\Loading\\fProgress", -1.0f), 0.0f);
    std::vector<float> progress;
    // Each further tick does one step and publishes View\\Loading\\fProgress; the cap of 20
    // samples keeps a stalled load from looping forever.
    while (logic->GetState() == CAIGameLogic::STATE_LOAD_MAP && progress.size() < 20) {
        logic->Tick();
        progress.push_back(CBroker::Instance().GetFloatSubParameterRet("View\\Loading\\fProgress", -1.0f));
    }
    EXPECT_EQ(logic->GetState(), CAIGameLogic::STATE_START_SCENARIO);
    ASSERT_GE(progress.size(), 4u);
    // Only the first four steps are pinned: 5, 10, 20 and 25 percent.
    EXPECT_EQ(std::vector<float>(progress.begin(), progress.begin() + 4), (std::vector<float>{5, 10, 20, 25}));
    EXPECT_FALSE(CLevelManager::Instance().IsLevelActive());   // not before play
    logic->Tick();
    EXPECT_EQ(logic->GetState(), CAIGameLogic::STATE_SPLASH);
    // The loading window outlives the load itself and is still alive on entering the splash.
    EXPECT_NE(logic->GetLoadingWindow(), -1);
    logic->Tick();   // the splash's first tick removes the loading window
    EXPECT_EQ(logic->GetLoadingWindow(), -1);
    RunToPlay(*logic);
    EXPECT_TRUE(CLevelManager::Instance().IsLevelActive());

    // The next topic on the same map loads nothing.
    made.clear();
    // Same map again: the level is already loaded, so the next tick goes to STATE_START_SCENARIO
    // and makes no loading window.
    CAIGameLogic::SetTopic(1);
    logic->Tick();
    EXPECT_EQ(logic->GetState(), CAIGameLogic::STATE_START_SCENARIO);
    EXPECT_TRUE(made.empty());
}

// The map named by the globals does not exist. The first pass loads behind the loading window; the
// second erases its maker, so no window is made and the load is tried without steps. Both passes
// must end in STATE_FAILED with no splash, topic start, active level or save, and must post the
// return to the start-up scene.
TEST_F(GameLogicTest, AMapThatFailsToLoadGoesBackToTheStartUpSceneSavingNothing)
{
    WriteTopicOnMap("Levels\\Missing.xml");
    gaGameManager::Instance().CreateProfile("Tester");
    gaGameManager::Instance().SelectProfile(0);
    CAIGameLogic::SetStartUpScene("Intro.xml");

    for (const bool stepped : {true, false}) {
        SCOPED_TRACE(stepped ? "stepped" : "at once");
        if (!stepped) {
            // The erase lasts for the rest of the test, which is why the stepped pass runs first.
            Manager().makers.erase("LoadingProgress Window");
        }
        m_log.Clear();
        made.clear();
        auto logic = MakeLogic(1.0f);
        for (int tick = 0; tick < 10; ++tick) {
            logic->Tick();
        }
        EXPECT_EQ(logic->GetState(), CAIGameLogic::STATE_FAILED);
        EXPECT_TRUE(m_log.Contains("Failed to load the map"));
        EXPECT_TRUE(m_log.Contains("Missing.xml"));   // as the data names it
        EXPECT_EQ(logic->GetLoadingWindow(), -1);
        // STATE_FAILED leaves the loading flag set.
        EXPECT_TRUE(CAIGameLogic::IsLoading());
        EXPECT_FALSE(CScenarioTopic::Instance().IsStarted());
        EXPECT_FALSE(CLevelManager::Instance().IsLevelActive());
        EXPECT_EQ(std::count(made.begin(), made.end(), "Topic1 SplashScreen"), 0);
        EXPECT_FALSE(gaGameManager::Instance().IsSavingAllowed());

        std::vector<std::string> posted;
        CMessagesBroker& board = CMessagesBroker::Instance();
        // Messages can be queued for later updates, so the board is updated until nothing is
        // pending, collecting each update's current messages in order; the scene name comes from
        // SetStartUpScene.
        while (board.GetPendingCount() > 0) {
            board.Update();
            for (const tMessage& message : board.GetCurrentMessages()) {
                posted.push_back(CMessagesBroker::FormatMessage(message));
            }
        }
        EXPECT_EQ(posted, (std::vector<std::string>{"ClearLevel()", "ResetScene()", "LoadScene(Intro.xml)"}));
    }
    EXPECT_TRUE(gaGameManager::Instance().HasNoSavedGame("Tester"));
}

// SaveGame captures the position, broker values and zone; that state is then wiped, and
// PendingLoadGame must bring it back rather than start topic 1 afresh.
TEST_F(GameLogicTest, PendingLoadGameRestoresTheSavedGameInsteadOfANewStart)
{
    // A game saved at (10, 20) during a cut-scene, with one zone.
    auto           logic   = MakeLogic();
    gaGameManager& manager = gaGameManager::Instance();
    manager.CreateProfile("Tester");
    manager.SelectProfile(0);
    manager.iCurrentTopic = 1;
    hero->SetGroundPosition(CVector2(10.0f, 20.0f));
    CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", true);
    CBroker::Instance().SetIntSubParameter("Game\\iGold", 7);
    {
        enXml zones("Zones");
        enXml* zone = zones.AddChild("Zone");
        zone->SetStringAttribute("sType", "CameraLimit");
        zone->SetStringAttribute("sID", "Saved");
        CZonesManager::Instance().InitAllZones(zones, false, true);
    }
    ASSERT_TRUE(manager.SaveGame("Tester"));
    // Everything the save captured is undone here: zones cleared, broker emptied, topic 0, hero at
    // the origin; only the player name is put back, so the broker again names the profile Tester.
    CZonesManager::Instance().ClearZones(true);
    CBroker::Instance().DeleteChildren();
    CBroker::Instance().SetStringSubParameter("Profile\\sPlayerName", "Tester");
    manager.iCurrentTopic = 0;
    hero->SetGroundPosition(CVector2());

    // The start sequence's last message arrives with the scene's first tick.
    logic->QueueInformer("Apple", "");
    Post("PendingLoadGame");
    // This tick sees the posted command and sets the load latch; by the time play is reached the
    // latch is clear again.
    logic->Tick();
    EXPECT_TRUE(logic->IsLoadLatchSet());
    NextTick();
    RunToPlay(*logic);
    EXPECT_FALSE(logic->IsLoadLatchSet());
    EXPECT_EQ(hero->GetGroundPosition().x, 10.0f);
    EXPECT_EQ(hero->GetGroundPosition().y, 20.0f);
    EXPECT_EQ(CBroker::Instance().GetIntSubParameterRet("Game\\iGold", 0), 7);
    EXPECT_FALSE(IsMovieModeOn());   // a cut-scene's save does not freeze the hero
    ASSERT_EQ(CZonesManager::Instance().GetZones().size(), 1u);
    EXPECT_EQ(CZonesManager::Instance().GetZones()[0]->sID.str(), "Saved");
    EXPECT_FALSE(CScenarioTopic::Instance().IsStarted());   // restored, not started afresh
    EXPECT_EQ(logic->GetInformers().GetCount(), 0u);        // restoring empties the queue
    EXPECT_EQ(logic->GetTickCounter(), 1);                  // set by the restore
}

TEST_F(GameLogicTest, PendingLoadGameWithNothingToRestoreStartsTheTopicAfresh)
{
    // Neither pass has anything to restore, one with no profile and one with a profile that has no
    // save; both must start the topic, place the hero at (300, 400) and log the notice.
    for (const bool withProfile : {false, true}) {
        SCOPED_TRACE(withProfile ? "a profile without a saved game" : "no profile");
        if (withProfile) {
            gaGameManager::Instance().CreateProfile("Tester");
            gaGameManager::Instance().SelectProfile(0);
        }
        // The topic and the hero are reset for each pass, so the second pass proves its own fresh
        // start.
        CScenarioTopic::Instance().ClearTopic(true);
        hero->SetGroundPosition(CVector2());
        auto logic = MakeLogic();
        Post("PendingLoadGame");
        RunToPlay(*logic);
        EXPECT_TRUE(CScenarioTopic::Instance().IsStarted());
        EXPECT_EQ(hero->GetGroundPosition().x, 300.0f);
        EXPECT_TRUE(m_log.Contains("no saved game to continue"));
    }
}

// Each play tick adds one to the counter. LoadState on an empty element clears the first-tick flag
// and sets the counter to 1, and SaveState writes neither attributes nor children, so the counter
// is not kept in a save.
TEST_F(GameLogicTest, AFirstTickFlagAndACounterOfPlayTicks)
{
    auto logic = MakeLogic();
    RunToPlay(*logic);
    const int32_t before = logic->GetTickCounter();
    logic->Tick();
    EXPECT_EQ(logic->GetTickCounter(), before + 1);

    CAIGameLogic restored(static_cast<CEntity*>(nullptr));
    EXPECT_TRUE(restored.IsFirstTick());
    EXPECT_EQ(restored.GetTickCounter(), 0);
    EXPECT_TRUE(restored.LoadState(enXml("GameLogic")));
    EXPECT_FALSE(restored.IsFirstTick());
    EXPECT_EQ(restored.GetTickCounter(), 1);
    enXml saved("GameLogic");
    EXPECT_TRUE(restored.SaveState(saved));
    EXPECT_EQ(saved.GetChildCount(), 0);
    EXPECT_TRUE(saved.GetAttributes().empty());
}

// Each play tick gives the zones a view rectangle starting at ViewPort\\p3Origin, and queued
// informers come out one at a time: the first tick makes the informer with its icon, and the queue
// shrinks only after the shown informer's entity is removed.
TEST_F(GameLogicTest, ThePlayTickStepsZonesAndShowsOneInformerAtATime)
{
    auto logic = MakeLogic();
    RunToPlay(*logic);
    CBroker::Instance().SetVector3SubParameter("ViewPort\\p3Origin", CVector3(100.0f, 200.0f, 0.0f));
    logic->QueueInformer("Apple", "");
    logic->QueueInformer("Apple", "");
    made.clear();
    logic->Tick();
    EXPECT_EQ(ZonesViewRect().minX, 100.0f);
    EXPECT_EQ(ZonesViewRect().minY, 200.0f);
    EXPECT_EQ(made, (std::vector<std::string>{"Item Informer", "Apple Icon"}));
    logic->Tick();
    EXPECT_EQ(logic->GetInformers().GetCount(), 1u);   // the first is still shown
    Remove(logic->GetInformers().GetShownInformer());
    logic->Tick();
    EXPECT_EQ(logic->GetInformers().GetCount(), 0u);
}

// With a 1-second period the countdown is 60 play ticks. The 61st play tick logs the start and
// draws exactly one overlay text without making any entity; the 62nd makes the system message and
// resets the countdown to 60, so the second round repeats the same timing.
TEST_F(GameLogicTest, TheAutosaveNoticeComesOnThe61stPlayTickAndTheSaveOnThe62nd)
{
    gaGameManager::Instance().CreateProfile("Tester");
    gaGameManager::Instance().SelectProfile(0);
    auto logic = MakeLogic(1.0f);
    EXPECT_EQ(logic->GetAutosavePeriod(), 60);
    EXPECT_EQ(logic->GetAutosaveRetryPeriod(), 600);
    // Cleared after construction; the makers read it when they are called, so no splash is made.
    bSplash = false;
    logic->Tick();
    logic->Tick();   // this tick entered play: no play tick yet
    ASSERT_EQ(logic->GetState(), CAIGameLogic::STATE_PLAY);

    const auto noticeAndSave = [&](const char* trace) {
        SCOPED_TRACE(trace);
        m_log.Clear();
        made.clear();
        for (int tick = 1; tick <= 60; ++tick) {
            logic->Tick();
        }
        EXPECT_FALSE(m_log.Contains("Starting Autosave"));
        logic->Tick();   // 61st
        EXPECT_TRUE(m_log.Contains("Starting Autosave"));
        ASSERT_EQ(COverlayRenderer::Instance().GetTexts().size(), 1u);
        EXPECT_EQ(COverlayRenderer::Instance().GetTexts()[0].sFontName, "Large");
        EXPECT_EQ(COverlayRenderer::Instance().GetTexts()[0].flags, 0x25u);
        EXPECT_TRUE(made.empty());
        // Cleared so that the overlay count in the second round starts from zero.
        COverlayRenderer::Instance().Clear();
        logic->Tick();   // 62nd
        EXPECT_EQ(made, (std::vector<std::string>{"System Text Message"}));
        EXPECT_EQ(logic->GetAutosaveCountdown(), 60);
    };
    noticeAndSave("first");
    EXPECT_FALSE(gaGameManager::Instance().HasNoSavedGame("Tester"));
    noticeAndSave("second");
}

// Paused ticks and ticks with autosave disabled leave the countdown untouched.
// fAutosaveRetryPeriod 0.5 gives a 30-tick retry, used both when saving is refused and when it
// fails.
TEST_F(GameLogicTest, PauseStopsTheCountdownAndRefusedOrFailedSavesRetry)
{
    gaGameManager::Instance().CreateProfile("Tester");
    gaGameManager::Instance().SelectProfile(0);
    enXml element("AI");
    element.SetFloatSubParameter("fAutosavePeriod", 1.0f);
    element.SetFloatSubParameter("fAutosaveRetryPeriod", 0.5f);
    auto logic = std::make_unique<CAIGameLogic>(element);
    bSplash    = false;
    RunToPlay(*logic);
    const int32_t start = logic->GetAutosaveCountdown();

    gaGameManager::Instance().bGamePaused = true;
    logic->Tick();
    EXPECT_EQ(logic->GetAutosaveCountdown(), start);
    gaGameManager::Instance().bGamePaused       = false;
    gaGlobalOptions::Instance().bEnableAutoSave = false;
    logic->Tick();
    EXPECT_EQ(logic->GetAutosaveCountdown(), start);
    gaGlobalOptions::Instance().bEnableAutoSave = true;

    // Not allowed (a scripted scene plays): retried every 30 ticks.
    ASSERT_TRUE(MakeScenarioBusy());
    // start + 1 ticks let the countdown run out; with the scene busy the save is refused without
    // logging a start, and the countdown becomes the 30-tick retry.
    for (int i = 0; i <= start; ++i) {
        logic->Tick();
    }
    EXPECT_EQ(logic->GetAutosaveCountdown(), 30);
    EXPECT_FALSE(m_log.Contains("Starting Autosave"));
    // Clearing the topic ends the busy scene, so the next attempt is allowed.
    CScenarioTopic::Instance().ClearTopic(true);

    // A save that fails (no hero) is not announced and waits the retry.
    hero.reset();
    made.clear();
    for (int i = 0; i <= 30 + 1; ++i) {
        logic->Tick();
    }
    EXPECT_TRUE(m_log.Contains("Starting Autosave"));
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(logic->GetAutosaveCountdown(), 30);
    EXPECT_TRUE(gaGameManager::Instance().HasNoSavedGame("Tester"));
}

// Building the logic with an InitialBroker child rebuilds the broker. Game and View lose their old
// values and Game takes the initial tree. Each GamePermanent branch replaces the initial branch of
// the same name, and Flags_Permanent lands under Game\\Scenario. GamePermanent itself is gone
// afterwards.
TEST_F(GameLogicTest, TheInitialBrokerReplacesTheGameAndKeepsWhatIsPermanent)
{
    CBroker& broker = CBroker::Instance();
    broker.SetIntSubParameter("Game\\iOld", 1);
    broker.SetIntSubParameter("Game\\Trophys\\iOld", 1);
    broker.SetIntSubParameter("View\\iOld", 1);
    broker.SetIntSubParameter("GamePermanent\\Trophys\\iKept", 2);
    broker.SetIntSubParameter("GamePermanent\\Flags_Permanent\\iFlag", 3);
    broker.SetIntSubParameter("Game\\Scenario\\Flags_Permanent\\iOld", 1);

    enXml element("AI");
    enXml* initial = element.AddChild("InitialBroker")->AddChild("Game");
    initial->AddChild("Trophys")->SetIntSubParameter("iNew", 4);
    initial->AddChild("Tools")->SetIntSubParameter("iBag", 5);
    CAIGameLogic logic(element);

    EXPECT_EQ(broker.GetIntSubParameterRet("Game\\iOld", -1), -1);
    EXPECT_EQ(broker.GetIntSubParameterRet("Game\\Tools\\iBag", -1), 5);
    EXPECT_EQ(broker.GetIntSubParameterRet("Game\\Trophys\\iNew", -1), -1);   // replaced by the permanent one
    EXPECT_EQ(broker.GetIntSubParameterRet("Game\\Trophys\\iKept", -1), 2);
    EXPECT_EQ(broker.GetIntSubParameterRet("Game\\Scenario\\Flags_Permanent\\iFlag", -1), 3);
    EXPECT_EQ(broker.GetIntSubParameterRet("Game\\Scenario\\Flags_Permanent\\iOld", -1), -1);
    EXPECT_EQ(broker.FindNodeNoCreate("View")->GetChildCount(), 0);
    EXPECT_EQ(broker.FindNodeNoCreate("GamePermanent"), nullptr);
    // The permanent branches go to the end, after the initial ones.
    std::vector<std::string> order;
    for (const enXml* child = broker.FindNodeNoCreate("Game")->GetFirstChild(); child; child = child->GetNext()) {
        order.push_back(child->GetTag().str());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Tools", "Trophys", "Scenario"}));
}

}  // namespace
