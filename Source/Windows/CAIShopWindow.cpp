/*
 * Runs the shop window, where the hero trades between the bag (the inventory pane) and the shop's
 * stock (the shop pane). Each pane is a scrolling column of slot entities filled from a broker
 * branch: "Game\Inventory\" for the bag and `m_sShopBrokerPath` for the shop. On its first tick
 * the window snapshots the bag, the story slots and the money, fills the shop branch from the item
 * list once, and builds both panes. After that it refreshes them about once per `kTicksPerSecond`
 * ticks. Dragging a slot onto a drop target opens the amount panel, and its Ok button calls `Sell`
 * or `Buy`, which move items and money through `CInventoryManager`. Discard restores the snapshot.
 * The script functions at the end edit the broker's disabled-item list, which `ApplyDisabledItems`
 * copies into the shop slots' "bAvailable".
 */
#include "Source/Windows/CAIShopWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>

#include "Source/Dialogs/CAIMessageBox.h"
#include "Source/GameAssets/CGameAssets.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/Informers/MovieMode.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Player/PlayerInput.h"
#include "Source/Trophys/CTrophysManager.h"
#include "Source/Windows/CAISlotsWindow.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/app/GameFrame.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enHitManager.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CAISlider.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/input/CInputDeviceManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/sound/CMusicManager.h"
#include "engine/xml/enXml.h"

namespace {

// Shared by every shop window and never reset; unsigned, so it wraps.
uint32_t s_uRefreshCounter = 0;

// Looked up by name as children of the owner entity; `HitTestSlot` also compares a hit's parent
// name against the two pane names.
const std::string kInventoryPane("Inventory Slots Window");
const std::string kShopPane("Shop Slots Window");
const std::string kAmountPanel("Shop Amount Panel");
const std::string kIconPlace("Icon Place");
// A ';'-joined list of item identifiers. The script functions at the end of the file write it, and
// `ApplyDisabledItems` reads it.
const std::string kDisabledItemsPath("Game\\Shop\\sDisabledItems");
// The two branches that `TakeSnapshot` copies and `RestoreSnapshot` puts back.
const char* const kInventorySlots = "Game\\Inventory\\Slots\\";
const char* const kScenarioSlots  = "Game\\ScenarioInventory\\Slots\\";

constexpr uint32_t kWhite  = 0xFFFFFFFFu;
constexpr uint32_t kYellow = 0xFFFFFF00u;
constexpr uint32_t kGreen  = 0xFF00FF00u;
constexpr uint32_t kRed    = 0xFFFF0000u;
constexpr uint32_t kDearer = 0xFFFF0909u;
// Money is kept within the `int32_t` range. Selling checks against this cap, and `OpenAmountPanel`
// clamps the maximum amount to it, so its later `int32_t` cast cannot overflow.
constexpr int64_t  kMoneyMax = std::numeric_limits<int32_t>::max();

// Each key is built on its first use and shared afterwards, as function-local statics are.
const hashstring& ItemIDKey()
{
    static const hashstring s_key("sItemID");
    return s_key;
}
const hashstring& AmountKey()
{
    static const hashstring s_key("iAmount");
    return s_key;
}
const hashstring& AvailableKey()
{
    static const hashstring s_key("bAvailable");
    return s_key;
}
const hashstring& NumSlotsKey()
{
    static const hashstring s_key("iNumSlots");
    return s_key;
}
const hashstring& SlotsTag()
{
    static const hashstring s_key("Slots");
    return s_key;
}

void PlaySound(const char* name)
{
    CMusicManager::Instance().PlaySoundByName(name);
}

// An identifier missing from the catalogue counts as not a collection item.
bool IsCollectionItem(const std::string& itemID)
{
    const CGameAssets::tItem* item = FindCatalogueItem(itemID);
    return item && item->bCollectionItem;
}

// Either coordinate stays 0 when the broker has no value for it.
CVector2 MousePosition()
{
    static const CBrokerPath s_x("Mouse\\fXPosition"), s_y("Mouse\\fYPosition");
    float x = 0.0f, y = 0.0f;
    CBroker::Instance().GetFloatSubParameter(s_x, x);
    CBroker::Instance().GetFloatSubParameter(s_y, y);
    return CVector2(x, y);
}

float Distance(const CVector2& a, const CVector2& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Returns 0 for an identifier missing from the catalogue, without logging. A negative price also
// becomes 0: for example, iSellCost -5 logs one warning and returns 0.
int32_t NonNegativePrice(const std::string& itemID, bool buy)
{
    const CGameAssets::tItem* item = FindCatalogueItem(itemID);
    if (!item) {
        return 0;
    }
    const int32_t price = buy ? item->iBuyCost : item->iSellCost;
    if (price >= 0) {
        return price;
    }
    // Once per item and kind: the panes ask every second.
    static std::set<std::pair<std::string, bool>> s_warned;
    // `emplace` reports a new entry only the first time a pair is inserted, so each item and price
    // kind warns once for the life of the program.
    if (s_warned.emplace(itemID, buy).second) {
        CDebugLog::Instance().LogLevel(1, "CAIShopWindow: \"%s\" has a negative %s; it counts as 0.", itemID.c_str(),
                                       buy ? "iBuyCost" : "iSellCost");
    }
    return 0;
}

// Units of the item the hero can take now. A story item goes to a story
// slot, one of a kind, whatever the amount asked: the bag's room would let a
// purchase of several charge for all of them.
int64_t RoomFor(const std::string& itemID)
{
    // Items that are not story items, and unknown identifiers, use the bag's own count. A story
    // item gives 0 when it is already held. Otherwise it gives 1 if any story slot from 1 to the
    // slot count is free. For example, with 3 story slots and slot 2 empty, the result is 1.
    CInventoryManager&        inventory = CInventoryManager::Instance();
    const CGameAssets::tItem* item      = FindCatalogueItem(itemID);
    if (!item || !item->bScenario) {
        return inventory.HowMuchCanBeAdded(itemID);
    }
    if (inventory.IsInScenarioInventory(itemID)) {
        return 0;
    }
    for (int32_t n = 1; n <= inventory.GetNumScenarioSlots(); ++n) {
        std::string held;
        // A story slot that cannot be read counts as free, the same as an empty one.
        if (!inventory.GetScenarioSlotItem(n, held) || held.empty()) {
            return 1;
        }
    }
    return 0;
}

// A deep copy of a broker branch, made when missing.
std::unique_ptr<enXml> CloneBranch(const char* path)
{
    return CBroker::Instance().FindNode(path, true)->Clone();
}

// Cut at ';' and ',' with empty pieces kept; the empty text has none.
std::vector<std::string> SplitList(const std::string& list)
{
    return list.empty() ? std::vector<std::string>() : SplitNameList(list);
}

// Empties the live branch and moves in the children of a fresh clone. The branch node itself is
// kept, and the snapshot stays whole, so Discard can restore it again later.
void RestoreBranch(const char* path, const enXml& snapshot)
{
    enXml* branch = CBroker::Instance().FindNode(path, true);
    branch->DeleteChildren();
    std::unique_ptr<enXml> copy = snapshot.Clone();
    branch->MoveChildrenFrom(*copy);
}

}  // namespace

// ---- life ----

CAIShopWindow::CAIShopWindow(CEntity& owner) : CAIDialog(owner), CAIWindow(owner), tmLiveWindowInstance(this) {}

// Keys missing from the element leave the member defaults. The offers come from a separate list
// file, whose path is resolved against this window's own XML file.
CAIShopWindow::CAIShopWindow(const enXml& element) : CAIDialog(element), CAIWindow(element), tmLiveWindowInstance(this)
{
    element.GetFloatSubParameter(hashstring("fTopSlotsCutLine"), m_fTopSlotsCutLine);
    element.GetFloatSubParameter(hashstring("fBottomSlotsCutLine"), m_fBottomSlotsCutLine);
    element.GetBoolSubParameter(hashstring("bSellMagicItems"), m_bSellMagicItems);
    element.GetBoolSubParameter(hashstring("bSellNonMagicItems"), m_bSellNonMagicItems);
    element.GetStringSubParameter(hashstring("sShopBrokerPath"), m_sShopBrokerPath);
    WarnUnlessAutoDestroyed("CAIShopWindow");

    std::string listFile;
    if (!element.GetStringSubParameter(hashstring("sItemsListFile"), listFile)) {
        return;
    }
    const std::string path = ResolveRelativePath(listFile, element.GetFileName().str());
    enXml list;
    // If the list cannot be loaded, `m_items` stays empty, so `InitShopBranch` writes a shop of
    // zero slots.
    if (!list.Load(path)) {
        CDebugLog::Instance().LogLevel(0, "Failed to load %s", path.c_str());
        return;
    }
    static const hashstring s_id("sID");
    // List order decides the slot numbers: entry i becomes Slot i+1 in `InitShopBranch`. Children
    // without an "sID" attribute are skipped.
    for (const enXml* offer = list.GetFirstChild(); offer; offer = offer->GetNext()) {
        std::string id;
        if (offer->GetStringAttribute(s_id, id)) {
            m_items.push_back(id);
        }
    }
}

CAIShopWindow::~CAIShopWindow() = default;

// Returns null when there is no owner or no child of that name; every caller checks the result.
CEntity* CAIShopWindow::Child(const std::string& name) const
{
    const CEntity* owner = GetOwner();
    return owner ? owner->GetChildByName(name) : nullptr;
}

// Any pane number other than the two known panes gives null.
CEntity* CAIShopWindow::GetPaneEntity(int32_t pane) const
{
    if (pane == InventoryPane) {
        return Child(kInventoryPane);
    }
    return pane == ShopPane ? Child(kShopPane) : nullptr;
}

// The bag uses a fixed path and the shop uses its configured one. The branch is not created here,
// so callers must handle null.
const enXml* CAIShopWindow::PaneBranch(int32_t pane) const
{
    const CBroker& broker = CBroker::Instance();
    return broker.FindNodeNoCreate(pane == InventoryPane ? std::string("Game\\Inventory\\") : m_sShopBrokerPath);
}

int32_t CAIShopWindow::BuyPrice(const std::string& itemID)
{
    return NonNegativePrice(itemID, true);
}

int32_t CAIShopWindow::SellPrice(const std::string& itemID)
{
    return NonNegativePrice(itemID, false);
}

// ---- the tick ----

void CAIShopWindow::Tick()
{
    // The setup waits for the first tick rather than running in the constructor. Until it has run,
    // `m_bFirstTick` also keeps `UpdateContents` from touching the panes.
    CEntity* owner = GetOwner();
    if (m_bFirstTick) {
        m_bFirstTick = false;
        TakeSnapshot();
        m_bTradesMade = false;
        InitShopBranch();
        // Both panes store their home positions here and only here, because `OnShow` rebuilds
        // without storing.
        SetupPane(InventoryPane, true);
        SetupPane(ShopPane, true);
        if (owner) {
            owner->UpdateGlobalMatrix(true);
        }
    }
    // The state is read before `CAIWindow::Tick` may change it. Checking both before and after
    // catches the tick on which the fade-in starts or ends.
    const bool wasFadingIn = GetState() == FadingIn;
    CAIWindow::Tick();
    // A hidden shop opens itself again unless movie mode is on.
    if (GetState() == Hidden && !IsMovieModeOn()) {
        Open();
    }
    // The counter is post-incremented and shared by every shop window, so a full refresh happens
    // on counter values 0, N, 2N and so on, with N = `kTicksPerSecond`. On the ticks between, a
    // fading-in window redoes only the shop's availability and the shop pane.
    if (s_uRefreshCounter++ % kTicksPerSecond == 0) {
        UpdateContents();
    } else if (wasFadingIn || GetState() == FadingIn) {
        ApplyDisabledItems();
        FillPane(ShopPane);
    }
    // Nothing of a hidden window is drawn: its panes are laid out again on
    // the tick it shows.
    if (GetState() != Hidden) {
        // Must run before `ScrollPanes`, which uses the extents and overflow flags measured here.
        UpdateScrollBars();
        ScrollPanes();
        if (CEntity* pane = Child(kInventoryPane)) {
            ClipPane(*pane);
        }
        if (CEntity* pane = Child(kShopPane)) {
            ClipPane(*pane);
        }
    }
    const WindowState state = GetState();
    // Mouse input and hints are handled only while the window is fading in or shown. In any other
    // state the amount panel is kept hidden.
    if (state == FadingIn || state == Shown) {
        HandleDragAndDrop();
        UpdateBalloonHints();
    } else {
        SetEntityShown(Child(kAmountPanel), false);
    }
    // Ends a drag left over when the window hides or fades out, so the broker's drag flags do not
    // stay set.
    if (m_bDragging && (GetState() == Hidden || GetState() == FadingOut)) {
        EndDrag();
    }
}

// ---- the panes ----

void CAIShopWindow::InitShopBranch()
{
    // Runs once per shop branch. A "bInited" attribute found on the branch makes every later
    // window with the same path keep its slots unchanged. Otherwise it writes the slot count,
    // creates missing "Slots" and SlotN children, and sets each slot's item identifier.
    CBroker& broker = CBroker::Instance();
    static const hashstring s_inited("bInited");
    if (const enXml* branch = broker.FindNodeNoCreate(m_sShopBrokerPath)) {
        bool inited = false;
        if (branch->GetBoolAttribute(s_inited, inited) && inited) {
            return;
        }
    }
    enXml* branch = broker.FindNode(m_sShopBrokerPath, true);
    branch->SetIntSubParameter(NumSlotsKey(), int32_t(m_items.size()));
    enXml* slots = branch->FindChild(SlotsTag());
    if (!slots) {
        slots = branch->AddChild(SlotsTag());
    }
    for (size_t i = 0; i < m_items.size(); ++i) {
        const hashstring& tag  = SlotTag(int32_t(i + 1));
        enXml*            slot = slots->FindChild(tag);
        if (!slot) {
            slot = slots->AddChild(tag);
        }
        slot->SetStringSubParameter(ItemIDKey(), m_items[i]);
        bool available = true;
        // A "bAvailable" value already in the broker is kept; only a missing one is set to true.
        if (!slot->GetBoolSubParameter(AvailableKey(), available)) {
            slot->SetBoolSubParameter(AvailableKey(), true);
        }
        // Discard gives the money back, but the collection keeps the piece:
        // such a trade cannot be undone, so the shop never offers it.
        if (IsCollectionItem(m_items[i])) {
            CDebugLog::Instance().LogLevel(1, "CAIShopWindow: collection item \"%s\" cannot be traded; it stays unavailable.",
                                           m_items[i].c_str());
            slot->SetBoolSubParameter(AvailableKey(), false);
        }
    }
    // Marked only after every slot is written.
    branch->SetBoolAttribute(s_inited, true);
}

// Returns false when the pane entity or its broker branch is missing. Only a `CAISlotsWindow` AI
// gets its slots rebuilt from "iNumSlots", which counts as 0 when absent. With `storeHome` set,
// the translation row of the entity's local matrix becomes the pane's scroll origin.
bool CAIShopWindow::SetupPane(int32_t pane, bool storeHome)
{
    CEntity* entity = GetPaneEntity(pane);
    if (!entity) {
        return false;
    }
    if (auto* slots = dynamic_cast<CAISlotsWindow*>(entity->GetLifeTimeAI())) {
        const enXml* branch = PaneBranch(pane);
        if (!branch) {
            return false;
        }
        int32_t count = 0;
        branch->GetIntSubParameter(NumSlotsKey(), count);
        slots->BuildSlots(count, true);
    }
    if (storeHome) {
        const CMatrix& m = entity->GetMatrix();
        (pane == InventoryPane ? m_p3LeftHome : m_p3RightHome) = CVector3(m.m[3][0], m.m[3][1], m.m[3][2]);
    }
    return true;
}

// Does nothing before the first tick has built the branches and panes. The bag's slots are
// compacted before the bag pane is filled from them.
void CAIShopWindow::UpdateContents()
{
    if (m_bFirstTick) {
        return;
    }
    CInventoryManager::Instance().CompactSlots();
    FillPane(InventoryPane);
    FillPane(ShopPane);
    UpdateTexts();
    if (CEntity* owner = GetOwner()) {
        owner->UpdateGlobalVisibility();
    }
}

// For slots 1 to "iNumSlots", the icon is rebuilt only when there is no earlier copy, or the
// slot's identifier or availability differs from the copy taken by the previous fill. The cost and
// amount texts are rewritten every time. Resetting `m_leftCopy` or `m_rightCopy` therefore forces
// every icon to be redrawn.
void CAIShopWindow::FillPane(int32_t pane)
{
    const enXml* branch = PaneBranch(pane);
    if (!branch) {
        return;
    }
    int32_t count = 0;
    branch->GetIntSubParameter(NumSlotsKey(), count);
    // Capacity -1 marks the shop pane, whose amounts are never yellow. In the bag, with a capacity
    // of 10, amount 10 shows yellow and amount 9 white.
    const int32_t capacity   = pane == InventoryPane ? CInventoryManager::Instance().GetSlotCapacity() : -1;
    CEntity*      paneEntity = GetPaneEntity(pane);
    const enXml*  slots      = branch->FindChild(SlotsTag());
    if (!paneEntity || !slots) {
        return;
    }
    std::unique_ptr<enXml>& copy = pane == InventoryPane ? m_leftCopy : m_rightCopy;
    static const std::string s_empty;
    static const std::string s_amount("Amount"), s_cost("Cost");
    for (int32_t i = 1; i <= count; ++i) {
        const enXml*       slot   = slots->FindChild(SlotTag(i));
        const std::string& itemID = slot ? slot->GetStringSubParameterRet(ItemIDKey(), s_empty) : s_empty;
        int32_t            amount = 0;
        bool               brokerAvailable = true;
        if (slot) {
            slot->GetIntSubParameter(AmountKey(), amount);
            slot->GetBoolSubParameter(AvailableKey(), brokerAvailable);
        }
        CEntity* slotEntity = paneEntity->GetChildByName(SlotName(i));
        CEntity* iconPlace  = slotEntity ? slotEntity->GetChildByName(kIconPlace) : nullptr;
        if (!iconPlace) {
            continue;
        }
        const enXml*       previous   = copy ? copy->FindChild(SlotTag(i)) : nullptr;
        const std::string& previousID = previous ? previous->GetStringSubParameterRet(ItemIDKey(), s_empty) : s_empty;
        bool previousAvailable = true;
        if (previous) {
            previous->GetBoolSubParameter(AvailableKey(), previousAvailable);
        }
        bool available = true;
        // The bag's availability comes from the shop's sell flags, not from the broker. Because
        // `previousAvailable` is set equal to it, bag icons are redrawn only when the identifier
        // changes.
        if (pane == InventoryPane) {
            const CGameAssets::tItem* item = FindCatalogueItem(itemID);
            // Empty slots and unknown items count as available.
            available = !item || (item->bMagicItem ? m_bSellMagicItems : m_bSellNonMagicItems);
            previousAvailable = available;
        } else {
            available = brokerAvailable;
        }
        if (!copy || itemID != previousID || available != previousAvailable) {
            RemoveChildrenNow(*iconPlace);
            if (!itemID.empty()) {
                AppendItemIcon(*iconPlace, itemID);
            }
            // Unavailable slots get a red frame spawned slightly in front of the icon.
            if (!available) {
                iconPlace->SpawnChildEntity(hashstring_entityname("Shop Red Slot Frame"),
                                            MatrixTranslation(0.0f, 0.0f, 0.0005f));
            }
        }
        if (CEntity* cost = slotEntity->GetChildByName(s_cost)) {
            std::string text;
            // The cost stays blank for empty slots and unknown items. The bag shows the sell price
            // and the shop shows the buy price.
            if (FindCatalogueItem(itemID)) {
                text = std::to_string(pane == InventoryPane ? SellPrice(itemID) : BuyPrice(itemID));
            }
            cost->SetText(text);
        }
        if (CEntity* amountEntity = slotEntity->GetChildByName(s_amount)) {
            // An amount of 0 shows no text.
            amountEntity->SetText(amount > 0 ? std::to_string(amount) : std::string());
            amountEntity->SetTextColor(capacity < 0 || amount < capacity ? kWhite : kYellow);
        }
    }
    // Kept for the next fill's comparison.
    copy = slots->Clone();
}

// Clips the pane along Y between the two cut lines, measured from the window's global Y.
void CAIShopWindow::ClipPane(CEntity& pane)
{
    tCutLines lines;
    lines.eAxis         = AxisY;
    lines.fNear         = m_fTopSlotsCutLine;
    lines.fFar          = m_fBottomSlotsCutLine;
    lines.fWindowOrigin = GetOwner() ? GetOwner()->GetGlobalMatrix().m[3][1] : 0.0f;
    ApplyCutLines(pane, lines);
}

// Measures each pane and shows its scroll bar only when the pane overflows the cut lines. The
// results are kept for `ScrollPanes`.
void CAIShopWindow::UpdateScrollBars()
{
    static const std::string s_left("Scroll Bar Left"), s_right("Scroll Bar Right");
    if (const CEntity* pane = Child(kInventoryPane)) {
        m_fLeftExtent = PaneExtent(*pane, AxisY);
        m_bScrollLeft = PaneOverflows(m_fLeftExtent, m_fTopSlotsCutLine, m_fBottomSlotsCutLine);
        SetEntityShown(Child(s_left), m_bScrollLeft);
    }
    if (const CEntity* pane = Child(kShopPane)) {
        m_fRightExtent = PaneExtent(*pane, AxisY);
        m_bScrollRight = PaneOverflows(m_fRightExtent, m_fTopSlotsCutLine, m_fBottomSlotsCutLine);
        SetEntityShown(Child(s_right), m_bScrollRight);
    }
}

// The scroll value comes from the broker and counts as 0 when absent. Each pane is moved from the
// home Y that `SetupPane` stored.
void CAIShopWindow::ScrollPanes()
{
    static const CBrokerPath s_left("Windows\\Shop\\ScrollBarLeft"), s_right("Windows\\Shop\\ScrollBarRight");
    const CBroker& broker = CBroker::Instance();
    if (CEntity* pane = Child(kInventoryPane)) {
        float percent = 0.0f;
        broker.GetFloatSubParameter(s_left, percent);
        ScrollPane(*pane, AxisY, m_p3LeftHome.y, m_bScrollLeft, m_fLeftExtent, m_fTopSlotsCutLine,
                   m_fBottomSlotsCutLine, percent);
    }
    if (CEntity* pane = Child(kShopPane)) {
        float percent = 0.0f;
        broker.GetFloatSubParameter(s_right, percent);
        ScrollPane(*pane, AxisY, m_p3RightHome.y, m_bScrollRight, m_fRightExtent, m_fTopSlotsCutLine,
                   m_fBottomSlotsCutLine, percent);
    }
}

// Every shop slot that holds an item gets "bAvailable" set to false if the item is a collection
// item or is on the disabled list, and true otherwise. Items taken off the list therefore become
// available again, and empty slots are left alone.
void CAIShopWindow::ApplyDisabledItems()
{
    const std::vector<std::string> disabled = SplitList(BrokerString(kDisabledItemsPath.c_str()));
    // The branch is not created here; without it, or without its "Slots" child, nothing changes.
    enXml* branch = CBroker::Instance().FindNode(m_sShopBrokerPath, false);
    if (!branch) {
        return;
    }
    int32_t count = 0;
    branch->GetIntSubParameter(NumSlotsKey(), count);
    enXml* slots = branch->FindChild(SlotsTag());
    if (!slots) {
        return;
    }
    for (int32_t i = 1; i <= count; ++i) {
        enXml* slot = slots->FindChild(SlotTag(i));
        std::string itemID;
        if (!slot || !slot->GetStringSubParameter(ItemIDKey(), itemID) || itemID.empty()) {
            continue;
        }
        const bool off = IsCollectionItem(itemID) ||
                         std::find(disabled.begin(), disabled.end(), itemID) != disabled.end();
        slot->SetBoolSubParameter(AvailableKey(), !off);
    }
}

// While a trade is pending for a known item, the total is the amount times the price, worked in 64
// bits. Selling adds the total to the money and buying subtracts it. For example, buying 3 at 40
// with 200 money shows Total 120 and Result 80.
void CAIShopWindow::UpdateTexts()
{
    int64_t total = 0;
    if (m_iPendingTrade != NoTrade && FindCatalogueItem(m_sTradedItem)) {
        const int32_t price = m_iPendingTrade == InventoryPane ? SellPrice(m_sTradedItem) : BuyPrice(m_sTradedItem);
        total = int64_t(m_iAmount) * price;
    }
    const int64_t change = m_iPendingTrade == InventoryPane ? total : -total;
    const int64_t money  = CInventoryManager::Instance().GetMoneyAmount();
    CAIDialog::SetControlText(hashstring("Windows\\Shop\\Budget"), std::to_string(money));
    CAIDialog::SetControlText(hashstring("Windows\\Shop\\Budget2"), std::to_string(money));
    CAIDialog::SetControlText(hashstring("Windows\\Shop\\Total"), std::to_string(total));
    CAIDialog::SetControlText(hashstring("Windows\\Shop\\Result"), std::to_string(money + change));
    const CEntity* panel = Child(kAmountPanel);
    // The amount and item name are written only while the panel is visible.
    if (panel && panel->IsVisible()) {
        CAIDialog::SetControlText(hashstring("Windows\\Shop\\AmountPanel\\Amount"), std::to_string(m_iAmount));
        CAIDialog::SetControlText(hashstring("Windows\\Shop\\AmountPanel\\ItemName"),
                                  "(" + CLocalisation::Instance().TranslateString(m_sTradedItem) + ")");
    }
    // Discard is enabled only after a trade, and the Exit label changes to match.
    CAIDialog::EnableControl(hashstring("Windows\\Shop\\Discard"), m_bTradesMade);
    CAIDialog::SetControlText(hashstring("Windows\\Shop\\Exit"),
                              CLocalisation::Instance().Translate(m_bTradesMade ? "sh_confbtn" : "sh_exbtn"));
}

// Parses the cost texts that `FillPane` wrote, so it must run after the panes are filled. A blank
// cost parses as 0 and stays white. A price above the money shows in `kDearer`.
void CAIShopWindow::ColourShopPrices()
{
    const CEntity* pane = Child(kShopPane);
    if (!pane) {
        return;
    }
    static const std::string s_cost("Cost");
    const int64_t money = CInventoryManager::Instance().GetMoneyAmount();
    for (CEntity* slot = pane->GetFirstChild(); slot; slot = slot->GetNext()) {
        CEntity* cost = slot->GetChildByName(s_cost);
        if (!cost) {
            continue;
        }
        const int64_t price = std::strtoll(cost->GetText().c_str(), nullptr, 10);
        cost->SetTextColor(price > money ? kDearer : kWhite);
    }
}

// Control names ending in LeftSlotN or RightSlotN give that slot's translated item name. A zero
// slot number falls through to the next case. Bag slots are read from the inventory manager and
// shop slots from the broker branch. Slot numbers out of range and empty slots give an empty text.
std::string CAIShopWindow::GetToolTipText(const hashstring& controlID) const
{
    const std::string& id = controlID.str();
    CLocalisation& localisation = CLocalisation::Instance();
    static const std::string s_left("Windows\\Shop\\LeftSlot"), s_right("Windows\\Shop\\RightSlot");
    if (const int32_t n = SlotNumberAfter(id, s_left)) {
        std::string itemID;
        int32_t     amount = 0;
        const CInventoryManager& inventory = CInventoryManager::Instance();
        if (n > inventory.GetNumSlots() || !inventory.GetSlotItem(n, itemID, amount) || itemID.empty()) {
            return std::string();
        }
        return localisation.TranslateString(itemID);
    }
    if (const int32_t n = SlotNumberAfter(id, s_right)) {
        const enXml* branch = PaneBranch(ShopPane);
        int32_t      count  = 0;
        if (!branch || !branch->GetIntSubParameter(NumSlotsKey(), count) || n > count) {
            return std::string();
        }
        const enXml* slots = branch->FindChild(SlotsTag());
        const enXml* slot  = slots ? slots->FindChild(SlotTag(n)) : nullptr;
        std::string  itemID;
        if (!slot || !slot->GetStringSubParameter(ItemIDKey(), itemID) || itemID.empty()) {
            return std::string();
        }
        return localisation.TranslateString(itemID);
    }
    if (id == "Windows\\Shop\\AmountPanel\\Icon" && !m_sTradedItem.empty()) {
        return localisation.TranslateString(m_sTradedItem);
    }
    return std::string();
}

// Runs only when no balloon is shown, the amount panel is hidden, and the tick counter leaves 5
// when divided by 15, for example on ticks 5, 20 and 35. At most one balloon spawns per call, and
// the buy hint comes first.
void CAIShopWindow::UpdateBalloonHints()
{
    CBaloonHelpManager& balloons = CBaloonHelpManager::Instance();
    const CEntity*      panel    = Child(kAmountPanel);
    if (balloons.IsAnyShown() || GetTickCounter() % 15 != 5 || (panel && panel->IsVisible())) {
        return;
    }
    if (balloons.CanSpawn(BALOON_SHOP_BUY)) {
        CEntity* pane = Child(kShopPane);
        balloons.SpawnBaloonOnEntity(BALOON_SHOP_BUY, pane ? pane->GetChildByName(SlotName(1)) : nullptr);
        return;
    }
    std::string itemID;
    int32_t     amount = 0;
    // The sell hint shows only when the first bag slot holds at least one item.
    CBroker::Instance().GetStringSubParameter("Game\\Inventory\\Slots\\Slot1\\sItemID", itemID);
    CBroker::Instance().GetIntSubParameter("Game\\Inventory\\Slots\\Slot1\\iAmount", amount);
    if (balloons.CanSpawn(BALOON_SHOP_SELL) && !itemID.empty() && amount > 0) {
        CEntity* pane = Child(kInventoryPane);
        balloons.SpawnBaloonOnEntity(BALOON_SHOP_SELL, pane ? pane->GetChildByName(SlotName(1)) : nullptr);
    }
}

void CAIShopWindow::OnShow()
{
    CAIWindow::OnShow();
    HideAmountPanel();
    // The click that opened the shop counts as its last press: the second
    // press of a double click on Gorm, landing on a good that came up under
    // the pointer, is a double click's and starts no trade.
    m_iLastPressTick = GetTickCounter();
    m_p2LastPress    = MousePosition();
    // Both scroll bars return to 0 each time the window is shown.
    CBroker& broker = CBroker::Instance();
    broker.SetFloatSubParameter("Windows\\Shop\\ScrollBarLeft", 0.0f);
    broker.SetFloatSubParameter("Windows\\Shop\\ScrollBarRight", 0.0f);
    m_iPendingTrade = NoTrade;
    // A window shown again without being made anew undoes back to here.
    TakeSnapshot();
    m_bTradesMade = false;
    // Rebuilds the bag slots from the current "iNumSlots" but leaves the home positions stored on
    // the first tick.
    SetupPane(InventoryPane, false);
    // Clearing the copies makes the next fill redraw every icon.
    m_leftCopy.reset();
    m_rightCopy.reset();
    UpdateContents();
    // Comes after `UpdateContents` because it reads the cost texts that call wrote.
    ColourShopPrices();
    CBaloonHelpManager::Instance().HideShownBaloons(false);
}

// Dropping the snapshot makes `RestoreSnapshot` do nothing until the next show or first tick takes
// a new one.
void CAIShopWindow::OnHide()
{
    if (m_bDragging) {
        EndDrag();
    }
    m_leftCopy.reset();
    m_rightCopy.reset();
    m_inventorySnapshot.reset();
    m_scenarioSnapshot.reset();
    m_bHasSnapshot = false;
    CAIWindow::OnHide();
}

// ---- the undo ----

void CAIShopWindow::TakeSnapshot()
{
    // Both branches are created if missing, so a snapshot always exists after this call.
    m_inventorySnapshot = CloneBranch(kInventorySlots);
    m_scenarioSnapshot  = CloneBranch(kScenarioSlots);
    m_iMoneySnapshot    = CInventoryManager::Instance().GetMoneyAmount();
    m_bHasSnapshot      = true;
}

// With no snapshot this does nothing. Clearing `m_bTradesMade` disables Discard again at the next
// `UpdateTexts`.
void CAIShopWindow::RestoreSnapshot()
{
    if (!m_bHasSnapshot) {
        return;
    }
    RestoreBranch(kInventorySlots, *m_inventorySnapshot);
    RestoreBranch(kScenarioSlots, *m_scenarioSnapshot);
    CInventoryManager::Instance().SetMoneyAmount(m_iMoneySnapshot);
    m_bTradesMade = false;
}

// ---- dragging and dropping ----

void CAIShopWindow::HandleDragAndDrop()
{
    // While the amount panel is open, moving the slider updates `m_iAmount`. The texts are
    // refreshed only when `SyncAmountSlider` returns true.
    const CEntity* panel = Child(kAmountPanel);
    if (panel && panel->IsVisible() && SyncAmountSlider(true)) {
        UpdateTexts();
    }
    const CInputDeviceMouse* mouse = CInputDeviceManager::Instance().GetMouse();
    const CVector2           p     = MousePosition();
    if (!m_bDragging) {
        std::string itemID;
        int32_t     pane = 0;
        if (!HitTestSlot(itemID, pane)) {
            return;
        }
        SetPlayerMouseCursor("HandTake", true);
        // Hovering a tradable slot shows the take cursor, and a press is needed to start a drag.
        if (!mouse || !mouse->IsButtonPressed(0)) {
            return;
        }
        // A press within 20 ticks and 5 units of the last one is ignored. For example, a press at
        // tick 100 at (50, 50) followed by one at tick 110 at (52, 51), about 2.2 units apart,
        // starts no drag. The absolute value makes the order of the two ticks irrelevant.
        const int64_t ticks = int64_t(m_iLastPressTick) - GetTickCounter();
        if (std::llabs(ticks) < 20 && Distance(p, m_p2LastPress) < 5.0f) {
            return;
        }
        m_iLastPressTick = GetTickCounter();
        m_p2LastPress    = p;
        StartDrag(itemID, pane, true);
        return;
    }
    // On release, a press that never moved more than 10 units drops on the buffer target, which
    // opens the amount panel for the source pane. Otherwise the drop goes to a valid target under
    // the pointer. The drag ends either way.
    if (!mouse || !mouse->IsButtonDown(0)) {
        if (m_bWaitingForMovement) {
            Drop("Buffer DragNDrop Target");
        } else if (IsOverDropTarget()) {
            const CEntity* target = enHitManager::Instance().GetTopmostMouseHit();
            Drop(target ? target->GetName() : std::string());
        }
        EndDrag();
        return;
    }
    // The drag icon appears only once the pointer has moved more than 10 units from the press.
    if (m_bWaitingForMovement && Distance(p, m_p2LastPress) > 10.0f) {
        m_bWaitingForMovement = false;
        CEntity* holder = m_dragIcon.GetHolder();
        CEntity* inner  = holder ? holder->GetFirstChild() : nullptr;
        SetEntityShown(inner ? inner->GetFirstChild() : nullptr, true);
    }
    std::string under;
    int32_t     pane = 0;
    const bool  fits = IsOverDropTarget() || (HitTestSlot(under, pane) && under == m_sDraggedItem);
    // The cursor shows whether a release here would trade. Hovering the slot the drag started from
    // still counts as a fit.
    SetPlayerMouseCursor(m_bWaitingForMovement ? "HandPoint" : fits ? "HandDrag" : "HandNoDrop", true);
}

// Succeeds only for an entity named SlotN, with N at least 1, whose parent is one of this window's
// two panes. While a trade is pending, only slots of the pane being traded from count. N must be
// within "iNumSlots", and the slot must hold an available item.
bool CAIShopWindow::HitTestSlot(std::string& itemID, int32_t& pane) const
{
    const CEntity* hit = enHitManager::Instance().GetTopmostMouseHit();
    if (!hit) {
        return false;
    }
    const CEntity* root = hit;
    // Climbs to the root to check that the hit belongs to this window.
    while (root->GetParent()) {
        root = root->GetParent();
    }
    if (root != GetOwner() || !hit->GetParent()) {
        return false;
    }
    static const std::string s_slot("Slot");
    const int32_t n = SlotNumberAfter(hit->GetName(), s_slot);
    if (n < 1) {
        return false;
    }
    const std::string& parent = hit->GetParent()->GetName();
    if (parent == kInventoryPane) {
        if (m_iPendingTrade == ShopPane) {
            return false;
        }
        pane = InventoryPane;
    } else if (parent == kShopPane) {
        if (m_iPendingTrade == InventoryPane) {
            return false;
        }
        pane = ShopPane;
    } else {
        return false;
    }
    const enXml* branch = PaneBranch(pane);
    int32_t      count  = 0;
    if (!branch || !branch->GetIntSubParameter(NumSlotsKey(), count) || n > count) {
        return false;
    }
    const enXml* slots = branch->FindChild(SlotsTag());
    const enXml* slot  = slots ? slots->FindChild(SlotTag(n)) : nullptr;
    if (!slot) {
        return false;
    }
    std::string id;
    slot->GetStringSubParameter(ItemIDKey(), id);
    bool available = true;
    slot->GetBoolSubParameter(AvailableKey(), available);
    if (pane == InventoryPane) {
        // In the bag, a child named "Red Frame" under the icon place marks the slot as
        // unavailable.
        const CEntity* place = hit->GetChildByName(kIconPlace);
        static const std::string s_red("Red Frame");
        if (place && place->GetChildByName(s_red)) {
            available = false;
        }
    }
    if (id.empty() || !available) {
        return false;
    }
    itemID = id;
    return true;
}

// The broker flag makes the drop targets show. The icon stays hidden while waiting for movement.
void CAIShopWindow::StartDrag(const std::string& itemID, int32_t pane, bool waitForMovement)
{
    m_bDragging           = true;
    m_bWaitingForMovement = waitForMovement;
    m_sDraggedItem        = itemID;
    m_iDragSourcePane     = pane;
    CBroker::Instance().SetBoolSubParameter("Mouse\\bShowDragNDropTargets", true);
    m_dragIcon.Attach(itemID);
    CEntity* holder = m_dragIcon.GetHolder();
    CEntity* inner  = holder ? holder->GetFirstChild() : nullptr;
    SetEntityShown(inner ? inner->GetFirstChild() : nullptr, !waitForMovement);
}

void CAIShopWindow::EndDrag()
{
    m_bDragging = false;
    m_dragIcon.Detach();
    m_sDraggedItem.clear();
    CBroker& broker = CBroker::Instance();
    broker.SetBoolSubParameter("Mouse\\bShowDragNDropTargets", false);
    broker.SetStringSubParameter("Mouse\\sMouseOverDragNDropTarget", "");
}

// Clears the hovered-target broker string on every call and sets it only for a valid target. The
// equality test rejects the shop target when the drag came from the shop, and any other target
// when it came from the bag. So bag items drop only on the shop target, and shop items only on
// other targets.
bool CAIShopWindow::IsOverDropTarget() const
{
    static const CBrokerPath s_over("Mouse\\sMouseOverDragNDropTarget");
    CBroker& broker = CBroker::Instance();
    broker.SetStringSubParameter(s_over, "");
    const CEntity* hit = enHitManager::Instance().GetTopmostMouseHit();
    if (!hit || hit->GetName().find("DragNDrop Target") == std::string::npos) {
        return false;
    }
    if ((hit->GetName() == "Shop DragNDrop Target") == (m_iDragSourcePane == ShopPane)) {
        return false;
    }
    broker.SetStringSubParameter(s_over, hit->GetName());
    return true;
}

// The buffer target opens the panel for the source pane. The shop target sells only from the bag,
// and the inventory target buys only from the shop. Any other name does nothing.
void CAIShopWindow::Drop(const std::string& targetName)
{
    // Copied: opening the panel may end in code that changes the drag.
    const std::string itemID = m_sDraggedItem;
    if (targetName == "Buffer DragNDrop Target") {
        OpenAmountPanel(itemID, m_iDragSourcePane);
    } else if (targetName == "Shop DragNDrop Target" && m_iDragSourcePane == InventoryPane) {
        OpenAmountPanel(itemID, InventoryPane);
    } else if (targetName == "Inventory DragNDrop Target" && m_iDragSourcePane == ShopPane) {
        OpenAmountPanel(itemID, ShopPane);
    }
}

// ---- the amount panel and the trades ----

bool CAIShopWindow::ShowRefusal(const char* key)
{
    PlaySound("error");
    return SpawnMessageBox(CLocalisation::Instance().TranslateString(key), "", "", 1);
}

// Sets the largest amount the slider allows. For a sale, the amount held is capped so the money
// stays within `kMoneyMax`: with money 2147483000, price 100 and 20 held, (2147483647 -
// 2147483000) / 100 = 6. For a purchase, the bag's room is capped by the money divided by the
// price. It refuses when there is no room or nothing can be afforded.
bool CAIShopWindow::OpenAmountPanel(const std::string& itemID, int32_t trade)
{
    CEntity* panel = Child(kAmountPanel);
    if (!panel) {
        return false;
    }
    CBaloonHelpManager& balloons = CBaloonHelpManager::Instance();
    if (balloons.IsShown(BALOON_SHOP_SELL) || balloons.IsShown(BALOON_SHOP_BUY)) {
        balloons.HideShownBaloons(false);
    }
    CInventoryManager& inventory = CInventoryManager::Instance();
    int64_t limit = 0;
    if (trade == InventoryPane) {
        limit = inventory.GetInventoryItemAmount(itemID);
        // What the money can hold: a sale never takes it past 32 bits.
        const int64_t price = SellPrice(itemID);
        if (price > 0) {
            limit = std::min(limit, std::max<int64_t>(kMoneyMax - inventory.GetMoneyAmount(), 0) / price);
        }
    } else {
        const int64_t room = RoomFor(itemID);
        if (room <= 0) {
            ShowRefusal("pop_invnospace");
            return false;
        }
        limit = room;
        // An unknown item is priced 1 for this limit. A price of 0 leaves the room as the limit.
        const int64_t price = FindCatalogueItem(itemID) ? BuyPrice(itemID) : 1;
        if (price > 0) {
            // Money below 0 (a script may set it) buys nothing.
            limit = std::min(limit, std::max<int64_t>(inventory.GetMoneyAmount(), 0) / price);
        }
        if (limit <= 0) {
            ShowRefusal("ic_nomoney");
            return false;
        }
    }
    // The cap keeps the `int32_t` cast in range.
    m_iMaximumAmount = int32_t(std::min(limit, kMoneyMax));
    // The panel always starts at an amount of 1.
    m_iAmount        = 1;
    auto* slider = dynamic_cast<CAISlider*>(
        CFrontendManager::Instance().FindControl(hashstring("ShopWindow\\Amount\\Slider"), false));
    if (!slider) {
        return false;
    }
    slider->SetRange(0.0f, float(m_iMaximumAmount));
    SyncAmountSlider(false);
    // The pending trade is set only after the slider is found, so a missing slider leaves no trade
    // pending.
    m_iPendingTrade = trade;
    m_sTradedItem   = itemID;
    if (CEntity* place = panel->GetChildByName(kIconPlace)) {
        RemoveChildrenNow(*place);
        if (!itemID.empty()) {
            AppendItemIcon(*place, itemID);
        }
    }
    static const std::string s_title("Title");
    if (CEntity* title = panel->GetChildByName(s_title)) {
        title->SetText(CLocalisation::Instance().Translate(trade == InventoryPane ? "ic_sel" : "ic_buy"));
    }
    SetEntityShown(panel, true);
    UpdateTexts();
    PlaySound("panel_click");
    return true;
}

// With `fromSlider`, reads the broker's slider value into `m_iAmount`; without it, writes the
// amount out to the slider.
bool CAIShopWindow::SyncAmountSlider(bool fromSlider)
{
    static const CBrokerPath s_slider("Windows\\Shop\\fAmountSlider");
    return ::SyncAmountSlider(s_slider, fromSlider, m_iAmount, m_iMaximumAmount);
}

void CAIShopWindow::HideAmountPanel()
{
    CEntity* panel = Child(kAmountPanel);
    if (panel && panel->IsVisible()) {
        SetEntityShown(panel, false);
    }
}

// The sale is cut to the amount held. Reserved items cannot be sold: with 5 held, 3 reserved and 4
// asked, 5 - 4 = 1 is below 3, so a refusal shows and only 2 are sold.
void CAIShopWindow::Sell()
{
    if (m_iAmount <= 0) {
        return;
    }
    CInventoryManager& inventory = CInventoryManager::Instance();
    const std::string  itemID    = m_sTradedItem;
    const int32_t      held      = inventory.GetInventoryItemAmount(itemID);
    const int32_t      reserved  = inventory.NumItemsReserved(itemID);
    int32_t            amount    = std::min(m_iAmount, held);
    if (reserved > 0 && held - amount < reserved) {
        ShowRefusal("inv_reserved_sell");
        amount = std::max(held - reserved, 0);
    }
    if (amount <= 0) {
        return;
    }
    const int64_t price = SellPrice(itemID);
    // A sale that would take the money past `kMoneyMax` is dropped whole.
    if (inventory.GetMoneyAmount() + int64_t(amount) * price > kMoneyMax) {
        CDebugLog::Instance().LogLevel(0, "Error! The money would pass its limit!");
        return;
    }
    inventory.RemoveItemFromInventory(itemID, amount, false);
    // Paid for what left the bag, whatever was asked.
    const int32_t sold  = std::max(held - inventory.GetInventoryItemAmount(itemID), 0);
    const int64_t total = int64_t(sold) * price;
    // The total fits `int32_t`, because the check above kept money plus the total within
    // `kMoneyMax`.
    inventory.AddMoney(int32_t(total));
    FillPane(InventoryPane);
    ShowBudgetChange(total);
    // The trophy check gets the count that actually left the bag.
    CTrophysManager::Instance().CheckMerchantTrophy(sold);
    m_bTradesMade = true;
}

// Worked in 64 bits. The purchase is refused without charging when the money is short, the item is
// a collection item, the amount exceeds the room, or the bag rejects the add.
void CAIShopWindow::Buy()
{
    if (m_iAmount <= 0) {
        return;
    }
    CInventoryManager& inventory = CInventoryManager::Instance();
    const std::string  itemID    = m_sTradedItem;
    const int64_t      total     = int64_t(m_iAmount) * BuyPrice(itemID);
    if (inventory.GetMoneyAmount() < total) {
        CDebugLog::Instance().LogLevel(0, "Error! Not enough money!");
        return;
    }
    if (IsCollectionItem(itemID)) {
        CDebugLog::Instance().LogLevel(0, "Error! \"%s\" cannot be bought here!", itemID.c_str());
        return;
    }
    // Paid only for what the bag took.
    if (m_iAmount > RoomFor(itemID) || !inventory.AddItemToInventory(itemID, m_iAmount, false, true)) {
        CDebugLog::Instance().LogLevel(0, "Error! Inventory is full!");
        ShowRefusal("pop_invnospace");
        FillPane(InventoryPane);
        return;
    }
    // Money is taken only after the bag has accepted the items.
    inventory.AddMoney(int32_t(-total));
    FillPane(InventoryPane);
    ShowBudgetChange(-total);
    m_bTradesMade = true;
}

// A change of zero shows nothing. "%+lld" always prints a sign: +45 shows green and -120 red.
void CAIShopWindow::ShowBudgetChange(int64_t change)
{
    if (change == 0) {
        return;
    }
    CFrontendManager& frontend = CFrontendManager::Instance();
    if (const CAIFrontendControl* blink = frontend.FindControl(hashstring("Windows\\Shop\\Budget2Blink"), false)) {
        if (CEntity* entity = blink->GetOwner()) {
            entity->SpawnChildEntity(hashstring_entityname("3 Times Blinker"), IdentityMatrix);
        }
    }
    const CAIFrontendControl* budget = frontend.FindControl(hashstring("Windows\\Shop\\Budget"), false);
    const CEntity*            at     = budget ? budget->GetOwner() : nullptr;
    if (!at) {
        return;
    }
    // The flying text starts at the budget control's position, moved 0.001 in Z to sit in front of
    // it.
    const CMatrix& m = at->GetGlobalMatrix();
    // Made here rather than by the informers: the text must go on moving
    // while the window pauses the game.
    CEntity* text = gaEntityManager::Instance().CreateEntityByName(
        hashstring_entityname("Flying Text Message"), MatrixTranslation(m.m[3][0], m.m[3][1], m.m[3][2] - 0.001f), false);
    if (text) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%+lld", static_cast<long long>(change));
        text->SetText(buffer);
        text->SetTextColor(change > 0 ? kGreen : kRed);
        text->SetPausable(false);
    }
}

bool CAIShopWindow::OnMessage(const hashstring& buttonID)
{
    // While the window is hidden or fading out, every message goes to the base window.
    const WindowState state = GetState();
    if (state == Hidden || state == FadingOut) {
        return CAIWindow::OnMessage(buttonID);
    }
    const std::string& id = buttonID.str();
    // Both buttons close the panel. Ok runs `Sell` or `Buy` for the pending trade, then the trade
    // is cleared and the texts and price colours refreshed.
    if (id == "Shop\\Amount\\Ok" || id == "Shop\\Amount\\Cancel") {
        SetEntityShown(Child(kAmountPanel), false);
        if (id == "Shop\\Amount\\Ok") {
            if (m_iPendingTrade == InventoryPane) {
                Sell();
            } else if (m_iPendingTrade == ShopPane) {
                Buy();
            }
        }
        m_iPendingTrade = NoTrade;
        UpdateTexts();
        ColourShopPrices();
        return true;
    }
    static const std::string s_amountPrefix("Shop\\Amount\\");
    // The amount step buttons change `m_iAmount` within 0 to `m_iMaximumAmount`. The slider and
    // texts are refreshed only when the amount changed.
    if (const AmountStep step = AmountStepOf(id, s_amountPrefix); step != StepNone) {
        if (StepAmount(step, m_iAmount, m_iMaximumAmount)) {
            SyncAmountSlider(false);
            UpdateTexts();
        }
        return true;
    }
    // Closes the panel and asks for confirmation; the answer comes back as the "Shop\DiscardYes"
    // or "Shop\DiscardNo" message.
    if (id == "Windows\\Shop\\Discard") {
        SetEntityShown(Child(kAmountPanel), false);
        m_iPendingTrade = NoTrade;
        UpdateTexts();
        ColourShopPrices();
        SpawnMessageBoxYesNo(CLocalisation::Instance().TranslateString("ic_shopdisc"), "Shop\\DiscardYes",
                             "Shop\\DiscardNo", "", "", 1);
        return true;
    }
    // Undoes the bag, the story slots and the money to the last snapshot.
    if (id == "Shop\\DiscardYes") {
        SetEntityShown(Child(kAmountPanel), false);
        m_iPendingTrade = NoTrade;
        RestoreSnapshot();
        UpdateTexts();
        ColourShopPrices();
        FillPane(InventoryPane);
        return true;
    }
    return CAIWindow::OnMessage(buttonID);
}

// ---- the script functions ----

void DisableShopItems(const std::string& list)
{
    // Adds each piece not already listed, keeping the existing order; pieces may be cut at ';' or
    // ','. For example, "a;b" with "b,c" becomes "a;b;c". The shop slots take the change when
    // `ApplyDisabledItems` next runs, on ticks while a shop window fades in.
    std::vector<std::string> current = SplitList(BrokerString(kDisabledItemsPath.c_str()));
    for (const std::string& piece : SplitList(list)) {
        if (std::find(current.begin(), current.end(), piece) == current.end()) {
            current.push_back(piece);
        }
    }
    std::string joined;
    JoinStrings(joined, ';', current);
    CBroker::Instance().SetStringSubParameter(kDisabledItemsPath, joined);
}

// Removes every listed entry that matches one of the pieces. For example, "a;b;c" with "b" becomes
// "a;c".
void EnableShopItems(const std::string& list)
{
    const std::vector<std::string> pieces = SplitList(list);
    std::vector<std::string>       current = SplitList(BrokerString(kDisabledItemsPath.c_str()));
    current.erase(std::remove_if(current.begin(), current.end(),
                                 [&](const std::string& entry) {
                                     return std::find(pieces.begin(), pieces.end(), entry) != pieces.end();
                                 }),
                  current.end());
    std::string joined;
    JoinStrings(joined, ';', current);
    CBroker::Instance().SetStringSubParameter(kDisabledItemsPath, joined);
}

// An empty list splits into no items, so nothing stays disabled except collection items.
void EnableAllShopItems()
{
    CBroker::Instance().SetStringSubParameter(kDisabledItemsPath, "");
}
