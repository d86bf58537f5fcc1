#pragma once
#include <memory>

#include "engine/input/CInputControllerManager.h"

class enXml;

// The "Controls" element of the options file as the controllers' store: one
// child per controller ("Keyboard", "Mouse", "Joystick"), each holding its
// named actions' codes in the "SubParameter" form, hexadecimal.

// Reads from `controls`; null (the options have no such element) reads
// nothing, so every binding keeps its default. The element must outlive
// the store.
CInputControllerManager::tControlsStore ControlsStoreForReading(const enXml* controls);
// Writes into `controls`, appending a missing section as the last child.
CInputControllerManager::tControlsStore ControlsStoreForWriting(enXml& controls);

// The application's start-up step: makes the controllers on the devices and
// configures them from the options' element (may be null); true.
bool InitInputControllers(const enXml* controls);
// The shutdown step: stores the bindings into the options' element, making
// an empty "Controls" element first when the options hold none, then
// releases the controllers.
void ReleaseInputControllers(std::unique_ptr<enXml>& controls);
