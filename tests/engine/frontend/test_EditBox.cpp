/*
 * Tests for the edit box control. Replayed typing is added up to a limit counted in code units,
 * where a character beyond the basic plane counts as two. Backspace removes one whole character.
 * The text is copied to the Text child and, when sBrokerPath is given, to that broker parameter.
 * Other tests cover password stars and the blinking bar, the lower clamp on the blink delay,
 * typing taking the space press from a focused button, when focus and capture let the box type,
 * and boxes that are hidden or have no Text child.
 */
#include "engine/frontend/CAIButton.h"
#include "engine/frontend/CAIEditBox.h"
#include "engine/platform/input/KeyCodes.h"
#include "tests/engine/frontend/ControlsTestWorld.h"

class EditBoxes : public ControlsWorld
{
protected:
    // Rebinds m_entity and m_text to this box's entity and its Text child, replacing the pointers
    // from any earlier box.
    CAIEditBox* MakeBox(std::vector<std::pair<const char*, std::string>> keys)
    {
        m_entity = MakeEntity("Edit");
        m_text = AddChild(m_entity, "Text");
        CAIEditBox* box = new CAIEditBox(*MakeElement(keys));
        m_entity->AppendSuffixAI(box);
        return box;
    }
    // The key goes down before one Step and up after it, so each call is a separate press and
    // removes at most one character.
    void Backspace(CAIEditBox* box)
    {
        m_input.Replay().KeyDown(KEY_BACKSPACE);
        Step({box});
        m_input.Replay().KeyUp(KEY_BACKSPACE);
    }
    // Reads the broker path that the tests pass as sBrokerPath.
    static std::string Mirror()
    {
        std::string value;
        CBroker::Instance().GetStringSubParameter("Profile\\sNewName", value);
        return value;
    }

    CEntity* m_entity = nullptr;
    CEntity* m_text = nullptr;
};

TEST_F(EditBoxes, TypesUpToTheLimitBackspacesAndMirrorsIntoTheBroker)
{
    // The box starts from Ab with a limit of five and the cursor bar off, so the Text child holds
    // the text alone.
    CAIEditBox* box = MakeBox({{"sBrokerPath", "Profile\\sNewName"}, {"sText", "Ab"}, {"iMaxCharacters", "5"},
                               {"sTypeSound", "type"}, {"bShowCursor", "false"}});
    EXPECT_EQ(Mirror(), "Ab");   // written when read
    m_input.Replay().TypeText("c\td\x7f" "efg");
    Step({box});
    EXPECT_EQ(box->GetText(), "Abcde");   // tab and delete ignored, f and g dropped
    // One type sound plays for each accepted character: c, d and e.
    EXPECT_EQ(Played("type"), 3);
    EXPECT_EQ(m_text->GetText(), "Abcde");
    EXPECT_EQ(Mirror(), "Abcde");

    Backspace(box);
    EXPECT_EQ(box->GetText(), "Abcd");
    // Backspace plays the type sound too, bringing the count to four.
    EXPECT_EQ(Played("type"), 4);
    EXPECT_EQ(Mirror(), "Abcd");

    box->SetText("Much too long");   // stored whole
    EXPECT_EQ(m_text->GetText(), "Much too long");
    EXPECT_EQ(Mirror(), "Much too long");
    // At thirteen characters the text is already past the limit of five, so typing adds nothing.
    m_input.Replay().TypeText("x");
    Step({box});
    EXPECT_EQ(box->GetText(), "Much too long");
}

TEST_F(EditBoxes, CountsCodeUnitsAndKeepsCharactersBeyondTheBasicPlaneWhole)
{
    // The limit is four code units.
    CAIEditBox* box = MakeBox({{"iMaxCharacters", "4"}, {"sTypeSound", "type"}, {"bShowCursor", "false"}});
    m_input.Replay().TypeText("\xc3\xa9\xf0\x9f\x98\x80\xf0\x9f\x98\x80");   // e-acute, two faces
    Step({box});
    // The e-acute (1 unit) and one face (2 units) fit; the second face would make 5.
    EXPECT_EQ(box->GetText(), "\xc3\xa9\xf0\x9f\x98\x80");
    // The two type sounds are for the two characters that were accepted.
    EXPECT_EQ(Played("type"), 2);
    Backspace(box);
    EXPECT_EQ(box->GetText(), "\xc3\xa9");   // the whole face, never half of it
    Backspace(box);
    Backspace(box);   // empty: no sound, nothing changes
    EXPECT_EQ(box->GetText(), "");
    // The four sounds are two from typing and two from the backspaces that removed something; the
    // backspace on empty text adds none.
    EXPECT_EQ(Played("type"), 4);
}

TEST_F(EditBoxes, PasswordModeShowsStarsAndTheBarBlinks)
{
    // A three-tick delay with the bar shown; password mode shows one star per character.
    CAIEditBox* box = MakeBox({{"bPasswordMode", "true"}, {"iCursorBlinkDelay", "3"}, {"sText", "abc"}});
    std::vector<std::string> shown;
    for (int tick = 0; tick < 7; ++tick) {
        Step({box});
        shown.push_back(m_text->GetText());
    }
    // Toggled at ticks 0, 3 and 6: hidden first for one delay.
    EXPECT_EQ(shown, (std::vector<std::string>{"***", "***", "***", "***|", "***|", "***|", "***"}));
}

TEST_F(EditBoxes, BlinkDelayBelowOneIsClampedWithAWarning)
{
    CAIEditBox* box = MakeBox({{"sID", "Name"}, {"iCursorBlinkDelay", "0"}});
    // The clamp warning is logged while the box is built from data, before any tick.
    EXPECT_EQ(m_log.Count("iCursorBlinkDelay 0 is below 1, using 1."), 1);
    Step({box});
    Step({box});
    EXPECT_TRUE(box->IsBlinkOn());   // toggles every tick: off, then on
}

TEST_F(EditBoxes, TypingTakesTheSpacePressSoAFocusedButtonIsNotPressed)
{
    CAIEditBox* box = MakeBox({{"sID", "Name"}});
    CEntity* buttonEntity = MakeEntity("Button");
    CAIButton* button = new CAIButton(*MakeElement({{"sID", "Ok"}}));
    buttonEntity->AppendSuffixAI(button);
    // Pointing at the button focuses it after one tick.
    Point(buttonEntity);
    Step({box, button});
    ASSERT_EQ(Manager().GetFocusedControlID(), hashstring("Ok"));

    // Space is pressed and also typed in the same frame. The box takes the press along with the
    // typed character, so the button posts nothing.
    m_input.Replay().KeyDown(KEY_SPACE);
    m_input.Replay().TypeText(" ");
    Step({box, button});
    EXPECT_EQ(box->GetText(), " ");
    EXPECT_TRUE(Posted().empty());

    // Without typed text nothing is consumed or written.
    m_input.Replay().KeyUp(KEY_SPACE);
    // The key is released first so that the next KeyDown counts as a new press.
    Step({box, button});
    m_input.Replay().KeyDown(KEY_SPACE);
    Step({box, button});
    // With no typed text the press reaches the focused button, which posts its message.
    EXPECT_EQ(Posted().size(), 1u);
}

TEST_F(EditBoxes, AFocusedBoxKeepsTypingThroughTheCaptureUntilAnotherControlTakesIt)
{
    // bAlwaysActive false makes the box type only once activated, and sNextID points Tab at Other.
    CAIEditBox* box = MakeBox({{"sID", "Name"}, {"bAlwaysActive", "false"}, {"sNextID", "Other"},
                               {"bShowCursor", "false"}});
    CTestControl* other = MakeControl({{"sID", "Other"}});
    m_input.Replay().TypeText("a");
    Step({box});
    EXPECT_EQ(box->GetText(), "");   // not active yet

    Point(m_text);   // a direct child counts as the box
    m_input.Replay().MouseButton(0, true);
    // Clicking the box activates it and makes it the captured control.
    Step({box});
    EXPECT_TRUE(box->IsActive());
    EXPECT_EQ(Manager().GetCapturedControlID(), hashstring("Name"));

    // Tab moves the focus to Other, but the box keeps the capture and so still accepts typing.
    m_input.Replay().KeyDown(KEY_TAB);
    Step({box});
    EXPECT_EQ(Manager().GetFocusedControlID(), hashstring("Other"));
    m_input.Replay().TypeText("b");
    Step({box});
    EXPECT_EQ(box->GetText(), "b");

    // Once Other takes the capture the box is deactivated, and typing no longer reaches it.
    ASSERT_TRUE(Manager().SetCapturedControl(hashstring("Other")));
    EXPECT_FALSE(box->IsActive());
    m_input.Replay().TypeText("c");
    Step({box});
    EXPECT_EQ(box->GetText(), "b");
    (void)other;
}

TEST_F(EditBoxes, HiddenBoxNeitherTypesNorBlinksAndAMissingTextChildStillMirrors)
{
    CAIEditBox* box = MakeBox({{"sBrokerPath", "Profile\\sNewName"}});
    // Global visibility is refreshed after hiding, and the hidden box neither types nor toggles
    // its blink.
    m_entity->SetVisible(false);
    m_entity->UpdateGlobalVisibility();
    m_input.Replay().TypeText("a");
    Step({box});
    EXPECT_EQ(box->GetText(), "");
    EXPECT_TRUE(box->IsBlinkOn());

    // A box whose entity has no Text child still accepts typing and writes the text to the broker.
    CEntity* bare = MakeEntity("Bare");
    CAIEditBox* headless = new CAIEditBox(*MakeElement({{"sBrokerPath", "Profile\\sNewName"}}));
    bare->AppendSuffixAI(headless);
    m_input.Replay().TypeText("z");
    Step({headless});
    EXPECT_EQ(Mirror(), "z");
}
