#pragma once
#include "engine/log/CDebugLog.h"
#include "engine/xml/hashstring.h"

// Stand-in for the tasks the inhabitants give, reduced to the contact report
// the world objects make when the hero reaches them. The progression work
// replaces this file.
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
};
