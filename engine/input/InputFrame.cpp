/*
 * Runs the per-frame order: poll the devices, clear the record, run the controllers, then derive
 * the record's own flags. bSkipControllers is cleared last, so it affects only the Update just
 * made.
 */
#include "engine/input/InputFrame.h"

#include "engine/input/CInputControllerManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/input/CInputDeviceManager.h"
#include "engine/input/tInputState.h"

void UpdateInputFrame(tInputState& state, bool bActivateJoystick)
{
    if (CInputDeviceManager::HasInstance()) {
        CInputDeviceManager::Instance().Poll();
    }
    state.ClearFrame();
    if (CInputControllerManager::HasInstance()) {
        CInputControllerManager::Instance().Update(state, bActivateJoystick);
    }
    if (state.UnboundAction.pressed) {
        // This flips once per press, since pressed lasts only for the poll in which the action
        // went down.
        state.bActionToggle = state.bActionToggle ? 0 : 1;
    }
    state.bShiftDown = (state.LeftShiftKey.down || state.RightShiftKey.down) ? 1 : 0;
    state.bSkipControllers = 0;
}

void EndInputTick()
{
    if (!CInputDeviceManager::HasInstance()) {
        return;
    }
    CInputDeviceKeyboard* keyboard = CInputDeviceManager::Instance().GetKeyboard();
    if (keyboard != nullptr) {
        // This clears the text and the flag together, which ends the keyboard's part of
        // IsAnyInputActive.
        keyboard->ClearTypedText();
    }
}
