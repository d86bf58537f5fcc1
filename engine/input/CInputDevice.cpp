/*
 * Polls each device kind and derives held, went-down and went-up answers by comparing one byte of
 * the current record with the same byte of the previous one. The keyboard uses 256 key bytes. The
 * mouse and joystick share tmInputDeviceButtons, whose buttons are the abButtons bytes and whose
 * codes are offset plus index. Each constructor registers the new object as its class's Current();
 * a destructor clears that pointer only when it still points at itself. Every edge query checks
 * IsDisabled, which reads the owner's input-disabled flag.
 */
#include "engine/input/CInputDevice.h"

#include <cstring>

#include "engine/input/CInputDeviceManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/input/CPlatformInput.h"

namespace {

constexpr size_t kMaxKeyNameBytes = 20;

// Any nonzero byte counts as held, not only 1.
bool IsHeld(uint8_t value) { return value != 0; }

// Held, went down this frame and went up this frame, over one array of key
// or button bytes of the current and the previous state; an index outside
// the array answers false.
template <size_t kCount>
bool IsDownIn(const uint8_t (&current)[kCount], int index)
{
    return index >= 0 && index < static_cast<int>(kCount) && IsHeld(current[index]);
}

template <size_t kCount>
bool WentDownIn(const uint8_t (&current)[kCount], const uint8_t (&previous)[kCount], int index)
{
    // IsDownIn runs first and bounds-checks, so previous[index] is read only for a valid index.
    // For example, previous 0 and current 1 gives true, while 1 and 1 gives false.
    return IsDownIn(current, index) && !IsHeld(previous[index]);
}

template <size_t kCount>
bool WentUpIn(const uint8_t (&current)[kCount], const uint8_t (&previous)[kCount], int index)
{
    // The range check is repeated because the condition needs current to be up, which IsDownIn
    // cannot express.
    return index >= 0 && index < static_cast<int>(kCount) && !IsHeld(current[index])
        && IsHeld(previous[index]);
}

// The localised "Button %d" with the number put in as text: a translation is
// data, never a format string, so whatever it holds cannot reach printf.
std::string ButtonDisplayName(const CInputDeviceManager* owner, int number)
{
    // The English pattern serves both as the translation key and as the text used when there is no
    // owner.
    const std::string pattern = "Button %d";
    std::string text = owner != nullptr ? owner->Translate(pattern) : pattern;
    const std::string digits = std::to_string(number);
    // Only the first "%d" is replaced. A translation without one gets the number appended after a
    // space, so "Button" with number 3 becomes "Button 3".
    const size_t at = text.find("%d");
    if (at != std::string::npos) {
        text.replace(at, 2, digits);
    } else {
        text += " " + digits;
    }
    return text;
}

}  // namespace


bool CInputDevice::Release()
{
    // Only the source is dropped. m_current and m_previous keep their bytes, and each later Poll
    // copies current into previous and stops there.
    m_source = nullptr;
    return true;
}

bool CInputDevice::IsDisabled() const
{
    // A null owner, which the header allows for tests, means never disabled.
    return m_owner != nullptr && m_owner->IsInputDisabled();
}


CInputDeviceKeyboard* CInputDeviceKeyboard::s_current = nullptr;

CInputDeviceKeyboard::CInputDeviceKeyboard(const CInputDeviceManager* owner)
    : CInputDevice(owner)
{
    // The most recently constructed keyboard becomes Current().
    s_current = this;
}

CInputDeviceKeyboard::~CInputDeviceKeyboard()
{
    // The guard keeps an older keyboard's destruction from clearing a newer one's registration.
    if (s_current == this) {
        s_current = nullptr;
    }
}

bool CInputDeviceKeyboard::Init(CPlatformInput* source)
{
    if (source == nullptr || !source->HasKeyboard()) {
        CDebugLog::Instance().LogLevel(2, "Warning: CInputDeviceKeyboard::Init: no keyboard.");
        // Release leaves m_source null, so HasDevice is false and Poll only shifts the old state.
        Release();
        return false;
    }
    m_source = source;
    return true;
}

void CInputDeviceKeyboard::Poll()
{
    // The copy comes before the null check, so a press shows for exactly one poll even when there
    // is no source.
    m_previous = m_current;
    if (m_source == nullptr) {
        return;
    }
    if (!m_source->ReadKeyboard(m_current)) {
        // Zeroing makes every key held in the previous record report a release on this frame.
        std::memset(&m_current, 0, sizeof(m_current));
    }
    // Typed text and the key-down flag accumulate across polls until ClearTypedText. A poll only
    // ever sets m_bKeyMessageSeen and never clears it.
    m_source->TakeTypedText(m_typedText);
    if (m_source->TakeKeyDownSeen()) {
        m_bKeyMessageSeen = true;
    }
}

std::string CInputDeviceKeyboard::GetObjectName(int code) const
{
    std::string name;
    // Codes outside 0..255 skip the platform and fall to the fallback, so 300 gives "Key 300".
    if (m_source != nullptr && code >= 0 && code < 256) {
        name = m_source->GetKeyName(code);
    }
    if (name.empty() || name.size() > kMaxKeyNameBytes || name.find('?') != std::string::npos) {
        name = "Key " + std::to_string(code);
    }
    return name;
}

int CInputDeviceKeyboard::GetFirstPressedKey() const
{
    // When several keys go down in one poll, the lowest code wins. While input is disabled
    // IsKeyPressed is false for every code, so the result is -1.
    for (int code = 0; code < 256; ++code) {
        if (IsKeyPressed(code)) {
            return code;
        }
    }
    return -1;
}

bool CInputDeviceKeyboard::IsKeyDownRaw(int code) const
{
    // This ignores the disabled flag, which is what CInputControllerManager::Update relies on for
    // Left Alt.
    return IsDownIn(m_current.abKeys, code);
}

bool CInputDeviceKeyboard::IsKeyDown(int code) const
{
    return !IsDisabled() && IsKeyDownRaw(code);
}

bool CInputDeviceKeyboard::IsKeyPressed(int code) const
{
    return !IsDisabled() && WentDownIn(m_current.abKeys, m_previous.abKeys, code);
}

bool CInputDeviceKeyboard::IsKeyReleased(int code) const
{
    return !IsDisabled() && WentUpIn(m_current.abKeys, m_previous.abKeys, code);
}

void CInputDeviceKeyboard::ClearKeyPress(int code)
{
    if (code >= 0 && code < 256) {
        // Copying current into previous removes both edges for the rest of the frame, while the
        // held state stays.
        m_previous.abKeys[code] = m_current.abKeys[code];
    }
}

void CInputDeviceKeyboard::ClearTypedText()
{
    m_typedText.clear();
    // The key-message flag is cleared together with the text, so IsAnyInputActive forgets keys at
    // the tick's end.
    m_bKeyMessageSeen = false;
}


template <typename tState, int kCount, int kOffset>
std::string tmInputDeviceButtons<tState, kCount, kOffset>::GetDisplayName(int code) const
{
    // The code is a byte position, so the offset is removed and one added. Mouse code 12, at
    // offset 12, becomes "Button 1".
    return ButtonDisplayName(m_owner, code - kOffset + 1);
}

template <typename tState, int kCount, int kOffset>
int tmInputDeviceButtons<tState, kCount, kOffset>::GetFirstPressedButton() const
{
    for (int i = 0; i < kCount; ++i) {
        if (IsButtonPressed(i)) {
            // The result is in code form, while the IsButton queries take an index, so a caller
            // must subtract kOffset before querying.
            return kOffset + i;
        }
    }
    return -1;
}

template <typename tState, int kCount, int kOffset>
bool tmInputDeviceButtons<tState, kCount, kOffset>::IsButtonDown(int index) const
{
    return !IsDisabled() && IsDownIn(m_current.abButtons, index);
}

template <typename tState, int kCount, int kOffset>
bool tmInputDeviceButtons<tState, kCount, kOffset>::IsButtonPressed(int index) const
{
    return !IsDisabled() && WentDownIn(m_current.abButtons, m_previous.abButtons, index);
}

template <typename tState, int kCount, int kOffset>
void tmInputDeviceButtons<tState, kCount, kOffset>::ClearButtonPress(int index)
{
    if (index >= 0 && index < kCount) {
        m_previous.abButtons[index] = m_current.abButtons[index];
    }
}

template <typename tState, int kCount, int kOffset>
bool tmInputDeviceButtons<tState, kCount, kOffset>::IsButtonReleased(int index) const
{
    return !IsDisabled() && WentUpIn(m_current.abButtons, m_previous.abButtons, index);
}

// Explicit instantiations that match the extern declarations in the header, since these member
// definitions exist only in this file.
template class tmInputDeviceButtons<tMouseState, MOUSE_BUTTON_COUNT, MOUSE_BUTTON_BYTE_OFFSET>;
template class tmInputDeviceButtons<tJoystickState, JOYSTICK_BUTTON_COUNT, JOYSTICK_BUTTON_BYTE_OFFSET>;


CInputDeviceMouse* CInputDeviceMouse::s_current = nullptr;

CInputDeviceMouse::CInputDeviceMouse(const CInputDeviceManager* owner)
    : tmInputDeviceButtons(owner)
{
    s_current = this;
}

CInputDeviceMouse::~CInputDeviceMouse()
{
    if (s_current == this) {
        s_current = nullptr;
    }
}

bool CInputDeviceMouse::Init(CPlatformInput* source)
{
    if (source == nullptr || !source->HasMouse()) {
        CDebugLog::Instance().LogLevel(2, "Warning: CInputDeviceMouse::Init: no mouse.");
        Release();
        return false;
    }
    m_source = source;
    return true;
}

void CInputDeviceMouse::Poll()
{
    m_previous = m_current;
    if (m_source == nullptr) {
        return;
    }
    if (!m_source->ReadMouse(m_current)) {
        // As with the keyboard, a failed read turns held buttons into releases.
        std::memset(&m_current, 0, sizeof(m_current));
    }
}

std::string CInputDeviceMouse::GetObjectName(int index) const
{
    // Takes the button index, not the code, and gives an empty name without a source.
    return m_source != nullptr ? m_source->GetMouseButtonName(index) : std::string();
}

bool CInputDeviceMouse::GetCursorPosition(int& x, int& y) const
{
    // Without a source the result is false and x and y are left untouched.
    return m_source != nullptr && m_source->GetCursorPosition(x, y);
}


CInputDeviceJoystick* CInputDeviceJoystick::s_current = nullptr;

CInputDeviceJoystick::CInputDeviceJoystick(const CInputDeviceManager* owner)
    : tmInputDeviceButtons(owner)
{
    s_current = this;
}

CInputDeviceJoystick::~CInputDeviceJoystick()
{
    if (s_current == this) {
        s_current = nullptr;
    }
}

bool CInputDeviceJoystick::Init(CPlatformInput* source)
{
    if (source == nullptr || !source->HasJoystick()) {
        // A missing joystick is logged at level 3, without the "Warning" prefix used for the
        // keyboard and mouse.
        CDebugLog::Instance().LogLevel(3, "CInputDeviceJoystick::Init: no joystick attached.");
        Release();
        return false;
    }
    m_source = source;
    return true;
}

void CInputDeviceJoystick::Poll()
{
    m_previous = m_current;
    if (m_source == nullptr) {
        return;
    }
    if (!m_source->ReadJoystick(m_current)) {
        std::memset(&m_current, 0, sizeof(m_current));
    }
}

std::string CInputDeviceJoystick::GetObjectName(int index) const
{
    return m_source != nullptr ? m_source->GetJoystickButtonName(index) : std::string();
}
