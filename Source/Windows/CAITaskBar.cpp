/*
 * Runs the task bar and the panel that carries it. The statics reach the last bar made through the
 * live-instance base and call ShowTask, FindTaskForObtainedItems or Highlight. Each of those, like
 * the tick's own switching, sets m_sCurrentTask and ends in Refresh, which fills the "Slot" child
 * through the task list window's shared slot filling. The bar's tick publishes "View\bShowTaskBar"
 * as the opposite of the list being open, and the panel's tick reads that flag to choose whether
 * to slide out and adopt the list window or slide back. Tasks are looked up by tag in "Game\Tasks"
 * on every use, so a task that was removed is simply not found.
 */
#include "Source/Windows/CAITaskBar.h"

#include <cmath>
#include <limits>

#include "Source/Informers/MovieMode.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/TasksManager/CTasksManager.h"
#include "Source/Windows/CAITaskListWindow.h"
#include "Source/Windows/CAIWindow.h"
#include "Source/Windows/CWindowsManager.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/base/MathTypes.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enHitManager.h"
#include "engine/frontend/CAIDialog.h"
#include "engine/xml/enXml.h"

namespace {

// Counts the ticks in which the list was closed, for the whole program;
// unsigned, so it wraps instead of overflowing.
uint32_t s_uRefreshCounter = 0;

const char* const kTasksBranch = "Game\\Tasks";

const hashstring& TaskListID()
{
    static const hashstring s_id("Windows\\TaskList");
    return s_id;
}

// Looked up afresh on each call rather than cached; callers treat null as no branch.
enXml* Tasks()
{
    return CBroker::Instance().FindNode(kTasksBranch, false);
}

// The task of that NPC among the children, or null.
enXml* FindTask(enXml& tasks, const std::string& npc)
{
    for (enXml* task = tasks.GetFirstChild(); task; task = task->GetNext()) {
        if (task->GetTag().str() == npc) {
            return task;
        }
    }
    return nullptr;
}

// The fade is done by hiding the slot through this flag. It is false during a fade and true once
// the fade ends or a switch shows a task at once.
void SetSlotShown(bool shown)
{
    static const CBrokerPath s_path("View\\bShowTaskBarSlot");
    CBroker::Instance().SetBoolSubParameter(s_path, shown);
}

// A counter of ticks that stops at its end rather than overflowing.
void CountTick(int32_t& counter)
{
    // Stops at the largest int32_t, so a bar left idle for very long cannot overflow into negative
    // counts.
    if (counter < std::numeric_limits<int32_t>::max()) {
        ++counter;
    }
}

}  // namespace

// ---- life ----

CAITaskBar::CAITaskBar(CEntity& owner) : C_AI(&owner), tmLiveWindowInstance(this)
{
    SetSlotShown(true);
}

CAITaskBar::CAITaskBar(const enXml& element) : tmLiveWindowInstance(this)
{
    // The slot is shown at once, since the broker flag is shared and a fade may have left it
    // false.
    SetSlotShown(true);
    // Both values are read as seconds and kept as tick counts, the unit Tick compares its counters
    // against.
    ReadSecondsAsTicks(element, "fTasksAutoSwitchTime", m_iAutoSwitchPeriod);
    ReadSecondsAsTicks(element, "fFadeTime", m_iFadeLength);
}

CAITaskBar::~CAITaskBar() = default;

// ---- the statics ----

void CAITaskBar::ShowTaskIfListClosed(const hashstring& npc)
{
    if (CAITaskBar* const bar = GetInstance(); bar && !IsTaskListOpen()) {
        bar->ShowTask(npc);
    }
}

void CAITaskBar::ShowAndHighlightTask(const hashstring& npc)
{
    // Highlight uses the stored current task, which ShowTask has just set to npc, so the highlight
    // lands on "<npc> Icon".
    if (CAITaskBar* const bar = GetInstance(); bar && bar->ShowTask(npc)) {
        bar->Highlight(hashstring(bar->m_sCurrentTask));
    }
}

void CAITaskBar::HighlightTasksForItem(const hashstring& itemID)
{
    if (CAITaskBar* const bar = GetInstance(); bar && !IsTaskListOpen()) {
        // The switch comes first, so Refresh has put the task's item icons in the slot before
        // Highlight looks for "<item> Icon".
        bar->FindTaskForObtainedItems(itemID);
        bar->Highlight(itemID);
    }
}

bool CAITaskBar::IsTaskListOpen()
{
    const CAIWindow* list = CWindowsManager::Instance().FindWindow(TaskListID(), true);
    if (!list) {
        return false;
    }
    const WindowState state = list->GetState();
    // FadingIn counts as open, so the bar hides as soon as the list starts to appear; any other
    // state counts as closed.
    return state == FadingIn || state == Shown;
}

// ---- the tick ----

void CAITaskBar::Tick()
{
    static const CBrokerPath s_showBar("View\\bShowTaskBar");
    const bool open = IsTaskListOpen();
    // Published before the early return, so the panel, which reads this flag, sees it on every
    // tick.
    CBroker::Instance().SetBoolSubParameter(s_showBar, !open);
    if (open) {
        return;
    }
    // The counter only advances while the list is closed, so the slot refills on every 20th closed
    // tick. When the unsigned counter wraps, this phase only shifts.
    if (++s_uRefreshCounter % 20 == 0) {
        Refresh();
    }
    CountTick(m_iFadeCounter);
    CountTick(m_iAutoSwitchCounter);

    if (!m_bFading) {
        // In movie mode the automatic switch is held off by restarting its period, and arrow
        // presses are ignored.
        if (IsMovieModeOn()) {
            m_iAutoSwitchCounter = 0;
            return;
        }
        if (m_iAutoSwitchCounter >= m_iAutoSwitchPeriod) {
            m_iAutoSwitchCounter = 0;
            const enXml* tasks = Tasks();
            // Needs two tasks, or there is nothing to switch to. With the mouse on the bar, the
            // period restarts without a fade.
            if (tasks && tasks->GetChildCount() > 1 && !MouseRestsOnBar()) {
                m_iFadeCounter = 0;
                m_bFading      = true;
                SetSlotShown(false);
            }
        }
        std::string pressed;
        if (FirstButtonPress(pressed)) {
            if (pressed == "TaskBar Up") {
                StepTask(false);
            } else if (pressed == "TaskBar Down") {
                StepTask(true);
            }
        }
    }
    // End of the fade: the slot shows again with the next task. With the defaults, the switch
    // fires after 300 ticks, the slot hides for 30 ticks, then the next task appears and the
    // period restarts.
    if (m_bFading && m_iFadeCounter >= m_iFadeLength) {
        m_iFadeCounter = 0;
        m_bFading      = false;
        SetSlotShown(true);
        ShowNextTask();
        m_iAutoSwitchCounter = 0;
    }
}

bool CAITaskBar::MouseRestsOnBar() const
{
    const enHitManager* hits = enHitManager::GetLiveInstance();
    const CEntity*      hit  = hits ? hits->GetTopmostMouseHit() : nullptr;
    const CEntity*      bar  = GetOwner();
    // Climbs from the topmost hit through its parents, so a hit on any descendant of the bar
    // entity counts. With no hit manager or no hit, the result is false.
    for (const CEntity* e = hit; e && bar; e = e->GetParent()) {
        if (e == bar) {
            return true;
        }
    }
    return false;
}

// ---- switching ----

void CAITaskBar::Refresh()
{
    CEntity* owner = GetOwner();
    CEntity* slot  = owner ? owner->GetChildByName("Slot") : nullptr;
    enXml*   tasks = Tasks();
    if (!slot || !tasks) {
        return;
    }
    // A current task that has left the branch is dropped, and the first task takes its place with
    // a fresh switch period.
    if (!FindTask(*tasks, m_sCurrentTask)) {
        m_sCurrentTask.clear();
    }
    if (m_sCurrentTask.empty() && tasks->GetFirstChild()) {
        m_sCurrentTask       = tasks->GetFirstChild()->GetTag().str();
        m_iAutoSwitchCounter = 0;
    }
    const enXml* task = m_sCurrentTask.empty() ? nullptr : FindTask(*tasks, m_sCurrentTask);
    // task is null when the branch has no children, which empties the slot.
    CAITaskListWindow::FillTaskSlot(task, *slot);

    // The controls follow the tasks manager's count, not the branch's child count; both arrows and
    // the list button need at least two tasks.
    const int32_t n = CTasksManager::GetNumTasks();
    static const hashstring s_up("TaskBar Up"), s_down("TaskBar Down"), s_list("HUD\\TaskList");
    CAIDialog::SetControlVisible(s_up, n >= 2);
    CAIDialog::SetControlVisible(s_down, n >= 2);
    CAIDialog::EnableControl(s_list, n >= 2);
}

void CAITaskBar::ShowNextTask()
{
    enXml* tasks = Tasks();
    if (!tasks || tasks->GetChildCount() <= 1) {
        return;
    }
    const enXml* current = FindTask(*tasks, m_sCurrentTask);
    // Wraps to the first task after the last, and also when the current task is not found. The
    // child-count check above ensures there is a first child.
    const enXml* next    = current && current->GetNext() ? current->GetNext() : tasks->GetFirstChild();
    m_sCurrentTask       = next->GetTag().str();
    Refresh();
}

void CAITaskBar::StepTask(bool forwards)
{
    enXml* tasks = Tasks();
    if (!tasks || tasks->GetChildCount() < 2) {
        return;
    }
    const enXml* current = FindTask(*tasks, m_sCurrentTask);
    const enXml* next    = tasks->GetFirstChild();
    // If the current task is not found, either direction goes to the first task; otherwise next
    // and previous wrap around the ends.
    if (current && forwards) {
        next = current->GetNext() ? current->GetNext() : tasks->GetFirstChild();
    } else if (current) {
        next = current->GetPrev() ? current->GetPrev() : tasks->GetLastChild();
    }
    m_sCurrentTask = next->GetTag().str();
    Refresh();
    // Reset after Refresh so that a manual step always gets a full period before the next
    // automatic switch.
    m_iAutoSwitchCounter = 0;
}

bool CAITaskBar::ShowTask(const hashstring& npc)
{
    enXml* tasks = Tasks();
    // For an NPC with no task, the current task, the fade and the counters stay untouched.
    if (!tasks || !FindTask(*tasks, npc.str())) {
        return false;
    }
    m_sCurrentTask = npc.str();
    ShowCurrentNow();
    return true;
}

void CAITaskBar::ShowCurrentNow()
{
    Refresh();
    m_iAutoSwitchCounter = 0;
    // A fade under way is cut short here. Left set, its end would call ShowNextTask right after
    // this task was shown.
    m_bFading            = false;
    SetSlotShown(true);
}

void CAITaskBar::FindTaskForObtainedItems(const hashstring& itemID)
{
    static const hashstring s_itemsList("ItemsList"), s_name("sName"), s_amount("iAmount");
    enXml* tasks = Tasks();
    if (!tasks || tasks->GetChildCount() < 2) {
        return;
    }
    const std::string& item = itemID.str();
    for (const enXml* task = tasks->GetFirstChild(); task; task = task->GetNext()) {
        const enXml* list = task->FindChild(s_itemsList);
        if (!list) {
            continue;
        }
        for (const enXml* entry = list->GetFirstChild(); entry; entry = entry->GetNext()) {
            std::string name;
            entry->GetStringAttribute(s_name, name);
            if (name != item) {
                continue;
            }
            int32_t need = 1;
            entry->GetIntAttribute(s_amount, need);
            const int32_t have = CInventoryManager::Instance().GetInventoryItemAmount(item);
            // Keeps the task shown up to the moment the last needed unit arrives. Example: need 3
            // and have 3 shows it; have 4 does not, and the break moves on to the next task.
            if (need >= have) {
                m_sCurrentTask = task->GetTag().str();
                ShowCurrentNow();
                return;
            }
            // Held beyond need: this task's list is done with the item.
            break;
        }
    }
}

void CAITaskBar::Highlight(const hashstring& id)
{
    const CEntity* owner = GetOwner();
    // Found anywhere below the bar's entity by the name "<id> Icon", so both an NPC icon and an
    // item icon in the slot can take a highlight.
    CEntity*       icon  = owner ? owner->FindDescendantByName(id.str() + " Icon") : nullptr;
    if (!icon) {
        return;
    }
    static const hashstring_entityname s_highlight("TaskBar Cell Highlight");
    // Two, as the art expects: each fades on its own schedule.
    icon->SpawnChildEntity(s_highlight, IdentityMatrix);
    icon->SpawnChildEntity(s_highlight, IdentityMatrix);
}

// ---- the panel ----

CAITaskBarPanel::CAITaskBarPanel(const enXml& element)
{
    float shift = 0.0f;
    // A missing or non-finite value keeps the 100-unit default.
    if (element.GetFloatSubParameter(hashstring("fShiftYPerTask"), shift) && std::isfinite(shift)) {
        m_fShiftPerTask = shift;
    }
    ReadSecondsAsTicks(element, "fShiftTime", m_iShiftLength);
}

void CAITaskBarPanel::Tick()
{
    // Moves at most m_fStep per tick toward the target and snaps onto it when within one step, so
    // the offset cannot overshoot.
    const float d = m_fTargetOffset - m_fCurrentOffset;
    if (std::fabs(d) > kFloatEpsilon) {
        if (std::fabs(d) <= m_fStep) {
            m_fCurrentOffset = m_fTargetOffset;
        } else {
            m_fCurrentOffset += d > 0.0f ? m_fStep : -m_fStep;
        }
        ApplyOffset();
        return;
    }
    // A new target is chosen only once the panel has settled, so a slide under way finishes before
    // any change in the flag is acted on.
    static const CBrokerPath s_showBar("View\\bShowTaskBar");
    bool showBar = true;
    CBroker::Instance().GetBoolSubParameter(s_showBar, showBar);
    if (showBar) {
        m_fTargetOffset = 0.0f;
    } else {
        static const hashstring s_listID("Windows\\TaskList");
        CAIWindow* list       = CWindowsManager::Instance().FindWindow(s_listID, true);
        CEntity*   listEntity = list ? list->GetOwner() : nullptr;
        CEntity*   owner      = GetOwner();
        // The list window is attached to the panel only while it has no parent, so it then moves
        // with the bar.
        if (listEntity && owner && !listEntity->GetParent()) {
            owner->AddChild(listEntity);
        }
        const int32_t n = CTasksManager::GetNumTasks();
        // Example: 3 tasks with the default shift give a target of 200; one task or none gives 0.
        m_fTargetOffset = n > 1 ? float(n - 1) * m_fShiftPerTask : 0.0f;
        if (n < 2 && list) {
            CWindowsManager::Instance().CloseWindow(s_listID);
        }
    }
    // The step makes the whole distance take m_iShiftLength ticks: 200 units over 100 ticks gives
    // 2 per tick. With a length of 0 or less, the step is the whole distance, covered in one tick.
    m_fStep = std::fabs(m_fTargetOffset - m_fCurrentOffset);
    if (m_iShiftLength > 0) {
        m_fStep /= float(m_iShiftLength);
    }
    ApplyOffset();
}

void CAITaskBarPanel::ApplyOffset()
{
    if (CEntity* owner = GetOwner()) {
        // Written to element [3][1] of the owner's trajectory matrix; a physics component must
        // copy the trajectory into the entity for it to show.
        owner->TrajectoryMatrix().m[3][1] = m_fCurrentOffset;
    }
}
