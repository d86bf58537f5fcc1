// The message box, the help and exit dialogs, the profiles dialog and the
// menus that start a game.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Source/Dialogs/CAIHelpExitDialogs.h"
#include "Source/Dialogs/CAIMenuDialogs.h"
#include "Source/Dialogs/CAIMessageBox.h"
#include "Source/Dialogs/CAIProfilesDialog.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIListBox.h"
#include "engine/frontend/CAIStatic.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/platform/input/KeyCodes.h"
#include "tests/Source/Windows/GameWindowsWorld.h"
#include "tests/engine/frontend/EntityFileFixture.h"

namespace {

// The localisation table the dialogs format with, read once from a program
// folder of its own before anything else asks for it. The welcome text is
// hostile: it must never reach printf.
class LocalisationEnvironment : public ::testing::Environment
{
public:
    // Runs once, before any test. The order matters: point the program folder here, write the
    // table, make CLocalisation read it, then reset the folders. The table is read only once, so
    // later test folders cannot change it.
    void SetUp() override
    {
        // Set first so that GetModuleDirectory in the Save below names this temporary folder.
        CPlatformFolders::SetTestProgramFolder(m_folder.Path());
        enXml table(hashstring("Localisation"));
        const std::pair<const char*, const char*> entries[] = {
            {"ic_welc", "Hello %s%n%s"}, {"ic_help", "Page %i of %i"}, {"ic_profcompleted", "Done"},
            {"pop_plusener", "+%i energy"}, {"pop_invcantdel", "%s%n"}};
        for (const auto& entry : entries) {
            enXml* translator = table.AddChild(hashstring("Translator"));
            translator->SetStringAttribute(hashstring("String"), entry.first);
            translator->SetStringAttribute(hashstring("LocalString"), entry.second);
        }
        EXPECT_TRUE(table.Save(GetModuleDirectory() + "Localisation.xml"));
        // The first request reads the table that was just saved. Later requests reuse it, so the
        // reset on the next line does not unload it.
        CLocalisation::Instance();
        CPlatformFolders::ResetTestFolders();
    }

private:
    // Kept as a member so the folder and the table file outlast SetUp.
    CTempFolder m_folder;
};
::testing::Environment* const s_localisation = ::testing::AddGlobalTestEnvironment(new LocalisationEnvironment);

// Keeps only the arguments of button-press messages, in posting order. Any other message is
// dropped, so an empty or press-free list gives an empty vector.
std::vector<std::string> PostedPresses(const std::vector<tMessage>& posted)
{
    std::vector<std::string> presses;
    for (const tMessage& message : posted) {
        if (message.iID == MSG_BUTTON_PRESSED) {
            presses.push_back(message.sArgument);
        }
    }
    return presses;
}

// ---- the message box ----

class MessageBoxTest : public GameWindowsWorld
{
protected:
    // Builds the "MessageBox" entity: a CAIMessageBox component plus five named sub-entities. Each
    // sub-entity is written to its own file under Entities and listed by file name. All files are
    // written before Index, which recreates the entity manager.
    MessageBoxTest()
    {
        const std::unique_ptr<enXml> box = EntityDescription("MessageBox");
        AddComponent(*box, "CAIMessageBox", {{"sID", "MessageBox"}});
        // These are the three-button positions. The two-button test expects Yes at 150 and No at
        // 250, not the 100 and 200 stored here.
        const struct
        {
            const char* name;
            const char* position;
        } children[] = {{"Message Text", "0,0,0"},
                        {"Ok Button", "200,0,0"},
                        {"Yes Button", "100,0,0"},
                        {"No Button", "200,0,0"},
                        {"Cancel Button", "300,0,0"}};
        for (const auto& child : children) {
            std::unique_ptr<enXml> part = EntityDescription(child.name);
            part->SetStringSubParameter(hashstring("p3Position"), child.position);
            const std::string file = std::string(child.name) + ".xml";
            WriteEntityFile(file, *part);
            AddSubEntity(*box, file);
        }
        // Indexed as "MessageBox Large" but has no CAIMessageBox. Spawning that kind makes an
        // entity, finds no instance, and logs it.
        const std::unique_ptr<enXml> plain = EntityDescription("Not a box");
        Index({{"MessageBox", box.get()}, {"MessageBox Large", plain.get()}});
    }
    // Destroying the entities and draining the queue leaves no box and no queued press for the
    // next test.
    ~MessageBoxTest() override
    {
        enEntityManager::DestroyInstance();
        DrainMessages();
    }
    // Looks up one of the children[] names under the current box's entity.
    static CEntity* Child(const char* name) { return CAIMessageBox::GetInstance()->GetOwner()->GetChildByName(name); }
};

// Only one box may exist at a time. A press on "MessageBox\\Ok" is answered with the box's own Ok
// identifier, not the pressed one.
TEST_F(MessageBoxTest, AnOkBoxShowsItsTextAndAnswersWithItsIdentifier)
{
    ASSERT_TRUE(SpawnMessageBox("Sold out", "Shop\\Ok", "Shop\\Close", 0));
    EXPECT_EQ(Child("Message Text")->GetText(), "Sold out");

    // Rejected while the first box stands; the check below shows the first box kept its Ok
    // identifier.
    EXPECT_FALSE(SpawnMessageBox("Another", "Other\\Ok", "", 0));
    EXPECT_TRUE(m_log.Contains(
        "CAIMessageBox:: Trying to spawn message box when one is already spawned. Rejecting."));
    EXPECT_EQ(CAIMessageBox::GetInstance()->GetOkID(), "Shop\\Ok");

    PostButtonPressed("MessageBox\\Ok");
    Tick();   // the press is current: the box answers and goes
    EXPECT_EQ(CAIMessageBox::GetInstance(), nullptr);
    EXPECT_EQ(PostedPresses(Posted()), std::vector<std::string>{"Shop\\Ok"});
    // Once the box is gone, a new spawn is accepted even with empty identifiers.
    EXPECT_TRUE(SpawnMessageBox("Again", "", "", 0));
}

TEST_F(MessageBoxTest, AQuestionWithoutCancelStandsItsTwoButtonsWhereThreeWould)
{
    const struct
    {
        const char* name;
        const char* cancel;
        float       yesX, noX;
        bool        cancelShown;
    } cases[] = {
        {"two buttons", "", 150.0f, 250.0f, false},
        {"three buttons", "Q\\Cancel", 100.0f, 200.0f, true},
    };
    // Each case closes its box with No, which lets the next case spawn.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SpawnMessageBoxYesNo("Sure?", "Q\\Yes", "Q\\No", c.cancel, "", 0));
        EXPECT_FALSE(Child("Ok Button")->IsVisible());
        EXPECT_TRUE(Child("Yes Button")->IsVisible());
        EXPECT_EQ(Child("Cancel Button")->IsVisible(), c.cancelShown);
        // With Cancel hidden, Yes and No each move 50 to the right of their stored places (100 to
        // 150, 200 to 250).
        EXPECT_FLOAT_EQ(Child("Yes Button")->GetMatrix().m[3][0], c.yesX);
        EXPECT_FLOAT_EQ(Child("No Button")->GetMatrix().m[3][0], c.noX);
        PostButtonPressed("MessageBox\\No");
        Tick();
        EXPECT_EQ(PostedPresses(Posted()), std::vector<std::string>{"Q\\No"});
    }
}

// An Ok press and Escape in the same tick give one answer, the close identifier, so Escape wins.
TEST_F(MessageBoxTest, EscapeAndAButtonInOneTickAnswerOnce)
{
    ASSERT_TRUE(SpawnMessageBox("Text", "Box\\Ok", "Box\\Close", 0));
    PostButtonPressed("MessageBox\\Ok");
    m_input.Replay().KeyDown(KEY_ESCAPE);
    Tick();
    EXPECT_EQ(PostedPresses(Posted()), std::vector<std::string>{"Box\\Close"});
    // Released so Escape is not still held when the next box is shown.
    m_input.Replay().KeyUp(KEY_ESCAPE);

    // A script's box with a text alone closes on Ok and says nothing.
    ASSERT_TRUE(SpawnMessageBox("Text", "", "", 0));
    PostButtonPressed("MessageBox\\Ok");
    Tick();
    EXPECT_EQ(CAIMessageBox::GetInstance(), nullptr);
    EXPECT_TRUE(PostedPresses(Posted()).empty());
}

// Kinds 3 and 2 give no box at all. Kind 1 finds the indexed entity without the component and logs
// that.
TEST_F(MessageBoxTest, NoBoxFromAMissingOrWrongEntity)
{
    EXPECT_FALSE(SpawnMessageBox("Text", "", "", 3));
    EXPECT_FALSE(SpawnMessageBox("Text", "", "", 2));   // "MessageBox Huge" is not in the index
    EXPECT_FALSE(SpawnMessageBox("Text", "", "", 1));
    EXPECT_TRUE(m_log.Contains(
        "CAIMessageBox:: Created MessageBox entity but not got CAIMessageBox instance. (MessageBox Large)"));
    EXPECT_EQ(CAIMessageBox::GetInstance(), nullptr);
}

// ---- help and exit ----

class HelpTest : public GameWindowsWorld
{
protected:
    // Entities go before the broker's children, so no component outlives the nodes it reads.
    ~HelpTest() override
    {
        enEntityManager::DestroyInstance();
        CBroker::Instance().DeleteChildren();
    }
    // Help\\Title must be the first MakeControl call, because Title reads m_controls.front(). The
    // page entities exist before the dialog that counts them.
    CAIHelpDialog* MakeHelp(int pages)
    {
        MakeControl("Help\\Title");
        m_owner = MakeEntity("Help");
        for (int i = 1; i <= pages; ++i) {
            m_pages.push_back(AddChild(m_owner, "Page " + std::to_string(i)));
            m_pages.back()->SetVisible(false);   // as the data hides them
        }
        auto* help = new CAIHelpDialog(*MakeElement({{"sID", "Help"}, {"iNumPages", std::to_string(pages)}}));
        m_owner->AppendSuffixAI(help);
        return help;
    }
    void MakeControl(const char* id)
    {
        CEntity* entity = MakeEntity(id);
        entity->AppendSuffixAI(new CAIStatic(*MakeElement({{"sID", id}})));
        m_controls.push_back(entity);
    }
    std::string Title() const { return m_controls.front()->GetText(); }
    // Returns the 1-based number of the only visible page, 0 when none is visible, and -1 when
    // more than one is. Example: pages 1 and 3 visible give 1, then -1, and it stays -1.
    int Shown() const
    {
        int shown = 0;
        for (size_t i = 0; i < m_pages.size(); ++i) {
            if (m_pages[i]->IsVisible()) {
                shown = shown == 0 ? int(i) + 1 : -1;
            }
        }
        return shown;
    }
    // Skips the full Tick. The broker update makes the press current, then only this dialog ticks.
    void Press(const char* id, CAIHelpDialog* help)
    {
        PostButtonPressed(id);
        CMessagesBroker::Instance().Update();
        help->Tick();
    }

    CEntity*              m_owner = nullptr;
    std::vector<CEntity*> m_pages;
    std::vector<CEntity*> m_controls;
};

// Three page entities, but without the publishing file the dialog counts two. Paging wraps: from
// 2, Next gives 1; from 1, Prev gives 2.
TEST_F(HelpTest, WithoutPublishingTheLastPageIsLeftOutAndPagingWraps)
{
    CAIHelpDialog* help = MakeHelp(3);   // no "PublishTrophys.xml" here
    EXPECT_EQ(help->GetNumPages(), 2);
    CAIHelpDialog::SetActivePage(1);
    ASSERT_TRUE(help->CanActivate());
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(Title(), "Page 1 of 2");
    const struct
    {
        const char* button;
        int         page;
    } presses[] = {{"Help\\Next", 2}, {"Help\\Next", 1}, {"Help\\Prev", 2}, {"Help\\Prev", 1}};
    for (const auto& press : presses) {
        SCOPED_TRACE(press.button);
        Press(press.button, help);
        EXPECT_EQ(Shown(), press.page);
        EXPECT_EQ(CAIHelpDialog::GetActivePage(), press.page);
    }

    // A page asked for outside the count (the publishing page while
    // publishing is off, a catalogue's wrong number) shows the nearest page,
    // never none, and paging goes on from there.
    const struct
    {
        int stored;
        int shown;
        int afterNext;
    } outside[] = {{3, 2, 1}, {12, 2, 1}, {0, 1, 2}, {-4, 1, 2}};
    for (const auto& page : outside) {
        SCOPED_TRACE(page.stored);
        CAIHelpDialog::SetActivePage(page.stored);
        // The stored page takes effect when the dialog is made active.
        help->SetActive(true);
        EXPECT_EQ(Shown(), page.shown);
        EXPECT_EQ(Title(), "Page " + std::to_string(page.shown) + " of 2");
        Press("Help\\Next", help);
        EXPECT_EQ(Shown(), page.afterNext);
        // ShowPage clamps the same way as activation.
        help->ShowPage(page.stored);
        EXPECT_EQ(Shown(), page.shown);
    }
}

// With a publishing file present, all three pages count. The exit message is filled in as soon as
// the exit dialog can activate.
TEST_F(HelpTest, WithPublishingEveryPageAndTheExitDialogCounts)
{
    enXml publishing(hashstring("PublishTrophys"));
    publishing.SetStringSubParameter(hashstring("Server"), "127.0.0.1");
    ASSERT_TRUE(publishing.Save(GetModuleDirectory() + "PublishTrophys.xml"));
    EXPECT_EQ(MakeHelp(3)->GetNumPages(), 3);

    MakeControl("Exit\\Message");
    CEntity* entity = MakeEntity("Exit");
    auto*    exit   = new CAIExitDialog(*MakeElement({{"sID", "Exit"}}));
    entity->AppendSuffixAI(exit);
    EXPECT_TRUE(exit->CanActivate());
    // This test's fresh program folder gives trophy counts of zero.
    EXPECT_EQ(m_controls.back()->GetText(), "Trophies: 0 of 0\nEarn trophies\nto get your ZIRV bonus!");
}

// ---- profiles and the start of a game ----

class ProfilesTest : public GameWindowsWorld
{
protected:
    // Writes the label template that MakeList's sTextTemplateXml names, then starts every test
    // with no profiles.
    ProfilesTest()
    {
        CPlatformDisk::MakeFolder(GetModuleDirectory() + "Dialogs");
        EXPECT_TRUE(WriteLabelEntityFile(GetModuleDirectory() + "Dialogs\\Cell.xml", "Cell"));
        ClearProfiles();
    }
    ~ProfilesTest() override
    {
        ClearProfiles();
        enEntityManager::DestroyInstance();
        CBroker::Instance().DeleteChildren();
        DrainMessages();
    }
    // Removes profile 0 until none are left, then blanks the player name kept in the broker.
    static void ClearProfiles()
    {
        gaGameManager& games = gaGameManager::Instance();
        while (games.GetProfileCount() > 0) {
            games.DeleteProfile(games.GetProfileName(0));
        }
        CBroker::Instance().SetStringSubParameter("Profile\\sPlayerName", "");
    }
    // A profile with a saved game at `topic`.
    static void AddSavedProfile(const std::string& name, int topic)
    {
        gaGameManager& games   = gaGameManager::Instance();
        // Reuses profile 0 when it already has this name; otherwise it creates the profile and
        // takes index 0 as the new one. Repeated calls with one name therefore keep adding to a
        // single profile.
        auto*          profile = const_cast<enXml*>(games.GetProfile(0) && games.GetProfileName(0) == name
                                                        ? games.GetProfile(0)
                                                        : (games.CreateProfile(name), games.GetProfile(0)));
        profile->SetStringAttribute(hashstring("iTopic"), std::to_string(topic));
        // An empty Game child stands for the saved game, which HasNoSavedGame checks in the
        // Continue test.
        profile->AddChild(hashstring("Game"));
    }
    // Three columns at offset zero, with 20-unit text in a 300 by 200 box.
    CAIListBox* MakeList()
    {
        std::unique_ptr<enXml> element = MakeElement({{"sID", "Profiles\\ListBox"},
                                                      {"p3LeftUpCorner", "0,0,0"},
                                                      {"p3RightDownCorner", "300,200,0"},
                                                      {"fTextHeight", "20"},
                                                      {"sTextTemplateXml", "Cell.xml"}});
        // Gives the element a file in Dialogs, where the fixture wrote Cell.xml, so the template
        // can be found beside it.
        element->SetFileName(hashstring_filename(GetModuleDirectory() + "Dialogs\\Profiles.xml"));
        enXml* columns = element->AddChild(hashstring("Columns"));
        for (int i = 0; i < 3; ++i) {
            columns->AddChild(hashstring("Column"))->SetStringSubParameter(hashstring("p3Offset"), "0,0,0");
        }
        CEntity* owner = MakeEntity("List");
        AddChild(owner, "Cursor");
        auto* list = new CAIListBox(*element);
        owner->AppendSuffixAI(list);
        return list;
    }
    static std::string Cell(const CAIListBox* list, int row, int column)
    {
        const CEntity* cell = list->GetCell(row, column);
        return cell ? cell->GetText() : "<none>";
    }
};

// Names keep at most eight units, and a longer name gets ">" after them. The four-byte sequence
// counts as two units and is never split. Seven letters leave room for only one unit, so the
// sequence is dropped. Six letters leave room for both units, so the sequence is kept.
TEST_F(ProfilesTest, NamesAreCutAtACodePoint)
{
    const struct
    {
        const char* name;
        const char* shown;
    } cases[] = {
        {"Ann", "Ann"},
        {"Abcdefgh", "Abcdefgh"},
        {"Abcdefghi", "Abcdefgh>"},
        {"Abcdefg\xF0\x9F\x99\x82x", "Abcdefg>"},   // the eighth unit opens a pair
        {"Abcdef\xF0\x9F\x99\x82xy", "Abcdef\xF0\x9F\x99\x82>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CAIProfilesDialog::ShortenName(c.name), c.shown);
    }
}

// The long name is cut as in the test above, and its topic-8 saved game shows the "Done"
// translation. The selected row is Bob's, the profile selected last.
TEST_F(ProfilesTest, RowsShowTheProfilesAndAStaleRowDoesNothing)
{
    gaGameManager& games = gaGameManager::Instance();
    games.CreateProfile("Bob");
    AddSavedProfile("Abcdefghijk", 8);
    games.CreateProfile("Cid");
    games.SelectProfile(2);   // Bob becomes the last active one
    CAIListBox* list = MakeList();
    CEntity*    entity = MakeEntity("Profiles");
    auto*       dialog = new CAIProfilesDialog(*MakeElement({{"sID", "Profiles"}}));
    entity->AppendSuffixAI(dialog);

    ASSERT_TRUE(dialog->CanActivate());
    // Activating records this dialog's identifier in the broker.
    EXPECT_EQ(BrokerString("Frontend\\sLastShownDialogID"), "Profiles");
    ASSERT_EQ(list->GetRowCount(), 3);
    EXPECT_EQ(Cell(list, 0, 0), "Cid");
    EXPECT_EQ(Cell(list, 0, 1), "1");
    EXPECT_EQ(Cell(list, 1, 0), "Abcdefgh>");
    EXPECT_EQ(Cell(list, 1, 1), "Done");
    EXPECT_EQ(list->GetSelectedRow(), 2);

    // Bob goes; the list is not refilled, its third row names nobody now.
    CBroker::Instance().SetStringSubParameter("Profile\\sProfileToDelete", "Bob");
    PostButtonPressed("DeleteProfile\\Yes");
    Tick();
    ASSERT_EQ(games.GetProfileCount(), 2u);
    CBroker::Instance().SetStringSubParameter("Profile\\sProfileToDelete", "");
    const std::string current = games.GetCurrentProfileName();
    // With the selected row now pointing past the two profiles, neither button changes the current
    // profile or names one to delete.
    for (const char* button : {"Profiles\\Ok", "Profiles\\Delete"}) {
        SCOPED_TRACE(button);
        PostButtonPressed(button);
        Tick();
        EXPECT_EQ(games.GetCurrentProfileName(), current);
        EXPECT_EQ(BrokerString("Profile\\sProfileToDelete"), "");
    }
}

// Topics 8 and 13 lose the saved game on Continue; 7 and 12 keep it.
TEST_F(ProfilesTest, ContinueRestartsAFinishedStoryAndKeepsTheOthers)
{
    const struct
    {
        int  topic;
        bool restarted;
    } cases[] = {{7, false}, {8, true}, {12, false}, {13, true}};
    gaGameManager& games = gaGameManager::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic);
        AddSavedProfile("Ann", c.topic);
        games.SelectProfile(0);
        CEntity* entity = MakeEntity("Load");
        auto*    start  = new CAIStartGameDialog(*MakeElement({{"sID", "Load"}}));
        entity->AppendSuffixAI(start);
        start->OnButton("load\\continue");
        EXPECT_TRUE(start->IsStarting());
        EXPECT_EQ(games.HasNoSavedGame("Ann"), c.restarted);
        // Killed and ticked away so that the next case builds a fresh "Load" entity.
        entity->Kill();
        Tick();
    }
}

TEST_F(ProfilesTest, ANewProfileStartsAtOnceAndTheSequenceTakesConsecutiveTicks)
{
    gaGameManager::Instance().CreateProfile("Ann");
    gaGameManager::Instance().SelectProfile(0);
    CEntity* entity = MakeEntity("Load");
    auto*    start  = new CAIStartGameDialog(*MakeElement({{"sID", "Load"}, {"fSceneResetDelay", "0.05"}}));
    entity->AppendSuffixAI(start);
    // With no saved game, the dialog starts at once instead of asking.
    EXPECT_FALSE(start->CanActivate());   // no saved game: no question
    EXPECT_TRUE(start->IsStarting());
    // No fade entity is indexed here, so the start goes on without one.
    EXPECT_TRUE(m_log.Contains("Can't create entity by name: FadeOut Screen"));
    const int32_t id = entity->GetID();
    std::vector<std::string> seen;
    for (int tick = 1; tick <= 10; ++tick) {
        Tick();
        // Labels each message current in that tick with the tick number, to show how the sequence
        // is spread over ticks.
        for (const tMessage& message : CMessagesBroker::Instance().GetCurrentMessages()) {
            seen.push_back(std::to_string(tick) + " " + CMessagesBroker::FormatMessage(message));
        }
        if (tick == 2) {
            EXPECT_TRUE(gaEntityManager::Instance().IsValidEntityID(id));
        }
    }
    // Posted on the third tick, read one a tick from the fourth.
    EXPECT_EQ(seen, (std::vector<std::string>{"4 ResetScene()", "5 ClearLevel()", "6 FrontendStop()",
                                              "7 LoadScene(Game.xml)"}));
    EXPECT_FALSE(gaEntityManager::Instance().IsValidEntityID(id));
}

TEST_F(ProfilesTest, TheMainMenuFollowsTheProfileAndGreetsThroughTheCheckedFormat)
{
    for (const char* id : {"Play", "TrophyRoom", "Options", "Help", "Quit", "ClickHere", "Main\\WelcomeMessage"}) {
        CEntity* control = MakeEntity(id);
        control->AppendSuffixAI(new CAIStatic(*MakeElement({{"sID", id}})));
    }
    CEntity* entity = MakeEntity("Main");
    auto*    main   = new CAIMainDialog(*MakeElement({{"sID", "Main"}}));
    entity->AppendSuffixAI(main);
    // No profile exists yet, so the menu buttons are disabled and the welcome is hidden.
    main->Tick();
    for (const char* id : {"Play", "TrophyRoom", "Options", "Help", "Quit"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(CAIDialog::IsControlEnabled(hashstring(id)));
    }
    EXPECT_FALSE(CAIDialog::IsControlVisible(hashstring("Main\\WelcomeMessage"), false));

    // A name made of format characters shows whether the name is ever used as a format.
    gaGameManager::Instance().CreateProfile("%s%n");
    gaGameManager::Instance().SelectProfile(0);
    main->Tick();
    EXPECT_TRUE(CAIDialog::IsControlEnabled(hashstring("Play")));
    EXPECT_TRUE(CAIDialog::IsControlVisible(hashstring("ClickHere"), false));
    std::string text;
    CAIDialog::GetControlText(hashstring("Main\\WelcomeMessage"), text);
    // The expected text is the key followed by the raw name, not the table's text.
    EXPECT_EQ(text, "ic_welc %s%n");   // the hostile translation is refused whole
}

TEST(NewProfileName, OnlyAFitLoginIsOffered)
{
    const std::string long300(300, 'a');
    // Nine one-unit letters plus one two-unit sequence make eleven units.
    const std::string pairAt10 = std::string(9, 'a') + "\xF0\x9F\x99\x82";
    const struct
    {
        const char* name;
        std::string login;
        int32_t     limit;
        std::string offered;
    } cases[] = {
        {"plain", "tester", 20, "tester"},
        {"cut to the box", "tester", 3, "tes"},
        {"never beyond 260", long300, 1000, std::string(260, 'a')},
        {"no half pair", pairAt10, 10, std::string(9, 'a')},
        {"whole pair", pairAt10, 11, pairAt10},
        {"not UTF-8", "te\xFFst", 20, ""},
        {"a control character", "te\x1bst", 20, ""},
        {"a line feed", "te\nst", 20, ""},
        {"C1 control", "te\xC2\x85st", 20, ""},
        {"empty", "", 20, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CAINewGameDialog::FitLoginName(c.login, c.limit), c.offered);
    }
}

}  // namespace
