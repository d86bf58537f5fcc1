/*
 * Plays scripted input through the shared input core. LoadScript parses a line-based script into a
 * list of frames, each holding closures that call the core's event methods. Update runs the
 * current frame's closures and then closes the frame, one script frame per Update. Commands fill
 * the frame reached so far by "frame" and "wait" lines, and "tap" and "click" also place a release
 * in the following frame.
 */
#include "engine/platform/input/CReplayInput.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/base/StringUtil.h"
#include "engine/platform/input/KeyCodes.h"

namespace {

bool ParseInt(const std::string& text, long minimum, long maximum, long& value)
{
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    // Base 0 lets strtol read decimal, 0x hex and leading-zero octal, so "010" is 8. The whole
    // word must be consumed, and the value must fall in range.
    const long parsed = std::strtol(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || parsed < minimum || parsed > maximum) {
        return false;
    }
    value = parsed;
    return true;
}

bool ParseKey(const std::string& text, int& code)
{
    long number = 0;
    // A number is tried first, so "65" is taken as a key code; only a word that is not a number is
    // looked up as a key name.
    if (ParseInt(text, 1, KEY_CODE_COUNT - 1, number)) {
        code = static_cast<int>(number);
        return true;
    }
    code = FindKeyCodeByName(text.c_str());
    return code != KEY_NONE;
}

bool ParseMouseButton(const std::string& text, int& index)
{
    if (text == "left")   { index = 0; return true; }
    if (text == "right")  { index = 1; return true; }
    if (text == "middle") { index = 2; return true; }
    long number = 0;
    if (ParseInt(text, 0, MOUSE_BUTTON_COUNT - 1, number)) {
        index = static_cast<int>(number);
        return true;
    }
    return false;
}

}  // namespace

CReplayInput::CReplayInput(bool bWithJoystick)
{
    // A script with any joy command turns the joystick on later, whatever was asked here.
    SetJoystickPresent(bWithJoystick);
}

void CReplayInput::MoveMouse(int dx, int dy)
{
    // Before the cursor was ever seen the position stays 0,0, so the first relative move starts
    // from the origin.
    int x = 0;
    int y = 0;
    GetCursorPosition(x, y);
    OnMouseMotion(x + dx, y + dy, dx, dy);
}

void CReplayInput::MoveMouseTo(int x, int y)
{
    // These default to the target, so before the cursor was ever seen the move lands there with a
    // zero delta.
    int oldX = x;
    int oldY = y;
    GetCursorPosition(oldX, oldY);
    OnMouseMotion(x, y, x - oldX, y - oldY);
}

bool CReplayInput::LoadScript(const std::string& script, std::string& error)
{
    // The script is built into locals and stored only at the end, so a failed load keeps the
    // previous script and frame position.
    std::vector<std::vector<tEvent>> frames(1);
    bool bJoystick = false;
    size_t frame = 0;
    auto add = [&](size_t at, tEvent event) {
        // Events may fall past the current end (a tap's release), so the list grows on demand; any
        // frames skipped over stay empty.
        if (frames.size() <= at) {
            frames.resize(at + 1);
        }
        frames[at].push_back(std::move(event));
    };

    std::istringstream lines(script);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        line = TrimBlanks(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        std::string command, verb;
        words >> command >> verb;
        std::string rest;
        std::getline(words, rest);
        rest = TrimBlanks(rest);
        auto fail = [&]() {
            error = "replay script line " + std::to_string(lineNumber) + ": cannot read '" + line + "'";
            return false;
        };

        // "frame" advances by one. "wait 3" at frame 0 places the next commands in frame 3, so
        // frames 1 and 2 pass with no events.
        if (command == "frame" && verb.empty()) {
            ++frame;
        } else if (command == "wait") {
            long count = 0;
            if (!rest.empty() || !ParseInt(verb, 1, 100000, count)) return fail();
            frame += static_cast<size_t>(count);
        } else if (command == "key") {
            int code = 0;
            if (!ParseKey(rest, code)) return fail();
            if (verb == "down") {
                add(frame, [code](CReplayInput& in) { in.KeyDown(code); });
            } else if (verb == "up") {
                add(frame, [code](CReplayInput& in) { in.KeyUp(code); });
            } else if (verb == "repeat") {
                add(frame, [code](CReplayInput& in) { in.KeyRepeat(code); });
            } else if (verb == "tap") {
                // Example: "key tap A" at frame 2 presses in frame 2 and releases in frame 3, so A
                // reads held for exactly one frame.
                add(frame, [code](CReplayInput& in) { in.KeyDown(code); });
                add(frame + 1, [code](CReplayInput& in) { in.KeyUp(code); });
            } else {
                return fail();
            }
        } else if (command == "text") {
            // The text is everything after the command word and one blank.
            const std::string text = line.size() > 5 ? line.substr(5) : std::string();
            // Blanks inside the text are kept as written, since the text comes from the trimmed
            // line rather than from the split words.
            if (text.empty()) return fail();
            add(frame, [text](CReplayInput& in) { in.TypeText(text); });
        } else if (command == "mouse") {
            std::istringstream args(rest);
            std::string first, second, extra;
            args >> first >> second >> extra;
            long a = 0, b = 0;
            int button = 0;
            if ((verb == "move" || verb == "to") && extra.empty()
                && ParseInt(first, INT_MIN / 2, INT_MAX / 2, a) && ParseInt(second, INT_MIN / 2, INT_MAX / 2, b)) {
                const int x = static_cast<int>(a), y = static_cast<int>(b);
                if (verb == "move") {
                    add(frame, [x, y](CReplayInput& in) { in.MoveMouse(x, y); });
                } else {
                    add(frame, [x, y](CReplayInput& in) { in.MoveMouseTo(x, y); });
                }
            } else if (verb == "wheel" && second.empty() && ParseInt(first, -1000, 1000, a)) {
                const int notches = static_cast<int>(a);
                add(frame, [notches](CReplayInput& in) { in.Wheel(notches); });
            } else if ((verb == "down" || verb == "up" || verb == "click") && second.empty()
                       && ParseMouseButton(first, button)) {
                // "down" only presses and "up" releases in the current frame. "click" presses now
                // and releases in the next frame.
                if (verb != "up") {
                    add(frame, [button](CReplayInput& in) { in.MouseButton(button, true); });
                }
                if (verb != "down") {
                    add(verb == "up" ? frame : frame + 1,
                        [button](CReplayInput& in) { in.MouseButton(button, false); });
                }
            } else {
                return fail();
            }
        } else if (command == "joy") {
            std::istringstream args(rest);
            std::string first, second, extra;
            args >> first >> second >> extra;
            long index = 0, value = 0;
            if (!extra.empty()) return fail();
            if (verb == "axis" && ParseInt(first, 0, JOYSTICK_AXIS_COUNT - 1, index)
                && ParseInt(second, -32768, 32767, value)) {
                const int axis = static_cast<int>(index), raw = static_cast<int>(value);
                add(frame, [axis, raw](CReplayInput& in) { in.JoystickAxis(axis, raw); });
            } else if (verb == "button" && ParseInt(first, 0, JOYSTICK_BUTTON_COUNT - 1, index)
                       && (second == "down" || second == "up")) {
                const int b = static_cast<int>(index);
                const bool bDown = second == "down";
                add(frame, [b, bDown](CReplayInput& in) { in.JoystickButton(b, bDown); });
            } else if (verb == "pov" && ParseInt(first, 0, JOYSTICK_POV_COUNT - 1, index)
                       && (second == "centre" || ParseInt(second, 0, 35999, value))) {
                const int pov = static_cast<int>(index);
                const uint32_t dw = second == "centre" ? JOYSTICK_POV_CENTRED : static_cast<uint32_t>(value);
                add(frame, [pov, dw](CReplayInput& in) { in.JoystickPov(pov, dw); });
            } else {
                return fail();
            }
            // Any joy command that parses makes the joystick present for the replay.
            bJoystick = true;
        } else if (command == "focus" && rest.empty() && (verb == "lost" || verb == "gained")) {
            const bool bFocused = verb == "gained";
            add(frame, [bFocused](CReplayInput& in) { in.Focus(bFocused); });
        } else {
            return fail();
        }
    }
    // Trailing "frame" and "wait" lines still count: the list is padded so it reaches the last
    // frame the script got to.
    if (frames.size() <= frame) {
        frames.resize(frame + 1);
    }
    m_script = std::move(frames);
    m_iFrame = 0;
    // Without joy commands, presence stays as the constructor set it.
    if (bJoystick) {
        SetJoystickPresent(true);
    }
    error.clear();
    return true;
}

void CReplayInput::Update()
{
    // Past the end of the script only EndFrame runs, so whatever was held stays held and mouse
    // deltas read zero.
    if (m_iFrame < static_cast<int>(m_script.size())) {
        for (const tEvent& event : m_script[static_cast<size_t>(m_iFrame)]) {
            event(*this);
        }
    }
    EndFrame();
    ++m_iFrame;
}

std::unique_ptr<CReplayInput> CreateReplayInput(const std::string& path, std::string& error)
{
    // The whole file is read into one string and parsed in a single LoadScript call.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read replay script '" + path + "'";
        return nullptr;
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::unique_ptr<CReplayInput> input(new CReplayInput());
    if (!input->LoadScript(text.str(), error)) {
        return nullptr;
    }
    return input;
}
