#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/xml/hashstring.h"

class enXml;

// The tasks the inhabitants hand out. The manager holds nothing itself:
// a task is the broker element "Game\Tasks\" + NPC name (its tag is the NPC
// name, one per NPC, in creation order) with the attributes sType,
// bCompleted, sOverrideText, sTaskFullInfo and its type's keys, so tasks are
// saved with the Game branch and read directly by the task windows.
//
// Also the one evaluator of condition scripts, which the scenario's links
// and the "Scripted" tasks share.
class CTasksManager
{
public:
    static CTasksManager& Instance()
    {
        static CTasksManager s_instance;
        return s_instance;
    }

    // The NPC's new task, or null (logged): an empty NPC name, one holding a
    // path separator, or one that already has a task and `refuseWhenExists`
    // (otherwise the old task is replaced). The creators below refuse, write
    // their type's keys and show the task on the task bar.
    enXml* CreateTaskForNPC(const std::string& npc, const char* type, const std::string& overrideText,
                            const std::string& fullInfo, bool refuseWhenExists);
    enXml* CreateApplyItemTask(const std::string& npc, const std::string& item, const std::string& target,
                               const std::string& overrideText, const std::string& fullInfo);
    enXml* CreateContactWithTask(const std::string& npc, const std::string& contact, const std::string& overrideText,
                                 const std::string& fullInfo);
    enXml* CreateMoveToLocationTask(const std::string& npc, const std::string& location,
                                    const std::string& overrideText, const std::string& fullInfo);
    // Keeps a deep copy of `itemsList` ("ItemsList" with "Item" children of
    // sName and iAmount).
    enXml* CreateObtainItemTask(const std::string& npc, const enXml& itemsList, const std::string& overrideText,
                                const std::string& fullInfo);
    enXml* CreateInteractWithTriggerTask(const std::string& npc, const std::string& trigger,
                                         const std::string& overrideText, const std::string& fullInfo);
    enXml* CreateScriptedTask(const std::string& npc, const std::string& script, bool invert,
                              const std::string& overrideText, const std::string& fullInfo);

    // The NPC's task, or null (also for an empty name).
    enXml* HasTaskForNPC(const std::string& npc) const;
    // True also when the NPC has no task (logged), so a node whose task was
    // never made can move on.
    bool IsTaskCompletedForNPC(const std::string& npc) const;
    // False, logged, when the NPC has no task.
    bool CloseTaskForNPC(const std::string& npc);
    // Removes every task; unless quiet, logs when some were still open.
    void CloseAllTasks(bool quiet);
    // 0 without the branch; creates nothing.
    static int32_t GetNumTasks();

    // Re-checks every "Obtain Item" and "Scripted" task against the bag, the
    // tools and the scripts: a task becomes uncompleted again when its
    // condition stops holding. Each change is highlighted on the task bar.
    // Creates the empty branch when missing.
    void UpdateTasks();
    // Completes the "Contact With" tasks naming `name` (every one, again
    // when already completed).
    void OnContactWithNPC(const hashstring& name);
    // Completes the "Interract With Trigger" tasks of that trigger; true when
    // one was listening.
    bool OnTriggerActivated(const hashstring& triggerID);
    // The hero entered the location (its catalogue identifier): its
    // "Move To Location" tasks are done; true when one was waiting.
    bool OnLocationReached(const hashstring& location);
    // An open "Apply Item" task waits for `item` to be used on the object
    // named `target`.
    bool IsWaitingForItemOn(const std::string& item, const std::string& target) const;
    // Completes the open "Apply Item" tasks of that item on that object and
    // highlights them; true when one was waiting.
    bool OnItemApplied(const std::string& item, const std::string& target);

    // Runs "Condition" of the script "Scripts\" + name in a fresh game script
    // state, inverted on request. Nothing when the script does not load (an
    // unsafe name among them). A failure inside "Condition" or a result that
    // is no boolean goes to the script host's error handling.
    static std::optional<bool> TryEvaluateCondition(const std::string& scriptName, bool invert);
    // As above, false when the script does not load.
    static bool EvaluateCondition(const std::string& scriptName, bool invert);

private:
    // Marks every task of `type` whose sub-parameter `key` equals `value`
    // completed and highlights it; true when one matched.
    bool CompleteMatching(const char* type, const hashstring& key, const std::string& value);
    // Completes (again, when already completed) and highlights every task
    // `matches` picks; true when one was picked.
    bool CompleteWhere(const std::function<bool(const enXml& task)>& matches);
};
