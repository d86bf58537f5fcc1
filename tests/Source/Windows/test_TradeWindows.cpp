// The crafting and trade windows: the shop with its amount panel and undo,
// the recipe lists, the workshop and the tools shop.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Source/Dialogs/CAIMessageBox.h"
#include "Source/GameAssets/CGameAssets.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Windows/CAIRecipeListWindow.h"
#include "Source/Windows/CAIShopWindow.h"
#include "Source/Windows/CAISlotsWindow.h"
#include "Source/Windows/CAIToolsShopWindow.h"
#include "Source/Windows/CAIWorkshopWindow.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIButton.h"
#include "engine/frontend/CAISlider.h"
#include "engine/frontend/CAIStatic.h"
#include "engine/script/CScriptable.h"
#include "engine/script/ScriptApiHooks.h"
#include "tests/Source/Player/FlyingTexts.h"
#include "tests/Source/Windows/GameWindowsWorld.h"

namespace {

// One catalogue entry: its sID and any further attributes, given as name/value strings.
struct tRow
{
    const char* id;
    std::vector<std::pair<const char*, const char*>> keys;
};

// Builds a "List" element with one child per row, using the given tag, and hands it to the chosen
// CGameAssets reader through a member pointer. The same helper can therefore fill any catalogue
// that is read from elements of this shape.
void ReadCatalogue(void (CGameAssets::*read)(const enXml&), const char* tag, const std::vector<tRow>& rows)
{
    enXml root(hashstring("List"));
    for (const tRow& row : rows) {
        enXml* entry = root.AddChild(hashstring(tag));
        entry->SetStringAttribute(hashstring("sID"), row.id);
        for (const auto& key : row.keys) {
            entry->SetStringAttribute(hashstring(key.first), key.second);
        }
    }
    (CGameAssets::Instance().*read)(root);
}

// What every trade window test needs: a clean game branch, the catalogue,
// entities made by name (icons, message boxes, flyers, marks) and a slot
// template with the children the windows look for.
class TradeWorld : public GameWindowsWorld
{
protected:
    // Empties the broker branches that trade windows read and write, so money, inventory, shop
    // state and pointer state start empty in every test.
    TradeWorld()
    {
        for (const char* branch : {"Game", "Windows", "Mouse"}) {
            CBroker::Instance().FindNode(branch, true)->DeleteChildren();
        }
        CBroker::Instance().SetStringSubParameter("Mouse\\sCursor", "");
        // Prices are iBuyCost and iSellCost. Apple costs 10 to buy and 5 to sell; Potion 10 and 4
        // and is magic; Cheap 0 and 0; Odd is negative to test the clamp to 0; Gem is a collection
        // item and Map a scenario item. The remaining ids have no keys.
        ReadCatalogue(&CGameAssets::ReadItems, "Item",
                      {{"Apple", {{"iBuyCost", "10"}, {"iSellCost", "5"}}},
                       {"Potion", {{"iBuyCost", "10"}, {"iSellCost", "4"}, {"bMagicItem", "true"}}},
                       {"Cheap", {{"iBuyCost", "0"}, {"iSellCost", "0"}}},
                       {"Odd", {{"iBuyCost", "-5"}, {"iSellCost", "-3"}}},
                       {"Gem", {{"iBuyCost", "7"}, {"bCollectionItem", "true"}}},
                       {"Map", {{"iBuyCost", "3"}, {"bScenario", "true"}}},
                       {"Flour", {}}, {"Bread", {}}, {"Timber", {}}, {"Lumber", {}}, {"Arrows", {}},
                       {"Stone", {}}});
        std::vector<std::unique_ptr<enXml>> files;
        std::vector<std::pair<std::string, const enXml*>> indexed;
        // Keeps each description alive in files while indexed holds a raw pointer to it; both
        // vectors live until Index runs.
        auto add = [&](const std::string& name, std::unique_ptr<enXml> file) {
            files.push_back(std::move(file));
            indexed.emplace_back(name, files.back().get());
        };
        // The windows create these entities by name, and Count and GetChildByName find them by the
        // same names later.
        for (const char* name : {"Apple Icon", "Potion Icon", "Cheap Icon", "Odd Icon", "Gem Icon", "Map Icon",
                                 "Flour Icon", "Bread Icon", "Bread Large Icon", "DragNDrop Icon Holder",
                                 "Flying Text Message", "3 Times Blinker", "Dish Flyer", "Item Flyer",
                                 "Icon Scale Blinker", "NotEnoughIngredients Message", "GoToFireToCook Message",
                                 "GoToMagicFireToCook Message",
                                 "Axe Level1 Icon", "Axe Level2 Icon", "Axe Level3 Icon", "Net Level1 Icon"}) {
            add(name, EntityDescription(name));
        }
        // Each balloon id's entity name maps to a description named "Balloon", so the tests look
        // for a child called "Balloon" whatever the balloon id.
        for (const int balloon : {26, 39, 40, 41}) {
            add(CBaloonHelpManager::GetEntityName(balloon), EntityDescription("Balloon"));
        }
        // The shop's mark is called what the inventory pane looks for.
        add("Shop Red Slot Frame", EntityDescription("Red Frame"));
        // Both message box layouts carry a CAIMessageBox with sID MessageBox and a "Message Text"
        // child, which is the child TakeMessageBox reads.
        for (const char* name : {"MessageBox", "MessageBox Large"}) {
            std::unique_ptr<enXml> box = EntityDescription(name);
            AddComponent(*box, "CAIMessageBox", {{"sID", "MessageBox"}});
            AddSubEntity(*box, "MessageText.xml");
            add(name, std::move(box));
        }
        Index(indexed);
        WriteEntityFile("MessageText.xml", *EntityDescription("Message Text"));
        // Each slot part is written as its own file, and the template nests all of them, so every
        // slot has children with these seven names.
        for (const char* part : {"Icon Place", "Amount", "Cost", "Name", "Selection", "Red Frame", "Green Frame"}) {
            WriteEntityFile(std::string(part) + ".xml", *EntityDescription(part));
        }
        std::unique_ptr<enXml> slot = EntityDescription("SlotTemplate");
        for (const char* part : {"Icon Place", "Amount", "Cost", "Name", "Selection", "Red Frame", "Green Frame"}) {
            AddSubEntity(*slot, std::string(part) + ".xml");
        }
        WriteEntityFile("Slot.xml", *slot);

        CBroker& broker = CBroker::Instance();
        // Four slots of 20 are the room for trades, unless a test sets smaller numbers to run out
        // of room.
        broker.SetIntSubParameter("Game\\Inventory\\iNumSlots", 4);
        broker.SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 20);
    }
    // The message queue is drained after the entities are gone, so a press posted in one test is
    // not handled in the next.
    ~TradeWorld() override
    {
        enEntityManager::DestroyInstance();
        DrainMessages();
    }

    // Stores the window entity for Pane and Control to attach under; each call replaces the stored
    // pointer.
    CEntity* Window(const char* name)
    {
        m_windowEntity = MakeEntity(name);
        m_windowEntity->SetTextLabel(false);
        return m_windowEntity;
    }
    // A slot grid of `perRow` columns under the window.
    CEntity* Pane(const char* name, const char* perRow = "3", const char* slotTemplate = "Slot.xml")
    {
        // The pane gets a CAISlotsWindow with 40-unit steps both ways. Its element's file name is
        // in the Entities folder where the slot templates were written.
        CEntity* pane = MakeEntity(name);
        pane->SetTextLabel(false);
        std::unique_ptr<enXml> element = MakeElement({{"iNumSlotsHoriz", perRow},
                                                      {"fSlotsIntervalHoriz", "40"},
                                                      {"fSlotsIntervalVert", "40"},
                                                      {"sSlotTemplate", slotTemplate}});
        element->SetFileName(hashstring_filename(GetModuleDirectory() + "Entities\\Window.xml"));
        pane->SetLifeTimeAI(new CAISlotsWindow(*element));
        m_windowEntity->AddChild(pane);
        return pane;
    }
    // The entity's name and its control's sID are both id, so CAIDialog lookups, presses and
    // WorkshopTest::Entity all reach the control by that one id. Without a parent, the entity goes
    // under the current window.
    template <class T>
    CEntity* Control(const std::string& id, CEntity* parent = nullptr)
    {
        CEntity* entity = MakeEntity(id);
        entity->AppendSuffixAI(new T(*MakeElement({{"sID", id}})));
        (parent ? parent : m_windowEntity)->AddChild(entity);
        return entity;
    }
    static std::string Text(const char* id)
    {
        std::string text;
        CAIDialog::GetControlText(hashstring(id), text);
        return text;
    }
    // story selects Game\\ScenarioInventory instead of Game\\Inventory. Slots are numbered from 1.
    static void SetSlot(int n, const std::string& id, int amount, bool story = false)
    {
        const std::string path = std::string(story ? "Game\\ScenarioInventory\\Slots\\" : "Game\\Inventory\\Slots\\") +
                                 "Slot" + std::to_string(n) + "\\";
        CBroker::Instance().SetStringSubParameter(path + "sItemID", id);
        CBroker::Instance().SetIntSubParameter(path + "iAmount", amount);
    }
    static int Held(const char* id) { return CInventoryManager::Instance().GetInventoryItemAmount(id); }
    // Each slot of the bag that holds something, as "Slot1: Apple x7", in
    // the slots' order.
    static std::vector<std::string> BagContents(const enXml& slots)
    {
        // Slots with an empty id or a zero amount are left out, so two bags compare equal even
        // when they differ only in their empty slots.
        std::vector<std::string> contents;
        for (const enXml* slot = slots.GetFirstChild(); slot; slot = slot->GetNext()) {
            std::string item;
            int32_t     amount = 0;
            slot->GetStringSubParameter("sItemID", item);
            slot->GetIntSubParameter("iAmount", amount);
            if (!item.empty() && amount != 0) {
                contents.push_back(slot->GetTag().str() + ": " + item + " x" + std::to_string(amount));
            }
        }
        return contents;
    }
    static int Money() { return CInventoryManager::Instance().GetMoneyAmount(); }
    static void SetMoney(int money) { CInventoryManager::Instance().SetMoneyAmount(money); }
    // The text of the message box up now ("" without one), which is closed
    // and gone after a tick.
    std::string TakeMessageBox()
    {
        // GetInstance is null when no box is up, and "" then stands for no box. After reading the
        // text, the box's entity is removed and a tick runs, so the next call finds no box.
        CAIMessageBox* box = CAIMessageBox::GetInstance();
        if (!box) {
            return std::string();
        }
        const CEntity* text = box->GetOwner()->GetChildByName("Message Text");
        const std::string shown = text ? text->GetText() : std::string();
        RemoveEntityNow(box->GetOwner());
        Tick();
        return shown;
    }
    void Press(const char* button)
    {
        PostButtonPressed(button);
        Tick();
        Tick();
    }
    // Searches both the active and the pending lists, so an entity made in the current tick is
    // counted too; killed entities are not counted.
    static int Count(const std::string& name)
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

    CEntity* m_windowEntity = nullptr;
};

// ---- the shop ----

class ShopTest : public TradeWorld
{
protected:
    ShopTest()
    {
        // Six offers, with Apple twice, plus one entry without an sID that GetItemsList leaves
        // out. The file goes where sItemsListFile points.
        enXml list(hashstring("Goods"));
        for (const char* id : {"Apple", "Potion", "Cheap", "Gem", "Map", "Apple"}) {
            list.AddChild(hashstring("Offer"))->SetStringAttribute(hashstring("sID"), id);
        }
        list.AddChild(hashstring("NoID"));
        EXPECT_TRUE(list.Save(GetModuleDirectory() + "Entities\\Goods.xml"));
    }

    void Build(std::vector<std::pair<const char*, std::string>> keys = {})
    {
        Window("Shop Window");
        // m_window aliases m_windowEntity, so this and the last line of Build both move the entity
        // that Window just made.
        m_window->Matrix().m[3][1] = 300.0f;
        m_left  = Pane("Inventory Slots Window");
        m_right = Pane("Shop Slots Window");
        // The defaults go first and the caller's keys after them. Tests that pass
        // bAutoDestroyOnHidden false rely on their value winning over the default true.
        keys.insert(keys.begin(), {{"sID", "Windows\\Shop"},
                                   {"fShowFadeInTime", "0"},
                                   {"fHideFadeOutTime", "0"},
                                   {"bAllowMovement", "false"},
                                   {"bAutoDestroyOnHidden", "true"},
                                   {"sItemsListFile", "Goods.xml"}});
        std::unique_ptr<enXml> element = MakeElement(keys);
        element->SetFileName(hashstring_filename(GetModuleDirectory() + "Entities\\Window.xml"));
        m_shop = new CAIShopWindow(*element);
        m_windowEntity->AppendSuffixAI(m_shop);
        // The amount panel starts hidden. OpenAmountPanel shows it and writes its "Title" child,
        // which the tests read.
        m_panel = MakeEntity("Shop Amount Panel");
        m_panel->SetVisible(false);
        m_panel->AddChild(MakeEntity("Icon Place"));
        m_panel->AddChild(MakeEntity("Title"));
        m_windowEntity->AddChild(m_panel);
        // The slider keeps its value in the broker at Windows\\Shop\\fAmountSlider.
        CEntity* slider = MakeEntity("ShopWindow\\Amount\\Slider");
        slider->AppendSuffixAI(new CAISlider(
            *MakeElement({{"sID", "ShopWindow\\Amount\\Slider"}, {"sBrokerPath", "Windows\\Shop\\fAmountSlider"}})));
        m_windowEntity->AddChild(slider);
        for (const char* id : {"Windows\\Shop\\Budget", "Windows\\Shop\\Budget2", "Windows\\Shop\\Total",
                               "Windows\\Shop\\Result", "Windows\\Shop\\AmountPanel\\Amount",
                               "Windows\\Shop\\AmountPanel\\ItemName"}) {
            Control<CAIStatic>(id);
        }
        Control<CAIButton>("Windows\\Shop\\Discard");
        Control<CAIStatic>("Windows\\Shop\\Exit");
        m_windowEntity->Matrix().m[3][1] = 300.0f;
    }
    // The first tick shows the window at once (no fade).
    void Open()
    {
        Tick();
        Tick();
        ASSERT_EQ(m_shop->GetState(), Shown);
    }
    // Opens the panel, sets the amount and presses Ok.
    void Trade(const char* item, int32_t direction, int32_t amount)
    {
        // OpenAmountPanel returns false when the trade is refused at once; the assertion then
        // fails and names the item.
        ASSERT_TRUE(m_shop->OpenAmountPanel(item, direction)) << item;
        m_shop->SetAmount(amount);
        m_shop->SyncAmountSlider(false);
        Press("Shop\\Amount\\Ok");
    }
    CEntity* ShopSlot(int n) const { return m_right->GetChildByName("Slot" + std::to_string(n)); }
    // The pointer on the entity, at that screen point.
    static void PointAt(CEntity* entity, float x, float y)
    {
        Point(entity);
        CBroker::Instance().SetFloatSubParameter("Mouse\\fXPosition", x);
        CBroker::Instance().SetFloatSubParameter("Mouse\\fYPosition", y);
    }
    static std::string Slot(int n, const char* key, bool story = false)
    {
        std::string value;
        CBroker::Instance().GetStringSubParameter(std::string(story ? "Game\\ScenarioInventory\\Slots\\Slot"
                                                                    : "Game\\Inventory\\Slots\\Slot") +
                                                      std::to_string(n) + "\\" + key,
                                                  value);
        return value;
    }

    CAIShopWindow* m_shop = nullptr;
    // A reference to the base's pointer, so it always follows whatever Window last stored, rather
    // than holding a copy taken at construction.
    CEntity*&      m_window = m_windowEntity;
    CEntity*       m_left = nullptr;
    CEntity*       m_right = nullptr;
    CEntity*       m_panel = nullptr;
};


TEST_F(ShopTest, TheGoodsAreFilledOncePerGameFromTheListAndShownWithPricesAndMarks)
{
    SetSlot(1, "Potion", 3);
    Build({{"bSellMagicItems", "false"}});
    // The list keeps the file's order and the duplicate Apple.
    EXPECT_EQ(m_shop->GetItemsList(), (std::vector<std::string>{"Apple", "Potion", "Cheap", "Gem", "Map", "Apple"}));
    Open();
    // The shop branch gets one slot per offer: six.
    EXPECT_EQ(CBroker::Instance().GetIntSubParameterRet("Game\\Shop\\iNumSlots", -1), 6);
    EXPECT_EQ(BrokerString("Game\\Shop\\Slots\\Slot6\\sItemID"), "Apple");   // duplicates stay
    // A collection piece cannot be given back by Discard: never on offer.
    EXPECT_FALSE(CBroker::Instance().GetBoolSubParameterRet("Game\\Shop\\Slots\\Slot4\\bAvailable", true));
    EXPECT_TRUE(m_log.Contains("CAIShopWindow: collection item \"Gem\" cannot be traded; it stays unavailable."));
    // A mark is a "Red Frame" child under the slot's "Icon Place", built from the "Shop Red Slot
    // Frame" description. Slot 4 holds the untradable Gem and has one; Apple in slot 1 has none.
    EXPECT_NE(ShopSlot(4)->GetChildByName("Icon Place")->GetChildByName("Red Frame"), nullptr);
    EXPECT_EQ(ShopSlot(1)->GetChildByName("Icon Place")->GetChildByName("Red Frame"), nullptr);
    // The shop pane shows the buy price (Potion 10), while the bag pane below shows the sell price
    // (Potion 4).
    EXPECT_EQ(ShopSlot(2)->GetChildByName("Cost")->GetText(), "10");
    // A magic item this shop does not take.
    const CEntity* left1 = m_left->GetChildByName("Slot1");
    EXPECT_NE(left1->GetChildByName("Icon Place")->GetChildByName("Red Frame"), nullptr);
    EXPECT_EQ(left1->GetChildByName("Cost")->GetText(), "4");
    // Tooltips are looked up by control id. Right slot 2 holds Potion. Right slot 7 lies past the
    // six offers and left slot 2 is an empty bag slot, so both give "".
    EXPECT_EQ(m_shop->GetToolTipText(hashstring("Windows\\Shop\\RightSlot2")), "Potion");
    EXPECT_EQ(m_shop->GetToolTipText(hashstring("Windows\\Shop\\RightSlot7")), "");
    EXPECT_EQ(m_shop->GetToolTipText(hashstring("Windows\\Shop\\LeftSlot2")), "");

    // A game whose branch is filled keeps it, whatever the list says now.
    CBroker::Instance().SetBoolSubParameter("Game\\Shop\\Slots\\Slot1\\bAvailable", false);
    // Slot 1 was marked unavailable by hand. It stays unavailable after InitShopBranch, so a
    // branch that is already filled is not rebuilt.
    m_shop->InitShopBranch();
    EXPECT_FALSE(CBroker::Instance().GetBoolSubParameterRet("Game\\Shop\\Slots\\Slot1\\bAvailable", true));
}

TEST_F(ShopTest, AMissingListGivesAnEmptyShopAndAWindowThatWouldReopenIsNamed)
{
    // Built by hand rather than with Build, so bAutoDestroyOnHidden is missing and the list file
    // does not exist.
    Window("Shop Window");
    std::unique_ptr<enXml> element = MakeElement({{"sID", "Windows\\Shop"}, {"sItemsListFile", "Nowhere.xml"}});
    element->SetFileName(hashstring_filename(GetModuleDirectory() + "Entities\\Window.xml"));
    m_shop = new CAIShopWindow(*element);
    m_windowEntity->AppendSuffixAI(m_shop);
    EXPECT_TRUE(m_log.Contains("Failed to load " + GetModuleDirectory() + "Entities\\Nowhere.xml"));
    EXPECT_TRUE(m_log.Contains("CAIShopWindow: \"Windows\\Shop\" does not set bAutoDestroyOnHidden."));
    Tick();
    // A failed load still leaves the shop branch with zero slots and bInited set.
    EXPECT_EQ(CBroker::Instance().GetIntSubParameterRet("Game\\Shop\\iNumSlots", -1), 0);
    bool inited = false;
    EXPECT_TRUE(CBroker::Instance().FindNode("Game\\Shop", false)->GetBoolAttribute(hashstring("bInited"), inited));
    EXPECT_TRUE(inited);
}

TEST_F(ShopTest, BuyingIsLimitedByRoomAndMoneyAndRefusedWithTheRightBox)
{
    // One slot of five is all the room a purchase has.
    CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iNumSlots", 1);
    CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 5);
    Build();
    Open();
    // The maximum is the smaller of the room and the money divided by the price. Potion with 25
    // gives min(5, 25 / 10) = 2. Cheap costs 0, so only the room limits it, to 5. With 9 or −40
    // the maximum is 0, the panel stays closed and a box explains why.
    const struct { const char* item; int money; int maximum; const char* refusal; } cases[] = {
        {"Potion", 25, 2, ""},            // room 5, 25 / 10
        {"Cheap", 0, 5, ""},              // free: the room alone
        {"Potion", 9, 0, "ic_nomoney"},
        {"Potion", -40, 0, "ic_nomoney"},   // money below 0 buys nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " with " + std::to_string(c.money));
        SetMoney(c.money);
        // The log is cleared on each pass, and both refusals expect exactly one error sound, so
        // Played counts only this pass.
        m_log.Clear();
        EXPECT_EQ(m_shop->OpenAmountPanel(c.item, CAIShopWindow::ShopPane), c.maximum > 0);
        EXPECT_EQ(TakeMessageBox(), c.refusal);
        if (c.maximum > 0) {
            EXPECT_EQ(m_shop->GetMaximumAmount(), c.maximum);
            // The panel opens at one item, with the buy title.
            EXPECT_EQ(m_shop->GetAmount(), 1);
            EXPECT_TRUE(m_panel->IsVisible());
            EXPECT_EQ(m_panel->GetChildByName("Title")->GetText(), "ic_buy");
            Press("Shop\\Amount\\Cancel");
            EXPECT_FALSE(m_panel->IsVisible());
        } else {
            EXPECT_EQ(Played("error"), 1);
        }
    }
    // No room comes first, even without money.
    SetSlot(1, "Stone", 5);
    // Five stones fill the only slot. The room check comes before the money check, so the box is
    // pop_invnospace and not ic_nomoney.
    SetMoney(0);
    EXPECT_FALSE(m_shop->OpenAmountPanel("Potion", CAIShopWindow::ShopPane));
    EXPECT_EQ(TakeMessageBox(), "pop_invnospace");
}

TEST_F(ShopTest, APurchaseThatNoLongerFitsIsNotCharged)
{
    CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iNumSlots", 1);
    CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 5);
    SetMoney(100);
    Build();
    Open();
    // Three potions at 10 each fit both the money and the room when the panel opens.
    ASSERT_TRUE(m_shop->OpenAmountPanel("Potion", CAIShopWindow::ShopPane));
    m_shop->SetAmount(3);
    SetSlot(1, "Stone", 4);   // the room shrank meanwhile
    // On Ok the room is checked again. Three potions no longer fit in the one free place, so
    // nothing is charged, the inventory-full line is logged and no trade is recorded for Discard.
    Press("Shop\\Amount\\Ok");
    EXPECT_EQ(Money(), 100);
    EXPECT_EQ(Held("Potion"), 0);
    EXPECT_TRUE(m_log.Contains("Error! Inventory is full!"));
    EXPECT_EQ(TakeMessageBox(), "pop_invnospace");
    EXPECT_FALSE(m_shop->AreTradesMade());
}

TEST_F(ShopTest, SalesKeepReservedItemsAndPayForWhatLeft)
{
    SetSlot(1, "Apple", 10);
    Build();
    Open();
    // Four apples are reserved, so only the apples held beyond four can be sold.
    CInventoryManager::Instance().ReserveInventoryItems("Apple", 4);
    // Held 10, asked 8: 10 − 4 = 6 are sold and the reserve box shows. Held 4: nothing is free to
    // sell. Held 6, asked 2: the 2 fit within the 2 free, so no box. Each apple sold pays 5.
    const struct { int held, asked, sold; const char* box; } cases[] = {
        {10, 8, 6, "inv_reserved_sell"},
        {4, 4, 0, "inv_reserved_sell"},
        {6, 2, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.asked) + " of " + std::to_string(c.held));
        SetSlot(1, "Apple", c.held);
        SetMoney(0);
        ASSERT_TRUE(m_shop->OpenAmountPanel("Apple", CAIShopWindow::InventoryPane));
        EXPECT_EQ(m_panel->GetChildByName("Title")->GetText(), "ic_sel");
        m_shop->SetAmount(c.asked);
        Press("Shop\\Amount\\Ok");
        EXPECT_EQ(Held("Apple"), c.held - c.sold);
        EXPECT_EQ(Money(), 5 * c.sold);
        EXPECT_EQ(TakeMessageBox(), c.box);
    }
    // The bag changed after the panel opened: paid only for what was there.
    CInventoryManager::Instance().ClearInventoryItemsReserve("");
    // The reserve is cleared (the empty id here), so all six apples can be sold when the panel
    // opens.
    SetSlot(1, "Apple", 6);
    SetMoney(0);
    ASSERT_TRUE(m_shop->OpenAmountPanel("Apple", CAIShopWindow::InventoryPane));
    m_shop->SetAmount(6);
    // The slot drops to 2 before Ok. Only 2 apples go, and 2 × 5 = 10 is paid instead of 30.
    SetSlot(1, "Apple", 2);
    Press("Shop\\Amount\\Ok");
    EXPECT_EQ(Held("Apple"), 0);
    EXPECT_EQ(Money(), 10);
}

TEST_F(ShopTest, MoneyChangesFlyInTheirColoursAndNeverPassTheLimits)
{
    SetSlot(1, "Apple", 5);
    SetMoney(100);
    Build();
    Control<CAIStatic>("Windows\\Shop\\Budget2Blink");
    Open();
    // Selling 3 apples at 5 gives +15, buying 3 potions at 10 gives −30, and 2 free Cheap items
    // total 0. Money goes from 100 to 85.
    Trade("Apple", CAIShopWindow::InventoryPane, 3);
    Trade("Potion", CAIShopWindow::ShopPane, 3);
    Trade("Cheap", CAIShopWindow::ShopPane, 2);   // total 0: no text
    std::vector<std::pair<std::string, uint32_t>> shown;
    for (const auto* list : {&gaEntityManager::Instance().GetActiveEntities(),
                             &gaEntityManager::Instance().GetPendingEntities()}) {
        for (const CEntity* entity : *list) {
            if (entity->GetName() == "Flying Text Message") {
                shown.emplace_back(entity->GetText(), entity->GetTextColor());
                EXPECT_FALSE(entity->IsPausable());
            }
        }
    }
    // Only the two non-zero changes fly, the gain and the loss each in its own colour; the zero
    // total makes no text.
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, uint32_t>>{{"+15", 0xFF00FF00u}, {"-30", 0xFFFF0000u}}));
    EXPECT_EQ(Money(), 85);
    EXPECT_EQ(Text("Windows\\Shop\\Budget"), "85");
    EXPECT_TRUE(m_shop->AreTradesMade());
    // Once a trade is made, Discard is enabled.
    EXPECT_TRUE(CAIDialog::IsControlEnabled(hashstring("Windows\\Shop\\Discard")));

    // A negative price is free, with a word in the log.
    EXPECT_EQ(CAIShopWindow::BuyPrice("Odd"), 0);
    EXPECT_EQ(CAIShopWindow::SellPrice("Odd"), 0);
    EXPECT_TRUE(m_log.Contains("CAIShopWindow: \"Odd\" has a negative iBuyCost; it counts as 0."));

    // Near the 32-bit end a sale takes only what the money can hold.
    SetMoney(std::numeric_limits<int32_t>::max() - 12);
    // The money can take 12 more. Two apples bring 10 and a third would bring 15, so the maximum
    // is 2. The money ends at the maximum minus 2.
    ASSERT_TRUE(m_shop->OpenAmountPanel("Apple", CAIShopWindow::InventoryPane));
    EXPECT_EQ(m_shop->GetMaximumAmount(), 2);
    m_shop->SetAmount(2);
    Press("Shop\\Amount\\Ok");
    EXPECT_EQ(Money(), std::numeric_limits<int32_t>::max() - 2);
}

TEST_F(ShopTest, RandomTradesKeepTheBooksAndDiscardRestoresEverything)
{
    SetSlot(1, "Apple", 7);
    SetSlot(2, "Potion", 2);
    SetMoney(200);
    Build();
    Open();
    // A copy of the bag as it was at opening, compared slot by slot after Discard.
    const std::unique_ptr<enXml> bag = CBroker::Instance().FindNode("Game\\Inventory\\Slots", true)->Clone();
    // A fixed seed makes the 40 rounds the same on every run.
    std::mt19937 random(43);
    const char* goods[] = {"Apple", "Potion", "Map"};
    for (int round = 0; round < 40; ++round) {
        const char* item = goods[random() % 3];
        const bool  sell = random() % 2 == 0;
        // A story item is held once, in a story slot.
        auto count = [&] {
            // The Map's count is 0 or 1, read from the scenario inventory.
            return std::string(item) == "Map" ? int(CInventoryManager::Instance().IsInScenarioInventory(item))
                                              : Held(item);
        };
        const int before = count(), money = Money();
        // A refusal raises a message box, which is taken away before the next round.
        if (!m_shop->OpenAmountPanel(item, sell ? CAIShopWindow::InventoryPane : CAIShopWindow::ShopPane)) {
            TakeMessageBox();
            continue;
        }
        if (m_shop->GetMaximumAmount() == 0) {   // nothing of it to sell
            Press("Shop\\Amount\\Cancel");
            continue;
        }
        // Any amount from 1 up to the maximum.
        m_shop->SetAmount(1 + int(random() % m_shop->GetMaximumAmount()));
        Press("Shop\\Amount\\Ok");
        const int price = sell ? CAIShopWindow::SellPrice(item) : CAIShopWindow::BuyPrice(item);
        // The money change equals the items that left, negative for a purchase, times the price
        // for that side. The money never drops below 0.
        EXPECT_EQ(Money() - money, (before - count()) * price) << item << " in round " << round;
        EXPECT_GE(Money(), 0);
    }
    // A story item bought along.
    if (!CInventoryManager::Instance().IsInScenarioInventory("Map")) {
        Trade("Map", CAIShopWindow::ShopPane, 1);
    }
    // Whether or not the random rounds bought the Map, it is held now, so Discard has a scenario
    // item to undo.
    ASSERT_TRUE(CInventoryManager::Instance().IsInScenarioInventory("Map"));
    // Discard asks first. The box's Yes id is Shop\\DiscardYes, and pressing that id after the box
    // is taken carries out the undo.
    Press("Windows\\Shop\\Discard");
    ASSERT_NE(CAIMessageBox::GetInstance(), nullptr);
    EXPECT_EQ(CAIMessageBox::GetInstance()->GetYesID(), "Shop\\DiscardYes");
    TakeMessageBox();
    Press("Shop\\DiscardYes");
    // Everything returns to its state at opening: 200 money, 7 apples, 2 potions, no Map, no
    // trades, and the exit button's text back to sh_exbtn.
    EXPECT_EQ(Money(), 200);
    EXPECT_EQ(Held("Apple"), 7);
    EXPECT_EQ(Held("Potion"), 2);
    EXPECT_FALSE(CInventoryManager::Instance().IsInScenarioInventory("Map"));
    EXPECT_FALSE(m_shop->AreTradesMade());
    EXPECT_EQ(Text("Windows\\Shop\\Exit"), "sh_exbtn");
    // Every slot holds again what it held when the shop opened.
    EXPECT_EQ(BagContents(*CBroker::Instance().FindNode("Game\\Inventory\\Slots", true)), BagContents(*bag));
}

TEST_F(ShopTest, AWindowShownAgainWithoutBeingMadeAnewUndoesToThatShowing)
{
    SetSlot(1, "Apple", 7);
    SetMoney(10);
    // With bAutoDestroyOnHidden false, the same window object serves both showings.
    Build({{"bAutoDestroyOnHidden", "false"}});
    Open();
    Trade("Apple", CAIShopWindow::InventoryPane, 1);
    m_shop->HideNow();
    SetSlot(1, "Apple", 4);
    SetMoney(30);
    // OnShow after ShowNow makes this showing the undo point: 30 money and four apples.
    m_shop->ShowNow();
    m_shop->OnShow();
    Trade("Apple", CAIShopWindow::InventoryPane, 2);
    EXPECT_EQ(Held("Apple"), 2);
    // Discard returns to 30 money and 4 apples, not to the first showing's 10 and 7.
    Press("Shop\\DiscardYes");
    EXPECT_EQ(Money(), 30);
    EXPECT_EQ(Held("Apple"), 4);
}

TEST(ShopScripts, TheDisabledListIsEditedPieceByPiece)
{
    // Each row gives the starting list, the edit, its argument and the expected list. Disable
    // appends only pieces that are not yet listed and splits on ";" or ",". Enable removes every
    // copy of a piece and leaves the list alone for a piece it does not hold.
    const struct { const char* start; void (*edit)(const std::string&); const char* argument; const char* want; } cases[] = {
        {"y;z", &DisableShopItems, "x;y", "y;z;x"},
        {"", &DisableShopItems, "x,y", "x;y"},
        {"y;z", &DisableShopItems, "x;", "y;z;x;"},
        {"y;z;y", &EnableShopItems, "y", "z"},
        {"y;z", &EnableShopItems, "q", "y;z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " with " + c.argument);
        CBroker::Instance().SetStringSubParameter("Game\\Shop\\sDisabledItems", c.start);
        c.edit(c.argument);
        EXPECT_EQ(BrokerString("Game\\Shop\\sDisabledItems"), c.want);
    }
    EnableAllShopItems();
    EXPECT_EQ(BrokerString("Game\\Shop\\sDisabledItems"), "");

    // The same three from a game script.
    ScriptApiHooks().Shops = &RegisterShopScriptFunctions;
    {
        // The hook is set just before this block, so RegisterGameScriptApis also registers the
        // three shop functions. The script object lives only inside the block, so it is gone
        // before the hook is cleared.
        CScriptable script;
        RegisterGameScriptApis(script.GetLuaState());
        // 'a;b,c' adds three pieces, and enabling 'b' removes it again, leaving "a;c".
        EXPECT_EQ(script.DoString("DisableShopItems('a;b,c') EnableShopItems('b')"), SCRIPT_OK);
        EXPECT_EQ(BrokerString("Game\\Shop\\sDisabledItems"), "a;c");
        EXPECT_EQ(script.DoString("EnableAllShopItems()"), SCRIPT_OK);
        EXPECT_EQ(BrokerString("Game\\Shop\\sDisabledItems"), "");
    }
    // Cleared so that tests run later see no shop hook.
    ScriptApiHooks().Shops = nullptr;
}

TEST_F(ShopTest, DisabledGoodsAreMarkedAtTheNextFadeInAndCannotBePickedUp)
{
    Build({{"bAutoDestroyOnHidden", "false"}});
    Open();
    // Disabling while the shop is shown changes nothing yet: after a tick, Potion's slot is still
    // available.
    DisableShopItems("Potion");
    Tick();
    EXPECT_TRUE(CBroker::Instance().GetBoolSubParameterRet("Game\\Shop\\Slots\\Slot2\\bAvailable", false));
    // Hidden, it asks to be opened again and fades in.
    m_shop->HideNow();
    // Three ticks later the re-shown window has marked Potion unavailable and framed it.
    Tick();
    Tick();
    Tick();
    EXPECT_FALSE(CBroker::Instance().GetBoolSubParameterRet("Game\\Shop\\Slots\\Slot2\\bAvailable", true));
    EXPECT_NE(ShopSlot(2)->GetChildByName("Icon Place")->GetChildByName("Red Frame"), nullptr);
    // A press on the disabled good starts no drag.
    Point(ShopSlot(2));
    m_input.Replay().MouseButton(0, true);
    Tick();
    EXPECT_FALSE(m_shop->IsDraggingItem());
    // A click on an available good opens the panel for a purchase.
    SetMoney(50);
    // The button is released before the next press, so that press counts as a new click.
    m_input.Replay().MouseButton(0, false);
    Tick();
    // A press on slot 1 starts a drag, and the release opens the amount panel with a purchase
    // pending, since 50 money covers one.
    PointAt(ShopSlot(1), 300.0f, 200.0f);
    m_input.Replay().MouseButton(0, true);
    Tick();
    EXPECT_TRUE(m_shop->IsDraggingItem());
    m_input.Replay().MouseButton(0, false);
    Tick();
    EXPECT_EQ(m_shop->GetPendingTrade(), CAIShopWindow::ShopPane);
    EXPECT_TRUE(m_panel->IsVisible());
}

// The click that opens the shop is its first press: the second press of a
// double click, landing where the first did on a good that came up under
// the pointer, picks nothing up; a press elsewhere, or later, does.
TEST_F(ShopTest, TheSecondPressOfTheClickThatOpenedTheShopTakesNoGood)
{
    Build({{"bAutoDestroyOnHidden", "false"}});
    Open();
    m_shop->HideNow();
    // The pointer rests on slot 1 at (300, 200) while the window comes back; that is where the
    // opening click's first press landed.
    PointAt(ShopSlot(1), 300.0f, 200.0f);
    Tick();   // asks to be opened again and shows
    Tick();
    Tick();
    ASSERT_EQ(m_shop->GetState(), Shown);
    // A press at the same point is the double click's second press.
    m_input.Replay().MouseButton(0, true);
    Tick();
    EXPECT_FALSE(m_shop->IsDraggingItem()) << "the double click's second press";
    m_input.Replay().MouseButton(0, false);
    Tick();
    EXPECT_FALSE(m_panel->IsVisible());
    // Beside the first press, on the next good: a click of its own.
    SetMoney(50);
    // 40 units to the side, on slot 2, a press counts as a click of its own: it drags, and the
    // release opens the panel.
    PointAt(ShopSlot(2), 340.0f, 200.0f);
    m_input.Replay().MouseButton(0, true);
    Tick();
    EXPECT_TRUE(m_shop->IsDraggingItem());
    m_input.Replay().MouseButton(0, false);
    Tick();
    EXPECT_TRUE(m_panel->IsVisible());
}

TEST_F(ShopTest, APaneTallerThanTheBandScrollsByTheSlidersShareOfTheOverflow)
{
    Build();
    Open();
    CBox tall;   // around the window's place, 80 over the band of 200
    tall.vMin = CVector3(0, 100, 0);
    tall.vMax = CVector3(10, 380, 0);
    ShopSlot(1)->SetWorldBB(tall);
    // A slider value of 50 takes half of the 80 overflow, so the right pane's y becomes −40.
    CBroker::Instance().SetFloatSubParameter("Windows\\Shop\\ScrollBarRight", 50.0f);
    Tick();
    EXPECT_TRUE(m_shop->IsPaneScrolled(1));
    EXPECT_FLOAT_EQ(m_right->GetMatrix().m[3][1], -40.0f);
}

// ---- the recipe list ----


class RecipeListTest : public TradeWorld
{
protected:
    RecipeListTest()
    {
        // Fire and MagicFire appear as ingredients but are not items in the catalogue.
        enXml recipes(hashstring("Recipes"));
        auto recipe = [&](const char* id, const char* product, std::vector<std::pair<const char*, const char*>> parts) {
            enXml* entry = recipes.AddChild(hashstring("Recipe"));
            entry->SetStringAttribute(hashstring("sID"), id);
            entry->SetStringAttribute(hashstring("sItemID"), product);
            for (const auto& part : parts) {
                enXml* ingredient = entry->AddChild(hashstring("Ingredient"));
                ingredient->SetStringAttribute(hashstring("sItemID"), part.first);
                ingredient->SetStringAttribute(hashstring("iAmount"), part.second);
            }
        };
        recipe("Baked Bread", "Bread", {{"Flour", "2"}, {"Fire", "1"}});
        // Twice lists Flour 2 two times, so it needs four flour in all. Short needs far more
        // apples and potions than any test holds.
        recipe("Twice", "Bread", {{"Flour", "2"}, {"Apple", "1"}, {"Flour", "2"}});
        recipe("Short", "Bread", {{"Flour", "1"}, {"Apple", "5"}, {"Potion", "5"}});
        recipe("Plain", "Bread", {{"Flour", "1"}});
        recipe("Brew", "Potion", {{"Flour", "1"}, {"MagicFire", "1"}});
        CGameAssets::Instance().ReadRecipes(recipes);
    }
    // known fills the recipe branch's slots in order and sets iNumSlots to their count. magic
    // writes to Game\\MagicRecipes and points the window at that branch.
    void Build(const std::vector<const char*>& known, bool magic = false)
    {
        CBroker& broker = CBroker::Instance();
        const std::string branch = magic ? "Game\\MagicRecipes\\" : "Game\\Recipes\\";
        broker.SetIntSubParameter(branch + "iNumSlots", int32_t(known.size()));
        for (size_t i = 0; i < known.size(); ++i) {
            broker.SetStringSubParameter(branch + "Slots\\Slot" + std::to_string(i + 1) + "\\sRecipe", known[i]);
        }
        Window("RecipeList Window");
        m_pane = Pane("Slots Window");
        m_ingredients = Pane("Ingredients Slots Window");
        // The large icon place shows the selected recipe's product; the scroll bar entity's
        // visibility follows the window.
        m_large = MakeEntity("Large Icon Place");
        m_windowEntity->AddChild(m_large);
        m_bar = MakeEntity("Scroll Bar Vert");
        m_windowEntity->AddChild(m_bar);
        std::vector<std::pair<const char*, std::string>> keys = {{"sID", "Windows\\RecipeList"},
                                                                 {"fShowFadeInTime", "0"},
                                                                 {"fHideFadeOutTime", "0"},
                                                                 {"bAllowMovement", "false"},
                                                                 {"bAutoDestroyOnHidden", "true"}};
        if (magic) {
            keys.push_back({"sRecipesBrokerPath", "Game\\MagicRecipes\\"});
            keys.push_back({"bMagicRecipes", "true"});
        }
        m_list = new CAIRecipeListWindow(*MakeElement(keys));
        m_windowEntity->AppendSuffixAI(m_list);
        Control<CAIButton>("Windows\\RecipeList\\Create");
    }
    void Open()
    {
        Tick();
        m_list->ShowNow();
        m_list->OnShow();
        Tick();
    }
    // Reads a named child of ingredient slot n; it needs the slot to exist, since GetChildByName
    // is called on the result.
    CEntity* Ingredient(int n, const char* child) const
    {
        return m_ingredients->GetChildByName("Slot" + std::to_string(n))->GetChildByName(child);
    }

    CAIRecipeListWindow* m_list = nullptr;
    CEntity* m_pane = nullptr;
    CEntity* m_ingredients = nullptr;
    CEntity* m_large = nullptr;
    CEntity* m_bar = nullptr;
};


TEST_F(RecipeListTest, ThePaneHasAtLeastSixSlotsInWholeRowsAndTheSelectionStaysInRange)
{
    // Slots come in rows of three with at least six: 0 recipes give 6, 7 give 9, 5 give 6. The
    // stored selection is kept between 1 and the count: 0 becomes 1, 12 with five recipes becomes
    // 5, and with no recipes it is 0. The bar shows only when there are more than six slots.
    const struct { int recipes, stored, slots, selection; bool bar; } cases[] = {
        {0, 0, 6, 0, false},
        {7, 0, 9, 1, true},
        {5, 12, 6, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.recipes) + " recipes");
        CBroker::Instance().SetIntSubParameter("Game\\Recipes\\iSelection", c.stored);
        // Copies of Plain suffice, because only the number of recipes matters here.
        Build(std::vector<const char*>(c.recipes, "Plain"));
        Open();
        EXPECT_EQ(m_pane->GetChildCount(), c.slots);
        EXPECT_EQ(m_list->GetSelection(), c.selection);
        EXPECT_EQ(m_list->IsScrollBarShown(), c.bar);
        EXPECT_EQ(m_bar->IsVisible(), c.bar);
        EXPECT_EQ(m_ingredients->GetChildCount(), 6);
        EXPECT_EQ(CAIDialog::IsControlEnabled(hashstring("Windows\\RecipeList\\Create")), c.selection != 0);
        // Create without a selection only marks its hint.
        if (c.selection == 0) {
            EXPECT_FALSE(m_list->OnCreate());
        }
        // The window is removed and the manager updated, so the next case builds a new one.
        RemoveEntityNow(m_windowEntity);
        enEntityManager::Instance().Update();
    }
}

TEST_F(RecipeListTest, AmountsAndFramesShowWhatIsAtHandFireIncluded)
{
    // One flour of the two that Baked Bread needs.
    SetSlot(1, "Flour", 1);
    Build({"Baked Bread"});
    Open();
    // Amounts read "held/needed". A short line takes the short colour and shows its red frame.
    EXPECT_EQ(Ingredient(1, "Amount")->GetText(), "1/2");
    EXPECT_EQ(Ingredient(1, "Amount")->GetTextColor(), 0xFFFF0000u);
    EXPECT_TRUE(Ingredient(1, "Red Frame")->IsVisible());
    // No fire at hand: it counts as missing, in red like any other.
    EXPECT_EQ(Ingredient(2, "Amount")->GetText(), "0/1");
    // The fire counts as 0 of 1 while camp fire cooking is not enabled.
    EXPECT_EQ(Ingredient(2, "Amount")->GetTextColor(), 0xFFFF0000u);
    EXPECT_TRUE(Ingredient(2, "Red Frame")->IsVisible());
    // Baked Bread has two ingredients, so the third slot shows no frame at all.
    EXPECT_FALSE(Ingredient(3, "Red Frame")->IsVisible());
    EXPECT_FALSE(Ingredient(3, "Green Frame")->IsVisible());
    EXPECT_EQ(m_large->GetFirstChild()->GetName(), "Bread");
    EXPECT_EQ(m_list->GetToolTipText(hashstring("Windows\\RecipeList\\IngredientsSlot1")), "Flour");
    EXPECT_EQ(m_list->GetToolTipText(hashstring("Windows\\RecipeList\\IngredientsSlot3")), "");

    // With two flour and camp fire cooking off, the flour line turns to the enough colour, but
    // Create refuses, puts the go-to-fire message beside the fire line and takes nothing.
    SetSlot(1, "Flour", 2);
    CBroker::Instance().SetBoolSubParameter("Game\\Recipes\\bEnableCampFireCooking", false);
    m_list->UpdateContents();
    EXPECT_EQ(Ingredient(1, "Amount")->GetTextColor(), 0xFF00FF00u);
    // Everything real at hand, but no fire: nothing is taken.
    EXPECT_FALSE(m_list->OnCreate());
    EXPECT_NE(Ingredient(2, "Icon Place")->GetParent()->GetChildByName("GoToFireToCook Message"), nullptr);
    EXPECT_EQ(Held("Flour"), 2);

    CBroker::Instance().SetBoolSubParameter("Game\\Recipes\\bEnableCampFireCooking", true);
    m_list->UpdateContents();
    // Cooking at the fire: the fire counts as held.
    EXPECT_EQ(Ingredient(2, "Amount")->GetText(), "1/1");
    // Camp fire cooking on: the fire line turns to the enough colour with a green frame, so every
    // line is met.
    EXPECT_EQ(Ingredient(2, "Amount")->GetTextColor(), 0xFF00FF00u);
    EXPECT_TRUE(Ingredient(2, "Green Frame")->IsVisible());
    // Create makes one Bread from two Flour, with a dish flyer and a blinker on the large icon.
    EXPECT_TRUE(m_list->OnCreate());
    EXPECT_EQ(Held("Flour"), 0);
    EXPECT_EQ(Held("Bread"), 1);
    EXPECT_EQ(Count("Dish Flyer"), 1);
    EXPECT_NE(m_large->GetChildByName("3 Times Blinker"), nullptr);
}

TEST_F(RecipeListTest, TheListBringsItsTutorialBalloonTheFirstTimeItShows)
{
    // Reset makes balloon 26 new for this test, and again at its end for the tests that follow.
    CBaloonHelpManager& balloons = CBaloonHelpManager::Instance();
    balloons.Reset();
    Build({"Plain"});
    Open();
    // The recipe list's balloon is 26, shown the first time the list opens.
    EXPECT_TRUE(balloons.IsShown(26));
    EXPECT_NE(m_windowEntity->GetChildByName("Balloon"), nullptr);
    // Closed, the list takes its balloon along: the hint is done.
    RemoveEntityNow(m_windowEntity);
    enEntityManager::Instance().Update();
    EXPECT_TRUE(balloons.IsDone(26));
    // A second list after the hint is done brings no balloon.
    Build({"Plain"});
    Open();
    EXPECT_EQ(m_windowEntity->GetChildByName("Balloon"), nullptr);
    balloons.Reset();
}

TEST_F(RecipeListTest, TheMagicListCooksAtTheMagicFireOnly)
{
    SetSlot(1, "Flour", 1);
    // The plain list's count of 3 must not reach the magic list, which reads its own branch.
    CBroker::Instance().SetIntSubParameter("Game\\Recipes\\iNumSlots", 3);   // the plain list's
    Build({"Brew"}, true);
    Open();
    EXPECT_EQ(m_list->GetRecipeCount(), 1);
    EXPECT_EQ(m_pane->GetChildCount(), 6);
    EXPECT_EQ(m_list->GetSelection(), 1);
    // Camp fire cooking does not serve MagicFire. Create refuses, puts the magic-fire message
    // beside that line and keeps the flour.
    CBroker::Instance().SetBoolSubParameter("Game\\Recipes\\bEnableCampFireCooking", true);
    EXPECT_FALSE(m_list->OnCreate());
    EXPECT_NE(Ingredient(2, "Icon Place")->GetParent()->GetChildByName("GoToMagicFireToCook Message"), nullptr);
    EXPECT_EQ(Held("Flour"), 1);
    // With magic fire cooking on, Brew turns one Flour into one Potion.
    CBroker::Instance().SetBoolSubParameter("Game\\Recipes\\bEnableMagicFireCooking", true);
    EXPECT_TRUE(m_list->OnCreate());
    EXPECT_EQ(Held("Potion"), 1);
    EXPECT_EQ(Held("Flour"), 0);
}

TEST_F(RecipeListTest, ShortIngredientsAreCountedPerItemAndOnlyTheFirstIsNamed)
{
    // For Short, Flour 1 of the 3 held is met, while Apple, 1 held of 5, and Potion, 0 of 5, are
    // not. The message goes to ingredient 2 only.
    SetSlot(1, "Flour", 3);
    SetSlot(2, "Apple", 1);
    Build({"Short", "Twice"});
    Open();
    EXPECT_FALSE(m_list->OnCreate());
    EXPECT_EQ(Ingredient(2, "Icon Place")->GetParent()->GetChildByName("NotEnoughIngredients Message") != nullptr, true);
    EXPECT_EQ(Ingredient(3, "Icon Place")->GetParent()->GetChildByName("NotEnoughIngredients Message"), nullptr);

    // Two lines of two flour need four: three are not enough, and nothing goes.
    m_list->ShowNow();
    // ShowNow and OnShow read iSelection again, which moves the selection to Twice.
    CBroker::Instance().SetIntSubParameter("Game\\Recipes\\iSelection", 2);
    m_list->OnShow();
    ASSERT_EQ(m_list->GetSelection(), 2);
    EXPECT_FALSE(m_list->OnCreate());
    EXPECT_EQ(Held("Flour"), 3);
    EXPECT_EQ(Held("Apple"), 1);
    EXPECT_EQ(Held("Bread"), 0);
}

TEST_F(RecipeListTest, AProductWithoutRoomPutsEverySlotBackAsItWas)
{
    // Three slots of five hold Apple 5, Flour 2 and Stone 5. Plain takes one flour, so slot 2
    // keeps one, no slot is free and no stack can take the Bread.
    CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iNumSlots", 3);
    CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 5);
    SetSlot(1, "Apple", 5);
    SetSlot(2, "Flour", 2);
    SetSlot(3, "Stone", 5);
    SetSlot(1, "Map", 0, true);
    Build({"Plain"});
    Open();
    // Taken before Create, to compare each slot's id and amount after the refusal.
    const std::unique_ptr<enXml> before = CBroker::Instance().FindNode("Game\\Inventory\\Slots", false)->Clone();
    EXPECT_FALSE(m_list->OnCreate());
    static const std::string kNone;
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const enXml* slot = before->FindChild(hashstring("Slot" + std::to_string(n)));
        ASSERT_NE(slot, nullptr);
        const std::string path = "Game\\Inventory\\Slots\\Slot" + std::to_string(n) + "\\";
        EXPECT_EQ(BrokerString((path + "sItemID").c_str()), slot->GetStringSubParameterRet(hashstring("sItemID"), kNone));
        int32_t amount = 0;
        slot->GetIntSubParameter(hashstring("iAmount"), amount);
        EXPECT_EQ(CBroker::Instance().GetIntSubParameterRet(path + "iAmount", -1), amount);
    }
    // The Map in the story slot stays where it was.
    EXPECT_TRUE(CInventoryManager::Instance().IsInScenarioInventory("Map"));
    EXPECT_EQ(Held("Bread"), 0);
    // One error sound, no Bread and no dish flyer.
    EXPECT_EQ(Played("error"), 1);
    EXPECT_EQ(Count("Dish Flyer"), 0);
}

// ---- the workshop ----


class WorkshopTest : public TradeWorld
{
protected:
    // The amount, icon and button controls are all addressed by id. The HUD arrows icon sits under
    // its own HUD entity, outside the window.
    void Build()
    {
        Window("Workshop Window");
        m_workshop = new CAIWorkshopWindow(*MakeElement({{"sID", "Windows\\Workshop"},
                                                         {"fShowFadeInTime", "0"},
                                                         {"fHideFadeOutTime", "0"},
                                                         {"bAllowMovement", "false"},
                                                         {"bAutoDestroyOnHidden", "true"},
                                                         {"sCloseBtnID", "Windows\\Workshop\\Close"}}));
        m_windowEntity->AppendSuffixAI(m_workshop);
        for (const char* id : {"Windows\\Workshop\\TimberAmount", "Windows\\Workshop\\LumberAmount",
                               "Windows\\Workshop\\ArrowsAmount", "Windows\\Workshop\\TimberIcon",
                               "Windows\\Workshop\\LumberIcon", "Windows\\Workshop\\TimberButtonIcon",
                               "Windows\\Workshop\\LumberButtonIcon", "Windows\\Workshop\\ArrowsIcon"}) {
            Control<CAIStatic>(id);
        }
        Control<CAIButton>("Windows\\Workshop\\Timber");
        Control<CAIButton>("Windows\\Workshop\\Lumber");
        CEntity* hud = MakeEntity("HUD");
        Control<CAIStatic>("HUD\\ArrowsIcon", hud);
    }
    static CEntity* Entity(const char* id)
    {
        // Finds the control by id and returns the entity that owns it, for the colour and alpha
        // checks.
        return CFrontendManager::Instance().FindControl(hashstring(id), true)->GetOwner();
    }

    CAIWorkshopWindow* m_workshop = nullptr;
};


TEST_F(WorkshopTest, AMissingSourceIsGreyedAndLumberMakesTenArrowsThatFlyOnClosing)
{
    // Three lumber and no timber.
    SetSlot(1, "Lumber", 3);
    Build();
    // The fade-in's end makes the subtree opaque: the first shown tick
    // refreshes again.
    Tick();
    Tick();
    Tick();
    ASSERT_EQ(m_workshop->GetState(), Shown);
    EXPECT_EQ(Text("Windows\\Workshop\\TimberAmount"), "0");
    EXPECT_EQ(Text("Windows\\Workshop\\LumberAmount"), "3");
    EXPECT_FALSE(CAIDialog::IsControlEnabled(hashstring("Windows\\Workshop\\Timber")));
    EXPECT_TRUE(CAIDialog::IsControlEnabled(hashstring("Windows\\Workshop\\Lumber")));
    // The missing source's amount and icon take one text colour, and its button icon takes alpha
    // 0x7F against the held source's 0xFF.
    EXPECT_EQ(Entity("Windows\\Workshop\\TimberAmount")->GetTextColor(), 0xFFFF7070u);
    EXPECT_EQ(Entity("Windows\\Workshop\\TimberIcon")->GetTextColor(), 0xFFFF7070u);
    EXPECT_EQ(Entity("Windows\\Workshop\\TimberButtonIcon")->GetAlpha(), 0x7Fu);
    EXPECT_EQ(Entity("Windows\\Workshop\\LumberAmount")->GetTextColor(), 0xFFFFFFFFu);
    EXPECT_EQ(Entity("Windows\\Workshop\\LumberButtonIcon")->GetAlpha(), 0xFFu);

    // Timber is 0, so the press converts nothing.
    Press("Windows\\Workshop\\Timber");   // disabled, but a press that arrives converts nothing
    EXPECT_EQ(Held("Arrows"), 0);
    // One lumber becomes ten arrows. The arrows icon gets a scale blinker, and the window records
    // that arrows were made.
    Press("Windows\\Workshop\\Lumber");
    EXPECT_EQ(Held("Lumber"), 2);
    EXPECT_EQ(Held("Arrows"), 10);
    EXPECT_EQ(Text("Windows\\Workshop\\ArrowsAmount"), "10");
    EXPECT_NE(Entity("Windows\\Workshop\\ArrowsIcon")->GetChildByName("Icon Scale Blinker"), nullptr);
    EXPECT_TRUE(m_workshop->AreArrowsMade());
    // The arrows' flyer appears only on closing: none before the close press and one after it.
    EXPECT_EQ(Count("Item Flyer"), 0);
    PostButtonPressed("Windows\\Workshop\\Close");
    Tick();
    EXPECT_EQ(Count("Item Flyer"), 1);
}

TEST_F(WorkshopTest, TheHintNamesTheSourceAtHandAndMarksTheOthersDone)
{
    // Reset makes the balloons new for this test and again at its end. 39, 40 and 41 are then
    // allowed to spawn.
    CBaloonHelpManager& balloons = CBaloonHelpManager::Instance();
    balloons.Reset();
    for (const int balloon : {39, 40, 41}) {
        balloons.EnableToSpawn(balloon);
    }
    SetSlot(1, "Lumber", 3);
    Build();
    // At most 12 ticks for the hint to show.
    for (int i = 0; i < 12 && !balloons.IsShown(41); ++i) {
        Tick();
    }
    ASSERT_TRUE(balloons.IsShown(41));
    // The hint shows on a tick whose counter modulo 15 is 5.
    EXPECT_EQ(m_workshop->GetTickCounter() % 15, 5);
    // With lumber at hand, balloon 41 shows and the other two, 39 and 40, are marked done.
    EXPECT_TRUE(balloons.IsDone(39));
    EXPECT_TRUE(balloons.IsDone(40));
    EXPECT_NE(m_windowEntity->GetChildByName("Balloon"), nullptr);
    // Making arrows puts the hint away.
    EXPECT_TRUE(m_workshop->MakeArrows("Lumber", 10));
    // Making arrows puts the hint away at once.
    EXPECT_FALSE(balloons.IsShown(41));
    balloons.Reset();
}

TEST_F(WorkshopTest, NoRoomForTheArrowsGivesTheSourceBack)
{
    // Two slots of five hold Lumber 2 and Stone 5. Taking one lumber leaves one in slot 1, so ten
    // arrows have no slot.
    CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iNumSlots", 2);
    CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 5);
    SetSlot(1, "Lumber", 2);
    SetSlot(2, "Stone", 5);
    Build();
    Tick();
    Tick();
    // The refusal gives the lumber back, shows pop_invfull, plays one error and makes nothing, so
    // closing sends no flyer.
    EXPECT_FALSE(m_workshop->MakeArrows("Lumber", 10));
    EXPECT_EQ(Held("Lumber"), 2);
    EXPECT_EQ(Held("Arrows"), 0);
    EXPECT_EQ(TakeMessageBox(), "pop_invfull");
    EXPECT_EQ(Played("error"), 1);
    EXPECT_FALSE(m_workshop->AreArrowsMade());
    PostButtonPressed("Windows\\Workshop\\Close");
    Tick();
    EXPECT_EQ(Count("Item Flyer"), 0);
}

// ---- the tools shop ----


class ToolsShopTest : public TradeWorld
{
protected:
    ToolsShopTest()
    {
        // Axe, Net and Rod have 3, 3 and 5 levels with rising costs, and Bare has none. Each
        // level's sName and sFullDescription feed the slots and the info tooltips.
        enXml tools(hashstring("Tools"));
        auto tool = [&](const char* id, std::vector<int> costs) {
            enXml* entry = tools.AddChild(hashstring("Tool"));
            entry->SetStringAttribute(hashstring("sID"), id);
            for (size_t i = 0; i < costs.size(); ++i) {
                enXml* level = entry->AddChild(hashstring("Level" + std::to_string(i + 1)));
                level->SetIntSubParameter(hashstring("iCost"), costs[i]);
                level->SetStringSubParameter(hashstring("sName"), std::string(id) + " " + std::to_string(i + 1));
                level->SetStringSubParameter(hashstring("sFullDescription"), std::string(id) + " in full");
            }
        };
        tool("Axe", {100, 200, 350});
        tool("Net", {50, 60, 70});
        tool("Rod", {10, 20, 30, 40, 50});
        tool("Bare", {});
        CGameAssets::Instance().ReadTools(tools);

        // A slot's controls, with no identifiers of their own until the
        // window gives them an offer's.
        auto control = [&](const char* name, const char* className, const char* sub = nullptr) {
            // Each part's AIList gets an AILifeTime entry naming its class but no sID. The window
            // gives ids per offer, such as "ToolsShop\\Buttons\\Buy\\Net Level1".
            std::unique_ptr<enXml> part = EntityDescription(name);
            part->FindChild(hashstring("AIList"))
                ->AddChild(hashstring("AILifeTime"))
                ->SetStringAttribute(hashstring("Name"), className);
            if (sub) {
                AddSubEntity(*part, sub);
            }
            WriteEntityFile(std::string(name) + ".xml", *part);
        };
        control("Buy Button", "CAIButton");
        control("Undo Button", "CAIButton");
        control("Info Button", "CAIButton");
        control("Note", "CAIStatic");
        control("Cost Static", "CAIStatic");
        // The Cost part carries Cost Static inside it.
        control("Cost", "CAIStatic", "Cost Static.xml");
        WriteEntityFile("Short Description.xml", *EntityDescription("Short Description"));
        std::unique_ptr<enXml> slot = EntityDescription("ToolSlot");
        for (const char* part : {"Icon Place", "Name", "Short Description", "Buy Button", "Undo Button", "Note",
                                 "Info Button", "Cost"}) {
            AddSubEntity(*slot, std::string(part) + ".xml");
        }
        WriteEntityFile("ToolSlot.xml", *slot);
    }
    // The default list mixes "; ", " ," and ";" and includes an unknown tool and one without
    // levels; the list test checks that both are skipped.
    void Build(const char* list = "Axe; Net ,Unknown;Bare")
    {
        Window("ToolsShop Window");
        m_slots = Pane("Slots Window", "2", "ToolSlot.xml");
        m_tools = new CAIToolsShopWindow(*MakeElement({{"sID", "Windows\\ToolsShop"},
                                                       {"fShowFadeInTime", "0"},
                                                       {"fHideFadeOutTime", "0"},
                                                       {"bAllowMovement", "false"},
                                                       {"bAutoDestroyOnHidden", "true"},
                                                       {"sCloseBtnID", "Windows\\ToolsShop\\Close"},
                                                       {"sToolsList", list}}));
        m_windowEntity->AppendSuffixAI(m_tools);
        Control<CAIStatic>("Windows\\ToolsShop\\Total");
        Control<CAIStatic>("Windows\\ToolsShop\\Budget");
    }
    // iLevel is written only when level is above 0, so an unowned tool has none.
    static void Tool(const char* id, bool owned, int level, int available)
    {
        CBroker& broker = CBroker::Instance();
        const std::string path = std::string("Game\\Tools\\") + id + "\\";
        broker.SetBoolSubParameter(path + "bAvailable", owned);
        if (level > 0) {
            broker.SetIntSubParameter(path + "iLevel", level);
        }
        broker.SetIntSubParameter(path + "iLevelAvailable", available);
    }
    void Open()
    {
        Tick();
        Tick();
        ASSERT_EQ(m_tools->GetState(), Shown);
    }
    // The decimal text of the offer's cost, or "" when not shown.
    const CAIToolsShopWindow::tToolOffer& Offer(const std::string& name) const
    {
        // When no offer has the name, a default-built static offer is returned. Its reference
        // stays valid after return, and checks on it see the default fields.
        for (const auto& offer : m_tools->GetOffers()) {
            if (offer.sName == name) {
                return offer;
            }
        }
        static const CAIToolsShopWindow::tToolOffer s_none;
        return s_none;
    }
    static std::string Price(const CAIToolsShopWindow::tToolOffer& offer)
    {
        std::string text;
        CAIDialog::GetControlText(offer.sCostTextID, text);
        return text;
    }

    CAIToolsShopWindow* m_tools = nullptr;
    CEntity*            m_slots = nullptr;
};


TEST_F(ToolsShopTest, TheListSkipsUnknownAndLevellessToolsAndTabsShowFourSlots)
{
    Tool("Axe", false, 0, 3);
    Tool("Net", false, 0, 3);
    Build();
    EXPECT_TRUE(m_log.Contains("CAIToolsShopWindow: Unknown ToolID met: \"Unknown\""));
    EXPECT_TRUE(m_log.Contains("CAIToolsShopWindow: Tool \"Bare\" does not have levels."));
    // Axe's three levels and Net's three make six offers, with Net Level1 fourth, at index 3.
    EXPECT_EQ(m_tools->GetOffers().size(), 6u);
    EXPECT_EQ(m_tools->GetOffers()[3].sName, "Net Level1");
    EXPECT_EQ(m_tools->GetOffers()[3].sBuyButtonID, hashstring("ToolsShop\\Buttons\\Buy\\Net Level1"));
    // Before the first tick, UpdateContents builds no slots.
    m_tools->UpdateContents();   // before the first tick: nothing
    EXPECT_EQ(m_slots->GetChildCount(), 0);
    Open();
    EXPECT_EQ(m_tools->GetSlotCount(), 6);
    EXPECT_EQ(m_slots->GetChildCount(), 6);
    // Under the Axe tab the pane shows four slots, and Net's offers are not shown.
    Press("ToolsShop\\Bookmark\\Axe");
    EXPECT_EQ(m_tools->GetBookmark(), "Axe");
    EXPECT_EQ(m_slots->GetChildCount(), 4);
    EXPECT_TRUE(Offer("Axe Level3").bShown);
    EXPECT_FALSE(Offer("Net Level1").bShown);
    // The info tooltip is the level's sFullDescription; an id of no offer gives "".
    EXPECT_EQ(m_tools->GetToolTipText(Offer("Axe Level2").sInfoButtonID), "Axe in full");
    EXPECT_EQ(m_tools->GetToolTipText(hashstring("ToolsShop\\Buttons\\Info\\Nothing")), "");

    // A tool of five levels shows only its first four under its tab.
    RemoveEntityNow(m_windowEntity);
    // A new window offering Rod alone, with five levels available.
    Tool("Rod", false, 0, 5);
    Build("Rod");
    Open();
    EXPECT_EQ(m_slots->GetChildCount(), 6);
    Press("ToolsShop\\Bookmark\\Rod");
    EXPECT_EQ(m_slots->GetChildCount(), 4);
    EXPECT_FALSE(Offer("Rod Level5").bShown);
}

TEST_F(ToolsShopTest, SlotsScrollOnlyPastFourAndByTheSlidersShareOfTheOverflow)
{
    Tool("Axe", false, 0, 3);
    Tool("Net", false, 0, 3);
    Build();
    Open();
    ASSERT_EQ(m_tools->GetSlotCount(), 6);
    CBox tall;   // 100 over the band of 200, around the slots' place
    tall.vMin = CVector3(0, -50, 0);
    tall.vMax = CVector3(10, 250, 0);
    m_slots->GetChildByName("Slot1")->SetWorldBB(tall);
    // A slider value of 50 moves the slots by half of the 100 overflow, to −50.
    CBroker::Instance().SetFloatSubParameter("Windows\\ToolsShop\\fScrollBar", 50.0f);
    Tick();
    EXPECT_TRUE(m_tools->IsScrollBarShown());
    EXPECT_FLOAT_EQ(m_slots->GetMatrix().m[3][1], -50.0f);

    // Under a tab only four slots: no scroll bar, the slots at home.
    Press("ToolsShop\\Bookmark\\Net");
    // Choosing a tab resets fScrollBar to 0. A value and a tall box set after that still do not
    // scroll four slots.
    EXPECT_EQ(CBroker::Instance().GetFloatSubParameterRet("Windows\\ToolsShop\\fScrollBar", -1.0f), 0.0f);
    CBroker::Instance().SetFloatSubParameter("Windows\\ToolsShop\\fScrollBar", 50.0f);
    m_slots->GetChildByName("Slot1")->SetWorldBB(tall);
    Tick();
    EXPECT_FALSE(m_tools->IsScrollBarShown());
    EXPECT_FLOAT_EQ(m_slots->GetMatrix().m[3][1], 0.0f);
}

TEST_F(ToolsShopTest, PricesAreDifferencesAndTheBasketTotalFollows)
{
    // Axe is owned at level 1 with three levels available. Net is not owned and has none
    // available.
    Tool("Axe", true, 1, 3);
    Tool("Net", false, 0, 0);
    SetMoney(120);
    Build();
    Open();
    EXPECT_EQ(m_tools->GetSlotCount(), 4);
    EXPECT_FALSE(Offer("Axe Level1").bShown);   // owned
    // A level's price is its cost minus the cost of the level already reached: Level3 is 350 − 100
    // = 250 and Level2 is 200 − 100 = 100.
    EXPECT_EQ(Price(Offer("Axe Level3")), "250");
    EXPECT_EQ(Price(Offer("Axe Level2")), "100");
    // 120 does not reach 250.
    EXPECT_FALSE(CAIDialog::IsControlEnabled(Offer("Axe Level3").sBuyButtonID));
    // 120 money covers Level2's price of 100.
    EXPECT_TRUE(CAIDialog::IsControlEnabled(Offer("Axe Level2").sBuyButtonID));

    // With Level2 in the basket, Level3 costs 350 − 200 = 150. The total is 100 and the budget 120
    // − 100 = 20. The offer in the basket swaps its Buy button for Undo.
    Press("ToolsShop\\Buttons\\Buy\\Axe Level2");
    EXPECT_EQ(m_tools->GetBasket(), std::vector<std::string>{"Axe Level2"});
    EXPECT_EQ(m_tools->GetBasketTotal(), 100);
    EXPECT_EQ(Price(Offer("Axe Level3")), "150");
    EXPECT_EQ(Text("Windows\\ToolsShop\\Total"), "100");
    EXPECT_EQ(Text("Windows\\ToolsShop\\Budget"), "20");
    EXPECT_TRUE(CAIDialog::IsControlVisible(Offer("Axe Level2").sUndoButtonID, false));
    EXPECT_FALSE(CAIDialog::IsControlVisible(Offer("Axe Level2").sBuyButtonID, false));
    // Undo empties the basket and the total returns to 0.
    Press("ToolsShop\\Buttons\\Undo\\Axe Level2");
    EXPECT_TRUE(m_tools->GetBasket().empty());
    EXPECT_EQ(Text("Windows\\ToolsShop\\Total"), "0");
}

TEST_F(ToolsShopTest, TheConfirmationBoxsFourAnswers)
{
    Tool("Axe", true, 1, 3);
    SetMoney(500);
    Build("Axe");
    Open();
    // Closing with a non-empty basket raises the ic_buytool box and keeps the window shown.
    Press("ToolsShop\\Buttons\\Buy\\Axe Level3");
    Press("Windows\\ToolsShop\\Close");
    ASSERT_NE(CAIMessageBox::GetInstance(), nullptr);
    EXPECT_EQ(TakeMessageBox(), "ic_buytool");
    EXPECT_EQ(m_tools->GetState(), Shown);

    // The window stays shown and the basket keeps its one level.
    Press("ToolsShop\\CancelClose");   // Cancel and Escape both answer this
    EXPECT_EQ(m_tools->GetState(), Shown);
    EXPECT_EQ(m_tools->GetBasket().size(), 1u);

    // Yes with money that no longer covers it: refused, the basket kept.
    SetMoney(100);
    // 100 money does not cover the 250, so Axe stays at level 1 and the window stays up.
    Press("ToolsShop\\ApplyNClose");
    EXPECT_EQ(TakeMessageBox(), "ic_nomoney");
    EXPECT_EQ(CInventoryManager::Instance().GetToolLevel("Axe", true), 1);
    EXPECT_EQ(Money(), 100);
    EXPECT_EQ(m_tools->GetBasket().size(), 1u);
    EXPECT_NE(m_tools->GetState(), Hidden);

    // With 500, Axe rises to level 3 and 250 is paid: 500 − 250.
    SetMoney(500);
    Press("ToolsShop\\ApplyNClose");
    EXPECT_EQ(CInventoryManager::Instance().GetToolLevel("Axe", true), 3);
    EXPECT_EQ(Money(), 250);
}

TEST_F(ToolsShopTest, NoClosesWithoutChangesAndAToolOfferedButNotOwnedIsAdded)
{
    // Net is not owned and has two levels available.
    Tool("Net", false, 0, 2);
    SetMoney(500);
    Build("Net");
    Open();
    Press("ToolsShop\\Buttons\\Buy\\Net Level2");
    // Closing without buying: Net stays at level 0 and the money is untouched.
    Press("ToolsShop\\DiscardNClose");
    EXPECT_EQ(CInventoryManager::Instance().GetToolLevel("Net", true), 0);
    EXPECT_EQ(Money(), 500);

    // The closed window's entity goes, so Build starts a new window with an empty basket.
    Tick();   // the closed window's entity goes
    Build("Net");
    Open();
    EXPECT_TRUE(m_tools->GetBasket().empty());
    // With no level owned, Level2 costs its full 60.
    Press("ToolsShop\\Buttons\\Buy\\Net Level2");
    EXPECT_EQ(m_tools->GetBasketTotal(), 60);
    Press("ToolsShop\\ApplyNClose");
    // Buying a level of an unowned tool logs it, adds the tool at level 2, writes its id to
    // sGotNewTools and charges 60: 500 − 60 = 440.
    EXPECT_TRUE(m_log.Contains("Upgrading unavailable tool! (Net)"));
    EXPECT_EQ(CInventoryManager::Instance().GetToolLevel("Net", false), 2);
    EXPECT_EQ(BrokerString("Game\\Tools\\sGotNewTools"), "Net");   // queued for its presentation
    EXPECT_EQ(Money(), 440);
}

}  // namespace
