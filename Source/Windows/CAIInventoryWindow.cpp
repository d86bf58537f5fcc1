/*
 * Shows the hero's two item panes, the bag and the story row, from the broker's slot branches. The
 * player can drag items onto the player, the trash, a seedbed or an object a task waits for. Tick
 * drives everything: its first run records each pane's home position and builds the slot grids.
 * After that, UpdateContents refills the slots, each visible tick scrolls and clips the panes by
 * the cut lines, and drag and drop runs while fading in or shown. Eating or deleting several items
 * goes through an amount panel, and a per-pane copy of the slot branch shows FillSlots which slots
 * changed item.
 */
#include "Source/Windows/CAIInventoryWindow.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "Source/Dialogs/CAIMessageBox.h"
#include "Source/GameAssets/CGameAssets.h"
#include "Source/InteractiveObjects/CAISeedbed.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Player/PlayerInput.h"
#include "Source/TasksManager/CTasksManager.h"
#include "Source/Windows/CAISlotsWindow.h"
#include "engine/app/GameFrame.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enHitManager.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/frontend/CAISlider.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/input/CInputDeviceManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/sound/CMusicManager.h"
#include "engine/xml/enXml.h"

namespace {

// Paced by its own count of window ticks, never reset; unsigned, so it
// wraps instead of overflowing.
uint32_t s_uRefreshCounter = 0;

// The names of panes, panels and slots. Child looks each one up by name every time, and a missing
// child just skips its step.
const std::string kSlotsPane(CAIInventoryWindow::kSlotsPaneName);
const std::string kScenarioPane(CAIInventoryWindow::kScenarioPaneName);
const std::string kIconPlace("Icon Place");
const std::string kAmount("Amount");
const std::string kPanelEat("Amount Panel Eat");
const std::string kPanelDelete("Amount Panel Delete");
const std::string kSlotPrefix("Windows\\Inventory\\Slot");
const std::string kScenarioSlotPrefix("Windows\\Inventory\\ScenarioSlot");
const std::string kEatPrefix("Inventory\\AmountEat\\");
const std::string kDeletePrefix("Inventory\\AmountDelete\\");
const std::string kPlayerTarget("Player DragNDrop Target");
const std::string kTrashTarget("Trash DragNDrop Target");
const std::string kSeedbedTarget("Seedbed (DragNDrop Target)");

// The world object under `hit` (itself or one it hangs under) that a task
// waits for `itemID` to be used on, or null.
CEntity* ApplyTargetOf(CEntity* hit, const std::string& itemID)
{
    // Walks from the hit entity up through its parents and returns the first one a task waits on
    // for this item, so a hit on a sub-part still finds its object.
    const CTasksManager& tasks = CTasksManager::Instance();
    for (CEntity* at = hit; at; at = at->GetParent()) {
        if (tasks.IsWaitingForItemOn(itemID, at->GetName())) {
            return at;
        }
    }
    return nullptr;
}

const CBrokerPath& SlotsPath()
{
    // Built once on first use, then reused by FillSlots and GetItemUnderMouse.
    static const CBrokerPath s_path("Game\\Inventory\\Slots\\");
    return s_path;
}
const CBrokerPath& ScenarioSlotsPath()
{
    static const CBrokerPath s_path("Game\\ScenarioInventory\\Slots\\");
    return s_path;
}

// Amount texts are white below the slot capacity and yellow at or above it.
constexpr uint32_t kWhite  = 0xFFFFFFFFu;
constexpr uint32_t kYellow = 0xFFFFFF00u;

void PlaySound(const char* name)
{
    CMusicManager::Instance().PlaySoundByName(name);
}

void FlyingText(const std::string& text)
{
    ShowFlyingTextAbovePlayer(text, kWhite);
}

std::string LocalisedName(const std::string& itemID)
{
    return CLocalisation::Instance().TranslateString(itemID);
}

bool IsHiddenItem(const std::string& itemID)
{
    const CGameAssets::tItem* item = FindCatalogueItem(itemID);
    // An item missing from the catalogue counts as not hidden.
    return item && item->bHidden;
}

// The seedbed's component: its life-time slot, else among its suffix
// components, where the demo's entity files put it.
CAISeedbed* SeedbedOf(const CEntity* entity)
{
    if (!entity) {
        return nullptr;
    }
    // The life-time component is tried first, then each suffix component in order. A null entity,
    // or one with no seedbed, gives null.
    if (auto* bed = dynamic_cast<CAISeedbed*>(entity->GetLifeTimeAI())) {
        return bed;
    }
    for (C_AI* component : entity->GetSuffixAIs()) {
        if (auto* bed = dynamic_cast<CAISeedbed*>(component)) {
            return bed;
        }
    }
    return nullptr;
}

CEntity* TopmostMouseHit()
{
    return enHitManager::Instance().GetTopmostMouseHit();
}

CVector2 MousePosition()
{
    static const CBrokerPath s_x("Mouse\\fXPosition"), s_y("Mouse\\fYPosition");
    // Each coordinate stays 0 when the broker lacks it.
    float x = 0.0f, y = 0.0f;
    CBroker::Instance().GetFloatSubParameter(s_x, x);
    CBroker::Instance().GetFloatSubParameter(s_y, y);
    return CVector2(x, y);
}

// Energy or armour in the broker (50 when absent), raised by `amount` to at
// most 100; the gain shown is what fitted, made whole.
int32_t RaiseStat(const char* path, float current, int32_t amount)
{
    const double room  = 100.0 - double(current);
    // Example: a current value of 95 and an amount of 10 give a room of 5, so 5 is shown and 100
    // is stored. The stored value is capped at 100 but has no lower bound, so a negative amount
    // lowers it.
    const int32_t shown = RoundHalfAway(std::min(double(amount), room));
    CBroker::Instance().SetFloatSubParameter(path, std::min(current + float(amount), 100.0f));
    return shown;
}

}  // namespace

// ---- life ----

CAIInventoryWindow::CAIInventoryWindow(CEntity& owner)
    : CAIDialog(owner), CAIWindow(owner), tmLiveWindowInstance(this) {}

CAIInventoryWindow::CAIInventoryWindow(const enXml& element)
    : CAIDialog(element), CAIWindow(element), tmLiveWindowInstance(this)
{
    // Keys absent from the element leave the members' initial values.
    element.GetFloatSubParameter(hashstring("fTopSlotsCutLine"), m_fTopSlotsCutLine);
    element.GetFloatSubParameter(hashstring("fBottomSlotsCutLine"), m_fBottomSlotsCutLine);
    element.GetFloatSubParameter(hashstring("fLeftSlotsCutLine"), m_fLeftSlotsCutLine);
    element.GetFloatSubParameter(hashstring("fRightSlotsCutLine"), m_fRightSlotsCutLine);
}

CAIInventoryWindow::~CAIInventoryWindow() = default;

CAIInventoryWindow* CAIInventoryWindow::CreateInstance()
{
    if (!gaEntityManager::Instance().CreateEntityByName(hashstring_entityname("Inventory Window"))) {
        return nullptr;
    }
    return GetInstance();
}

CEntity* CAIInventoryWindow::Child(const std::string& name) const
{
    const CEntity* owner = GetOwner();
    // Null when the window has no owner or no child of that name.
    return owner ? owner->GetChildByName(name) : nullptr;
}

// ---- the tick ----

void CAIInventoryWindow::Tick()
{
    CAIWindow::Tick();
    CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    if (m_bFirstTickPending) {
        // Cleared before the steps below, because UpdateContents does nothing while this flag is
        // set.
        m_bFirstTickPending = false;
        if (const CEntity* pane = Child(kSlotsPane)) {
            const CMatrix& m      = pane->GetMatrix();
            // The translation row of the pane's matrix. ApplyScrollPositions scrolls each pane
            // from this home position.
            m_p3InventoryPaneHome = CVector3(m.m[3][0], m.m[3][1], m.m[3][2]);
        }
        if (const CEntity* pane = Child(kScenarioPane)) {
            const CMatrix& m     = pane->GetMatrix();
            m_p3ScenarioPaneHome = CVector3(m.m[3][0], m.m[3][1], m.m[3][2]);
        }
        RebuildSlotGrids();
        // Global matrices are refreshed after the grids are built and before the first fill.
        owner->UpdateGlobalMatrix(true);
        UpdateContents();
    }
    const bool hidden = GetState() == Hidden;
    // A hidden window shows nothing: showing it fills and lays it out anew
    // (OnShow), so its ticks until then cost no walk of its slots.
    if (++s_uRefreshCounter % kTicksPerSecond == 0 && !hidden) {
        UpdateContents();
    }
    if (!hidden) {
        LayOutPanes();
    }
    const WindowState state = GetState();
    if (state == FadingIn || state == Shown) {
        // Drag handling runs only while the window is fading in or shown.
        TickDragAndDrop();
    }
    // TickDragAndDrop no longer runs in these states, so a drag still open here would never end.
    // Ending it resets the icon and the broker flags.
    if (m_bDraggingItem && (GetState() == Hidden || GetState() == FadingOut)) {
        EndDrag();
    }
}

void CAIInventoryWindow::LayOutPanes()
{
    // The order matters. The scroll bars set each pane's extent and overflow flag, which the
    // scrolling reads, and the clipping then uses the scrolled positions.
    UpdateScrollBars();
    ApplyScrollPositions();
    ApplyCutLines();
}

// ---- the panes ----

void CAIInventoryWindow::UpdateContents()
{
    // Before the first tick the grids and pane homes are not set up, so filling waits; that tick
    // calls this once they are ready.
    if (m_bFirstTickPending) {
        return;
    }
    const CInventoryManager& inventory = CInventoryManager::Instance();
    // A changed slot count in either pane rebuilds both grids, which also drops both snapshots.
    if (inventory.GetNumSlots() != m_iShownSlotCount ||
        inventory.GetNumScenarioSlots() != m_iShownScenarioSlotCount) {
        RebuildSlotGrids();
    }
    FillSlots(InventoryPane);
    FillSlots(ScenarioPane);
    if (CEntity* owner = GetOwner()) {
        owner->UpdateGlobalVisibility();
    }
}

void CAIInventoryWindow::RebuildSlotGrids()
{
    const CInventoryManager& inventory = CInventoryManager::Instance();
    // The counts built are remembered, so UpdateContents can tell when the inventory grows or
    // shrinks.
    m_iShownSlotCount = inventory.GetNumSlots();
    if (CEntity* pane = Child(kSlotsPane)) {
        if (auto* slots = dynamic_cast<CAISlotsWindow*>(pane->GetLifeTimeAI())) {
            slots->BuildSlots(m_iShownSlotCount, true);
        }
    }
    m_iShownScenarioSlotCount = inventory.GetNumScenarioSlots();
    if (CEntity* pane = Child(kScenarioPane)) {
        if (auto* slots = dynamic_cast<CAISlotsWindow*>(pane->GetLifeTimeAI())) {
            slots->BuildSlots(m_iShownScenarioSlotCount, false);
        }
    }
    // With no snapshots, the next FillSlots treats every slot as changed and takes fresh copies.
    m_inventorySnapshot.reset();
    m_scenarioSnapshot.reset();
}

void CAIInventoryWindow::FillSlots(Pane pane)
{
    static const hashstring s_itemID("sItemID"), s_amount("iAmount");
    CInventoryManager& inventory = CInventoryManager::Instance();
    const bool    story    = pane == ScenarioPane;
    const int32_t count    = story ? inventory.GetNumScenarioSlots() : inventory.GetNumSlots();
    // The story pane uses -1: no amount is below it, so story amounts always get the yellow
    // colour.
    const int32_t capacity = story ? -1 : inventory.GetSlotCapacity();
    // The inventory's compaction takes the story slots along.
    inventory.CompactSlots();

    // The branch is read after compaction. A missing pane entity or branch returns without filling
    // anything or touching the snapshot.
    CEntity*     paneEntity = Child(story ? kScenarioPane : kSlotsPane);
    const enXml* branch     = CBroker::Instance().FindPathNode(story ? ScenarioSlotsPath() : SlotsPath());
    if (!paneEntity || !branch) {
        return;
    }
    std::unique_ptr<enXml>& snapshot = story ? m_scenarioSnapshot : m_inventorySnapshot;
    static const std::string s_empty;
    // The snapshot only answers which item a slot showed: while every slot
    // shows what it showed, the copy it would be replaced by answers alike.
    bool unchanged = snapshot != nullptr;
    for (int32_t n = 1; n <= count; ++n) {
        const std::string& slotName = SlotName(n);
        const hashstring&  tag = SlotTag(n);
        const enXml*       slot = branch->FindChild(tag);
        const enXml*       previous = snapshot ? snapshot->FindChild(tag) : nullptr;
        // A slot that is absent now counts as unchanged only if it was also absent in the copy.
        if (!slot) {
            unchanged = unchanged && !previous;
            continue;
        }
        const std::string& rawID  = slot->GetStringSubParameterRet(s_itemID, s_empty);
        int32_t            amount = 0;
        slot->GetIntSubParameter(s_amount, amount);
        const std::string& previousID = previous ? previous->GetStringSubParameterRet(s_itemID, s_empty) : s_empty;
        // Only item IDs are compared, never amounts, so a changed count alone keeps the old copy.
        unchanged = unchanged && previous && previousID == rawID;
        const bool         hidden = IsHiddenItem(rawID);
        // Hidden items are shown as an empty slot.
        const std::string& itemID = hidden ? s_empty : rawID;

        CEntity* slotEntity = paneEntity->GetChildByName(slotName);
        CEntity* iconPlace  = slotEntity ? slotEntity->GetChildByName(kIconPlace) : nullptr;
        // A slot without an icon place is skipped, but its comparison above still counts.
        if (!iconPlace) {
            continue;
        }
        // Receives the ID shown before and the one shown now, each blanked when hidden, so an item
        // that turns hidden reads as removed.
        RefreshIconPlace(*iconPlace, IsHiddenItem(previousID) ? s_empty : previousID, itemID);

        if (CEntity* amountEntity = slotEntity->GetChildByName(kAmount)) {
            // A hidden item keeps its count to itself, as its name.
            std::string text = amount > 0 && !hidden ? std::to_string(amount) : std::string();
            if (text != amountEntity->GetText()) {
                // The text is set only when it differs from the current one.
                amountEntity->SetText(std::move(text));
            }
            amountEntity->SetTextColor(amount < capacity ? kWhite : kYellow);
        }
    }
    // A fill with no snapshot always takes a copy, for example the first fill after
    // RebuildSlotGrids or OnHide.
    if (!unchanged) {
        snapshot = branch->Clone();
    }
}

void CAIInventoryWindow::UpdateScrollBars()
{
    if (const CEntity* pane = Child(kSlotsPane)) {
        // The bag scrolls vertically and the story row horizontally. Each bar is shown only when
        // its pane's extent overflows the space between its two cut lines, and a missing pane
        // keeps the last flag.
        m_fInventoryExtent    = PaneExtent(*pane, AxisY);
        m_bVertScrollBarShown = PaneOverflows(m_fInventoryExtent, m_fTopSlotsCutLine, m_fBottomSlotsCutLine);
    }
    static const std::string s_vert("Scroll Bar Vert"), s_horiz("Scroll Bar Horiz");
    SetEntityShown(Child(s_vert), m_bVertScrollBarShown);
    if (const CEntity* pane = Child(kScenarioPane)) {
        m_fScenarioExtent      = PaneExtent(*pane, AxisX);
        m_bHorizScrollBarShown = PaneOverflows(m_fScenarioExtent, m_fLeftSlotsCutLine, m_fRightSlotsCutLine);
    }
    SetEntityShown(Child(s_horiz), m_bHorizScrollBarShown);
}

void CAIInventoryWindow::ApplyScrollPositions()
{
    static const CBrokerPath s_vert("Windows\\Inventory\\ScrollBarVert"), s_horiz("Windows\\Inventory\\ScrollBarHoriz");
    const CBroker& broker = CBroker::Instance();
    if (CEntity* pane = Child(kSlotsPane)) {
        float percent = 0.0f;
        // Stays 0 when the broker lacks the value.
        broker.GetFloatSubParameter(s_vert, percent);
        ScrollPane(*pane, AxisY, m_p3InventoryPaneHome.y, m_bVertScrollBarShown, m_fInventoryExtent,
                   m_fTopSlotsCutLine, m_fBottomSlotsCutLine, percent);
    }
    if (CEntity* pane = Child(kScenarioPane)) {
        float percent = 0.0f;
        broker.GetFloatSubParameter(s_horiz, percent);
        ScrollPane(*pane, AxisX, m_p3ScenarioPaneHome.x, m_bHorizScrollBarShown, m_fScenarioExtent,
                   m_fLeftSlotsCutLine, m_fRightSlotsCutLine, percent);
    }
}

void CAIInventoryWindow::ApplyCutLines()
{
    // Dereferences the owner without a check. In this file it is reached only through LayOutPanes,
    // whose callers check the owner first.
    const CMatrix& window = GetOwner()->GetGlobalMatrix();
    if (CEntity* pane = Child(kSlotsPane)) {
        tCutLines lines;
        lines.eAxis         = AxisY;
        lines.fNear         = m_fTopSlotsCutLine;
        lines.fFar          = m_fBottomSlotsCutLine;
        // The window's global translation on the pane's axis is the reference for its cut lines: Y
        // here, X for the story row.
        lines.fWindowOrigin = window.m[3][1];
        ::ApplyCutLines(*pane, lines);
    }
    if (CEntity* pane = Child(kScenarioPane)) {
        // The story row clips its models only, and nothing in it is exempt.
        tCutLines lines;
        lines.eAxis         = AxisX;
        lines.fNear         = m_fLeftSlotsCutLine;
        lines.fFar          = m_fRightSlotsCutLine;
        lines.fWindowOrigin = window.m[3][0];
        lines.bClipText     = false;
        lines.bSkipToolTips = false;
        ::ApplyCutLines(*pane, lines);
    }
}

std::string CAIInventoryWindow::GetToolTipText(const hashstring& controlID) const
{
    const std::string& id = controlID.str();
    const CInventoryManager& inventory = CInventoryManager::Instance();
    std::string itemID;
    // The story prefix begins like the bag's: asked first.
    if (const int32_t n = SlotNumberAfter(id, kScenarioSlotPrefix)) {
        // A 0 from SlotNumberAfter falls through to the next test. Numbers past the current count,
        // and slots with no item, give no tooltip.
        if (n > inventory.GetNumScenarioSlots() || !inventory.GetScenarioSlotItem(n, itemID)) {
            return std::string();
        }
    } else if (const int32_t m = SlotNumberAfter(id, kSlotPrefix)) {
        int32_t amount = 0;
        if (m > inventory.GetNumSlots() || !inventory.GetSlotItem(m, itemID, amount)) {
            return std::string();
        }
    } else if (id == "Windows\\Inventory\\AmountDelete\\Icon" || id == "Windows\\Inventory\\AmountEat\\Icon") {
        // The amount panels' icons show the item the panel was opened for.
        itemID = m_sPanelItemID;
    } else {
        return std::string();
    }
    // Empty or hidden items get no tooltip, so a hidden item's name is never shown.
    if (itemID.empty() || IsHiddenItem(itemID)) {
        return std::string();
    }
    return LocalisedName(itemID);
}

void CAIInventoryWindow::OnShow()
{
    CAIWindow::OnShow();
    // Each show starts with both amount panels closed and both scroll values at 0.
    HidePanels();
    CBroker& broker = CBroker::Instance();
    broker.SetFloatSubParameter("Windows\\Inventory\\ScrollBarVert", 0.0f);
    broker.SetFloatSubParameter("Windows\\Inventory\\ScrollBarHoriz", 0.0f);
    // Rebuilt on every show, so each grid matches the current counts and both snapshots start
    // empty.
    RebuildSlotGrids();
    UpdateContents();
    // Before the first tick the pane homes are unset, so the layout waits for that tick.
    if (!m_bFirstTickPending && GetOwner()) {
        LayOutPanes();
    }
}

void CAIInventoryWindow::OnHide()
{
    // A drag still open while hiding is ended first, then the snapshots are freed; the next fill
    // copies them again.
    if (m_bDraggingItem) {
        EndDrag();
    }
    m_inventorySnapshot.reset();
    m_scenarioSnapshot.reset();
    CAIWindow::OnHide();
}

void CAIInventoryWindow::HidePanels()
{
    for (const std::string* name : {&kPanelEat, &kPanelDelete}) {
        CEntity* panel = Child(*name);
        if (panel && panel->IsVisible()) {
            SetEntityShown(panel, false);
        }
    }
}

// ---- dragging and dropping ----

void CAIInventoryWindow::TickDragAndDrop()
{
    const CEntity* eat    = Child(kPanelEat);
    const CEntity* remove = Child(kPanelDelete);
    // While a panel is open, the slider value is read back from the broker, and the texts are
    // redrawn only when it changed.
    if (((eat && eat->IsVisible()) || (remove && remove->IsVisible())) && SyncAmountSlider(true)) {
        UpdateAmountTexts();
    }
    const CInputDeviceMouse* mouse = CInputDeviceManager::Instance().GetMouse();
    if (!m_bDraggingItem) {
        std::string itemID;
        if (!GetItemUnderMouse(itemID)) {
            return;
        }
        // The take cursor shows whenever an item is under the mouse, whether or not a button is
        // pressed.
        SetPlayerMouseCursor("HandTake", true);
        if (!mouse || !mouse->IsButtonPressed(0)) {
            return;
        }
        const CVector2 p     = MousePosition();
        const int64_t  ticks = int64_t(m_iLastPressTick) - GetTickCounter();
        const float    dx    = p.x - m_p2LastPressPosition.x;
        const float    dy    = p.y - m_p2LastPressPosition.y;
        // A second press within 20 ticks and 5 units of the last recorded one eats the item
        // instead of dragging it. Example: presses at ticks 100 and 112, at (200, 300) and (202,
        // 303), are 3.6 apart, so the second press eats. At (203, 304) they are 5 apart, so it
        // drags.
        if (std::llabs(ticks) < 20 && std::sqrt(dx * dx + dy * dy) < 5.0f) {
            if (TryEat(itemID)) {
                PlaySound("panel_click");
            }
            // The press record is not renewed here, so further quick presses near the first one
            // also eat.
            return;
        }
        // Any other press becomes the reference for the next one and starts a drag.
        m_iLastPressTick      = GetTickCounter();
        m_p2LastPressPosition = p;
        StartDrag(itemID);
        return;
    }
    if (mouse && mouse->IsButtonDown(0)) {
        std::string under;
        // While the button is held, the cursor shows whether a drop is possible. Resting over any
        // slot that holds the dragged item counts as allowed.
        const bool  ok = IsOverDropTarget() || (GetItemUnderMouse(under) && under == m_sDraggedItemID);
        SetPlayerMouseCursor(ok ? "HandDrag" : "HandNoDrop", true);
        return;
    }
    if (IsOverDropTarget()) {
        CEntity* target = TopmostMouseHit();
        // Copied: the drop may end in code that changes the dragged item.
        const std::string itemID = m_sDraggedItemID;
        DropOnTarget(itemID, target ? target->GetName() : std::string(), target);
    }
    // The drag ends on release whether or not the drop did anything.
    EndDrag();
}

bool CAIInventoryWindow::GetItemUnderMouse(std::string& itemID) const
{
    const CEntity* hit = TopmostMouseHit();
    if (!hit) {
        return false;
    }
    // The hit must belong to this window's entity tree, which is found by climbing to its root.
    const CEntity* root = hit;
    while (root->GetParent()) {
        root = root->GetParent();
    }
    if (root != GetOwner()) {
        return false;
    }
    static const std::string s_slot("Slot");
    // Slot entities are named "Slot" plus a number and sit directly under a pane. Anything else,
    // or a number past the pane's count, is not an item.
    const int32_t n = SlotNumberAfter(hit->GetName(), s_slot);
    const CEntity* pane = hit->GetParent();
    if (n <= 0 || !pane) {
        return false;
    }
    const CInventoryManager& inventory = CInventoryManager::Instance();
    bool story = false;
    if (pane->GetName() == kScenarioPane) {
        story = true;
    } else if (pane->GetName() != kSlotsPane) {
        return false;
    }
    if (n > (story ? inventory.GetNumScenarioSlots() : inventory.GetNumSlots())) {
        return false;
    }
    const enXml* branch = CBroker::Instance().FindPathNode(story ? ScenarioSlotsPath() : SlotsPath());
    const enXml* slot   = branch ? branch->FindChild(SlotTag(n)) : nullptr;
    if (!slot) {
        return false;
    }
    std::string id;
    slot->GetStringSubParameter(hashstring("sItemID"), id);
    int32_t amount = 0;
    slot->GetIntSubParameter(hashstring("iAmount"), amount);
    // Empty IDs, empty bag slots and hidden items cannot be taken, but a story slot is taken even
    // with an amount of 0.
    if (id.empty() || (!story && amount == 0) || IsHiddenItem(id)) {
        return false;
    }
    itemID = id;
    return true;
}

void CAIInventoryWindow::StartDrag(const std::string& itemID)
{
    m_bDraggingItem  = true;
    m_sDraggedItemID = itemID;
    // This broker flag shows the drop targets while the drag lasts; EndDrag resets it.
    CBroker::Instance().SetBoolSubParameter("Mouse\\bShowDragNDropTargets", true);
    m_dragIcon.Attach(itemID);
}

void CAIInventoryWindow::EndDrag()
{
    m_bDraggingItem = false;
    m_dragIcon.Detach();
    m_sDraggedItemID.clear();
    CBroker& broker = CBroker::Instance();
    broker.SetBoolSubParameter("Mouse\\bShowDragNDropTargets", false);
    // The hovered target name is cleared too, so no stale target name remains.
    broker.SetStringSubParameter("Mouse\\sMouseOverDragNDropTarget", "");
}

bool CAIInventoryWindow::IsOverDropTarget() const
{
    static const CBrokerPath s_over("Mouse\\sMouseOverDragNDropTarget");
    CBroker& broker = CBroker::Instance();
    // Cleared on every call, so the name reflects only the current hit.
    broker.SetStringSubParameter(s_over, "");
    CEntity* hit = TopmostMouseHit();
    // An object a task waits for wins over named targets, even without "DragNDrop Target" in its
    // name.
    if (hit && ApplyTargetOf(hit, m_sDraggedItemID)) {
        broker.SetStringSubParameter(s_over, hit->GetName());
        return true;
    }
    if (!hit || hit->GetName().find("DragNDrop Target") == std::string::npos) {
        return false;
    }
    // The seedbed target accepts only "Seed", and only while the bed is a hole.
    if (hit->GetName() == kSeedbedTarget) {
        const CAISeedbed* bed = SeedbedOf(hit);
        if (m_sDraggedItemID != "Seed" || !bed || !bed->IsHole()) {
            return false;
        }
    }
    broker.SetStringSubParameter(s_over, hit->GetName());
    return true;
}

bool CAIInventoryWindow::DropOnTarget(const std::string& itemID, const std::string& targetName, CEntity* target)
{
    const CGameAssets::tItem* item = FindCatalogueItem(itemID);
    // Items missing from the catalogue are not dropped anywhere.
    if (!item) {
        return false;
    }
    CInventoryManager& inventory = CInventoryManager::Instance();
    if (targetName == kPlayerTarget) {
        // With two or more owned and room to eat two or more, the eat panel opens to pick a count;
        // otherwise one item is eaten at once.
        if (inventory.GetInventoryItemAmount(itemID) >= 2 && GetMaxEatAmount(itemID) >= 2) {
            return OpenAmountPanel(itemID, 1);
        }
        return TryEat(itemID);
    }
    if (targetName == kTrashTarget) {
        if (!item->bCanDelete) {
            FlyingText(CLocalisation::Instance().FormatTranslation(
                "pop_invcantdel", {CLocalisation::TextArgument(LocalisedName(itemID))}));
            PlaySound("error");
            return false;
        }
        const int32_t amount = inventory.GetInventoryItemAmount(itemID);
        if (amount <= 0) {
            return false;
        }
        // A single item goes straight to the bin unless it is reserved; several items open the
        // delete panel.
        if (amount == 1) {
            if (inventory.NumItemsReserved(itemID) > 0) {
                return ShowReservedRefusal(true);
            }
            inventory.RemoveItemFromInventory(itemID, 1, true);
            UpdateContents();
            PlaySound("garbage_can");
            return true;
        }
        return OpenAmountPanel(itemID, 0);
    }
    if (targetName == kSeedbedTarget && target) {
        CAISeedbed* bed = SeedbedOf(target);
        // Tests the dragged item rather than `itemID`. TickDragAndDrop passes a copy of the
        // dragged item, so the two agree on that path.
        if (m_sDraggedItemID == "Seed" && bed && bed->IsHole()) {
            return bed->WalkHeroToSeedbed();
        }
    }
    // Used on the object a task asks for: the item stays there.
    if (const CEntity* object = target ? ApplyTargetOf(target, itemID) : nullptr) {
        // The item is removed only when the task manager accepts it.
        if (CTasksManager::Instance().OnItemApplied(itemID, object->GetName())) {
            inventory.RemoveItemFromInventory(itemID, 1, true);
            UpdateContents();
            PlaySound("object_take");
            return true;
        }
    }
    return false;
}

// ---- eating ----

int32_t CAIInventoryWindow::GetMaxEatAmount(const std::string& itemID)
{
    const CGameAssets::tItem* item = FindCatalogueItem(itemID);
    // Gives 0 for items that cannot be eaten or give no energy; armour items are eaten one at a
    // time.
    if (!item || !item->bCanEat || item->iEnergy <= 0) {
        return 0;
    }
    if (item->iArmor != 0) {
        return 1;
    }
    const double energy = GetPlayerEnergy();
    const double each   = item->iEnergy;
    // Counts the full portions that fit below 100, plus one more when those leave the energy at or
    // below 99. Example: energy 70 at 20 per item gives 1, and 90 ≤ 99 makes it 2. Energy 80 gives
    // 1, and reaching 100 keeps it at 1.
    double       n      = std::trunc((100.0 - energy) / each);
    // An energy of no number or far below 0 (scripts write it) eats no more
    // than a count can hold.
    if (!(n > 0.0)) {
        n = 0.0;
    }
    // Capped one below the int32 maximum, so the +1 still fits.
    n = std::min(n, double(std::numeric_limits<int32_t>::max() - 1));
    if (n * each + energy <= 99.0) {
        n += 1.0;
    }
    return int32_t(n);
}

bool CAIInventoryWindow::AddEnergy(int32_t amount)
{
    const float energy = CBroker::Instance().GetFloatSubParameterRet("Game\\fEnergy", 50.0f);
    // Above 99 the hero refuses to eat; 50 is assumed when the broker holds no energy.
    if (energy > 99.0f) {
        FlyingText(CLocalisation::Instance().Translate("pop_invnothungry"));
        return false;
    }
    const int32_t shown = RaiseStat("Game\\fEnergy", energy, amount);
    FlyingText(CLocalisation::Instance().FormatTranslation("pop_plusener", {CLocalisation::NumberArgument(shown)}));
    PlaySound("plus_hero_energy");
    return true;
}

bool CAIInventoryWindow::AddArmor(int32_t amount)
{
    const float armor = CBroker::Instance().GetFloatSubParameterRet("Game\\fArmor", 50.0f);
    // Unlike energy, armour is never refused, and the call always returns true.
    const int32_t shown = RaiseStat("Game\\fArmor", armor, amount);
    FlyingText(CLocalisation::Instance().FormatTranslation("pop_plusprot", {CLocalisation::NumberArgument(shown)}));
    PlaySound("plus_hero_energy");
    return true;
}

bool CAIInventoryWindow::TryEat(const std::string& itemID)
{
    const CGameAssets::tItem* item = FindCatalogueItem(itemID);
    if (!item) {
        return false;
    }
    // The item's own phrase is preferred over the generic cannot-eat text.
    if (!item->bCanEat) {
        CLocalisation& localisation = CLocalisation::Instance();
        FlyingText(!item->sTryEatPhrase.empty()
                       ? localisation.TranslateString(item->sTryEatPhrase)
                       : localisation.FormatTranslation("pop_invcanteat",
                                                        {CLocalisation::TextArgument(LocalisedName(itemID))}));
        PlaySound("error");
        return false;
    }
    CInventoryManager& inventory = CInventoryManager::Instance();
    const int32_t reserved = inventory.NumItemsReserved(itemID);
    // Eating must leave the reserved items in place: with 3 reserved, owning 3 is refused and
    // owning 4 is allowed.
    if (reserved > 0 && inventory.GetInventoryItemAmount(itemID) <= reserved) {
        ShowReservedRefusal(false);
        return false;
    }
    // Armour takes precedence over energy, and an item with neither passes straight through.
    if (item->iArmor != 0) {
        AddArmor(item->iArmor);
    } else if (item->iEnergy != 0 && !AddEnergy(item->iEnergy)) {
        PlaySound("error");
        return false;
    }
    // Items with an on-eat message post it and are not removed here.
    if (!item->sOnEatMessage.empty()) {
        CMessagesBroker::Instance().PostMessageText(item->sOnEatMessage, -1);
    } else {
        inventory.RemoveItemFromInventory(itemID, 1, false);
    }
    UpdateContents();
    return true;
}

// ---- the amount panels ----

bool CAIInventoryWindow::OpenAmountPanel(const std::string& itemID, int32_t kind)
{
    // A kind of 1 opens the eat panel; any other kind opens the delete panel.
    CEntity* panel = Child(kind == 1 ? kPanelEat : kPanelDelete);
    if (!panel) {
        return false;
    }
    // The maximum is the owned amount, further capped by GetMaxEatAmount when eating. The chosen
    // amount starts at 1.
    m_iPanelMaximum = CInventoryManager::Instance().GetInventoryItemAmount(itemID);
    m_iPanelAmount  = 1;
    if (kind == 1) {
        m_iPanelMaximum = std::min(m_iPanelMaximum, GetMaxEatAmount(itemID));
    }
    static const hashstring s_eatSlider("Inventory\\AmountEat\\Slider"), s_deleteSlider("Inventory\\AmountDelete\\Slider");
    auto* slider = dynamic_cast<CAISlider*>(
        CFrontendManager::Instance().FindControl(kind == 1 ? s_eatSlider : s_deleteSlider, false));
    if (!slider) {
        // Returning here leaves the panel's item and kind from the last opening.
        return false;
    }
    slider->SetRange(0.0f, float(m_iPanelMaximum));
    SyncAmountSlider(false);
    // Stored only after the slider is found, so the Ok buttons then act on this item.
    m_sPanelItemID = itemID;
    m_iPanelKind   = kind;
    if (CEntity* place = panel->GetChildByName(kIconPlace)) {
        // The previous item's icon is removed before the new one is added.
        RemoveChildrenNow(*place);
        AppendItemIcon(*place, itemID);
    }
    SetEntityShown(panel, true);
    UpdateAmountTexts();
    PlaySound("panel_click");
    return true;
}

bool CAIInventoryWindow::SyncAmountSlider(bool fromBroker)
{
    static const CBrokerPath s_slider("Windows\\Inventory\\fAmountSlider");
    return ::SyncAmountSlider(s_slider, fromBroker, m_iPanelAmount, m_iPanelMaximum);
}

void CAIInventoryWindow::UpdateAmountTexts()
{
    const CEntity* eat    = Child(kPanelEat);
    const CEntity* remove = Child(kPanelDelete);
    // There is nothing to update while both panels are closed.
    if (!(eat && eat->IsVisible()) && !(remove && remove->IsVisible())) {
        return;
    }
    const std::string amount = std::to_string(m_iPanelAmount);
    if (m_iPanelKind == 1) {
        CAIDialog::SetControlText(hashstring("Windows\\Inventory\\AmountEat\\Amount"), amount);
        if (const CGameAssets::tItem* item = FindCatalogueItem(m_sPanelItemID)) {
            // Previews the energy after eating the chosen count, clamped to 0..100. Example:
            // energy 60, 15 per item and 3 chosen give 105, which is shown as 100.
            const double after = double(GetPlayerEnergy()) + double(item->iEnergy) * m_iPanelAmount;
            CBroker::Instance().SetFloatSubParameter("Windows\\Inventory\\fEnergy",
                                                     float(std::clamp(after, 0.0, 100.0)));
        }
    } else {
        CAIDialog::SetControlText(hashstring("Windows\\Inventory\\AmountDelete\\Amount"), amount);
    }
}

bool CAIInventoryWindow::ShowReservedRefusal(bool trash)
{
    PlaySound("error");
    // The value returned is the message box's result, not a refusal flag.
    return SpawnMessageBox(CLocalisation::Instance().TranslateString(trash ? "inv_reserved_trash" : "inv_reserved_eat"),
                           "", "", 1);
}

int32_t CAIInventoryWindow::ChosenUnreserved(bool trash) const
{
    CInventoryManager& inventory = CInventoryManager::Instance();
    const int32_t have     = inventory.GetInventoryItemAmount(m_sPanelItemID);
    // The chosen count is cut to what is owned, then to what leaves the reserved items. Example: 5
    // owned, 2 reserved and 4 chosen would leave 1 < 2, so a refusal shows and 3 is used. 2 owned
    // with 2 reserved gives 0.
    int32_t       n        = std::min(have, m_iPanelAmount);
    if (n <= 0) {
        return 0;
    }
    const int32_t reserved = inventory.NumItemsReserved(m_sPanelItemID);
    if (reserved > 0 && have - n < reserved) {
        ShowReservedRefusal(trash);
        n = have - reserved;
    }
    return std::max(n, 0);
}

void CAIInventoryWindow::DeleteChosenAmount()
{
    // The panels close before anything else, even when nothing is removed.
    HidePanels();
    const int32_t n = ChosenUnreserved(true);
    if (n <= 0) {
        return;
    }
    CInventoryManager::Instance().RemoveItemFromInventory(m_sPanelItemID, n, true);
    PlaySound("garbage_can");
    static const hashstring s_trash("Windows\\Inventory\\Trash");
    const CAIFrontendControl* trash = CFrontendManager::Instance().FindControl(s_trash, false);
    CEntity* owner = GetOwner();
    if (trash && trash->GetOwner() && owner && !m_sPanelItemID.empty()) {
        // An "Item Informer" entity is placed at the trash control, 30 lower in Y and 0.1 lower in
        // Z, with the item's "<ID> Icon" entity under it.
        if (CEntity* informer = owner->SpawnChildEntity(hashstring_entityname("Item Informer"), IdentityMatrix)) {
            const CMatrix& at = trash->GetOwner()->GetMatrix();
            CMatrix&       m  = informer->Matrix();
            m.m[3][0] = at.m[3][0];
            m.m[3][1] = at.m[3][1] - 30.0f;
            m.m[3][2] = at.m[3][2] - 0.1f;
            informer->UpdateGlobalMatrix(true);
            informer->SpawnChildEntity(hashstring_entityname(m_sPanelItemID + " Icon"), IdentityMatrix);
        }
    }
    UpdateContents();
}

void CAIInventoryWindow::EatChosenAmount()
{
    HidePanels();
    const int32_t n = ChosenUnreserved(false);
    if (n <= 0) {
        return;
    }
    const CGameAssets::tItem* item = FindCatalogueItem(m_sPanelItemID);
    if (!item) {
        return;
    }
    // Multiplied in 64 bits and clamped, so 2,000,000,000 energy times 2 becomes the int32 maximum
    // instead of wrapping.
    const int64_t energy = int64_t(item->iEnergy) * n;
    if (!AddEnergy(int32_t(std::clamp<int64_t>(energy, std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max())))) {
        // When the hero refuses, nothing is removed.
        PlaySound("error");
        return;
    }
    CInventoryManager::Instance().RemoveItemFromInventory(m_sPanelItemID, n, false);
    UpdateContents();
}

bool CAIInventoryWindow::OnMessage(const hashstring& buttonID)
{
    const WindowState state = GetState();
    // While the window is hidden or fading out, every button goes to the base window.
    if (state == Hidden || state == FadingOut) {
        return CAIWindow::OnMessage(buttonID);
    }
    const std::string& id = buttonID.str();
    if (id == "Inventory\\AmountDelete\\Ok") {
        DeleteChosenAmount();
        return true;
    }
    if (id == "Inventory\\AmountEat\\Ok") {
        EatChosenAmount();
        return true;
    }
    if (id == "Inventory\\AmountDelete\\Cancel" || id == "Inventory\\AmountEat\\Cancel") {
        HidePanels();
        // Cancel closes the panels and is still passed on to the base window.
        return CAIWindow::OnMessage(buttonID);
    }
    // The step buttons of both panels share one amount and one maximum.
    AmountStep step = AmountStepOf(id, kDeletePrefix);
    if (step == StepNone) {
        step = AmountStepOf(id, kEatPrefix);
    }
    if (step == StepNone) {
        return CAIWindow::OnMessage(buttonID);
    }
    // The step is consumed even when the amount does not change; the slider and texts are updated
    // only after a change.
    if (StepAmount(step, m_iPanelAmount, m_iPanelMaximum)) {
        SyncAmountSlider(false);
        UpdateAmountTexts();
    }
    return true;
}
