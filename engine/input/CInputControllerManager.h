#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/base/tmSingleton.h"
#include "engine/input/CInputController.h"

struct tInputState;

// The keyboard, mouse and joystick controllers. Process-wide, made on first
// use after the devices are initialised; the application destroys it at
// shutdown (DestroyInstance) after Release.
class CInputControllerManager : public tmSingletonGI<CInputControllerManager>
{
public:
    ~CInputControllerManager() override;

    // Storage of the "Controls" element, by section ("Keyboard", "Mouse",
    // "Joystick"). See engine/input/InputControlsXml.h for the XML form.
    struct tControlsStore
    {
        // False when the section is missing (its bindings stay).
        std::function<bool(const std::string& section, tBindingReader& reader)> openForReading;
        // Makes the section when missing and gives its writer.
        std::function<tBindingWriter(const std::string& section)> openForWriting;
    };

    // Makes the three controllers on the device manager's devices with their
    // default bindings, then Configure with `controls` (may be null); true.
    bool Init(const tControlsStore* controls = nullptr);
    void Configure(const tControlsStore& controls);
    // Skips the whole update while Left Alt is held, while the record's
    // bSkipControllers is set or while input is disabled; otherwise
    // keyboard, mouse and joystick in this order. The joystick adds only
    // when `bActivateJoystick` (the option) is set.
    void Update(tInputState& state, bool bActivateJoystick);
    // Saves into `controls` (when given), then clears and destroys the
    // controllers.
    void Release(const tControlsStore* controls = nullptr);
    void SaveConfiguration(const tControlsStore& controls) const;

    // Null before Init and after Release.
    CInputControllerKeyboard* GetKeyboardController() const { return m_keyboard.get(); }
    CInputControllerMouse*    GetMouseController() const    { return m_mouse.get(); }
    CInputControllerJoystick* GetJoystickController() const { return m_joystick.get(); }

private:
    friend class tmSingletonGI<CInputControllerManager>;
    CInputControllerManager();

    std::unique_ptr<CInputControllerKeyboard> m_keyboard;
    std::unique_ptr<CInputControllerMouse>    m_mouse;
    std::unique_ptr<CInputControllerJoystick> m_joystick;
};
