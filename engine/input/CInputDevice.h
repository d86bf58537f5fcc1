#pragma once
#include <cstdint>
#include <string>

#include "engine/platform/input/InputStates.h"

class CInputDeviceManager;
class CPlatformInput;

// One input device polled once per frame into a current and a previous state,
// from which it answers held, went down this frame and went up this frame.
// A device without a platform device (no joystick attached, or a failed
// start) reads as idle forever. While the manager's input-disabled flag is
// set every query answers false (and -1 for codes).
class CInputDevice
{
public:
    explicit CInputDevice(const CInputDeviceManager* owner) : m_owner(owner) {}
    virtual ~CInputDevice() = default;
    CInputDevice(const CInputDevice&) = delete;
    CInputDevice& operator=(const CInputDevice&) = delete;

    // Attaches the platform device; false (and the device idle) when the
    // source has none. The source is the manager's and outlives the device.
    virtual bool Init(CPlatformInput* source) = 0;
    // Detaches the platform device; true.
    virtual bool Release();
    // Copies the current state over the previous one and reads the current
    // state; a failed read (window without focus) gives an all-zero state,
    // so keys held before report a release.
    virtual void Poll() = 0;
    // The platform's name of the key or button (index for the mouse and the
    // joystick, key code for the keyboard), UTF-8.
    virtual std::string GetObjectName(int code) const = 0;
    // The name shown to the player; takes the code as GetFirstPressedCode
    // gives it.
    virtual std::string GetDisplayName(int code) const = 0;
    // The first key or button that went down this frame: a key code, or the
    // button's byte position in the state record (mouse 12 + index, joystick
    // 48 + index); -1 when none did.
    virtual int GetFirstPressedCode() const = 0;

    bool HasDevice() const { return m_source != nullptr; }

protected:
    bool IsDisabled() const;

    const CInputDeviceManager* m_owner  = nullptr;   // may be null in tests
    CPlatformInput*            m_source = nullptr;   // not owned
};

class CInputDeviceKeyboard : public CInputDevice
{
public:
    explicit CInputDeviceKeyboard(const CInputDeviceManager* owner);
    ~CInputDeviceKeyboard() override;

    // The live keyboard, or null.
    static CInputDeviceKeyboard* Current() { return s_current; }

    bool        Init(CPlatformInput* source) override;
    void        Poll() override;
    // Names longer than 20 bytes or holding "?" are replaced by "Key <code>".
    std::string GetObjectName(int code) const override;
    std::string GetDisplayName(int code) const override { return GetObjectName(code); }
    int         GetFirstPressedCode() const override { return GetFirstPressedKey(); }
    int         GetFirstPressedKey() const;

    // Codes outside 0..255 answer false.
    bool IsKeyDown(int code) const;
    bool IsKeyPressed(int code) const;
    bool IsKeyReleased(int code) const;
    // Consumes this frame's press or release of the key: later queries in the
    // same frame report neither.
    void ClearKeyPress(int code);

    // The raw current byte, whatever the input-disabled flag says.
    bool IsKeyDownRaw(int code) const;

    // The characters typed since the last ClearTypedText, as UTF-16 units in
    // typing order (Backspace is 8), and whether some key went down since.
    const std::u16string& GetTypedText() const   { return m_typedText; }
    bool                  IsKeyMessageSeen() const { return m_bKeyMessageSeen; }
    // Called by the application at the end of every game tick.
    void ClearTypedText();

private:
    static CInputDeviceKeyboard* s_current;

    tKeyboardState m_current  = {};
    tKeyboardState m_previous = {};
    std::u16string m_typedText;
    bool           m_bKeyMessageSeen = false;
};

// A device whose buttons are bytes of its state record: `tState` holds
// abButtons[kCount] at byte kOffset, and its codes are those byte positions
// (kOffset + button index).
template <typename tState, int kCount, int kOffset>
class tmInputDeviceButtons : public CInputDevice
{
public:
    using CInputDevice::CInputDevice;

    // The localised "Button %d" with the 1-based button number.
    std::string GetDisplayName(int code) const override;
    int         GetFirstPressedCode() const override { return GetFirstPressedButton(); }
    int         GetFirstPressedButton() const;

    // Buttons 0 to kCount - 1; others answer false.
    bool IsButtonDown(int index) const;
    bool IsButtonPressed(int index) const;
    bool IsButtonReleased(int index) const;
    bool IsAnyButtonPressed() const { return GetFirstPressedButton() >= 0; }
    // Consumes this frame's press or release of the button: later queries in
    // the same frame report neither.
    void ClearButtonPress(int index);

    const tState& GetCurrentState() const { return m_current; }

protected:
    tState m_current  = {};
    tState m_previous = {};
};

// Instantiated once each in CInputDevice.cpp.
extern template class tmInputDeviceButtons<tMouseState, MOUSE_BUTTON_COUNT, MOUSE_BUTTON_BYTE_OFFSET>;
extern template class
    tmInputDeviceButtons<tJoystickState, JOYSTICK_BUTTON_COUNT, JOYSTICK_BUTTON_BYTE_OFFSET>;

// Buttons 0 left, 1 right, 2 middle, up to 7.
class CInputDeviceMouse
    : public tmInputDeviceButtons<tMouseState, MOUSE_BUTTON_COUNT, MOUSE_BUTTON_BYTE_OFFSET>
{
public:
    explicit CInputDeviceMouse(const CInputDeviceManager* owner);
    ~CInputDeviceMouse() override;

    static CInputDeviceMouse* Current() { return s_current; }

    bool        Init(CPlatformInput* source) override;
    void        Poll() override;
    std::string GetObjectName(int index) const override;

    // The pointer's position in window pixels, as the platform last saw it;
    // false before it was seen.
    bool GetCursorPosition(int& x, int& y) const;

private:
    static CInputDeviceMouse* s_current;
};

// Buttons 0 to 127.
class CInputDeviceJoystick
    : public tmInputDeviceButtons<tJoystickState, JOYSTICK_BUTTON_COUNT, JOYSTICK_BUTTON_BYTE_OFFSET>
{
public:
    explicit CInputDeviceJoystick(const CInputDeviceManager* owner);
    ~CInputDeviceJoystick() override;

    static CInputDeviceJoystick* Current() { return s_current; }

    bool        Init(CPlatformInput* source) override;
    void        Poll() override;
    std::string GetObjectName(int index) const override;

private:
    static CInputDeviceJoystick* s_current;
};
