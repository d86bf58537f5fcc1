#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// The tutorial's help balloons. The values are the numbers profiles save
// ("bHelp%iDone") and the order of the balloon table: never renumber one.
// The entity names carry numbers of their own, unrelated to these.
enum eBaloon : int32_t
{
    BALOON_YELLOW_NPC = 0,
    BALOON_INVENTORY_BUTTON,
    BALOON_INVENTORY_WINDOW,
    BALOON_GOT_APPLE,
    BALOON_LIFE_BAR,
    BALOON_LIFE_20,
    BALOON_LIFE_10,
    BALOON_TRASH,
    BALOON_RED_NPC,
    BALOON_GREEN_NPC,
    BALOON_PICK_UP,                 // 10
    BALOON_GOT_A_TASK,
    BALOON_GOT_TWO_TASKS,
    BALOON_TASK_LIST_BUTTON,
    BALOON_MAP_TOTEM,
    BALOON_MAP_BOX,
    BALOON_MAP_STAR,
    BALOON_FISHING_NO_BAIT,
    BALOON_FISHING_DIG,
    BALOON_FISHING_START,
    BALOON_FISHING_WAIT_SWALLOW,    // 20
    BALOON_FISHING_DRAG,
    BALOON_FISHING_TOO_EARLY,
    BALOON_FISHING_STONE,
    BALOON_FISHING_TOO_FAST,
    BALOON_FISHING_DONT_SLEEP,
    BALOON_RECIPES_WINDOW,
    BALOON_COOK_BUTTON,
    BALOON_TWO_RECIPES,
    BALOON_RECIPES_BUTTON,
    BALOON_HERO_DEATH,              // 30
    BALOON_SHOP_SELL,
    BALOON_SHOP_BUY,
    BALOON_SHOP_SELL_BUTTON,
    BALOON_SHOP_BUY_BUTTON,
    BALOON_TOOLS_SHOP_NO_MONEY,
    BALOON_TOOLS_SHOP_BUY_BUTTON,
    BALOON_TOOLS_SHOP_CANCEL_BUY_BUTTON,
    BALOON_TOOLS_SHOP_TAB_BUTTON,
    BALOON_WORKSHOP_NO_SOURCE,
    BALOON_WORKSHOP_MAKE_TIMBER,    // 40
    BALOON_WORKSHOP_MAKE_LUMBER,
    BALOON_PUT_SEED,
    BALOON_PICK_UP_VEGETABLE,
    BALOON_CHOP_TREE,
    BALOON_MAGIC_RECIPES_BUTTON,
    BALOON_MAGIC_BUTTON,
    BALOON_PICK_UP_MAGIC_HERB,
    BALOON_TROPHIES_BUTTON,
    // No entity: the ladder's last step blinks the stack of characters who
    // want to talk, until the player has used it once.
    BALOON_WANTS_TALK_STACK,
    BALOON_TASK_INFO_1,             // 50
    BALOON_TASK_INFO_2,
    BALOON_COUNT
};

// What the game's model asks of the interface above it: refresh or close the
// windows, show a balloon, point at a task, redraw the mini map's objects.
// The model calls the functions below; the interface (windows, heads-up
// display, dialogs) fills the handlers when it is linked into the program,
// so the model's folders never include the interface's headers. The program
// fills them at start-up with ConnectInterfaceEvents
// (Source/Windows/InterfaceEventHandlers.h). A handler left empty is an
// interface that is not there: the call does nothing, a query answers as an
// interface with nothing open would, and the first call of each such event
// logs a warning that names it.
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
    std::function<void(eBaloon baloon)> EnableBaloonToSpawn;
    std::function<void(bool deleteNow)> HideShownBaloons;
    std::function<bool()>               IsAnyBaloonShown;
    std::function<void()>               ResetBaloons;
    std::function<bool(enXml& state)>       SaveBaloons;
    std::function<void(const enXml& state)> LoadBaloons;

    // The task bar and the inhabitants who want to talk.
    std::function<void(const hashstring& npc)>    ShowTaskIfListClosed;
    std::function<void(const hashstring& npc)>    ShowAndHighlightTask;
    std::function<void(const hashstring& itemID)> HighlightTasksForItem;
    // The heads-up display's icon of the tool `tool` blinks: a new tool or
    // a new level of one.
    std::function<void(const hashstring& tool)>   BlinkToolIcon;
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

// The names of the handlers that are empty; none once the interface is
// connected.
std::vector<std::string> EmptyInterfaceEvents();

// Every handler empty again, and the warnings about empty ones forgotten.
void ResetInterfaceEvents();

// The calls of the model, each a no-op (or the empty answer) without its
// handler, with one warning per event.
namespace Interface {
void RefreshAllWindows();
void CloseAllWindows();
bool IsAnyWindowOpen();
bool OpenWindow(const hashstring& id, const std::string& entityName);
bool HasWindow(const hashstring& id, bool quiet);
bool SpawnMessageBox(const std::string& text, const std::string& okID, const std::string& closeID, int32_t size);
void EnableBaloonToSpawn(eBaloon baloon);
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
void BlinkToolIcon(const hashstring& tool);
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
