/*
 * Owns the platform source and the three devices, which keep raw pointers to that source. Init
 * makes the devices before checking the source, so the getters are non-null after any Init. Poll
 * updates the source, then each device. Release destroys the devices before the source.
 */
#include "engine/input/CInputDeviceManager.h"

#include "engine/input/CInputDevice.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/input/CPlatformInput.h"

CInputDeviceManager::CInputDeviceManager() = default;

CInputDeviceManager::~CInputDeviceManager()
{
    Release();
}

tStatus CInputDeviceManager::Init(std::unique_ptr<CPlatformInput> source)
{
    // Releasing first makes a repeated Init replace the earlier devices and source.
    Release();
    m_keyboard.reset(new CInputDeviceKeyboard(this));
    m_mouse.reset(new CInputDeviceMouse(this));
    m_joystick.reset(new CInputDeviceJoystick(this));
    if (!source) {
        CDebugLog::Instance().LogLevel(1, "CInputDeviceManager::Init: no input source, input is idle.");
        return STATUS_FAIL;
    }
    m_source = std::move(source);
    // The devices' Init results are ignored, so a missing device stays idle while the status is
    // still STATUS_OK.
    m_keyboard->Init(m_source.get());
    m_mouse->Init(m_source.get());
    m_joystick->Init(m_source.get());
    return STATUS_OK;
}

void CInputDeviceManager::Poll()
{
    if (m_source) {
        // The source is updated first so the device reads see this step's platform state.
        m_source->Update();
    }
    if (m_keyboard) m_keyboard->Poll();
    if (m_mouse)    m_mouse->Poll();
    if (m_joystick) m_joystick->Poll();
}

void CInputDeviceManager::Release()
{
    if (m_keyboard) {
        m_keyboard->Release();
        m_keyboard.reset();
    }
    if (m_mouse) {
        m_mouse->Release();
        m_mouse.reset();
    }
    if (m_joystick) {
        m_joystick->Release();
        m_joystick.reset();
    }
    // The source goes last, once no device points at it.
    m_source.reset();
}

bool CInputDeviceManager::IsAnyInputActive() const
{
    if (m_bInputDisabled) {
        return false;
    }
    // The keyboard term lasts until EndInputTick, while the button terms hold only for the poll in
    // which a button went down.
    return (m_keyboard && m_keyboard->IsKeyMessageSeen())
        || (m_mouse && m_mouse->IsAnyButtonPressed())
        || (m_joystick && m_joystick->IsAnyButtonPressed());
}

std::string CInputDeviceManager::Translate(const std::string& text) const
{
    return m_translator ? m_translator(text) : text;
}
