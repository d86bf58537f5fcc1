#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/xml/hashstring.h"

class C_AI;
class CAIGameLogic;
class CEntity;
class enXml;

// The pop-ups that present a new bonus.
enum eNewBonusWindow
{
    NEW_BONUS_TOOL = 0,
    NEW_BONUS_ABILITY,
    NEW_BONUS_TROPHY,
    NEW_BONUS_COLLECTION_ITEM,
};

// What the game's model asks of the interface above it: refresh or close the
// windows, show a balloon, point at a task, redraw the mini map's objects.
// The model calls the functions below; the interface (windows, heads-up
// display, dialogs) fills the handlers when it is linked into the program,
// so the model's folders never include the interface's headers. A handler
// left empty is an interface that is not there: the call does nothing and a
// query answers as an interface with nothing open would.
struct tInterfaceEvents
{
    // The window registry.
    std::function<void()>                                             RefreshAllWindows;
    std::function<void()>                                             CloseAllWindows;
    std::function<bool()>                                             IsAnyWindowOpen;
    std::function<bool(const hashstring& id, const std::string& entityName)> OpenWindow;
    // Whether the registry knows the window `id` (FindWindow); `quiet` keeps
    // a miss out of the log.
    std::function<bool(const hashstring& id, bool quiet)>             HasWindow;
    // The entity of the window `id` (null when the registry has none) and
    // whether that window is hidden.
    std::function<CEntity*(const hashstring& id, bool quiet)>          GetWindowOwner;
    std::function<bool(const hashstring& id)>                         IsWindowHidden;
    // Whether a window waits to open after the one on screen.
    std::function<bool()>                                             HasPendingWindow;
    // Takes `component` out of the window registry when it is a window.
    std::function<void(C_AI* component)>                              WithdrawWindow;
    // A message box of `size` (0 small, 1 large, 2 huge) with the message
    // posted by its buttons; false when it could not be made.
    std::function<bool(const std::string& text, const std::string& okID, const std::string& closeID, int32_t size)>
        SpawnMessageBox;

    // The help balloons.
    std::function<void(int index)>     EnableBaloonToSpawn;
    std::function<void(bool deleteNow)> HideShownBaloons;
    std::function<bool()>               IsAnyBaloonShown;
    std::function<void()>               ResetBaloons;
    std::function<bool(enXml& state)>       SaveBaloons;
    std::function<void(const enXml& state)> LoadBaloons;

    // The task bar and the inhabitants who want to talk.
    std::function<void(const hashstring& npc)>    ShowTaskIfListClosed;
    std::function<void(const hashstring& npc)>    ShowAndHighlightTask;
    std::function<void(const hashstring& itemID)> HighlightTasksForItem;
    std::function<void(const hashstring& npc)>    AddWantsTalkNotifier;
    std::function<void(const hashstring& npc)>    RemoveWantsTalkNotifier;
    // The notifiers of a saved game; there are none to save or load while
    // the heads-up display is not there.
    std::function<bool()>                   HasWantsTalkNotifiers;
    std::function<bool(enXml& state)>       SaveWantsTalkNotifiers;
    std::function<bool(const enXml& state)> LoadWantsTalkNotifiers;

    // The pop-ups of new bonuses: whether the pop-up's component lives,
    // whether it is open, and giving it the bonus (`level` is the trophy's).
    std::function<bool(eNewBonusWindow window)> HasNewBonusWindow;
    std::function<bool(eNewBonusWindow window)> IsNewBonusWindowOpen;
    std::function<void(eNewBonusWindow window, const std::string& id, int32_t level)> FillNewBonusWindow;

    // The mini map's layer of objects, rebuilt or only redrawn.
    std::function<void(bool rebuild)> UpdateMiniMapObjectsLayer;
    // The clouds of the map and the mini map as the restored game left them.
    std::function<void()> RestoreMapClouds;
    // The tutorial's step of the game logic's tick: it watches the windows
    // and shows the balloons, so it is the interface's.
    std::function<void(CAIGameLogic& logic)> UpdateTutorialHints;
    // The health bar over what the hero just damaged (shown, or restarted).
    std::function<void(CEntity* damaged)> ShowHealthBar;
    // The heads-up display's darkness colour (ARGB) that the darkness cover
    // takes.
    std::function<uint32_t()> GetDarknessColor;
};

// The one set of handlers of the program.
tInterfaceEvents& InterfaceEvents();

// The calls of the model, each a no-op (or the empty answer) without its
// handler.
namespace Interface {
void RefreshAllWindows();
void CloseAllWindows();
bool IsAnyWindowOpen();
bool OpenWindow(const hashstring& id, const std::string& entityName);
bool HasWindow(const hashstring& id, bool quiet);
bool SpawnMessageBox(const std::string& text, const std::string& okID, const std::string& closeID, int32_t size);
void EnableBaloonToSpawn(int index);
void HideShownBaloons(bool deleteNow);
bool IsAnyBaloonShown();
void ResetBaloons();
bool SaveBaloons(enXml& state);
void LoadBaloons(const enXml& state);
CEntity* GetWindowOwner(const hashstring& id, bool quiet);
bool IsWindowHidden(const hashstring& id);
bool HasPendingWindow();
void WithdrawWindow(C_AI* component);
void ShowTaskIfListClosed(const hashstring& npc);
void ShowAndHighlightTask(const hashstring& npc);
void HighlightTasksForItem(const hashstring& itemID);
void AddWantsTalkNotifier(const hashstring& npc);
void RemoveWantsTalkNotifier(const hashstring& npc);
bool HasWantsTalkNotifiers();
bool SaveWantsTalkNotifiers(enXml& state);
bool LoadWantsTalkNotifiers(const enXml& state);
bool HasNewBonusWindow(eNewBonusWindow window);
bool IsNewBonusWindowOpen(eNewBonusWindow window);
void FillNewBonusWindow(eNewBonusWindow window, const std::string& id, int32_t level);
void RestoreMapClouds();
void UpdateTutorialHints(CAIGameLogic& logic);
void UpdateMiniMapObjectsLayer(bool rebuild);
void ShowHealthBar(CEntity* damaged);
uint32_t GetDarknessColor();
}  // namespace Interface
