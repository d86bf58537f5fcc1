/*
 * Tests for the frontend manager's control registry, focus and capture, and for the keyboard
 * navigation and tooltip settings of a base control. They use CTestControl, whose bFocused and
 * bCaptured flags record the manager's calls and whose bCanFocus and bCanCapture flags decide its
 * answers. Controls are built from key-value elements with MakeControl. Navigation tests replay
 * keys, poll the devices and tick the focused control directly. The registry keeps controls in
 * creation order, refuses a second control with an identifier already in use, accepts any number
 * of controls without one, and clears focus and capture when a registered control is destroyed.
 */
#include "tests/engine/frontend/FrontendTestWorld.h"

#include "engine/platform/input/KeyCodes.h"

using FrontendControls = FrontendWorld;

TEST_F(FrontendControls, RegistrationRefusesDuplicatesButKeepsEmptyIdentifiers)
{
    CTestControl* a = MakeControl({{"sID", "A"}});
    // The duplicate is built but refused with one warning, while both controls without an
    // identifier are kept.
    CTestControl* copy = MakeControl({{"sID", "A"}});
    CTestControl* none1 = MakeControl({});
    CTestControl* none2 = MakeControl({});
    EXPECT_EQ(m_log.Count("Warning: Trying to register control with non-unique ID: \"A\". Skipping."), 1);
    // GetControls lists the accepted controls in registration order.
    EXPECT_EQ(Manager().GetControls(), (std::vector<CAIFrontendControl*>{a, none1, none2}));
    EXPECT_EQ(Manager().FindControl(hashstring("A"), true), a);
    (void)copy;
}

// Built from data a control registers from the base constructor, so it
// never takes the focus then, even as the only control.
TEST_F(FrontendControls, ControlsFromDataNeverTakeTheFocusOnRegistration)
{
    CTestControl* a = MakeControl({{"sID", "A"}});
    EXPECT_FALSE(a->bFocused);
    EXPECT_TRUE(Manager().GetFocusedControlID().empty());
    // Registered again later, it answers with its own class.
    ASSERT_TRUE(Manager().UnregisterControl(a));
    ASSERT_TRUE(Manager().RegisterControl(a));
    EXPECT_TRUE(a->bFocused);
    EXPECT_EQ(Manager().GetFocusedControlID(), hashstring("A"));
    // Registering B again while A holds the focus leaves the focus on A.
    CTestControl* b = MakeControl({{"sID", "B"}});
    ASSERT_TRUE(Manager().UnregisterControl(b));
    ASSERT_TRUE(Manager().RegisterControl(b));
    EXPECT_EQ(Manager().GetFocusedControlID(), hashstring("A"));
}

TEST_F(FrontendControls, FocusMovesBetweenControlsAndRespectsCanFocus)
{
    CTestControl* a = MakeControl({{"sID", "A"}});
    CTestControl* b = MakeControl({{"sID", "B"}});
    CTestControl* locked = MakeControl({{"sID", "Locked"}});
    // Locked refuses the focus through its bCanFocus flag, so the request for it fails and B stays
    // focused.
    locked->bCanFocus = false;

    ASSERT_TRUE(Manager().SetFocusedControl(hashstring("A")));
    EXPECT_TRUE(a->bFocused);
    ASSERT_TRUE(Manager().SetFocusedControl(hashstring("B")));
    EXPECT_FALSE(a->bFocused);
    EXPECT_TRUE(b->bFocused);
    EXPECT_FALSE(Manager().SetFocusedControl(hashstring("Locked")));
    EXPECT_TRUE(b->bFocused);
    EXPECT_EQ(Manager().GetFocusedControlID(), hashstring("B"));

    m_log.Clear();
    // An empty identifier fails without logging, while an unknown one logs a warning.
    EXPECT_FALSE(Manager().SetFocusedControl(hashstring("")));
    EXPECT_TRUE(m_log.Lines().empty());
    EXPECT_FALSE(Manager().SetFocusedControl(hashstring("Nowhere")));
    EXPECT_EQ(m_log.Count("Warning: Unable to find control by the following ID \"Nowhere\"."), 1);

    // ClearFocus returns true only when a control was focused, so a second call returns false.
    EXPECT_TRUE(Manager().ClearFocus());
    EXPECT_FALSE(b->bFocused);
    EXPECT_FALSE(Manager().ClearFocus());
}

TEST_F(FrontendControls, CaptureChangesHandsAndClears)
{
    CTestControl* a = MakeControl({{"sID", "A"}});
    CTestControl* b = MakeControl({{"sID", "B"}});
    CTestControl* refuses = MakeControl({{"sID", "Refuses"}});
    // This control answers no when asked to take the capture.
    refuses->bCanCapture = false;

    ASSERT_TRUE(Manager().SetCapturedControl(hashstring("A")));
    EXPECT_TRUE(a->bCaptured);
    ASSERT_TRUE(Manager().SetCapturedControl(hashstring("B")));
    EXPECT_FALSE(a->bCaptured);
    EXPECT_TRUE(b->bCaptured);
    // The refusal leaves the manager reporting B as captured.
    EXPECT_FALSE(Manager().SetCapturedControl(hashstring("Refuses")));
    EXPECT_EQ(Manager().GetCapturedControlID(), hashstring("B"));
    EXPECT_FALSE(b->bCaptured);   // released before the refusal, as the manager asks
    // An empty identifier clears the capture and counts as success.
    EXPECT_TRUE(Manager().SetCapturedControl(hashstring()));
    EXPECT_TRUE(Manager().GetCapturedControlID().empty());
}

// A control dying while focused and captured clears both without being
// called; a refused duplicate dying clears neither.
TEST_F(FrontendControls, DestroyedControlsClearFocusAndCaptureOnlyWhenRegistered)
{
    CTestControl* a = MakeControl({{"sID", "A"}});
    CTestControl* copy = MakeControl({{"sID", "A"}});
    ASSERT_TRUE(Manager().SetFocusedControl(hashstring("A")));
    ASSERT_TRUE(Manager().SetCapturedControl(hashstring("A")));

    delete copy->GetOwner();
    EXPECT_EQ(Manager().GetFocusedControlID(), hashstring("A"));
    EXPECT_EQ(Manager().GetCapturedControlID(), hashstring("A"));

    // Deleting A's entity unregisters it. The manager then holds no controls, because the refused
    // copy was never added.
    delete a->GetOwner();
    EXPECT_TRUE(Manager().GetFocusedControlID().empty());
    EXPECT_TRUE(Manager().GetCapturedControlID().empty());
    EXPECT_TRUE(Manager().GetControls().empty());
}

TEST_F(FrontendControls, ChangeControlIDRefusesAnIdentifierInUse)
{
    CTestControl* a = MakeControl({{"sID", "A"}});
    MakeControl({{"sID", "B"}});
    // Renaming onto B fails and logs an error. Renaming onto C updates both the control and the
    // lookup, so A no longer exists and a further rename from A fails.
    EXPECT_FALSE(Manager().ChangeControlID(hashstring("A"), hashstring("B")));
    EXPECT_EQ(m_log.Count("CFrontendManager::ChangeControlID(\"A\",\"B\"): Control with ID \"B\" already exists."), 1);
    EXPECT_TRUE(Manager().ChangeControlID(hashstring("A"), hashstring("C")));
    EXPECT_EQ(a->GetID(), hashstring("C"));
    EXPECT_EQ(Manager().FindControl(hashstring("C"), true), a);
    EXPECT_FALSE(Manager().ChangeControlID(hashstring("A"), hashstring("D")));
}

// Five controls in a cross: the centre's neighbours by key.
class FrontendNavigation : public FrontendWorld
{
protected:
    FrontendNavigation()
    {
        // Centre names a neighbour for each direction and for next and previous. The four
        // neighbours and Lone name none.
        m_centre = MakeControl({{"sID", "Centre"}, {"sNextID", "Right"}, {"sPreviousID", "Left"},
                                {"sUpID", "Up"}, {"sDownID", "Down"}, {"sLeftID", "Left"},
                                {"sRightID", "Right"}});
        for (const char* id : {"Up", "Down", "Left", "Right"}) {
            MakeControl({{"sID", id}});
        }
        MakeControl({{"sID", "Lone"}});
    }

    // Focus on the centre, press the keys in one frame, let it navigate.
    hashstring Press(std::initializer_list<int> keys, bool shift = false)
    {
        // The keys are held for only one poll and one tick of the centre, then released, so every
        // call starts with no keys down; Shift is held around them on request.
        EXPECT_TRUE(Manager().SetFocusedControl(hashstring("Centre")));
        CReplayInput& replay = m_input.Replay();
        if (shift) {
            replay.KeyDown(KEY_LEFTSHIFT);
        }
        for (const int key : keys) {
            replay.KeyDown(key);
        }
        m_input.Devices().Poll();
        m_centre->Tick();
        for (const int key : keys) {
            replay.KeyUp(key);
        }
        if (shift) {
            replay.KeyUp(KEY_LEFTSHIFT);
        }
        return Manager().GetFocusedControlID();
    }

    CTestControl* m_centre = nullptr;
};

TEST_F(FrontendNavigation, KeysMoveTheFocusAlongTheNeighbours)
{
    // Tab follows sNextID and Shift+Tab follows sPreviousID; each arrow key follows the neighbour
    // for its direction.
    const struct { const char* name; int key; bool shift; const char* focus; } cases[] = {
        {"Tab", KEY_TAB, false, "Right"},
        {"Shift+Tab", KEY_TAB, true, "Left"},
        {"Up", KEY_UP, false, "Up"},
        {"Down", KEY_DOWN, false, "Down"},
        {"Left", KEY_LEFT, false, "Left"},
        {"Right", KEY_RIGHT, false, "Right"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Press({c.key}, c.shift), hashstring(c.focus));
        EXPECT_FALSE(m_centre->bFocused);
        EXPECT_FALSE(m_input.Keyboard().IsKeyPressed(c.key));   // consumed
        // Polls once more so that the releases made by Press reach the keyboard before the next
        // case.
        m_input.Devices().Poll();
    }
}

TEST_F(FrontendNavigation, TabWinsOverArrowsAndLeavesThemToOthers)
{
    // With Tab and Down in one frame, Tab decides the move and is consumed, while Down stays
    // pressed for other controls to read.
    EXPECT_EQ(Press({KEY_TAB, KEY_DOWN}), hashstring("Right"));
    EXPECT_FALSE(m_input.Keyboard().IsKeyPressed(KEY_TAB));
    EXPECT_TRUE(m_input.Keyboard().IsKeyPressed(KEY_DOWN));
}

TEST_F(FrontendNavigation, EmptyOrBadNeighboursKeepTheFocusAndConsumeThePress)
{
    // Lone has no neighbours, so Shift+Tab keeps the focus on it, still consumes Tab and logs
    // nothing.
    CTestControl* lone = static_cast<CTestControl*>(Manager().FindControl(hashstring("Lone"), true));
    ASSERT_TRUE(Manager().SetFocusedControl(hashstring("Lone")));
    m_input.Replay().KeyDown(KEY_LEFTSHIFT);
    m_input.Replay().KeyDown(KEY_TAB);
    m_input.Devices().Poll();
    m_log.Clear();
    lone->Tick();
    EXPECT_EQ(Manager().GetFocusedControlID(), hashstring("Lone"));
    EXPECT_FALSE(m_input.Keyboard().IsKeyPressed(KEY_TAB));
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(FrontendNavigation, AHiddenFocusedControlDropsTheFocus)
{
    ASSERT_TRUE(Manager().SetFocusedControl(hashstring("Centre")));
    // Hiding the owner and refreshing global visibility makes the focused control release the
    // focus on its next tick.
    m_centre->GetOwner()->SetVisible(false);
    m_centre->GetOwner()->UpdateGlobalVisibility();
    m_centre->Tick();
    EXPECT_TRUE(Manager().GetFocusedControlID().empty());
    EXPECT_FALSE(m_centre->bFocused);
}

TEST_F(FrontendControls, TooltipSettingsAreReadAndSaved)
{
    CTestControl* plain = MakeControl({{"sID", "Plain"}});
    // Without tooltip keys, the timeout and the flags read -1 and tooltips stay on for a disabled
    // control.
    EXPECT_EQ(plain->GetToolTipTimeOut(), -1);
    EXPECT_EQ(plain->GetToolTipTextFlags(), -1);
    EXPECT_TRUE(plain->IsToolTipShownOnControlDisabled());
    enXml saved;
    ASSERT_TRUE(plain->SaveState(saved));
    std::string value;
    // Unset timeout and flags produce no saved entry, but size and colour are written, both zero
    // here.
    EXPECT_FALSE(saved.GetStringSubParameter(hashstring("fToolTipTimeOut"), value));
    EXPECT_FALSE(saved.GetStringSubParameter(hashstring("sToolTipTextFlags"), value));
    // size and color start non-zero, so reading zero proves the saved values were actually read.
    CVector3 size(1, 1, 1);
    ASSERT_TRUE(saved.GetVector3SubParameter(hashstring("p3ToolTipTextSize"), size));
    EXPECT_EQ(size.x + size.y + size.z, 0.0f);
    uint32_t color = 7;
    ASSERT_TRUE(saved.GetDwordSubParameter(hashstring("dwToolTipTextColor"), color));
    EXPECT_EQ(color, 0u);
    std::string id;
    ASSERT_TRUE(saved.GetStringSubParameter(hashstring("sID"), id));
    EXPECT_EQ(id, "Plain");

    // The expected tick counts equal the seconds times 60, truncated: 0.5 gives 30, and 0.01 gives
    // 0.6, which truncates to 0.
    const struct { const char* timeOut; int ticks; } times[] = {{"0.5", 30}, {"0.01", 0}};
    for (const auto& t : times) {
        SCOPED_TRACE(t.timeOut);
        CTestControl* control = MakeControl({{"fToolTipTimeOut", t.timeOut}, {"dwToolTipTextColor", "0"},
                                             {"sToolTipTextFlags", "D3DFONT_CENTERED_X,D3DFONT_FILTERED"},
                                             {"sOwnerID", "Menu"}});
        EXPECT_EQ(control->GetToolTipTimeOut(), t.ticks);
        // A colour of 0 in the data reads back as 1.
        EXPECT_EQ(control->GetToolTipTextColor(), 1u);
        EXPECT_EQ(control->GetToolTipTextFlags(), 0x21);
        EXPECT_EQ(control->GetOwnerID(), hashstring("Menu"));
    }
}
