#pragma once
#include "engine/xml/hashstring.h"

// Stand-in for the tasks the land's inhabitants give, reduced to what the
// triggers tell them: no task exists yet, so none listens. The quests work
// replaces this file.
class CTasksManager
{
public:
    static CTasksManager& Instance()
    {
        static CTasksManager s_instance;
        return s_instance;
    }

    // Completes the open "Interract With Trigger" tasks of that trigger; true
    // when one was listening.
    bool OnTriggerActivated(const hashstring& /*triggerID*/) { return false; }
};
