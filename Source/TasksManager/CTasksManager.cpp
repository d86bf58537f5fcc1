#include "Source/TasksManager/CTasksManager.h"

#include <luabind/luabind.hpp>

#include "engine/broker/CBroker.h"
#include "engine/log/CDebugLog.h"
#include "engine/script/CGameScript.h"
#include "engine/script/LuaCall.h"
#include "engine/script/ScriptErrors.h"
#include "engine/xml/enXml.h"

namespace
{
const char* const kTasksBranch = "Game\\Tasks";
}  // namespace

enXml* CTasksManager::CreateTaskForNPC(const std::string& npc, const char* type, const std::string& overrideText,
                                       const std::string& fullInfo)
{
    CDebugLog& log = CDebugLog::Instance();
    if (npc.empty()) {
        log.LogLevel(1, "CTasksManager::CreateTaskForNPC: Failed to create task \"%s\" for event with empty NPC name.",
                     type);
        return nullptr;
    }
    if (const enXml* existing = HasTaskForNPC(npc)) {
        std::string existingType;
        existing->GetStringAttribute("sType", existingType);
        log.LogLevel(1,
                     "CTasksManager::CreateTaskForNPC: Failed to create task \"%s\" for NPC \"%s\". Task for this NPC "
                     "already exists (\"%s\").",
                     type, npc.c_str(), existingType.c_str());
        return nullptr;
    }
    enXml* task = CBroker::Instance().FindNode(kTasksBranch, true)->AddChild(hashstring(npc));
    task->SetStringAttribute("sType", type);
    task->SetBoolAttribute("bCompleted", false);
    task->SetStringAttribute("sOverrideText", overrideText);
    task->SetStringAttribute("sTaskFullInfo", fullInfo);
    return task;
}

enXml* CTasksManager::CreateApplyItemTask(const std::string& npc, const std::string& item, const std::string& target,
                                          const std::string& overrideText, const std::string& fullInfo)
{
    enXml* task = CreateTaskForNPC(npc, "Apply Item", overrideText, fullInfo);
    if (task) {
        task->SetStringSubParameter("sItemToApply", item);
        task->SetStringSubParameter("sTargetObject", target);
    }
    return task;
}

enXml* CTasksManager::CreateContactWithTask(const std::string& npc, const std::string& contact,
                                            const std::string& overrideText, const std::string& fullInfo)
{
    enXml* task = CreateTaskForNPC(npc, "Contact With", overrideText, fullInfo);
    if (task) {
        task->SetStringSubParameter("sContactNPC", contact);
    }
    return task;
}

enXml* CTasksManager::CreateMoveToLocationTask(const std::string& npc, const std::string& location,
                                               const std::string& overrideText, const std::string& fullInfo)
{
    enXml* task = CreateTaskForNPC(npc, "Move To Location", overrideText, fullInfo);
    if (task) {
        task->SetStringSubParameter("sTargetLocation", location);
    }
    return task;
}

enXml* CTasksManager::CreateObtainItemTask(const std::string& npc, const enXml& itemsList,
                                           const std::string& overrideText, const std::string& fullInfo)
{
    enXml* task = CreateTaskForNPC(npc, "Obtain Item", overrideText, fullInfo);
    if (task) {
        task->AddChild(itemsList.Clone().release());
    }
    return task;
}

enXml* CTasksManager::CreateInteractWithTriggerTask(const std::string& npc, const std::string& trigger,
                                                    const std::string& overrideText, const std::string& fullInfo)
{
    enXml* task = CreateTaskForNPC(npc, "Interract With Trigger", overrideText, fullInfo);
    if (task) {
        task->SetStringSubParameter("sTriggerID", trigger);
    }
    return task;
}

enXml* CTasksManager::CreateScriptedTask(const std::string& npc, const std::string& script, bool invert,
                                         const std::string& overrideText, const std::string& fullInfo)
{
    enXml* task = CreateTaskForNPC(npc, "Scripted", overrideText, fullInfo);
    if (task) {
        task->SetStringSubParameter("sScriptPath", script);
        task->SetBoolSubParameter("bInvertResult", invert);
    }
    return task;
}

enXml* CTasksManager::HasTaskForNPC(const std::string& npc) const
{
    if (npc.empty()) {
        return nullptr;
    }
    enXml* tasks = CBroker::Instance().FindNode(kTasksBranch, false);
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
    bool completed = true;
    task->GetBoolAttribute("bCompleted", completed);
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
    enXml* tasks = CBroker::Instance().FindNode(kTasksBranch, true);
    if (!quiet && tasks->GetFirstChild()) {
        CDebugLog::Instance().LogLevel(0, "CTasksManager: There are still task(s) active -- closing forcedly.");
    }
    tasks->DeleteChildren();
}

int32_t CTasksManager::GetNumTasks()
{
    const enXml* tasks = CBroker::Instance().FindNodeNoCreate(kTasksBranch);
    int32_t      count = 0;
    for (const enXml* child = tasks ? tasks->GetFirstChild() : nullptr; child; child = child->GetNext()) {
        ++count;
    }
    return count;
}

bool CTasksManager::EvaluateCondition(const std::string& scriptName, bool invert)
{
    CGameScript script;
    if (script.LoadScriptFile(scriptName) != SCRIPT_OK) {
        return false;
    }
    lua_State* const state  = script.GetLuaState();
    const bool       result = CallIntoLua<bool>([&] { return luabind::call_function<bool>(state, "Condition"); });
    return invert ? !result : result;
}
