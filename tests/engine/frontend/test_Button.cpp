/*
 * Tests CAIButton, a frontend control on an entity whose child looks are shown according to its
 * state. Each test builds the button from key data on a fresh entity and points the pointed hit
 * manager at an entity. It feeds mouse and key events through the replay source and calls Step
 * once per frame. Messages are read by draining the board with Posted, and sounds are counted with
 * Played. The cases cover mouse press and release, dragging off, key timing and repeat, inactive
 * owner dialogs, disabling and captions.
 */
#include "engine/frontend/CAIButton.h"
#include "engine/platform/input/KeyCodes.h"
#include "tests/engine/frontend/ControlsTestWorld.h"

class Buttons : public ControlsWithLooks
{
protected:
    CAIButton* MakeButton(std::vector<std::pair<const char*, std::string>> keys)
    {
        // The look names differ in case, and the Shown() results below show the button still picks
        // each one by state.
        MakeLookedEntity("Button", {"normal", "HighLighted", "PRESSED", "Disabled", "Caption"});
        CAIButton* button = new CAIButton(*MakeElement(keys));
        m_entity->AppendSuffixAI(button);
        return button;
    }
};

TEST_F(Buttons, MouseClickActsOnReleaseOverTheButtonWithLooksSoundsAndCursor)
{
    CAIButton* button = MakeButton({{"sID", "Ok"}, {"sMessage", "LoadScene(Game.xml)"},
                                    {"sMouseEnterSound", "enter"}, {"sMouseLeaveSound", "leave"},
                                    {"sButtonClickSound", "click"}, {"sMouseCursor", "Hand"}});
    // With nothing under the mouse, only the normal look shows.
    Step({button});
    EXPECT_EQ(Shown(), Names{"normal"});

    Point(m_looks[0]);   // a direct child counts as the button
    Step({button});
    EXPECT_EQ(button->GetState(), CAIButton::STATE_HIGHLIGHTED);
    EXPECT_EQ(Manager().GetFocusedControlID(), hashstring("Ok"));
    EXPECT_EQ(Played("enter"), 1);
    EXPECT_EQ(Cursor(), "Hand");

    m_input.Replay().MouseButton(0, true);
    Step({button});
    EXPECT_TRUE(button->IsCaptured());
    EXPECT_EQ(button->GetState(), CAIButton::STATE_PRESSED);
    EXPECT_EQ(Played("click"), 1);
    Step({button});   // held: still pressed, no action yet
    EXPECT_EQ(Shown(), Names{"PRESSED"});
    EXPECT_EQ(CMessagesBroker::Instance().GetPendingCount(), 0u);

    m_input.Replay().MouseButton(0, false);
    // Release over the button posts MSG_BUTTON_PRESSED with the id to every addressee (-1). It
    // then posts the parsed sMessage, LoadScene(Game.xml), as MSG_LOAD_SCENE with "Game.xml",
    // addressed to the button's entity.
    Step({button});
    EXPECT_FALSE(button->IsCaptured());
    EXPECT_EQ(button->GetState(), CAIButton::STATE_HIGHLIGHTED);
    const std::vector<tMessage> posted = Posted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].iID, MSG_BUTTON_PRESSED);
    EXPECT_EQ(posted[0].sArgument, "Ok");
    EXPECT_EQ(posted[0].iAddressee, -1);
    EXPECT_EQ(posted[1].iID, MSG_LOAD_SCENE);
    EXPECT_EQ(posted[1].sArgument, "Game.xml");
    EXPECT_EQ(posted[1].iAddressee, m_entity->GetID());
    EXPECT_EQ(Played("click"), 1);
    // The pointer never left the button, so the leave sound never played.
    EXPECT_EQ(Played("leave"), 0);
}

TEST_F(Buttons, DraggingOffBeforeReleaseCancelsButKeepsTheFocus)
{
    CAIButton* button = MakeButton({{"sID", "Ok"}, {"sMouseLeaveSound", "leave"}});
    Point(m_entity);
    Step({button});
    m_input.Replay().MouseButton(0, true);
    Step({button});
    Point(nullptr);
    Step({button});
    Step({button});
    EXPECT_EQ(button->GetState(), CAIButton::STATE_PRESSED);   // held off the button: pressed, no repeat
    m_input.Replay().MouseButton(0, false);
    Step({button});
    // Release away from the button posts nothing, but the capture ends and the focus stays.
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(Played("leave"), 1);
    EXPECT_EQ(button->GetState(), CAIButton::STATE_NORMAL);
    EXPECT_FALSE(button->IsCaptured());
    EXPECT_EQ(Manager().GetFocusedControlID(), hashstring("Ok"));
}

TEST_F(Buttons, KeysActWhenTheyGoDownAndRespectTheInputDelay)
{
    // With no sMessage, each accepted press posts exactly one message, so the number drained
    // counts presses.
    CAIButton* button = MakeButton({{"sID", "Ok"}, {"iProcessInputDelay", "10"}, {"sButtonClickSound", "click"}});
    Point(m_entity);   // a focused button loses the focus when the mouse is elsewhere
    ASSERT_TRUE(Manager().SetFocusedControl(hashstring("Ok")));
    int presses = 0;
    for (int tick = 0; tick < 14; ++tick) {
        // Enter goes down at ticks 0, 4, 8, 12, Space at 2, 6, 10.
        if (tick % 2 == 0) {
            m_input.Replay().KeyDown(tick % 4 == 0 ? KEY_ENTER : KEY_SPACE);
        } else {
            m_input.Replay().KeyUp(KEY_ENTER);
            m_input.Replay().KeyUp(KEY_SPACE);
        }
        Step({button});
        // Draining each frame separates one tick's presses from the next.
        presses += static_cast<int>(Posted().size());
        if (tick == 0) {
            EXPECT_EQ(presses, 1);
        }
    }
    // Ticks 0 and 10 act; 2 to 8 fall within the 10-tick delay.
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(Played("click"), 2);
}

TEST_F(Buttons, HeldKeyRepeatsAfterTheFirstDelayAndDoublesItsSpeed)
{
    struct tCase
    {
        const char* first;
        const char* delay;
        const char* doubleSpeed;
        int         ticks;
        std::vector<int> pressTicks;
    };
    const std::vector<tCase> cases = {
        // First delay 20, then every 6, after 30 ticks every 3, then every 1.
        {"20", "6", "30", 90, {0, 20, 26, 32, 38, 44, 50, 53, 56, 59, 62, 65, 68, 71, 74, 77, 80, 81, 82, 83, 84, 85,
                               86, 87, 88, 89}},
        // No first delay: the first held tick repeats already.
        {"0", "4", "0", 10, {0, 1, 5, 9}},
        // A delay of 2 never halves.
        {"0", "2", "1", 8, {0, 1, 3, 5, 7}},
    };
    // Each case begins from a fresh entity manager, so the previous case's button and entity are
    // gone and "Ok" is free to reuse.
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.first);
        enEntityManager::DestroyInstance();
        m_looks.clear();
        CAIButton* button = MakeButton({{"sID", "Ok"}, {"iFirstDelay", c.first}, {"iDelay", c.delay},
                                        {"iDoubleSpeedDelay", c.doubleSpeed}});
        Point(m_entity);
        ASSERT_TRUE(Manager().SetFocusedControl(hashstring("Ok")));
        m_input.Replay().KeyDown(KEY_ENTER);
        std::vector<int> pressTicks;
        for (int tick = 0; tick < c.ticks; ++tick) {
            Step({button});
            if (!Posted().empty()) {
                pressTicks.push_back(tick);
            }
        }
        // Enter is released and one empty frame is run, so the next case sees a new key-down.
        m_input.Replay().KeyUp(KEY_ENTER);
        Step({});
        EXPECT_EQ(pressTicks, c.pressTicks);
    }
}

TEST_F(Buttons, InactiveDialogIgnoresInputButLooksFollowTheState)
{
    MakeDialog("Menu");
    MakeDialog("Other");
    ASSERT_TRUE(Manager().ActivateDialog(hashstring("Other")));
    // The button's owner is Menu, but Other is the active dialog.
    CAIButton* button = MakeButton({{"sID", "Ok"}, {"sOwnerID", "Menu"}});
    Point(m_entity);
    m_input.Replay().MouseButton(0, true);
    Step({button});
    EXPECT_EQ(button->GetState(), CAIButton::STATE_NORMAL);
    ASSERT_TRUE(Manager().SetFocusedControl(hashstring("Ok")));
    // Focus set directly still shows the highlighted look, even though input is ignored.
    Step({button});
    EXPECT_EQ(Shown(), Names{"HighLighted"});
    m_input.Replay().KeyDown(KEY_ENTER);
    Step({button});
    EXPECT_TRUE(Posted().empty());
}

TEST_F(Buttons, DisablingClearsTheFocusAndRefusesEverythingUntilEnabled)
{
    CAIButton* button = MakeButton({{"sID", "Ok"}});
    ASSERT_TRUE(Manager().SetFocusedControl(hashstring("Ok")));
    button->SetEnabled(false);
    EXPECT_TRUE(Manager().GetFocusedControlID().empty());
    EXPECT_EQ(button->GetState(), CAIButton::STATE_DISABLED);
    EXPECT_FALSE(button->SetActive(true));
    EXPECT_FALSE(button->SetCapture());
    Point(m_entity);
    m_input.Replay().MouseButton(0, true);
    // The caption colour is set before the frame in which the disabled look dims it.
    m_entity->SetTextColor(0xFFD8DCE8);
    Step({button});
    EXPECT_EQ(Shown(), Names{"Disabled"});
    EXPECT_FALSE(button->IsCaptured());
    // The caption dims with the look, and is itself again once enabled.
    EXPECT_EQ(m_entity->GetTextColor(), CAIButton::DimmedCaption(0xFFD8DCE8));
    // This constant fixes DimmedCaption's result for this input.
    EXPECT_EQ(m_entity->GetTextColor(), 0xFF6C6E74u);
    Step({button});
    // A second disabled frame must not dim the already dimmed colour again.
    EXPECT_EQ(m_entity->GetTextColor(), CAIButton::DimmedCaption(0xFFD8DCE8));
    // A window's fade sets the alpha of its whole subtree: the caption stays
    // dim through it (a workshop opened without timber showed its Saw timber
    // bright), and comes back at the alpha the fade has reached.
    m_entity->SetAlphaFactor(0x40, true);
    Step({button});
    m_entity->SetAlphaFactor(0xFF, true);
    Step({button});
    // After the fade goes back to 0xFF, the caption is again the fully opaque dimmed colour.
    EXPECT_EQ(m_entity->GetTextColor(), 0xFF6C6E74u);
    m_entity->SetAlphaFactor(0x40, true);
    // The button is enabled while the alpha is 0x40. Its state returns to normal but the focus
    // does not come back, and the next frame gives the original colour at alpha 0x40.
    button->SetEnabled(true);
    EXPECT_EQ(button->GetState(), CAIButton::STATE_NORMAL);
    EXPECT_TRUE(Manager().GetFocusedControlID().empty());
    Step({button});
    EXPECT_EQ(m_entity->GetTextColor(), 0x40D8DCE8u);
}

TEST_F(Buttons, EmptyIdentifierPostsOnlyItsOwnMessagesAndSetTextReachesEveryLabel)
{
    CAIButton* button = MakeButton({{"sMessage", "ResetScene"}});
    // With no sID, pressing posts only the sMessage's MSG_RESET_SCENE and no MSG_BUTTON_PRESSED.
    button->OnPressed();
    const std::vector<tMessage> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].iID, MSG_RESET_SCENE);

    // The nested label sits under the HighLighted look, so SetText must reach past direct
    // children.
    CEntity* inner = AddChild(m_looks[1], "Label");
    button->SetText("Play");
    EXPECT_EQ(m_entity->GetText(), "Play");
    EXPECT_EQ(inner->GetText(), "Play");
    EXPECT_EQ(m_looks[4]->GetText(), "Play");
    EXPECT_STREQ(CAIButton::GetStateName(7), "");
}
