/*
 * Lets game code reach the interface without depending on it. tInterfaceEvents holds one
 * std::function per interface action, filled in by the interface side. Each Interface wrapper
 * calls its handler, or, when the handler is empty, logs once per event name and returns a fixed
 * fallback. kEventSlots names every handler so EmptyInterfaceEvents can list the unconnected ones,
 * and a static_assert ties the table's length to the structure's size. ResetInterfaceEvents
 * empties all handlers and forgets the warnings, so they are logged again after a reset.
 */
#include "Source/InterfaceEvents/InterfaceEvents.h"

#include <functional>
#include <iterator>
#include <set>
#include <utility>

#include "engine/log/CDebugLog.h"

tInterfaceEvents& InterfaceEvents()
{
    // A single structure lives for the whole program and is built on first use; the interface
    // connects by assigning its members.
    static tInterfaceEvents s_events;
    return s_events;
}

namespace {

// The events an empty handler was reported for.
std::set<std::string>& WarnedEvents()
{
    // A std::set holds each event name once, which is what lets WarnEmpty log only the first drop.
    static std::set<std::string> s_warned;
    return s_warned;
}

// Pairs a handler's name with a test of whether that handler is set.
struct tEventSlot
{
    // Only EmptyInterfaceEvents reads this name; the wrappers below pass their own literals, so
    // the two spellings are kept separately.
    const char* sName;
    // A plain function pointer works because captureless lambdas convert to it, which keeps
    // kEventSlots a constant array.
    bool (*fConnected)(const tInterfaceEvents& events);
};

// Every handler of tInterfaceEvents, by name.
const tEventSlot kEventSlots[] = {
    {"RefreshAllWindows", [](const tInterfaceEvents& e) { return bool(e.RefreshAllWindows); }},
    {"CloseAllWindows", [](const tInterfaceEvents& e) { return bool(e.CloseAllWindows); }},
    {"IsAnyWindowOpen", [](const tInterfaceEvents& e) { return bool(e.IsAnyWindowOpen); }},
    {"OpenWindow", [](const tInterfaceEvents& e) { return bool(e.OpenWindow); }},
    {"HasWindow", [](const tInterfaceEvents& e) { return bool(e.HasWindow); }},
    {"GetWindowOwner", [](const tInterfaceEvents& e) { return bool(e.GetWindowOwner); }},
    {"IsWindowHidden", [](const tInterfaceEvents& e) { return bool(e.IsWindowHidden); }},
    {"HasPendingWindow", [](const tInterfaceEvents& e) { return bool(e.HasPendingWindow); }},
    {"WithdrawWindow", [](const tInterfaceEvents& e) { return bool(e.WithdrawWindow); }},
    {"SpawnMessageBox", [](const tInterfaceEvents& e) { return bool(e.SpawnMessageBox); }},
    {"EnableBaloonToSpawn", [](const tInterfaceEvents& e) { return bool(e.EnableBaloonToSpawn); }},
    {"HideShownBaloons", [](const tInterfaceEvents& e) { return bool(e.HideShownBaloons); }},
    {"IsAnyBaloonShown", [](const tInterfaceEvents& e) { return bool(e.IsAnyBaloonShown); }},
    {"ResetBaloons", [](const tInterfaceEvents& e) { return bool(e.ResetBaloons); }},
    {"SaveBaloons", [](const tInterfaceEvents& e) { return bool(e.SaveBaloons); }},
    {"LoadBaloons", [](const tInterfaceEvents& e) { return bool(e.LoadBaloons); }},
    {"ShowTaskIfListClosed", [](const tInterfaceEvents& e) { return bool(e.ShowTaskIfListClosed); }},
    {"ShowAndHighlightTask", [](const tInterfaceEvents& e) { return bool(e.ShowAndHighlightTask); }},
    {"HighlightTasksForItem", [](const tInterfaceEvents& e) { return bool(e.HighlightTasksForItem); }},
    {"BlinkToolIcon", [](const tInterfaceEvents& e) { return bool(e.BlinkToolIcon); }},
    {"AddWantsTalkNotifier", [](const tInterfaceEvents& e) { return bool(e.AddWantsTalkNotifier); }},
    {"RemoveWantsTalkNotifier", [](const tInterfaceEvents& e) { return bool(e.RemoveWantsTalkNotifier); }},
    {"HasWantsTalkNotifiers", [](const tInterfaceEvents& e) { return bool(e.HasWantsTalkNotifiers); }},
    {"SaveWantsTalkNotifiers", [](const tInterfaceEvents& e) { return bool(e.SaveWantsTalkNotifiers); }},
    {"LoadWantsTalkNotifiers", [](const tInterfaceEvents& e) { return bool(e.LoadWantsTalkNotifiers); }},
    {"HasNewBonusWindow", [](const tInterfaceEvents& e) { return bool(e.HasNewBonusWindow); }},
    {"IsNewBonusWindowOpen", [](const tInterfaceEvents& e) { return bool(e.IsNewBonusWindowOpen); }},
    {"FillNewBonusWindow", [](const tInterfaceEvents& e) { return bool(e.FillNewBonusWindow); }},
    {"UpdateMiniMapObjectsLayer",
     [](const tInterfaceEvents& e) { return bool(e.UpdateMiniMapObjectsLayer); }},
    {"RestoreMapClouds", [](const tInterfaceEvents& e) { return bool(e.RestoreMapClouds); }},
    {"UpdateTutorialHints", [](const tInterfaceEvents& e) { return bool(e.UpdateTutorialHints); }},
    {"ShowHealthBar", [](const tInterfaceEvents& e) { return bool(e.ShowHealthBar); }},
    {"GetDarknessColor", [](const tInterfaceEvents& e) { return bool(e.GetDarknessColor); }},
};

// A handler added to the structure and not to the list above would never be
// checked. Every std::function has the same size whatever its signature, so
// the structure's size counts its handlers.
static_assert(sizeof(tInterfaceEvents) == std::size(kEventSlots) * sizeof(std::function<void()>),
              "every handler of tInterfaceEvents has its row in kEventSlots");

}  // namespace

// Names come out in kEventSlots order; the vector is empty when every handler is connected.
std::vector<std::string> EmptyInterfaceEvents()
{
    std::vector<std::string> empty;
    for (const tEventSlot& slot : kEventSlots) {
        if (!slot.fConnected(InterfaceEvents())) {
            empty.emplace_back(slot.sName);
        }
    }
    return empty;
}

void ResetInterfaceEvents()
{
    // Assigning a default-constructed structure empties every std::function. Clearing the warned
    // set afterwards makes the next dropped event log again.
    InterfaceEvents() = tInterfaceEvents();
    WarnedEvents().clear();
}

namespace Interface {
namespace {

// The colour the heads-up display starts with: black, opaque.
constexpr uint32_t kNoHudDarkness = 0xFF000000u;

// An event raised while the interface is not connected: said once, since a
// model that ticks would repeat it every frame.
void WarnEmpty(const char* event)
{
    // insert().second is true only the first time a name is added. A model that queries
    // GetDarknessColor every frame without an interface therefore logs once, on the first frame.
    if (WarnedEvents().insert(event).second) {
        CDebugLog::Instance().LogLevel(
            1, "Interface::%s: no interface handler is connected; the event is dropped.", event);
    }
}

// Calls the handler when there is one; otherwise gives `empty`.
template <typename Result, typename Handler, typename... Args>
Result Call(const char* event, const Handler& handler, Result empty, Args&&... args)
{
    // Result is deduced from `empty`, so the fallback's type fixes the wrapper's return type.
    if (!handler) {
        WarnEmpty(event);
        return empty;
    }
    // Arguments are forwarded unchanged; calling a const std::function is allowed because its call
    // operator is const.
    return handler(std::forward<Args>(args)...);
}

// Tell is used for events whose result is not needed, so it has no fallback.
template <typename Handler, typename... Args>
void Tell(const char* event, const Handler& handler, Args&&... args)
{
    if (!handler) {
        WarnEmpty(event);
        return;
    }
    handler(std::forward<Args>(args)...);
}

}  // namespace

void RefreshAllWindows()
{
    Tell("RefreshAllWindows", InterfaceEvents().RefreshAllWindows);
}
void CloseAllWindows()
{
    Tell("CloseAllWindows", InterfaceEvents().CloseAllWindows);
}
bool IsAnyWindowOpen()
{
    // Without an interface no window can be open, so the fallback is false.
    return Call("IsAnyWindowOpen", InterfaceEvents().IsAnyWindowOpen, false);
}

bool OpenWindow(const hashstring& id, const std::string& entityName)
{
    return Call("OpenWindow", InterfaceEvents().OpenWindow, false, id, entityName);
}

bool HasWindow(const hashstring& id, bool quiet)
{
    // `quiet` goes only to the handler; it does not silence this wrapper's own once-per-event
    // warning.
    return Call("HasWindow", InterfaceEvents().HasWindow, false, id, quiet);
}

bool SpawnMessageBox(const std::string& text, const std::string& okID, const std::string& closeID,
                     int32_t size)
{
    // The false fallback reports that no message box was spawned.
    return Call("SpawnMessageBox", InterfaceEvents().SpawnMessageBox, false, text, okID, closeID, size);
}

void EnableBaloonToSpawn(eBaloon baloon)
{
    Tell("EnableBaloonToSpawn", InterfaceEvents().EnableBaloonToSpawn, baloon);
}
void HideShownBaloons(bool deleteNow)
{
    Tell("HideShownBaloons", InterfaceEvents().HideShownBaloons, deleteNow);
}
void ShowTaskIfListClosed(const hashstring& npc)
{
    Tell("ShowTaskIfListClosed", InterfaceEvents().ShowTaskIfListClosed, npc);
}
void ShowAndHighlightTask(const hashstring& npc)
{
    Tell("ShowAndHighlightTask", InterfaceEvents().ShowAndHighlightTask, npc);
}
void HighlightTasksForItem(const hashstring& itemID)
{
    Tell("HighlightTasksForItem", InterfaceEvents().HighlightTasksForItem, itemID);
}
void BlinkToolIcon(const hashstring& tool)
{
    Tell("BlinkToolIcon", InterfaceEvents().BlinkToolIcon, tool);
}
void AddWantsTalkNotifier(const hashstring& npc)
{
    Tell("AddWantsTalkNotifier", InterfaceEvents().AddWantsTalkNotifier, npc);
}
void RemoveWantsTalkNotifier(const hashstring& npc)
{
    Tell("RemoveWantsTalkNotifier", InterfaceEvents().RemoveWantsTalkNotifier, npc);
}
void UpdateMiniMapObjectsLayer(bool rebuild)
{
    Tell("UpdateMiniMapObjectsLayer", InterfaceEvents().UpdateMiniMapObjectsLayer, rebuild);
}
bool IsAnyBaloonShown()
{
    return Call("IsAnyBaloonShown", InterfaceEvents().IsAnyBaloonShown, false);
}
void ResetBaloons()
{
    Tell("ResetBaloons", InterfaceEvents().ResetBaloons);
}
// Without balloons there is nothing to save: that is no failure.
bool SaveBaloons(enXml& state)
{
    return Call("SaveBaloons", InterfaceEvents().SaveBaloons, true, state);
}
void LoadBaloons(const enXml& state)
{
    Tell("LoadBaloons", InterfaceEvents().LoadBaloons, state);
}

CEntity* GetWindowOwner(const hashstring& id, bool quiet)
{
    // nullptr is cast so that Result is deduced as CEntity*; a bare nullptr would deduce
    // std::nullptr_t, and the handler's CEntity* result could not be returned as that type.
    return Call("GetWindowOwner", InterfaceEvents().GetWindowOwner, static_cast<CEntity*>(nullptr), id,
                quiet);
}

bool IsWindowHidden(const hashstring& id)
{
    // The fallback is true: with no interface nothing is shown, so any window counts as hidden.
    return Call("IsWindowHidden", InterfaceEvents().IsWindowHidden, true, id);
}
bool HasPendingWindow()
{
    return Call("HasPendingWindow", InterfaceEvents().HasPendingWindow, false);
}
void WithdrawWindow(C_AI* component)
{
    // The component pointer is passed on as given, without a null check here.
    Tell("WithdrawWindow", InterfaceEvents().WithdrawWindow, component);
}
bool HasWantsTalkNotifiers()
{
    return Call("HasWantsTalkNotifiers", InterfaceEvents().HasWantsTalkNotifiers, false);
}
bool SaveWantsTalkNotifiers(enXml& state)
{
    // With no notifiers to save, saving is not a failure, so the fallback is true, as for
    // balloons.
    return Call("SaveWantsTalkNotifiers", InterfaceEvents().SaveWantsTalkNotifiers, true, state);
}
bool LoadWantsTalkNotifiers(const enXml& state)
{
    // Loading also falls back to true, so a save that holds notifier data still loads without an
    // interface.
    return Call("LoadWantsTalkNotifiers", InterfaceEvents().LoadWantsTalkNotifiers, true, state);
}
bool HasNewBonusWindow(eNewBonusWindow window)
{
    // No bonus window exists without an interface, so the fallback is false.
    return Call("HasNewBonusWindow", InterfaceEvents().HasNewBonusWindow, false, window);
}
bool IsNewBonusWindowOpen(eNewBonusWindow window)
{
    return Call("IsNewBonusWindowOpen", InterfaceEvents().IsNewBonusWindowOpen, false, window);
}

void FillNewBonusWindow(eNewBonusWindow window, const std::string& id, int32_t level)
{
    Tell("FillNewBonusWindow", InterfaceEvents().FillNewBonusWindow, window, id, level);
}

void RestoreMapClouds()
{
    Tell("RestoreMapClouds", InterfaceEvents().RestoreMapClouds);
}
void UpdateTutorialHints(CAIGameLogic& logic)
{
    Tell("UpdateTutorialHints", InterfaceEvents().UpdateTutorialHints, logic);
}
void ShowHealthBar(CEntity* damaged)
{
    // `damaged` is handed on unchecked; whether null is accepted is up to the handler.
    Tell("ShowHealthBar", InterfaceEvents().ShowHealthBar, damaged);
}
uint32_t GetDarknessColor()
{
    // The fallback is kNoHudDarkness, the colour the display starts with.
    return Call("GetDarknessColor", InterfaceEvents().GetDarknessColor, kNoHudDarkness);
}

}  // namespace Interface
