// The inventory window and the task windows in the running game, by the
// replayed mouse: a new game in which the test hands out two tasks and five
// bananas (the bar jumps to the task that needs them), the bar switching by
// itself after five seconds, the bag opened from the display's button, the
// bananas dropped on the hero's portrait and eaten through the amount panel,
// apples thrown into the trash through the delete panel, an herb that cannot
// be thrown away, a double click that eats, and the task list opened from
// its button, the panel sliding it into place. (A seed's drop on the dug
// seedbed is the unit tests': the bed lies under the window where the hero
// stands.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/TasksManager/CTasksManager.h"
#include "Source/Windows/CAIInventoryWindow.h"
#include "Source/Windows/CAITaskBar.h"
#include "Source/Windows/CAITaskListWindow.h"
#include "Source/Windows/CWindowsManager.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/platform/input/CReplayInput.h"
#include "tests/e2e/CGameHarness.h"

namespace {

// The tick on which the new game is requested; every later step is timed from the first play tick
// instead, since loading takes an unknown number of ticks.
constexpr int kStartTick = 5;

// Gives -1 while no game logic is live, so the STATE_PLAY check in the tick callback fails until
// the game scene exists.
int32_t State()
{
    const CAIGameLogic* logic = CAIGameLogic::GetLiveInstance();
    return logic ? logic->GetState() : -1;
}

CEntity* Named(const char* name) { return gaEntityManager::Instance().GetEntityByName(name); }

// A child of the open inventory window by its path of names.
CEntity* InWindow(const std::vector<const char*>& path)
{
    // Without an open window the walk starts from null, and any missing name makes every later
    // step null too, so callers get null rather than a crash.
    const CAIInventoryWindow* window = CAIInventoryWindow::GetLiveInstance();
    CEntity* entity = window ? window->GetOwner() : nullptr;
    for (const char* name : path) {
        entity = entity ? entity->GetChildByName(name) : nullptr;
    }
    return entity;
}

int Held(const char* item) { return CInventoryManager::Instance().GetInventoryItemAmount(item); }

// Builds an ItemsList with a single Item child carrying the name and amount, the shape
// CreateObtainItemTask takes as the items a task asks for.
std::unique_ptr<enXml> Items(const char* item, int amount)
{
    auto list = std::make_unique<enXml>(hashstring("ItemsList"));
    enXml* entry = list->AddChild(hashstring("Item"));
    entry->SetStringAttribute(hashstring("sName"), item);
    entry->SetIntAttribute(hashstring("iAmount"), amount);
    return list;
}

int CountChildren(const CEntity* entity, const std::string& name)
{
    // Only direct children are counted, and a null entity gives 0.
    int count = 0;
    for (const CEntity* child = entity ? entity->GetFirstChild() : nullptr; child; child = child->GetNext()) {
        count += child->GetName() == name ? 1 : 0;
    }
    return count;
}

}  // namespace

TEST(E2EInventoryWindow, EatTrashAndFollowTwoTasks)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks = 1400;

    // The -1 values mark steps not reached yet; s becomes the tick the mouse script starts, ten
    // ticks after the bar switched by itself.
    int playTick = -1, switchTick = -1, s = -1;
    std::string barAfterBananas, barAfterSwitch, firstTasks;
    int highlights = -1, tasks = 0;
    bool windowShown = false, eatPanel = false, deletePanel = false, informer = false, listOpen = false;
    bool showBarWhileList = true;
    int bananasAfterEat = -1, applesAfterTrash = -1, herbsAfterTrash = -1, bananasAfterDouble = -1;
    float energyAfterEat = -1.0f, energyAfterDouble = -1.0f, panelOffset = -1.0f;
    int eatMaximum = -1;

    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        CBroker& broker = CBroker::Instance();
        CInventoryManager& inventory = CInventoryManager::Instance();
        const auto picture = [&game](int at, const char* name) { game.m_screenshotsAt.push_back({at, name}); };
        const auto point = [&game](const CEntity* entity) {
            EXPECT_TRUE(game.PointAt(entity)) << (entity ? entity->GetName() : std::string("no entity"));
        };
        // The bag's slot that holds the item now.
        const auto slotOf = [](const char* item) -> CEntity* {
            int32_t amount = 0;
            std::string id;
            for (int n = 1; n <= CInventoryManager::Instance().GetNumSlots(); ++n) {
                if (CInventoryManager::Instance().GetSlotItem(n, id, amount) && id == item) {
                    return InWindow({"Slots Window", ("Slot" + std::to_string(n)).c_str()});
                }
            }
            return nullptr;
        };
        // Presses or releases the left button where the cursor already is, so a drag is a press on
        // the slot, a point at the target and a release there.
        const auto button = [&game](bool down) { game.m_pReplay->MouseButton(0, down); };
        if (tick == kStartTick) {
            // The name and the messages go in before the game exists; the messages are posted in
            // the order listed.
            broker.SetStringSubParameter("Profile\\sNewPlayerName", "Keeper");
            for (const char* text : {"ConfirmReplaceProfile", "ResetScene", "ClearLevel", "FrontendStop",
                                     "LoadScene(Game.xml)"}) {
                CMessagesBroker::Instance().PostMessageText(text, -1);
            }
        }
        // Nothing below runs until the game is in play with a hero, so playTick is the first such
        // tick.
        if (State() != CAIGameLogic::STATE_PLAY || !CAIPlayerCharacter::GetLiveInstance()) {
            return;
        }
        if (playTick < 0) {
            playTick = tick;
        }
        const int t = tick - playTick;
        CAITaskBar* bar = CAITaskBar::GetLiveInstance();
        // Slot count and capacity are set before any item is added. Gorm asks for six bananas and
        // five are added, so Gorm still needs them and the bar is expected to show Gorm, with two
        // highlight cells on the banana icon.
        if (t == 5) {
            broker.SetIntSubParameter("Game\\Inventory\\iNumSlots", 12);
            broker.SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 10);
            CTasksManager& taskManager = CTasksManager::Instance();
            taskManager.CreateObtainItemTask("Mara", *Items("Magic Herb ", 2), "", "Mara needs two herbs for a brew.");
            taskManager.CreateObtainItemTask("Gorm", *Items("Banana", 6), "", "");
            firstTasks = bar ? bar->GetCurrentTask() : "";
            // As a pick-up does: into the bag, then the task that needs them.
            inventory.AddItemToInventory("Banana", 5, true, false);
            CAITaskBar::HighlightTasksForItem(hashstring("Banana"));
            barAfterBananas = bar ? bar->GetCurrentTask() : "";
            const CEntity* icon = bar ? bar->GetOwner()->FindDescendantByName("Banana Icon") : nullptr;
            highlights = CountChildren(icon, "TaskBar Cell Highlight");
            tasks = CTasksManager::GetNumTasks();
            picture(tick + 3, "inventory-taskbar.png");
        }
        // The first tick after the bananas on which the bar shows another task is taken as its own
        // switch; the checks below expect it between 335 and 395 ticks after play began.
        if (t > 5 && switchTick < 0 && bar && bar->GetCurrentTask() != barAfterBananas) {
            switchTick = tick;
            barAfterSwitch = bar->GetCurrentTask();
            picture(tick + 1, "inventory-taskbar-switched.png");
            s = tick + 10;
        }
        // Until the switch is seen, s stays -1 and the mouse script never starts.
        if (s < 0 || tick < s) {
            return;
        }
        const int u = tick - s;
        // u counts ticks from the script's start; each point is given two ticks before the button
        // acts on it, and panels are read a few ticks after the drop that opens them.
        switch (u) {
            case 0:
                // Energy starts at 75 so the eat can be measured: the checks expect a maximum of
                // 3, which leaves 2 of the 5 bananas and energy at 100.
                broker.SetFloatSubParameter("Game\\fEnergy", 75.0f);
                point(Named("HUDInventory"));
                break;
            case 2:
                game.ClickLeft();
                break;
            case 26: {
                const CAIInventoryWindow* window = CAIInventoryWindow::GetLiveInstance();
                windowShown = window && window->GetState() == Shown;
                picture(tick, "inventory-open.png");
                point(slotOf("Banana"));
                break;
            }
            case 28:
                button(true);
                break;
            case 30:
                // Releasing the dragged bananas on the portrait's drop target is what opens the
                // eat panel read at u 37.
                point(InWindow({"Player DragNDrop Target"}));
                picture(tick + 1, "inventory-drag.png");
                break;
            case 33:
                button(false);
                break;
            case 37:
                eatPanel = InWindow({"Amount Panel Eat"}) && InWindow({"Amount Panel Eat"})->IsVisible();
                eatMaximum = CAIInventoryWindow::GetLiveInstance()->GetPanelMaximum();
                point(InWindow({"Amount Panel Eat", "AmountEatMax"}));
                break;
            case 39:
                game.ClickLeft();
                break;
            case 43:
                point(InWindow({"Amount Panel Eat", "AmountEatOk"}));
                picture(tick, "inventory-eat-panel.png");
                break;
            case 45:
                game.ClickLeft();
                break;
            case 51:
                energyAfterEat = broker.GetFloatSubParameterRet("Game\\fEnergy", -1.0f);
                bananasAfterEat = Held("Banana");
                // Six apples are added after the eat; the whole stack goes to the trash through
                // the delete panel, so none are expected to remain.
                inventory.AddItemToInventory("Apple", 6, false, false);
                break;
            case 56:
                point(slotOf("Apple"));
                break;
            case 58:
                button(true);
                break;
            case 60:
                point(InWindow({"Trash DragNDrop Target"}));
                break;
            case 63:
                button(false);
                break;
            case 67:
                deletePanel = InWindow({"Amount Panel Delete"}) && InWindow({"Amount Panel Delete"})->IsVisible();
                point(InWindow({"Amount Panel Delete", "AmountDeleteMax"}));
                break;
            case 69:
                game.ClickLeft();
                break;
            case 73:
                point(InWindow({"Amount Panel Delete", "AmountDeleteOk"}));
                break;
            case 75:
                game.ClickLeft();
                break;
            case 79:
                applesAfterTrash = Held("Apple");
                // Exactly one Item Informer child is expected in the window after the apples are
                // deleted.
                informer = CountChildren(CAIInventoryWindow::GetLiveInstance()->GetOwner(), "Item Informer") == 1;
                picture(tick + 20, "inventory-trash.png");
                // One herb is added and dragged to the trash the same way; the check expects it
                // still held.
                inventory.AddItemToInventory("Magic Herb ", 1, false, false);
                break;
            case 86:
                point(slotOf("Magic Herb "));
                break;
            case 88:
                button(true);
                break;
            case 90:
                point(InWindow({"Trash DragNDrop Target"}));
                break;
            case 93:
                button(false);
                break;
            case 97:
                herbsAfterTrash = Held("Magic Herb ");
                picture(tick, "inventory-refused.png");
                // Energy is set to 50 before the double click so its effect is known: one banana
                // eaten, leaving 1, and energy at 60.
                broker.SetFloatSubParameter("Game\\fEnergy", 50.0f);
                point(slotOf("Banana"));
                break;
            // Two press and release pairs six ticks apart on the banana slot make the double
            // click.
            case 100:
            case 106:
                button(true);
                break;
            case 102:
            case 108:
                button(false);
                break;
            case 114:
                energyAfterDouble = broker.GetFloatSubParameterRet("Game\\fEnergy", -1.0f);
                bananasAfterDouble = Held("Banana");
                break;
            case 134:
                // The window is closed before the task list button is clicked, leaving the list
                // opened from the display alone.
                point(InWindow({"InvClose"}));
                break;
            case 136:
                game.ClickLeft();
                break;
            case 150:
                point(Named("HUDTaskList"));
                break;
            case 152:
                game.ClickLeft();
                break;
            case 180:
                listOpen = CAITaskBar::IsTaskListOpen();
                // While the list is open the task bar is expected to be hidden, so the default of
                // true would fail the check if the parameter went unset.
                showBarWhileList = broker.GetBoolSubParameterRet("View\\bShowTaskBar", true);
                break;
            case 280: {
                const CEntity* panel = Named("TaskBar Panel");
                // The panel's vertical translation is read; with the two tasks given, the check
                // expects (2 - 1) * 100 = 100.
                panelOffset = panel ? panel->GetMatrix().m[3][1] : -1.0f;
                picture(tick, "inventory-tasklist.png");
                break;
            }
            default:
                break;
        }
    };
    // Run drives every tick through the callback above; a non-zero result stops the test before
    // any check.
    ASSERT_EQ(game.Run({"/debuginfolevel", "2"}), 0);

    // Without a play tick none of the values below were ever set.
    ASSERT_GE(playTick, 0);
    EXPECT_EQ(barAfterBananas, "Gorm") << "the task that still needs bananas (first shown: " << firstTasks << ")";
    EXPECT_EQ(highlights, 2);
    ASSERT_GE(switchTick, 0);
    EXPECT_NE(barAfterSwitch, "Gorm");
    // Together with the next line this holds the self switch between 5 + 300 + 30 and that plus 60
    // ticks after play began.
    EXPECT_GE(switchTick - playTick, 5 + 300 + 30);
    EXPECT_LE(switchTick - playTick, 5 + 300 + 30 + 60);

    EXPECT_TRUE(windowShown);
    EXPECT_TRUE(eatPanel);
    EXPECT_EQ(eatMaximum, 3);
    EXPECT_FLOAT_EQ(energyAfterEat, 100.0f);
    EXPECT_EQ(bananasAfterEat, 2);
    EXPECT_TRUE(deletePanel);
    EXPECT_EQ(applesAfterTrash, 0);
    EXPECT_TRUE(informer);
    EXPECT_EQ(herbsAfterTrash, 1) << "an herb cannot be thrown away";
    EXPECT_FLOAT_EQ(energyAfterDouble, 60.0f);
    EXPECT_EQ(bananasAfterDouble, 1);

    EXPECT_TRUE(listOpen);
    EXPECT_FALSE(showBarWhileList);
    EXPECT_FLOAT_EQ(panelOffset, float(tasks - 1) * 100.0f);
    // Each picture scheduled by picture() must have been written.
    EXPECT_EQ(game.m_screenshotsWritten.size(), game.m_screenshotsAt.size());
    EXPECT_FALSE(game.Log().Contains("Can't create entity by name: Banana Icon"));
    EXPECT_FALSE(game.Log().Contains("Can't create entity by name: TaskBar Cell Highlight"));
}
