/*
 * Owns the keyboard, mouse and joystick controllers, builds them on the device manager's devices,
 * loads and saves their bindings through a tControlsStore, and runs them once per frame to fill
 * the input record. Configure and SaveConfiguration walk the same three sections in the same
 * order, each pairing a section name with its controller. Update points every controller at the
 * device manager's current devices before any early return. Bindings are saved only when Release
 * is given a store; the destructor's Release saves nothing.
 */
#include "engine/input/CInputControllerManager.h"

#include "engine/input/CInputDevice.h"
#include "engine/input/CInputDeviceManager.h"
#include "engine/input/tInputState.h"
#include "engine/platform/input/KeyCodes.h"

namespace {

// Section names shared by Configure and SaveConfiguration, so a section written at shutdown is
// found under the same name at the next Init.
const char* const kKeyboardSection = "Keyboard";
const char* const kMouseSection    = "Mouse";
const char* const kJoystickSection = "Joystick";

}  // namespace

CInputControllerManager::CInputControllerManager() = default;

CInputControllerManager::~CInputControllerManager()
{
    // No store here: the controllers are cleared and destroyed without saving. After an explicit
    // Release the pointers are already null, so the loop skips them and the resets do nothing.
    Release();
}

bool CInputControllerManager::Init(const tControlsStore* controls)
{
    CInputDeviceManager& devices = CInputDeviceManager::Instance();
    // A second Init replaces the earlier controllers through reset, without the Clear that Release
    // performs.
    m_keyboard.reset(new CInputControllerKeyboard(devices.GetKeyboard()));
    m_keyboard->Init();
    m_mouse.reset(new CInputControllerMouse(devices.GetMouse()));
    m_mouse->Init();
    m_joystick.reset(new CInputControllerJoystick(devices.GetJoystick()));
    m_joystick->Init();
    // This runs after each controller's Init, so loaded bindings overwrite the defaults, and a
    // section the store lacks keeps them.
    if (controls != nullptr) {
        Configure(*controls);
    }
    return true;
}

void CInputControllerManager::Configure(const tControlsStore& controls)
{
    const std::pair<const char*, CInputController*> sections[] = {
        {kKeyboardSection, m_keyboard.get()}, {kMouseSection, m_mouse.get()}, {kJoystickSection, m_joystick.get()}};
    for (const auto& section : sections) {
        tBindingReader reader;
        // A store without openForReading, such as one from ControlsStoreForWriting, reads nothing.
        // A false result or an empty reader leaves that controller's bindings as they were. The
        // reader is declared inside the loop, so one section's reader never carries over to the
        // next.
        if (section.second != nullptr && controls.openForReading && controls.openForReading(section.first, reader)
            && reader) {
            section.second->LoadBindings(reader);
        }
    }
}

void CInputControllerManager::Update(tInputState& state, bool bActivateJoystick)
{
    // The controllers follow the device manager's devices each frame, so a
    // device manager released or made again never leaves them a stale device.
    const CInputDeviceManager* devices = CInputDeviceManager::HasInstance() ? &CInputDeviceManager::Instance() : nullptr;
    // Attaching happens before every early return below, so even on a skipped frame the
    // controllers hold current pointers, or null once the device manager is gone.
    if (m_keyboard) m_keyboard->Attach(devices != nullptr ? devices->GetKeyboard() : nullptr);
    if (m_mouse)    m_mouse->Attach(devices != nullptr ? devices->GetMouse() : nullptr);
    if (m_joystick) m_joystick->Attach(devices != nullptr ? devices->GetJoystick() : nullptr);
    if (devices == nullptr) {
        return;
    }
    // When called from UpdateInputFrame, the record was cleared just before this call, so on this
    // return every action reads idle.
    if (devices->IsInputDisabled()) {
        return;
    }
    // The raw byte: the rule holds whatever else suppresses queries.
    const CInputDeviceKeyboard* keyboard = devices->GetKeyboard();
    // Holding Left Alt stops all three controllers, so nothing from the mouse or joystick reaches
    // the record that frame either.
    if (keyboard != nullptr && keyboard->IsKeyDownRaw(KEY_LEFTALT)) {
        return;
    }
    // UpdateInputFrame clears this flag right after Update, so it skips a single frame.
    if (state.bSkipControllers) {
        return;
    }
    if (m_keyboard) m_keyboard->Update(state);
    if (m_mouse)    m_mouse->Update(state);
    if (m_joystick) {
        // The option is applied on every frame, so it can change at run time.
        m_joystick->SetActive(bActivateJoystick);
        m_joystick->Update(state);
    }
}

void CInputControllerManager::Release(const tControlsStore* controls)
{
    // Saving comes before Clear, so the stored bindings are the ones in use at shutdown.
    if (controls != nullptr) {
        SaveConfiguration(*controls);
    }
    // The casts give the braced list one element type, which the range-for over an initializer
    // list needs.
    for (CInputController* controller : {static_cast<CInputController*>(m_keyboard.get()),
                                         static_cast<CInputController*>(m_mouse.get()),
                                         static_cast<CInputController*>(m_joystick.get())}) {
        if (controller != nullptr) {
            controller->Clear();
        }
    }
    m_keyboard.reset();
    m_mouse.reset();
    m_joystick.reset();
}

void CInputControllerManager::SaveConfiguration(const tControlsStore& controls) const
{
    // A store without openForWriting, such as one from ControlsStoreForReading, saves nothing.
    if (!controls.openForWriting) {
        return;
    }
    const std::pair<const char*, const CInputController*> sections[] = {
        {kKeyboardSection, m_keyboard.get()}, {kMouseSection, m_mouse.get()}, {kJoystickSection, m_joystick.get()}};
    for (const auto& section : sections) {
        // openForWriting is called even for a null controller, so with ControlsStoreForWriting the
        // section element is still made, only left without entries.
        const tBindingWriter writer = controls.openForWriting(section.first);
        if (section.second != nullptr && writer) {
            section.second->SaveBindings(writer);
        }
    }
}
