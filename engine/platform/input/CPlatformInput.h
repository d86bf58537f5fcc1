#pragma once
#include <memory>
#include <string>

#include "engine/platform/input/InputStates.h"

// The one input source of the program: keyboard, mouse and the first
// joystick, read once per frame step into device state records. Engine code
// sees only this interface; the SDL source reads the window's events and a
// replay source plays scripted input for tests and the end-to-end runs.
// Main thread only.
class CPlatformInput
{
public:
    virtual ~CPlatformInput() = default;

    // Once per frame step, before any Read or Take: closes the frame, so the
    // reads below answer what happened since the previous Update.
    virtual void Update() = 0;

    // Whether the device exists. A missing device (no joystick attached)
    // stays missing for the run; its reads fail.
    virtual bool HasKeyboard() const = 0;
    virtual bool HasMouse() const = 0;
    virtual bool HasJoystick() const = 0;

    // This frame's state. False when the device is missing or the window has
    // no focus; the caller then reads the device as idle. A key or button
    // that went down and up again within one frame reads as held in this
    // frame and released in the next, so no short tap is lost.
    virtual bool ReadKeyboard(tKeyboardState& state) const = 0;
    virtual bool ReadMouse(tMouseState& state) const = 0;
    virtual bool ReadJoystick(tJoystickState& state) const = 0;

    // Appends the text typed in this frame as UTF-16 units (Backspace is
    // code 8) and forgets it.
    virtual void TakeTypedText(std::u16string& text) = 0;
    // True once when some key went down (or repeated) in this frame.
    virtual bool TakeKeyDownSeen() = 0;

    // The pointer's last position in window pixels; false before the pointer
    // was ever seen over the window.
    virtual bool GetCursorPosition(int& x, int& y) const = 0;

    // Names as the platform knows them, in UTF-8; empty when it knows none.
    virtual std::string GetKeyName(int keyCode) const = 0;
    virtual std::string GetMouseButtonName(int index) const = 0;
    virtual std::string GetJoystickButtonName(int index) const = 0;
};

// The SDL source (CPlatformInputSdl.cpp). It watches SDL's event queue
// without draining it, so the window code keeps reading its own events; it
// opens the first joystick present at creation. Null with `error` filled
// when SDL's event system cannot start.
std::unique_ptr<CPlatformInput> CreateSdlInput(std::string& error);
