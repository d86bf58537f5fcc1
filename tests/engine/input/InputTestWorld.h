#pragma once
#include <memory>

#include "engine/input/CInputControllerManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/input/CInputDeviceManager.h"
#include "engine/platform/input/CReplayInput.h"

// The device and controller managers over a replay source, torn down after
// each test so no test sees another's state.
class InputTestWorld
{
public:
    explicit InputTestWorld(bool bWithJoystick = false, bool bControllers = true)
    {
        std::unique_ptr<CReplayInput> replay(new CReplayInput(bWithJoystick));
        m_replay = replay.get();
        CInputDeviceManager::Instance().Init(std::move(replay));
        if (bControllers) {
            CInputControllerManager::Instance().Init();
        }
    }
    ~InputTestWorld()
    {
        CInputControllerManager::DestroyInstance();
        CInputDeviceManager::DestroyInstance();
    }
    InputTestWorld(const InputTestWorld&) = delete;
    InputTestWorld& operator=(const InputTestWorld&) = delete;

    CReplayInput&         Replay() { return *m_replay; }
    CInputDeviceManager&  Devices() { return CInputDeviceManager::Instance(); }
    CInputDeviceKeyboard& Keyboard() { return *Devices().GetKeyboard(); }
    CInputDeviceMouse&    Mouse() { return *Devices().GetMouse(); }
    CInputDeviceJoystick& Joystick() { return *Devices().GetJoystick(); }

private:
    CReplayInput* m_replay = nullptr;   // owned by the device manager
};
