// The collection window, the trophy room with its publishing panel and the
// four new-item pop-ups.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Source/Dialogs/CAIMessageBox.h"
#include "Source/Windows/CAICollectionWindow.h"
#include "Source/Windows/CAINewBonusWindows.h"
#include "Source/Windows/CAITrophyRoomWindow.h"
#include "Source/Windows/CWindowsManager.h"
#include "engine/frontend/FrontendLinks.h"
#include "engine/platform/http/CPlatformHttp.h"
#include "tests/Source/Windows/ProgressionWindowsWorld.h"
#include "tests/support/CLoopbackHttpServer.h"

namespace
{

// Builds the button identifier for collection slot i: Coin(3) gives "Collection\Coin3", the form
// that tooltips and flight targets are looked up by. Got() and SetItem() use the bare item name
// instead.
std::string Coin(int i)
{
    return "Collection\\Coin" + std::to_string(i);
}

// The window keys every test window shares: no fades, no dragging.
std::vector<std::pair<const char*, std::string>> WindowKeys(const std::string& id, const std::string& closeID,
                                                            bool autoShow, bool autoDestroy = false)
{
    // Both fade times are zero, so Open and Close reach Shown or Hidden within the small tick
    // limits the tests pass to TickUntil. autoDestroy becomes bAutoDestroyOnHidden, which the
    // pop-up tests rely on when they wait for an instance to disappear.
    return {{"sID", id},
            {"sCloseBtnID", closeID},
            {"fShowFadeInTime", "0"},
            {"fHideFadeOutTime", "0"},
            {"bAllowMovement", "false"},
            {"bAutoShow", autoShow ? "true" : "false"},
            {"bAutoDestroyOnHidden", autoDestroy ? "true" : "false"}};
}

// ---- the collection window ----

class CollectionWindowTest : public ProgressionWindowsWorld
{
protected:
    // Attaches the window to its entity before creating the twelve coin buttons Coin1 to Coin12.
    // autoShow only sets bAutoShow; whether the window opens is left to the ticks that follow.
    CAICollectionWindow* Make(bool autoShow)
    {
        CEntity* entity = MakeEntity("Collection Window");
        auto*    window = new CAICollectionWindow(*MakeElement(WindowKeys("Windows\\Collection", "Collection\\Close", autoShow)));
        entity->AppendSuffixAI(window);
        for (int i = 1; i <= 12; ++i) {
            Control<CAIButton>(entity, Coin(i));
        }
        return window;
    }
    // Scans slots 1 to 12 in order, so the result is always ascending whatever order the finds
    // came in. For example, Got(9) then Got(2) yields {2, 9}.
    static std::vector<int> EnabledCoins()
    {
        std::vector<int> enabled;
        for (int i = 1; i <= 12; ++i) {
            if (Enabled(Coin(i))) {
                enabled.push_back(i);
            }
        }
        return enabled;
    }
    // Marks the item in the collection manager singleton by its bare name ("Coin7"); the window
    // maps that to the "Collection\Coin7" button.
    static void Got(int i) { CCollectionManager::Instance().SetItemGot("Coin" + std::to_string(i)); }
};

TEST_F(CollectionWindowTest, FoundItemsAreEnabledHiddenOnShowingAndOnRefreshesOnly)
{
    CAICollectionWindow* window = Make(false);
    // The window registers itself as the class's single instance when it is constructed, before
    // any tick.
    EXPECT_EQ(CAICollectionWindow::GetInstance(), window);
    for (int i : {2, 5, 9}) {
        Got(i);
    }
    // A hidden window picks up all three finds in one tick.
    Tick();
    EXPECT_EQ(EnabledCoins(), (std::vector<int>{2, 5, 9}));
    // Hidden, it follows every tick; without bAutoShow it stays hidden.
    Got(1);
    // Five ticks with bAutoShow off: the state stays Hidden, but coin 1 still becomes enabled, so
    // hidden refreshes do not depend on opening.
    for (int i = 0; i < 5; ++i) {
        Tick();
    }
    EXPECT_EQ(window->GetState(), Hidden);
    EXPECT_EQ(EnabledCoins(), (std::vector<int>{1, 2, 5, 9}));

    ASSERT_TRUE(window->Open());
    ASSERT_TRUE(TickUntil(window, Shown));
    // These five extra ticks carry the window past the first ticks after its change to Shown. From
    // then on, a tick alone no longer updates the buttons.
    for (int i = 0; i < 5; ++i) {
        Tick();
    }
    // Shown for a while: a find waits for the next refresh of all windows.
    Got(12);
    Tick();
    EXPECT_FALSE(Enabled(Coin(12)));
    // Refreshing all windows through the windows manager is what brings coin 12 in while the
    // window stays shown.
    CWindowsManager::Instance().RefreshAllWindows();
    EXPECT_EQ(EnabledCoins(), (std::vector<int>{1, 2, 5, 9, 12}));

    // Or for the first ticks after a change of state.
    Got(7);
    // Coin 7 was found before Close. The change of state, followed by one tick after reaching
    // Hidden, is enough for it to show.
    window->Close();
    ASSERT_TRUE(TickUntil(window, Hidden));
    Tick();
    EXPECT_TRUE(Enabled(Coin(7)));
}

TEST_F(CollectionWindowTest, AutoShowOpensItselfAndToolTipsNameTheItems)
{
    CAICollectionWindow* window = Make(true);
    EXPECT_TRUE(TickUntil(window, Shown, 5));
    // Coin3's tip is the same text the new-item pop-up shows as its name. Coin4's tip is its bare
    // item name. An identifier that is not a coin, the close button, and the bare "Coin3" without
    // its prefix all give an empty tip.
    const struct { std::string id; const char* tip; } cases[] = {
        {Coin(3), "Old coin"}, {Coin(4), "Coin4"}, {"Collection\\Apple", ""}, {"Collection\\Close", ""}, {"Coin3", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(window->GetToolTipText(hashstring(c.id)), c.tip) << c.id;
    }
}

// ---- the trophy room ----

class TrophyRoomTest : public ProgressionWindowsWorld
{
protected:
    // IndexMessageBox runs first so that any message box the room raises can be made from the
    // entity index. The five trophy buttons, Publish, Help, Close, Profile1 and the message static
    // sit on the room entity. The login panel and the success panel are child entities holding
    // their own controls.
    TrophyRoomTest()
    {
        IndexMessageBox();
        m_entity = MakeEntity("TrophyRoom Window");
        m_window = new CAITrophyRoomWindow(*MakeElement(WindowKeys("Windows\\TrophyRoom", "Windows\\TrophyRoom\\Close", false)));
        m_entity->AppendSuffixAI(m_window);
        for (const char* id : {"Fisher", "Pearler", "Merchant", "Cook", "Explorer"}) {
            Control<CAIButton>(m_entity, std::string("TrophyRoom\\") + id);
        }
        for (const char* id : {"Windows\\TrophyRoom\\Publish", "Windows\\TrophyRoom\\Help", "Windows\\TrophyRoom\\Close",
                               "TrophyRoom\\Publish\\Profile1"}) {
            Control<CAIButton>(m_entity, id);
        }
        Control<CAIStatic>(m_entity, "Windows\\TrophyRoom\\Message");
        m_publishPanel = MakeEntity("Publish Panel");
        // Both panels start invisible; the tests read their visibility to follow the publishing
        // flow (Publish shows the login panel, a good answer shows the success panel).
        m_publishPanel->SetVisible(false);
        m_entity->AddChild(m_publishPanel);
        // Both boxes accept at most 40 characters, and the password box is in bPasswordMode.
        Control<CAIEditBox>(m_publishPanel, "TrophyRoom\\Publish\\Login", 0, 0, {{"iMaxCharacters", "40"}});
        Control<CAIEditBox>(m_publishPanel, "TrophyRoom\\Publish\\Password", 0, 0,
                            {{"iMaxCharacters", "40"}, {"bPasswordMode", "true"}});
        Control<CAICheckBox>(m_publishPanel, "TrophyRoom\\Publish\\Remember");
        for (const char* id : {"TrophyRoom\\Publish\\Ok", "TrophyRoom\\Publish\\Cancel", "TrophyRoom\\Publish\\Profile"}) {
            Control<CAIButton>(m_publishPanel, id);
        }
        m_successPanel = MakeEntity("Success Panel");
        m_successPanel->SetVisible(false);
        m_entity->AddChild(m_successPanel);
        Control<CAIButton>(m_successPanel, "TrophyRoom\\Publish\\Back");
    }

    void Show()
    {
        ASSERT_TRUE(m_window->Open());
        ASSERT_TRUE(TickUntil(m_window, Shown));
    }
    // Writes the text straight into the control by its hashed identifier, with no key events. The
    // window only reacts on its next tick or button press.
    static void Type(const char* box, const std::string& text) { CAIDialog::SetControlText(hashstring(box), text); }
    // Writes Game\Trophys\<id>\<key> in the broker. The tests use "iLevel" for the level a trophy
    // holds and "iNewLevel" for one earned but not yet presented.
    static void SetLevel(const std::string& id, const char* key, int level)
    {
        CBroker::Instance().SetIntSubParameter("Game\\Trophys\\" + id + "\\" + key, level);
    }
    // A publishing file naming the server, with every key the upload needs.
    void Configure(const std::string& server, const std::string& profilePath = "/profile/")
    {
        // Every case here has a Server key. ProfilePath defaults to "/profile/", and the
        // profile-page test passes its own path.
        WritePublishing({{"Server", server}, {"Path", "/publish"}, {"game_id", "ostrel"}, {"game_version", "1"},
                         {"ProfilePath", profilePath}});
    }
    // Reads the "Message Text" child of the current message box's owner. It returns "(no box)"
    // when the instance, its owner or that child is missing, so a failed expectation prints a
    // readable value instead of dereferencing null.
    static std::string BoxText()
    {
        const CAIMessageBox* box = CAIMessageBox::GetInstance();
        const CEntity* text = box && box->GetOwner() ? box->GetOwner()->GetChildByName("Message Text") : nullptr;
        return text ? text->GetText() : std::string("(no box)");
    }
    // Message boxes of the large kind can be made.
    void IndexMessageBox()
    {
        // Describes "MessageBox Large" with a CAIMessageBox whose sID is "MessageBox".
        // MessageText.xml is written to disk before AddSubEntity refers to it, and its "Message
        // Text" entity is the child that BoxText reads.
        const std::unique_ptr<enXml> box = EntityDescription("MessageBox Large");
        AddComponent(*box, "CAIMessageBox", {{"sID", "MessageBox"}});
        const std::unique_ptr<enXml> text = EntityDescription("Message Text");
        WriteEntityFile("MessageText.xml", *text);
        AddSubEntity(*box, "MessageText.xml");
        Index({{"MessageBox Large", box.get()}});
    }

    // These point into the entity tree built by the constructor; each test reaches the room and
    // its panels through them.
    CEntity*             m_entity = nullptr;
    CAITrophyRoomWindow* m_window = nullptr;
    CEntity*             m_publishPanel = nullptr;
    CEntity*             m_successPanel = nullptr;
};

TEST_F(TrophyRoomTest, OnlyCommittedLevelsEnableTheirTrophyAndTipsTellTheLevel)
{
    SetLevel("Fisher", "iLevel", 2);
    SetLevel("Cook", "iLevel", 1);
    // Setting only iNewLevel must leave the Merchant button disabled (checked below).
    SetLevel("Merchant", "iNewLevel", 1);   // earned, not yet presented
    Tick();
    const struct { const char* id; bool enabled; } cases[] = {
        {"Fisher", true}, {"Cook", true}, {"Merchant", false}, {"Pearler", false}, {"Explorer", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Enabled(std::string("TrophyRoom\\") + c.id), c.enabled) << c.id;
    }
    // At level 2 the tip has three lines: the name, the level's kind (Silver) and that level's
    // text. There is no "Next" line, because level 2 is Fisher's top level here.
    EXPECT_EQ(m_window->GetToolTipText(hashstring("TrophyRoom\\Fisher")), "Fisher\nSilver\nCatch two fish.");
    EXPECT_EQ(m_window->GetToolTipText(hashstring("TrophyRoom\\Nobody")), "");
    // Below its top level a trophy also tells what the next level takes; one
    // not yet earned, that it is still to earn and how.
    SetLevel("Fisher", "iLevel", 1);
    // No tick happens between SetLevel and the call, so the tip reads the level at the moment it
    // is asked for. Level 1 adds the hint and then "Next:" followed by level 2's text.
    EXPECT_EQ(m_window->GetToolTipText(hashstring("TrophyRoom\\Fisher")),
              "Fisher\nBronze\nhint_fisher1\nNext: Catch two fish.");
    SetLevel("Fisher", "iLevel", 0);
    EXPECT_EQ(m_window->GetToolTipText(hashstring("TrophyRoom\\Fisher")), "Fisher\nTo earn: hint_fisher1");
    // Controls that are not trophies, such as Publish, get an empty tip.
    EXPECT_EQ(m_window->GetToolTipText(hashstring("Windows\\TrophyRoom\\Publish")), "");
}

TEST_F(TrophyRoomTest, WithoutAServerThePublishingControlsHide)
{
    // The publishing file has no Server key. One tick, with the window never opened, hides all
    // four publishing controls but none of the trophy buttons.
    WritePublishing({{"Path", "/publish"}, {"ProfilePath", "/profile/"}});
    Tick();
    for (const char* id : {"Windows\\TrophyRoom\\Publish", "Windows\\TrophyRoom\\Help", "TrophyRoom\\Publish\\Profile1",
                           "Windows\\TrophyRoom\\Message"}) {
        EXPECT_FALSE(Visible(id)) << id;
    }
    EXPECT_TRUE(Visible("TrophyRoom\\Fisher"));
}

TEST_F(TrophyRoomTest, OkAndTheProfileButtonWaitForALogin)
{
    // Ok is never pressed in this test, so nothing connects to this address.
    Configure("127.0.0.1:9");
    Show();
    for (const char* id : {"Windows\\TrophyRoom\\Publish", "Windows\\TrophyRoom\\Help", "TrophyRoom\\Publish\\Profile1",
                           "Windows\\TrophyRoom\\Message"}) {
        EXPECT_TRUE(Visible(id)) << id;
    }
    Press("Windows\\TrophyRoom\\Publish");
    EXPECT_TRUE(m_publishPanel->IsVisible());
    // With an empty login, neither Ok nor the room's Profile1 button is enabled.
    EXPECT_FALSE(Enabled("TrophyRoom\\Publish\\Ok"));
    EXPECT_FALSE(Enabled("TrophyRoom\\Publish\\Profile1"));
    Type("TrophyRoom\\Publish\\Login", "h");
    Tick();
    Tick();
    Tick();
    // Three ticks after a single character is typed, Ok is enabled. Profile1 is checked only after
    // an explicit UpdateContents call.
    EXPECT_TRUE(Enabled("TrophyRoom\\Publish\\Ok"));
    m_window->UpdateContents();
    EXPECT_TRUE(Enabled("TrophyRoom\\Publish\\Profile1"));
}

TEST_F(TrophyRoomTest, APublicationRemembersTheLoginButNeverThePassword)
{
    // The loopback server answers every request with status 200 and the body "CODE=0". The test
    // expects that answer to count as a successful publication.
    CLoopbackHttpServer server(CLoopbackHttpServer::eBehaviour::Plain, CLoopbackHttpServer::MakeAnswer(200, "CODE=0"));
    ASSERT_TRUE(server.IsListening());
    Configure(server.Address());
    SetLevel("Fisher", "iLevel", 1);
    CBroker& broker = CBroker::Instance();
    broker.SetStringSubParameter("Game\\Trophys\\sZirvLogin", "keeper");
    // A stored password node. Opening the panel must delete it (checked just below), as well as
    // leave the password box empty.
    broker.SetStringSubParameter("Game\\Trophys\\sZirvPass", "old secret");   // from an old save
    Show();

    Press("Windows\\TrophyRoom\\Publish");
    // The login box is filled from sZirvLogin when the panel opens.
    EXPECT_EQ(ControlText("TrophyRoom\\Publish\\Login"), "keeper");
    EXPECT_EQ(ControlText("TrophyRoom\\Publish\\Password"), "");
    EXPECT_EQ(broker.FindNode("Game\\Trophys\\sZirvPass", false), nullptr);

    // Unchecked: the remembered login stays.
    Type("TrophyRoom\\Publish\\Login", "passer");
    // Remember is unchecked here. The request is sent and succeeds, but sZirvLogin keeps "keeper"
    // rather than the typed "passer", and the password box is emptied.
    Type("TrophyRoom\\Publish\\Password", "secret");
    Press("TrophyRoom\\Publish\\Ok");
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(m_successPanel->IsVisible());
    EXPECT_EQ(BrokerString("Game\\Trophys\\sZirvLogin"), "keeper");
    EXPECT_EQ(ControlText("TrophyRoom\\Publish\\Password"), "");

    // Back hides both the success panel and the login panel, returning to the bare room.
    Press("TrophyRoom\\Publish\\Back");
    EXPECT_FALSE(m_successPanel->IsVisible());
    EXPECT_FALSE(m_publishPanel->IsVisible());
    Press("Windows\\TrophyRoom\\Publish");
    Type("TrophyRoom\\Publish\\Login", "hero");
    Type("TrophyRoom\\Publish\\Password", "secret");
    // With Remember checked, the typed login replaces the stored one. Still no sZirvPass node
    // appears, and the password box is emptied.
    CAIDialog::SetCheckBoxChecked(hashstring("TrophyRoom\\Publish\\Remember"), true);
    Press("TrophyRoom\\Publish\\Ok");
    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(BrokerString("Game\\Trophys\\sZirvLogin"), "hero");
    EXPECT_EQ(broker.FindNode("Game\\Trophys\\sZirvPass", false), nullptr);
    EXPECT_EQ(ControlText("TrophyRoom\\Publish\\Password"), "");
    // Serialises the whole Game subtree and searches it for the typed password text.
    const std::string saved = DocumentBytes(*broker.FindNode("Game", false));
    EXPECT_EQ(saved.find("secret"), std::string::npos);

    // The next panel brings the login back and no password.
    Press("TrophyRoom\\Publish\\Cancel");
    // After Cancel, reopening the panel refills the remembered login and leaves the password
    // empty.
    Press("Windows\\TrophyRoom\\Publish");
    EXPECT_EQ(ControlText("TrophyRoom\\Publish\\Login"), "hero");
    EXPECT_EQ(ControlText("TrophyRoom\\Publish\\Password"), "");

    // Typed, then the window hides: the password goes with it.
    Type("TrophyRoom\\Publish\\Password", "secret");
    // Closing the window with a typed password empties the password box by the time the window
    // reaches Hidden.
    m_window->Close();
    ASSERT_TRUE(TickUntil(m_window, Hidden));
    EXPECT_EQ(ControlText("TrophyRoom\\Publish\\Password"), "");
}

TEST_F(TrophyRoomTest, AFailedPublicationShowsTheTranslatedErrorAndKeepsThePanel)
{
    // Shortens the HTTP timeouts so the stalling server's case ends quickly; ResetTimeouts below
    // undoes it after the loop.
    CPlatformHttp::SetTestTimeouts(300, 600);
    CLoopbackHttpServer stalling(CLoopbackHttpServer::eBehaviour::Stall);
    // Both the first and second cases point at a closed port. With nothing earned, the expected
    // text is "No trophies yet.", so that check comes before any connection attempt. With a trophy
    // earned, the same kind of address gives the no-connection key, and the stalling server gives
    // the timeout key.
    const struct { const char* name; std::string server; bool earned; const char* shown; } cases[] = {
        {"nothing earned", "127.0.0.1:" + std::to_string(CLoopbackHttpServer::FindClosedPort()), false, "No trophies yet."},
        {"a dead server", "127.0.0.1:" + std::to_string(CLoopbackHttpServer::FindClosedPort()), true, "pub_res_noconnection"},
        {"a stalling server", stalling.Address(), true, "pub_res_timeout"},
    };
    Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The publishing file is rewritten for each case, without a ProfilePath key.
        WritePublishing({{"Server", c.server}, {"Path", "/p"}, {"game_id", "g"}, {"game_version", "1"}});
        SetLevel("Fisher", "iLevel", c.earned ? 1 : 0);
        Press("Windows\\TrophyRoom\\Publish");
        Type("TrophyRoom\\Publish\\Login", "hero");
        Type("TrophyRoom\\Publish\\Password", "secret");
        Press("TrophyRoom\\Publish\\Ok");
        EXPECT_EQ(BoxText(), c.shown);
        EXPECT_TRUE(m_publishPanel->IsVisible());
        EXPECT_FALSE(m_successPanel->IsVisible());
        EXPECT_EQ(ControlText("TrophyRoom\\Publish\\Password"), "");
        // Remember stays unchecked and no login was stored before, so a failure leaves sZirvLogin
        // empty.
        EXPECT_EQ(BrokerString("Game\\Trophys\\sZirvLogin"), "");
        // The box is removed between cases so that the next case's BoxText reads only the box its
        // own failure raised.
        if (CAIMessageBox::GetInstance()) {
            RemoveEntityNow(CAIMessageBox::GetInstance()->GetOwner());
        }
    }
    CPlatformHttp::ResetTimeouts();
    // No captured log line may contain the typed password, in any of the three cases.
    for (const std::string& line : m_log.Lines()) {
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
}

TEST(ProfilePageUrl, TheLoginIsEncodedAndOnlyAHostAndAPlainPathAreTaken)
{
    const struct { const char* server; const char* path; const char* login; const char* url; } cases[] = {
        {"trophies.example", "/profile/", "hero", "http://trophies.example/profile/hero"},
        {"trophies.example:8080", "/u/", "a b&c/\xC3\xA9", "http://trophies.example:8080/u/a%20b%26c%2F%C3%A9"},
        {"https://trophies.example", "/u/", "x", "https://trophies.example/u/x"},
        {"HTTP://127.0.0.1:81", "/u/", "x", "HTTP://127.0.0.1:81/u/x"},
        {"[::1]:81", "/u/", "x", "http://[::1]:81/u/x"},
        {"t.example", "/u/", "line\nfeed\x7F", "http://t.example/u/line%0Afeed%7F"},
        {"t.example", "/u/", "%41~_.-", "http://t.example/u/%2541~_.-"},
        // Refused:
        {"t.example/evil", "/u/", "x", nullptr},
        {"user@t.example", "/u/", "x", nullptr},
        {"t.example:0", "/u/", "x", nullptr},
        {"t.example:65536", "/u/", "x", nullptr},
        {"t.example:", "/u/", "x", nullptr},
        {"t example", "/u/", "x", nullptr},
        {"ftp://t.example", "/u/", "x", nullptr},
        {"https://", "/u/", "x", nullptr},
        {"t.example", "u/", "x", nullptr},
        {"t.example", "/u/?name=", "x", nullptr},
        {"t.example", "/u/#", "x", nullptr},
        {"t.example", "/u /", "x", nullptr},
        {"t.example", "/u/\t", "x", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " " + c.path);
        std::string url, reason;
        // The return value alone tells success: true fills url, false leaves a non-empty reason.
        EXPECT_EQ(MakeProfilePageUrl(c.server, c.path, c.login, url, reason), c.url != nullptr);
        if (c.url) {
            EXPECT_EQ(url, c.url);
            // Every URL that is built must also pass IsSafeWebLink.
            EXPECT_TRUE(IsSafeWebLink(url));
        } else {
            EXPECT_FALSE(reason.empty());
        }
    }
}

TEST_F(TrophyRoomTest, TheProfilePageGoesToTheLauncherOrIsRefusedWithALine)
{
    Configure("trophies.example:8080", "/u/");
    Show();
    Press("Windows\\TrophyRoom\\Publish");
    // Profile is the panel's button. With an empty login it launches nothing and, per the test,
    // writes no message.
    Press("TrophyRoom\\Publish\\Profile");   // no login: nothing, silently
    EXPECT_TRUE(launched.empty());
    Type("TrophyRoom\\Publish\\Login", "a b&c/\xC3\xA9");
    Press("TrophyRoom\\Publish\\Profile1");
    // The launch receives the same percent-encoded URL as the matching MakeProfilePageUrl case.
    EXPECT_EQ(launched, std::vector<std::string>{"http://trophies.example:8080/u/a%20b%26c%2F%C3%A9"});

    // The panel is not reopened. The next press uses the rewritten path, which is refused because
    // of its "?": nothing more is launched, and a log line is written.
    Configure("trophies.example", "/u/?next=");
    Press("TrophyRoom\\Publish\\Profile");
    EXPECT_EQ(launched.size(), 1u);
    EXPECT_TRUE(m_log.Contains("CAITrophyRoomWindow::OpenProfilePage: Refused the profile page"));
}

TEST_F(TrophyRoomTest, HelpFromTheMenusSwitchesToTheHelpOnPageTwelve)
{
    Configure("127.0.0.1:9");
    MakeDialog("Help");
    // With the manager running, the switch to Help may still be pending after the press, so either
    // a pending switch or an active Help dialog is accepted.
    Manager().SetRunning(true);
    Show();
    Press("Windows\\TrophyRoom\\Help");
    EXPECT_EQ(CBroker::Instance().GetIntSubParameterRet("Dialog\\Help\\iActivePage", 0), 12);
    EXPECT_TRUE(Manager().IsSwitchPending() || Manager().GetActiveDialogID() == hashstring("Help"));
}

// ---- the pop-ups ----

class PopUpTest : public ProgressionWindowsWorld
{
protected:
    // A pop-up of class T on an entity of `entityName` with static controls;
    // it opens itself and, unless `kept`, goes once hidden.
    template <class T>
    T* PopUp(const char* id, const char* entityName, const std::vector<std::string>& statics,
             const std::vector<std::string>& buttons = {}, bool kept = false)
    {
        // The window gets the close identifier "<id>\Close", bAutoShow on, and auto-destroy unless
        // kept. Static controls are made first, then extra buttons, then the close button.
        CEntity* entity = MakeEntity(entityName);
        T* window = new T(*MakeElement(WindowKeys(id, std::string(id) + "\\Close", true, !kept)));
        entity->AppendSuffixAI(window);
        for (const std::string& control : statics) {
            Control<CAIStatic>(entity, control);
        }
        for (const std::string& control : buttons) {
            Control<CAIButton>(entity, control);
        }
        Control<CAIButton>(entity, std::string(id) + "\\Close");
        return window;
    }
    CAINewTrophyWindow* TrophyPopUp(bool kept = false)
    {
        // Trophy pop-ups have three statics (kind, name, text) and no extra buttons.
        return PopUp<CAINewTrophyWindow>("Windows\\NewTrophy", "NewTrophy Window",
                                         {"Windows\\NewTrophy\\TrophyType", "Windows\\NewTrophy\\TrophyName",
                                          "Windows\\NewTrophy\\TrophyDesc"},
                                         {}, kept);
    }
    // Kept once hidden.
    CAINewToolWindow* ToolPopUp()
    {
        // The tool pop-up has a Help button and is always kept, so its instance survives being
        // hidden and the help tests can keep using it.
        return PopUp<CAINewToolWindow>("Windows\\NewTool", "NewTool Window",
                                       {"Windows\\NewTool\\ToolName", "Windows\\NewTool\\ToolDesc"},
                                       {"Windows\\NewTool\\Help"}, true);
    }
    // Ticks until the window class has no live instance (its entity went).
    template <class T>
    bool TickUntilGone(int limit = 5)
    {
        // Stops ticking as soon as the instance is gone, and never runs more than limit ticks.
        // With the default of 5, a window that lingers fails the test after five ticks.
        for (int i = 0; i < limit && T::GetInstance(); ++i) {
            Tick();
        }
        return T::GetInstance() == nullptr;
    }
    // The entity index: the target window `name` at (300, 200) with the
    // control `controlID` at (120, 80) in it, and the help page dialog.
    void IndexTargets(const char* name, const char* className, const char* windowID, const char* controlID)
    {
        // The flight target is the control's position added to its window's: (300 + 120, 200 + 80)
        // = (420, 280), the values the flight tests expect. The target window has bAutoShow on, so
        // when a pop-up's close creates it, it opens itself.
        const std::unique_ptr<enXml> target = EntityDescription(name);
        target->SetStringSubParameter(hashstring("p3Position"), "300,200,0");
        AddComponent(*target, className,
                     {{"sID", windowID}, {"bAutoShow", "true"}, {"fShowFadeInTime", "0"}, {"fHideFadeOutTime", "0"},
                      {"bAllowMovement", "false"}});
        const std::unique_ptr<enXml> control = EntityDescription("Place");
        control->SetStringSubParameter(hashstring("p3Position"), "120,80,0");
        AddComponent(*control, "CAIButton", {{"sID", controlID}});
        WriteEntityFile("Place.xml", *control);
        AddSubEntity(*target, "Place.xml");
        const std::unique_ptr<enXml> help = EntityDescription("HelpPage Dialog");
        // The help dialog has 12 pages, which covers both page 12 (trophy room help) and page 7
        // (the axe's help page).
        AddComponent(*help, "CAIHelpDialog", {{"sID", "Help"}, {"iNumPages", "12"}});
        Index({{name, target.get()}, {"HelpPage Dialog", help.get()}});
    }
    // Story mode here is the broker flag Game\bMovieModeOn, which the pop-ups read.
    static void StoryMode(bool on) { CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", on); }
};

TEST_F(PopUpTest, ATrophyShowsItsKindForTheLevelItsNameAndItsHint)
{
    CAINewTrophyWindow* popUp = TrophyPopUp();
    EXPECT_EQ(CAINewTrophyWindow::GetInstance(), popUp);
    // Level 2 gives the kind "Silver" in the "New trophy: " line, and the text is level 2's, the
    // same one the room's tooltip shows.
    popUp->SetTrophy("Fisher", 2);
    EXPECT_EQ(ControlText("Windows\\NewTrophy\\TrophyType"), "New trophy: Silver");
    EXPECT_EQ(ControlText("Windows\\NewTrophy\\TrophyName"), "Fisher");
    EXPECT_EQ(ControlText("Windows\\NewTrophy\\TrophyDesc"), "Catch two fish.");
    EXPECT_EQ(popUp->GetState(), Hidden);   // the setter opens nothing
    // Explorer at level 1 gets the kind "ic_specialtrophy" and an empty text. The pop-up still
    // opens on its own afterwards, since bAutoShow was set.
    popUp->SetTrophy("Explorer", 1);
    EXPECT_EQ(ControlText("Windows\\NewTrophy\\TrophyType"), "New trophy: ic_specialtrophy");
    EXPECT_EQ(ControlText("Windows\\NewTrophy\\TrophyDesc"), "");
    EXPECT_TRUE(TickUntil(popUp, Shown, 3));
}

TEST_F(PopUpTest, ClosingATrophyMakesTheRoomAimsTheFlightAndLetsTheRoomCloseIt)
{
    IndexTargets("TrophyRoom Window", "CAITrophyRoomWindow", "Windows\\TrophyRoom", "TrophyRoom\\Fisher");
    CAINewTrophyWindow* popUp = TrophyPopUp();
    popUp->SetTrophy("Fisher", 1);
    ASSERT_TRUE(TickUntil(popUp, Shown, 3));
    EXPECT_FALSE(Flag("View\\Trophy\\bMovingATrophy2Slot"));
    // No trophy room exists before the press; closing the pop-up is what creates it from the
    // index.
    ASSERT_EQ(CAITrophyRoomWindow::GetInstance(), nullptr);

    Press("Windows\\NewTrophy\\Close");
    CAITrophyRoomWindow* room = CAITrophyRoomWindow::GetInstance();
    ASSERT_NE(room, nullptr);
    // The flight target is written as soon as the press is handled, before the room has ticked.
    EXPECT_FLOAT_EQ(Float("View\\Trophy\\fMovingATrophy2PosX"), 420.0f);
    EXPECT_FLOAT_EQ(Float("View\\Trophy\\fMovingATrophy2PosY"), 280.0f);
    EXPECT_TRUE(TickUntil(room, Shown));
    EXPECT_EQ(CAINewTrophyWindow::GetInstance(), nullptr);
    // The flight flag is checked only after the room is shown and the auto-destroyed pop-up has
    // gone.
    EXPECT_TRUE(Flag("View\\Trophy\\bMovingATrophy2Slot"));
}

TEST_F(PopUpTest, ACollectionItemFliesToItsPlaceInTheCollection)
{
    IndexTargets("Collection Window", "CAICollectionWindow", "Windows\\Collection", "Collection\\Coin3");
    auto* popUp = PopUp<CAINewCollectionItemWindow>("Windows\\NewCollectionItem", "NewCollectionItem Window",
                                                    {"Windows\\NewCollectionItem\\ItemName"});
    // SetItem takes the bare item name and fills the name static with the same text as Coin3's
    // tooltip.
    popUp->SetItem("Coin3");
    EXPECT_EQ(ControlText("Windows\\NewCollectionItem\\ItemName"), "Old coin");
    ASSERT_TRUE(TickUntil(popUp, Shown, 3));
    Press("Windows\\NewCollectionItem\\Close");
    ASSERT_NE(CAICollectionWindow::GetInstance(), nullptr);
    EXPECT_FLOAT_EQ(Float("View\\Collection\\fMovingItem2PosX"), 420.0f);
    EXPECT_FLOAT_EQ(Float("View\\Collection\\fMovingItem2PosY"), 280.0f);
    EXPECT_TRUE(TickUntil(CAICollectionWindow::GetInstance(), Shown));
    EXPECT_EQ(CAINewCollectionItemWindow::GetInstance(), nullptr);
    EXPECT_TRUE(Flag("View\\Collection\\bMovingItem2Slot"));
}

TEST_F(PopUpTest, WithoutATargetWindowThePopUpClosesWithoutAFlightTarget)
{
    // An empty index: the close press cannot create the trophy room. The pop-up logs that, still
    // goes away, still sets the flight flag, and leaves the target X at -1.
    Index({});
    CAINewTrophyWindow* popUp = TrophyPopUp();
    popUp->SetTrophy("Fisher", 1);
    ASSERT_TRUE(TickUntil(popUp, Shown, 3));
    Press("Windows\\NewTrophy\\Close");
    EXPECT_TRUE(m_log.Contains("CAINewTrophyWindow: Failed to obtain TrophyRoom window AI."));
    EXPECT_TRUE(TickUntilGone<CAINewTrophyWindow>());
    EXPECT_TRUE(Flag("View\\Trophy\\bMovingATrophy2Slot"));
    EXPECT_FLOAT_EQ(Float("View\\Trophy\\fMovingATrophy2PosX"), -1.0f);
}

TEST_F(PopUpTest, AToolsHelpShowsItsPageAndTheDoneButtonClosesThePopUp)
{
    IndexTargets("TrophyRoom Window", "CAITrophyRoomWindow", "Windows\\TrophyRoom", "TrophyRoom\\Fisher");
    CAINewToolWindow* popUp = ToolPopUp();
    // "Sack" has no help page in this world, so the Help button is hidden.
    popUp->SetTool("Sack");
    EXPECT_FALSE(Visible("Windows\\NewTool\\Help"));
    popUp->SetTool("Axe");
    EXPECT_EQ(ControlText("Windows\\NewTool\\ToolName"), "Stone axe");
    EXPECT_EQ(ControlText("Windows\\NewTool\\ToolDesc"), "Cuts trees.");
    EXPECT_TRUE(Visible("Windows\\NewTool\\Help"));
    // Unknown: the name shows the identifier, the rest stays.
    popUp->SetTool("Rock");
    EXPECT_EQ(ControlText("Windows\\NewTool\\ToolName"), "Rock");
    EXPECT_EQ(ControlText("Windows\\NewTool\\ToolDesc"), "Cuts trees.");
    EXPECT_EQ(popUp->GetHelpPage(), 7);

    ASSERT_TRUE(TickUntil(popUp, Shown, 3));
    // Help opens the help dialog at the tool's page and makes it active. The pop-up goes to Hidden
    // while its entity stays visible, and the flight flag is not set yet.
    Press("Windows\\NewTool\\Help");
    EXPECT_EQ(CBroker::Instance().GetIntSubParameterRet("Dialog\\Help\\iActivePage", 0), 7);
    EXPECT_EQ(Manager().GetActiveDialogID(), hashstring("Help"));
    EXPECT_EQ(popUp->GetState(), Hidden);
    EXPECT_TRUE(popUp->GetOwner()->IsVisible());
    EXPECT_FALSE(Flag("View\\Tool\\bMovingATool2Slot"));
    const int32_t help = popUp->GetHelpDialogEntity();
    ASSERT_NE(gaEntityManager::Instance().GetEntityByID(help), nullptr);

    // Done destroys the help dialog entity. Only after that does the pop-up settle Hidden and set
    // the tool's flight flag.
    Press("Help\\DonePage");
    EXPECT_EQ(gaEntityManager::Instance().GetEntityByID(help), nullptr);
    EXPECT_TRUE(TickUntil(popUp, Hidden, 3));
    EXPECT_TRUE(Flag("View\\Tool\\bMovingATool2Slot"));
    // Opened once: it stays closed for the next tool.
    popUp->SetTool("Axe");
    for (int i = 0; i < 3; ++i) {
        Tick();
    }
    EXPECT_EQ(popUp->GetState(), Hidden);
}

TEST_F(PopUpTest, AnAbilityTakesItsTextsFromTheCatalogue)
{
    auto* popUp = PopUp<CAINewAbilityWindow>("Windows\\NewAbility", "NewAbility Window",
                                             {"Windows\\NewAbility\\AbilityName", "Windows\\NewAbility\\AbilityDesc"},
                                             {"Windows\\NewAbility\\Help"});
    // The name and text come from the ability catalogue. Ability_Swim has a help page, so Help is
    // visible.
    popUp->SetAbility("Ability_Swim");
    EXPECT_EQ(ControlText("Windows\\NewAbility\\AbilityName"), "Swimming");
    EXPECT_EQ(ControlText("Windows\\NewAbility\\AbilityDesc"), "swim_desc");
    EXPECT_TRUE(Visible("Windows\\NewAbility\\Help"));
    // An unknown ability leaves both the texts and the Help visibility from the previous one.
    popUp->SetAbility("Ability_Nowhere");
    EXPECT_EQ(ControlText("Windows\\NewAbility\\AbilityName"), "Swimming");
    EXPECT_TRUE(Visible("Windows\\NewAbility\\Help"));
    // Ability_Quiet has no help page, so Help hides.
    popUp->SetAbility("Ability_Quiet");
    EXPECT_EQ(ControlText("Windows\\NewAbility\\AbilityName"), "quiet_name");
    EXPECT_FALSE(Visible("Windows\\NewAbility\\Help"));
    ASSERT_TRUE(TickUntil(popUp, Shown, 3));
    Press("Windows\\NewAbility\\Close");
    // This pop-up was made without kept, so closing it destroys its instance.
    EXPECT_TRUE(TickUntilGone<CAINewAbilityWindow>());
    EXPECT_TRUE(Flag("View\\Ability\\bMovingAnAbility2Slot"));
}

TEST_F(PopUpTest, InStoryModeNoPopUpOpensButOneUpKeepsItsHelp)
{
    IndexTargets("TrophyRoom Window", "CAITrophyRoomWindow", "Windows\\TrophyRoom", "TrophyRoom\\Fisher");
    StoryMode(true);
    CAINewToolWindow* tool = ToolPopUp();
    // In story mode the pop-up stays Hidden for three ticks, and pressing its Help creates no help
    // dialog (the entity id stays -1).
    tool->SetTool("Axe");
    for (int i = 0; i < 3; ++i) {
        Tick();
    }
    EXPECT_EQ(tool->GetState(), Hidden);
    Press("Windows\\NewTool\\Help");
    EXPECT_EQ(tool->GetHelpDialogEntity(), -1);
    StoryMode(false);
    // Leaving story mode lets the pending pop-up open by itself.
    EXPECT_TRUE(TickUntil(tool, Shown, 3));

    // The next talk line comes on behind the pop-up: its Help still opens,
    // and the pop-up's answer is awaited until the help's Ok.
    StoryMode(true);
    // Once the pop-up is already shown, story mode no longer blocks Help. The windows manager
    // awaits an answer until Done closes the help and the pop-up hides.
    Press("Windows\\NewTool\\Help");
    ASSERT_NE(gaEntityManager::Instance().GetEntityByID(tool->GetHelpDialogEntity()), nullptr);
    EXPECT_EQ(Manager().GetActiveDialogID(), hashstring("Help"));
    EXPECT_TRUE(CWindowsManager::Instance().IsAnswerAwaited());
    Press("Help\\DonePage");
    EXPECT_TRUE(TickUntil(tool, Hidden, 3));
    EXPECT_FALSE(CWindowsManager::Instance().IsAnswerAwaited());
    StoryMode(false);
}

TEST_F(PopUpTest, AKeptTrophyPopUpOpensItselfAgainOnceHidden)
{
    Index({});
    // A kept trophy pop-up with no target window to fly to.
    CAINewTrophyWindow* trophy = TrophyPopUp(true);
    ASSERT_TRUE(TickUntil(trophy, Shown, 3));
    trophy->Close();
    Tick();
    // One tick after Close the flight flag is set, and the kept pop-up then opens itself again
    // within three ticks.
    EXPECT_TRUE(Flag("View\\Trophy\\bMovingATrophy2Slot"));
    EXPECT_TRUE(TickUntil(trophy, Shown, 3));
}

}  // namespace
