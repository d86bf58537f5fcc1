#pragma once
#include "engine/log/CDebugLog.h"
#include "engine/xml/hashstring.h"

#include <cstdint>
#include <string>

class enXml;

// Stand-in for the tasks, reduced to what the story, the world objects and
// the triggers ask of them: a task is the broker element "Game\Tasks\" + NPC
// name with its type, completion and texts; creating, finding and closing
// tasks. Nothing completes a task yet (UpdateTasks is empty, and contacts and
// trigger activations are only heard). Also the condition evaluator that tasks
// and the scenario's links share. The progression work replaces this file.
class CTasksManager
{
public:
    static CTasksManager& Instance()
    {
        static CTasksManager s_instance;
        return s_instance;
    }

    // The new task, or null: an empty NPC name, or one that already has a
    // task, is refused with a log line.
    enXml* CreateApplyItemTask(const std::string& npc, const std::string& item, const std::string& target,
                               const std::string& overrideText, const std::string& fullInfo);
    enXml* CreateContactWithTask(const std::string& npc, const std::string& contact, const std::string& overrideText,
                                 const std::string& fullInfo);
    enXml* CreateMoveToLocationTask(const std::string& npc, const std::string& location,
                                    const std::string& overrideText, const std::string& fullInfo);
    enXml* CreateObtainItemTask(const std::string& npc, const enXml& itemsList, const std::string& overrideText,
                                const std::string& fullInfo);
    enXml* CreateInteractWithTriggerTask(const std::string& npc, const std::string& trigger,
                                         const std::string& overrideText, const std::string& fullInfo);
    enXml* CreateScriptedTask(const std::string& npc, const std::string& script, bool invert,
                              const std::string& overrideText, const std::string& fullInfo);

    // The NPC's task, or null (also for an empty name).
    enXml* HasTaskForNPC(const std::string& npc) const;
    // True also when the NPC has no task (logged).
    bool IsTaskCompletedForNPC(const std::string& npc) const;
    // False, logged, when the NPC has no task.
    bool CloseTaskForNPC(const std::string& npc);
    // Removes every task; unless quiet, logs when some were still open.
    void CloseAllTasks(bool quiet);
    void UpdateTasks() {}
    static int32_t GetNumTasks();

    // No contact task completes yet; the contact is only logged. Inline, so
    // the world objects need not link the tasks.
    void OnContactWithNPC(const hashstring& name)
    {
        CDebugLog::Instance().LogLevel(2, "CTasksManager: contact with \"%s\".", name.c_str());
    }

    // Completes the open "Interract With Trigger" tasks of that trigger; true
    // when one was listening. None completes yet.
    bool OnTriggerActivated(const hashstring& /*triggerID*/) { return false; }

    // Runs "Condition" of the script "Scripts\" + name in a fresh game script
    // state, inverted on request. False when the script does not load (an
    // unsafe name among them).
    static bool EvaluateCondition(const std::string& scriptName, bool invert);

private:
    enXml* CreateTaskForNPC(const std::string& npc, const char* type, const std::string& overrideText,
                            const std::string& fullInfo);
};
