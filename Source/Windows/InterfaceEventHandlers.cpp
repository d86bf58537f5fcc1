// The interface's answers to the model's events (Source/InterfaceEvents).
// The windows library makes every program that links it keep this file
// (CMakeLists.txt), so its handlers are in place before main starts
// wherever the interface is there to answer.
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
#include "engine/xml/enXml.h"

namespace {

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

void FillNewBonusWindow(eNewBonusWindow window, const std::string& id, int32_t level)
{
    switch (window) {
    case NEW_BONUS_TOOL:            CAINewToolWindow::GetInstance()->SetTool(id); break;
    case NEW_BONUS_ABILITY:         CAINewAbilityWindow::GetInstance()->SetAbility(id); break;
    case NEW_BONUS_TROPHY:          CAINewTrophyWindow::GetInstance()->SetTrophy(id, level); break;
    case NEW_BONUS_COLLECTION_ITEM: CAINewCollectionItemWindow::GetInstance()->SetItem(id); break;
    }
}

void ConnectInterfaceEvents()
{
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
        return !window || window->GetState() == Hidden;
    };
    events.HasPendingWindow = [] { return !CWindowsManager::Instance().GetPendingWindowID().empty(); };
    events.WithdrawWindow   = [](C_AI* component) {
        if (auto* const window = dynamic_cast<CAIWindow*>(component)) {
            window->WithdrawFromRegistry();
        }
    };
    events.SpawnMessageBox = [](const std::string& text, const std::string& okID, const std::string& closeID,
                                int32_t size) { return SpawnMessageBox(text, okID, closeID, size); };

    events.EnableBaloonToSpawn = [](int index) { CBaloonHelpManager::Instance().EnableToSpawn(index); };
    events.HideShownBaloons    = [](bool deleteNow) { CBaloonHelpManager::Instance().HideShownBaloons(deleteNow); };
    events.IsAnyBaloonShown    = [] { return CBaloonHelpManager::Instance().IsAnyShown(); };
    events.ResetBaloons        = [] { CBaloonHelpManager::Instance().Reset(); };
    events.SaveBaloons         = [](enXml& state) { return CBaloonHelpManager::Instance().SaveState(state); };
    events.LoadBaloons         = [](const enXml& state) { CBaloonHelpManager::Instance().LoadState(state); };

    events.ShowTaskIfListClosed  = &CAITaskBar::ShowTaskIfListClosed;
    events.ShowAndHighlightTask  = &CAITaskBar::ShowAndHighlightTask;
    events.HighlightTasksForItem = &CAITaskBar::HighlightTasksForItem;
    events.AddWantsTalkNotifier  = [](const hashstring& npc) {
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
        return !notifiers || notifiers->SaveState(state);
    };
    events.LoadWantsTalkNotifiers = [](const enXml& state) {
        CAIWantsTalkNotifiersManager* const notifiers = CAIWantsTalkNotifiersManager::GetInstance();
        return !notifiers || notifiers->LoadState(state);
    };

    events.HasNewBonusWindow    = [](eNewBonusWindow window) { return NewBonusWindow(window) != nullptr; };
    events.IsNewBonusWindowOpen = [](eNewBonusWindow window) {
        const CAIWindow* const pop = NewBonusWindow(window);
        return pop && pop->IsOpen();
    };
    events.FillNewBonusWindow = &FillNewBonusWindow;

    events.RestoreMapClouds = [] {
        if (CAIMapWindow* map = CAIMapWindow::GetLiveInstance()) {
            map->RestoreClouds();
        }
        if (CAIMiniMap* miniMap = CAIMiniMap::GetLiveInstance()) {
            miniMap->RestoreClouds();
        }
    };
    events.UpdateTutorialHints = [](CAIGameLogic& logic) { logic.UpdateTutorialHints(); };
    events.UpdateMiniMapObjectsLayer = [](bool rebuild) { CAIMiniMap::UpdateObjectsLayer(rebuild); };
    events.ShowHealthBar             = &CAIHealthBarPhysics::ShowHealthBar;
    events.GetDarknessColor          = &CAIHUDDialog::GetDarknessColor;
}

const bool s_bConnected = (ConnectInterfaceEvents(), true);

}  // namespace

// The symbol the windows library asks the linker to keep (see above).
extern "C" bool ostrel_interface_events_connected()
{
    return s_bConnected;
}
