#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/base/Status.h"
#include "engine/base/tmSingleton.h"

class CInputDeviceJoystick;
class CInputDeviceKeyboard;
class CInputDeviceMouse;
class CPlatformInput;

// The keyboard, the mouse and the first joystick, polled once per frame step
// before the input controllers run. Process-wide, made on first use; the
// application destroys it at shutdown (DestroyInstance).
class CInputDeviceManager : public tmSingletonGI<CInputDeviceManager>
{
public:
    ~CInputDeviceManager() override;

    // Once at start-up: makes the three devices and attaches them to the
    // source, which the manager keeps. Without a source the devices stay idle
    // and the result is STATUS_FAIL; a device the source lacks (no joystick)
    // stays idle and the others work.
    tStatus Init(std::unique_ptr<CPlatformInput> source);
    // Keyboard, mouse, joystick, in this order.
    void Poll();
    // Releases and destroys the devices, then the source.
    void Release();

    // True when a key message was seen since the last game tick, or a mouse
    // or joystick button went down this frame.
    bool IsAnyInputActive() const;

    // Null before Init and after Release.
    CInputDeviceKeyboard* GetKeyboard() const { return m_keyboard.get(); }
    CInputDeviceMouse*    GetMouse() const    { return m_mouse.get(); }
    CInputDeviceJoystick* GetJoystick() const { return m_joystick.get(); }
    CPlatformInput*       GetSource() const   { return m_source.get(); }

    // While set, the controllers skip their update and every device query
    // answers false (cut scenes, loading).
    void SetInputDisabled(bool bDisabled) { m_bInputDisabled = bDisabled; }
    bool IsInputDisabled() const          { return m_bInputDisabled; }

    // The localisation used for display names; texts pass unchanged without
    // one.
    using tTranslator = std::function<std::string(const std::string&)>;
    void        SetTranslator(tTranslator translator) { m_translator = std::move(translator); }
    std::string Translate(const std::string& text) const;

private:
    friend class tmSingletonGI<CInputDeviceManager>;
    CInputDeviceManager();

    std::unique_ptr<CInputDeviceKeyboard> m_keyboard;
    std::unique_ptr<CInputDeviceMouse>    m_mouse;
    std::unique_ptr<CInputDeviceJoystick> m_joystick;
    std::unique_ptr<CPlatformInput>       m_source;
    bool                                  m_bInputDisabled = false;
    tTranslator                           m_translator;
};
