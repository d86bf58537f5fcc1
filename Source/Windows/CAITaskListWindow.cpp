/*
 * Fills the task list window's slots from the broker's "Game\Tasks" branch and provides the static
 * slot filling that the task bar reuses for its single slot. On its first tick the window has the
 * "Slots Window" pane build the slots, updates matrices and fills them. After that it refills on
 * the first tick shown and once per second. FillTaskSlot sets the giver's button, the name and the
 * text, applies up to five item records from FillItemRecords, and sets the info tooltip. The
 * held/needed colours are class statics: each constructor resets them and the XML constructor then
 * reads its own, so the last window made sets them for both list and bar.
 */
#include "Source/Windows/CAITaskListWindow.h"

#include <cstdio>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Windows/CAISlotsWindow.h"
#include "Source/Windows/PaneHelpers.h"
#include "engine/app/GameFrame.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CAIToolTipManager.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/xml/enXml.h"

namespace {

constexpr uint32_t kDefaultEnoughColor    = 0xFF00FF00u;
constexpr uint32_t kDefaultNotEnoughColor = 0xFF000000u;

// Counts the window's ticks for the whole program; unsigned, so it wraps
// instead of overflowing.
uint32_t s_uRefreshCounter = 0;

const std::string kSlotsPane("Slots Window");
const std::string kIconPlace("Icon Place");
const std::string kRedFrame("Red Frame");
const std::string kGreenFrame("Green Frame");

struct tKeys
{
    hashstring sType{"sType"};
    hashstring sOverrideText{"sOverrideText"};
    hashstring bCompleted{"bCompleted"};
    hashstring sTaskFullInfo{"sTaskFullInfo"};
    hashstring ItemsList{"ItemsList"};
    hashstring sName{"sName"};
    hashstring iAmount{"iAmount"};
    hashstring sContactNPC{"sContactNPC"};
    hashstring sTriggerID{"sTriggerID"};
};
// Built once, on the first call, and shared by every fill.
const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

// "Item Btn 1" .. "Item Btn 5", made once.
const std::string& ItemButtonName(int32_t number)
{
    // number must be in 1..kItemButtons; it indexes the table at number - 1.
    static const std::string s_names[CAITaskListWindow::kItemButtons] = {"Item Btn 1", "Item Btn 2", "Item Btn 3",
                                                                         "Item Btn 4", "Item Btn 5"};
    return s_names[number - 1];
}

// The entity of that index name as the last child of `parent`; null (the
// entity manager names what it could not find) when there is none.
CEntity* AppendNamedEntity(CEntity& parent, const std::string& name)
{
    CEntity* entity = gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(name));
    if (entity) {
        parent.AddChild(entity);
    }
    return entity;
}

CAIFrontendControl* ControlOf(const CEntity* entity)
{
    // Null when there is no frontend manager or the entity has no control; callers then skip the
    // tooltip work.
    CFrontendManager* frontend = CFrontendManager::GetLiveInstance();
    return frontend ? frontend->FindControlByEntity(entity) : nullptr;
}

void SetShown(CEntity* entity, bool visible)
{
    if (entity) {
        entity->SetVisible(visible);
        entity->UpdateGlobalVisibility();
    }
}

// The icon place shows the entity `iconName` afterwards. Kept when its first
// child has that name already, so its animation goes on; else replaced at
// once and the control's tooltip is built anew.
void ShowIcon(CEntity& place, const std::string& iconName, const CAIFrontendControl* control)
{
    const CEntity* first = place.GetFirstChild();
    if (first && first->GetName() == iconName) {
        return;
    }
    // Removed now rather than later, so the next refill's GetFirstChild sees the new icon.
    RemoveChildrenNow(place);
    // An empty name leaves the place empty; this is how an unused item button or an empty slot
    // clears its icon.
    if (!iconName.empty()) {
        if (CEntity* icon = AppendNamedEntity(place, iconName)) {
            // Named as asked, whatever its file calls it, so the next refill
            // recognises it.
            icon->SetName(iconName);
        }
    }
    if (control) {
        CAIToolTipManager::ForgetControl(control);
    }
}

std::string NPCDisplayName(const hashstring& npc)
{
    return CLocalisation::Instance().TranslateString(CGameAssets::Instance().GetNPCRealName(npc).str());
}

// Units of a task's item the hero holds: bag units for a catalogue item, 1
// for an owned tool, else none.
int32_t AmountHeld(const std::string& id)
{
    const hashstring   key(id);
    const CGameAssets& assets = CGameAssets::Instance();
    if (assets.FindItem(key)) {
        return CInventoryManager::Instance().GetInventoryItemAmount(id);
    }
    if (assets.FindTool(key)) {
        return CInventoryManager::Instance().IsToolAvailable(id) ? 1 : 0;
    }
    return 0;
}

}  // namespace

uint32_t CAITaskListWindow::s_dwEnoughColor    = kDefaultEnoughColor;
uint32_t CAITaskListWindow::s_dwNotEnoughColor = kDefaultNotEnoughColor;

// ---- life ----

CAITaskListWindow::CAITaskListWindow(CEntity& owner) : CAIDialog(owner), CAIWindow(owner), tmLiveWindowInstance(this)
{
    // Each construction resets the class-wide colours, so an earlier window's XML colours do not
    // carry over to this one.
    s_dwEnoughColor    = kDefaultEnoughColor;
    s_dwNotEnoughColor = kDefaultNotEnoughColor;
}

CAITaskListWindow::CAITaskListWindow(const enXml& element)
    : CAIDialog(element), CAIWindow(element), tmLiveWindowInstance(this)
{
    s_dwEnoughColor    = kDefaultEnoughColor;
    s_dwNotEnoughColor = kDefaultNotEnoughColor;
    element.GetIntSubParameter(hashstring("iNumSlots"), m_iNumSlots);
    element.GetDwordSubParameter(hashstring("dwEnoughItemsColor"), s_dwEnoughColor);
    element.GetDwordSubParameter(hashstring("dwNotEnoughItemsColor"), s_dwNotEnoughColor);
}

CAITaskListWindow::~CAITaskListWindow() = default;

// ---- the tick ----

void CAITaskListWindow::Tick()
{
    // Refills on the tick the counter reads zero while shown, so the window opens with current
    // counts.
    if (GetState() == Shown && GetTickCounter() == 0) {
        UpdateContents();
    }
    CAIWindow::Tick();
    CEntity* owner = GetOwner();
    if (m_bSlotsNotBuilt && owner) {
        // Cleared before building, so the build is tried only once even when the pane or its slots
        // component is missing. UpdateContents, which refuses to run while the flag is set, can
        // then fill.
        m_bSlotsNotBuilt = false;
        if (CEntity* pane = owner->GetChildByName(kSlotsPane)) {
            if (auto* slots = dynamic_cast<CAISlotsWindow*>(pane->GetLifeTimeAI())) {
                slots->BuildSlots(m_iNumSlots, true);
            }
        }
        // Matrices are updated before the fill, so the freshly built slots are positioned before
        // their contents are set.
        owner->UpdateGlobalMatrix(true);
        UpdateContents();
    }
    // This counter is not gated by state, so the refill runs every kTicksPerSecond ticks whether
    // the window is shown or not.
    if (++s_uRefreshCounter % kTicksPerSecond == 0) {
        UpdateContents();
    }
}

void CAITaskListWindow::UpdateContents()
{
    CEntity* owner = GetOwner();
    if (m_bSlotsNotBuilt || !owner) {
        return;
    }
    CEntity*     slots = owner->GetChildByName(kSlotsPane);
    const enXml* tasks = CBroker::Instance().FindNodeNoCreate("Game\\Tasks");
    if (!slots || !tasks) {
        return;
    }
    const enXml* task = tasks->GetFirstChild();
    for (int32_t i = 1; i <= m_iNumSlots; ++i) {
        // The first slot takes the first task and each later slot the next. Once the tasks run
        // out, task stays null and the remaining slots are emptied. Example: 2 tasks and 4 slots
        // fill slots 1 and 2 and empty slots 3 and 4.
        if (i > 1 && task) {
            task = task->GetNext();
        }
        // A slot that cannot be found by SlotName(i) skips its task; later tasks do not shift up
        // into it.
        if (CEntity* slot = slots->GetChildByName(SlotName(i))) {
            FillTaskSlot(task, *slot);
        }
    }
    owner->UpdateGlobalVisibility();
}

// ---- one slot ----

void CAITaskListWindow::FillTaskSlot(const enXml* task, CEntity& slot)
{
    const tKeys&       keys  = Keys();
    static const std::string s_empty;
    // A null task is treated as an NPC with an empty name, and each part below then clears itself.
    const std::string& npc   = task ? task->GetTag().str() : s_empty;
    const bool         empty = npc.empty();
    CLocalisation&     texts = CLocalisation::Instance();

    if (CEntity* button = slot.GetChildByName("NPC Btn")) {
        CAIFrontendControl* control = ControlOf(button);
        if (CEntity* place = button->GetChildByName(kIconPlace)) {
            if (control) {
                control->SetToolTipText(NPCDisplayName(hashstring(npc)));
            }
            ShowIcon(*place, empty ? s_empty : npc + " Icon", control);
        }
        bool done = false;
        if (task) {
            task->GetBoolAttribute(keys.bCompleted, done);
        }
        // Red marks an open task and green a completed one; an empty slot shows neither.
        SetShown(button->GetChildByName(kRedFrame), !empty && !done);
        SetShown(button->GetChildByName(kGreenFrame), !empty && done);
    }
    if (CEntity* name = slot.GetChildByName("NPC Name")) {
        name->SetText(empty ? std::string() : NPCDisplayName(hashstring(npc)));
    }
    if (CEntity* text = slot.GetChildByName("Task Text")) {
        text->SetText(empty ? std::string() : GetTaskText(*task));
    }

    // Fresh default records on each call: a button whose record stays unset is hidden, since its
    // icon name is empty.
    tItemRecord records[kItemButtons];
    FillItemRecords(task, records, kItemButtons);
    for (int32_t i = 1; i <= kItemButtons; ++i) {
        CEntity* button = slot.GetChildByName(ItemButtonName(i));
        if (!button) {
            continue;
        }
        const tItemRecord& record = records[i - 1];
        SetShown(button, !record.sIconEntity.empty());
        CAIFrontendControl* control = ControlOf(button);
        if (control) {
            // The record holds an item id or an NPC name; it is translated here rather than in
            // FillItemRecords.
            control->SetToolTipText(texts.TranslateString(record.sToolTipText));
        }
        if (CEntity* place = button->GetChildByName(kIconPlace)) {
            ShowIcon(*place, record.sIconEntity, control);
        }
        if (CEntity* amount = button->GetChildByName("Amount")) {
            amount->SetText(record.sAmountText);
            amount->SetTextColor(record.dwAmountColor);
        }
        SetShown(button->GetChildByName(kRedFrame), record.bRedFrame);
        SetShown(button->GetChildByName(kGreenFrame), record.bGreenFrame);
    }

    if (CEntity* info = slot.GetChildByName("Info Button")) {
        // Hidden first, so it stays hidden with no control, no task or an empty full description.
        SetShown(info, false);
        CAIFrontendControl* control = ControlOf(info);
        if (control && task) {
            const std::string& full =
                CLocalisation::Instance().TranslateString(task->GetStringAttributeRet(keys.sTaskFullInfo, s_empty));
            SetShown(info, !full.empty());
            // The tooltip is replaced and the manager told only when the text changed, so the
            // once-a-second refill leaves an unchanged tooltip alone.
            if (control->GetToolTipText() != full) {
                control->SetToolTipText(full);
                CAIToolTipManager::ForgetControl(control);
            }
        }
    }
}

std::string CAITaskListWindow::GetTaskText(const enXml& task)
{
    const tKeys& keys = Keys();
    static const std::string s_empty;
    const std::string& overrideText = task.GetStringAttributeRet(keys.sOverrideText, s_empty);
    // The story's texts are keys of the localisation table; a plain text
    // has no entry and shows as it is.
    if (!overrideText.empty()) {
        return CLocalisation::Instance().TranslateString(overrideText);
    }
    const std::string& type = task.GetStringAttributeRet(keys.sType, s_empty);
    // Maps task types to localisation keys. A type not in the table falls through to the trigger
    // case or to the generic text.
    static const struct { const char* sType; const char* sKey; } s_texts[] = {
        {"Obtain Item", "ic_wants"},
        {"Contact With", "ic_talkto"},
        {"Move To Location", "ic_explore"},
        {"Apply Item", "ic_wanttouse"},
    };
    for (const auto& row : s_texts) {
        if (type == row.sType) {
            return CLocalisation::Instance().Translate(row.sKey);
        }
    }
    if (type == "Interract With Trigger") {
        // The trigger type shows its raw type and, on a second line, the trigger id, both
        // untranslated; the id is read as a sub-parameter, not an attribute.
        return type + "\n(" + task.GetStringSubParameterRet(keys.sTriggerID, s_empty) + ")";
    }
    return CLocalisation::Instance().Translate("wants something from you...");
}

void CAITaskListWindow::FillItemRecords(const enXml* task, tItemRecord* records, int32_t count)
{
    const tKeys& keys = Keys();
    static const std::string s_empty;
    // A task with override text gives no item records, so all its item buttons stay hidden.
    if (!task || !task->GetStringAttributeRet(keys.sOverrideText, s_empty).empty()) {
        return;
    }
    const std::string& type = task->GetStringAttributeRet(keys.sType, s_empty);
    if (type == "Obtain Item") {
        const enXml* list = task->FindChild(keys.ItemsList);
        if (!list) {
            return;
        }
        const enXml* entry = list->GetFirstChild();
        // Reads at most count entries. The first entry with no name or an amount of 0 ends the
        // list, and the buttons after it stay hidden.
        for (int32_t i = 0; i < count && entry; ++i, entry = entry->GetNext()) {
            const std::string& id = entry->GetStringAttributeRet(keys.sName, s_empty);
            int32_t need = 0;
            entry->GetIntAttribute(keys.iAmount, need);
            if (id.empty() || need == 0) {
                return;
            }
            const int32_t have = AmountHeld(id);
            tItemRecord&  record = records[i];
            char amount[32];
            // Example: 2 held of 5 needed gives "2/5", the not-enough colour and a red frame; 5 of
            // 5 gives "5/5", the enough colour and a green frame.
            std::snprintf(amount, sizeof(amount), "%i/%i", have, need);
            record.sIconEntity   = id + " Icon";
            record.sAmountText   = amount;
            record.dwAmountColor = have >= need ? s_dwEnoughColor : s_dwNotEnoughColor;
            record.bRedFrame     = have < need;
            record.bGreenFrame   = have >= need;
            // The raw id; FillTaskSlot translates it when it sets the tooltip.
            record.sToolTipText  = id;
        }
    } else if (type == "Contact With" && count >= 2) {
        const std::string& contact = task->GetStringSubParameterRet(keys.sContactNPC, s_empty);
        // The second button, so the contact stands apart from the giver.
        records[1].sIconEntity  = contact + " Icon";
        records[1].sToolTipText = CGameAssets::Instance().GetNPCRealName(hashstring(contact)).str();
    }
}
