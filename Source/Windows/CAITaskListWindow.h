#pragma once
#include <cstdint>
#include <string>

#include "Source/Windows/CAIWindow.h"
#include "Source/Windows/LiveWindowInstance.h"

class CEntity;
class enXml;

// The game window "Windows\TaskList": the open tasks of "Game\Tasks\", one
// per slot of its "Slots Window", each with the inhabitant who gave it (icon,
// red or green frame for open or done, name), the task's text, up to five
// item buttons (icon, held/needed count, frame, tooltip) and an info button
// whose tooltip is the task's full description. The slot filling is shared
// with the task bar's single slot.
//
// At most one lives: its entity is "TaskList Window" of the entity index.
class CAITaskListWindow : public CAIWindow, public tmLiveWindowInstance<CAITaskListWindow>
{
public:
    // Defaults only, unregistered (a restored window).
    explicit CAITaskListWindow(CEntity& owner);
    // The window keys, then "iNumSlots" (4), "dwEnoughItemsColor" (opaque
    // green) and "dwNotEnoughItemsColor" (opaque black).
    explicit CAITaskListWindow(const enXml& element);
    ~CAITaskListWindow() override;

    static CAITaskListWindow* GetLiveInstance() { return GetInstance(); }

    // Builds the slots on the first tick; refills on the first tick shown
    // and once a second in any state.
    void Tick() override;
    void Reset() override {}
    bool CanActivate() override { return true; }
    // The first tasks into the slots in order; slots past the last task are
    // emptied. Nothing before the slots are built or without the branch.
    void UpdateContents() override;

    // What one item button of a slot shows.
    struct tItemRecord
    {
        std::string sIconEntity;      // empty: the button is hidden
        std::string sAmountText;
        uint32_t    dwAmountColor = 0;
        bool        bRedFrame     = false;
        bool        bGreenFrame   = false;
        std::string sToolTipText;     // localised when set on the button
    };
    static constexpr int32_t kItemButtons = 5;

    // Fills `slot` with the task (null empties it). Icons already showing
    // the right entity are kept, so their animations go on.
    static void FillTaskSlot(const enXml* task, CEntity& slot);
    // The override text when there is one, else the text of the task's type.
    static std::string GetTaskText(const enXml& task);
    // The item buttons' records of the task; `records` are left as they are
    // where the task shows no item (callers pass fresh ones).
    static void FillItemRecords(const enXml* task, tItemRecord* records, int32_t count);

    static uint32_t GetEnoughColor() { return s_dwEnoughColor; }
    static uint32_t GetNotEnoughColor() { return s_dwNotEnoughColor; }
    int32_t         GetSlotCount() const { return m_iNumSlots; }
    bool            AreSlotsBuilt() const { return !m_bSlotsNotBuilt; }

private:
    // One pair for the class, read by the item list builder that the task
    // bar calls too.
    static uint32_t s_dwEnoughColor;
    static uint32_t s_dwNotEnoughColor;

    int32_t m_iNumSlots      = 4;
    bool    m_bSlotsNotBuilt = true;
};
