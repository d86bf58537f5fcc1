/*
 * Specialises Update for each task player. Each passes the node's NPC, the action's own fields and
 * the node's two text keys to the matching CTasksManager creator, then returns false, so the task
 * action ends in its first tick.
 */
#include "Source/Scenario/SAPlayers/CSAP_Tasks.h"

#include "Source/TasksManager/CTasksManager.h"
#include "engine/xml/enXml.h"

template <>
bool CSAP_ObtainItem::Update()
{
    // The obtain-item task gets the whole action saved into an "ItemsList" node rather than single
    // fields.
    enXml itemsList("ItemsList");
    m_action.Save(itemsList);
    CTasksManager::Instance().CreateObtainItemTask(sNPC, itemsList, sOverrideTaskText, sTaskFullInfo);
    return false;
}

template <>
bool CSAP_ContactWith::Update()
{
    CTasksManager::Instance().CreateContactWithTask(sNPC, m_action.sContactNPC, sOverrideTaskText, sTaskFullInfo);
    return false;
}

template <>
bool CSAP_MoveToLocation::Update()
{
    CTasksManager::Instance().CreateMoveToLocationTask(sNPC, m_action.sTargetLocation, sOverrideTaskText,
                                                       sTaskFullInfo);
    return false;
}

template <>
bool CSAP_ApplyItem::Update()
{
    CTasksManager::Instance().CreateApplyItemTask(sNPC, m_action.sItemToApply, m_action.sTargetObject,
                                                  sOverrideTaskText, sTaskFullInfo);
    return false;
}

template <>
bool CSAP_InteractWithTrigger::Update()
{
    CTasksManager::Instance().CreateInteractWithTriggerTask(sNPC, m_action.sTriggerID, sOverrideTaskText,
                                                            sTaskFullInfo);
    return false;
}

template <>
bool CSAP_ScriptedTask::Update()
{
    CTasksManager::Instance().CreateScriptedTask(sNPC, m_action.sScriptFileName, m_action.bInvertResult,
                                                 sOverrideTaskText, sTaskFullInfo);
    return false;
}
