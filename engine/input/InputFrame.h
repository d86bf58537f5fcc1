#pragma once

struct tInputState;

// The application's input steps, so that it needs no knowledge of devices
// and controllers.

// Once per frame step that runs a game tick, before the tick: polls the
// devices, clears the record's per-frame fields, runs the controllers (the
// joystick only while `bActivateJoystick`, the option, is set), sets the
// record's two own flags and clears bSkipControllers. Without the managers
// the record is only cleared.
void UpdateInputFrame(tInputState& state, bool bActivateJoystick);

// At the end of every game tick: forgets the typed text and the key-message
// flag of the keyboard.
void EndInputTick();
