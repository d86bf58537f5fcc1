/*
 * Provides helpers for the windows' scrolling panes, slots and amount controls. Scrolling measures
 * a pane's subtree, moves the pane by a clamped percentage of its overflow from a home position,
 * and updates matrices only when something moved. ApplyCutLines then clips text and models across
 * the subtree to the visible span. Slot names and tags are cached by number, and slot numbers are
 * parsed back out of identifiers. Item icons, the drag icon that follows the cursor, and amount
 * stepping and slider sync with the broker complete the set.
 */
#include "Source/Windows/PaneHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Source/Windows/WindowHelpers.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/frontend/CAIMouseAbs.h"
#include "engine/model/CModel.h"

int32_t RoundHalfAway(double value)
{
    // std::round rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int32_t>(std::round(value));
}

int32_t ClampedWhole(float value, int32_t minimum, int32_t maximum)
{
    // An inverted range collapses to its minimum.
    if (maximum < minimum) {
        maximum = minimum;
    }
    // NaN counts as 0. The comparisons are made in double, so infinities and huge floats clamp
    // instead of reaching the cast; for example, 7.6 in [0, 5] rounds to 8 and returns 5.
    const double rounded = std::isnan(value) ? 0.0 : std::round(double(value));
    if (rounded <= double(minimum)) {
        return minimum;
    }
    if (rounded >= double(maximum)) {
        return maximum;
    }
    return static_cast<int32_t>(rounded);
}

float ClampedPercent(float percent)
{
    // NaN and negative values give 0, and anything above 100 gives 100.
    if (std::isnan(percent) || percent < 0.0f) {
        return 0.0f;
    }
    return percent > 100.0f ? 100.0f : percent;
}

float PaneExtent(const CEntity& pane, PaneAxis axis)
{
    // Measures the whole subtree, so every child counts toward the extent.
    const CBox box = pane.CalcSubtreeBoundingBox(false);
    return axis == AxisX ? box.vMax.x - box.vMin.x : box.vMax.y - box.vMin.y;
}

bool PaneOverflows(float extent, float nearLine, float farLine)
{
    // The pane overflows when its content is longer than the gap between the lines, whichever line
    // is larger.
    return std::fabs(farLine - nearLine) < extent;
}

void ScrollPane(CEntity& pane, PaneAxis axis, float home, bool scrolled, float extent, float nearLine,
                float farLine, float percent)
{
    // A reference into the translation row: column 0 for x, column 1 for y.
    float&      place  = pane.Matrix().m[3][axis == AxisX ? 0 : 1];
    const float before = place;
    // Reset to home on every call, so an unscrolled pane always sits at home.
    place              = home;
    if (scrolled) {
        const double overflow = std::fabs(double(extent)) - std::fabs(double(farLine) - nearLine);
        const double moved    = double(home) - overflow * double(ClampedPercent(percent)) * 0.01;
        // A box of no number or beyond every screen leaves the pane at home.
        place = std::isfinite(moved) && std::fabs(moved) < 1e9 ? float(std::round(moved)) : home;
    }
    // The subtree is walked again only when the pane or what carries it
    // moved: the panes tick every frame, and so would every slot's matrix.
    const CMatrix global = pane.GetGlobalMatrix();
    pane.UpdateGlobalMatrix(false);
    // Compares the raw bytes of the whole global matrix taken before the update.
    if (place != before || std::memcmp(&global, &pane.GetGlobalMatrix(), sizeof(CMatrix)) != 0) {
        pane.UpdateGlobalMatrix(true);
    }
}

void ApplyCutLines(CEntity& entity, const tCutLines& lines)
{
    static const std::string s_toolTip("ToolTip");
    // An entity named "ToolTip" is skipped together with its whole subtree.
    if (lines.bSkipToolTips && entity.GetName() == s_toolTip) {
        return;
    }
    const int   column = lines.eAxis == AxisX ? 0 : 1;
    // Turns window-space lines into the entity's own space. For example, near 10, far 110, origin
    // 0 and an entity at 40 give cuts of -30 and 70.
    const float offset = lines.fWindowOrigin - entity.GetGlobalMatrix().m[3][column];
    const float nearCut = lines.fNear + offset;
    const float farCut  = lines.fFar + offset;
    if (lines.bClipText && entity.IsTextLabel()) {
        entity.ClearTextClipPlanes();
        if (lines.eAxis == AxisY) {
            // Two opposite planes, one at each cut, keep only the span between them.
            entity.AddTextClipPlane(CPlane{0.0f, 1.0f, 0.0f, -nearCut});
            entity.AddTextClipPlane(CPlane{0.0f, -1.0f, 0.0f, farCut});
        } else {
            entity.AddTextClipPlane(CPlane{1.0f, 0.0f, 0.0f, -nearCut});
            entity.AddTextClipPlane(CPlane{-1.0f, 0.0f, 0.0f, farCut});
        }
    }
    if (CModel* model = lines.bClipModels ? entity.GetModel() : nullptr) {
        // The window models lie in their x-z plane: the screen's y is their
        // negative z.
        model->ClearClipPlanes();
        if (lines.eAxis == AxisY) {
            // The same pair as for text, turned onto the model's z axis with its sign flipped.
            model->AddClipPlane(CPlane{0.0f, 0.0f, -1.0f, -nearCut});
            model->AddClipPlane(CPlane{0.0f, 0.0f, 1.0f, farCut});
        } else {
            model->AddClipPlane(CPlane{1.0f, 0.0f, 0.0f, -nearCut});
            model->AddClipPlane(CPlane{-1.0f, 0.0f, 0.0f, farCut});
        }
    }
    // Recurses into every descendant with the same lines.
    for (CEntity* child = entity.GetFirstChild(); child; child = child->GetNext()) {
        ApplyCutLines(*child, lines);
    }
}

const std::string& SlotName(int32_t number)
{
    static std::vector<std::string> s_names;
    // Negative numbers use index 0. Names are built once on demand: 3 gives "Slot3", after "Slot0"
    // to "Slot2" have been filled in.
    const size_t index = number > 0 ? size_t(number) : 0;
    while (s_names.size() <= index) {
        s_names.push_back("Slot" + std::to_string(s_names.size()));
    }
    return s_names[index];
}

const hashstring& SlotTag(int32_t number)
{
    static std::vector<hashstring> s_tags;
    const size_t index = number > 0 ? size_t(number) : 0;
    while (s_tags.size() <= index) {
        // Each tag is built from the cached name at the same index.
        s_tags.emplace_back(SlotName(int32_t(s_tags.size())));
    }
    return s_tags[index];
}

int32_t SlotNumberAfter(const std::string& id, const std::string& prefix)
{
    // A result of 0 means no number. With prefix "Slot", "Slot12" gives 12, while "Slot", "Slot07"
    // and "Slot1a" all give 0.
    if (id.size() <= prefix.size() || id.compare(0, prefix.size(), prefix) != 0 || id[prefix.size()] == '0') {
        return 0;
    }
    int64_t number = 0;
    for (size_t i = prefix.size(); i < id.size(); ++i) {
        const char c = id[i];
        // The bound is checked before each new digit, so the largest possible result, 1000000009,
        // still fits in int32.
        if (c < '0' || c > '9' || number > 100000000) {
            return 0;
        }
        number = number * 10 + (c - '0');
    }
    return int32_t(number);
}

namespace {

void AppendUnlinked(CEntity& parent, CEntity& child)
{
    // Detaches the child from its earlier parent first, so it has only one parent.
    if (CEntity* old = child.GetParent()) {
        old->RemoveChild(&child);
    }
    parent.AddChild(&child);
}

CEntity* CreateByName(const std::string& name)
{
    return gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(name));
}

}  // namespace

CEntity* AppendItemIcon(CEntity& parent, const std::string& itemID)
{
    // The icon's entity name is the item identifier plus " Icon"; the result is null when no such
    // entity can be made.
    CEntity* icon = CreateByName(itemID + " Icon");
    if (icon) {
        AppendUnlinked(parent, *icon);
    }
    return icon;
}

void RemoveChildrenNow(CEntity& entity)
{
    // Repeats until the entity has no first child left.
    while (CEntity* child = entity.GetFirstChild()) {
        RemoveEntityNow(child);
    }
}

bool RefreshIconPlace(CEntity& iconPlace, const std::string& previousID, const std::string& itemID)
{
    // The same item leaves the place untouched and returns false; an empty item only clears the
    // place.
    if (itemID == previousID) {
        return false;
    }
    RemoveChildrenNow(iconPlace);
    if (!itemID.empty()) {
        AppendItemIcon(iconPlace, itemID);
        // Placed now: the pane's matrices are not walked again while it
        // stands still.
        iconPlace.UpdateGlobalMatrix(true);
    }
    return true;
}

void CDragIcon::Attach(const std::string& itemID)
{
    // Any earlier drag icon is removed first.
    Detach();
    const CAIMouseAbs* cursor = CAIMouseAbs::GetLiveInstance();
    CEntity* cursorEntity = cursor ? cursor->GetOwner() : nullptr;
    if (!cursorEntity) {
        return;
    }
    static const std::string s_holder("DragNDrop Icon Holder");
    // Two holders with the same entity name are nested: the inner one carries the icon and the
    // outer one is attached to the cursor.
    CEntity* outer = CreateByName(s_holder);
    if (!outer) {
        return;
    }
    // Kept from here on, so that a failure below still takes it away.
    m_iHolderID = outer->GetID();
    if (CEntity* inner = CreateByName(s_holder)) {
        AppendUnlinked(*outer, *inner);
        if (AppendItemIcon(*inner, itemID)) {
            // The outer holder joins the cursor only once the icon exists; otherwise it stays
            // detached and Detach takes it away.
            AppendUnlinked(*cursorEntity, *outer);
            cursorEntity->UpdateGlobalMatrix(true);
            cursorEntity->UpdateGlobalVisibility();
        }
    }
}

CEntity* CDragIcon::GetHolder() const
{
    // An identifier of -1 means no holder.
    if (m_iHolderID < 0) {
        return nullptr;
    }
    CEntity* holder = gaEntityManager::Instance().GetEntityByID(m_iHolderID);
    // A holder that has been killed counts as gone.
    return holder && !holder->IsKilled() ? holder : nullptr;
}

void CDragIcon::Detach()
{
    RemoveEntityNow(GetHolder());
    // Cleared after removal, so a second Detach finds no holder.
    m_iHolderID = -1;
}

AmountStep AmountStepOf(const std::string& buttonID, const std::string& panelPrefix)
{
    // The prefix must be followed by at least one character.
    if (buttonID.size() <= panelPrefix.size() || buttonID.compare(0, panelPrefix.size(), panelPrefix) != 0) {
        return StepNone;
    }
    const char* rest = buttonID.c_str() + panelPrefix.size();
    static const struct { const char* sName; AmountStep eStep; } s_steps[] = {
        {"Minus", StepMinus}, {"Min", StepMin}, {"Plus", StepPlus}, {"Max", StepMax}};
    for (const auto& step : s_steps) {
        // The rest must match exactly, so "Min" and "Minus" stay apart: with prefix "Amount",
        // "AmountMinus" gives StepMinus and "AmountMinx" gives StepNone.
        if (std::string(rest) == step.sName) {
            return step.eStep;
        }
    }
    return StepNone;
}

bool StepAmount(AmountStep step, int32_t& amount, int32_t maximum)
{
    // Returns whether the amount changed. A negative amount is left alone by Minus and Min, and an
    // amount at or above the maximum is left alone by Plus and Max; for example, 5 with a maximum
    // of 5 returns false.
    const int32_t before = amount;
    switch (step) {
    case StepMinus:
        if (amount > 0) {
            --amount;
        }
        break;
    case StepMin:
        if (amount > 0) {
            amount = 0;
        }
        break;
    case StepPlus:
        if (amount < maximum) {
            ++amount;
        }
        break;
    case StepMax:
        if (amount < maximum) {
            amount = maximum;
        }
        break;
    case StepNone:
        break;
    }
    return amount != before;
}

bool SyncAmountSlider(const CBrokerPath& slider, bool fromBroker, int32_t& amount, int32_t maximum)
{
    CBroker& broker = CBroker::Instance();
    if (!fromBroker) {
        // Writing to the broker returns the broker's success and never changes amount.
        return broker.SetFloatSubParameter(slider, float(amount));
    }
    float value = 0.0f;
    if (!broker.GetFloatSubParameter(slider, value)) {
        return false;
    }
    // The slider's value is rounded and clamped to [0, max(maximum, 0)], so 3.6 with a maximum of
    // 3 gives 3.
    const int32_t whole   = ClampedWhole(value, 0, std::max(maximum, 0));
    const bool    changed = whole != amount;
    amount                = whole;
    return changed;
}

const CGameAssets::tItem* FindCatalogueItem(const std::string& itemID)
{
    // An empty identifier returns null without a lookup.
    return itemID.empty() ? nullptr : CGameAssets::Instance().FindItem(hashstring(itemID));
}

void SetEntityShown(CEntity* entity, bool visible)
{
    // A null entity is ignored.
    if (entity) {
        entity->SetVisible(visible);
        entity->UpdateGlobalVisibility();
    }
}
