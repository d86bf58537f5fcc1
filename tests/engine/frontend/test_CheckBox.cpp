/*
 * Tests for the check box control, built on the ControlsWithLooks fixture. Each test makes an
 * entity whose children are the named looks, attaches a CAICheckBox read from key-value pairs,
 * replays mouse or keyboard input and advances ticks with Step. It then checks the shown look, the
 * posted messages, sound counts and the manager's focus. The cases cover hovering and clicking,
 * keyboard flips, falling back from a missing look to a simpler one, the disabled state, and input
 * that arrives while another dialog is active.
 */
#include "engine/frontend/CAICheckBox.h"
#include "engine/platform/input/KeyCodes.h"
#include "tests/engine/frontend/ControlsTestWorld.h"

class CheckBoxes : public ControlsWithLooks
{
protected:
    // The default keys give the box the identifier Music, which the focus assertions look up by
    // name; passing {} leaves the box with no identifier. The box is appended as a suffix AI of
    // m_entity, whose identifier is later compared with a posted message's addressee.
    CAICheckBox* MakeBox(const Names& looks,
                         std::vector<std::pair<const char*, std::string>> keys = {{"sID", "Music"}})
    {
        MakeLookedEntity("Box", looks);
        CAICheckBox* box = new CAICheckBox(*MakeElement(keys));
        m_entity->AppendSuffixAI(box);
        return box;
    }
};

TEST_F(CheckBoxes, HoverHighlightsAndClickFlipsOnceWithSoundAndMessage)
{
    // The click sound and the hover cursor come from the element keys. Frame is a look the box
    // never selects, so only one name ever shows.
    CAICheckBox* box = MakeBox({"Checked", "CheckedHighlighted", "Unchecked", "UncheckedHighlighted", "Disabled",
                                "Frame"},
                               {{"sID", "Music"}, {"sButtonClickSound", "click"}, {"sMouseCursor", "Hand"}});
    Step({box});
    EXPECT_EQ(Shown(), Names{"Unchecked"});
    // The pointer is on a look child rather than on the box's entity, and that still highlights
    // and focuses the box.
    Point(m_looks[0]);
    Step({box});
    EXPECT_TRUE(box->IsHighlighted());
    EXPECT_EQ(Manager().GetFocusedControlID(), hashstring("Music"));
    EXPECT_EQ(Cursor(), "Hand");

    m_input.Replay().MouseButton(0, true);
    Step({box});
    // Posted() is read right after the pressing tick, because one tick later it is expected to be
    // empty.
    const std::vector<tMessage> posted = Posted();
    Step({box});   // held: no second flip
    EXPECT_TRUE(Posted().empty());
    EXPECT_TRUE(box->IsChecked());
    // The box is still hovered, so its checked state shows the highlighted look.
    EXPECT_EQ(Shown(), Names{"CheckedHighlighted"});
    EXPECT_EQ(Played("click"), 1);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].iID, MSG_BUTTON_PRESSED);
    EXPECT_EQ(posted[0].sArgument, "Music");
    // The message carries the control identifier as its argument and is addressed to the box's own
    // entity.
    EXPECT_EQ(posted[0].iAddressee, m_entity->GetID());

    // Pointing at nothing drops the highlight and the focus within one tick; the plain Checked
    // look is checked only after a further tick.
    Point(nullptr);
    Step({box});
    EXPECT_FALSE(box->IsHighlighted());
    EXPECT_TRUE(Manager().GetFocusedControlID().empty());
    Step({box});
    EXPECT_EQ(Shown(), Names{"Checked"});
}

TEST_F(CheckBoxes, SpaceAndEnterTogetherFlipOnceAndAFocusFromTabIsLostWithoutTheMouse)
{
    // The first box has no identifier, so only the second answers to Music and can take the focus.
    CAICheckBox* box = MakeBox({"Checked", "Unchecked"}, {});
    CAICheckBox* focused = MakeBox({"Checked", "Unchecked"});
    (void)box;
    ASSERT_TRUE(Manager().SetFocusedControl(hashstring("Music")));
    // Space and Enter are both pressed in the same frame, yet the box flips once and posts a
    // single message.
    m_input.Replay().KeyDown(KEY_SPACE);
    m_input.Replay().KeyDown(KEY_ENTER);
    Step({focused});
    EXPECT_TRUE(focused->IsChecked());
    EXPECT_EQ(Posted().size(), 1u);
    EXPECT_EQ(Manager().GetFocusedControlID(), hashstring("Music"));   // a flip ends the tick
    // With nothing pointed at, the next tick drops a focus that was set directly rather than by
    // hovering, and the checked state is kept.
    Step({focused});
    EXPECT_TRUE(Manager().GetFocusedControlID().empty());
    EXPECT_TRUE(focused->IsChecked());
}

TEST_F(CheckBoxes, LooksFallBackAndDisabledIgnoresEverything)
{
    // Each case sets the state directly and names the look expected from both GetStateName and the
    // screen; an empty name means no look is shown.
    struct tCase
    {
        std::vector<std::string> looks;
        bool checked, highlighted, disabled;
        std::string expected;
    };
    // The rows show the fallback rules. A highlighted state uses plain Checked or Unchecked when
    // no highlighted look exists, and a disabled box with no Disabled look shows nothing.
    const std::vector<tCase> cases = {
        {{"Checked", "Unchecked"}, true, true, false, "Checked"},
        {{"Checked", "Unchecked"}, false, true, false, "Unchecked"},
        {{"Checked", "Unchecked", "UncheckedHighlighted"}, false, true, false, "UncheckedHighlighted"},
        {{"Checked", "Unchecked"}, false, false, true, ""},
        {{"Checked", "Unchecked", "Disabled"}, true, false, true, "Disabled"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        CAICheckBox* box = MakeBox(cases[i].looks, {});
        box->SetChecked(cases[i].checked);
        box->SetActive(cases[i].highlighted);
        if (cases[i].disabled) {
            box->SetEnabled(false);
        }
        EXPECT_EQ(box->GetStateName(), cases[i].expected);
        Step({box});
        EXPECT_EQ(Shown(), cases[i].expected.empty() ? Names{} : Names{cases[i].expected});
    }

    // Disabling a focused, checked box clears the manager's focus, refuses activation and ignores
    // SetChecked, and the box then reads as unchecked.
    CAICheckBox* box = MakeBox({"Checked", "Unchecked", "Disabled"});
    box->SetChecked(true);
    ASSERT_TRUE(Manager().SetFocusedControl(hashstring("Music")));
    box->SetEnabled(false);
    EXPECT_TRUE(Manager().GetFocusedControlID().empty());
    EXPECT_FALSE(box->SetActive(true));
    box->SetChecked(true);
    EXPECT_FALSE(box->IsChecked());
    // A click and Space together on the disabled box post nothing and leave it in STATE_DISABLED.
    Point(m_entity);
    m_input.Replay().MouseButton(0, true);
    m_input.Replay().KeyDown(KEY_SPACE);
    Step({box});
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(box->GetState(), CAICheckBox::STATE_DISABLED);
    box->SetEnabled(true);
    EXPECT_EQ(box->GetState(), CAICheckBox::STATE_UNCHECKED);   // enabling always unchecks
}

TEST_F(CheckBoxes, InactiveDialogIgnoresInputAndDialogIdentifiersIgnoreCase)
{
    // Other is the active dialog, and the box names its owner as options in lower case. The later
    // activation of Options reaching the box shows that dialog identifiers ignore case.
    MakeDialog("Options");
    MakeDialog("Other");
    ASSERT_TRUE(Manager().ActivateDialog(hashstring("Other")));
    CAICheckBox* box = MakeBox({"Checked", "Unchecked"}, {{"sID", "Music"}, {"sOwnerID", "options"}});
    Point(m_entity);
    m_input.Replay().MouseButton(0, true);
    Step({box});
    EXPECT_FALSE(box->IsChecked());
    // Releasing the button between the two activations makes the later press a fresh one.
    m_input.Replay().MouseButton(0, false);
    Step({box});

    ASSERT_TRUE(Manager().ActivateDialog(hashstring("Options")));
    m_input.Replay().MouseButton(0, true);
    Step({box});
    EXPECT_TRUE(box->IsChecked());
}
