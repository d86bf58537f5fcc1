/*
 * Tests the input devices that CInputDeviceManager polls from a replayable input source. Each Poll
 * turns the source's gathered events into per-frame state: a key or button is down while held,
 * pressed only on the poll where it went down, and released only on the poll where it came up.
 * Typed text and the key-message flag build up across polls until EndInputTick clears them. The
 * tests also cover disabling input, a missing joystick or source, device names and their
 * translated display forms, and the static Current() registration of the live devices.
 */
#include <gtest/gtest.h>

#include "engine/input/InputFrame.h"
#include "engine/platform/input/KeyCodes.h"
#include "tests/engine/input/InputTestWorld.h"
#include "tests/support/CLogCapture.h"

namespace {

// One frame's view of a key or button: held, newly pressed and newly released, compared as a whole
// so that a failure prints all three.
struct tTriple
{
    bool bDown, bPressed, bReleased;
    bool operator==(const tTriple& o) const
    {
        return bDown == o.bDown && bPressed == o.bPressed && bReleased == o.bReleased;
    }
};

// Lets gtest print a mismatching triple as {down,pressed,released}.
std::ostream& operator<<(std::ostream& out, const tTriple& t)
{
    return out << "{" << t.bDown << "," << t.bPressed << "," << t.bReleased << "}";
}

tTriple KeyTriple(const CInputDeviceKeyboard& keyboard, int code)
{
    return {keyboard.IsKeyDown(code), keyboard.IsKeyPressed(code), keyboard.IsKeyReleased(code)};
}

tTriple ButtonTriple(const CInputDeviceMouse& mouse, int index)
{
    return {mouse.IsButtonDown(index), mouse.IsButtonPressed(index), mouse.IsButtonReleased(index)};
}

// A source whose key names are whatever the test says.
class CNamedKeysInput : public CReplayInput
{
public:
    // Fixed names drive the name checks: "Twenty-one bytes long" is 21 bytes and "Twenty bytes
    // exactly" is 20, which puts the length limit between them; any other code gets an empty name.
    std::string GetKeyName(int code) const override
    {
        switch (code) {
        case KEY_A: return "A";
        case KEY_B: return "Twenty-one bytes long";
        case KEY_C: return "Twenty bytes exactly";
        case KEY_D: return "What?";
        default:    return std::string();
        }
    }
};

}  // namespace

TEST(InputDevices, KeyHeldOverThreeFramesIsPressedOnceAndReleasedOnce)
{
    InputTestWorld world;
    CReplayInput& replay = world.Replay();
    const tTriple expected[] = {
        {true, true, false}, {true, false, false}, {true, false, false}, {false, false, true}, {false, false, false}};
    replay.KeyDown(KEY_ESCAPE);
    replay.MouseButton(0, true);
    for (int frame = 0; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        if (frame == 3) {
            replay.KeyUp(KEY_ESCAPE);
            replay.MouseButton(0, false);
        }
        // The keyboard key and the mouse button must follow the same sequence.
        world.Devices().Poll();
        EXPECT_EQ(KeyTriple(world.Keyboard(), KEY_ESCAPE), expected[frame]);
        EXPECT_EQ(ButtonTriple(world.Mouse(), 0), expected[frame]);
    }
}

TEST(InputDevices, FocusLossReportsOneReleaseForEveryHeldKey)
{
    InputTestWorld world;
    world.Replay().KeyDown(KEY_LEFTSHIFT);
    world.Replay().KeyDown(KEY_W);
    world.Replay().MouseButton(1, true);
    world.Devices().Poll();

    // Losing focus while keys are held must release them; otherwise they would stay down with no
    // key-up ever arriving.
    world.Replay().Focus(false);
    world.Devices().Poll();
    EXPECT_EQ(KeyTriple(world.Keyboard(), KEY_LEFTSHIFT), (tTriple{false, false, true}));
    EXPECT_EQ(KeyTriple(world.Keyboard(), KEY_W), (tTriple{false, false, true}));
    EXPECT_EQ(ButtonTriple(world.Mouse(), 1), (tTriple{false, false, true}));

    // The release is reported for one poll only.
    world.Devices().Poll();
    EXPECT_EQ(KeyTriple(world.Keyboard(), KEY_W), (tTriple{false, false, false}));
}

TEST(InputDevices, ClearKeyPressConsumesThePressForTheRestOfTheFrame)
{
    InputTestWorld world;
    world.Replay().KeyDown(KEY_SPACE);
    world.Devices().Poll();
    CInputDeviceKeyboard& keyboard = world.Keyboard();
    ASSERT_TRUE(keyboard.IsKeyPressed(KEY_SPACE));
    EXPECT_EQ(keyboard.GetFirstPressedKey(), KEY_SPACE);
    // Only the press flag is consumed, so a second reader in the same frame does not act on the
    // same press; the key stays down but no longer counts as first pressed.
    keyboard.ClearKeyPress(KEY_SPACE);
    EXPECT_FALSE(keyboard.IsKeyPressed(KEY_SPACE));
    EXPECT_TRUE(keyboard.IsKeyDown(KEY_SPACE));
    EXPECT_EQ(keyboard.GetFirstPressedKey(), -1);
}

TEST(InputDevices, FirstPressedCodesUseBytePositions)
{
    InputTestWorld world(true);
    world.Replay().KeyDown(KEY_M);
    world.Replay().KeyDown(KEY_B);
    world.Replay().MouseButton(2, true);
    world.Replay().MouseButton(1, true);
    world.Replay().JoystickButton(5, true);
    world.Devices().Poll();
    // Both keys are pressed on the same poll, and the expected KEY_B, pressed second, shows that
    // the lowest code wins, not the first event. Mouse button 1 reads as code 13 and joystick
    // button 5 as 53, so mouse codes start at 12 and joystick codes at 48, as the display names
    // below also show.
    EXPECT_EQ(world.Keyboard().GetFirstPressedCode(), KEY_B);
    EXPECT_EQ(world.Mouse().GetFirstPressedCode(), 13);
    EXPECT_EQ(world.Joystick().GetFirstPressedCode(), 53);
    // With the buttons still held, the next poll has no fresh press, so both return -1.
    world.Devices().Poll();
    EXPECT_EQ(world.Mouse().GetFirstPressedCode(), -1);
    EXPECT_EQ(world.Joystick().GetFirstPressedCode(), -1);
}

TEST(InputDevices, TypedTextCollectsUntilTheTickEnds)
{
    InputTestWorld world;
    world.Replay().TypeText("ab");
    world.Devices().Poll();
    world.Replay().TypeText("\xF0\x9D\x84\x9E");   // U+1D11E
    world.Replay().KeyDown(KEY_BACKSPACE);
    // Text typed before the first poll is still there after the second poll, because the buffer
    // grows until the tick ends.
    world.Devices().Poll();
    // The four-byte UTF-8 character becomes a UTF-16 surrogate pair, and the backspace key adds
    // its control character 8 to the text.
    EXPECT_EQ(world.Keyboard().GetTypedText(), (std::u16string{u'a', u'b', 0xD834, 0xDD1E, 8}));
    EXPECT_TRUE(world.Keyboard().IsKeyMessageSeen());
    EXPECT_TRUE(world.Devices().IsAnyInputActive());

    // EndInputTick clears the typed text, the key-message flag and the activity flag together.
    EndInputTick();
    EXPECT_TRUE(world.Keyboard().GetTypedText().empty());
    EXPECT_FALSE(world.Keyboard().IsKeyMessageSeen());
    EXPECT_FALSE(world.Devices().IsAnyInputActive());
}

TEST(InputDevices, InputDisabledAnswersFalseEverywhere)
{
    InputTestWorld world(true);
    world.Replay().KeyDown(KEY_ESCAPE);
    world.Replay().MouseButton(0, true);
    world.Replay().JoystickButton(0, true);
    world.Devices().Poll();
    // Disabling is applied when the devices are queried: every answer reads false, but the polled
    // state is kept.
    world.Devices().SetInputDisabled(true);
    EXPECT_FALSE(world.Keyboard().IsKeyDown(KEY_ESCAPE));
    EXPECT_FALSE(world.Keyboard().IsKeyPressed(KEY_ESCAPE));
    EXPECT_FALSE(world.Mouse().IsButtonDown(0));
    EXPECT_FALSE(world.Mouse().IsButtonPressed(0));
    EXPECT_FALSE(world.Joystick().IsButtonPressed(0));
    EXPECT_EQ(world.Keyboard().GetFirstPressedCode(), -1);
    EXPECT_FALSE(world.Devices().IsAnyInputActive());

    // Re-enabling in the same frame brings back the press that was polled before.
    world.Devices().SetInputDisabled(false);
    EXPECT_TRUE(world.Keyboard().IsKeyPressed(KEY_ESCAPE));
    EXPECT_TRUE(world.Mouse().IsButtonPressed(0));
}

TEST(InputDevices, NoJoystickReadsIdleAndTheRestWorks)
{
    CLogCapture log;
    InputTestWorld world(false);
    world.Replay().JoystickButton(0, true);   // a joystick that is not there
    world.Replay().KeyDown(KEY_TAB);
    // With no joystick, the source's joystick events are dropped while the keyboard still works;
    // the axis reads 0 and the object name is empty.
    world.Devices().Poll();
    EXPECT_FALSE(world.Joystick().HasDevice());
    EXPECT_FALSE(world.Joystick().IsButtonDown(0));
    EXPECT_EQ(world.Joystick().GetCurrentState().aiAxes[0], 0);
    EXPECT_TRUE(world.Keyboard().IsKeyPressed(KEY_TAB));
    EXPECT_EQ(world.Joystick().GetObjectName(0), "");
}

TEST(InputDevices, WithoutASourceEveryDeviceIsIdle)
{
    CLogCapture log;
    // Init with no source returns a negative value but still builds devices, which answer as idle
    // and log "no input source".
    EXPECT_LT(CInputDeviceManager::Instance().Init(nullptr), 0);
    CInputDeviceManager& devices = CInputDeviceManager::Instance();
    devices.Poll();
    EXPECT_FALSE(devices.GetKeyboard()->HasDevice());
    EXPECT_FALSE(devices.GetKeyboard()->IsKeyDown(KEY_ESCAPE));
    EXPECT_FALSE(devices.IsAnyInputActive());
    EXPECT_TRUE(log.Contains("no input source"));
    // DestroyInstance resets the singleton so that later tests start clean.
    CInputDeviceManager::DestroyInstance();
}

TEST(InputDevices, KeyNamesFallBackWhenTooLongOrQuestionable)
{
    std::unique_ptr<CNamedKeysInput> source(new CNamedKeysInput());
    CInputDeviceManager::Instance().Init(std::move(source));
    const CInputDeviceKeyboard& keyboard = *CInputDeviceManager::Instance().GetKeyboard();
    // Names longer than 20 bytes, a name such as "What?", and codes with no name all fall back to
    // "Key " followed by the number; code 300 falls back the same way. For keyboard keys the
    // object name and the display name agree.
    const struct { int code; const char* expected; } cases[] = {
        {KEY_A, "A"},
        {KEY_B, "Key 48"},
        {KEY_C, "Twenty bytes exactly"},
        {KEY_D, "Key 32"},
        {KEY_E, "Key 18"},     // the source knows no name
        {300, "Key 300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(keyboard.GetObjectName(c.code), c.expected);
        EXPECT_EQ(keyboard.GetDisplayName(c.code), c.expected);
    }
    CInputDeviceManager::DestroyInstance();
}

TEST(InputDevices, ButtonDisplayNamesNeverFormatTheTranslation)
{
    InputTestWorld world(true);
    // Button display names count from one: mouse code 13 is "Button 2" and joystick code 48 is
    // "Button 1".
    EXPECT_EQ(world.Mouse().GetDisplayName(13), "Button 2");
    EXPECT_EQ(world.Joystick().GetDisplayName(48), "Button 1");
    EXPECT_EQ(world.Mouse().GetObjectName(0), "Left Button");

    // The translated pattern for "Button %d" is never handed to a formatter. Only the one %d is
    // replaced by the button number, so any other conversion stays as literal text, and a pattern
    // without %d gets the number appended after a space.
    const struct { const char* translation; const char* expected; } cases[] = {
        {"Taste %d", "Taste 2"},
        {"%s%n%d %x", "%s%n2 %x"},       // only the one number is put in, nothing else is read
        {"Knopf", "Knopf 2"},            // a translation that lost the number keeps it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.translation);
        const std::string translation = c.translation;
        // The translator maps only "Button %d" and returns every other text unchanged.
        world.Devices().SetTranslator([translation](const std::string& text) {
            return text == "Button %d" ? translation : text;
        });
        EXPECT_EQ(world.Mouse().GetDisplayName(13), c.expected);
    }
}

TEST(InputDevices, DevicesRegisterAsTheLiveInstance)
{
    {
        InputTestWorld world;
        EXPECT_EQ(CInputDeviceKeyboard::Current(), &world.Keyboard());
        EXPECT_EQ(CInputDeviceMouse::Current(), &world.Mouse());
        EXPECT_EQ(CInputDeviceJoystick::Current(), &world.Joystick());
    }
    // Destroying the world unregisters the devices, so Current() goes back to null.
    EXPECT_EQ(CInputDeviceKeyboard::Current(), nullptr);
    EXPECT_EQ(CInputDeviceMouse::Current(), nullptr);
}

TEST(InputDevices, CursorPositionComesFromTheSource)
{
    InputTestWorld world;
    int x = 0, y = 0;
    // No position is known until the source has reported a move.
    EXPECT_FALSE(world.Mouse().GetCursorPosition(x, y));
    world.Replay().MoveMouseTo(400, 300);
    world.Devices().Poll();
    ASSERT_TRUE(world.Mouse().GetCursorPosition(x, y));
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);
}
