#include "Source/InterfaceEvents/InterfaceEvents.h"

#include <utility>

tInterfaceEvents& InterfaceEvents()
{
    static tInterfaceEvents s_events;
    return s_events;
}

namespace Interface {
namespace {

// The colour the heads-up display starts with: black, opaque.
constexpr uint32_t kNoHudDarkness = 0xFF000000u;

// Calls the handler when there is one; otherwise gives `empty`.
template <typename Result, typename Handler, typename... Args>
Result Call(const Handler& handler, Result empty, Args&&... args)
{
    return handler ? handler(std::forward<Args>(args)...) : empty;
}

template <typename Handler, typename... Args>
void Tell(const Handler& handler, Args&&... args)
{
    if (handler) {
        handler(std::forward<Args>(args)...);
    }
}

}  // namespace

void RefreshAllWindows() { Tell(InterfaceEvents().RefreshAllWindows); }
void CloseAllWindows() { Tell(InterfaceEvents().CloseAllWindows); }
bool IsAnyWindowOpen() { return Call(InterfaceEvents().IsAnyWindowOpen, false); }

bool OpenWindow(const hashstring& id, const std::string& entityName)
{
    return Call(InterfaceEvents().OpenWindow, false, id, entityName);
}

bool HasWindow(const hashstring& id, bool quiet) { return Call(InterfaceEvents().HasWindow, false, id, quiet); }

bool SpawnMessageBox(const std::string& text, const std::string& okID, const std::string& closeID, int32_t size)
{
    return Call(InterfaceEvents().SpawnMessageBox, false, text, okID, closeID, size);
}

void EnableBaloonToSpawn(int index) { Tell(InterfaceEvents().EnableBaloonToSpawn, index); }
void HideShownBaloons(bool deleteNow) { Tell(InterfaceEvents().HideShownBaloons, deleteNow); }
void ShowTaskIfListClosed(const hashstring& npc) { Tell(InterfaceEvents().ShowTaskIfListClosed, npc); }
void ShowAndHighlightTask(const hashstring& npc) { Tell(InterfaceEvents().ShowAndHighlightTask, npc); }
void HighlightTasksForItem(const hashstring& itemID) { Tell(InterfaceEvents().HighlightTasksForItem, itemID); }
void AddWantsTalkNotifier(const hashstring& npc) { Tell(InterfaceEvents().AddWantsTalkNotifier, npc); }
void RemoveWantsTalkNotifier(const hashstring& npc) { Tell(InterfaceEvents().RemoveWantsTalkNotifier, npc); }
void UpdateMiniMapObjectsLayer(bool rebuild) { Tell(InterfaceEvents().UpdateMiniMapObjectsLayer, rebuild); }
bool IsAnyBaloonShown() { return Call(InterfaceEvents().IsAnyBaloonShown, false); }
void ResetBaloons() { Tell(InterfaceEvents().ResetBaloons); }
// Without balloons there is nothing to save: that is no failure.
bool SaveBaloons(enXml& state) { return Call(InterfaceEvents().SaveBaloons, true, state); }
void LoadBaloons(const enXml& state) { Tell(InterfaceEvents().LoadBaloons, state); }

CEntity* GetWindowOwner(const hashstring& id, bool quiet)
{
    return Call(InterfaceEvents().GetWindowOwner, static_cast<CEntity*>(nullptr), id, quiet);
}

bool IsWindowHidden(const hashstring& id) { return Call(InterfaceEvents().IsWindowHidden, true, id); }
bool HasPendingWindow() { return Call(InterfaceEvents().HasPendingWindow, false); }
void WithdrawWindow(C_AI* component) { Tell(InterfaceEvents().WithdrawWindow, component); }
bool HasWantsTalkNotifiers() { return Call(InterfaceEvents().HasWantsTalkNotifiers, false); }
bool SaveWantsTalkNotifiers(enXml& state) { return Call(InterfaceEvents().SaveWantsTalkNotifiers, true, state); }
bool LoadWantsTalkNotifiers(const enXml& state) { return Call(InterfaceEvents().LoadWantsTalkNotifiers, true, state); }
bool HasNewBonusWindow(eNewBonusWindow window) { return Call(InterfaceEvents().HasNewBonusWindow, false, window); }
bool IsNewBonusWindowOpen(eNewBonusWindow window) { return Call(InterfaceEvents().IsNewBonusWindowOpen, false, window); }

void FillNewBonusWindow(eNewBonusWindow window, const std::string& id, int32_t level)
{
    Tell(InterfaceEvents().FillNewBonusWindow, window, id, level);
}

void RestoreMapClouds() { Tell(InterfaceEvents().RestoreMapClouds); }
void UpdateTutorialHints(CAIGameLogic& logic) { Tell(InterfaceEvents().UpdateTutorialHints, logic); }
void ShowHealthBar(CEntity* damaged) { Tell(InterfaceEvents().ShowHealthBar, damaged); }
uint32_t GetDarknessColor() { return Call(InterfaceEvents().GetDarknessColor, kNoHudDarkness); }

}  // namespace Interface
