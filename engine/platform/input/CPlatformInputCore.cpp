/*
 * Turns input events that arrive between frame steps into per-frame device records. The On... and
 * SetJoystick... methods write pending state: held flags, went-down flags, summed mouse deltas and
 * typed text. EndFrame copies that state into the frame records and clears what belongs to one
 * frame. The Read, Take and Get methods only look at those records. Focus gates both sides: events
 * are dropped while unfocused, and reads fail for a frame that ended unfocused.
 */
#include "engine/platform/input/CPlatformInputCore.h"

#include <cstring>

#include "engine/base/Utf.h"
#include "engine/platform/input/KeyCodes.h"

namespace {

constexpr char16_t kBackspaceUnit = 8;
// Each wheel notch adds 120 to the mouse's Z delta, so two notches in one frame read as 240.
constexpr int      kWheelUnitsPerNotch = 120;

}  // namespace

void CPlatformInputCore::OnKey(int keyCode, bool bDown, bool bRepeat)
{
    if (!m_bFocused) {
        return;
    }
    // The key-down flag and the Backspace unit are recorded before the range and repeat checks. So
    // a repeat or an unmapped key still counts for TakeKeyDownSeen, and a held Backspace types one
    // unit per repeat.
    if (bDown) {
        m_bPendingKeyDown = true;
        if (keyCode == KEY_BACKSPACE) {
            m_pendingText.push_back(kBackspaceUnit);
        }
    }
    if (bRepeat || keyCode <= 0 || keyCode >= KEY_CODE_COUNT) {
        return;
    }
    // Went-down is set only on a press and cleared only by EndFrame, so a key pressed and released
    // before the next EndFrame still reads as held for one frame.
    m_abKeyHeld[keyCode] = bDown ? 1 : 0;
    if (bDown) {
        m_abKeyWentDown[keyCode] = 1;
    }
}

void CPlatformInputCore::OnText(const char* utf8)
{
    if (!m_bFocused || utf8 == nullptr) {
        return;
    }
    const char* source    = utf8;
    const char* sourceEnd = utf8 + std::strlen(utf8);
    char16_t    units[64];
    // The 64-unit buffer may hold less than the whole string, so each pass appends what was
    // written and carries on from where the converter left source.
    while (source < sourceEnd) {
        char16_t*        target = units;
        const eUtfResult result = Utf8ToUtf16(&source, sourceEnd, &target, units + 64, false);
        m_pendingText.append(units, static_cast<size_t>(target - units));
        if (result == UTF_SOURCE_ILLEGAL || result == UTF_SOURCE_EXHAUSTED) {
            ++source;   // drop the first byte of the bad sequence and go on after it
        }
    }
}

void CPlatformInputCore::OnMouseMotion(int x, int y, int dx, int dy)
{
    // The position is tracked even without focus so GetCursorPosition stays current; only the
    // relative deltas are dropped.
    m_bCursorSeen = true;
    m_iCursorX    = x;
    m_iCursorY    = y;
    if (!m_bFocused) {
        return;
    }
    m_iPendingX += dx;
    m_iPendingY += dy;
}

void CPlatformInputCore::OnMouseButton(int index, bool bDown)
{
    if (!m_bFocused || index < 0 || index >= MOUSE_BUTTON_COUNT) {
        return;
    }
    m_abButtonHeld[index] = bDown ? 1 : 0;
    if (bDown) {
        m_abButtonWentDown[index] = 1;
    }
}

void CPlatformInputCore::OnMouseWheel(int notches)
{
    if (m_bFocused) {
        m_iPendingZ += notches * kWheelUnitsPerNotch;
    }
}

void CPlatformInputCore::OnFocus(bool bFocused)
{
    m_bFocused = bFocused;
    // Pending deltas are zeroed too. m_bFrameFocused is left alone here, so reads keep answering
    // for the frame already ended until the next EndFrame.
    if (!bFocused) {
        std::memset(m_abKeyHeld, 0, sizeof(m_abKeyHeld));
        std::memset(m_abKeyWentDown, 0, sizeof(m_abKeyWentDown));
        std::memset(m_abButtonHeld, 0, sizeof(m_abButtonHeld));
        std::memset(m_abButtonWentDown, 0, sizeof(m_abButtonWentDown));
        m_iPendingX = m_iPendingY = m_iPendingZ = 0;
    }
}

void CPlatformInputCore::SetJoystickAxis(int axis, int rawValue)
{
    if (axis >= 0 && axis < JOYSTICK_AXIS_COUNT) {
        m_aiJoystickRaw[axis] = rawValue;
    }
}

void CPlatformInputCore::SetJoystickPov(int pov, uint32_t value)
{
    if (pov >= 0 && pov < JOYSTICK_POV_COUNT) {
        m_adwJoystickPov[pov] = value;
    }
}

void CPlatformInputCore::SetJoystickButton(int button, bool bDown)
{
    if (button >= 0 && button < JOYSTICK_BUTTON_COUNT) {
        m_abJoystickButtons[button] = bDown ? 1 : 0;
    }
}

void CPlatformInputCore::EndFrame()
{
    // Focus is sampled when the frame closes, so a frame that ends unfocused makes every Read
    // fail.
    m_bFrameFocused = m_bFocused;

    for (int code = 0; code < KEY_CODE_COUNT; ++code) {
        // Example: a key pressed and released within one frame has held 0 and went-down 1, so it
        // reads INPUT_HELD now. The next EndFrame sees both at 0 and reports the release.
        m_keyboard.abKeys[code] = (m_abKeyHeld[code] || m_abKeyWentDown[code]) ? INPUT_HELD : 0;
    }
    std::memset(m_abKeyWentDown, 0, sizeof(m_abKeyWentDown));

    m_mouse.iX = m_iPendingX;
    m_mouse.iY = m_iPendingY;
    m_mouse.iZ = m_iPendingZ;
    m_iPendingX = m_iPendingY = m_iPendingZ = 0;
    for (int i = 0; i < MOUSE_BUTTON_COUNT; ++i) {
        m_mouse.abButtons[i] = (m_abButtonHeld[i] || m_abButtonWentDown[i]) ? INPUT_HELD : 0;
    }
    std::memset(m_abButtonWentDown, 0, sizeof(m_abButtonWentDown));

    // Joystick records have no went-down latch; they show whatever raw state the source set last.
    for (int i = 0; i < JOYSTICK_AXIS_COUNT; ++i) {
        m_joystick.aiAxes[i] = ScaleJoystickAxis(m_aiJoystickRaw[i]);
    }
    for (int i = 0; i < JOYSTICK_POV_COUNT; ++i) {
        m_joystick.adwPov[i] = m_adwJoystickPov[i];
    }
    for (int i = 0; i < JOYSTICK_BUTTON_COUNT; ++i) {
        m_joystick.abButtons[i] = m_abJoystickButtons[i] ? INPUT_HELD : 0;
    }

    // Text and the key-down flag are added to the frame fields rather than replacing them, so
    // anything not taken stays until TakeTypedText or TakeKeyDownSeen consumes it.
    m_frameText += m_pendingText;
    m_pendingText.clear();
    m_bFrameKeyDown   = m_bFrameKeyDown || m_bPendingKeyDown;
    m_bPendingKeyDown = false;
}

bool CPlatformInputCore::ReadKeyboard(tKeyboardState& state) const
{
    if (!m_bFrameFocused) {
        return false;
    }
    state = m_keyboard;
    return true;
}

bool CPlatformInputCore::ReadMouse(tMouseState& state) const
{
    if (!m_bFrameFocused) {
        return false;
    }
    state = m_mouse;
    return true;
}

bool CPlatformInputCore::ReadJoystick(tJoystickState& state) const
{
    // A missing joystick fails even while focused.
    if (!m_bHasJoystick || !m_bFrameFocused) {
        return false;
    }
    state = m_joystick;
    return true;
}

void CPlatformInputCore::TakeTypedText(std::u16string& text)
{
    text += m_frameText;
    m_frameText.clear();
}

bool CPlatformInputCore::TakeKeyDownSeen()
{
    const bool seen = m_bFrameKeyDown;
    m_bFrameKeyDown = false;
    return seen;
}

bool CPlatformInputCore::GetCursorPosition(int& x, int& y) const
{
    if (!m_bCursorSeen) {
        return false;
    }
    x = m_iCursorX;
    y = m_iCursorY;
    return true;
}

std::string CPlatformInputCore::GetKeyName(int keyCode) const
{
    const char* name = GetKeyCodeName(keyCode);
    return name != nullptr ? name : std::string();
}

std::string CPlatformInputCore::GetMouseButtonName(int index) const
{
    static const char* const kNames[MOUSE_BUTTON_COUNT] = {
        "Left Button", "Right Button", "Middle Button", "Back Button",
        "Forward Button", "Button 6", "Button 7", "Button 8"};
    if (index < 0 || index >= MOUSE_BUTTON_COUNT) {
        return std::string();
    }
    return kNames[index];
}

std::string CPlatformInputCore::GetJoystickButtonName(int index) const
{
    if (!m_bHasJoystick || index < 0 || index >= JOYSTICK_BUTTON_COUNT) {
        return std::string();
    }
    // Names are 1-based: index 0 reads "Button 1".
    return "Button " + std::to_string(index + 1);
}
