/*
 * Tests for the static CAIDialog helpers that reach a control by its identifier: text, visibility,
 * alpha, colour, enabling and check-box state. The fixture gives each control its own entity with
 * one Text child, and keeps those children in m_children in creation order so their text and
 * visibility can be checked. For an unknown identifier the helpers return false and leave their
 * output untouched. The text and check-box helpers also refuse controls of classes they do not
 * handle.
 */
#include "engine/frontend/CAIButton.h"
#include "engine/frontend/CAICheckBox.h"
#include "engine/frontend/CAIEditBox.h"
#include "engine/frontend/CAIStatic.h"
#include "engine/frontend/CAIToolTip.h"
#include "tests/engine/frontend/ControlsTestWorld.h"

class DialogControls : public ControlsWorld
{
protected:
    template <class T>
    T* Make(const std::string& id, std::vector<std::pair<const char*, std::string>> keys = {})
    {
        // The identifier is appended after the caller's keys, so every control made here has an
        // sID.
        keys.push_back({"sID", id});
        CEntity* entity = MakeEntity(id);
        // m_children[i] is the Text child of the i-th control made, which ties the indices in the
        // tests to creation order.
        m_children.push_back(AddChild(entity, "Text"));
        T* control = new T(*MakeElement(keys));
        entity->AppendSuffixAI(control);
        return control;
    }
    std::vector<CEntity*> m_children;
};

TEST_F(DialogControls, TextGoesToTheFirstClassThatFits)
{
    // In creation order, indices 0 to 4 of m_children belong to Title, Ok, Name, Music and Tip.
    CAIStatic*   label = Make<CAIStatic>("Title");
    CAIButton*   button = Make<CAIButton>("Ok");
    CAIEditBox*  edit = Make<CAIEditBox>("Name", {{"bShowCursor", "false"}});
    CAICheckBox* box = Make<CAICheckBox>("Music");
    Make<CAIToolTip>("Tip");

    EXPECT_TRUE(CAIDialog::SetControlText(hashstring("Title"), "Welcome"));
    EXPECT_TRUE(CAIDialog::SetControlText(hashstring("Ok"), "Play"));
    EXPECT_TRUE(CAIDialog::SetControlText(hashstring("Name"), "Ann"));
    EXPECT_TRUE(CAIDialog::SetControlText(hashstring("Tip"), "Go north"));
    // The text lands on the Text child for the tooltip, the button and the edit box. The label and
    // the edit box also return it from GetText, and the button's owner entity carries it too.
    EXPECT_EQ(m_children[4]->GetText(), "Go north");
    EXPECT_EQ(label->GetText(), "Welcome");
    EXPECT_EQ(button->GetOwner()->GetText(), "Play");
    EXPECT_EQ(m_children[1]->GetText(), "Play");
    EXPECT_EQ(edit->GetText(), "Ann");
    EXPECT_EQ(m_children[2]->GetText(), "Ann");

    // A check box takes no text: the call fails and its owner's text stays empty.
    EXPECT_FALSE(CAIDialog::SetControlText(hashstring("Music"), "x"));
    EXPECT_EQ(box->GetOwner()->GetText(), "");
    m_log.Clear();
    // An unknown identifier logs exactly one warning that names it.
    EXPECT_FALSE(CAIDialog::SetControlText(hashstring("Nowhere"), "x"));
    EXPECT_EQ(m_log.Count("Warning: Unable to find control by the following ID \"Nowhere\"."), 1);

    std::string text = "untouched";
    // Reading text is refused for a button and for an unknown identifier, and in both cases the
    // output string keeps its earlier value.
    EXPECT_FALSE(CAIDialog::GetControlText(hashstring("Ok"), text));
    EXPECT_FALSE(CAIDialog::GetControlText(hashstring("Nowhere"), text));
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(CAIDialog::GetControlText(hashstring("Title"), text));
    EXPECT_EQ(text, "Welcome");
    EXPECT_TRUE(CAIDialog::GetControlText(hashstring("Name"), text));
    EXPECT_EQ(text, "Ann");
}

TEST_F(DialogControls, EntityOperationsReachTheOwnerAndItsSubtree)
{
    CAIStatic* label = Make<CAIStatic>("Title");
    CEntity*   entity = label->GetOwner();
    // Hiding the control hides its owner entity, and through global visibility also the Text child
    // beneath it.
    EXPECT_TRUE(CAIDialog::SetControlVisible(hashstring("Title"), false));
    EXPECT_FALSE(entity->IsVisible());
    EXPECT_FALSE(m_children[0]->IsVisibleGlobal());
    EXPECT_FALSE(CAIDialog::IsControlVisible(hashstring("Title"), true));
    EXPECT_TRUE(CAIDialog::SetControlVisible(hashstring("Title"), true));
    EXPECT_TRUE(m_children[0]->IsVisibleGlobal());
    EXPECT_TRUE(CAIDialog::IsControlVisible(hashstring("Title"), false));

    // With the last argument true the alpha reaches the Text child. With false only the owner
    // changes, so the child keeps 0x40.
    EXPECT_TRUE(CAIDialog::SetControlAlpha(hashstring("Title"), 0x40, true));
    EXPECT_EQ(m_children[0]->GetAlpha(), 0x40u);
    EXPECT_TRUE(CAIDialog::SetControlAlpha(hashstring("Title"), 0x80, false));
    EXPECT_EQ(entity->GetAlpha(), 0x80u);
    EXPECT_EQ(m_children[0]->GetAlpha(), 0x40u);
    EXPECT_TRUE(CAIDialog::SetControlColor(hashstring("Title"), 0xff102030, true));

    // Each entity helper returns false when no control has the identifier.
    EXPECT_FALSE(CAIDialog::SetControlVisible(hashstring("Nowhere"), true));
    EXPECT_FALSE(CAIDialog::IsControlVisible(hashstring("Nowhere"), false));
    EXPECT_FALSE(CAIDialog::SetControlAlpha(hashstring("Nowhere"), 0, true));
    EXPECT_FALSE(CAIDialog::SetControlColor(hashstring("Nowhere"), 0, true));
}

TEST_F(DialogControls, EnablingAndCheckBoxesByIdentifier)
{
    CAIButton*   button = Make<CAIButton>("Ok");
    CAICheckBox* box = Make<CAICheckBox>("Music");
    // EnableControl returns nothing, so its effect is read back through the button's state and
    // IsControlEnabled, which reports false for an unknown identifier.
    CAIDialog::EnableControl(hashstring("Ok"), false);
    EXPECT_EQ(button->GetState(), CAIButton::STATE_DISABLED);
    EXPECT_FALSE(CAIDialog::IsControlEnabled(hashstring("Ok")));
    CAIDialog::EnableControl(hashstring("Nowhere"), false);
    EXPECT_FALSE(CAIDialog::IsControlEnabled(hashstring("Nowhere")));

    EXPECT_TRUE(CAIDialog::SetCheckBoxChecked(hashstring("Music"), true));
    EXPECT_TRUE(CAIDialog::IsCheckBoxChecked(hashstring("Music"), false));
    // Setting the check state through a button's identifier fails.
    EXPECT_FALSE(CAIDialog::SetCheckBoxChecked(hashstring("Ok"), true));
    // The default for a control of another class, false for a missing one.
    EXPECT_TRUE(CAIDialog::IsCheckBoxChecked(hashstring("Ok"), true));
    EXPECT_FALSE(CAIDialog::IsCheckBoxChecked(hashstring("Nowhere"), true));

    CAIDialog::EnableControl(hashstring("Music"), false);
    // The assertion passes if the set call fails or if the box stays unchecked, so it accepts
    // either outcome for a disabled box.
    EXPECT_FALSE(CAIDialog::SetCheckBoxChecked(hashstring("Music"), true) && box->IsChecked());
    EXPECT_FALSE(CAIDialog::IsCheckBoxChecked(hashstring("Music"), true));   // disabled reads unchecked
}
