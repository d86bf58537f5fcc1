/*
 * Resets the controller-filled actions and analogue values before each frame's controller update.
 */
#include "engine/input/tInputState.h"

#include <initializer_list>

void tInputState::ClearFrame()
{
    for (tActionState* action : {&UnboundAction, &PauseKey, &EscapeKey, &TabKey, &LeftShiftKey,
                                 &RightShiftKey, &SpaceKey, &EnterKey, &MouseButton0, &MouseButton1,
                                 &MouseButton2}) {
        action->Clear();
    }
    // The motion and stick values are zeroed each frame, not kept from the last.
    fMouseDeltaX = fMouseDeltaY = 0.0f;
    fJoystickX = fJoystickY = 0.0f;
}
