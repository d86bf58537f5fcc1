#pragma once

class CAIBoot;

// The component classes of the game's windows, menus and heads-up display:
// "CAIWindow", "CAISlotsWindow", "CAIMessageBox", "CAIMainDialog",
// "CAINewGameDialog", "CAIStartGameDialog", "CAIProfilesDialog",
// "CAIOptionsDialog", "CAIHelpDialog", "CAIExitDialog", "CAIMouse",
// "CAISplashScreen", "CAIWantsTalkNotifiersManager".
void RegisterGameWindowClasses(CAIBoot& boot);
