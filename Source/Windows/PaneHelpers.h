#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Source/GameAssets/CGameAssets.h"
#include "engine/xml/hashstring.h"

class CBrokerPath;

class CEntity;

// What the windows with scrolling slot panes share (the inventory, the shop,
// the recipe lists, the tools shop): scrolling by a slider's percentage,
// clipping at two cut lines, icons refreshed only on a change of item, the
// icon that rides on the cursor during a drag, and the amount panels' steps.
// Each window keeps its own rules of which lines clip what.

// Halves away from zero, for numbers already known to fit.
int32_t RoundHalfAway(double value);
// A value scripts may have written: no number is 0, the rest is kept to
// `minimum`..`maximum` before it is made whole, so no cast is undefined.
int32_t ClampedWhole(float value, int32_t minimum, int32_t maximum);
// A scroll slider's percentage kept to 0..100 (no number is 0).
float ClampedPercent(float percent);

// 0 x, 1 y.
enum PaneAxis : int32_t
{
    AxisX = 0,
    AxisY = 1,
};

// The extent of the pane and its visible descendants along the axis.
float PaneExtent(const CEntity& pane, PaneAxis axis);
// True when an extent does not fit between the two cut lines.
bool PaneOverflows(float extent, float nearLine, float farLine);
// Puts the pane at `home` moved back by `percent` of its overflow (its
// extent less the band between the cut lines), on a whole unit; `scrolled`
// false leaves it at home. Recomputes the pane's global matrices when it or
// its parent moved.
void ScrollPane(CEntity& pane, PaneAxis axis, float home, bool scrolled, float extent, float nearLine,
                float farLine, float percent);

// Clip planes at two cut lines, given as offsets from the window's global
// position along the axis, for every entity of a subtree, depth first.
struct tCutLines
{
    PaneAxis eAxis = AxisY;
    float    fNear = 0.0f;   // top or left
    float    fFar  = 0.0f;   // bottom or right
    float    fWindowOrigin = 0.0f;   // the window entity's global x or y
    bool     bClipText = true;
    bool     bClipModels = true;
    // Entities named "ToolTip" keep their subtree unclipped.
    bool     bSkipToolTips = true;
};
void ApplyCutLines(CEntity& entity, const tCutLines& lines);

// "Slot1", "Slot2", ... made once per number (0 and below give "Slot0").
const std::string& SlotName(int32_t number);
// The same as an interned tag, for broker elements.
const hashstring& SlotTag(int32_t number);
// The slot number `id` names after `prefix` in plain decimal ("%s%i" with
// n >= 1), or 0 when it names none.
int32_t SlotNumberAfter(const std::string& id, const std::string& prefix);

// The item's icon entity (the identifier followed by " Icon"), made by name
// and appended as the last child of `parent`; null when the index has none.
CEntity* AppendItemIcon(CEntity& parent, const std::string& itemID);
// Deletes every child of the entity at once.
void RemoveChildrenNow(CEntity& entity);
// An "Icon Place" that shows `previousID` shows `itemID` afterwards: only a
// change deletes the old icon and makes the new one. True on a change.
bool RefreshIconPlace(CEntity& iconPlace, const std::string& previousID, const std::string& itemID);

// The dragged item's icon under two nested "DragNDrop Icon Holder" entities
// appended to the cursor entity, so it follows the cursor. Kept by entity
// identifier, so a cursor deleted under it leaves nothing dangling.
class CDragIcon
{
public:
    // Without a live cursor component nothing is made; each step stops at
    // the first entity that cannot be made.
    void Attach(const std::string& itemID);
    // The holders and the icon go at once.
    void Detach();
    // The outer holder, or null.
    CEntity* GetHolder() const;

private:
    int32_t m_iHolderID = -1;
};

// The amount panels' buttons: a step and the panel's one amount.
enum AmountStep : int32_t
{
    StepNone = 0,
    StepMinus,
    StepMin,
    StepPlus,
    StepMax,
};
// The step a button's last name part asks for ("Minus", "Min", "Plus",
// "Max"); StepNone for any other.
AmountStep AmountStepOf(const std::string& buttonID, const std::string& panelPrefix);
// Applies the step within 0..maximum; true when the amount changed.
bool StepAmount(AmountStep step, int32_t& amount, int32_t maximum);
// The catalogue's item of that id; null for an empty or unknown id.
const CGameAssets::tItem* FindCatalogueItem(const std::string& itemID);
// Shows or hides an entity (a panel, a frame) with its subtree at once;
// nothing for null.
void SetEntityShown(CEntity* entity, bool visible);

// An amount panel's slider value in the broker. To the broker: writes the
// amount. From it: reads the value, kept to 0..maximum before it is made
// whole (scripts write the broker too, so it may be no number or out of
// range); true when the amount changed.
bool SyncAmountSlider(const CBrokerPath& slider, bool fromBroker, int32_t& amount, int32_t maximum);
