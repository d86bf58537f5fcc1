#pragma once
#include <cstdint>

// One action of the per-frame record: each byte 0 or 1, the OR over every key
// or button bound to the action.
struct tActionState
{
    uint8_t down     = 0;   // held
    uint8_t pressed  = 0;   // went down since the previous poll
    uint8_t released = 0;   // went up since the previous poll

    void Clear() { down = pressed = released = 0; }
};

// The per-frame record of player actions, owned by the application. The
// input controllers fill it once per frame step, before the game tick; game
// code reads it during the tick instead of asking for particular keys.
struct tInputState
{
    // The application's own flags: the first flips in a frame whose
    // UnboundAction is pressed (no controller feeds that action), the second
    // is set while either Shift action is held.
    uint8_t bActionToggle = 0;
    uint8_t bShiftDown    = 0;

    tActionState UnboundAction;
    tActionState PauseKey;        // keyboard action 7, Pause
    tActionState EscapeKey;       // keyboard action 8, Escape
    tActionState TabKey;          // keyboard action 0, Tab
    tActionState LeftShiftKey;    // keyboard action 2, Left Shift
    tActionState RightShiftKey;   // keyboard action 3, Right Shift
    tActionState SpaceKey;        // keyboard action 4, Space
    tActionState EnterKey;        // keyboard action 5, Enter

    // This frame's mouse motion times 1/7.
    float fMouseDeltaX = 0.0f;
    float fMouseDeltaY = 0.0f;

    tActionState MouseButton0;    // left
    tActionState MouseButton1;    // right
    tActionState MouseButton2;    // middle

    // The stick's position (-100..100) times 1/7, only while the option
    // "bActivateJoystick" is set.
    float fJoystickX = 0.0f;
    float fJoystickY = 0.0f;

    // Set by the window code when it handles its own key combination (the
    // full-screen toggle): the controllers then skip the next frame, so the
    // combination's keys reach no action.
    uint8_t bSkipControllers = 0;

    // Clears what the controllers fill; the two leading flags and
    // bSkipControllers stay.
    void ClearFrame();
};
