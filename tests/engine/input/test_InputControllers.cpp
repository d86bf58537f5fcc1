/*
 * Checks how the input controllers fill the per-frame tInputState record from keyboard, mouse and
 * joystick devices fed by a replay source. Most tests go through UpdateInputFrame with the default
 * binding tables and read each action as a down/pressed/released triple. Others build single
 * controllers over their own tables to probe naming, rebinding, bad codes, and saving to and
 * loading from a section store. InputTestWorld creates and later destroys both manager singletons,
 * so tests that call Init directly must destroy them before returning.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/input/InputFrame.h"
#include "engine/input/tInputState.h"
#include "engine/platform/input/KeyCodes.h"
#include "tests/engine/input/InputTestWorld.h"
#include "tests/support/CTempFolder.h"

namespace {

// A joystick axis at full deflection reads as 100 times this, as the joystick tests expect.
constexpr float kSeventh = 1.0f / 7.0f;

// True when no listed action is down, pressed or released and both mouse deltas and both joystick
// axes are zero; flags such as bShiftDown are not looked at.
bool IsAllClear(const tInputState& s)
{
    for (const tActionState* a : {&s.UnboundAction, &s.PauseKey, &s.EscapeKey, &s.TabKey, &s.LeftShiftKey,
                                  &s.RightShiftKey, &s.SpaceKey, &s.EnterKey, &s.MouseButton0,
                                  &s.MouseButton1, &s.MouseButton2}) {
        if (a->down || a->pressed || a->released) {
            return false;
        }
    }
    return s.fMouseDeltaX == 0.0f && s.fMouseDeltaY == 0.0f && s.fJoystickX == 0.0f && s.fJoystickY == 0.0f;
}

// Renders down, pressed and released as digits: "110" is the frame a key goes down, "100" a frame
// it stays held, and "001" the frame it is let go.
std::string Triple(const tActionState& a)
{
    return std::to_string(a.down) + std::to_string(a.pressed) + std::to_string(a.released);
}

// A "Controls" element held as sections of named codes.
struct tFakeControls
{
    // Section name, then action name, then binding code; a missing section or name reads as
    // absent.
    std::map<std::string, std::map<std::string, uint32_t>> sections;

    CInputControllerManager::tControlsStore Store()
    {
        CInputControllerManager::tControlsStore store;
        // The reader captures a pointer to the section's map, and std::map keeps that pointer
        // stable. The reader therefore sees later changes, but this object must outlive both the
        // store and the reader.
        store.openForReading = [this](const std::string& section, tBindingReader& reader) {
            auto found = sections.find(section);
            if (found == sections.end()) {
                return false;
            }
            const std::map<std::string, uint32_t>* values = &found->second;
            reader = [values](const std::string& name, uint32_t& code) {
                auto value = values->find(name);
                if (value == values->end()) {
                    return false;
                }
                code = value->second;
                return true;
            };
            return true;
        };
        store.openForWriting = [this](const std::string& section) -> tBindingWriter {
            // operator[] creates the section even when nothing is written into it, which is why
            // Release below leaves empty "Mouse" and "Joystick" sections.
            std::map<std::string, uint32_t>* values = &sections[section];
            return [values](const std::string& name, uint32_t code) { (*values)[name] = code; };
        };
        return store;
    }
};

}  // namespace

TEST(InputControllers, DefaultTablesFeedTheRecord)
{
    InputTestWorld world;
    CReplayInput& replay = world.Replay();
    // Member pointers let one loop check each key against its own field of the record.
    const struct { int key; tActionState tInputState::*field; } cases[] = {
        {KEY_TAB, &tInputState::TabKey},           {KEY_LEFTSHIFT, &tInputState::LeftShiftKey},
        {KEY_RIGHTSHIFT, &tInputState::RightShiftKey}, {KEY_SPACE, &tInputState::SpaceKey},
        {KEY_ENTER, &tInputState::EnterKey},       {KEY_PAUSE, &tInputState::PauseKey},
        {KEY_ESCAPE, &tInputState::EscapeKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        tInputState state;
        replay.KeyDown(c.key);
        UpdateInputFrame(state, false);
        EXPECT_EQ(Triple(state.*c.field), "110");
        // On the next frame the key reads "001": down is cleared and only released is set.
        replay.KeyUp(c.key);
        UpdateInputFrame(state, false);
        EXPECT_EQ(Triple(state.*c.field), "001");
    }

    // Right Ctrl and Keypad * are bound but feed nothing.
    tInputState state;
    replay.KeyDown(KEY_RIGHTCTRL);
    replay.KeyDown(KEY_KP_MULTIPLY);
    UpdateInputFrame(state, false);
    EXPECT_TRUE(IsAllClear(state));

    // The expected default binding codes, in the order of each controller's table.
    const std::vector<int> keyboard = {15, 157, 42, 54, 57, 28, 55, 197, 1};
    const std::vector<int> mouse    = {0, 4, 12, 13, 14};
    const std::vector<int> joystick = {0, 4};
    EXPECT_EQ(CInputControllerManager::Instance().GetKeyboardController()->GetBindings(), keyboard);
    EXPECT_EQ(CInputControllerManager::Instance().GetMouseController()->GetBindings(), mouse);
    EXPECT_EQ(CInputControllerManager::Instance().GetJoystickController()->GetBindings(), joystick);
}

TEST(InputControllers, EscapeHeldThenLetGo)
{
    InputTestWorld world;
    tInputState state;
    world.Replay().KeyDown(KEY_ESCAPE);
    // Down and pressed on the first frame only, held for the next two, released on the frame the
    // key goes up, then all clear.
    const char* const expected[] = {"110", "100", "100", "001", "000"};
    for (int frame = 0; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        if (frame == 3) {
            world.Replay().KeyUp(KEY_ESCAPE);
        }
        UpdateInputFrame(state, false);
        EXPECT_EQ(Triple(state.EscapeKey), expected[frame]);
    }
}

TEST(InputControllers, MouseMotionAndButtons)
{
    InputTestWorld world;
    tInputState state;
    // Mouse motion is reported at one seventh, so 7 and -14 raw units give deltas of 1 and -2.
    world.Replay().MoveMouse(7, -14);
    world.Replay().MouseButton(0, true);
    world.Replay().MouseButton(1, true);
    // Button 1 goes down and up before the frame is read, yet this frame reports it pressed and
    // the next one released, so a short click is not lost.
    world.Replay().MouseButton(1, false);   // a click shorter than a frame
    world.Replay().MouseButton(2, true);
    UpdateInputFrame(state, false);
    EXPECT_FLOAT_EQ(state.fMouseDeltaX, 1.0f);
    EXPECT_FLOAT_EQ(state.fMouseDeltaY, -2.0f);
    EXPECT_EQ(Triple(state.MouseButton0), "110");
    EXPECT_EQ(Triple(state.MouseButton1), "110");
    EXPECT_EQ(Triple(state.MouseButton2), "110");

    world.Replay().MouseButton(0, false);
    UpdateInputFrame(state, false);
    // Deltas are per frame, so with no new motion they drop back to zero, while the still-held
    // button 2 reads down without a new press.
    EXPECT_EQ(state.fMouseDeltaX, 0.0f);
    EXPECT_EQ(Triple(state.MouseButton0), "001");
    EXPECT_EQ(Triple(state.MouseButton1), "001");
    EXPECT_EQ(Triple(state.MouseButton2), "100");
}

TEST(InputControllers, JoystickAddsOnlyWhenActivated)
{
    InputTestWorld world(true);
    tInputState state;
    world.Replay().JoystickAxis(0, 32767);
    world.Replay().JoystickAxis(1, -32768);
    // Passing false leaves the joystick out, even with the axes at their limits.
    UpdateInputFrame(state, false);
    EXPECT_EQ(state.fJoystickX, 0.0f);
    EXPECT_EQ(state.fJoystickY, 0.0f);

    UpdateInputFrame(state, true);
    // Axis values 32767 and -32768 give 100/7 and -100/7.
    EXPECT_FLOAT_EQ(state.fJoystickX, 100.0f * kSeventh);
    EXPECT_FLOAT_EQ(state.fJoystickY, -100.0f * kSeventh);
    UpdateInputFrame(state, true);   // a held stick gives the same every frame
    EXPECT_FLOAT_EQ(state.fJoystickX, 100.0f * kSeventh);
}

TEST(InputControllers, NothingReachesTheRecordWhenSkipped)
{
    // Three ways to skip a frame, each set on its own fresh world.
    const struct { const char* name; int how; } cases[] = {
        {"left alt held", 0}, {"skip flag", 1}, {"input disabled", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InputTestWorld world(true);
        tInputState state;
        if (c.how == 0) world.Replay().KeyDown(KEY_LEFTALT);
        if (c.how == 1) state.bSkipControllers = 1;
        if (c.how == 2) world.Devices().SetInputDisabled(true);
        world.Replay().KeyDown(KEY_ESCAPE);
        world.Replay().KeyDown(KEY_LEFTSHIFT);
        world.Replay().MoveMouse(7, 7);
        world.Replay().MouseButton(0, true);
        world.Replay().JoystickAxis(0, 32767);
        UpdateInputFrame(state, true);
        EXPECT_TRUE(IsAllClear(state));
        EXPECT_EQ(state.bShiftDown, 0);
        // The skip flag is cleared by the very frame it skipped.
        EXPECT_EQ(state.bSkipControllers, 0);   // for one frame only

        if (c.how == 0) world.Replay().KeyUp(KEY_LEFTALT);
        if (c.how == 2) world.Devices().SetInputDisabled(false);
        UpdateInputFrame(state, true);
        // Escape, held through the skipped frame, now reads as held with no press edge, and the
        // joystick reads again.
        EXPECT_EQ(Triple(state.EscapeKey), "100");
        EXPECT_FLOAT_EQ(state.fJoystickX, 100.0f * kSeventh);
    }
}

TEST(InputControllers, RightAltDoesNotSuppress)
{
    InputTestWorld world;
    tInputState state;
    // Unlike Left Alt in the test above, Right Alt lets the frame through.
    world.Replay().KeyDown(KEY_RIGHTALT);
    world.Replay().KeyDown(KEY_ENTER);
    UpdateInputFrame(state, false);
    EXPECT_EQ(Triple(state.EnterKey), "110");
}

TEST(InputControllers, FrameStepKeepsTheApplicationFlags)
{
    InputTestWorld world;
    tInputState state;
    world.Replay().KeyDown(KEY_RIGHTSHIFT);
    UpdateInputFrame(state, false);
    EXPECT_EQ(state.bShiftDown, 1);
    EXPECT_EQ(state.bActionToggle, 0);   // no controller feeds its action
    world.Replay().KeyUp(KEY_RIGHTSHIFT);
    UpdateInputFrame(state, false);
    EXPECT_EQ(state.bShiftDown, 0);
}

TEST(InputControllers, WithoutManagersTheRecordIsOnlyCleared)
{
    tInputState state;
    state.EscapeKey.down = 1;
    state.fMouseDeltaX = 3.0f;
    state.bSkipControllers = 1;
    // With no managers, the record is still cleared and the skip flag reset; EndInputTick can be
    // called then too.
    UpdateInputFrame(state, false);
    EXPECT_TRUE(IsAllClear(state));
    EXPECT_EQ(state.bSkipControllers, 0);
    EndInputTick();
}

TEST(InputControllers, SeveralKeysOrIntoOneAction)
{
    // Each table in this file ends in a row with a null name; here row 4 holds Space under the
    // name "Jump".
    static const CInputController::tBindingRow table[] = {
        {0, KEY_TAB, "Journal"}, {1, -1, ""}, {2, -1, ""}, {3, -1, ""}, {4, KEY_SPACE, "Jump"},
        {5, -1, ""}, {6, -1, ""}, {7, -1, ""}, {8, KEY_ESCAPE, "Menu"}, {9, -1, nullptr},
    };
    InputTestWorld world(false, false);
    CInputControllerKeyboard named(world.Devices().GetKeyboard(), table);
    // The standard controller over the same keyboard writes into the same record, so both
    // controllers feed the SpaceKey triple.
    CInputControllerKeyboard standard(world.Devices().GetKeyboard());
    named.Init();
    standard.Init();
    // Rebinding by name moves "Jump" from Space to J in the named controller only.
    ASSERT_TRUE(named.SetBinding("Jump", KEY_J));

    tInputState state;
    world.Replay().KeyDown(KEY_SPACE);
    // The controllers are updated directly here, so the devices must be polled by hand first.
    world.Devices().Poll();
    named.Update(state);
    standard.Update(state);
    EXPECT_EQ(Triple(state.SpaceKey), "110");

    world.Replay().KeyUp(KEY_SPACE);
    world.Replay().KeyDown(KEY_J);
    world.Devices().Poll();
    // Cleared by hand, since this frame does not go through UpdateInputFrame.
    state.ClearFrame();
    named.Update(state);
    standard.Update(state);
    EXPECT_EQ(Triple(state.SpaceKey), "111");   // J went down while Space went up
}

TEST(InputControllers, BindingsByName)
{
    static const CInputController::tBindingRow table[] = {
        {0, 0, "Horizontal"}, {1, 4, ""}, {2, -1, nullptr},
    };
    InputTestWorld world(true, false);
    CInputControllerJoystick stick(world.Devices().GetJoystick(), table);
    // Before Init the controller has no bindings, so lookups give -1 and rebinding fails.
    EXPECT_EQ(stick.GetBinding("Horizontal"), -1);          // empty bindings
    EXPECT_FALSE(stick.SetBinding("Horizontal", 8));
    stick.Init();
    EXPECT_EQ(stick.GetBinding("Horizontal"), 0);
    // An empty name never matches, even though row 1 carries one.
    EXPECT_EQ(stick.GetBinding(""), -1);
    EXPECT_EQ(stick.GetBinding("Vertical"), -1);
    EXPECT_FALSE(stick.SetBinding("", 8));
    EXPECT_TRUE(stick.SetBinding("Horizontal", 8));
    // Row 0 now holds 8, and row 1 keeps its code 4.
    EXPECT_EQ(stick.GetBindings(), (std::vector<int>{8, 4}));
    EXPECT_TRUE(stick.Clear());

    // The standard tables name nothing, so nothing can be rebound by name.
    CInputControllerKeyboard keyboard(world.Devices().GetKeyboard());
    keyboard.Init();
    EXPECT_FALSE(keyboard.SetBinding("", KEY_A));
    EXPECT_EQ(keyboard.GetBinding(""), -1);
}

TEST(InputControllers, BadBindingCodesReadNothing)
{
    // The expectations below read these rows as delta X, delta Y, button 0 and button 1; each code
    // points where the mouse has nothing to give.
    static const CInputController::tBindingRow table[] = {
        {0, 400, ""}, {1, -8, ""}, {2, 12 + 8, ""}, {3, 2, ""}, {4, -1, ""}, {5, -1, nullptr},
    };
    InputTestWorld world(false, false);
    CInputControllerMouse mouse(world.Devices().GetMouse(), table);
    mouse.Init();
    world.Replay().MoveMouse(70, 70);
    world.Replay().MouseButton(0, true);
    world.Devices().Poll();
    tInputState state;
    mouse.Update(state);
    EXPECT_EQ(state.fMouseDeltaX, 0.0f);   // past the record
    EXPECT_EQ(state.fMouseDeltaY, 0.0f);   // before it
    EXPECT_EQ(Triple(state.MouseButton0), "000");   // button 8 does not exist
    EXPECT_EQ(Triple(state.MouseButton1), "000");   // byte 2 is no button
}

TEST(InputControllers, ControlsAreReadAndWrittenBySection)
{
    {
        InputTestWorld world;
        tFakeControls controls;
        controls.sections["Keyboard"]["Anything"] = 30;   // names no action of the tables
        CInputControllerManager::tControlsStore store = controls.Store();
        // Configure reads the store, and a name no table knows leaves the default bindings in
        // place.
        CInputControllerManager::Instance().Configure(store);
        EXPECT_EQ(CInputControllerManager::Instance().GetKeyboardController()->GetBindings()[0], KEY_TAB);

        // Release with a store writes one section per controller and then destroys the
        // controllers.
        CInputControllerManager::Instance().Release(&store);
        EXPECT_EQ(CInputControllerManager::Instance().GetKeyboardController(), nullptr);
        const std::set<std::string> expected = {"Keyboard", "Mouse", "Joystick"};
        std::set<std::string> written;
        for (const auto& section : controls.sections) {
            written.insert(section.first);
        }
        EXPECT_EQ(written, expected);
        // The standard tables name nothing, so these sections stay empty.
        EXPECT_TRUE(controls.sections["Mouse"].empty());
        EXPECT_TRUE(controls.sections["Joystick"].empty());
    }

    static const CInputController::tBindingRow table[] = {
        {0, KEY_TAB, "Journal"}, {1, KEY_SPACE, "Jump"}, {2, -1, nullptr},
    };
    InputTestWorld world(false, false);
    CInputControllerKeyboard keyboard(world.Devices().GetKeyboard(), table);
    keyboard.Init();
    tFakeControls controls;
    controls.sections["Keyboard"]["Jump"] = KEY_J;
    tBindingReader reader;
    ASSERT_TRUE(controls.Store().openForReading("Keyboard", reader));
    // LoadBindings looks up each named row, and a name missing from the section keeps its current
    // code.
    keyboard.LoadBindings(reader);
    EXPECT_EQ(keyboard.GetBindings(), (std::vector<int>{KEY_TAB, KEY_J}));   // "Journal" missing: kept

    tFakeControls saved;
    // SaveBindings writes each named row under its name.
    keyboard.SaveBindings(saved.Store().openForWriting("Keyboard"));
    EXPECT_EQ(saved.sections["Keyboard"]["Journal"], static_cast<uint32_t>(KEY_TAB));
    EXPECT_EQ(saved.sections["Keyboard"]["Jump"], static_cast<uint32_t>(KEY_J));
}

TEST(InputControllers, ScriptedRunFillsTheRecordFrameByFrame)
{
    CTempFolder folder;
    // Frame 0 only places the cursor. Frame 1 moves it by 14, 7, clicks the left button and
    // presses Escape. Frame 2 lets Escape go and types "ok".
    const std::string path = folder.WriteFile("run.txt",
        "mouse to 512 384\n"
        "frame\n"
        "mouse move 14 7\n"
        "mouse click left\n"
        "key down Escape\n"
        "frame\n"
        "key up Escape\n"
        "text ok\n");
    std::string error;
    std::unique_ptr<CReplayInput> replay = CreateReplayInput(path, error);
    ASSERT_NE(replay, nullptr) << error;
    CInputDeviceManager::Instance().Init(std::move(replay));
    // There is no InputTestWorld here, so both managers are destroyed by hand at the end.
    CInputControllerManager::Instance().Init();

    // Motion again reads at one seventh, so 14, 7 gives 2, 1. The click and Escape both read
    // "110", then "001".
    const struct { float fDeltaX, fDeltaY; const char* left; const char* escape; } expected[] = {
        {0.0f, 0.0f, "000", "000"},
        {2.0f, 1.0f, "110", "110"},
        {0.0f, 0.0f, "001", "001"},
    };
    tInputState state;
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        UpdateInputFrame(state, false);
        EXPECT_FLOAT_EQ(state.fMouseDeltaX, expected[frame].fDeltaX);
        EXPECT_FLOAT_EQ(state.fMouseDeltaY, expected[frame].fDeltaY);
        EXPECT_EQ(Triple(state.MouseButton0), expected[frame].left);
        EXPECT_EQ(Triple(state.EscapeKey), expected[frame].escape);
        EXPECT_EQ(CInputDeviceManager::Instance().GetKeyboard()->GetTypedText(), frame == 2 ? u"ok" : u"");
        EndInputTick();
    }
    int x = 0, y = 0;
    ASSERT_TRUE(CInputDeviceManager::Instance().GetMouse()->GetCursorPosition(x, y));
    // The cursor ends at the starting 512, 384 plus the 14, 7 move.
    EXPECT_EQ(x, 526);
    EXPECT_EQ(y, 391);

    CInputControllerManager::DestroyInstance();
    CInputDeviceManager::DestroyInstance();
}

TEST(InputControllers, FollowTheDevicesWhenTheDeviceManagerIsMadeAgain)
{
    CInputDeviceManager::Instance().Init(std::unique_ptr<CReplayInput>(new CReplayInput()));
    CInputControllerManager::Instance().Init();
    // The controllers outlive the devices they were made over.
    CInputDeviceManager::DestroyInstance();

    tInputState state;
    UpdateInputFrame(state, false);   // no devices: nothing to read, nothing dangling
    EXPECT_TRUE(IsAllClear(state));

    std::unique_ptr<CReplayInput> replay(new CReplayInput());
    replay->KeyDown(KEY_TAB);
    // The controllers pick up a new device manager without being initialised again, so Tab reads
    // pressed at once.
    CInputDeviceManager::Instance().Init(std::move(replay));
    UpdateInputFrame(state, false);
    EXPECT_EQ(Triple(state.TabKey), "110");

    CInputControllerManager::DestroyInstance();
    CInputDeviceManager::DestroyInstance();
}
