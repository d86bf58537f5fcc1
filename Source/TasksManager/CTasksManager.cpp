/*
 * Keeps the NPC tasks as child elements of the broker branch Game\Tasks, one per NPC tag, and
 * updates them as play events arrive. Every creator goes through CreateTaskForNPC, which checks
 * the NPC name and writes the shared attributes; each creator then adds its type's own
 * sub-parameters. HasTaskForNPC is the lookup by tag that most other methods build on. Event
 * handlers for contacts, triggers, locations and applied items complete matching tasks through
 * CompleteWhere. UpdateTasks polls "Obtain Item" and "Scripted" tasks and can reopen them, and
 * condition scripts run in a fresh CGameScript through TryEvaluateCondition.
 */
#include "Source/TasksManager/CTasksManager.h"

#include <functional>

#include <vector>

#include <luabind/luabind.hpp>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "engine/broker/CBroker.h"
#include "engine/log/CDebugLog.h"
#include "engine/script/CGameScript.h"
#include "engine/script/LuaCall.h"
#include "engine/script/ScriptErrors.h"
#include "engine/xml/enXml.h"

namespace
{
// Broker path every task lives under. TasksBranch creates it only when asked, and GetNumTasks and
// IsWaitingForItemOn never create it.
const char* const kTasksBranch = "Game\\Tasks";

// Values stored in sType and compared exactly, so a saved task carries this exact spelling,
// "Interract" included.
const char* const kApplyItem      = "Apply Item";
const char* const kContactWith    = "Contact With";
const char* const kMoveToLocation = "Move To Location";
const char* const kObtainItem     = "Obtain Item";
const char* const kWithTrigger    = "Interract With Trigger";
const char* const kScripted       = "Scripted";

// Keys built once for the file; sItemToApply, sTargetObject and sTargetLocation are instead hashed
// at each use.
const hashstring kType("sType");
const hashstring kCompleted("bCompleted");
const hashstring kOverrideText("sOverrideText");
const hashstring kFullInfo("sTaskFullInfo");
const hashstring kItemsList("ItemsList");
const hashstring kName("sName");
const hashstring kAmount("iAmount");
const hashstring kContactNPC("sContactNPC");
const hashstring kTriggerID("sTriggerID");
const hashstring kScriptPath("sScriptPath");
const hashstring kInvertResult("bInvertResult");

// With create false the result may be null, and every caller passing false checks for that.
enXml* TasksBranch(bool create)
{
    return CBroker::Instance().FindNode(kTasksBranch, create);
}

// Units of an item the hero holds towards a task: bag units for a catalogue
// item, 1 for an owned tool, else none.
int32_t AmountHeld(const std::string& id)
{
    const hashstring   key(id);
    const CGameAssets& assets    = CGameAssets::Instance();
    CInventoryManager& inventory = CInventoryManager::Instance();
    // Catalogue items are checked first, so an id known as both an item and a tool counts bag
    // units. An unknown id holds 0, which leaves any positive amount unmet.
    if (assets.FindItem(key)) {
        return inventory.GetInventoryItemAmount(id);
    }
    if (assets.FindTool(key)) {
        return inventory.IsToolAvailable(id) ? 1 : 0;
    }
    return 0;
}

// Every Item child must be covered, and an empty list counts as all held. A missing iAmount stays
// 0, which any holding meets. Example: sName rope, iAmount 3 with 2 ropes in the bag gives 2 < 3,
// so false.
bool AllItemsHeld(const enXml& itemsList)
{
    for (const enXml* item = itemsList.GetFirstChild(); item; item = item->GetNext()) {
        std::string name;
        int32_t     amount = 0;
        item->GetStringAttribute(kName, name);
        item->GetIntAttribute(kAmount, amount);
        if (AmountHeld(name) < amount) {
            return false;
        }
    }
    return true;
}

// Writes the new completion and highlights the task when it changed.
void SetCompleted(enXml& task, bool done)
{
    // A task lacking bCompleted reads as completed, so setting it false then counts as a change
    // and is highlighted.
    bool old = true;
    task.GetBoolAttribute(kCompleted, old);
    task.SetBoolAttribute(kCompleted, done);
    if (done != old) {
        Interface::ShowAndHighlightTask(task.GetTag());
    }
}
}  // namespace

enXml* CTasksManager::CreateTaskForNPC(const std::string& npc, const char* type, const std::string& overrideText,
                                       const std::string& fullInfo, bool refuseWhenExists)
{
    CDebugLog& log = CDebugLog::Instance();
    // The requested type goes into the log so the refused event can be identified.
    if (npc.empty()) {
        log.LogLevel(1, "CTasksManager::CreateTaskForNPC: Failed to create task \"%s\" for event with empty NPC name.",
                     type);
        return nullptr;
    }
    // A task is addressed as "Game\Tasks\" + NPC by the windows and scripts:
    // a separator in the name would point somewhere else.
    if (npc.find_first_of("\\/") != std::string::npos) {
        log.LogLevel(1,
                     "CTasksManager::CreateTaskForNPC: Failed to create task \"%s\" for NPC \"%s\" -- the name holds "
                     "a path separator.",
                     type, npc.c_str());
        return nullptr;
    }
    // Without refusal the old element is deleted before the new one is added under the same tag,
    // so the NPC never has two tasks.
    if (enXml* existing = HasTaskForNPC(npc)) {
        if (refuseWhenExists) {
            std::string existingType;
            existing->GetStringAttribute(kType, existingType);
            log.LogLevel(1,
                         "CTasksManager::CreateTaskForNPC: Failed to create task \"%s\" for NPC \"%s\". Task for this "
                         "NPC already exists (\"%s\").",
                         type, npc.c_str(), existingType.c_str());
            return nullptr;
        }
        delete existing;
    }
    enXml* task = TasksBranch(true)->AddChild(hashstring(npc));
    task->SetStringAttribute(kType, type);
    // Each new task starts open, so an UpdateTasks that finds its condition already met highlights
    // it as a change.
    task->SetBoolAttribute(kCompleted, false);
    task->SetStringAttribute(kOverrideText, overrideText);
    task->SetStringAttribute(kFullInfo, fullInfo);
    return task;
}

enXml* CTasksManager::CreateApplyItemTask(const std::string& npc, const std::string& item, const std::string& target,
                                          const std::string& overrideText, const std::string& fullInfo)
{
    // Each specific creator refuses replacement, so an NPC that has a task keeps it; the call
    // returns null and nothing is shown.
    enXml* task = CreateTaskForNPC(npc, kApplyItem, overrideText, fullInfo, true);
    if (task) {
        task->SetStringSubParameter(hashstring("sItemToApply"), item);
        task->SetStringSubParameter(hashstring("sTargetObject"), target);
        Interface::ShowTaskIfListClosed(hashstring(npc));
    }
    return task;
}

enXml* CTasksManager::CreateContactWithTask(const std::string& npc, const std::string& contact,
                                            const std::string& overrideText, const std::string& fullInfo)
{
    enXml* task = CreateTaskForNPC(npc, kContactWith, overrideText, fullInfo, true);
    if (task) {
        task->SetStringSubParameter(kContactNPC, contact);
        Interface::ShowTaskIfListClosed(hashstring(npc));
    }
    return task;
}

enXml* CTasksManager::CreateMoveToLocationTask(const std::string& npc, const std::string& location,
                                               const std::string& overrideText, const std::string& fullInfo)
{
    enXml* task = CreateTaskForNPC(npc, kMoveToLocation, overrideText, fullInfo, true);
    if (task) {
        task->SetStringSubParameter(hashstring("sTargetLocation"), location);
        Interface::ShowTaskIfListClosed(hashstring(npc));
    }
    return task;
}

enXml* CTasksManager::CreateObtainItemTask(const std::string& npc, const enXml& itemsList,
                                           const std::string& overrideText, const std::string& fullInfo)
{
    enXml* task = CreateTaskForNPC(npc, kObtainItem, overrideText, fullInfo, true);
    if (task) {
        // The clone's ownership passes to the task element. UpdateTasks finds the list only if its
        // tag is ItemsList.
        task->AddChild(itemsList.Clone().release());
        Interface::ShowTaskIfListClosed(hashstring(npc));
    }
    return task;
}

enXml* CTasksManager::CreateInteractWithTriggerTask(const std::string& npc, const std::string& trigger,
                                                    const std::string& overrideText, const std::string& fullInfo)
{
    enXml* task = CreateTaskForNPC(npc, kWithTrigger, overrideText, fullInfo, true);
    if (task) {
        task->SetStringSubParameter(kTriggerID, trigger);
        Interface::ShowTaskIfListClosed(hashstring(npc));
    }
    return task;
}

enXml* CTasksManager::CreateScriptedTask(const std::string& npc, const std::string& script, bool invert,
                                         const std::string& overrideText, const std::string& fullInfo)
{
    enXml* task = CreateTaskForNPC(npc, kScripted, overrideText, fullInfo, true);
    if (task) {
        task->SetStringSubParameter(kScriptPath, script);
        // The invert flag is stored with the task so each later evaluation in UpdateTasks applies
        // it.
        task->SetBoolSubParameter(kInvertResult, invert);
        Interface::ShowTaskIfListClosed(hashstring(npc));
    }
    return task;
}

enXml* CTasksManager::HasTaskForNPC(const std::string& npc) const
{
    if (npc.empty()) {
        return nullptr;
    }
    enXml* tasks = TasksBranch(false);
    // The lookup never creates the branch, so asking before any task exists leaves the broker
    // unchanged.
    return tasks ? tasks->FindChild(hashstring(npc)) : nullptr;
}

bool CTasksManager::IsTaskCompletedForNPC(const std::string& npc) const
{
    const enXml* task = HasTaskForNPC(npc);
    if (!task) {
        CDebugLog::Instance().LogLevel(
            1, "CTasksManager::IsTaskCompletedForNPC: Failed for NPC \"%s\". Task for this NPC does not exist.",
            npc.c_str());
        return true;
    }
    // The same completed-by-default applies to a task that lacks bCompleted.
    bool completed = true;
    task->GetBoolAttribute(kCompleted, completed);
    return completed;
}

bool CTasksManager::CloseTaskForNPC(const std::string& npc)
{
    enXml* task = HasTaskForNPC(npc);
    if (!task) {
        CDebugLog::Instance().LogLevel(
            1, "CTasksManager::CloseTaskForNPC: Failed to close task for NPC \"%s\". Task for this NPC does not exist.",
            npc.c_str());
        return false;
    }
    delete task;
    return true;
}

void CTasksManager::CloseAllTasks(bool quiet)
{
    // The branch is created if missing, so after this call it exists and is empty.
    enXml* tasks = TasksBranch(true);
    if (!quiet && tasks->GetFirstChild()) {
        CDebugLog::Instance().LogLevel(0, "CTasksManager: There are still task(s) active -- closing forcedly.");
    }
    tasks->DeleteChildren();
}

int32_t CTasksManager::GetNumTasks()
{
    const enXml* tasks = CBroker::Instance().FindNodeNoCreate(kTasksBranch);
    int32_t      count = 0;
    // Only direct children of the branch are counted.
    for (const enXml* child = tasks ? tasks->GetFirstChild() : nullptr; child; child = child->GetNext()) {
        ++count;
    }
    return count;
}

void CTasksManager::UpdateTasks()
{
    // By NPC, looked up afresh each time: a condition script may close,
    // replace or add tasks (or drop the branch) while the walk goes on.
    std::vector<hashstring> npcs;
    for (const enXml* task = TasksBranch(true)->GetFirstChild(); task; task = task->GetNext()) {
        npcs.push_back(task->GetTag());
    }
    for (const hashstring& npc : npcs) {
        enXml* tasks = TasksBranch(false);
        enXml* task  = tasks ? tasks->FindChild(npc) : nullptr;
        if (!task) {
            continue;
        }
        std::string type;
        task->GetStringAttribute(kType, type);
        // An "Obtain Item" task without an ItemsList child is left unchanged.
        if (type == kObtainItem) {
            if (const enXml* itemsList = task->FindChild(kItemsList)) {
                SetCompleted(*task, AllItemsHeld(*itemsList));
            }
        } else if (type == kScripted) {
            std::string script;
            bool        invert = false;
            task->GetStringSubParameter(kScriptPath, script);
            task->GetBoolSubParameter(kInvertResult, invert);
            // The script runs before the second lookup, and the result goes to whichever task
            // holds the tag afterwards. A script that does not load changes nothing. Example:
            // invert true and Condition returning true gives false, which reopens the task.
            const std::optional<bool> result = TryEvaluateCondition(script, invert);
            if (enXml* still = result ? HasTaskForNPC(npc.str()) : nullptr) {
                SetCompleted(*still, *result);
            }
        } else if (type != kApplyItem && type != kContactWith && type != kMoveToLocation && type != kWithTrigger) {
            CDebugLog::LogLevelAt({__FILE__, __LINE__}, 0, "CTasksManager: Wrong task name met! (\"%s\")",
                                  type.c_str());
        }
    }
}

bool CTasksManager::CompleteWhere(const std::function<bool(const enXml& task)>& matches)
{
    bool matched = false;
    // The walk does not stop at the first match: every matching task is written and highlighted.
    for (enXml* task = TasksBranch(true)->GetFirstChild(); task; task = task->GetNext()) {
        if (matches(*task)) {
            task->SetBoolAttribute(kCompleted, true);
            Interface::ShowAndHighlightTask(task->GetTag());
            matched = true;
        }
    }
    return matched;
}

bool CTasksManager::CompleteMatching(const char* type, const hashstring& key, const std::string& value)
{
    // A missing sub-parameter reads as empty, so an empty value matches tasks of that type that
    // never set the key.
    return CompleteWhere([&](const enXml& task) {
        std::string taskType, wanted;
        task.GetStringAttribute(kType, taskType);
        task.GetStringSubParameter(key, wanted);
        return taskType == type && wanted == value;
    });
}

void CTasksManager::OnContactWithNPC(const hashstring& name)
{
    // The result is dropped, so a contact that no task listens for goes unreported.
    CompleteMatching(kContactWith, kContactNPC, name.str());
}

bool CTasksManager::OnLocationReached(const hashstring& location)
{
    // The location text is compared exactly with the stored sTargetLocation.
    return CompleteMatching(kMoveToLocation, hashstring("sTargetLocation"), location.str());
}

bool CTasksManager::OnTriggerActivated(const hashstring& triggerID)
{
    return CompleteMatching(kWithTrigger, kTriggerID, triggerID.str());
}

namespace {

bool IsOpenApplyTask(const enXml& task, const std::string& item, const std::string& target)
{
    std::string type, wantedItem, wantedTarget;
    bool        completed = false;
    task.GetStringAttribute(kType, type);
    task.GetBoolAttribute(kCompleted, completed);
    task.GetStringSubParameter(hashstring("sItemToApply"), wantedItem);
    task.GetStringSubParameter(hashstring("sTargetObject"), wantedTarget);
    // An empty item never matches, even a task stored with an empty item. An empty target must
    // equal an empty stored target. Completed tasks are excluded, so applying the same item again
    // finds nothing.
    return type == kApplyItem && !completed && !item.empty() && wantedItem == item && wantedTarget == target;
}

}  // namespace

bool CTasksManager::IsWaitingForItemOn(const std::string& item, const std::string& target) const
{
    const enXml* tasks = CBroker::Instance().FindNodeNoCreate(kTasksBranch);
    // The walk stops at the first open match and never creates the branch.
    for (const enXml* task = tasks ? tasks->GetFirstChild() : nullptr; task; task = task->GetNext()) {
        if (IsOpenApplyTask(*task, item, target)) {
            return true;
        }
    }
    return false;
}

bool CTasksManager::OnItemApplied(const std::string& item, const std::string& target)
{
    // Because completed tasks are excluded, a second apply of the same item on the same target
    // completes nothing and returns false.
    return CompleteWhere([&](const enXml& task) { return IsOpenApplyTask(task, item, target); });
}

std::optional<bool> CTasksManager::TryEvaluateCondition(const std::string& scriptName, bool invert)
{
    // Each call builds its own script state, so nothing one Condition sets carries over into the
    // next.
    CGameScript script;
    if (script.LoadScriptFile(scriptName) != SCRIPT_OK) {
        return std::nullopt;
    }
    lua_State* const state  = script.GetLuaState();
    // Example: invert true and Condition returning false yields true.
    const bool       result = CallIntoLua<bool>([&] { return luabind::call_function<bool>(state, "Condition"); });
    return invert ? !result : result;
}

bool CTasksManager::EvaluateCondition(const std::string& scriptName, bool invert)
{
    // A load failure gives false whatever invert says; inverting does not turn an unloadable
    // script into true.
    return TryEvaluateCondition(scriptName, invert).value_or(false);
}
