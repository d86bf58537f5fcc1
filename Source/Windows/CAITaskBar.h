#pragma once
#include "engine/log/CDebugLog.h"
#include "engine/xml/hashstring.h"

class CEntity;

// Stand-in for the task bar of the heads-up display, reduced to what the
// world objects and the tasks call. No task bar exists yet to show a task
// on; the two task calls leave a level 2 line, so a run shows when a task
// would have been brought forward. Header-only, so its callers need not link
// the windows. The inventory-windows work replaces this file.
class CAITaskBar
{
public:
    static void HighlightTasksForItem(const hashstring& /*itemID*/) {}
    // No task bar exists yet: the tutorial's task-info rows find none.
    static CAITaskBar* GetLiveInstance() { return nullptr; }
    CEntity*           GetOwner() const { return nullptr; }

    // After a task is created: shown unless the task list window is open.
    static void ShowTaskIfListClosed(const hashstring& npc)
    {
        CDebugLog::Instance().LogLevel(2, "CAITaskBar: show task of \"%s\".", npc.c_str());
    }
    // After a task's completion changed: shown and highlighted.
    static void ShowAndHighlightTask(const hashstring& npc)
    {
        CDebugLog::Instance().LogLevel(2, "CAITaskBar: highlight task of \"%s\".", npc.c_str());
    }
};
