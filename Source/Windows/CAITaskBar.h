#pragma once
#include <cstdint>
#include <string>

#include "Source/Windows/LiveWindowInstance.h"
#include "engine/entity/C_AI.h"
#include "engine/xml/hashstring.h"

class enXml;

// The heads-up display's strip that shows one open task at a time (the
// inhabitant who gave it, the task's text and the items it asks for). With
// two or more tasks it cycles through them by itself, fading its "Slot" out
// and in, and steps on "TaskBar Up" and "TaskBar Down". A task is named by
// the NPC who gave it: the tag of its element under "Game\Tasks\". The slot
// is filled by the task list window's slot filling, as the list's slots.
//
// The one made last is the instance the statics act on; without one they do
// nothing. Nothing is saved: after a load the bar starts from the first task.
class CAITaskBar : public C_AI, public tmLiveWindowInstance<CAITaskBar>
{
public:
    // Both make this the instance and show the slot ("View\bShowTaskBarSlot").
    explicit CAITaskBar(CEntity& owner);
    // "fTasksAutoSwitchTime" (5 s) and "fFadeTime" (0.5 s), in seconds.
    explicit CAITaskBar(const enXml& element);
    ~CAITaskBar() override;

    // Frozen while the task list window is open; otherwise refreshes every
    // 20th tick, switches tasks after the period unless the mouse rests on
    // the bar, and steps on the first button press of the tick.
    void Tick() override;

    static CAITaskBar* GetLiveInstance() { return GetInstance(); }

    // A new task: shown unless the task list window is open.
    static void ShowTaskIfListClosed(const hashstring& npc);
    // A task completed or advanced: shown with a highlight over its giver.
    static void ShowAndHighlightTask(const hashstring& npc);
    // An item entered the inventory: unless the list is open, the first task
    // that still needs at least as many as are held now is shown, with a
    // highlight over the item's icon.
    static void HighlightTasksForItem(const hashstring& itemID);
    // The task list window exists and is fading in or shown.
    static bool IsTaskListOpen();

    // False, with nothing changed, when the NPC has no task.
    bool ShowTask(const hashstring& npc);
    void FindTaskForObtainedItems(const hashstring& itemID);
    // Refills the slot with the current task (the first one when the current
    // task is gone) and shows the arrows and the list button with two or
    // more tasks. With no task the slot is empty: who wants to talk is the
    // notifiers' to say.
    void Refresh();
    // The automatic switch: the next task, the first after the last.
    void ShowNextTask();
    // The arrows: the next or the previous task, wrapping at both ends.
    void StepTask(bool forwards);
    // Two "TaskBar Cell Highlight" over the icon "<id> Icon" in the bar;
    // nothing when the bar shows no such icon.
    void Highlight(const hashstring& id);

    const std::string& GetCurrentTask() const { return m_sCurrentTask; }
    bool               IsFading() const { return m_bFading; }
    int32_t            GetAutoSwitchPeriod() const { return m_iAutoSwitchPeriod; }
    int32_t            GetFadeLength() const { return m_iFadeLength; }
    int32_t            GetAutoSwitchCounter() const { return m_iAutoSwitchCounter; }

private:
    // A switch shows the task at once: a fade under way is cancelled.
    void ShowCurrentNow();
    bool MouseRestsOnBar() const;

    int32_t     m_iAutoSwitchPeriod  = 300;
    int32_t     m_iFadeLength        = 30;
    int32_t     m_iFadeCounter       = 0;
    bool        m_bFading            = false;
    std::string m_sCurrentTask;
    int32_t     m_iAutoSwitchCounter = 0;
};

// The panel that carries the task bar and, while the task list window is
// open, that window too: it slides by (tasks - 1) x "fShiftYPerTask" so the
// open list extends the bar, over "fShiftTime" whatever the distance, and
// back to 0 when the list closes. It closes the list once it would show
// fewer than two tasks. The owner's trajectory carries the offset, so the
// entity wants a physics component that copies it into its matrix.
class CAITaskBarPanel : public C_AI
{
public:
    explicit CAITaskBarPanel(CEntity& owner) : C_AI(&owner) {}
    // "fShiftYPerTask" (100 screen units), "fShiftTime" (100 ticks' worth of
    // seconds).
    explicit CAITaskBarPanel(const enXml& element);

    void Tick() override;

    float   GetShiftPerTask() const { return m_fShiftPerTask; }
    int32_t GetShiftLength() const { return m_iShiftLength; }
    float   GetTargetOffset() const { return m_fTargetOffset; }
    float   GetCurrentOffset() const { return m_fCurrentOffset; }

private:
    void ApplyOffset();

    float   m_fShiftPerTask  = 100.0f;
    int32_t m_iShiftLength   = 100;
    float   m_fTargetOffset  = 0.0f;
    float   m_fCurrentOffset = 0.0f;
    float   m_fStep          = 0.0f;
};
