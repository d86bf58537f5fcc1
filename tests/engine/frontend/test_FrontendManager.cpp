/*
 * Exercises the dialog manager: registering and unregistering dialogs, the timed cross-fade that
 * switches the active dialog, switches started by Escape, and starting and stopping the frontend.
 * A switch advances one step per Frame(). During the fade the old dialog fades out and the new one
 * fades in while no dialog is active, and only the last step activates the target and hides the
 * old one. Several tests post broker messages instead of calling the manager, so they also check
 * that those messages reach the same methods.
 */
#include "tests/engine/frontend/FrontendTestWorld.h"

#include "engine/broker/CBroker.h"
#include "engine/platform/input/KeyCodes.h"

using FrontendDialogs = FrontendWorld;

namespace {

// Reads the dialog ID that Stop saves; starting from "?" tells a missing parameter apart from a
// stored empty string.
std::string LastShown()
{
    std::string id = "?";
    CBroker::Instance().GetStringSubParameter("Frontend\\sLastShownDialogID", id);
    return id;
}

}  // namespace

TEST_F(FrontendDialogs, RegisterRefusesEmptyAndDuplicateIdentifiers)
{
    CTestDialog* main = MakeDialog("Main");
    // An empty ID is refused without the non-unique warning; the second "Main" draws exactly one
    // warning, and only the first dialog gets listed.
    CTestDialog* none = MakeDialog("");
    EXPECT_FALSE(m_log.Contains("non-unique"));
    CTestDialog* copy = MakeDialog("Main");
    EXPECT_EQ(m_log.Count("Warning: Trying to register dialog with non-unique ID: \"Main\". Skipping."), 1);
    EXPECT_EQ(Manager().GetDialogs(), (std::vector<CAIDialog*>{main}));
    EXPECT_EQ(Manager().FindDialog(hashstring("Main")), main);
    (void)none;
    (void)copy;
}

// The refused duplicate dies while the original is registered and active:
// the original stays registered and active.
TEST_F(FrontendDialogs, DestroyingARefusedDuplicateKeepsTheOriginal)
{
    CTestDialog* main = MakeDialog("Main");
    CTestDialog* copy = MakeDialog("Main");
    ASSERT_TRUE(Manager().ActivateDialog(hashstring("Main")));
    // Deleting the owning entity destroys the duplicate dialog. Its unregistration must find it
    // unregistered, log that once, and leave the original's registration and activity untouched.
    delete copy->GetOwner();
    EXPECT_EQ(m_log.Count("Trying to unregister non-registered dialog with ID \"Main\""), 1);
    EXPECT_EQ(Manager().FindDialog(hashstring("Main")), main);
    EXPECT_EQ(Manager().GetActiveDialogID(), hashstring("Main"));
    EXPECT_TRUE(main->IsActive());
}

TEST_F(FrontendDialogs, UnregisteringTheActiveDialogDeactivatesIt)
{
    CTestDialog* main = MakeDialog("Main");
    ASSERT_TRUE(Manager().ActivateDialog(hashstring("Main")));
    EXPECT_TRUE(Manager().UnregisterDialog(main));
    EXPECT_FALSE(main->IsActive());
    EXPECT_TRUE(Manager().GetActiveDialogID().empty());
    // FindDialog on the removed ID returns null and logs the lookup warning that the next line
    // counts.
    EXPECT_EQ(Manager().FindDialog(hashstring("Main")), nullptr);
    EXPECT_EQ(m_log.Count("Warning: Unable to find dialog by the following ID \"Main\"."), 1);
    // Its destructor later finds nothing to remove and says so.
    delete main->GetOwner();
    EXPECT_EQ(m_log.Count("Trying to unregister non-registered dialog with ID \"Main\""), 1);
}

// The cross-fade from P to Q with the application's ten steps, tick by tick,
// started by a message (so its first step is in the same update).
TEST_F(FrontendDialogs, SwitchCrossFadesOverTenTicks)
{
    CTestDialog* p = MakeDialog("P");
    CTestDialog* q = MakeDialog("Q");
    ASSERT_TRUE(Manager().ActivateDialog(hashstring("P")));
    p->SetAlpha(255);
    q->GetOwner()->SetVisible(false);

    CMessagesBroker::Instance().PostMessageText("FrontendSwitchDialog(Q)", -1);
    // At step k, Q gets 255·k/10 rounded down and P gets 255 minus that, so each pair adds to 255.
    // For example, step 1 gives 25 and 230, and step 3 gives 76 (from 76.5) and 179.
    const uint32_t expected[][2] = {{230, 25}, {204, 51}, {179, 76}, {153, 102}, {128, 127},
                                    {102, 153}, {77, 178}, {51, 204}, {26, 229}};
    for (int tick = 0; tick < 9; ++tick) {
        SCOPED_TRACE(tick);
        Frame();
        EXPECT_EQ(AlphaOf(p), expected[tick][0]);
        EXPECT_EQ(AlphaOf(q), expected[tick][1]);
        EXPECT_TRUE(VisibleOf(p));
        EXPECT_TRUE(VisibleOf(q));
        // While the fade runs no dialog is active, P included, and the switch stays pending.
        EXPECT_TRUE(Manager().GetActiveDialogID().empty());
        EXPECT_TRUE(Manager().IsSwitchPending());
        EXPECT_FALSE(p->IsActive());
        EXPECT_FALSE(q->IsActive());
    }
    // The tenth frame ends the switch: P is hidden, Q is at 255 and active, and Q's journal holds
    // a single entry, true.
    Frame();
    EXPECT_FALSE(Manager().IsSwitchPending());
    EXPECT_FALSE(VisibleOf(p));
    EXPECT_TRUE(VisibleOf(q));
    EXPECT_EQ(AlphaOf(q), 255u);
    EXPECT_EQ(Manager().GetActiveDialogID(), hashstring("Q"));
    EXPECT_TRUE(q->IsActive());
    EXPECT_EQ(q->journal, (std::vector<bool>{true}));
}

TEST_F(FrontendDialogs, SwitchLengthFiveStepsByFifths)
{
    MakeDialog("P");
    CTestDialog* q = MakeDialog("Q");
    // With five steps each frame adds a fifth of 255, which is 51, and the fifth frame both
    // reaches 255 and activates Q.
    Manager().SetSwitchLength(5);
    // No dialog is active here, yet the switch is accepted and its first step lands in the next
    // Frame.
    ASSERT_TRUE(Manager().SwitchDialog(hashstring("Q")));
    std::vector<uint32_t> alphas;
    for (int tick = 0; tick < 5; ++tick) {
        Frame();
        alphas.push_back(AlphaOf(q));
    }
    EXPECT_EQ(alphas, (std::vector<uint32_t>{51, 102, 153, 204, 255}));
    EXPECT_TRUE(q->IsActive());
}

TEST_F(FrontendDialogs, SwitchRefusalsLeaveEverythingAsItWas)
{
    CTestDialog* p = MakeDialog("P");
    CTestDialog* refusing = MakeDialog("R");
    refusing->bCanActivate = false;
    MakeDialog("Q");
    ASSERT_TRUE(Manager().ActivateDialog(hashstring("P")));
    m_log.Clear();

    // A target that is already active and an empty target are refused silently. A dialog that
    // refuses activation and an unknown ID are refused too, and only the unknown one logs a lookup
    // warning.
    EXPECT_FALSE(Manager().SwitchDialog(hashstring("P")));   // already active
    EXPECT_FALSE(Manager().SwitchDialog(hashstring("")));
    EXPECT_TRUE(m_log.Lines().empty());
    EXPECT_FALSE(Manager().SwitchDialog(hashstring("R")));
    EXPECT_FALSE(Manager().SwitchDialog(hashstring("Nowhere")));
    EXPECT_EQ(m_log.Count("Warning: Unable to find dialog by the following ID \"Nowhere\"."), 1);
    // After all the refusals P is still active and no switch is pending.
    EXPECT_TRUE(p->IsActive());
    EXPECT_EQ(Manager().GetActiveDialogID(), hashstring("P"));
    EXPECT_FALSE(Manager().IsSwitchPending());

    ASSERT_TRUE(Manager().SwitchDialog(hashstring("Q")));
    m_log.Clear();
    // While a switch towards Q is pending, asking for Q again is refused without a log line.
    EXPECT_FALSE(Manager().SwitchDialog(hashstring("Q")));   // already the target
    EXPECT_TRUE(m_log.Lines().empty());
}

// A second switch during a switch: the first target vanishes, the new one
// fades in over a whole switch, the first previous dialog keeps its alpha.
TEST_F(FrontendDialogs, SwitchDuringASwitchRestartsTowardsTheNewTarget)
{
    CTestDialog* p = MakeDialog("P");
    CTestDialog* q = MakeDialog("Q");
    CTestDialog* r = MakeDialog("R");
    ASSERT_TRUE(Manager().ActivateDialog(hashstring("P")));
    ASSERT_TRUE(Manager().SwitchDialog(hashstring("Q")));
    Frame();
    Frame();
    // Two frames in, P stands at 204 and Q at 51.
    ASSERT_EQ(AlphaOf(p), 204u);

    // Switching to R hides Q at once and shows R from alpha 0. R then needs a whole ten-step fade:
    // it reaches 229 after nine frames and is activated on the tenth.
    ASSERT_TRUE(Manager().SwitchDialog(hashstring("R")));
    EXPECT_FALSE(VisibleOf(q));
    EXPECT_TRUE(VisibleOf(r));
    EXPECT_EQ(AlphaOf(r), 0u);
    for (int tick = 0; tick < 9; ++tick) {
        Frame();
    }
    EXPECT_EQ(AlphaOf(r), 229u);
    EXPECT_TRUE(Manager().GetActiveDialogID().empty());
    Frame();
    EXPECT_EQ(Manager().GetActiveDialogID(), hashstring("R"));
    // P stays visible at the 204 it had when the second switch began, and Q's journal stays empty
    // because it was never activated.
    EXPECT_TRUE(VisibleOf(p));
    EXPECT_EQ(AlphaOf(p), 204u);
    EXPECT_FALSE(q->IsActive());
    EXPECT_TRUE(q->journal.empty());
}

TEST_F(FrontendDialogs, EscapeSwitchesOncePerPressOnlyWhileActive)
{
    // Main's second argument names the dialog that Escape switches to, as the switch target
    // checked below shows.
    CTestDialog* main = MakeDialog("Main", "Quit");
    MakeDialog("Quit");
    CReplayInput& replay = m_input.Replay();

    replay.KeyDown(KEY_ESCAPE);
    m_input.Devices().Poll();
    // The press arrives while Main is not yet active, so its hand-made tick ignores it.
    main->Tick();   // not active yet: ignored
    EXPECT_FALSE(Manager().IsSwitchPending());

    ASSERT_TRUE(Manager().ActivateDialog(hashstring("Main")));
    // The key went down before activation, and a key that is still held is not a new press, so
    // nothing happens.
    m_input.Devices().Poll();   // still held, no new press
    main->Tick();
    EXPECT_FALSE(Manager().IsSwitchPending());

    // Releasing and pressing again makes a fresh press, which starts a switch towards Quit.
    replay.KeyUp(KEY_ESCAPE);
    m_input.Devices().Poll();
    replay.KeyDown(KEY_ESCAPE);
    m_input.Devices().Poll();
    main->Tick();
    EXPECT_TRUE(Manager().IsSwitchPending());
    EXPECT_EQ(Manager().GetSwitchTarget(), hashstring("Quit"));
    // The press is not consumed: others still see it.
    EXPECT_TRUE(m_input.Keyboard().IsKeyPressed(KEY_ESCAPE));
}

TEST_F(FrontendDialogs, EscapeTowardsARefusingOrUnknownDialogChangesNothing)
{
    const struct { const char* name; const char* target; } cases[] = {
        {"refusing dialog", "Refuses"},
        {"unknown dialog", "Nowhere"},
    };
    // Each case registers its own Main dialog under a distinct name, since a second identical ID
    // would be refused as a duplicate.
    CTestDialog* refuses = MakeDialog("Refuses");
    refuses->bCanActivate = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestDialog* main = MakeDialog(std::string("Main ") + c.name, c.target);
        ASSERT_TRUE(Manager().ActivateDialog(main->GetID()));
        m_input.Replay().KeyDown(KEY_ESCAPE);
        m_input.Devices().Poll();
        main->Tick();
        // Releasing the key after the tick keeps the next case's press a fresh one.
        m_input.Replay().KeyUp(KEY_ESCAPE);
        m_input.Devices().Poll();
        EXPECT_FALSE(Manager().IsSwitchPending());
        EXPECT_TRUE(main->IsActive());
    }
}

TEST_F(FrontendDialogs, StartSwitchesToTheFirstDialogAndShowsTheCursor)
{
    CEntity* cursor = MakeEntity("Mouse Cursor");
    cursor->SetVisible(false);
    CTestDialog* first = MakeDialog("First");
    CTestDialog* second = MakeDialog("Second");
    MakeDialog("Third");

    // FrontendStart() with no argument targets the first registered dialog. After one frame that
    // dialog is visible for its fade, the others stay hidden, and the cursor entity is shown.
    CMessagesBroker::Instance().PostMessageText("FrontendStart()", -1);
    Frame();
    EXPECT_TRUE(Manager().IsRunning());
    EXPECT_TRUE(cursor->IsVisible());
    EXPECT_EQ(Manager().GetSwitchTarget(), hashstring("First"));
    EXPECT_TRUE(VisibleOf(first));
    EXPECT_FALSE(VisibleOf(second));

    // Started again while a switch runs: only the flag and the cursor.
    Manager().Start(hashstring("Second"));
    EXPECT_EQ(Manager().GetSwitchTarget(), hashstring("First"));
}

TEST_F(FrontendDialogs, StartWithoutDialogsOnlyShowsTheCursor)
{
    CEntity* cursor = MakeEntity("Mouse Cursor");
    cursor->SetVisible(false);
    // An empty ID starts no switch but still marks the frontend running.
    Manager().Start(hashstring());
    EXPECT_TRUE(Manager().IsRunning());
    EXPECT_TRUE(cursor->IsVisible());
    EXPECT_FALSE(Manager().IsSwitchPending());
}

TEST_F(FrontendDialogs, StopRemembersTheActiveDialogAndHidesEverything)
{
    CEntity* cursor = MakeEntity("Mouse Cursor");
    CTestDialog* main = MakeDialog("Main");
    Manager().Start(hashstring("Main"));
    // Ten frames complete the default switch, so Main is active before the stop.
    for (int tick = 0; tick < 10; ++tick) {
        Frame();
    }
    ASSERT_TRUE(main->IsActive());
    CMessagesBroker::Instance().PostMessageText("FrontendStop()", -1);
    Frame();
    EXPECT_FALSE(Manager().IsRunning());
    EXPECT_FALSE(cursor->IsVisible());
    EXPECT_FALSE(VisibleOf(main));
    EXPECT_FALSE(main->IsActive());
    // Stop saves the ID of the dialog that was active.
    EXPECT_EQ(LastShown(), "Main");

    // Stopped during a switch: nothing was active.
    Manager().Start(hashstring("Main"));
    Manager().Stop();
    EXPECT_EQ(LastShown(), "");
}

// The demo's road: a dialog activates, its control takes the focus, and a
// message switches to a second dialog.
TEST_F(FrontendDialogs, ScriptedSwitchByMessageAfterTheFirstDialogTookTheFocus)
{
    MakeDialog("Menu");
    CTestDialog* options = MakeDialog("Options");
    // Play belongs to Menu through its sOwnerID key, so its view of its owner's activity follows
    // Menu.
    CTestControl* play = MakeControl({{"sID", "Play"}, {"sOwnerID", "Menu"}});
    Manager().Start(hashstring("Menu"));
    for (int tick = 0; tick < 10; ++tick) {
        Frame();
    }
    ASSERT_EQ(Manager().GetActiveDialogID(), hashstring("Menu"));
    EXPECT_TRUE(play->IsOwnerDialogActive());
    ASSERT_TRUE(Manager().SetFocusedControl(hashstring("Play")));
    EXPECT_TRUE(play->bFocused);

    CMessagesBroker::Instance().PostMessageText("FrontendSwitchDialog(Options)", -1);
    // Ten frames let the cross-fade finish and activate Options, which leaves Menu inactive.
    for (int tick = 0; tick < 10; ++tick) {
        Frame();
    }
    EXPECT_TRUE(options->IsActive());
    EXPECT_FALSE(play->IsOwnerDialogActive());
}
