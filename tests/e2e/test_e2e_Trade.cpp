// The crafting and trade windows in the running game over the demo data: the
// workbench opens the workshop, where a lumber becomes ten arrows that fly to
// the display's arrows icon on closing; the display's recipe button opens
// the list, where a baked apple is cooked and then refused on a full bag
// with everything given back; Gorm's stall opens the shop, where two apples
// are sold and a potion bought (their amount panels opened, set and
// confirmed by clicks) and Discard's Yes restores both, and a good
// disabled by the script function is marked at the next opening; the tool
// rack opens the tools shop, where a confirmed basket raises the axe.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Source/Dialogs/CAIMessageBox.h"
#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/Informers/MovieMode.h"
#include "Source/InteractiveObjects/CAIInteractiveObject.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Windows/CAIRecipeListWindow.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/Windows/CAIShopWindow.h"
#include "Source/Windows/CAIToolsShopWindow.h"
#include "Source/Windows/CAIWorkshopWindow.h"
#include "Source/Windows/CWindowsManager.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/E2EGameSteps.h"

namespace {


constexpr int kStartTick = 5;

int32_t State()
{
    const CAIGameLogic* logic = CAIGameLogic::GetLiveInstance();
    return logic ? logic->GetState() : -1;
}

int Held(const char* item)
{
    return CInventoryManager::Instance().GetInventoryItemAmount(item);
}

int Money()
{
    return CInventoryManager::Instance().GetMoneyAmount();
}

// What the object's click does once the hero stands there.
void Interact(const char* objectName)
{
    const CEntity* entity = Entity(objectName);
    ASSERT_NE(entity, nullptr) << objectName;
    std::string message;
    for (C_AI* component : entity->GetSuffixAIs()) {
        if (auto* object = dynamic_cast<CAIInteractiveObject*>(component)) {
            message = object->sOnInteractionSendMessage;
        }
    }
    ASSERT_FALSE(message.empty()) << objectName;
    Post(message.c_str());
}

bool AmountPanelShown()
{
    const CEntity* panel = Entity("Shop Amount Panel");
    return panel && panel->IsVisibleGlobal();
}

// The parts of the window `panel` (all of them, or those named in `only`)
// that stick out of its frame (the golden rim about its edge), by name.
std::vector<std::string> PartsOutsideTheFrame(const char* panelName, const std::vector<std::string>& only = {})
{
    constexpr float      kRim = 8.0f;
    const CEntity*       panel = Entity(panelName);
    std::vector<std::string> outside;
    if (!panel) {
        return {std::string("no ") + panelName};
    }
    const CBox& frame = panel->GetWorldBB();
    for (const CEntity* part = panel->GetFirstChild(); part; part = part->GetNext()) {
        if (!only.empty() && std::find(only.begin(), only.end(), part->GetName()) == only.end()) {
            continue;
        }
        const CBox b = part->CalcSubtreeBoundingBox(false);
        if (b.vMin.x > b.vMax.x) {
            continue;   // draws nothing
        }
        if (b.vMin.x < frame.vMin.x + kRim || b.vMax.x > frame.vMax.x - kRim || b.vMin.y < frame.vMin.y + kRim ||
            b.vMax.y > frame.vMax.y - kRim) {
            outside.push_back(part->GetName());
        }
    }
    return outside;
}

int Flyers(const char* name)
{
    int n = 0;
    for (const auto* list : {&gaEntityManager::Instance().GetActiveEntities(),
                             &gaEntityManager::Instance().GetPendingEntities()}) {
        for (const CEntity* entity : *list) {
            n += entity->GetName() == name && !entity->IsKilled();
        }
    }
    return n;
}

// The slot of the shop window's pane (its entity and broker branch) that
// shows the item, or null.
const CEntity* SlotShowing(const char* paneEntity, const std::string& branch, const std::string& item)
{
    const CEntity* shop = Entity("Shop Window");
    const CEntity* pane = shop ? shop->GetChildByName(paneEntity) : nullptr;
    const int32_t  count =
        pane ? CBroker::Instance().GetIntSubParameterRet((branch + "iNumSlots").c_str(), 0) : 0;
    for (int32_t n = 1; n <= count; ++n) {
        const std::string slot = "Slot" + std::to_string(n);
        std::string       shown;
        if (CBroker::Instance().GetStringSubParameter(branch + "Slots\\" + slot + "\\sItemID", shown) &&
            shown == item) {
            return pane->GetChildByName(slot);
        }
    }
    return nullptr;
}

// A player's click on the entity: the pointer on it and the press in the
// same frame (a miss fails the test).
void ClickOn(CGameHarness& game, const CEntity* entity, const char* what)
{
    if (!game.PointAt(entity)) {
        ADD_FAILURE() << what << ": " << game.LastRefusal();
        return;
    }
    game.ClickLeft();
}

void ClickControl(CGameHarness& game, const char* controlId)
{
    const CAIFrontendControl* control = CFrontendManager::Instance().FindControl(hashstring(controlId), true);
    ClickOn(game, control ? control->GetOwner() : nullptr, controlId);
}

struct tStep
{
    int                   iWait;   // ticks after the action before the next step
    std::function<void()> act;
};

// Runs the steps, one after another, once the game of a new player plays.
void PlaySteps(CGameHarness& game, std::vector<tStep>& steps, int& now, int& playTick, size_t& step)
{
    // The tick that runs the next step lives in the hook: this function
    // returns before the game runs it.
    game.m_onTick = [&steps, &now, &playTick, &step, nextAt = 0](CMyD3DApplication&, int tick) mutable {
        now = tick;
        if (tick == kStartTick) {
            CBroker::Instance().SetStringSubParameter("Profile\\sNewPlayerName", "Trader");
            for (const char* text : {"ConfirmReplaceProfile", "ResetScene", "ClearLevel", "FrontendStop",
                                     "LoadScene(Game.xml)"}) {
                Post(text);
            }
        }
        // The topic's opening runs in story mode, where the windows stay shut.
        if (State() != CAIGameLogic::STATE_PLAY || !CAIPlayerCharacter::GetLiveInstance() ||
            (playTick < 0 && IsMovieModeOn())) {
            return;
        }
        if (playTick < 0) {
            playTick = tick;
            nextAt = tick + 30;
            // The tutorial opens the recipe list once on its own when a
            // recipe is first known; this player has seen that help.
            CBaloonHelpManager::Instance().MarkDone(BALOON_RECIPES_WINDOW);
        }
        if (step < steps.size() && tick >= nextAt) {
            steps[step].act();
            nextAt = tick + steps[step].iWait;
            ++step;
        }
    };
}

}  // namespace

TEST(E2ETrade, CookMakeArrowsTradeWithAnUndoAndUpgradeATool)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks = 1400;
    int playTick = -1;
    size_t step = 0;

    // Results, read in the steps.
    int arrows = -1, lumber = -1, arrowFlyers = -1;
    int baked = -1, applesAfterCooking = -1, applesAfterRefusal = -1, bakedAfterRefusal = -1;
    int moneyAfterTrades = -1, applesAfterTrades = -1, potionsAfterTrades = -1;
    int moneyAfterDiscard = -1, applesAfterDiscard = -1, potionsAfterDiscard = -1;
    bool appleOffered = true, axeBasket = false;
    int axeLevel = -1, moneyAfterTools = -1;
    bool workshopOpen = false, recipesOpen = false, shopOpen = false, toolsOpen = false;
    bool sellPanel = false, buyPanel = false;
    std::vector<std::string> buyPanelOutside = {"not seen"}, shopButtonsOutside = {"not seen"},
                             toolsButtonsOutside = {"not seen"};

    CInventoryManager& inventory = CInventoryManager::Instance();
    CBroker&           broker = CBroker::Instance();
    int now = 0;
    // A picture of the next tick but one, once what the step did is drawn.
    const auto shot = [&](const char* name) { game.m_screenshotsAt.push_back({now + 2, name}); };
    std::vector<tStep> steps = {
        // The workshop: one lumber into ten arrows; closing sends them off.
        {60, [&] {
             broker.SetIntSubParameter("Game\\Inventory\\iNumSlots", 12);
             broker.SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 10);
         }},
        {40, [&] {
             broker.SetIntSubParameter("Game\\Inventory\\iNumSlots", 12);
             broker.SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 10);
             inventory.AddItemToInventory("Lumber", 1, false, true);
             Interact("Workbench");
         }},
        {20, [&] {
             workshopOpen = CAIWorkshopWindow::GetLiveInstance() &&
                            CAIWorkshopWindow::GetLiveInstance()->GetState() == Shown;
             PostButtonPressed("Windows\\Workshop\\Lumber");
         }},
        {1, [&] {
             arrows = Held("Arrows");
             lumber = Held("Lumber");
             shot("trade-workshop.png");
         }},
        {40, [&] {
             shot("trade-workshop-arrows.png");
             PostButtonPressed("Windows\\Workshop\\Close");
         }},
        {40, [&] { arrowFlyers = Flyers("Item Flyer"); }},

        // The recipe list from the display: a baked apple, then a full bag.
        {40, [&] {
             inventory.AddRecipe("Baked Apple", true);
             inventory.AddItemToInventory("Apple", 2, false, true);
             broker.SetBoolSubParameter("Game\\Recipes\\bEnableCampFireCooking", true);
             PostButtonPressed("HUD\\RecipeList");
         }},
        {1, [&] {
             recipesOpen = CAIRecipeListWindow::GetLiveInstance() &&
                           CAIRecipeListWindow::GetLiveInstance()->GetState() == Shown;
             PostButtonPressed("Windows\\RecipeList\\Create");
         }},
        {30, [&] {
             baked = Held("Baked Apple");
             applesAfterCooking = Held("Apple");
             shot("trade-recipes-cooked.png");
         }},
        {1, [&] {
             // Two apples stay in their slot, every other slot is full and
             // the baked apples' stack too: the product has no room.
             inventory.AddItemToInventory("Apple", 4, false, true);
             for (int i = 0; i < 9; ++i) {
                 inventory.AddItemToInventory("Seed", 10, false, false);
             }
             inventory.AddItemToInventory("Baked Apple", 9, false, false);
             PostButtonPressed("Windows\\RecipeList\\Create");
         }},
        {30, [&] {
             applesAfterRefusal = Held("Apple");
             bakedAfterRefusal = Held("Baked Apple");
             shot("trade-recipes-refused.png");
             PostButtonPressed("Windows\\RecipeList\\Close");
         }},

        // Gorm's shop: two apples sold, a potion bought, all undone.
        {40, [&] {
             inventory.RemoveItemFromInventory("Seed", 90, false);
             inventory.RemoveItemFromInventory("Baked Apple", 10, false);
             inventory.SetMoneyAmount(50);
             Interact("Stall");
         }},
        // The amount panels open as a player opens them: a click on the
        // item's slot (pressed and let go where it was pressed).
        {30, [&] {
             CAIShopWindow* shop = CAIShopWindow::GetLiveInstance();
             shopOpen = shop && shop->GetState() == Shown;
             shopButtonsOutside = PartsOutsideTheFrame("Shop Window", {"Discard", "Exit"});
             ClickOn(game, SlotShowing("Inventory Slots Window", "Game\\Inventory\\", "Apple"), "the bag's apples");
         }},
        {20, [&] {
             sellPanel = AmountPanelShown();
             game.m_screenshotsAt.push_back({now + 1, "trade-shop-sell-panel.png"});
             ClickControl(game, "Shop\\Amount\\Plus");
         }},
        {10, [&] { ClickControl(game, "Shop\\Amount\\Ok"); }},
        {20, [&] { ClickOn(game, SlotShowing("Shop Slots Window", "Game\\Shop\\", "Magic Potion 3"), "the potion"); }},
        {20, [&] {
             buyPanel = AmountPanelShown();
             buyPanelOutside = PartsOutsideTheFrame("Shop Amount Panel");
             ClickControl(game, "Shop\\Amount\\Ok");
         }},
        {30, [&] {
             moneyAfterTrades = Money();
             applesAfterTrades = Held("Apple");
             potionsAfterTrades = Held("Magic Potion 3");
             shot("trade-shop-discard-question.png");
             PostButtonPressed("Windows\\Shop\\Discard");
         }},
        {10, [&] {
             PostButtonPressed("MessageBox\\Yes");   // answers "Shop\\DiscardYes"

         }},
        {10, [&] {
             moneyAfterDiscard = Money();
             applesAfterDiscard = Held("Apple");
             potionsAfterDiscard = Held("Magic Potion 3");
             shot("trade-shop-restored.png");
             DisableShopItems("Apple");
             PostButtonPressed("Windows\\Shop\\Exit");
         }},
        {40, [&] { Interact("Stall"); }},
        {40, [&] {
             appleOffered = broker.GetBoolSubParameterRet("Game\\Shop\\Slots\\Slot1\\bAvailable", true);
             shot("trade-shop-disabled.png");
             PostButtonPressed("Windows\\Shop\\Exit");
         }},

        // The tools shop: the axe's second level into the basket, confirmed.
        {40, [&] {
             inventory.AddTool("Axe", true, false);
             broker.SetIntSubParameter("Game\\Tools\\Axe\\iLevelAvailable", 3);
             inventory.SetMoneyAmount(500);
             Interact("Tool Rack");
         }},
        {30, [&] {
             toolsOpen = CAIToolsShopWindow::GetLiveInstance() &&
                         CAIToolsShopWindow::GetLiveInstance()->GetState() == Shown;
             toolsButtonsOutside = PartsOutsideTheFrame("ToolsShop Window", {"Close"});
             PostButtonPressed("ToolsShop\\Buttons\\Buy\\Axe Level2");
         }},
        {2, [&] {
             shot("trade-tools-basket.png");
             game.m_screenshotsAt.push_back({now + 6, "trade-tools-confirm.png"});
             axeBasket = CAIToolsShopWindow::GetLiveInstance() &&
                         CAIToolsShopWindow::GetLiveInstance()->GetBasket() == std::vector<std::string>{"Axe Level2"};
             PostButtonPressed("Windows\\ToolsShop\\Close");
         }},
        {10, [&] {
             PostButtonPressed("MessageBox\\Yes");   // answers "ToolsShop\\ApplyNClose"

         }},
        {40, [&] {
             axeLevel = inventory.GetToolLevel("Axe", true);
             moneyAfterTools = Money();
         }},
    };

    PlaySteps(game, steps, now, playTick, step);
    ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);
    ASSERT_GT(playTick, 0);
    EXPECT_EQ(step, steps.size());

    EXPECT_TRUE(workshopOpen);
    EXPECT_EQ(arrows, 10);
    EXPECT_EQ(lumber, 0);
    EXPECT_EQ(arrowFlyers, 1);

    EXPECT_TRUE(recipesOpen);
    EXPECT_EQ(baked, 1);
    EXPECT_EQ(applesAfterCooking, 0);
    EXPECT_EQ(applesAfterRefusal, 4) << "the ingredients come back";
    EXPECT_EQ(bakedAfterRefusal, 10);

    EXPECT_TRUE(shopOpen);
    EXPECT_TRUE(sellPanel) << "a click on the bag's apples opens the amount panel";
    EXPECT_TRUE(buyPanel) << "a click on the shop's potion opens the amount panel";
    EXPECT_TRUE(shopButtonsOutside.empty()) << "out of the shop's frame: " << ::testing::PrintToString(shopButtonsOutside);
    EXPECT_TRUE(toolsButtonsOutside.empty()) << "out of the tools shop's frame: "
                                             << ::testing::PrintToString(toolsButtonsOutside);
    EXPECT_TRUE(buyPanelOutside.empty()) << "out of the amount panel's frame: " << ::testing::PrintToString(buyPanelOutside);
    EXPECT_EQ(applesAfterTrades, 2);
    EXPECT_EQ(potionsAfterTrades, 1);
    EXPECT_EQ(moneyAfterTrades, 50 + 2 * 2 - 50);
    EXPECT_EQ(moneyAfterDiscard, 50);
    EXPECT_EQ(applesAfterDiscard, 4);
    EXPECT_EQ(potionsAfterDiscard, 0);
    EXPECT_FALSE(appleOffered);

    EXPECT_TRUE(toolsOpen);
    EXPECT_TRUE(axeBasket);
    EXPECT_EQ(axeLevel, 2);
    EXPECT_EQ(moneyAfterTools, 500 - 50);
}

// A player without pearls clicks Gorm's potion: the shop refuses in a message
// box over the shop, and that box's Ok, clicked, closes it and leaves the shop
// open (it used to open under the shop, out of the pointer's reach).
TEST(E2ETrade, TheShopsRefusalIsAnsweredByItsOk)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks = 700;
    int playTick = -1, now = 0;
    size_t step = 0;
    bool refused = false, shopAfterOk = false;
    bool boxAfterOk = true;
    std::vector<tStep> steps = {
        {40, [&] {
             CInventoryManager::Instance().SetMoneyAmount(0);
             Interact("Stall");
         }},
        {30, [&] { ClickOn(game, SlotShowing("Shop Slots Window", "Game\\Shop\\", "Magic Potion 3"), "the potion"); }},
        {30, [&] {
             refused = CAIMessageBox::GetInstance() != nullptr;
             game.m_screenshotsAt.push_back({now + 1, "trade-shop-refusal.png"});
             ClickControl(game, "MessageBox\\Ok");
         }},
        {30, [&] {
             boxAfterOk = CAIMessageBox::GetInstance() != nullptr;
             CAIShopWindow* shop = CAIShopWindow::GetLiveInstance();
             shopAfterOk = shop && shop->GetState() == Shown;
         }},
    };
    PlaySteps(game, steps, now, playTick, step);
    ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);
    ASSERT_GT(playTick, 0);
    EXPECT_EQ(step, steps.size());
    EXPECT_TRUE(refused) << "no pearls: the shop says so";
    EXPECT_FALSE(boxAfterOk) << "the refusal's Ok closes it";
    EXPECT_TRUE(shopAfterOk) << "the shop stays open behind it";
}
