#pragma once

class CAIBoot;

// The component classes of the game's windows, menus and heads-up display:
// "CAIWindow", "CAISlotsWindow", "CAIMessageBox", "CAIMainDialog",
// "CAINewGameDialog", "CAIStartGameDialog", "CAIProfilesDialog",
// "CAIOptionsDialog", "CAIHelpDialog", "CAIExitDialog", "CAIMouse",
// "CAISplashScreen", "CAIWantsTalkNotifiersManager", "CAIPauseDialog",
// "CAIHUDDialog", "CAILoadingDialog", "CAIFinishSplashScreenDialog",
// "CAIGameOverDialog", "CAIVictoryDialog", "CAILocationSwitchNotifier",
// "CAIHealthBarPhysics", "CAINewToolWindow", "CAINewAbilityWindow",
// "CAINewCollectionItemWindow", "CAINewTrophyWindow", "CAITaskBar",
// "CAITaskBarPanel", "CAITaskListWindow", "CAITrophyRoomWindow",
// "CAICollectionWindow", "CAIMapWindow", "CAIMiniMap", "CAIShopWindow",
// "CAIRecipeListWindow", "CAIWorkshopWindow", "CAIToolsShopWindow".
void RegisterGameWindowClasses(CAIBoot& boot);
