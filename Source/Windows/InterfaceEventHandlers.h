#pragma once

// Fills every handler of the model's interface events (Source/InterfaceEvents)
// with the windows, heads-up display and dialogs that answer them. The
// program calls it once at start-up, before the application is made; a
// test that drives the model with the interface calls it in its set-up.
// Calling it again fills the same handlers again.
void ConnectInterfaceEvents();
