/*
 * Registers each component class of the game's windows, dialogs and heads-up display with the boot
 * object under a name string. Each class gets a set of creators built by CAIBoot::MakeCreators for
 * its type. After this call, the boot object can build a component from its registered name. The
 * mapping from name to type is made only here, so each string and its template argument must name
 * the same class.
 */
#include "Source/Windows/GameWindowsClasses.h"

#include "Source/Dialogs/CAIHelpExitDialogs.h"
#include "Source/Dialogs/CAIMenuDialogs.h"
#include "Source/Dialogs/CAIMessageBox.h"
#include "Source/Dialogs/CAIOptionsDialog.h"
#include "Source/Dialogs/CAIPauseDialog.h"
#include "Source/Dialogs/CAIProfilesDialog.h"
#include "Source/Dialogs/CAIScreenDialogs.h"
#include "Source/HUD/CAIHUDDialog.h"
#include "Source/HUD/CAILocationSwitchNotifier.h"
#include "Source/HUD/CAIMouse.h"
#include "Source/HUD/CAISplashScreen.h"
#include "Source/HUD/CAIWantsTalkNotifiersManager.h"
#include "Source/Windows/CAINewBonusWindows.h"
#include "Source/Windows/CAIInventoryWindow.h"
#include "Source/Windows/CAIRecipeListWindow.h"
#include "Source/Windows/CAIShopWindow.h"
#include "Source/Windows/CAIToolsShopWindow.h"
#include "Source/Windows/CAIWorkshopWindow.h"
#include "Source/Windows/CAISlotsWindow.h"
#include "Source/Windows/CAIWindow.h"
#include "engine/entity/CAIBoot.h"

void RegisterGameWindowClasses(CAIBoot& boot)
{
    // The base window class is registered too, so a window needs no subclass to be built.
    boot.RegisterAIClass("CAIWindow", CAIBoot::MakeCreators<CAIWindow>());
    boot.RegisterAIClass("CAISlotsWindow", CAIBoot::MakeCreators<CAISlotsWindow>());
    boot.RegisterAIClass("CAIInventoryWindow", CAIBoot::MakeCreators<CAIInventoryWindow>());
    boot.RegisterAIClass("CAIMessageBox", CAIBoot::MakeCreators<CAIMessageBox>());
    // The menu dialogs come from the menu, profile, options and help-exit dialog headers.
    boot.RegisterAIClass("CAIMainDialog", CAIBoot::MakeCreators<CAIMainDialog>());
    boot.RegisterAIClass("CAINewGameDialog", CAIBoot::MakeCreators<CAINewGameDialog>());
    boot.RegisterAIClass("CAIStartGameDialog", CAIBoot::MakeCreators<CAIStartGameDialog>());
    boot.RegisterAIClass("CAIProfilesDialog", CAIBoot::MakeCreators<CAIProfilesDialog>());
    boot.RegisterAIClass("CAIOptionsDialog", CAIBoot::MakeCreators<CAIOptionsDialog>());
    boot.RegisterAIClass("CAIHelpDialog", CAIBoot::MakeCreators<CAIHelpDialog>());
    boot.RegisterAIClass("CAIExitDialog", CAIBoot::MakeCreators<CAIExitDialog>());
    // The heads-up display's parts, such as the mouse, splash screen, notifiers, pause dialog and
    // display itself, are registered beside the windows.
    boot.RegisterAIClass("CAIMouse", CAIBoot::MakeCreators<CAIMouse>());
    boot.RegisterAIClass("CAISplashScreen", CAIBoot::MakeCreators<CAISplashScreen>());
    boot.RegisterAIClass("CAIWantsTalkNotifiersManager", CAIBoot::MakeCreators<CAIWantsTalkNotifiersManager>());
    boot.RegisterAIClass("CAIPauseDialog", CAIBoot::MakeCreators<CAIPauseDialog>());
    boot.RegisterAIClass("CAIHUDDialog", CAIBoot::MakeCreators<CAIHUDDialog>());
    // The screen dialogs for loading, finishing, game over and victory come from the screen
    // dialogs header.
    boot.RegisterAIClass("CAILoadingDialog", CAIBoot::MakeCreators<CAILoadingDialog>());
    boot.RegisterAIClass("CAIFinishSplashScreenDialog", CAIBoot::MakeCreators<CAIFinishSplashScreenDialog>());
    boot.RegisterAIClass("CAIGameOverDialog", CAIBoot::MakeCreators<CAIGameOverDialog>());
    boot.RegisterAIClass("CAIVictoryDialog", CAIBoot::MakeCreators<CAIVictoryDialog>());
    boot.RegisterAIClass("CAILocationSwitchNotifier", CAIBoot::MakeCreators<CAILocationSwitchNotifier>());
    boot.RegisterAIClass("CAIHealthBarPhysics", CAIBoot::MakeCreators<CAIHealthBarPhysics>());
    // The four new-bonus pop-ups that InterfaceEventHandlers reaches through their GetInstance.
    boot.RegisterAIClass("CAINewToolWindow", CAIBoot::MakeCreators<CAINewToolWindow>());
    boot.RegisterAIClass("CAINewAbilityWindow", CAIBoot::MakeCreators<CAINewAbilityWindow>());
    boot.RegisterAIClass("CAINewCollectionItemWindow", CAIBoot::MakeCreators<CAINewCollectionItemWindow>());
    boot.RegisterAIClass("CAINewTrophyWindow", CAIBoot::MakeCreators<CAINewTrophyWindow>());
    // The shop, recipe list, workshop and tools shop windows close the list; adding a class means
    // adding its header above and one line here.
    boot.RegisterAIClass("CAIShopWindow", CAIBoot::MakeCreators<CAIShopWindow>());
    boot.RegisterAIClass("CAIRecipeListWindow", CAIBoot::MakeCreators<CAIRecipeListWindow>());
    boot.RegisterAIClass("CAIWorkshopWindow", CAIBoot::MakeCreators<CAIWorkshopWindow>());
    boot.RegisterAIClass("CAIToolsShopWindow", CAIBoot::MakeCreators<CAIToolsShopWindow>());
}
