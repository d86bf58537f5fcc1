/*
 * Runs the tools shop window: it reads the tool list and every level's price and texts from the
 * game assets into one offer per level, then shows offers in a grid of slots under a "Slots
 * Window" pane. Each tick the window reopens itself when hidden, lays out scrolling and cut lines,
 * and offers balloon hints. Buy and Undo buttons change a basket that holds at most one level per
 * tool. RefreshControls derives totals, budget and button states from the basket and the
 * inventory. ApplyBasket writes the levels and takes the money only when the total is covered.
 */
#include "Source/Windows/CAIToolsShopWindow.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Source/Dialogs/CAIMessageBox.h"
#include "Source/GameAssets/CGameAssets.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/Informers/MovieMode.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Trophys/CTrophysManager.h"
#include "Source/Windows/CAISlotsWindow.h"
#include "Source/Windows/PaneHelpers.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/sound/CMusicManager.h"
#include "engine/xml/enXml.h"

namespace {

const std::string kSlotsPane("Slots Window");
const std::string kAllTab("ToolsShop\\Bookmark\\All");
const std::string kTabPrefix("ToolsShop\\Bookmark\\");
const char* const kScrollPath = "Windows\\ToolsShop\\fScrollBar";
constexpr int32_t  kTabSlots = 4;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The tool identifiers of "sToolsList": one word of each piece between ';'
// and ','; a piece of blanks only ends the list.
std::vector<std::string> ReadToolsList(const std::string& list)
{
    std::vector<std::string> tools;
    size_t start = 0;
    // Runs once past the last separator so the tail after the final ';' or ',' is read too. An
    // empty list yields one empty piece and stops.
    while (start <= list.size()) {
        size_t cut = list.find_first_of(";,", start);
        if (cut == std::string::npos) {
            cut = list.size();
        }
        const std::string piece = list.substr(start, cut - start);
        start = cut + 1;
        if (piece.empty()) {
            continue;
        }
        std::istringstream words(piece);
        std::string        word;
        // Only the first word of a piece is kept, so "Hammer x" gives "Hammer".
        if (!(words >> word)) {
            break;
        }
        tools.push_back(word);
    }
    return tools;
}

void HideBalloonsWhenShown(std::initializer_list<eBaloon> indices)
{
    CBaloonHelpManager& balloons = CBaloonHelpManager::Instance();
    for (const eBaloon index : indices) {
        if (balloons.IsShown(index)) {
            balloons.HideShownBaloons(false);
            return;
        }
    }
}

}  // namespace

CAIToolsShopWindow::CAIToolsShopWindow(CEntity& owner)
    : CAIDialog(owner), CAIWindow(owner), tmLiveWindowInstance(this) {}

CAIToolsShopWindow::CAIToolsShopWindow(const enXml& element)
    : CAIDialog(element), CAIWindow(element), tmLiveWindowInstance(this)
{
    element.GetFloatSubParameter(hashstring("fTopSlotsCutLine"), m_fTopSlotsCutLine);
    element.GetFloatSubParameter(hashstring("fBottomSlotsCutLine"), m_fBottomSlotsCutLine);
    element.GetDwordSubParameter(hashstring("dwDisableColor"), m_dwDisableColor);
    WarnUnlessAutoDestroyed("CAIToolsShopWindow");
    std::string list;
    element.GetStringSubParameter(hashstring("sToolsList"), list);
    // Each level of a tool becomes its own offer in list order. Tool "Saw" with three levels gives
    // "Saw Level1" to "Saw Level3", and each offer's control IDs are built from that name.
    for (const std::string& id : ReadToolsList(list)) {
        const hashstring              toolID(id);
        const CGameAssets::tTool*     tool = CGameAssets::Instance().FindTool(toolID);
        if (!tool) {
            CDebugLog::Instance().Log("CAIToolsShopWindow: Unknown ToolID met: \"%s\"", id.c_str());
            continue;
        }
        if (tool->levels.empty()) {
            CDebugLog::Instance().Log("CAIToolsShopWindow: Tool \"%s\" does not have levels.", id.c_str());
            continue;
        }
        for (size_t i = 0; i < tool->levels.size(); ++i) {
            const CGameAssets::tToolLevel& level = tool->levels[i];
            tToolOffer offer;
            offer.iLevel            = int32_t(i + 1);
            offer.sName             = id + " Level" + std::to_string(offer.iLevel);
            offer.sTool             = toolID;
            offer.sDisplayName      = level.sName;
            offer.sShortDescription = level.sShortDescription;
            offer.sFullDescription  = level.sFullDescription;
            offer.iCost             = level.iCost;
            offer.sBuyButtonID      = hashstring("ToolsShop\\Buttons\\Buy\\" + offer.sName);
            offer.sUndoButtonID     = hashstring("ToolsShop\\Buttons\\Undo\\" + offer.sName);
            offer.sInfoButtonID     = hashstring("ToolsShop\\Buttons\\Info\\" + offer.sName);
            offer.sNoteID           = hashstring("ToolsShop\\Statics\\Note\\" + offer.sName);
            offer.sCostLayerID      = hashstring("ToolsShop\\Statics\\CostLayer\\" + offer.sName);
            offer.sCostTextID       = hashstring("ToolsShop\\Statics\\CostStatic\\" + offer.sName);
            m_offers.push_back(std::move(offer));
        }
        // Keeps m_tools free of duplicates when a tool is listed twice; its offers are still added
        // again.
        if (std::find(m_tools.begin(), m_tools.end(), toolID) == m_tools.end()) {
            m_tools.push_back(toolID);
        }
    }
}

CAIToolsShopWindow::~CAIToolsShopWindow() = default;

CEntity* CAIToolsShopWindow::SlotsPane() const
{
    const CEntity* owner = GetOwner();
    return owner ? owner->GetChildByName(kSlotsPane) : nullptr;
}

int32_t CAIToolsShopWindow::OwnedLevel(const hashstring& tool)
{
    return CInventoryManager::Instance().GetToolLevel(tool.str(), true);
}

int32_t CAIToolsShopWindow::AvailableLevel(const hashstring& tool)
{
    return CInventoryManager::Instance().GetToolLevelAvailable(tool.str());
}

// Searches the offers linearly, so it only knows levels of listed tools. The level-0 case lets an
// owned level of 0 price as nothing.
int64_t CAIToolsShopWindow::CostOf(const hashstring& tool, int32_t level) const
{
    if (level <= 0) {
        return 0;
    }
    for (const tToolOffer& offer : m_offers) {
        if (offer.sTool == tool && offer.iLevel == level) {
            return offer.iCost;
        }
    }
    return 0;
}

// ---- the tick ----

void CAIToolsShopWindow::Tick()
{
    // The pane's local translation is captured once on the first tick and becomes the base that
    // ApplyScroll offsets from. UpdateContents refuses to fill slots until this has happened.
    if (m_bOriginPending) {
        m_bOriginPending = false;
        if (const CEntity* pane = SlotsPane()) {
            const CMatrix& m = pane->GetMatrix();
            m_p3SlotsOrigin  = CVector3(m.m[3][0], m.m[3][1], m.m[3][2]);
        }
    }
    CAIWindow::Tick();
    // Reopens the window whenever it is hidden, except during movie mode.
    if (GetState() == Hidden && !IsMovieModeOn()) {
        Open();
    }
    // Nothing of a hidden window is drawn: its slots are laid out again on
    // the tick it shows.
    if (GetState() == Hidden) {
        return;
    }
    if (const CEntity* pane = SlotsPane()) {
        // The scroll bar is needed only with more than four slots and a pane taller than the space
        // between the cut lines.
        m_bScrollBarShown = m_iSlotCount > kTabSlots &&
                            PaneOverflows(PaneExtent(*pane, AxisY), m_fTopSlotsCutLine, m_fBottomSlotsCutLine);
    }
    CAIDialog::SetControlVisible(hashstring("Windows\\ToolsShop\\ScrollBar"), m_bScrollBarShown);
    ApplyScroll();
    if (CEntity* pane = SlotsPane()) {
        tCutLines lines;
        lines.eAxis         = AxisY;
        lines.fNear         = m_fTopSlotsCutLine;
        lines.fFar          = m_fBottomSlotsCutLine;
        // The cut lines are relative to the window, so the window's global Y is passed as their
        // origin.
        lines.fWindowOrigin = GetOwner()->GetGlobalMatrix().m[3][1];
        ApplyCutLines(*pane, lines);
    }
    if (GetState() == FadingIn || GetState() == Shown) {
        UpdateBalloonHints();
    }
}

void CAIToolsShopWindow::ApplyScroll()
{
    CEntity* pane = SlotsPane();
    if (!pane) {
        return;
    }
    float percent = 0.0f;
    // The scroll bar writes its position into the broker path; 0 is used when nothing is stored.
    CBroker::Instance().GetFloatSubParameter(kScrollPath, percent);
    ScrollPane(*pane, AxisY, m_p3SlotsOrigin.y, m_bScrollBarShown, PaneExtent(*pane, AxisY), m_fTopSlotsCutLine,
               m_fBottomSlotsCutLine, percent);
}

void CAIToolsShopWindow::ResetScroll()
{
    CBroker::Instance().SetFloatSubParameter(kScrollPath, 0.0f);
}

// ---- the slots ----

void CAIToolsShopWindow::UpdateContents()
{
    if (m_bOriginPending) {
        return;
    }
    FillSlots();
    RefreshControls();
    if (CEntity* owner = GetOwner()) {
        owner->UpdateGlobalVisibility();
    }
}

void CAIToolsShopWindow::FillSlots()
{
    // A single-tool tab always builds four slots. The All tab builds one per offer above the owned
    // level and within the available level, at least four. For example, six such offers give six
    // slots and two give four.
    int32_t count = kTabSlots;
    if (m_sBookmark.empty()) {
        int32_t offered = 0;
        for (const tToolOffer& offer : m_offers) {
            // The bool adds 1 for each offer that passes both bounds.
            offered += offer.iLevel > OwnedLevel(offer.sTool) && offer.iLevel <= AvailableLevel(offer.sTool);
        }
        count = std::max(offered, kTabSlots);
    }
    CEntity* pane = SlotsPane();
    if (pane) {
        if (auto* slots = dynamic_cast<CAISlotsWindow*>(pane->GetLifeTimeAI())) {
            slots->BuildSlots(count, true);
        }
        m_iSlotCount = count;
        pane->UpdateGlobalMatrix(true);
    }
    CLocalisation& localisation = CLocalisation::Instance();
    static const std::string s_icon("Icon Place"), s_name("Name"), s_short("Short Description");
    int32_t k = 1;
    for (tToolOffer& offer : m_offers) {
        offer.bShown = false;
        // The All tab skips owned levels. A tool tab skips only other tools, so that tool's owned
        // levels stay in the grid with their "have" note.
        if (!m_sBookmark.empty() ? offer.sTool.str() != m_sBookmark : OwnedLevel(offer.sTool) >= offer.iLevel) {
            continue;
        }
        CEntity* slot = pane ? pane->GetChildByName(SlotName(k)) : nullptr;
        // Slot k is taken only by offers that get shown, so slot numbers follow the order of shown
        // offers. UpdateBalloonHints counts the same way. Once an offer finds no slot, the ones
        // after it find none either.
        if (offer.iLevel > AvailableLevel(offer.sTool) || !slot) {
            continue;
        }
        if (CEntity* place = slot->GetChildByName(s_icon)) {
            if (CEntity* icon = gaEntityManager::Instance().CreateEntityByName(
                    hashstring_entityname(offer.sName + " Icon"))) {
                // Detaches the created icon from any parent it came with before it joins the
                // slot's icon place.
                if (icon->GetParent()) {
                    icon->GetParent()->RemoveChild(icon);
                }
                place->AddChild(icon);
                icon->UpdateGlobalMatrix(true);
            }
        }
        if (CEntity* name = slot->GetChildByName(s_name)) {
            name->SetText(localisation.TranslateString(offer.sDisplayName));
        }
        if (CEntity* text = slot->GetChildByName(s_short)) {
            text->SetText(localisation.TranslateString(offer.sShortDescription));
        }
        const struct { const char* child; const hashstring* id; } controls[] = {
            {"Buy Button", &offer.sBuyButtonID}, {"Undo Button", &offer.sUndoButtonID},
            {"Note", &offer.sNoteID},            {"Info Button", &offer.sInfoButtonID},
            {"Cost", &offer.sCostLayerID},
        };
        for (const auto& control : controls) {
            // Binds each slot child to this offer's control ID so RefreshControls and OnMessage
            // can address it.
            SetEntityControlID(slot->GetChildByName(control.child), control.id->str());
        }
        if (CEntity* cost = slot->GetChildByName("Cost")) {
            SetEntityControlID(cost->GetChildByName("Cost Static"), offer.sCostTextID.str());
        }
        offer.bShown = true;
        ++k;
    }
}

// The highest level of this tool that is in the basket and above the owned one, or the owned
// level. Because the Buy handler keeps one entry per tool, this is that entry's level when it is
// higher.
int32_t CAIToolsShopWindow::GetBasketLevel(const hashstring& tool) const
{
    int32_t level = OwnedLevel(tool);
    for (const tToolOffer& offer : m_offers) {
        if (offer.sTool == tool && offer.iLevel > level &&
            std::find(m_basket.begin(), m_basket.end(), offer.sName) != m_basket.end()) {
            level = offer.iLevel;
        }
    }
    return level;
}

// Sums, over each tool, the price of its basket level less the price of its owned level. For
// example, owning level 1 at 100 with level 3 at 400 in the basket adds 300.
int64_t CAIToolsShopWindow::GetBasketTotal() const
{
    int64_t total = 0;
    for (const hashstring& tool : m_tools) {
        const int32_t basket = GetBasketLevel(tool);
        const int32_t owned  = OwnedLevel(tool);
        if (basket != owned) {
            total += CostOf(tool, basket) - CostOf(tool, owned);
        }
    }
    return total;
}

void CAIToolsShopWindow::RemoveToolFromBasket(const hashstring& tool)
{
    // Any shop hint balloon still showing is hidden first, since the basket it points at is about
    // to change.
    HideBalloonsWhenShown(
        {BALOON_TOOLS_SHOP_NO_MONEY, BALOON_TOOLS_SHOP_BUY_BUTTON, BALOON_TOOLS_SHOP_CANCEL_BUY_BUTTON});
    // Drops every basket entry whose offer belongs to this tool.
    m_basket.erase(std::remove_if(m_basket.begin(), m_basket.end(),
                                  [&](const std::string& name) {
                                      return std::any_of(m_offers.begin(), m_offers.end(), [&](const tToolOffer& o) {
                                          return o.sTool == tool && o.sName == name;
                                      });
                                  }),
                   m_basket.end());
}

void CAIToolsShopWindow::RefreshControls()
{
    // Hidden windows keep their controls as they are; OnShow refreshes after the state changes.
    if (GetState() == Hidden) {
        return;
    }
    // The All tab is enabled only while a tool tab is active, and each tool tab is disabled while
    // it is the active one.
    CAIDialog::EnableControl(hashstring(kAllTab), !m_sBookmark.empty());
    for (const hashstring& tool : m_tools) {
        const hashstring tab(kTabPrefix + tool.str());
        CAIDialog::EnableControl(tab, tool.str() != m_sBookmark);
        // A tool that has no available level shows its "Gray" tab instead of the live one.
        const bool offered = AvailableLevel(tool) > 0;
        CAIDialog::SetControlVisible(tab, offered);
        CAIDialog::SetControlVisible(hashstring(kTabPrefix + tool.str() + "Gray"), !offered);
    }
    const int64_t total  = GetBasketTotal();
    // The budget is the money left after the whole basket. Each price below is checked against it,
    // so buying one more level must fit on top of what is already chosen.
    const int64_t budget = int64_t(CInventoryManager::Instance().GetMoneyAmount()) - total;
    CAIDialog::SetControlText(hashstring("Windows\\ToolsShop\\Total"), std::to_string(total));
    CAIDialog::SetControlText(hashstring("Windows\\ToolsShop\\Budget"), std::to_string(budget));
    CLocalisation& localisation = CLocalisation::Instance();
    for (const tToolOffer& offer : m_offers) {
        if (!offer.bShown) {
            continue;
        }
        const int32_t level  = offer.iLevel;
        const int32_t basket = GetBasketLevel(offer.sTool);
        const int32_t owned  = OwnedLevel(offer.sTool);
        CAIDialog::SetControlVisible(offer.sBuyButtonID, basket < level);
        // Undo is shown only on the slot of the level now in the basket, and only when that level
        // is above the owned one.
        CAIDialog::SetControlVisible(offer.sUndoButtonID, owned < basket && basket == level);
        CAIDialog::SetControlVisible(offer.sInfoButtonID, true);
        CAIDialog::SetControlText(offer.sNoteID, basket > level    ? localisation.Translate("ic_havebettertool")
                                                 : basket == level ? localisation.Translate("ic_havetool")
                                                                   : "");
        CAIDialog::SetControlVisible(offer.sCostLayerID, basket < level);
        bool unaffordable = false;
        if (basket < level) {
            // The price of stepping from the basket level to this one. With basket level 1 at 100
            // and this level at 400, the cost shows 300, and Buy is disabled when the budget is
            // below 300.
            const int64_t price = offer.iCost - CostOf(offer.sTool, basket);
            CAIDialog::SetControlText(offer.sCostTextID, std::to_string(price));
            unaffordable = budget < price;
        }
        CAIDialog::EnableControl(offer.sBuyButtonID, !unaffordable);
        const uint32_t colour = unaffordable ? m_dwDisableColor : kWhite;
        CAIDialog::SetControlColor(offer.sBuyButtonID, colour, true);
        CAIDialog::SetControlColor(offer.sCostLayerID, colour, true);
    }
}

bool CAIToolsShopWindow::ApplyBasket()
{
    const int64_t total = GetBasketTotal();
    CInventoryManager& inventory = CInventoryManager::Instance();
    // The buttons keep to the budget when pressed, but the money may have
    // changed since: never below 0.
    if (total > inventory.GetMoneyAmount()) {
        CMusicManager::Instance().PlaySoundByName("error");
        SpawnMessageBox(CLocalisation::Instance().TranslateString("ic_nomoney"), "", "", 1);
        return false;
    }
    for (const std::string& name : m_basket) {
        const auto offer = std::find_if(m_offers.begin(), m_offers.end(),
                                        [&](const tToolOffer& o) { return o.sName == name; });
        if (offer == m_offers.end()) {
            continue;
        }
        const std::string& tool = offer->sTool.str();
        if (!inventory.IsToolAvailable(tool)) {
            CDebugLog::Instance().Log("Upgrading unavailable tool! (%s)", tool.c_str());
            inventory.AddTool(tool, false, true);
        }
        // Levels are set in basket order, each entry naming one offer.
        inventory.SetToolLevel(tool, offer->iLevel, true);
    }
    // Pays the basket total computed at the start; the cast narrows it to int32_t.
    inventory.AddMoney(int32_t(-total));
    CTrophysManager::Instance().CheckAllUpgradesTrophy();
    return true;
}

void CAIToolsShopWindow::UpdateBalloonHints()
{
    CBaloonHelpManager& balloons = CBaloonHelpManager::Instance();
    // Hints are considered only when no balloon is up, on ticks 5, 20, 35 and so on.
    if (balloons.IsAnyShown() || GetTickCounter() % 15 != 5) {
        return;
    }
    auto usable = [](const hashstring& id) {
        return CAIDialog::IsControlVisible(id, false) && CAIDialog::IsControlEnabled(id);
    };
    // firstBuy and firstUndo hold the 1-based slot number of the first usable button, with 0
    // meaning none, matching the slot numbering of FillSlots.
    int32_t firstBuy = 0, firstUndo = 0, k = 0;
    for (const tToolOffer& offer : m_offers) {
        if (!offer.bShown) {
            continue;
        }
        ++k;
        if (!firstBuy && usable(offer.sBuyButtonID)) {
            firstBuy = k;
        }
        if (!firstUndo && usable(offer.sUndoButtonID)) {
            firstUndo = k;
        }
    }
    CEntity* pane = SlotsPane();
    // With neither Buy nor Undo usable, the no-money balloon is put on the window itself.
    if (balloons.CanSpawn(BALOON_TOOLS_SHOP_NO_MONEY) && !firstBuy && !firstUndo) {
        balloons.SpawnBaloonOnEntity(BALOON_TOOLS_SHOP_NO_MONEY, GetOwner());
        return;
    }
    for (const auto& hint : {std::make_pair(BALOON_TOOLS_SHOP_BUY_BUTTON, firstBuy),
                             std::make_pair(BALOON_TOOLS_SHOP_CANCEL_BUY_BUTTON, firstUndo)}) {
        // The first of the two hints that may spawn ends the check, even when its slot is missing;
        // the tab hint is reached only when neither may spawn.
        if (balloons.CanSpawn(hint.first)) {
            CEntity* slot = pane && hint.second ? pane->GetChildByName(SlotName(hint.second)) : nullptr;
            if (slot) {
                balloons.SpawnBaloonOnEntity(hint.first, slot);
                balloons.MarkDone(BALOON_TOOLS_SHOP_NO_MONEY);
            }
            return;
        }
    }
    if (balloons.CanSpawn(BALOON_TOOLS_SHOP_TAB_BUTTON)) {
        balloons.SpawnBaloonOnEntity(BALOON_TOOLS_SHOP_TAB_BUTTON, GetOwner());
        balloons.MarkDone(BALOON_TOOLS_SHOP_NO_MONEY);
    }
}

void CAIToolsShopWindow::OnShow()
{
    CAIWindow::OnShow();
    // Each showing starts on the All tab with an empty basket and the scroll at the top.
    m_sBookmark.clear();
    m_basket.clear();
    ResetScroll();
    UpdateContents();
    RefreshControls();
    CBaloonHelpManager::Instance().HideShownBaloons(false);
}

std::string CAIToolsShopWindow::GetToolTipText(const hashstring& controlID) const
{
    for (const tToolOffer& offer : m_offers) {
        // Only Info buttons have a tip: the level's full description.
        if (offer.sInfoButtonID == controlID) {
            return CLocalisation::Instance().TranslateString(offer.sFullDescription);
        }
    }
    return std::string();
}

bool CAIToolsShopWindow::OnMessage(const hashstring& buttonID)
{
    const WindowState state = GetState();
    // A closed or closing window handles no shop buttons.
    if (state == Hidden || state == FadingOut) {
        return CAIWindow::OnMessage(buttonID);
    }
    const std::string& id = buttonID.str();
    const bool allTab = id == kAllTab;
    const auto tab    = std::find_if(m_tools.begin(), m_tools.end(),
                                     [&](const hashstring& tool) { return id == kTabPrefix + tool.str(); });
    if (allTab || tab != m_tools.end()) {
        // An empty bookmark means the All tab.
        m_sBookmark = allTab ? std::string() : tab->str();
        ResetScroll();
        UpdateContents();
        RefreshControls();
        HideBalloonsWhenShown({BALOON_TOOLS_SHOP_TAB_BUTTON});
        return true;
    }
    for (const tToolOffer& offer : m_offers) {
        if (buttonID == offer.sBuyButtonID) {
            // Buy replaces whatever level of this tool was in the basket with this one.
            RemoveToolFromBasket(offer.sTool);
            m_basket.push_back(offer.sName);
            RefreshControls();
            return true;
        }
        if (buttonID == offer.sUndoButtonID) {
            // Undo clears the tool from the basket, which brings it back to the owned level.
            RemoveToolFromBasket(offer.sTool);
            RefreshControls();
            return true;
        }
    }
    if (id == "ToolsShop\\ApplyNClose") {
        // A failed apply keeps the window open with its basket.
        if (ApplyBasket()) {
            Close();
            CMusicManager::Instance().PlaySoundByName(GetHideSound());
        }
        return true;
    }
    if (id == "ToolsShop\\DiscardNClose") {
        Close();
        CMusicManager::Instance().PlaySoundByName(GetHideSound());
        return true;
    }
    if (id == "ToolsShop\\CancelClose") {
        return true;
    }
    // Closing with a basket asks first. The box's answers come back here as ApplyNClose,
    // DiscardNClose or CancelClose, and CancelClose is swallowed above.
    if (!m_basket.empty() && !buttonID.empty() && (buttonID == GetShowHideBtnID() || buttonID == GetCloseBtnID())) {
        SpawnMessageBoxYesNo(CLocalisation::Instance().Translate("ic_buytool"), "ToolsShop\\ApplyNClose",
                             "ToolsShop\\DiscardNClose", "ToolsShop\\CancelClose", "ToolsShop\\CancelClose", 1);
        return true;
    }
    return CAIWindow::OnMessage(buttonID);
}
