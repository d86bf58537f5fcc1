#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/input/CPlatformInputCore.h"

// Scripted input with the SDL source's behaviour, for tests and the
// end-to-end runs. Events are given directly (they land in the next Update)
// or as a script of frames:
//
//   # one command per line; "frame" ends a frame, "wait 5" lets 5 pass
//   key down Escape          key up 1          key tap Left Shift
//   key repeat Backspace     text Grüß dich
//   mouse move 7 0           mouse to 512 384  mouse wheel -1
//   mouse down left          mouse up right    mouse click middle
//   joy axis 0 32767         joy button 3 down joy pov 0 9000
//   focus lost               focus gained
//
// Keys are named as GetKeyCodeName names them or by number (decimal or 0x..).
// "tap" and "click" go down in their frame and up in the next. A script that
// mentions the joystick has one from the start; otherwise there is none.
class CReplayInput : public CPlatformInputCore
{
public:
    explicit CReplayInput(bool bWithJoystick = false);

    // Parses the whole script first: on an error nothing of it is kept and
    // `error` names the line. Replaces any script given before.
    bool LoadScript(const std::string& script, std::string& error);

    // Applies the script's events of the current frame, then ends the frame.
    void Update() override;

    // The number of Updates so far.
    int  GetFrame() const { return m_iFrame; }
    // True once every scripted frame has been played.
    bool IsScriptFinished() const { return m_iFrame >= static_cast<int>(m_script.size()); }

    // Direct events, part of the next Update's frame.
    void KeyDown(int keyCode)   { OnKey(keyCode, true, false); }
    void KeyUp(int keyCode)     { OnKey(keyCode, false, false); }
    void KeyRepeat(int keyCode) { OnKey(keyCode, true, true); }
    void TypeText(const std::string& utf8) { OnText(utf8.c_str()); }
    void MoveMouse(int dx, int dy);
    void MoveMouseTo(int x, int y);
    void Wheel(int notches) { OnMouseWheel(notches); }
    void MouseButton(int index, bool bDown) { OnMouseButton(index, bDown); }
    void JoystickAxis(int axis, int rawValue) { SetJoystickAxis(axis, rawValue); }
    void JoystickButton(int button, bool bDown) { SetJoystickButton(button, bDown); }
    void JoystickPov(int pov, uint32_t value) { SetJoystickPov(pov, value); }
    void Focus(bool bFocused) { OnFocus(bFocused); }

private:
    using tEvent = std::function<void(CReplayInput&)>;

    std::vector<std::vector<tEvent>> m_script;   // events by frame
    int m_iFrame = 0;
};

// Reads a script file. Null with `error` filled when the file cannot be read
// or a line cannot be parsed.
std::unique_ptr<CReplayInput> CreateReplayInput(const std::string& path, std::string& error);
