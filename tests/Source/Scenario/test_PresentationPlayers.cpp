// The topic's object queries and the players of the screen and the world,
// over a small topic: the inhabitant Tobin, the basket, the tags Gate and
// Well, two zones; fade screens that report their end by message.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Source/GameManager/gaGameManager.h"
#include "Source/Inhabitants/CAINPCAnimationSystem.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Scenario/CScenarioAction.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/Scenario/SAPlayers/CSAP_FadeScreen.h"
#include "Source/Scenario/SAPlayers/CSAP_World.h"
#include "Source/Zones/CZone.h"
#include "Source/Zones/CZonesManager.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "tests/Source/GameAssets/CatalogueDocuments.h"
#include "tests/Source/Player/AnimationParts.h"
#include "tests/Source/Scenario/ScenarioXml.h"
#include "tests/Source/Windows/EntityIndexFiles.h"
#include "tests/engine/input/InputTestWorld.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

namespace
{

// Fixture shared by every presentation test. The suite writes four entity descriptions, an entity
// index and one topic file into a temporary program folder once. Each test then loads and starts
// that topic afresh, and tears down entities, the black fade screen and any queued messages
// afterwards.
class PresentationTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        gaGameManager::Instance();
        // s_folder is created here and deleted last in TearDownTestSuite, after the platform
        // folders stop pointing at it.
        s_folder = new CTempFolder();
        CPlatformFolders::SetTestProgramFolder(s_folder->Path());
        // files owns the descriptions while index holds raw pointers into them, so files must
        // outlive the WriteEntityIndex call below.
        std::vector<std::unique_ptr<enXml>>               files;
        std::vector<std::pair<std::string, const enXml*>> index;
        for (const char* name : {"Tobin", "Basket", "FadeOut Screen", "FadeIn Screen"}) {
            files.push_back(EntityDescription(name));
            index.emplace_back(name, files.back().get());
        }
        // Being in a void function, a failed ASSERT returns from suite setup here, so the topic
        // file is never written.
        ASSERT_TRUE(WriteEntityIndex(index));
        // The entity manager is destroyed and recreated only after the index file exists in the
        // test folder.
        enEntityManager::DestroyInstance();
        gaEntityManager::Instance();

        enXml topic("Topic");
        ScenarioXml::AddWaitingGraph(topic);
        // Tobin is a character at (100, 200) and Basket a scenario object at (300, 400). The tests
        // below trace moves, turns and camera centring from these two points.
        AddEntry(*topic.AddChild("Characters"), "Object", {{"sName", "Tobin"}}).SetVector3Attribute(hashstring("p3Origin"), CVector3(100.0f, 200.0f, 0.0f));
        AddEntry(*topic.AddChild("ScenarioObjects"), "Object", {{"sName", "Basket"}}).SetVector3Attribute(hashstring("p3Origin"), CVector3(300.0f, 400.0f, 0.0f));
        enXml& tags = *topic.AddChild("Tags");
        // Gate lies 60 units to the right of Tobin with an angle of 90. Well lies 60 units below
        // the basket, which is the distance the slide test covers.
        AddEntry(tags, "Tag", {{"sName", "Gate"}, {"fDirectionAngle", "90"}}).SetVector3Attribute(hashstring("p3Origin"), CVector3(160.0f, 200.0f, 7.0f));
        AddEntry(tags, "Tag", {{"sName", "Well"}}).SetVector3Attribute(hashstring("p3Origin"), CVector3(300.0f, 460.0f, 0.0f));
        AddEntry(tags, "Tag", {{"sName", "Tobin"}}).SetVector3Attribute(hashstring("p3Origin"), CVector3(1.0f, 1.0f, 1.0f));   // named like the character
        enXml& zones = *topic.AddChild("Zones");
        for (const char* id : {"ZoneA", "ZoneB", " ZoneC"}) {
            AddEntry(zones, "Zone", {{"sType", "CameraLimit"}, {"sID", id}});
        }
        // Written as Topic1, matching the topic number that SetUp passes to LoadTopic.
        s_folder->WriteFile("Scenario/Topic1.lbm", DocumentBytes(topic));
    }
    static void TearDownTestSuite()
    {
        // Topic and entities are cleared while the test folder is still set. The folder is deleted
        // only after ResetTestFolders.
        CScenarioTopic::Instance().ClearTopic(true);
        gaEntityManager::Instance().DeleteAllEntities();
        CPlatformFolders::ResetTestFolders();
        delete s_folder;
    }
    // Each test starts from a freshly loaded topic. Movie mode and the viewport origin are reset
    // here because the movie, camera and walk tests change both through the broker.
    void SetUp() override
    {
        // Level 5 is set before each test, since many tests assert on failure lines in the
        // captured log.
        CDebugLog::Instance().SetDebugInfoLevel(5);
        CScenarioTopic& topic = CScenarioTopic::Instance();
        ASSERT_TRUE(topic.LoadTopic(1, true));
        topic.StartTopic();
        CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", false);
        CBroker::Instance().SetVector3SubParameter("ViewPort\\p3Origin", CVector3());
    }
    void TearDown() override
    {
        CScenarioTopic::Instance().ClearTopic(true);
        gaEntityManager::Instance().DeleteAllEntities();
        // The black screen's ID is static in CSAP_FadeScreen and outlives any player, so it must
        // be killed explicitly between tests.
        CSAP_FadeScreen::KillFadeEntity();
        CMessagesBroker& board = CMessagesBroker::Instance();
        // Update is repeated until nothing is pending or current, so a fade message posted in one
        // test can never reach the next one.
        while (board.GetPendingCount() > 0 || !board.GetCurrentMessages().empty()) {
            board.Update();
        }
    }

    static CScenarioTopic& Topic() { return CScenarioTopic::Instance(); }
    static CEntity* Entity(const char* id) { return Topic().GetObjectEntity(hashstring(id), true); }
    static CVector3 Position(const char* id)
    {
        // GetObjectPosition's result is ignored. If the lookup fails and leaves the vector
        // untouched, callers see (-1, -1, -1) instead of a real position.
        CVector3 position(-1.0f, -1.0f, -1.0f);
        Topic().GetObjectPosition(hashstring(id), position, true);
        return position;
    }
    static void Post(int32_t addressee)
    {
        // One board update follows each post, so the message is already current when the fade
        // player's next Update looks for it.
        CMessagesBroker::Instance().PostMessage(tMessage{MSG_FADING_FINISHED, "", addressee}, addressee);
        CMessagesBroker::Instance().Update();
    }
    // Gives Tobin an inhabitant's animation set.
    static CAINPCAnimationSystem* Animate(CEntity& entity)
    {
        // Child animation entities named Idle and Sweep match the names listed in sAnimations
        // below.
        entity.AddChild(MakeAnimationEntity("Idle", 4, 2));
        entity.AddChild(MakeAnimationEntity("Sweep", 4, 2));
        enXml element("AI");
        element.SetStringSubParameter("sAnimations", "Idle,Sweep");
        element.SetStringSubParameter("sInitialAnimation", "Idle");
        auto* system = new CAINPCAnimationSystem(element);
        entity.SetLifeTimeAI(system);
        // Resolution runs last, after both animation children and the AI system are attached to
        // the entity.
        system->ResolveAnimations();
        return system;
    }

    static CTempFolder* s_folder;
    // Each test gets its own capture. Tests call Clear when earlier lines would make a Contains
    // check meaningless.
    CLogCapture         log;
};
CTempFolder* PresentationTest::s_folder = nullptr;

// ---- queries ----

TEST_F(PresentationTest, QueriesFindCharactersFirstAndTagsLast)
{
    // Tobin exists both as a character and as a tag. Type 0 and an x of 100, not the tag's 1, show
    // that characters are searched before tags.
    EXPECT_EQ(Topic().GetObjectTypeByID(hashstring("Tobin"), true), 0);
    EXPECT_EQ(Topic().GetObjectTypeByID(hashstring("Gate"), true), 2);
    EXPECT_EQ(Position("Tobin").x, 100.0f);
    EXPECT_TRUE(Topic().IsObjectVisible(hashstring("Hero"), true));
    log.Clear();
    // For a tag, IsObjectVisible reports the object as missing. The boolean only decides whether
    // that failure is logged: false writes nothing, true writes the line checked below.
    EXPECT_FALSE(Topic().IsObjectVisible(hashstring("Gate"), false));
    EXPECT_FALSE(log.Contains("IsObjectVisible"));
    EXPECT_FALSE(Topic().IsObjectVisible(hashstring("Gate"), true));
    EXPECT_TRUE(log.Contains("CScenarioTopic::IsObjectVisible: Failed for object \"Gate\" -- object does not exist."));

    // ShowObject with false hides the basket and still returns true. A missing object returns
    // false and logs.
    EXPECT_TRUE(Topic().ShowObject(hashstring("Basket"), false));
    EXPECT_FALSE(Entity("Basket")->IsVisible());
    EXPECT_FALSE(Topic().IsObjectVisible(hashstring("Basket"), true));
    EXPECT_FALSE(Topic().ShowObject(hashstring("Nothing"), true));
    EXPECT_TRUE(log.Contains("CScenarioTopic::ShowObject: Failed to show/hide object \"Nothing\" -- object does not "
                             "exist."));

    // The stale entry must vanish, so the call replaces the vector's contents. Only the scenario
    // object is listed, not the character or the tags.
    std::vector<hashstring> ids{hashstring("stale")};
    Topic().GetScenarioObjectsIDs(ids);
    EXPECT_EQ(ids, std::vector<hashstring>{hashstring("Basket")});
}

TEST_F(PresentationTest, TurningNeedsACharacterOrTheHero)
{
    // Gate at x 160 lies right of Tobin at x 100. An empty target faces Tobin down. Only
    // characters can turn, so the basket fails. An unknown target fails and names that target.
    // Hero fails because this fixture has no player character.
    CAINPCAnimationSystem* tobin = Animate(*Entity("Tobin"));
    EXPECT_TRUE(Topic().TurnObjectTowards(hashstring("Tobin"), hashstring("Gate")));   // to the right
    EXPECT_EQ(tobin->GetDirection(), CD_Right);
    EXPECT_TRUE(Topic().TurnObjectTowards(hashstring("Tobin"), hashstring()));
    EXPECT_EQ(tobin->GetDirection(), CD_Down);
    EXPECT_FALSE(Topic().TurnObjectTowards(hashstring("Basket"), hashstring("Gate")));
    EXPECT_TRUE(log.Contains("Failed to turn object \"Basket\" -- don't know how to turn objects."));
    EXPECT_FALSE(Topic().TurnObjectTowards(hashstring("Tobin"), hashstring("Nowhere")));
    EXPECT_TRUE(log.Contains("CScenarioTopic::TurnObjectTowards(\"Tobin\", \"Nowhere\"): Failed for object "
                             "\"Nowhere\"."));
    EXPECT_FALSE(Topic().TurnObjectTowards(hashstring("Hero"), hashstring("Gate")));
    EXPECT_TRUE(log.Contains("CScenarioTopic::TurnObjectTowards(\"Hero\", \"Gate\"): Failed for object \"Hero\"."));
}

// ---- fade, movie mode, camera ----

TEST_F(PresentationTest, AFadeOutsBlackScreenGoesOneUpdateAfterTheFadeInCame)
{
    // The first Update creates the black screen and keeps running. Only a MSG_FADING_FINISHED
    // addressed to that screen's ID ends it, and ending removes the message from the board.
    CScenarioActionFadeScreen out;
    out.bFadeOut = true;
    CSAP_FadeScreen fade(&out);
    EXPECT_TRUE(fade.Update());
    const int32_t black = fade.GetFadeEntityID();
    EXPECT_EQ(CSAP_FadeScreen::GetFadeOutEntityID(), black);
    Post(black + 1000);   // someone else's
    EXPECT_TRUE(fade.Update());
    Post(black);
    EXPECT_FALSE(fade.Update());
    EXPECT_TRUE(CMessagesBroker::Instance().GetCurrentMessages().empty()) << "taken off the board";

    // After FadeIn the player shows a new screen. The old black one survives the first Update and
    // is killed on the second, which also resets the static fade-out ID to -1.
    fade.FadeIn();
    EXPECT_TRUE(fade.Update());
    EXPECT_NE(fade.GetFadeEntityID(), black);
    EXPECT_FALSE(gaEntityManager::Instance().GetEntityByID(black)->IsKilled());
    EXPECT_TRUE(fade.Update());
    EXPECT_TRUE(gaEntityManager::Instance().GetEntityByID(black)->IsKilled());
    EXPECT_EQ(CSAP_FadeScreen::GetFadeOutEntityID(), -1);
}

TEST_F(PresentationTest, KillFadeEntityRemovesTheBlackScreenOnce)
{
    // KillFadeEntity is called once with no screen, then after a fade-out, then again after the
    // manager's update. The test expects the screen killed after the second call and the static ID
    // left at -1 after the third.
    CSAP_FadeScreen::KillFadeEntity();   // nothing yet
    CSAP_FadeScreen fade;
    fade.FadeOut();
    fade.Update();
    CEntity* black = gaEntityManager::Instance().GetEntityByID(fade.GetFadeEntityID());
    CSAP_FadeScreen::KillFadeEntity();
    EXPECT_TRUE(black->IsKilled());
    gaEntityManager::Instance().Update();
    CSAP_FadeScreen::KillFadeEntity();
    EXPECT_EQ(CSAP_FadeScreen::GetFadeOutEntityID(), -1);
}

TEST_F(PresentationTest, MovieModeSwitchesAndWarnsOnADoubleSwitch)
{
    CScenarioActionMovieMode on;
    on.bOn = true;
    // A movie-mode player finishes in its first Update and writes Game\bMovieModeOn. Setting the
    // same state twice in a row logs a warning instead of failing.
    EXPECT_FALSE(CSAP_MovieMode(on).Update());
    EXPECT_TRUE(CBroker::Instance().GetBoolSubParameterRet("Game\\bMovieModeOn", false));
    EXPECT_FALSE(log.Contains("Double"));
    EXPECT_FALSE(CSAP_MovieMode(on).Update());
    EXPECT_TRUE(log.Contains("Warning! Double activation of movie mode met!"));
    CScenarioActionMovieMode off;
    off.bOn = false;
    CSAP_MovieMode(off).Update();
    CSAP_MovieMode(off).Update();
    EXPECT_TRUE(log.Contains("Warning! Double deactivation of movie mode met!"));
    EXPECT_FALSE(CBroker::Instance().GetBoolSubParameterRet("Game\\bMovieModeOn", true));
}

TEST_F(PresentationTest, TheCameraScrollsToCentreTheTargetAndEndsExactlyOnIt)
{
    const struct
    {
        CVector3 in, out;
    } snaps[] = {{{10.5f, -10.5f, 3.0f}, {11.0f, -11.0f, 3.0f}},
                 {{0.49f, -0.49f, 0.0f}, {0.0f, 0.0f, 0.0f}},
                 {{-2.5f, 2.4f, 0.5f}, {-3.0f, 2.0f, 0.5f}}};
    // SnapOrigin rounds x and y to whole units with halves away from zero (10.5 to 11, -2.5 to -3,
    // 2.4 to 2) and leaves z as it was.
    for (const auto& c : snaps) {
        const CVector3 got = CSAP_ScrollCameraTo::SnapOrigin(c.in);
        EXPECT_EQ(got.x, c.out.x);
        EXPECT_EQ(got.y, c.out.y);
        EXPECT_EQ(got.z, c.out.z);
    }
    CBroker& broker = CBroker::Instance();
    CVector3 origin;
    // A jump: Basket at (300, 400) is centred at (300 - 512, 400 - 384).
    CScenarioActionScrollCameraTo jump("Basket", 0.0f);
    // Speed 0 jumps to the target within the first Update and detaches the viewport from the
    // player.
    EXPECT_FALSE(CSAP_ScrollCameraTo(jump).Update());
    broker.GetVector3SubParameter("ViewPort\\p3Origin", origin);
    EXPECT_EQ(origin.x, -212.0f);
    EXPECT_EQ(origin.y, 16.0f);
    EXPECT_FALSE(broker.GetBoolSubParameterRet("ViewPort\\bAttachToPlayer", true));

    // 600 units per second: 10 a tick from (0, 0) to (-212, 16).
    broker.SetVector3SubParameter("ViewPort\\p3Origin", CVector3());
    CScenarioActionScrollCameraTo scroll("Basket", 600.0f);
    CSAP_ScrollCameraTo           player(scroll);
    // Counting starts at 1 so the final Update, which returns false, is included. The distance is
    // about 212.6, so 21 steps of 10 reach 210 and the 22nd lands exactly on the target.
    int                           updates = 1;
    while (player.Update()) {
        ++updates;
    }
    EXPECT_EQ(updates, 22);
    broker.GetVector3SubParameter("ViewPort\\p3Origin", origin);
    EXPECT_EQ(origin.x, -212.0f);
    EXPECT_EQ(origin.y, 16.0f);

    CScenarioActionScrollCameraTo missing("Nowhere", 10.0f);
    // An unknown target ends the scroll at once and reattaches the viewport to the player.
    EXPECT_FALSE(CSAP_ScrollCameraTo(missing).Update());
    EXPECT_TRUE(broker.GetBoolSubParameterRet("ViewPort\\bAttachToPlayer", false)) << "back to the hero";
}

// ---- world ----

TEST_F(PresentationTest, MovesSlideJumpOrOnlyTurn)
{
    CScenarioActionMoveObjectTo slide;   // (300, 400) to Well (300, 460): 60 ticks
    slide.sObjectID    = "Basket";
    slide.sTargetTagID = "Well";
    slide.fMoveSpeed   = 60.0f;
    // At speed 60 each update moves one unit, so y reads 400 plus the number of updates so far.
    // The sixtieth update ends exactly at 460.
    CSAP_MoveObjectTo player(slide);
    int               updates = 1;
    while (player.Update()) {
        EXPECT_NEAR(Position("Basket").y, 400.0f + float(updates), 1e-3f);
        ++updates;
    }
    EXPECT_EQ(updates, 60);
    EXPECT_EQ(Position("Basket").y, 460.0f);

    CAINPCAnimationSystem* tobin = Animate(*Entity("Tobin"));
    CScenarioActionMoveObjectTo jump;
    jump.sObjectID     = "Tobin";
    jump.sTargetTagID  = "Gate";
    jump.sTurnTargetID = "Basket";
    // With no speed the move is a jump. After the slide above, the basket sits at (300, 460), that
    // is 140 right and 260 down from Gate.
    EXPECT_FALSE(CSAP_MoveObjectTo(jump).Update());
    EXPECT_EQ(Position("Tobin").x, 160.0f);
    EXPECT_EQ(tobin->GetDirection(), CD_DownRight) << "the turn comes after the tag's angle";

    CScenarioActionMoveObjectTo turn;
    turn.sObjectID     = "Tobin";
    turn.sTurnTargetID = "Well";
    // With no target tag only the turn happens. Well is also 140 right and 260 down from Tobin, so
    // both position and facing stay as they were.
    EXPECT_FALSE(CSAP_MoveObjectTo(turn).Update());
    EXPECT_EQ(Position("Tobin").x, 160.0f);
    EXPECT_EQ(tobin->GetDirection(), CD_DownRight);
}

TEST_F(PresentationTest, ShowHideZonesAndSound)
{
    CScenarioActionShowHideObject hide;
    hide.objects = {hashstring("Basket"), hashstring("Tobin")};
    // One action hides both objects, a scenario object and a character.
    EXPECT_FALSE(CSAP_ShowHideObject(hide).Update());
    EXPECT_FALSE(Entity("Basket")->IsVisible());
    EXPECT_FALSE(Entity("Tobin")->IsVisible());

    CScenarioActionZonesActivator zones;
    // The trailing semicolon and the spaced entry still leave all three zones inactive.
    zones.sZonesIDs = "ZoneA;ZoneB; ZoneC;";
    zones.bActivate = false;
    EXPECT_FALSE(CSAP_ZonesActivator(zones).Update());
    std::vector<bool> active;
    for (const CZone* zone : CZonesManager::Instance().GetZones()) {
        active.push_back(zone->bActive);
    }
    EXPECT_EQ(active, (std::vector<bool>{false, false, false}));

    CScenarioActionPlaySound sound;
    sound.bWaitForFinish = true;
    // With no event name, and with an unknown one, the sound player ends on every Update even when
    // asked to wait for the finish.
    EXPECT_FALSE(CSAP_PlaySound(sound).Update()) << "no event";
    sound.sSoundEventName = "no_such_event";
    CSAP_PlaySound unknown(sound);
    EXPECT_FALSE(unknown.Update());
    EXPECT_FALSE(unknown.Update());
}

TEST_F(PresentationTest, SetAnimationNeedsAnInhabitantsAnimationSet)
{
    CScenarioActionSetAnimation sweep;
    sweep.sNPC       = "Tobin";
    sweep.sAnimation = "Sweep";
    // Before Animate, Tobin's lifetime AI is not an inhabitant animation set, so the action fails
    // and logs.
    EXPECT_FALSE(CSAP_SetAnimation(sweep).Update());
    EXPECT_TRUE(log.Contains("CSAP_SetAnimation: Failed for NPC \"Tobin\" -- wrong AILifeTime."));

    CAINPCAnimationSystem* tobin = Animate(*Entity("Tobin"));
    CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", true);
    EXPECT_FALSE(CSAP_SetAnimation(sweep).Update());
    EXPECT_EQ(tobin->GetActiveAnimationName(), hashstring("Sweep"));

    CScenarioActionSetAnimation hero;
    hero.sNPC = "Hero";
    // This fixture has no CAIPlayerCharacter, so a Hero animation only logs a failure.
    CSAP_SetAnimation(hero).Update();
    EXPECT_TRUE(log.Contains("CSAP_SetAnimation: Failed for Hero -- CAIPlayerCharacter instance does not exist."));
}

// ---- the hero's walk ----

class HeroWalkTest : public PresentationTest
{
protected:
    void SetUp() override
    {
        // Base setup runs first, so the topic is loaded before the hero is built.
        PresentationTest::SetUp();
        uint8_t* map = m_level.EditCollisionMap();
        // Every one of kCollisionCellCount cells is set to 0 before the hero is placed.
        std::fill(map, map + kCollisionCellCount, uint8_t(0));
        // The hero entity belongs to the test, not to the entity manager. TearDown frees it before
        // the base teardown deletes the managed entities.
        m_hero = std::make_unique<CEntity>();
        m_hero->SetName("Hero");
        m_animations = AddAnimationSystem(*m_hero, {"Idle", "Walk", "Run"});
        m_player     = new CAIPlayerCharacter(enXml("AI"));
        m_hero->AppendSuffixAI(m_player);
        m_player->SetPosition(CVector2(100.0f, 300.0f));
        // Animations are resolved after the player AI is appended to the hero.
        m_animations->ResolveAnimations();
        CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", true);
    }
    void TearDown() override
    {
        // The hero is released before PresentationTest::TearDown runs.
        m_hero.reset();
        PresentationTest::TearDown();
    }
    // Ticks the hero until the walk player ends; the updates it took.
    int Walk(CSAP_WalkHeroTo& player)
    {
        int updates = 1;
        // The 2000 limit stops a walk that never ends. Each round polls input, ticks the active
        // animation and then the player, in that order.
        while (player.Update() && updates < 2000) {
            m_input.Devices().Poll();
            if (CAICharacterAnimation* animation = m_animations->GetActiveAnimation()) {
                animation->Tick();
            }
            m_player->Tick();
            ++updates;
        }
        return updates;
    }

    CLevel&                      m_level = CLevelManager::Instance().GetLevel();
    InputTestWorld               m_input{false, false};
    std::unique_ptr<CEntity>     m_hero;
    CAIPlayerCharacter*          m_player     = nullptr;
    CAICharacterAnimationSystem* m_animations = nullptr;
};

TEST_F(HeroWalkTest, AWalkToATagEndsExactlyOnItRunningOnlyMeanwhile)
{
    CScenarioActionWalkHeroTo walk;
    walk.sTargetID = "Gate";
    walk.bRun      = true;
    // Run mode is already on before the walk starts. Once the walk player is destroyed at the end
    // of the block, run mode is expected to be off.
    m_player->SetRunModeOn(true);
    {
        CSAP_WalkHeroTo player(walk);
        EXPECT_TRUE(m_player->IsRunModeOn());
        EXPECT_LT(Walk(player), 2000);
        // The walk ends on Gate's x and y, 160 and 200, exactly. Gate's z of 7 is not part of the
        // ground position.
        EXPECT_EQ(m_player->GetGroundPosition().x, 160.0f);
        EXPECT_EQ(m_player->GetGroundPosition().y, 200.0f);
    }
    EXPECT_FALSE(m_player->IsRunModeOn());
}

TEST_F(HeroWalkTest, AWalkTheHeroRefusesEndsAtOnce)
{
    // The basket's entity hangs in no level layer here: the hero finds no
    // way to it.
    CScenarioActionWalkHeroTo walk;
    walk.sTargetID = "Basket";
    // A path failure ends the walk in its first Update and leaves the player without a pending
    // walk.
    EXPECT_FALSE(CSAP_WalkHeroTo(walk).Update());
    EXPECT_TRUE(log.Contains("CSAP_WalkHeroTo: Failed to reach target object \"Basket\" -- can't find path."));
    EXPECT_FALSE(m_player->HasPendingWalk());
}

TEST_F(HeroWalkTest, APlayerDeletedMidWalkOrOutlivingTheHeroIsNeverCalled)
{
    CScenarioActionWalkHeroTo walk;
    walk.sTargetID = "Gate";
    auto player    = std::make_unique<CSAP_WalkHeroTo>(walk);
    // The first Update hands the player a pending walk. Destroying the walk player withdraws it.
    EXPECT_TRUE(player->Update());
    EXPECT_TRUE(m_player->HasPendingWalk());
    player.reset();
    EXPECT_FALSE(m_player->HasPendingWalk()) << "the walk is withdrawn with its context";
    for (int i = 0; i < 300; ++i) {
        m_player->Tick();   // ASan would catch a call into the freed player
    }

    player = std::make_unique<CSAP_WalkHeroTo>(walk);
    EXPECT_TRUE(player->Update());
    m_hero.reset();
    // Once the hero is destroyed, the next Update ends and logs that the player instance is
    // missing.
    EXPECT_FALSE(player->Update());
    EXPECT_TRUE(log.Contains("CSAP_WalkHeroTo: Player Instance does not exist."));
    player.reset();

    CScenarioActionWalkHeroTo nowhere;
    nowhere.sTargetID = "Nowhere";
    EXPECT_FALSE(CSAP_WalkHeroTo(nowhere).Update());
}

}  // namespace
