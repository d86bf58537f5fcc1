/*
 * Tests the magic manager over a program folder built once: five potion items, empty tool, ability
 * and recipe catalogues, and a scenario topic whose globals hold the tag "Pier". Tests drive the
 * manager in two ways: by direct calls, or by text messages posted to the messages broker, which
 * Tick hands out just before each manager update. Results are read back from the broker's
 * Game\Magic and View\Magic branches, from inventory amounts, and from the sounds and lines in the
 * log. The teleport fixture adds a hero at the origin and loads topic 1. The script fixture swaps
 * in script hooks and a loose script loader, and restores the saved hooks in teardown.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Source/GameManager/gaGameManager.h"
#include "Source/Informers/MovieMode.h"
#include "Source/Magic/CMagicManager.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "engine/script/CGameScript.h"
#include "engine/script/ScriptApiHooks.h"
#include "engine/script/ScriptErrors.h"
#include "engine/script/ScriptLoader.h"
#include "tests/Source/InteractiveObjects/WorldObjectsTestWorld.h"
#include "tests/Source/Scenario/ScenarioXml.h"

namespace {

// The catalogue with the five potions, and topic 1 whose globals hold the
// tag "Pier" at (300, 400). Read on first use and kept for the run, so this
// folder is current when the catalogue is first asked for.
CTempFolder& MagicProgram()
{
    // The immediately invoked lambda runs once, on the first call. The folder it allocates is
    // reached only through the static pointer.
    static CTempFolder* s_program = [] {
        auto* program = new CTempFolder();
        enXml items("Items");
        for (int i = 1; i <= 5; ++i) {
            // The sIDs "Magic Potion 1" to "Magic Potion 5" are the item IDs the refusal log lines
            // quote, such as "Magic Potion 2".
            AddEntry(items, "Item", {{"sID", FormatString("Magic Potion %i", i).c_str()}});
        }
        program->WriteFile("GameAssets/InventoryItems.lbm", DocumentBytes(items));
        // These catalogues are written as empty root elements, so each file is present with no
        // entries.
        for (const char* catalogue : {"Tools", "Abilities", "Recipes"}) {
            program->WriteFile(FormatString("GameAssets/%s.lbm", catalogue), DocumentBytes(enXml(catalogue)));
        }
        enXml globals("Globals");
        globals.SetStringAttribute("sMapFile", "Levels\\Map.xml");
        enXml* tag = globals.AddChild("Tags")->AddChild("Tag");
        tag->SetStringAttribute("sName", "Pier");
        tag->SetVector3Attribute("p3Origin", CVector3(300.0f, 400.0f, 0.0f));
        program->WriteFile("Scenario/Globals.lbm", DocumentBytes(globals));
        enXml topic("Topic");
        topic.SetStringAttribute("sGlobalsFile", "Globals.xml");
        ScenarioXml::tGraph graph;
        graph.Node(-2);
        graph.Node(-3);
        graph.Link(-2, -3);
        topic.AddChild(graph.root.release());
        program->WriteFile("Scenario/Topic1.lbm", DocumentBytes(topic));
        return program;
    }();
    return *s_program;
}

// A fresh manager per test over the world objects' world (entity manager,
// hero, bag of 4 slots, sounds heard through the log); ticks go as in play:
// the board hands out the next message, then the manager updates.
class MagicTest : public WorldObjectsTest
{
protected:
    void SetUp() override
    {
        // Set before CGameAssets::Instance() so that the catalogue's first read comes from this
        // folder.
        CPlatformFolders::SetTestProgramFolder(MagicProgram().Path());
        CGameAssets::Instance();
        WorldObjectsTest::SetUp();
        // Set once more after the base set-up, so the folder in effect during the test is this
        // program's.
        CPlatformFolders::SetTestProgramFolder(MagicProgram().Path());
        // The game manager is a singleton shared by every test, so a pause left by one test would
        // freeze the countdown in the next.
        gaGameManager::Instance().bGamePaused = false;
        m_magic = std::make_unique<CMagicManager>();
    }
    void TearDown() override
    {
        CScenarioTopic::Instance().ClearTopic(true);
        gaGameManager::Instance().bGamePaused = false;
        // Deleting both broker branches drops the flags, progress and active type a test wrote.
        // The next test's fresh manager then starts from nothing.
        for (const char* branch : {"View", "Game"}) {
            delete CBroker::Instance().FindNode(branch, false);
        }
        WorldObjectsTest::TearDown();
    }

    // The board goes first, so a message posted before Tick is handed out and acted on by the
    // manager in that same tick.
    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            CMessagesBroker::Instance().Update();
            m_magic->Update();
        }
    }
    static void Post(const std::string& text) { CMessagesBroker::Instance().PostMessageText(text, -1); }
    static void GivePotions(int type, int amount)
    {
        CInventoryManager::Instance().AddItemToInventory(CMagicManager::PotionID(type), amount, false, false);
    }
    static int Potions(int type) { return Amount(CMagicManager::PotionID(type).c_str()); }
    int        Active() const { return m_magic->GetActiveMagicType(); }
    // Flag defaults to false when the parameter is absent. Progress defaults to -1, so a missing
    // value cannot pass for a progress of 0.
    static bool Flag(int type) { return Broker().GetBoolSubParameterRet(FormatString("View\\Magic\\bMagic%iActive", type), false); }
    static float Progress(int type)
    {
        return Broker().GetFloatSubParameterRet(FormatString("Game\\Magic\\Magic%i\\fProgress", type), -1.0f);
    }
    static CBroker& Broker() { return CBroker::Instance(); }
    // Counts the log lines naming this type, so a test can check how many times it was reported.
    int Unknown(int type) const { return m_log.Count(FormatString("Unknown magic type met: %i.", type)); }

    std::unique_ptr<CMagicManager> m_magic;
};

}  // namespace

// The first tick both starts the magic and takes one step, leaving 100 - kStep. The magic is still
// active after 3,597 updates and ends on update 3,598.
TEST_F(MagicTest, ATimedMagicFromItsMessageTakesOnePotionAndEndsOnItsUpdate3598)
{
    // Two potions are given so that the one left afterwards shows exactly one was taken.
    GivePotions(1, 2);
    Post("MSG_START_MAGIC_1(TRUE)");
    Tick();   // the start and the first update
    EXPECT_EQ(Active(), 1);
    EXPECT_EQ(Potions(1), 1);
    EXPECT_TRUE(Flag(1));
    EXPECT_EQ(Played("clear_watch"), 1);
    EXPECT_FLOAT_EQ(Progress(1), 100.0f - CTimedMagic::kStep);

    Tick(3596);
    EXPECT_EQ(Active(), 1);
    EXPECT_EQ(Played("magic_is_over"), 0);
    Tick();   // update 3,598: the progress passed through the broker's text
    EXPECT_EQ(Active(), 0);
    EXPECT_EQ(Played("magic_is_over"), 1);
    EXPECT_TRUE(Flag(1)) << "the flag goes on the next tick";
    EXPECT_GT(Progress(1), 0.0f) << "the progress is left as it was";
    Tick();
    EXPECT_FALSE(Flag(1));
    // Ending the magic returns no potion.
    EXPECT_EQ(Potions(1), 1);
}

TEST_F(MagicTest, MessagesPostedTogetherActOnConsecutiveTicks)
{
    // No potions are given. A message with no argument, or with (false), starts the magic without
    // one, as StartMagic(type, false) does.
    Post("MSG_START_MAGIC_1");
    Post("MSG_START_MAGIC_3(false)");
    Tick();
    EXPECT_EQ(Active(), 1);
    EXPECT_TRUE(Flag(1));
    // Only one magic is active at a time: starting magic 3 deactivates magic 1 and clears its
    // flag.
    Tick();
    EXPECT_EQ(Active(), 3);
    EXPECT_TRUE(m_log.Contains("Magic1::Deactivated"));
    EXPECT_FALSE(Flag(1));
    EXPECT_TRUE(Flag(3));
    EXPECT_EQ(GetPlayerMagicProtection(), 100.0f);
}

TEST_F(MagicTest, TheCountdownStandsWhilePausedOrInMovieModeAndARestartBeginsItAgain)
{
    m_magic->StartMagic(3, false);
    Tick(10);
    const float progress = Progress(3);
    // After 10 updates the progress is 100 - 10 * kStep, checked within 1e-3 to allow for float
    // steps.
    EXPECT_NEAR(progress, 100.0f - 10 * CTimedMagic::kStep, 1e-3f);

    gaGameManager::Instance().bGamePaused = true;
    // The flag is cleared by hand so the check below shows the paused update writes it again.
    Broker().SetBoolSubParameter("View\\Magic\\bMagic3Active", false);
    Tick(5);
    EXPECT_EQ(Progress(3), progress);
    EXPECT_TRUE(Flag(3)) << "the flags are written while paused";
    gaGameManager::Instance().bGamePaused = false;

    Broker().SetBoolSubParameter("Game\\bMovieModeOn", true);
    Tick(5);
    EXPECT_EQ(Progress(3), progress);
    Broker().SetBoolSubParameter("Game\\bMovieModeOn", false);

    // A restart resets the progress to 100 and plays "protection" a second time, giving two plays
    // in all.
    m_magic->StartMagic(3, false);
    EXPECT_EQ(Progress(3), 100.0f);
    EXPECT_EQ(Played("protection"), 2);
}

TEST_F(MagicTest, FastRunHoldsTheSprintSwitchFromStartToEnd)
{
    m_magic->StartMagic(2, false);
    // Magic 2 turns the sprint switch on. Starting magic 4 replaces it, and that ending turns the
    // switch off.
    EXPECT_TRUE(Broker().GetBoolSubParameterRet("Game\\Player\\bSprintModeOn", false));
    m_magic->StartMagic(4, false);
    EXPECT_FALSE(Broker().GetBoolSubParameterRet("Game\\Player\\bSprintModeOn", true));
    EXPECT_EQ(Active(), 4);
    EXPECT_TRUE(m_magic->ForcedlyStopAllMagic());
    EXPECT_EQ(Active(), 0);
    // ForcedlyStopAllMagic returns true both when it stops a magic and when none is running.
    EXPECT_TRUE(m_magic->ForcedlyStopAllMagic()) << "nothing active";
}

TEST_F(MagicTest, TheHudFrameFollowsTheProgress)
{
    const struct
    {
        float   progress;
        int32_t steps, frame;
    } cases[] = {{100.0f, 10, 0}, {50.0f, 10, 5}, {0.03f, 10, 9}, {0.0f, 10, 9}, {100.0f, 1, 0}, {1.0f, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(FormatString("%g of %i", c.progress, c.steps));
        EXPECT_EQ(CTimedMagic::ProgressFrame(c.progress, c.steps), c.frame);
    }
}

TEST_F(MagicTest, TypesOutsideOneToFiveAreRefusedAndChangeNothing)
{
    m_magic->StartMagic(3, false);
    for (const int type : {0, 6, -1}) {
        SCOPED_TRACE(type);
        m_log.Clear();
        m_magic->StartMagic(type, false);
        m_magic->PreActivateMagic(type, true);
        // Each bad type is reported twice, once by StartMagic and once by PreActivateMagic. Magic
        // 3 keeps running untouched.
        EXPECT_EQ(Unknown(type), 2);
        EXPECT_EQ(Active(), 3);
        EXPECT_FALSE(m_log.Contains("Magic3::Deactivating"));
    }
    EXPECT_EQ(m_magic->GetMagic(7), nullptr);

    // The timed magics have nothing to prepare: no potion is asked for.
    m_magic->PreActivateMagic(1, true);
    // No potion is held, yet no error sound plays, because this call never checks for a potion.
    EXPECT_EQ(Played("error"), 0);
    EXPECT_EQ(Active(), 3);
}

TEST_F(MagicTest, AnActiveTypeOutOfRangeIsLoggedOnceAndCleared)
{
    for (const int type : {9, -2}) {
        SCOPED_TRACE(type);
        m_log.Clear();
        // The bad type is written straight into the broker, as a restored game could hold it. Over
        // three ticks it is reported once and cleared to 0.
        Broker().SetIntSubParameter("Game\\Magic\\iActiveMagic", type);
        Tick(3);
        EXPECT_EQ(Unknown(type), 1);
        EXPECT_EQ(Active(), 0);
    }
    Broker().SetIntSubParameter("Game\\Magic\\iActiveMagic", 7);
    // The stored type 7 is out of range, yet stopping still returns true and leaves nothing
    // active.
    EXPECT_TRUE(m_magic->ForcedlyStopAllMagic());
    EXPECT_EQ(Active(), 0);
}

TEST_F(MagicTest, AStartWithoutItsPotionIsRefused)
{
    m_magic->StartMagic(1, false);
    // The true argument requires a free potion and none is held, so the call is refused before
    // Magic2 starts to activate.
    m_magic->StartMagic(2, true);
    EXPECT_EQ(Active(), 1) << "the running magic goes on";
    EXPECT_EQ(Played("error"), 1);
    EXPECT_TRUE(m_log.Contains("CMagicManager::StartMagic: Magic2 refused -- no free \"Magic Potion 2\" is held."));
    EXPECT_FALSE(m_log.Contains("Magic2::Activating"));
}

TEST_F(MagicTest, PotionsAllReservedRefuseTheMessageWithABox)
{
    GivePotions(2, 2);
    // Both held potions are reserved, so none is free. The start is refused with the error sound
    // and a request for a large message box.
    CInventoryManager::Instance().ReserveInventoryItems(CMagicManager::PotionID(2), 2);
    Post("MSG_START_MAGIC_2(true)");
    Tick();
    EXPECT_EQ(Active(), 0);
    EXPECT_EQ(Potions(2), 2);
    EXPECT_EQ(Played("error"), 1);
    EXPECT_EQ(Entities().asked["MessageBox Large"], 1);

    // One free potion is enough.
    GivePotions(2, 1);
    Post("MSG_START_MAGIC_2(true)");
    Tick();
    EXPECT_EQ(Active(), 2);
    EXPECT_EQ(Potions(2), 2);
}

TEST_F(MagicTest, AGameRestoredMidMagicGoesOnCountingDown)
{
    m_magic->StartMagic(4, false);
    Tick(600);
    const float saved = Progress(4);
    // The Game branch is cloned as a save would keep it; the View branch is not cloned.
    std::unique_ptr<enXml> game(Broker().FindNode("Game", false)->Clone());

    // Another run of the program: a new manager over the restored branch.
    delete Broker().FindNode("Game", false);
    delete Broker().FindNode("View", false);
    Broker().AddChild(game.release());
    m_magic = std::make_unique<CMagicManager>();
    Tick();
    EXPECT_TRUE(Flag(4));
    EXPECT_NEAR(Progress(4), saved - CTimedMagic::kStep, 1e-3f);
    // Counting updates: 600 before the restore, plus 1, plus 2,996 gives 3,597, so the magic is
    // still active. Update 3,598 ends it, as in a run with no restore.
    Tick(3598 - 600 - 2);
    EXPECT_EQ(Active(), 4);
    Tick();
    EXPECT_EQ(Active(), 0);
}

// The teleport, with the hero at (0, 0) and the topic's tag "Pier".
class MagicTeleportTest : public MagicTest
{
protected:
    void SetUp() override
    {
        MagicTest::SetUp();
        m_hero = MakeHero(CVector2(0.0f, 0.0f));
        // Topic 1 brings in the globals that hold the "Pier" tag at (300, 400).
        ASSERT_TRUE(CScenarioTopic::Instance().LoadTopic(1, false));
    }
    // Ticks until no magic is active; false when it takes too long.
    bool RunOut()
    {
        // The cap of 1000 ticks stops a teleport that never ends from hanging the test.
        for (int i = 0; i < 1000; ++i) {
            Tick();
            if (Active() == 0) {
                return true;
            }
        }
        return false;
    }

    CAIPlayerCharacter* m_hero = nullptr;
};

TEST_F(MagicTeleportTest, OneTeleportCostsOnePotionAndLandsTheHeroOnTheTag)
{
    GivePotions(5, 2);
    // Preparing sets the map's teleport mode even though the map window cannot be shown here.
    Post("MSG_PREACTIVATE_MAGIC_5(true)");
    Tick();
    EXPECT_TRUE(m_log.Contains("Magic5::PreActivating failed -- can't show map window."));
    EXPECT_TRUE(Broker().GetBoolSubParameterRet("Game\\FullMap\\bTeleportsModeActive", false));
    EXPECT_EQ(Potions(5), 2) << "preparing only checks the potion";

    // What the map window does once a target is picked.
    Broker().SetStringSubParameter("Game\\FullMap\\sTeleportTargetID", "Pier");
    Post("MSG_START_MAGIC_5(true)");
    Tick();
    EXPECT_EQ(Active(), 5);
    EXPECT_EQ(Potions(5), 1);
    EXPECT_TRUE(IsMovieModeOn());
    EXPECT_TRUE(Flag(5));

    // The running teleport refuses to deactivate, so the new start fails and magic 5 stays active.
    m_magic->StartMagic(1, false);
    EXPECT_TRUE(m_log.Contains("Failed to deactivate magic 5"));
    EXPECT_EQ(Active(), 5) << "a teleport under way is not replaced";

    // Once the teleport runs out, the hero stands on the tag, movie mode is off, and the one
    // potion taken is not returned.
    ASSERT_TRUE(RunOut());
    EXPECT_EQ(m_hero->GetGroundPosition(), CVector2(300.0f, 400.0f));
    EXPECT_FALSE(IsMovieModeOn());
    EXPECT_EQ(Potions(5), 1);
    EXPECT_EQ(static_cast<const CMagic5*>(m_magic->GetMagic(5))->GetState(), CMagic5::STATE_IDLE);
}

TEST_F(MagicTeleportTest, RefusedTeleportsTakeNoPotionAndLeaveNoMagic)
{
    GivePotions(5, 1);
    const struct
    {
        const char* name;
        const char* target;
        bool        heroDead;
        const char* line;
    } cases[] = {
        {"no target", "", false, "Magic5::Activating failed -- target ID is empty in the broker."},
        {"no hero", "Pier", true, "Magic5::Activating failed -- player is dead."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.Clear();
        // The dead-hero case comes last because the kill cannot be undone. Frame() runs a world
        // frame, and the assert below confirms no live hero remains.
        if (c.heroDead) {
            m_hero->GetOwner()->Kill();
            m_hero = nullptr;
            Frame();
            ASSERT_EQ(CAIPlayerCharacter::GetLiveInstance(), nullptr);
        }
        Broker().SetStringSubParameter("Game\\FullMap\\sTeleportTargetID", c.target);
        Post("MSG_START_MAGIC_5(true)");
        Tick();
        EXPECT_TRUE(m_log.Contains(c.line));
        EXPECT_EQ(Active(), 0);
        EXPECT_EQ(Potions(5), 1);
        EXPECT_FALSE(IsMovieModeOn());
    }
}

TEST_F(MagicTeleportTest, PreparingIsRefusedWhenDisabledOrWithoutAFreePotion)
{
    Post("MSG_PREACTIVATE_MAGIC_5(true)");
    Tick();
    // The potion check comes first, so Magic5's own preparation never starts and only the error
    // sound plays.
    EXPECT_TRUE(m_log.Contains("CMagicManager::PreActivateMagic: Magic5 refused -- no free \"Magic Potion 5\" is held."));
    EXPECT_EQ(Played("error"), 1);
    EXPECT_FALSE(m_log.Contains("Magic5::PreActivating"));

    GivePotions(5, 1);
    // With a free potion held but the magic disabled, preparing shows a large message box.
    // Teleport mode stays off and no potion is taken.
    Broker().SetBoolSubParameter("Game\\Magic\\Magic5\\bDisabled", true);
    m_magic->PreActivateMagic(5, true);
    EXPECT_TRUE(m_log.Contains("Magic5::PreActivating -- Magic5 is disabled."));
    EXPECT_EQ(Entities().asked["MessageBox Large"], 1);
    EXPECT_FALSE(Broker().GetBoolSubParameterRet("Game\\FullMap\\bTeleportsModeActive", false));
    EXPECT_EQ(Potions(5), 1);
}

TEST_F(MagicTeleportTest, ATeleportSavedMidWayEndsWhenRestored)
{
    // The teleport itself is not saved: the restored game has the type only.
    Broker().SetIntSubParameter("Game\\Magic\\iActiveMagic", 5);
    // Only the active type 5 is restored, with no teleport under way. The first tick clears it
    // without moving the hero; the flag follows on the next tick.
    Tick();
    EXPECT_EQ(Active(), 0);
    EXPECT_EQ(m_hero->GetGroundPosition(), CVector2(0.0f, 0.0f));
    Tick();
    EXPECT_FALSE(Flag(5));
}

// Scripts reach the program's own manager.
class MagicScriptTest : public MagicTest
{
protected:
    void SetUp() override
    {
        MagicTest::SetUp();
        // The current hooks are kept so TearDown can restore them for the tests that follow.
        m_saved                  = ScriptApiHooks();
        ScriptApiHooks().Broker  = &CBroker::RegisterScriptFunctions;
        ScriptApiHooks().Magic   = &CMagicManager::RegisterScriptAPI;
        SetScriptLoader(MakeLooseScriptLoader(m_scripts.Path()));
    }
    void TearDown() override
    {
        SetScriptLoader(nullptr);
        ScriptApiHooks() = m_saved;
        // Magic started by a script runs on CMagicManager::Instance(). That instance is stopped
        // here so it carries no active magic into the next test.
        CMagicManager::Instance().ForcedlyStopAllMagic();
        MagicTest::TearDown();
    }

    tScriptApiHooks m_saved;
    CTempFolder     m_scripts;
};

TEST_F(MagicScriptTest, TheMethodsTakeTheProgramsArguments)
{
    m_scripts.WriteFile("Scripts/Magic.lub", R"(
        local magic = MagicManagerInstance()
        magic:StartMagic(2, false)
        magic:PreActivateMagic(1, false)
        local r = tostring(rawequal(magic, MagicManagerInstance())) .. " " .. magic:GetActiveMagicType()
        r = r .. " " .. tostring(magic:ForcedlyStopAllMagic()) .. " " .. magic:GetActiveMagicType()
        GetBroker():SetStringSubParameter("Test\\sResult", r)
    )");
    ASSERT_EQ(CGameScript::RunScriptFile("Magic.lua"), 0);
    std::string result;
    Broker().GetStringSubParameter("Test\\sResult", result);
    // "true" shows that every call returns the same manager. PreActivateMagic(1, false) leaves
    // magic 2 active, and stopping returns true before the type drops to 0.
    EXPECT_EQ(result, "true 2 true 0");
    // The script's result branch is removed so it does not outlast the test.
    delete Broker().FindNode("Test", false);
}
