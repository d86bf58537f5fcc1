/*
 * Tests CReplayInput, an input source fed by direct calls or by a text script and read one frame
 * at a time. Calls such as KeyDown, MoveMouse and TypeText queue events. Update turns the queue
 * into the state that ReadKeyboard, ReadMouse and ReadJoystick then report. Typed text waits until
 * TakeTypedText drains it. A script lists the same events, with frame and wait ending frames, and
 * is checked as a whole before any of it is kept. ScaleJoystickAxis, ReadStateInt32 and the fixed
 * numbers and names of the key codes are also checked.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/input/CReplayInput.h"
#include "engine/platform/input/KeyCodes.h"
#include "tests/support/CTempFolder.h"

namespace {

// Also false whenever ReadKeyboard fails, as it does while focus is lost.
bool KeyHeld(const CReplayInput& input, int code)
{
    tKeyboardState state;
    return input.ReadKeyboard(state) && state.abKeys[code] == INPUT_HELD;
}

// Hands over the text gathered so far; a second call gets only what arrived after the first.
std::u16string Typed(CReplayInput& input)
{
    std::u16string text;
    input.TakeTypedText(text);
    return text;
}

}  // namespace

TEST(ReplayInput, TapWithinOneFrameIsHeldThenReleased)
{
    CReplayInput input;
    // A press and release between two Updates still shows as held for one frame, so a quick tap is
    // not lost.
    input.KeyDown(KEY_SPACE);
    input.KeyUp(KEY_SPACE);
    input.MouseButton(1, true);
    input.MouseButton(1, false);
    input.Update();
    EXPECT_TRUE(KeyHeld(input, KEY_SPACE));
    tMouseState mouse;
    ASSERT_TRUE(input.ReadMouse(mouse));
    EXPECT_EQ(mouse.abButtons[1], INPUT_HELD);

    // The next frame applies the queued release.
    input.Update();
    EXPECT_FALSE(KeyHeld(input, KEY_SPACE));
    ASSERT_TRUE(input.ReadMouse(mouse));
    EXPECT_EQ(mouse.abButtons[1], 0);
}

TEST(ReplayInput, MouseMotionAddsUpPerFrameAndResets)
{
    CReplayInput input;
    // Places the cursor without adding to the per-frame motion.
    input.MoveMouseTo(100, 50);
    input.Update();
    input.MoveMouse(3, -2);
    input.MoveMouse(4, 1);
    input.Wheel(-1);
    // Deltas add up within a frame: x is 3 + 4 = 7 and y is −2 + 1 = −1. One wheel step counts as
    // −120.
    input.Update();
    tMouseState mouse;
    ASSERT_TRUE(input.ReadMouse(mouse));
    EXPECT_EQ(mouse.iX, 7);
    EXPECT_EQ(mouse.iY, -1);
    EXPECT_EQ(mouse.iZ, -120);
    int x = 0, y = 0;
    // The cursor moves by the same deltas: 100 + 7 and 50 − 1.
    ASSERT_TRUE(input.GetCursorPosition(x, y));
    EXPECT_EQ(x, 107);
    EXPECT_EQ(y, 49);

    // A frame without motion reports zero deltas again.
    input.Update();
    ASSERT_TRUE(input.ReadMouse(mouse));
    EXPECT_EQ(mouse.iX, 0);
    EXPECT_EQ(mouse.iY, 0);
    EXPECT_EQ(mouse.iZ, 0);
}

TEST(ReplayInput, TypedTextKeepsSurrogatePairsAndBackspaceOrder)
{
    CReplayInput input;
    input.TypeText("a\xC3\xA9");               // a, e acute
    // The backspace press and its repeat each add code 8 at their own place between the pieces of
    // typed text.
    input.KeyDown(KEY_BACKSPACE);
    input.KeyRepeat(KEY_BACKSPACE);
    input.TypeText("\xF0\x9F\x99\x82");        // U+1F642, two units
    input.Update();
    // U+1F642 lies above the 16-bit range and becomes the surrogate pair D83D DE42.
    EXPECT_EQ(Typed(input), (std::u16string{u'a', 0x00E9, 8, 8, 0xD83D, 0xDE42}));
    // Reading the key-down flag clears it.
    EXPECT_TRUE(input.TakeKeyDownSeen());
    EXPECT_FALSE(input.TakeKeyDownSeen());
    EXPECT_EQ(Typed(input), u"");
}

TEST(ReplayInput, InvalidUtf8DropsOnlyTheBadBytes)
{
    // Each bad sequence is dropped whole and decoding continues at the next valid byte. The
    // overlong form, the encoded surrogate, the cut-off tail and the value past U+10FFFF all
    // vanish.
    const struct { const char* name; std::string utf8; std::u16string expected; } cases[] = {
        {"stray continuation", "a\x80" "b", u"ab"},
        {"overlong slash", "\xC0\xAF" "c", u"c"},
        {"encoded surrogate", "\xED\xA0\x80" "d", u"d"},
        {"cut at the end", "e\xE2\x82", u"e"},
        {"above U+10FFFF", "\xF4\x90\x80\x80" "f", u"f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CReplayInput input;
        input.TypeText(c.utf8);
        input.Update();
        EXPECT_EQ(Typed(input), c.expected);
    }
}

TEST(ReplayInput, FocusLossReleasesHeldKeysAndIgnoresInputUntilBack)
{
    CReplayInput input;
    input.KeyDown(KEY_ESCAPE);
    input.MouseButton(0, true);
    input.Update();
    ASSERT_TRUE(KeyHeld(input, KEY_ESCAPE));

    input.Focus(false);
    input.KeyDown(KEY_TAB);
    input.TypeText("x");
    input.Update();
    tKeyboardState keys;
    // While unfocused every read fails, and any text typed in that time is dropped.
    EXPECT_FALSE(input.ReadKeyboard(keys));
    tMouseState mouse;
    EXPECT_FALSE(input.ReadMouse(mouse));
    EXPECT_EQ(Typed(input), u"");

    input.Focus(true);
    input.Update();
    EXPECT_FALSE(KeyHeld(input, KEY_ESCAPE));   // not held again after the focus returns
    // Tab was pressed while unfocused, and it is ignored rather than kept for later.
    EXPECT_FALSE(KeyHeld(input, KEY_TAB));
}

TEST(ReplayInput, JoystickAxesScaleWithDeadZoneAndSaturation)
{
    // The dead zone is 15% of 32767 (≈ 4915) and full scale starts at 80% (≈ 26214), with a linear
    // range between them. 15565 lies halfway along that range and gives 50.
    const struct { int raw; int32_t expected; } cases[] = {
        {0, 0},       {4915, 0},      {-4915, 0},         // inside 15%
        {32767, 100}, {-32768, -100}, {26214, 100},       // 80% and beyond
        {15565, 50},  {-15565, -50},                      // halfway between 15% and 80%
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(ScaleJoystickAxis(c.raw), c.expected);
    }

    CReplayInput without;
    without.Update();
    tJoystickState stick;
    EXPECT_FALSE(without.HasJoystick());
    EXPECT_FALSE(without.ReadJoystick(stick));

    // Passing true gives the input a joystick; without it HasJoystick is false.
    CReplayInput with(true);
    with.JoystickAxis(0, 32767);
    with.JoystickAxis(1, -16384);
    with.JoystickButton(3, true);
    with.JoystickPov(0, 9000);
    with.Update();
    ASSERT_TRUE(with.ReadJoystick(stick));
    EXPECT_EQ(stick.aiAxes[0], 100);
    // For −16384: (16384 − 4915) / (26214 − 4915) × 100 ≈ 53.8, which rounds to −54.
    EXPECT_EQ(stick.aiAxes[1], -54);
    EXPECT_EQ(stick.abButtons[3], INPUT_HELD);
    EXPECT_EQ(stick.adwPov[0], 9000u);
    // A POV that was never set reads as centred.
    EXPECT_EQ(stick.adwPov[1], JOYSTICK_POV_CENTRED);
}

TEST(ReplayInput, StateRecordsReadAxesByBytePosition)
{
    tMouseState mouse = {};
    mouse.iX = -5;
    mouse.iY = 9;
    int32_t value = 0;
    EXPECT_TRUE(ReadStateInt32(&mouse, sizeof(mouse), 0, value));
    EXPECT_EQ(value, -5);
    // The offset is rounded down to a 4-byte boundary, so 6 reads the word at 4, which is iY.
    EXPECT_TRUE(ReadStateInt32(&mouse, sizeof(mouse), 6, value));   // rounded down to 4
    EXPECT_EQ(value, 9);
    EXPECT_TRUE(ReadStateInt32(&mouse, sizeof(mouse), 16, value));  // the last whole word
    // The whole word must fit inside the given size. Offset 20 runs past it, and −1 is refused
    // outright.
    EXPECT_FALSE(ReadStateInt32(&mouse, sizeof(mouse), 20, value));
    EXPECT_FALSE(ReadStateInt32(&mouse, sizeof(mouse), -1, value));
}

TEST(ReplayInput, ScriptPlaysFrameByFrame)
{
    CReplayInput input;
    std::string error;
    // "frame" ends frame 0, and "key tap" presses and releases within that frame. The click is
    // pressed in frame 1 and released in frame 2. "wait 2" lets frames 1 and 2 pass, so "key down
    // 0x2A" (42, which is KEY_LEFTSHIFT) lands in frame 3.
    ASSERT_TRUE(input.LoadScript(
        "# open the menu\n"
        "key tap Escape\n"
        "mouse to 10 20\n"
        "frame\n"
        "mouse click left\n"
        "text h\xC3\xA9\n"
        "wait 2\n"
        "key down 0x2A\n",
        error)) << error;
    EXPECT_FALSE(input.HasJoystick());

    input.Update();   // frame 0
    EXPECT_TRUE(KeyHeld(input, KEY_ESCAPE));
    int x = 0, y = 0;
    ASSERT_TRUE(input.GetCursorPosition(x, y));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);

    input.Update();   // frame 1
    EXPECT_FALSE(KeyHeld(input, KEY_ESCAPE));
    tMouseState mouse;
    ASSERT_TRUE(input.ReadMouse(mouse));
    EXPECT_EQ(mouse.abButtons[0], INPUT_HELD);
    EXPECT_EQ(Typed(input), u"h\u00E9");

    input.Update();   // frame 2: the click's release
    ASSERT_TRUE(input.ReadMouse(mouse));
    EXPECT_EQ(mouse.abButtons[0], 0);
    EXPECT_FALSE(KeyHeld(input, KEY_LEFTSHIFT));
    EXPECT_FALSE(input.IsScriptFinished());

    input.Update();   // frame 3
    EXPECT_TRUE(KeyHeld(input, KEY_LEFTSHIFT));
    // The script counts as finished once its last line has been played.
    EXPECT_TRUE(input.IsScriptFinished());
}

TEST(ReplayInput, BadScriptLinesAreRefusedWhole)
{
    // Each line is wrong in a different way: an unknown verb or key name, key number 256, missing
    // or bad arguments, an axis value out of range, a zero wait, or an empty text.
    const char* const scripts[] = {
        "key press Escape",        // unknown verb
        "key down NoSuchKey",
        "key down 256",
        "mouse move 1",
        "mouse down fourth",
        "joy axis 9 0",
        "joy axis 0 40000",
        "wait 0",
        "text",
        "focus maybe",
        "jump",
    };
    for (const char* line : scripts) {
        SCOPED_TRACE(line);
        CReplayInput input;
        std::string error;
        EXPECT_FALSE(input.LoadScript(std::string("key down Space\nframe\n") + line + "\n", error));
        // The error names the third line, the one after the two good lines.
        EXPECT_NE(error.find("line 3"), std::string::npos) << error;
        input.Update();
        EXPECT_FALSE(KeyHeld(input, KEY_SPACE));   // nothing of the script was kept
    }
}

TEST(ReplayInput, ScriptFiles)
{
    CTempFolder folder;
    std::string error;
    // A missing file gives nullptr and a message.
    EXPECT_EQ(CreateReplayInput(folder.Path() + "/missing.txt", error), nullptr);
    EXPECT_FALSE(error.empty());

    const std::string path = folder.WriteFile("joy.txt", "joy button 0 down\n");
    std::unique_ptr<CReplayInput> input = CreateReplayInput(path, error);
    ASSERT_NE(input, nullptr) << error;
    // A script containing a joy line gets a joystick.
    EXPECT_TRUE(input->HasJoystick());
}

TEST(KeyCodes, NamesRoundTripAndKeepTheirNumbers)
{
    // The codes keep fixed numbers; for example, KEY_RIGHTALT is KEY_LEFTALT + 0x80.
    EXPECT_EQ(KEY_ESCAPE, 1);
    EXPECT_EQ(KEY_TAB, 15);
    EXPECT_EQ(KEY_ENTER, 28);
    EXPECT_EQ(KEY_LEFTSHIFT, 42);
    EXPECT_EQ(KEY_RIGHTSHIFT, 54);
    EXPECT_EQ(KEY_KP_MULTIPLY, 55);
    EXPECT_EQ(KEY_SPACE, 57);
    EXPECT_EQ(KEY_RIGHTCTRL, 157);
    EXPECT_EQ(KEY_PAUSE, 197);
    EXPECT_EQ(KEY_LEFTALT, 0x38);
    EXPECT_EQ(KEY_RIGHTALT, 0xB8);
    // Every code that has a name must be found again from that name. Codes without a name are
    // skipped.
    for (int code = 0; code < KEY_CODE_COUNT; ++code) {
        const char* name = GetKeyCodeName(code);
        if (name != nullptr) {
            SCOPED_TRACE(name);
            EXPECT_EQ(FindKeyCodeByName(name), code);
        }
    }
    // Lookup accepts more than the exact name: "left SHIFT" still finds KEY_LEFTSHIFT.
    EXPECT_EQ(FindKeyCodeByName("left SHIFT"), KEY_LEFTSHIFT);
    // Code 0 has no name.
    EXPECT_EQ(GetKeyCodeName(0), nullptr);
}
