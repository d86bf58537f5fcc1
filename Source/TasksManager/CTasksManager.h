#pragma once
#include "engine/log/CDebugLog.h"
#include "engine/xml/hashstring.h"

// Stand-in for the tasks the land's inhabitants give, reduced to what the
// world objects and the triggers tell them: no task exists yet, so none
// listens. The progression work replaces this file.
class CTasksManager
{
public:
    static CTasksManager& Instance()
    {
        static CTasksManager s_manager;
        return s_manager;
    }

    // No task exists yet to complete; the contact is only logged.
    void OnContactWithNPC(const hashstring& name)
    {
        CDebugLog::Instance().LogLevel(2, "CTasksManager: contact with \"%s\".", name.c_str());
    }

    // Completes the open "Interract With Trigger" tasks of that trigger; true
    // when one was listening.
    bool OnTriggerActivated(const hashstring& /*triggerID*/) { return false; }
};
