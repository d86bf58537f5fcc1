// The dialog player: the dialog text cut into lines, the window opened and
// closed, portraits in the broker, clicks and automatic advances, spawned
// entities that hold or advance the conversation, voices kept inside their
// folder, and the test-dialog component that plays one file and ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/Options/gaGlobalOptions.h"
#include "Source/Scenario/CAITestDialog.h"
#include "Source/Scenario/CScenarioAction.h"
#include "Source/Scenario/SAPlayers/CSAP_Dialog.h"
#include "engine/broker/CBroker.h"
#include "engine/frontend/CAIDialog.h"
#include "tests/Source/GameAssets/CatalogueDocuments.h"
#include "tests/Source/Windows/GameWindowsWorld.h"

namespace
{

using tLine = CSAP_Dialog::tDialogLine;

class DialogPlayerTest : public GameWindowsWorld
{
protected:
    // Every test gets the same setup: a speaker catalogue, a dialog window entity with its text
    // and marker controls, an entity index and the global flags the player reads.
    DialogPlayerTest()
    {
        // Tobin and Joe are the names the parser accepts besides Hero; names outside the
        // catalogue, such as Nobody or " Joe" with its blank, are rejected as speakers.
        enXml npcs("NPCs");
        AddEntry(npcs, "NPC", {{"sID", "Tobin"}});
        AddEntry(npcs, "NPC", {{"sID", "Joe"}});
        m_program.WriteFile("GameAssets/NPCs.lbm", DocumentBytes(npcs));
        CGameAssets::Instance().LoadNPCsList();

        // The window's child controls carry the IDs that Shown() and MarkerVisible() look up, so
        // those helpers see what the player writes into the window.
        const std::unique_ptr<enXml> text = EntityDescription("Dialog Text");
        AddComponent(*text, "CAIStatic", {{"sID", "DialogText"}});
        WriteEntityFile("DialogText.xml", *text);
        const std::unique_ptr<enXml> marker = EntityDescription("Dialog Marker");
        AddComponent(*marker, "CAIStatic", {{"sID", "Dialog_Click2Continue"}});
        WriteEntityFile("DialogMarker.xml", *marker);
        const std::unique_ptr<enXml> window = EntityDescription("Dialog Window");
        // Zero fade times let the window open on the first update and finish closing in a few
        // updates; the closing loop below allows fewer than ten.
        AddComponent(*window, "CAIWindow",
                     {{"sID", "Windows\\Dialog"}, {"fShowFadeInTime", "0"}, {"fHideFadeOutTime", "0"}});
        AddSubEntity(*window, "DialogText.xml");
        AddSubEntity(*window, "DialogMarker.xml");
        // Only a hitable entity can be tracked by CreateEntity; Pebble stays unhitable so that the
        // failure can be logged.
        const std::unique_ptr<enXml> bug = EntityDescription("Bug");
        bug->SetStringSubParameter("sHitGroup", "Hitable");
        const std::unique_ptr<enXml> pebble = EntityDescription("Pebble");
        // These are the names the player can spawn: CreateEntity(sName=Nothing) fails because
        // Nothing is not indexed, and Index({}) later removes the window itself.
        Index({{"Dialog Window", window.get()}, {"Bug", bug.get()}, {"Pebble", pebble.get()}});

        // Movie mode starts off, so the player's constructor is the one that turns it on and must
        // turn it off again when it is destroyed.
        CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", false);
        options.bEnableVoiceover     = true;
        options.bEnableDlgAutoswitch = true;
        options.bWindowInactive      = false;
    }
    // The broker and the options are singletons that outlive the fixture, so the flags the tests
    // change go back to their starting values here.
    ~DialogPlayerTest() override
    {
        CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", false);
        options.bEnableVoiceover = true;
    }

    // One game tick with the player updated where the scenario does it.
    bool Step(CSAP_Dialog& player)
    {
        // Tick comes first so that Update sees this tick's world, for example an entity killed
        // just before.
        Tick();
        return player.Update();
    }
    // A left click in this frame's input; released at the next poll.
    void Click()
    {
        // The press shows in the state of this poll; the queued release only takes effect at the
        // next Poll.
        m_input.Replay().MouseButton(0, true);
        m_input.Devices().Poll();
        m_input.Replay().MouseButton(0, false);
    }
    // A tick whose update sees a click.
    bool ClickStep(CSAP_Dialog& player)
    {
        // The Poll after Update releases the button, so only this one update sees the click and
        // the next Step sees none.
        Tick();
        Click();
        const bool running = player.Update();
        m_input.Devices().Poll();
        return running;
    }
    // A key that was never written reads as false.
    static bool Flag(const std::string& key) { return CBroker::Instance().GetBoolSubParameterRet(key, false); }
    // Holds the text of the DialogText control, which is empty for an empty line and while the
    // window closes.
    static std::string Shown()
    {
        std::string text;
        CAIDialog::GetControlText(hashstring("DialogText"), text);
        return text;
    }
    static bool MarkerVisible() { return CAIDialog::IsControlVisible(hashstring("Dialog_Click2Continue"), false); }

    // action is shared by each test, which sets sDialogText before it builds a player.
    gaGlobalOptions&      options = gaGlobalOptions::Instance();
    CScenarioActionDialog action;
};

TEST_F(DialogPlayerTest, TagsCutTheTextIntoLines)
{
    const struct
    {
        const char*              name;
        const char*              text;
        // Each expected line reads as left, right, text and command, joined by '|'.
        std::vector<std::string> lines;   // left|right|text|command
    } cases[] = {
        {"one line", "{Hero}: Hello", {"Hero||Hello|"}},
        {"both sides, highlight, separator ;", "{Tobin;[Joe]}: Hi\n", {"Tobin|Joe|Hi|"}},
        {"command anywhere", "{Hero<Voice(a.ogg)>,Joe}:  Two", {"Hero|Joe| Two|Voice(a.ogg)"}},
        {"text before the first tag", "Lost {Hero}:Yes", {"Hero||Yes|"}},
        {"a brace in the text", "{Hero}: a { b\n{Joe}: c", {"Hero||a { b|", "Joe||c|"}},
        {"unterminated brace", "{Hero}: a {Joe", {"Hero||a {Joe|"}},
        {"closing alone", "}: {Hero}: x }:", {"Hero||x }:|"}},
        {"empty tag has no speaker", "{}: quiet", {"||quiet|"}},
        {"nested angle brackets", "{Hero<A<B>>}: x", {"Hero||x|A<B>"}},
        {"a blank after the separator joins the line before", "{Hero}: a\n{Hero, Joe}: b",
         {"Hero||a\n{Hero, Joe}: b|"}},
        {"only rejected tags", "{Nobody}: x", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> got;
        for (const tLine& line : CSAP_Dialog::ParseDialogText(c.text)) {
            got.push_back(line.sLeft + "|" + line.sRight + "|" + line.sText + "|" + line.sMicroScript);
        }
        EXPECT_EQ(got, c.lines);
    }
    // Brackets mark the highlighted side; sides not given default to "Left" and "Right".
    const std::vector<tLine> lines = CSAP_Dialog::ParseDialogText("{[Hero],Joe}: x");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].bHighlightLeft);
    EXPECT_FALSE(lines[0].bHighlightRight);
    EXPECT_EQ(lines[0].sLeftSide, "Left");
    EXPECT_EQ(lines[0].sRightSide, "Right");
    // The log is not cleared inside the loop, so this message comes from the "{Hero, Joe}" case
    // earlier, where " Joe" keeps its blank.
    EXPECT_TRUE(m_log.Contains("CSAP_Dialog::ParseTagContent: Wrong character name met: \" Joe\""));
}

TEST_F(DialogPlayerTest, ALinePerClickWithPortraitsThenTheWindowClosesAndMovieModeEnds)
{
    action.sDialogText = "{Hero,[Joe]}: Hello\n{Tobin}: Bye";
    auto player        = std::make_unique<CSAP_Dialog>(action);
    // The constructor turns movie mode on before any update.
    EXPECT_TRUE(Flag("Game\\bMovieModeOn"));
    EXPECT_TRUE(Step(*player));   // the window shows; the first line comes
    EXPECT_EQ(player->GetCurrentLine(), 0);
    EXPECT_EQ(Shown(), "Hello");
    // Portrait flags are named Dialog\bShow<name><side> and Dialog\bHighLight<name> in the broker.
    EXPECT_TRUE(Flag("Dialog\\bShowHeroLeft"));
    EXPECT_TRUE(Flag("Dialog\\bShowJoeRight"));
    EXPECT_TRUE(Flag("Dialog\\bHighLightJoe"));
    EXPECT_FALSE(Flag("Dialog\\bHighLightHero"));
    EXPECT_TRUE(MarkerVisible());

    EXPECT_TRUE(Step(*player));   // no click: the line stays
    EXPECT_EQ(player->GetCurrentLine(), 0);
    EXPECT_TRUE(ClickStep(*player));
    EXPECT_EQ(Shown(), "Bye");
    // A line sets its own portraits and clears the previous line's flags: Tobin alone leaves Hero
    // and Joe hidden.
    EXPECT_TRUE(Flag("Dialog\\bShowTobinLeft"));
    EXPECT_FALSE(Flag("Dialog\\bShowHeroLeft"));
    EXPECT_FALSE(Flag("Dialog\\bShowJoeRight"));

    EXPECT_TRUE(ClickStep(*player));   // past the last line: closing
    EXPECT_TRUE(player->IsClosing());
    EXPECT_EQ(Shown(), "");
    // The loop is capped at ten updates; Update returns false once the window has closed.
    int updates = 0;
    while (Step(*player) && ++updates < 10) {
    }
    EXPECT_LT(updates, 10);
    // The ID is read before reset; the window entity is deleted only by the next Tick.
    const int32_t window = player->GetWindowEntityID();
    player.reset();
    EXPECT_FALSE(Flag("Game\\bMovieModeOn"));
    Tick();
    EXPECT_EQ(gaEntityManager::Instance().GetEntityByID(window), nullptr);
}

// When movie mode is already on, the player does not claim it, so destroying the player leaves it
// on.
TEST_F(DialogPlayerTest, MovieModeAlreadyOnStaysOn)
{
    CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", true);
    action.sDialogText = "{Hero}: x";
    {
        CSAP_Dialog player(action);
        EXPECT_FALSE(player.HasStartedMovieMode());
    }
    EXPECT_TRUE(Flag("Game\\bMovieModeOn"));
}

TEST_F(DialogPlayerTest, AutomaticAdvanceNeedsVoiceoverAndTenSecondsWithoutVoice)
{
    action.sDialogText = "{Hero}: a\n{Hero}: b";
    for (const bool voiceover : {false, true}) {
        SCOPED_TRACE(voiceover);
        options.bEnableVoiceover = voiceover;
        CSAP_Dialog player(action);
        Step(player);
        int updates = 0;
        // The loop is capped at 700 updates: without voiceover it reaches the cap and the line
        // never moves on, while with voiceover the line advances after 600 updates.
        while (player.GetCurrentLine() == 0 && updates < 700) {
            Step(player);
            ++updates;
        }
        EXPECT_EQ(updates, voiceover ? 600 : 700);
    }
}

TEST_F(DialogPlayerTest, AnEmptyLineAdvancesOnTheNextUpdate)
{
    // The first tag has no text, so it makes an empty line.
    action.sDialogText = "{Hero}:{Hero}: b";
    CSAP_Dialog player(action);
    Step(player);
    EXPECT_EQ(Shown(), "");
    Step(player);
    EXPECT_EQ(Shown(), "b");
}

TEST_F(DialogPlayerTest, SpawnedEntitiesHoldOrAdvanceTheConversation)
{
    // Waits for its own end, then goes on alone; a click does nothing.
    action.sDialogText =
        "{Hero<CreateEntity(sName=\"Bug\";bWaitForSelfKill=true,bAutoContinueOnSelfKill=TRUE)>}: a\n{Hero}: b";
    {
        CSAP_Dialog player(action);
        Step(player);
        ASSERT_EQ(player.GetTrackedEntities().size(), 1u);
        EXPECT_FALSE(MarkerVisible());
        ClickStep(player);
        EXPECT_EQ(player.GetCurrentLine(), 0);
        gaEntityManager::Instance().GetEntityByID(player.GetTrackedEntities()[0].iID)->Kill();
        Step(player);
        EXPECT_EQ(Shown(), "b");
    }
    // Killed by the click, advancing in the same update.
    action.sDialogText = "{Hero<CreateEntity(sName=Bug,bKillOnClick=true,bWaitForSelfKill=true)>}: a\n{Hero}: b";
    {
        CSAP_Dialog player(action);
        Step(player);
        const int32_t bug = player.GetTrackedEntities().at(0).iID;
        Step(player);
        EXPECT_EQ(player.GetCurrentLine(), 0);
        ClickStep(player);
        EXPECT_EQ(Shown(), "b");
        EXPECT_TRUE(gaEntityManager::Instance().GetEntityByID(bug)->IsKilled());
    }
}

TEST_F(DialogPlayerTest, CommandsThatFailAreLoggedAndTheLineShowsAllTheSame)
{
    const struct
    {
        const char* command;
        const char* logged;
    } cases[] = {
        {"(x)", "CSAP_Dialog::ExecuteMicroScript: Unknown command met: \"(x)\""},
        {"Dance(x)", "CSAP_Dialog::ExecuteMicroScript: Unknown command met: \"Dance\""},
        {"CreateEntity(sName=Nothing)", "Failed to create entity by name: \"Nothing\"."},
        {"CreateEntity(sName=Pebble,bKillOnClick=1)", "Entity must be hitable to track its state: \"Pebble\""},
        {"CreateEntity(sName=Pebble;x;a=b=c;sSize=2;)",
         "Incorrect argument pair met: \"x\". Skipping."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // The log is cleared for each case, so each message comes from its own command; the last
        // case's other messages stay in the log for the checks after the loop.
        m_log.Clear();
        action.sDialogText = std::string("{Hero<") + c.command + ">}: shown";
        CSAP_Dialog player(action);
        Step(player);
        EXPECT_EQ(Shown(), "shown");
        EXPECT_TRUE(m_log.Contains(c.logged));
        EXPECT_TRUE(player.GetTrackedEntities().empty());
    }
    EXPECT_TRUE(m_log.Contains("Incorrect argument pair met: \"a=b=c\""));
    EXPECT_TRUE(m_log.Contains("Incorrect argument name met: \"sSize\""));
    EXPECT_TRUE(m_log.Contains("Incorrect argument pair met: \"\""));
}

TEST_F(DialogPlayerTest, VoicesStayInsideTheirFolder)
{
    const struct
    {
        const char* argument;
        const char* path;
    } cases[] = {
        {"Tobin/Hello.ogg", "Voice\\Tobin\\Hello.ogg"},
        {"line.wav", "Voice\\line.wav"},
        {"..\\..\\Profiles\\x.ogg", ""},
        {"a/../../b.ogg", ""},
        {"/etc/passwd", ""},
        {"C:\\x.ogg", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(CSAP_Dialog::VoicePath(c.argument), c.path);
    }
    // Inside a dialog, a rejected voice is logged and the line is shown without sound.
    action.sDialogText = "{Hero<Voice(../Music/theme.ogg)>}: x";
    CSAP_Dialog player(action);
    Step(player);
    EXPECT_TRUE(m_log.Contains("Voice file must stay under Sound\\Voice\\"));
    EXPECT_FALSE(player.IsVoicePlaying());
}

TEST_F(DialogPlayerTest, AWindowKilledWhileOpenEndsTheDialog)
{
    action.sDialogText = "{Hero}: a\n{Hero}: b";
    CSAP_Dialog player(action);
    Step(player);
    // Once the window is killed, Update fails at once; after Tick deletes the entity, it still
    // fails.
    gaEntityManager::Instance().GetEntityByID(player.GetWindowEntityID())->Kill();
    EXPECT_FALSE(player.Update());
    EXPECT_TRUE(m_log.Contains("CSAP_Dialog: Failed to obtain dialog window!"));
    Tick();   // the entity is deleted; the player only finds it gone
    EXPECT_FALSE(player.Update());
}

TEST_F(DialogPlayerTest, NoLinesOrNoWindowEndsAtOnce)
{
    // Text without tags parses to no lines, so the first Update ends the player.
    action.sDialogText = "no tags";
    {
        CSAP_Dialog player(action);
        EXPECT_FALSE(player.Update());
        EXPECT_TRUE(m_log.Contains("CSAP_Dialog: Empty dialog met!"));
    }
    Index({});
    action.sDialogText = "{Hero}: x";
    CSAP_Dialog player(action);
    EXPECT_FALSE(player.Update());
    EXPECT_TRUE(m_log.Contains("CSAP_Dialog: Failed to create dialog window entity!"));
}

// ---- the test-dialog component ----

int  s_iExitCode = -1;
void RecordExit(int code) { s_iExitCode = code; }

class TestDialogComponent : public DialogPlayerTest
{
protected:
    // The handler records the exit code and is removed after each test.
    TestDialogComponent()
    {
        s_iExitCode = -1;
        CAITestDialog::SetExitHandler(&RecordExit);
    }
    ~TestDialogComponent() override { CAITestDialog::SetExitHandler(nullptr); }

    // A null path leaves the key out. The element's file sits in Scenes, so "Dialog.xml" resolves
    // to Scenes\Dialog.xml under the module directory and is read from the written
    // Scenes/Dialog.lbm.
    std::unique_ptr<CAITestDialog> Make(const char* path)
    {
        enXml element("AI");
        if (path) {
            element.SetStringSubParameter("sDialogActionFilePath", path);
        }
        element.SetFileName(hashstring_filename(GetModuleDirectory() + "Scenes\\TestDialog.xml"));
        return std::make_unique<CAITestDialog>(element);
    }
};

TEST_F(TestDialogComponent, PlaysTheFileAndEndsWithZero)
{
    CScenarioActionDialog file;
    file.sDialogText = "{Hero}: one";
    enXml root("Action");
    ASSERT_TRUE(file.Save(root));
    m_program.WriteFile("Scenes/Dialog.lbm", DocumentBytes(root));
    const std::unique_ptr<CAITestDialog> component = Make("Dialog.xml");
    EXPECT_EQ(component->GetDialogActionFilePath(), GetModuleDirectory() + "Scenes\\Dialog.xml");
    enXml saved("AI");
    // SaveState gives false for this component.
    EXPECT_FALSE(component->SaveState(saved));
    int ticks = 0;
    // The component ticks until the player shows the first line, at most five times.
    while (s_iExitCode == -1 && ticks++ < 5) {
        Tick();
        component->Tick();
    }
    EXPECT_EQ(component->GetPlayer()->GetCurrentLine(), 0);
    // The click, the component's Tick and then the release mirror ClickStep; the player then
    // closes and exit 0 follows within ten ticks.
    Click();
    component->Tick();
    m_input.Devices().Poll();
    for (int i = 0; i < 10 && s_iExitCode == -1; ++i) {
        Tick();
        component->Tick();
    }
    EXPECT_EQ(s_iExitCode, 0);
    EXPECT_EQ(component->GetPlayer(), nullptr);
}

TEST_F(TestDialogComponent, MissingOrDamagedFilesEndWithOne)
{
    m_program.WriteFile("Scenes/Damaged.lbm", "not a document");
    // nullptr, an empty path, a missing file and a damaged file each exit with 1 on the first
    // Tick, and a second Tick calls the handler no more.
    for (const char* path : {static_cast<const char*>(nullptr), "", "Missing.xml", "Damaged.xml"}) {
        SCOPED_TRACE(path ? path : "(no key)");
        s_iExitCode = -1;
        m_log.Clear();
        const std::unique_ptr<CAITestDialog> component = Make(path);
        component->Tick();
        EXPECT_EQ(s_iExitCode, 1);
        EXPECT_TRUE(m_log.Contains("Failed to load dialog from file"));
        s_iExitCode = -1;
        component->Tick();
        EXPECT_EQ(s_iExitCode, -1) << "ends once";
    }
}

}  // namespace
