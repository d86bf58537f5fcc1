#pragma once
#include <cstdint>
#include <string>

#include "engine/platform/input/CPlatformInput.h"

// What every source shares: events arrive at any time between two Updates
// and are folded into the next frame's records. Sources call the On...
// methods as events arrive and EndFrame() from their Update().
class CPlatformInputCore : public CPlatformInput
{
public:
    bool HasKeyboard() const override { return true; }
    bool HasMouse() const override    { return true; }
    bool HasJoystick() const override { return m_bHasJoystick; }

    bool ReadKeyboard(tKeyboardState& state) const override;
    bool ReadMouse(tMouseState& state) const override;
    bool ReadJoystick(tJoystickState& state) const override;

    void TakeTypedText(std::u16string& text) override;
    bool TakeKeyDownSeen() override;
    bool GetCursorPosition(int& x, int& y) const override;

    std::string GetKeyName(int keyCode) const override;
    std::string GetMouseButtonName(int index) const override;
    std::string GetJoystickButtonName(int index) const override;

    bool IsFocused() const { return m_bFocused; }

protected:
    // A key code outside 1..255 still counts as a key message but changes no
    // state. A repeat changes no state either; Backspace types code 8 on
    // every down and repeat.
    void OnKey(int keyCode, bool bDown, bool bRepeat);
    // UTF-8 from the platform; bytes that are not well-formed UTF-8 are
    // dropped and the rest is kept.
    void OnText(const char* utf8);
    void OnMouseMotion(int x, int y, int dx, int dy);
    void OnMouseButton(int index, bool bDown);
    void OnMouseWheel(int notches);
    // Losing the focus releases everything held: the next frame reports a
    // release for each, and nothing is read until the focus returns.
    void OnFocus(bool bFocused);

    // The joystick's raw state, set by the source before EndFrame: axes
    // -32768..32767, POV hats as hundredths of a degree, buttons 0 or 1.
    void SetJoystickPresent(bool bPresent) { m_bHasJoystick = bPresent; }
    void SetJoystickAxis(int axis, int rawValue);
    void SetJoystickPov(int pov, uint32_t value);
    void SetJoystickButton(int button, bool bDown);

    // Builds the records of the frame that ends now.
    void EndFrame();

private:
    bool m_bFocused     = true;
    bool m_bHasJoystick = false;

    // Between two frames.
    uint8_t        m_abKeyHeld[256]     = {};
    uint8_t        m_abKeyWentDown[256] = {};
    uint8_t        m_abButtonHeld[MOUSE_BUTTON_COUNT]     = {};
    uint8_t        m_abButtonWentDown[MOUSE_BUTTON_COUNT] = {};
    int32_t        m_iPendingX = 0, m_iPendingY = 0, m_iPendingZ = 0;
    std::u16string m_pendingText;
    bool           m_bPendingKeyDown = false;
    int            m_aiJoystickRaw[JOYSTICK_AXIS_COUNT] = {};
    uint32_t       m_adwJoystickPov[JOYSTICK_POV_COUNT] = {JOYSTICK_POV_CENTRED, JOYSTICK_POV_CENTRED,
                                                          JOYSTICK_POV_CENTRED, JOYSTICK_POV_CENTRED};
    uint8_t        m_abJoystickButtons[JOYSTICK_BUTTON_COUNT] = {};

    // The frame that ended with the last EndFrame.
    tKeyboardState m_keyboard = {};
    tMouseState    m_mouse    = {};
    tJoystickState m_joystick = {};
    bool           m_bFrameFocused = true;
    std::u16string m_frameText;
    bool           m_bFrameKeyDown = false;

    bool m_bCursorSeen = false;
    int  m_iCursorX = 0, m_iCursorY = 0;
};
