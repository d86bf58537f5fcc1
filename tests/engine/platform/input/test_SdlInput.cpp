/*
 * Drives the SDL-backed input source through SDL's own event queue. Each helper builds a zeroed
 * SDL_Event and pushes it, and the next Update call drains the queue into the keyboard, mouse,
 * text and joystick state that the Read and Take methods hand back. SetUp starts only SDL's event
 * subsystem, and Create must run before any call on m_input. TearDown drops the source before
 * SDL_Quit so that it never outlives SDL. The joystick tests start SDL's joystick subsystem
 * themselves and skip when a real device is attached, so the virtual stick they add is the only
 * one.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "engine/platform/input/CPlatformInput.h"
#include "engine/platform/input/KeyCodes.h"

namespace {

// The SDL source fed with synthetic events, as the window's event queue
// would carry them. No window is needed: the source only watches the queue.
class SdlInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Lets joystick events through while no window of this program has focus, as here no
        // window exists at all; the virtual stick's changes depend on this.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    void TearDown() override
    {
        // The source is released first so that whatever it holds from SDL is closed while SDL is
        // still running.
        m_input.reset();
        SDL_Quit();
    }
    void Create()
    {
        std::string error;
        // A null result fails the test and prints the text that CreateSdlInput put in error.
        m_input = CreateSdlInput(error);
        ASSERT_NE(m_input, nullptr) << error;
    }
    static void Key(SDL_Scancode scancode, bool bDown, bool bRepeat = false)
    {
        SDL_Event event = {};
        event.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
        // A repeated key-down is a separate event from the first press; the text test expects it
        // to type again.
        event.key.repeat = bRepeat ? 1 : 0;
        event.key.keysym.scancode = scancode;
        SDL_PushEvent(&event);
    }
    static void Button(uint8_t button, bool bDown)
    {
        SDL_Event event = {};
        event.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = button;
        event.button.state = bDown ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
    }
    static void Text(const char* bytes, size_t size)
    {
        SDL_Event event = {};
        event.type = SDL_TEXTINPUT;
        // Copies size bytes raw, so callers count the terminator in size themselves, or fill the
        // whole array to leave it unterminated.
        std::memcpy(event.text.text, bytes, size);
        SDL_PushEvent(&event);
    }
    static void Focus(bool bGained)
    {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.event = bGained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        SDL_PushEvent(&event);
    }
    bool KeyHeld(int code) const
    {
        tKeyboardState state;
        // A false ReadKeyboard, as while focus is lost, counts as not held.
        return m_input->ReadKeyboard(state) && state.abKeys[code] == INPUT_HELD;
    }
    std::u16string Typed()
    {
        std::u16string text;
        m_input->TakeTypedText(text);
        return text;
    }

    std::unique_ptr<CPlatformInput> m_input;
};

TEST_F(SdlInput, ScancodesBecomeKeyCodes)
{
    Create();
    const struct { SDL_Scancode scancode; int code; } cases[] = {
        {SDL_SCANCODE_ESCAPE, KEY_ESCAPE},   {SDL_SCANCODE_TAB, KEY_TAB},
        {SDL_SCANCODE_RETURN, KEY_ENTER},    {SDL_SCANCODE_LSHIFT, KEY_LEFTSHIFT},
        {SDL_SCANCODE_RSHIFT, KEY_RIGHTSHIFT}, {SDL_SCANCODE_SPACE, KEY_SPACE},
        {SDL_SCANCODE_PAUSE, KEY_PAUSE},     {SDL_SCANCODE_RCTRL, KEY_RIGHTCTRL},
        {SDL_SCANCODE_KP_MULTIPLY, KEY_KP_MULTIPLY}, {SDL_SCANCODE_LALT, KEY_LEFTALT},
        {SDL_SCANCODE_A, KEY_A},             {SDL_SCANCODE_KP_ENTER, KEY_KP_ENTER},
        {SDL_SCANCODE_UP, KEY_UP},           {SDL_SCANCODE_DELETE, KEY_DELETE},
    };
    // Each key goes down and then up, with an Update after each, so a code that stayed held from
    // an earlier case would fail here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Key(c.scancode, true);
        m_input->Update();
        EXPECT_TRUE(KeyHeld(c.code));
        Key(c.scancode, false);
        m_input->Update();
        EXPECT_FALSE(KeyHeld(c.code));
    }
    EXPECT_EQ(m_input->GetKeyName(KEY_ESCAPE), "Escape");
    EXPECT_EQ(m_input->GetKeyName(KEY_A), "A");
}

TEST_F(SdlInput, MouseButtonsAreNumberedLeftRightMiddle)
{
    Create();
    // SDL numbers the buttons left, middle, right; the source is expected to put right at index 1
    // and middle at index 2, leaving left at index 0 unpressed.
    Button(SDL_BUTTON_RIGHT, true);
    Button(SDL_BUTTON_MIDDLE, true);
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 400;
    motion.motion.y = 300;
    motion.motion.xrel = 7;
    motion.motion.yrel = -3;
    SDL_PushEvent(&motion);
    m_input->Update();

    tMouseState mouse;
    ASSERT_TRUE(m_input->ReadMouse(mouse));
    EXPECT_EQ(mouse.abButtons[0], 0);
    EXPECT_EQ(mouse.abButtons[1], INPUT_HELD);
    EXPECT_EQ(mouse.abButtons[2], INPUT_HELD);
    // iX and iY carry the relative motion (7, -3), while GetCursorPosition reports the absolute
    // position (400, 300) of the same event.
    EXPECT_EQ(mouse.iX, 7);
    EXPECT_EQ(mouse.iY, -3);
    int x = 0, y = 0;
    ASSERT_TRUE(m_input->GetCursorPosition(x, y));
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);
}

TEST_F(SdlInput, TextEventsAndBackspaceBecomeUtf16)
{
    Create();
    Text("\xF0\x9F\x99\x82", 5);              // U+1F642 with its zero byte
    Key(SDL_SCANCODE_BACKSPACE, true);
    // Both Backspace events, the first press and the auto-repeat, are expected to appear as code 8
    // in the typed text.
    Key(SDL_SCANCODE_BACKSPACE, true, true);   // auto-repeat types again
    // Four bytes including the terminator; the expected result drops the middle byte and keeps x
    // and y.
    Text("x\xFFy", 4);
    char unterminated[sizeof(SDL_TextInputEvent::text)];
    std::memset(unterminated, 'z', sizeof(unterminated));
    // The array is filled to its last byte with no terminator, and every byte is expected back, so
    // reading must stop at the array's size.
    Text(unterminated, sizeof(unterminated));
    m_input->Update();

    std::u16string expected = {0xD83D, 0xDE42, 8, 8, u'x', u'y'};
    expected.append(sizeof(unterminated), u'z');
    EXPECT_EQ(Typed(), expected);
    // The Backspace presses also record that a key went down since this flag was last taken.
    EXPECT_TRUE(m_input->TakeKeyDownSeen());
}

TEST_F(SdlInput, FocusLossReleasesHeldKeys)
{
    Create();
    Key(SDL_SCANCODE_ESCAPE, true);
    m_input->Update();
    ASSERT_TRUE(KeyHeld(KEY_ESCAPE));

    // While focus is lost ReadKeyboard returns false. After focus returns, Escape is no longer
    // held even though no key-up was pushed, so the loss itself released it.
    Focus(false);
    m_input->Update();
    tKeyboardState keys;
    EXPECT_FALSE(m_input->ReadKeyboard(keys));

    Focus(true);
    m_input->Update();
    EXPECT_FALSE(KeyHeld(KEY_ESCAPE));
}

TEST_F(SdlInput, NoJoystickMeansNoneForTheRun)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    if (SDL_NumJoysticks() > 0) {
        GTEST_SKIP() << "a joystick is attached to this machine";
    }
    Create();
    m_input->Update();
    tJoystickState stick;
    EXPECT_FALSE(m_input->HasJoystick());
    EXPECT_FALSE(m_input->ReadJoystick(stick));
}

TEST_F(SdlInput, FirstJoystickIsReadScaled)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    if (SDL_NumJoysticks() > 0) {
        GTEST_SKIP() << "a joystick is attached to this machine";
    }
    // A virtual game controller with 2 axes, 4 buttons and 1 hat; with no real stick attached it
    // takes index 0. It is opened before Create so the source finds it when it is created.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 1);
    ASSERT_EQ(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    Create();
    ASSERT_TRUE(m_input->HasJoystick());

    // Full positive deflection is expected to read 100, and 2000 is expected to read 0; the hat
    // set to left is expected to read 27000 in adwPov[0].
    SDL_JoystickSetVirtualAxis(stick, 0, 32767);
    SDL_JoystickSetVirtualAxis(stick, 1, 2000);     // inside the dead zone
    SDL_JoystickSetVirtualButton(stick, 2, SDL_PRESSED);
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_LEFT);
    m_input->Update();

    tJoystickState state;
    ASSERT_TRUE(m_input->ReadJoystick(state));
    EXPECT_EQ(state.aiAxes[0], 100);
    EXPECT_EQ(state.aiAxes[1], 0);
    EXPECT_EQ(state.abButtons[2], INPUT_HELD);
    EXPECT_EQ(state.abButtons[0], 0);
    EXPECT_EQ(state.adwPov[0], 27000u);

    // The source goes first, then the test's own handle, so the virtual device is detached only
    // after both are done with it.
    m_input.reset();
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
}

}  // namespace
