// The inventory window: its panes (slots, icons, amounts, scrolling, cut
// lines, tooltips) and what the player does with the items (drags, double
// clicks, the amount panels, refusals), with the pane helpers it shares with
// the trade windows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/InteractiveObjects/CAISeedbed.h"
#include "Source/TasksManager/CTasksManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Windows/CAIInventoryWindow.h"
#include "Source/Windows/CAISlotsWindow.h"
#include "Source/Windows/PaneHelpers.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIMouseAbs.h"
#include "engine/frontend/CAISlider.h"
#include "engine/frontend/CAIStatic.h"
#include "tests/Source/Player/FlyingTexts.h"
#include "tests/Source/Windows/GameWindowsWorld.h"

// ---- the pane helpers ----

TEST(PaneHelpers, ValuesFromTheBrokerAreKeptInRangeBeforeTheyAreMadeWhole)
{
    // ClampedWhole clamps before it converts. NaN goes to 0, and infinities and ±3e38 go to the
    // ends instead of overflowing an int. 2.5 becomes 3 and 2.49 becomes 2, and a maximum of 0
    // gives 0 for every input. ClampedPercent keeps values within 0 to 100 and passes 42.5 through
    // unchanged.
    const float inf = std::numeric_limits<float>::infinity();
    const struct { float value; int32_t maximum; int32_t want; } cases[] = {
        {2.5f, 10, 3},  {2.49f, 10, 2}, {-0.5f, 10, 0},          {std::nanf(""), 10, 0},
        {inf, 10, 10},  {-inf, 10, 0},  {3e38f, 10, 10},         {-3e38f, 10, 0},
        {9.6f, 9, 9},   {1.0f, 0, 0},   {std::nanf(""), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " max " + std::to_string(c.maximum));
        EXPECT_EQ(ClampedWhole(c.value, 0, c.maximum), c.want);
    }
    EXPECT_EQ(ClampedPercent(std::nanf("")), 0.0f);
    EXPECT_EQ(ClampedPercent(-inf), 0.0f);
    EXPECT_EQ(ClampedPercent(1e30f), 100.0f);
    EXPECT_EQ(ClampedPercent(42.5f), 42.5f);
}

// SlotNumberAfter returns 0 for anything but plain decimal digits right after the prefix. That
// covers no digits, a leading zero, a sign, trailing characters, a wrong prefix, a number past
// int32, and 0 itself.
TEST(PaneHelpers, SlotNumbersAreReadOnlyInPlainDecimal)
{
    const struct { const char* id; int32_t want; } cases[] = {
        {"W\\Slot1", 1}, {"W\\Slot12", 12}, {"W\\Slot", 0}, {"W\\Slot0", 0}, {"W\\Slot01", 0},
        {"W\\Slot-1", 0}, {"W\\Slot1x", 0}, {"W\\Slo1", 0}, {"W\\Slot99999999999", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SlotNumberAfter(c.id, "W\\Slot"), c.want) << c.id;
    }
    EXPECT_EQ(SlotName(7), "Slot7");
    EXPECT_EQ(&SlotName(7), &SlotName(7));   // made once
}

// StepAmount applies the step that AmountStepOf reads from the button name after the prefix, keeps
// the result within 0 to maximum, and returns whether the amount changed. Minus at 0 and Plus or
// Max at 5 change nothing. Ok and a button under another prefix give no step.
TEST(PaneHelpers, AmountStepsStayWithinTheirRange)
{
    const struct { const char* button; int32_t amount, maximum, want; bool changed; } cases[] = {
        {"P\\Minus", 0, 5, 0, false}, {"P\\Minus", 3, 5, 2, true}, {"P\\Min", 3, 5, 0, true},
        {"P\\Plus", 5, 5, 5, false},  {"P\\Plus", 4, 5, 5, true},  {"P\\Max", 1, 5, 5, true},
        {"P\\Max", 5, 5, 5, false},   {"P\\Ok", 2, 5, 2, false},   {"Q\\Plus", 2, 5, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        int32_t amount = c.amount;
        EXPECT_EQ(StepAmount(AmountStepOf(c.button, "P\\"), amount, c.maximum), c.changed);
        EXPECT_EQ(amount, c.want);
    }
}

namespace {

// A pane of one child whose world box is `height` tall (and as wide).
class PaneWorld : public GameWindowsWorld
{
protected:
    // The pane's local Y is set to homeY, the position scrolling starts from. The pane and its
    // child share the box from (0, 0) to (extent, extent).
    CEntity* Pane(float extent, float homeY)
    {
        CEntity* pane = MakeEntity("Pane");
        pane->SetTextLabel(false);
        CEntity* child = MakeEntity("Row");
        child->SetTextLabel(false);
        pane->AddChild(child);
        CBox box;
        box.vMin = CVector3(0, 0, 0);
        box.vMax = CVector3(extent, extent, 0);
        child->SetWorldBB(box);
        pane->SetWorldBB(box);
        pane->Matrix().m[3][1] = homeY;
        return pane;
    }
};


TEST_F(PaneWorld, ScrollingMovesByThePercentageOfTheOverflowRoundedAwayFromZero)
{
    EXPECT_FLOAT_EQ(PaneExtent(*Pane(200.0f, 0.0f), AxisY), 200.0f);
    EXPECT_FALSE(PaneOverflows(200.0f, -100.0f, 100.0f));   // an exact fit
    EXPECT_TRUE(PaneOverflows(201.0f, -100.0f, 100.0f));

    const struct { float home, percent, want; bool scrolled; } cases[] = {
        {0, 50, -51, true},   {100, 50, 50, true},   {0, 0, 0, true},   {0, 100, -101, true},
        {0, 250, -101, true}, {0, std::nanf(""), 0, true},              {7, 50, 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.home) + " at " + std::to_string(c.percent));
        CEntity* pane = Pane(301.0f, c.home);
        ScrollPane(*pane, AxisY, c.home, c.scrolled, PaneExtent(*pane, AxisY), -100.0f, 100.0f, c.percent);
        EXPECT_FLOAT_EQ(pane->GetMatrix().m[3][1], c.want);
        EXPECT_FLOAT_EQ(pane->GetGlobalMatrix().m[3][1], c.want);
    }
}

// ApplyCutLines gives each entity under the pane clip planes in that entity's own frame. It leaves
// tooltips and their children without planes unless told otherwise.
TEST_F(PaneWorld, CutLinesClipInEachEntitysOwnFrameAndSpareToolTips)
{
    CEntity* pane = MakeEntity("Pane");
    CEntity* label = MakeEntity("Amount");
    label->Matrix().m[3][1] = 40.0f;
    CEntity* tip = MakeEntity("ToolTip");
    CEntity* tipText = MakeEntity("Text");
    pane->AddChild(label);
    pane->AddChild(tip);
    tip->AddChild(tipText);
    pane->Matrix().m[3][1] = 10.0f;
    pane->UpdateGlobalMatrix(true);

    tCutLines lines;
    lines.fNear = -100.0f;
    lines.fFar = 100.0f;
    lines.fWindowOrigin = 300.0f;
    // The window's lines are 300 ± 100. Seen from the label at 50 they become 250 ± 100, so the
    // planes below sit at 150 and 350.
    ApplyCutLines(*pane, lines);
    ASSERT_EQ(label->GetTextClipPlanes().size(), 2u);
    // The label lies at 50: its lines are 300 - 50 away from the window's.
    const CPlane top = label->GetTextClipPlanes()[0], bottom = label->GetTextClipPlanes()[1];
    EXPECT_EQ(top.b, 1.0f);
    EXPECT_FLOAT_EQ(top.d, -150.0f);
    EXPECT_EQ(bottom.b, -1.0f);
    EXPECT_FLOAT_EQ(bottom.d, 350.0f);
    EXPECT_TRUE(tip->GetTextClipPlanes().empty());
    EXPECT_TRUE(tipText->GetTextClipPlanes().empty());
    // Applied again: replaced, not added.
    ApplyCutLines(*pane, lines);
    EXPECT_EQ(label->GetTextClipPlanes().size(), 2u);

    // Across, with text left alone and nothing exempt: models only.
    lines.eAxis = AxisX;
    lines.bClipText = false;
    lines.bSkipToolTips = false;
    // The old planes are cleared first, so the empty result shows that this call added none.
    label->ClearTextClipPlanes();
    ApplyCutLines(*pane, lines);
    EXPECT_TRUE(label->GetTextClipPlanes().empty());
}

// ---- the window ----


struct tItemRow
{
    // One item for ReadItems: its sID and any further attributes, all given as strings.
    const char* id;
    std::vector<std::pair<const char*, const char*>> keys;
};

// Builds an Items element with one Item child per row and hands it to CGameAssets to read.
void ReadItems(const std::vector<tItemRow>& rows)
{
    enXml root(hashstring("Items"));
    for (const tItemRow& row : rows) {
        enXml* entry = root.AddChild(hashstring("Item"));
        entry->SetStringAttribute(hashstring("sID"), row.id);
        for (const auto& key : row.keys) {
            entry->SetStringAttribute(hashstring(key.first), key.second);
        }
    }
    CGameAssets::Instance().ReadItems(root);
}

class InventoryWindowTest : public GameWindowsWorld
{
protected:
    // Each test starts with the Game, Windows and Mouse branches emptied and eight items defined.
    // Slot.xml is written as a template made of IconPlace.xml and Amount.xml, which is why every
    // built slot has the Icon Place and Amount children the helpers look up.
    InventoryWindowTest()
    {
        for (const char* branch : {"Game", "Windows", "Mouse"}) {
            CBroker::Instance().FindNode(branch, true)->DeleteChildren();
        }
        CBroker::Instance().SetStringSubParameter("Mouse\\sCursor", "");
        ReadItems({{"Banana", {{"bCanEat", "true"}, {"bCanDelete", "true"}, {"iEnergy", "20"}}},
                   {"Apple", {{"bCanEat", "true"}, {"bCanDelete", "true"}, {"iEnergy", "10"}}},
                   {"Shell", {{"bCanEat", "false"}, {"bCanDelete", "false"}}},
                   {"Potion", {{"bCanEat", "true"}, {"iEnergy", "5"}, {"sOnEatMessage", "LoadScene(Potion.xml)"}}},
                   {"Armour", {{"bCanEat", "true"}, {"iEnergy", "5"}, {"iArmor", "30"}}},
                   {"Ghost", {{"bCanEat", "true"}, {"bHidden", "true"}}},
                   {"Seed", {{"bCanEat", "false"}}},
                   {"Amulet", {{"bScenario", "true"}}}});

        std::vector<std::pair<std::string, const enXml*>> indexed;
        std::vector<std::unique_ptr<enXml>> files;
        for (const char* name : {"Banana Icon", "Apple Icon", "Shell Icon", "Potion Icon", "Seed Icon",
                                 "Ghost Icon", "Amulet Icon", "DragNDrop Icon Holder", "Item Informer", "Flying Text Message"}) {
            files.push_back(EntityDescription(name));
            indexed.emplace_back(name, files.back().get());
        }
        Index(indexed);
        const std::unique_ptr<enXml> iconPlace = EntityDescription("Icon Place");
        WriteEntityFile("IconPlace.xml", *iconPlace);
        const std::unique_ptr<enXml> amount = EntityDescription("Amount");
        WriteEntityFile("Amount.xml", *amount);
        const std::unique_ptr<enXml> slot = EntityDescription("SlotTemplate");
        AddSubEntity(*slot, "IconPlace.xml");
        AddSubEntity(*slot, "Amount.xml");
        WriteEntityFile("Slot.xml", *slot);

        m_windowEntity = MakeEntity("Inventory Window");
        m_windowEntity->SetTextLabel(false);
        m_windowEntity->Matrix().m[3][1] = 300.0f;
        m_pane = Pane("Slots Window", "4");
        m_story = Pane("Scenario Slots Window", "4");
        // Zero fade times let ShowNow and HideNow take effect without waiting ticks.
        m_window = new CAIInventoryWindow(*MakeElement({{"sID", "Windows\\Inventory"},
                                                        {"fShowFadeInTime", "0"},
                                                        {"fHideFadeOutTime", "0"},
                                                        {"bAllowMovement", "false"}}));
        m_windowEntity->AppendSuffixAI(m_window);
        // Both amount panels start hidden; tests read their visibility to learn which one opened.
        for (const char* name : {"Amount Panel Eat", "Amount Panel Delete"}) {
            CEntity* panel = MakeEntity(name);
            panel->SetVisible(false);
            panel->AddChild(MakeEntity("Icon Place"));
            m_windowEntity->AddChild(panel);
        }
        m_eatSlider = Slider("Inventory\\AmountEat\\Slider");
        m_deleteSlider = Slider("Inventory\\AmountDelete\\Slider");
        for (const char* id : {"Windows\\Inventory\\AmountEat\\Amount", "Windows\\Inventory\\AmountDelete\\Amount",
                               "Windows\\Inventory\\Trash"}) {
            CEntity* entity = MakeEntity(id);
            entity->AppendSuffixAI(new CAIStatic(*MakeElement({{"sID", id}})));
            m_windowEntity->AddChild(entity);
        }

        CBroker& broker = CBroker::Instance();
        // 10 slots at 4 per row make 3 rows, so 12 slot entities are built. A stack of 5 is full.
        broker.SetIntSubParameter("Game\\Inventory\\iNumSlots", 10);
        broker.SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 5);
        broker.SetFloatSubParameter("Game\\fEnergy", 50.0f);
    }
    ~InventoryWindowTest() override
    {
        // The hero is made with new in Hero and owned by the fixture.
        delete m_hero;
        enEntityManager::DestroyInstance();
    }

    CEntity* Pane(const char* name, const char* perRow)
    {
        CEntity* pane = MakeEntity(name);
        pane->SetTextLabel(false);
        std::unique_ptr<enXml> element = MakeElement(
            {{"iNumSlotsHoriz", perRow}, {"fSlotsIntervalHoriz", "40"}, {"fSlotsIntervalVert", "40"}, {"sSlotTemplate", "Slot.xml"}});
        element->SetFileName(hashstring_filename(GetModuleDirectory() + "Entities\\Window.xml"));
        pane->SetLifeTimeAI(new CAISlotsWindow(*element));
        m_windowEntity->AddChild(pane);
        return pane;
    }
    CAISlider* Slider(const char* id)
    {
        CEntity* entity = MakeEntity(id);
        // Both sliders write one broker value, so setting it once drives whichever panel is open.
        auto* slider = new CAISlider(*MakeElement({{"sID", id}, {"sBrokerPath", "Windows\\Inventory\\fAmountSlider"}}));
        entity->AppendSuffixAI(slider);
        m_windowEntity->AddChild(entity);
        return slider;
    }
    // A live hero, so that flying texts are made.
    void Hero() { m_hero = new CAIPlayerCharacter(); }

    // Writes a slot where the window reads it, under the story inventory when story is true.
    static void SetSlot(int n, const std::string& id, int amount, bool story = false)
    {
        const std::string path = std::string(story ? "Game\\ScenarioInventory\\Slots\\" : "Game\\Inventory\\Slots\\") +
                                 "Slot" + std::to_string(n) + "\\";
        CBroker::Instance().SetStringSubParameter(path + "sItemID", id);
        CBroker::Instance().SetIntSubParameter(path + "iAmount", amount);
    }
    CEntity* Slot(int n, bool story = false) const
    {
        return (story ? m_story : m_pane)->GetChildByName("Slot" + std::to_string(n));
    }
    // The icon is the first child of the slot's Icon Place; each step yields nullptr when
    // something is missing.
    CEntity* Icon(int n) const
    {
        const CEntity* slot = Slot(n);
        const CEntity* place = slot ? slot->GetChildByName("Icon Place") : nullptr;
        return place ? place->GetFirstChild() : nullptr;
    }
    std::string AmountText(int n) const { return Slot(n)->GetChildByName("Amount")->GetText(); }
    // The texts of the flying texts made so far, oldest first.
    static std::vector<std::string> FlyingTexts()
    {
        return ShownFlyingTexts();
    }
    static float Energy() { return CBroker::Instance().GetFloatSubParameterRet("Game\\fEnergy", -1.0f); }
    static std::string Cursor() { return BrokerString("Mouse\\sCursor"); }
    static int Amount(const char* id) { return CInventoryManager::Instance().GetInventoryItemAmount(id); }

    // Shown at once after its first tick.
    void Open()
    {
        Tick();
        m_window->ShowNow();
        Tick();
    }
    // A press (or release) of the left button over `entity` at (x, y).
    void Mouse(CEntity* entity, bool down, float x = 100.0f, float y = 100.0f)
    {
        Point(entity);
        // The position matters for double clicks: a press near the previous one within 20 ticks
        // uses an item.
        CBroker::Instance().SetFloatSubParameter("Mouse\\fXPosition", x);
        CBroker::Instance().SetFloatSubParameter("Mouse\\fYPosition", y);
        m_input.Replay().MouseButton(0, down);
        Tick();
    }
    void Press(const char* button)
    {
        PostButtonPressed(button);
        Tick();
        Tick();
    }
    // Each drop presses somewhere new, so that no two make a double click.
    void Drop(int slot, CEntity* target)
    {
        // Steps of 50 keep presses well beyond the 5-unit double-click distance.
        m_fPressX += 50.0f;
        Mouse(Slot(slot), true, m_fPressX);
        Mouse(target, true, m_fPressX);
        Mouse(target, false, m_fPressX);
    }
    CEntity* Target(const char* name)
    {
        CEntity* target = MakeEntity(name);
        return target;
    }

    CEntity*            m_windowEntity = nullptr;
    CEntity*            m_pane = nullptr;
    CEntity*            m_story = nullptr;
    CAIInventoryWindow* m_window = nullptr;
    CAISlider*          m_eatSlider = nullptr;
    CAISlider*          m_deleteSlider = nullptr;
    CAIPlayerCharacter* m_hero = nullptr;
    float               m_fPressX = 0.0f;
};


// Nothing is built before the first tick. After it, 10 slots fill 3 rows of 4 (12 entities) and
// the single story slot fills one row (4). A full stack shows yellow and 3 shows white. The hidden
// Ghost gets no icon and no count. Tooltips name the item only where a slot shows one.
TEST_F(InventoryWindowTest, SlotsFillWholeRowsAndShowAmountsAndNames)
{
    SetSlot(1, "Banana", 5);
    SetSlot(2, "Apple", 3);
    SetSlot(3, "Ghost", 2);
    SetSlot(1, "Shell", 0, true);
    m_window->UpdateContents();   // before the first tick: nothing
    EXPECT_EQ(m_pane->GetChildCount(), 0);
    Tick();

    EXPECT_EQ(CAIInventoryWindow::GetLiveInstance(), m_window);
    EXPECT_EQ(m_pane->GetChildCount(), 12);
    EXPECT_EQ(m_story->GetChildCount(), 4);
    ASSERT_NE(Icon(1), nullptr);
    EXPECT_EQ(Icon(1)->GetName(), "Banana Icon");
    EXPECT_EQ(AmountText(1), "5");
    EXPECT_EQ(Slot(1)->GetChildByName("Amount")->GetTextColor(), 0xFFFFFF00u);   // full
    EXPECT_EQ(AmountText(2), "3");
    EXPECT_EQ(Slot(2)->GetChildByName("Amount")->GetTextColor(), 0xFFFFFFFFu);
    EXPECT_EQ(Icon(3), nullptr);   // hidden: no icon, no count, no name
    EXPECT_EQ(AmountText(3), "");
    EXPECT_EQ(AmountText(4), "");
    EXPECT_EQ(Icon(11), nullptr);
    ASSERT_NE(Slot(1, true)->GetChildByName("Icon Place")->GetFirstChild(), nullptr);

    const struct { const char* id; const char* want; } tips[] = {
        {"Windows\\Inventory\\Slot1", "Banana"},        {"Windows\\Inventory\\Slot3", ""},
        {"Windows\\Inventory\\Slot4", ""},              {"Windows\\Inventory\\Slot11", ""},
        {"Windows\\Inventory\\ScenarioSlot1", "Shell"}, {"Windows\\Inventory\\ScenarioSlot5", ""},
        {"Windows\\Inventory\\AmountEat\\Icon", ""},    {"Windows\\Other", ""},
    };
    for (const auto& tip : tips) {
        EXPECT_EQ(m_window->GetToolTipText(hashstring(tip.id)), tip.want) << tip.id;
    }
}

// A changed amount keeps the icon entity, while a changed item replaces it. 13 slots need 4 rows,
// so 16 entities. The loop waits up to 60 ticks for the rebuild, after which even the unchanged
// banana has a new icon.
TEST_F(InventoryWindowTest, OnlyAChangedItemMakesItsIconAgainAndAGrownBagIsRebuilt)
{
    SetSlot(1, "Banana", 2);
    SetSlot(2, "Apple", 3);
    Open();
    CEntity* banana = Icon(1);
    CEntity* apple = Icon(2);
    SetSlot(1, "Banana", 4);
    SetSlot(2, "Shell", 1);
    m_window->UpdateContents();
    EXPECT_EQ(Icon(1), banana);
    EXPECT_EQ(AmountText(1), "4");
    EXPECT_NE(Icon(2), apple);
    EXPECT_EQ(Icon(2)->GetName(), "Shell Icon");

    // More slots: the shown grid is rebuilt by the next once-a-second refresh.
    CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iNumSlots", 13);
    banana = Icon(1);
    for (int i = 0; i < 60 && m_pane->GetChildCount() != 16; ++i) {
        Tick();
    }
    EXPECT_EQ(m_pane->GetChildCount(), 16);
    ASSERT_NE(Icon(1), nullptr);
    EXPECT_NE(Icon(1), banana);
}

// Slot 1's box of 301 makes the pane overflow. At 50% it moves 51 below home, the same rounding as
// the 101 overflow in the pane helper test. OnShow resets both the value and the pane.
TEST_F(InventoryWindowTest, ScrollBarsFollowTheOverflowAndShowingStartsAtTheTop)
{
    CEntity* bar = MakeEntity("Scroll Bar Vert");
    m_windowEntity->AddChild(bar);
    Open();
    // Three rows of one-unit slots lie well inside the default cut lines.
    EXPECT_FALSE(m_window->IsVertScrollBarShown());
    EXPECT_FALSE(bar->IsVisible());
    const float home = m_pane->GetMatrix().m[3][1];
    CBox tall;
    tall.vMax = CVector3(10, 301, 0);
    Slot(1)->SetWorldBB(tall);
    CBroker::Instance().SetFloatSubParameter("Windows\\Inventory\\ScrollBarVert", 50.0f);
    Tick();
    EXPECT_TRUE(m_window->IsVertScrollBarShown());
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_FLOAT_EQ(m_pane->GetMatrix().m[3][1], home - 51.0f);
    // Showing starts at the top and lays the panes out at once (a hidden
    // window's ticks leave them be).
    m_window->OnShow();
    EXPECT_EQ(CBroker::Instance().GetFloatSubParameterRet("Windows\\Inventory\\ScrollBarVert", -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(m_pane->GetMatrix().m[3][1], home);
}

// The cases fit (100 - energy) / iEnergy rounded to nearest. At 50 a banana gives 2.5, so 3; at 60
// it gives 2. At 95 an apple gives 0.5, so 1; at 99.5 it gives 0.05, so 0. Energy -1e30 is held at
// the int maximum, and NaN gives 0.
TEST_F(InventoryWindowTest, MostThatCanBeEaten)
{
    const struct { float energy; const char* item; int want; } cases[] = {
        {50.0f, "Banana", 3}, {60.0f, "Banana", 2}, {95.0f, "Apple", 1}, {99.5f, "Apple", 0},
        {50.0f, "Shell", 0},  {50.0f, "Armour", 1}, {50.0f, "Nothing", 0}, {-1e30f, "Apple", 2147483647},
        {std::nanf(""), "Apple", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " at " + std::to_string(c.energy));
        CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", c.energy);
        EXPECT_EQ(CAIInventoryWindow::GetMaxEatAmount(c.item), c.want);
    }
}

// Five bananas dropped on the hero open the eat panel at 1 of a maximum of 3 and end the drag. Ok
// eats three and leaves 2. Energy stops at 100, not 110, and the flying text reports the +50
// actually gained.
TEST_F(InventoryWindowTest, AStackDroppedOnTheHeroIsEatenThroughThePanel)
{
    Hero();
    SetSlot(1, "Banana", 5);
    SetSlot(2, "Apple", 1);
    Open();
    CEntity* hero = Target("Player DragNDrop Target");
    Drop(1, hero);
    ASSERT_TRUE(m_windowEntity->GetChildByName("Amount Panel Eat")->IsVisible());
    EXPECT_EQ(m_window->GetPanelMaximum(), 3);
    EXPECT_EQ(m_window->GetPanelAmount(), 1);
    EXPECT_FALSE(m_window->IsDraggingItem());
    EXPECT_EQ(Played("panel_click"), 1);

    Press("Inventory\\AmountEat\\Max");
    EXPECT_EQ(m_window->GetPanelAmount(), 3);
    EXPECT_EQ(CBroker::Instance().GetFloatSubParameterRet("Windows\\Inventory\\fEnergy", -1.0f), 100.0f);
    Press("Inventory\\AmountEat\\Plus");   // at the maximum: no change
    EXPECT_EQ(m_window->GetPanelAmount(), 3);
    Press("Inventory\\AmountEat\\Ok");
    EXPECT_EQ(Energy(), 100.0f);
    EXPECT_EQ(Amount("Banana"), 2);
    EXPECT_FALSE(m_windowEntity->GetChildByName("Amount Panel Eat")->IsVisible());
    EXPECT_EQ(FlyingTexts(), std::vector<std::string>{"+50 energy"});

    // One item at 99.5: refused, and it stays.
    CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 99.5f);
    Tick();
    m_log.Clear();
    Drop(2, hero);
    EXPECT_EQ(Amount("Apple"), 1);
    EXPECT_EQ(FlyingTexts().back(), "pop_invnothungry");
    EXPECT_EQ(Played("error"), 1);
}

TEST_F(InventoryWindowTest, ASlidersValueOfNoNumberOrOutOfRangeIsKeptToThePanel)
{
    SetSlot(1, "Banana", 5);
    Open();
    ASSERT_TRUE(m_window->OpenAmountPanel("Banana", 0));
    EXPECT_EQ(m_window->GetPanelMaximum(), 5);
    const struct { float value; int want; } cases[] = {
        {std::nanf(""), 0}, {1e30f, 5}, {-std::numeric_limits<float>::infinity(), 0}, {2.5f, 3}};
    for (const auto& c : cases) {
        CBroker::Instance().SetFloatSubParameter("Windows\\Inventory\\fAmountSlider", c.value);
        Tick();
        EXPECT_EQ(m_window->GetPanelAmount(), c.want) << c.value;
    }
    std::string text;
    CAIDialog::GetControlText(hashstring("Windows\\Inventory\\AmountDelete\\Amount"), text);
    EXPECT_EQ(text, "3");
}

// The undeletable shell is refused and stays, and a single apple goes at once. Six bananas, three
// of them reserved, open the delete panel. Ok at 4 removes only the unreserved 3, plays the error
// sound and shows the Item Informer with the banana icon.
TEST_F(InventoryWindowTest, TrashRefusesTheUndeletableAndKeepsReservedItems)
{
    Hero();
    SetSlot(1, "Shell", 2);
    SetSlot(2, "Banana", 6);
    SetSlot(3, "Apple", 1);
    CInventoryManager::Instance().ReserveInventoryItems("Banana", 3);
    Open();
    CEntity* trash = Target("Trash DragNDrop Target");

    Drop(1, trash);
    EXPECT_EQ(Amount("Shell"), 2);
    // The name reaches the text as an argument, never as a format.
    EXPECT_EQ(FlyingTexts(), std::vector<std::string>{"pop_invcantdel Shell"});
    EXPECT_EQ(Played("error"), 1);

    Drop(3, trash);   // a single one goes at once
    EXPECT_EQ(Amount("Apple"), 0);
    EXPECT_EQ(Played("garbage_can"), 1);

    Drop(2, trash);
    ASSERT_TRUE(m_windowEntity->GetChildByName("Amount Panel Delete")->IsVisible());
    for (int i = 0; i < 3; ++i) {
        Press("Inventory\\AmountDelete\\Plus");
    }
    EXPECT_EQ(m_window->GetPanelAmount(), 4);
    Press("Inventory\\AmountDelete\\Ok");
    EXPECT_EQ(Amount("Banana"), 3);   // only the unreserved three
    EXPECT_EQ(Played("error"), 2);
    const CEntity* informer = m_windowEntity->GetChildByName("Item Informer");
    ASSERT_NE(informer, nullptr);
    EXPECT_FLOAT_EQ(informer->GetMatrix().m[3][1], -30.0f);
    ASSERT_NE(informer->GetFirstChild(), nullptr);
    EXPECT_EQ(informer->GetFirstChild()->GetName(), "Banana Icon");
}

// A press on a slot starts a drag, and pressing again over a slot of the same item shows HandDrag.
// A press at (103, 102) after (100, 100) eats an apple, taking 4 to 3 and energy 50 to 60. (101,
// 100) eats another. (105, 100), exactly 5 units away, drags instead.
TEST_F(InventoryWindowTest, ADoubleClickUsesOneItem)
{
    Hero();
    SetSlot(1, "Apple", 4);
    SetSlot(2, "Potion", 2);
    Open();
    Mouse(Slot(1), true);
    EXPECT_TRUE(m_window->IsDraggingItem());
    EXPECT_EQ(Cursor(), "HandTake");
    Mouse(Slot(1), true);
    EXPECT_EQ(Cursor(), "HandDrag");   // over a slot of the same item
    Mouse(Slot(1), false);
    EXPECT_FALSE(m_window->IsDraggingItem());
    Mouse(Slot(1), true, 103.0f, 102.0f);   // within 5 units and 20 ticks
    EXPECT_FALSE(m_window->IsDraggingItem());
    EXPECT_EQ(Amount("Apple"), 3);
    EXPECT_EQ(Energy(), 60.0f);
    Mouse(Slot(1), false);
    Mouse(Slot(1), true, 101.0f, 100.0f);   // a third click, still near the first
    EXPECT_EQ(Amount("Apple"), 2);
    Mouse(Slot(1), false);
    Mouse(Slot(1), true, 105.0f, 100.0f);   // 5 units away: a drag
    EXPECT_TRUE(m_window->IsDraggingItem());
    EXPECT_EQ(Amount("Apple"), 2);
    Mouse(Slot(1), false);

    // A message instead of the removal.
    EXPECT_TRUE(m_window->TryEat("Potion"));
    EXPECT_EQ(Amount("Potion"), 2);
    Tick();
    bool posted = false;
    for (const tMessage& message : CMessagesBroker::Instance().GetCurrentMessages()) {
        const char* name = GetGameMessageName(message.iID);
        posted = posted || (name && std::string(name) == "LoadScene" &&
                            message.sArgument == "Potion.xml");
    }
    EXPECT_TRUE(posted);
    // Armour adds armour only.
    EXPECT_TRUE(m_window->TryEat("Armour"));
    EXPECT_EQ(CBroker::Instance().GetFloatSubParameterRet("Game\\fArmor", -1.0f), 80.0f);
    EXPECT_FALSE(m_window->TryEat("Nothing"));
}

// While a seed is dragged, its holder hangs under the CAIMouseAbs entity and drop targets are
// shown. A seedbed accepts a seed only in BED_HOLE. HideNow ends the drag, removes the holder and
// clears both broker values.
TEST_F(InventoryWindowTest, SeedsGoOnlyOnADugHoleAndHidingEndsTheDrag)
{
    SetSlot(1, "Seed", 2);
    SetSlot(2, "Apple", 2);
    Open();
    CEntity* bed = Target("Seedbed (DragNDrop Target)");
    auto* seedbed = new CAISeedbed(*bed);
    bed->SetLifeTimeAI(seedbed);
    CEntity* cursor = MakeEntity("Cursor");
    cursor->AppendSuffixAI(new CAIMouseAbs(*cursor));

    Mouse(Slot(1), true);
    ASSERT_TRUE(m_window->IsDraggingItem());
    ASSERT_NE(m_window->GetDragHolder(), nullptr);
    EXPECT_EQ(m_window->GetDragHolder()->GetParent(), cursor);
    EXPECT_TRUE(CBroker::Instance().GetBoolSubParameterRet("Mouse\\bShowDragNDropTargets", false));
    Mouse(bed, true);
    EXPECT_EQ(Cursor(), "HandNoDrop");
    seedbed->eSeedbedState = CAISeedbed::BED_HOLE;
    Mouse(bed, true);
    EXPECT_EQ(Cursor(), "HandDrag");
    EXPECT_EQ(BrokerString("Mouse\\sMouseOverDragNDropTarget"), "Seedbed (DragNDrop Target)");
    // Without a hero nobody walks; the seed stays either way.
    Mouse(bed, false);
    EXPECT_EQ(Amount("Seed"), 2);

    // Another item over the hole is no match.
    Mouse(Slot(2), true, 300.0f);
    Mouse(bed, true);
    EXPECT_EQ(Cursor(), "HandNoDrop");
    m_window->HideNow();
    EXPECT_FALSE(m_window->IsDraggingItem());
    EXPECT_EQ(cursor->GetChildCount(), 0);
    EXPECT_FALSE(CBroker::Instance().GetBoolSubParameterRet("Mouse\\bShowDragNDropTargets", true));
    EXPECT_EQ(BrokerString("Mouse\\sMouseOverDragNDropTarget"), "");
}

// The seedbed's state is read again at each hover, so switching it back to BED_NORMAL refuses the
// seed.
TEST_F(InventoryWindowTest, ASeedbedAmongTheSuffixComponentsTakesSeedsToo)
{
    // The demo's seedbed brings its component in the suffix list.
    SetSlot(1, "Seed", 2);
    Open();
    CEntity* bed = Target("Seedbed (DragNDrop Target)");
    auto* seedbed = new CAISeedbed(*bed);
    bed->AppendSuffixAI(seedbed);
    seedbed->eSeedbedState = CAISeedbed::BED_HOLE;
    Mouse(Slot(1), true);
    ASSERT_TRUE(m_window->IsDraggingItem());
    Mouse(bed, true);
    EXPECT_EQ(Cursor(), "HandDrag");
    seedbed->eSeedbedState = CAISeedbed::BED_NORMAL;
    Mouse(bed, true);
    EXPECT_EQ(Cursor(), "HandNoDrop");
}

// A drop on Altar Picture, a child of Altar, counts for the task on Altar. Rock matches nothing,
// and no task waits for apples. Dropping the amulet completes Bran's task and takes the amulet out
// of the story bag.
TEST_F(InventoryWindowTest, AnItemATaskWaitsForGoesOnItsObjectAndLeavesTheBag)
{
    SetSlot(1, "Amulet", 1, true);
    SetSlot(1, "Apple", 2);
    CTasksManager::Instance().CreateApplyItemTask("Bran", "Amulet", "Altar", "", "");
    Open();
    // The object's picture hangs under it; the rock waits for nothing.
    CEntity* altar   = Target("Altar");
    CEntity* picture = Target("Altar Picture");
    altar->AddChild(picture);
    CEntity* rock = Target("Rock");

    Mouse(Slot(1), true);
    Mouse(picture, true);
    EXPECT_EQ(Cursor(), "HandNoDrop") << "no task waits for apples there";
    Mouse(picture, false);
    EXPECT_EQ(Amount("Apple"), 2);

    Mouse(Slot(1, true), true, 300.0f);
    ASSERT_TRUE(m_window->IsDraggingItem());
    Mouse(rock, true, 300.0f);
    EXPECT_EQ(Cursor(), "HandNoDrop");
    Mouse(picture, true, 300.0f);
    EXPECT_EQ(Cursor(), "HandDrag");
    Mouse(picture, false, 300.0f);
    EXPECT_TRUE(CTasksManager::Instance().IsTaskCompletedForNPC("Bran"));
    EXPECT_EQ(Amount("Amulet"), 0) << "laid on the altar";
    EXPECT_EQ(Amount("Apple"), 2);
    // Closes the task in the singleton so it does not reach later tests.
    CTasksManager::Instance().CloseAllTasks(true);
}

}  // namespace
