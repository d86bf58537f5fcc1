/*
 * Checks CAIStatic: a press of the left button while the mouse points at its owner entity, not at
 * a child, posts its messages once, plays its click sound and sets its mouse cursor. This happens
 * only while the owner is visible and its dialog is active, it has no dialog, or
 * bInputAlwaysActive is set. MakeStatic builds the control from the given keys and appends it to
 * the entity. The ControlsWorld fixture supplies Point, Step, Posted, Cursor and Played to drive
 * it and observe it.
 */
#include "engine/frontend/CAIStatic.h"
#include "tests/engine/frontend/ControlsTestWorld.h"

using Statics = ControlsWorld;

namespace {

CAIStatic* MakeStatic(CEntity* entity, const std::vector<std::pair<const char*, std::string>>& keys)
{
    CAIStatic* control = new CAIStatic(*MakeElement(keys));
    entity->AppendSuffixAI(control);
    return control;
}

}  // namespace

TEST_F(Statics, MouseGoingDownOnTheOwnerPressesOnceWithSoundCursorAndMessages)
{
    CEntity* entity = MakeEntity("Link");
    CEntity* child = AddChild(entity, "Text");
    CAIStatic* control = MakeStatic(entity, {{"sID", "Link"}, {"sMessage", "OpenWebLink(https://example.org)"},
                                             {"sClickSound", "click"}, {"sMouseCursor", "Hand"}});
    Point(child);   // a child is no hit
    m_input.Replay().MouseButton(0, true);
    Step({control});
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(Cursor(), "");

    m_input.Replay().MouseButton(0, false);
    Step({control});
    // Release first, so the press on the owner is a new one.
    Point(entity);
    m_input.Replay().MouseButton(0, true);
    Step({control});
    // Copied before the next Step, whose result is checked for no new messages.
    const std::vector<tMessage> posted = Posted();
    Step({control});   // held: no second press
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(Cursor(), "Hand");
    EXPECT_EQ(Played("click"), 1);
    ASSERT_EQ(posted.size(), 2u);
    // The button message carries the sID and addressee -1, and the sMessage one goes to the
    // owner's ID.
    EXPECT_EQ(posted[0].iID, MSG_BUTTON_PRESSED);
    EXPECT_EQ(posted[0].sArgument, "Link");
    EXPECT_EQ(posted[0].iAddressee, -1);
    EXPECT_EQ(posted[1].iID, MSG_OPEN_WEB_LINK);
    EXPECT_EQ(posted[1].iAddressee, entity->GetID());
}

TEST_F(Statics, OwnerDialogAlwaysActiveFlagAndVisibilityDecideWhetherItReacts)
{
    MakeDialog("Menu");
    MakeDialog("Other");
    // Other is the active dialog, Menu is not.
    ASSERT_TRUE(Manager().ActivateDialog(hashstring("Other")));
    struct tCase
    {
        std::vector<std::pair<const char*, std::string>> keys;
        bool visible;
        size_t posted;
    };
    // Menu is inactive, so its static needs bInputAlwaysActive; Other is active; with no owner
    // dialog the static reacts; without an sID only the sMessage one is posted; a hidden owner
    // reacts to nothing.
    const std::vector<tCase> cases = {
        {{{"sID", "S"}, {"sOwnerID", "Menu"}}, true, 0},
        {{{"sID", "S"}, {"sOwnerID", "Menu"}, {"bInputAlwaysActive", "true"}}, true, 1},
        {{{"sID", "S"}, {"sOwnerID", "Other"}}, true, 1},
        {{{"sID", "S"}}, true, 1},
        {{{"sMessage", "ResetScene"}}, true, 1},   // no identifier: only its own list
        {{{"sID", "S"}, {"sMouseCursor", "Hand"}}, false, 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        CEntity* entity = MakeEntity("Static");
        entity->SetVisible(cases[i].visible);
        entity->UpdateGlobalVisibility();
        CAIStatic* control = MakeStatic(entity, cases[i].keys);
        Point(entity);
        m_input.Replay().MouseButton(0, true);
        Step({control});
        const std::vector<tMessage> posted = Posted();
        EXPECT_EQ(posted.size(), cases[i].posted);
        if (i == 4) {
            EXPECT_EQ(posted.at(0).iID, MSG_RESET_SCENE);
        }
        // No case leaves a cursor, since only the hidden case names one.
        EXPECT_EQ(Cursor(), "");
        m_input.Replay().MouseButton(0, false);
        Step({});
        // Hiding the finished case's entity keeps it from reacting in later cases.
        entity->SetVisible(false);
        entity->UpdateGlobalVisibility();
    }
}

TEST_F(Statics, TextIsTheOwnersLabelAndNeverFocuses)
{
    CEntity* entity = MakeEntity();
    CAIStatic* control = MakeStatic(entity, {{"sID", "Title"}});
    // SetText writes the owner's text, and GetText reads it back.
    control->SetText("Hello");
    EXPECT_EQ(entity->GetText(), "Hello");
    EXPECT_EQ(control->GetText(), "Hello");
    // A static can be neither focused nor captured by its sID.
    EXPECT_FALSE(Manager().SetFocusedControl(hashstring("Title")));
    EXPECT_FALSE(Manager().SetCapturedControl(hashstring("Title")));

    // Not appended to an entity: SetText has nothing to write to, and GetText gives an empty
    // string.
    std::unique_ptr<CAIStatic> ownerless(new CAIStatic(*MakeElement({})));
    ownerless->SetText("ignored");
    EXPECT_EQ(ownerless->GetText(), "");
}
