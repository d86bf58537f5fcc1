// The interface's answers to the model's events (Source/InterfaceEvents).
#include "Source/Windows/InterfaceEventHandlers.h"

#include <string>

#include "Source/Dialogs/CAIMessageBox.h"
#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/HUD/CAIHUDDialog.h"
#include "Source/HUD/CAILocationSwitchNotifier.h"
#include "Source/HUD/CAIWantsTalkNotifiersManager.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "Source/Windows/CAIMapWindow.h"
#include "Source/Windows/CAIMiniMap.h"
#include "Source/Windows/CAINewBonusWindows.h"
#include "Source/Windows/CAITaskBar.h"
#include "Source/Windows/CWindowsManager.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/xml/enXml.h"

namespace {

// Maps each enum value to that pop-up's GetInstance result; any value outside the four falls
// through to null.
CAIWindow* NewBonusWindow(eNewBonusWindow window)
{
    switch (window) {
    case NEW_BONUS_TOOL:            return CAINewToolWindow::GetInstance();
    case NEW_BONUS_ABILITY:         return CAINewAbilityWindow::GetInstance();
    case NEW_BONUS_TROPHY:          return CAINewTrophyWindow::GetInstance();
    case NEW_BONUS_COLLECTION_ITEM: return CAINewCollectionItemWindow::GetInstance();
    }
    return nullptr;
}

// Only the trophy takes the level; the other three pop-ups take the identifier alone.
void FillNewBonusWindow(eNewBonusWindow window, const std::string& id, int32_t level)
{
    switch (window) {
    case NEW_BONUS_TOOL:            CAINewToolWindow::GetInstance()->SetTool(id); break;
    case NEW_BONUS_ABILITY:         CAINewAbilityWindow::GetInstance()->SetAbility(id); break;
    case NEW_BONUS_TROPHY:          CAINewTrophyWindow::GetInstance()->SetTrophy(id, level); break;
    case NEW_BONUS_COLLECTION_ITEM: CAINewCollectionItemWindow::GetInstance()->SetItem(id); break;
    }
}

// The tool's icon on the heads-up display blinks three times under the new
// bonus's animation; no icon (no display, or a tool without one), no blink.
void BlinkToolIcon(const hashstring& tool)
{
    // Each step may yield null, and any null ends the blink without effect.
    const CFrontendManager* const   frontend = CFrontendManager::GetLiveInstance();
    const CAIFrontendControl* const control =
        frontend ? frontend->FindControl(hashstring("HUD\\Tools\\" + tool.str()), true) : nullptr;
    CEntity* const icon = control ? control->GetOwner() : nullptr;
    if (!icon) {
        return;
    }
    // The blinker is spawned as a child at the icon's own placement.
    icon->SpawnChildEntity(hashstring_entityname("3 Times Blinker"), IdentityMatrix);
    CMatrix placement = IdentityMatrix;
    // Shifts the animation 0.0001 along z, away from the icon's own plane.
    placement.m[3][2] = 0.0001f;
    icon->SpawnEntity(hashstring_entityname("New Bonus Animation"), placement, false);
}

}  // namespace

void ConnectInterfaceEvents()
{
    // Each assignment replaces the handler in place, and each lambda reaches its singleton only
    // when called.
    tInterfaceEvents& events = InterfaceEvents();
    events.RefreshAllWindows = [] { CWindowsManager::Instance().RefreshAllWindows(); };
    events.CloseAllWindows   = [] { CWindowsManager::Instance().CloseAllWindows(); };
    events.IsAnyWindowOpen   = [] { return CWindowsManager::Instance().IsAnyWindowOpen(); };
    events.OpenWindow        = [](const hashstring& id, const std::string& entityName) {
        return CWindowsManager::Instance().OpenWindow(id, entityName);
    };
    events.HasWindow = [](const hashstring& id, bool quiet) {
        return CWindowsManager::Instance().FindWindow(id, quiet) != nullptr;
    };
    events.GetWindowOwner = [](const hashstring& id, bool quiet) -> CEntity* {
        const CAIWindow* const window = CWindowsManager::Instance().FindWindow(id, quiet);
        return window ? window->GetOwner() : nullptr;
    };
    events.IsWindowHidden = [](const hashstring& id) {
        const CAIWindow* const window = CWindowsManager::Instance().FindWindow(id, true);
        // A window that is not registered counts as hidden.
        return !window || window->GetState() == Hidden;
    };
    // True while a request waits for Tick to open it.
    events.HasPendingWindow = [] { return !CWindowsManager::Instance().GetPendingWindowID().empty(); };
    events.WithdrawWindow   = [](C_AI* component) {
        // Components that are not windows are ignored.
        if (auto* const window = dynamic_cast<CAIWindow*>(component)) {
            window->WithdrawFromRegistry();
        }
    };
    events.SpawnMessageBox = [](const std::string& text, const std::string& okID, const std::string& closeID,
                                int32_t size) { return SpawnMessageBox(text, okID, closeID, size); };

    events.EnableBaloonToSpawn = [](eBaloon baloon) { CBaloonHelpManager::Instance().EnableToSpawn(baloon); };
    events.HideShownBaloons    = [](bool deleteNow) { CBaloonHelpManager::Instance().HideShownBaloons(deleteNow); };
    events.IsAnyBaloonShown    = [] { return CBaloonHelpManager::Instance().IsAnyShown(); };
    events.ResetBaloons        = [] { CBaloonHelpManager::Instance().Reset(); };
    events.SaveBaloons         = [](enXml& state) { return CBaloonHelpManager::Instance().SaveState(state); };
    events.LoadBaloons         = [](const enXml& state) { CBaloonHelpManager::Instance().LoadState(state); };

    // Static functions are stored directly, with no lambda.
    events.ShowTaskIfListClosed  = &CAITaskBar::ShowTaskIfListClosed;
    events.ShowAndHighlightTask  = &CAITaskBar::ShowAndHighlightTask;
    events.HighlightTasksForItem = &CAITaskBar::HighlightTasksForItem;
    events.BlinkToolIcon         = &BlinkToolIcon;
    events.AddWantsTalkNotifier  = [](const hashstring& npc) {
        // Each notifier handler first checks for the live manager, and with none it does nothing.
        if (CAIWantsTalkNotifiersManager* notifiers = CAIWantsTalkNotifiersManager::GetInstance()) {
            notifiers->AddNotifier(npc);
        }
    };
    events.RemoveWantsTalkNotifier = [](const hashstring& npc) {
        if (CAIWantsTalkNotifiersManager* notifiers = CAIWantsTalkNotifiersManager::GetInstance()) {
            notifiers->RemoveNotifier(npc);
        }
    };

    events.HasWantsTalkNotifiers  = [] { return CAIWantsTalkNotifiersManager::GetInstance() != nullptr; };
    events.SaveWantsTalkNotifiers = [](enXml& state) {
        const CAIWantsTalkNotifiersManager* const notifiers = CAIWantsTalkNotifiersManager::GetInstance();
        // With no notifier manager, saving reports success, so a save without that display part
        // does not fail.
        return !notifiers || notifiers->SaveState(state);
    };
    events.LoadWantsTalkNotifiers = [](const enXml& state) {
        CAIWantsTalkNotifiersManager* const notifiers = CAIWantsTalkNotifiersManager::GetInstance();
        // Loading also reports success when there is no manager to load into.
        return !notifiers || notifiers->LoadState(state);
    };

    events.HasNewBonusWindow    = [](eNewBonusWindow window) { return NewBonusWindow(window) != nullptr; };
    // False both when the pop-up does not live and when it lives but is not open.
    events.IsNewBonusWindowOpen = [](eNewBonusWindow window) {
        const CAIWindow* const pop = NewBonusWindow(window);
        return pop && pop->IsOpen();
    };
    events.FillNewBonusWindow = &FillNewBonusWindow;

    // Each map is restored on its own; either one may be absent.
    events.RestoreMapClouds = [] {
        if (CAIMapWindow* map = CAIMapWindow::GetLiveInstance()) {
            map->RestoreClouds();
        }
        if (CAIMiniMap* miniMap = CAIMiniMap::GetLiveInstance()) {
            miniMap->RestoreClouds();
        }
    };
    events.UpdateTutorialHints = [](CAIGameLogic& logic) { logic.UpdateTutorialHints(); };
    // The rebuild flag goes to the mini-map's static update unchanged.
    events.UpdateMiniMapObjectsLayer = [](bool rebuild) { CAIMiniMap::UpdateObjectsLayer(rebuild); };
    events.ShowHealthBar             = &CAIHealthBarPhysics::ShowHealthBar;
    events.GetDarknessColor          = &CAIHUDDialog::GetDarknessColor;
}
