#pragma once
#include <string>

#include "Source/Scenario/SAPlayers/CSAPlayer.h"

// The task players: each hands the node's inhabitant its task through the
// tasks manager and ends in the same update, whatever the manager answered
// (it logs its own refusals).
class CSAP_TaskBase : public CSAPlayer
{
protected:
    // The topic files give the texts as keys of the localisation table; the
    // task keeps the keys (the saved game too) and the task windows look
    // them up when they show them.
    CSAP_TaskBase(const std::string& overrideTaskText, const std::string& taskFullInfo)
        : sOverrideTaskText(overrideTaskText), sTaskFullInfo(taskFullInfo)
    {
    }

    std::string sOverrideTaskText;
    std::string sTaskFullInfo;
};

// One task player class per task action type.
template <class TAction>
class CSAP_Task : public CSAP_TaskBase
{
public:
    CSAP_Task(const TAction& action, const std::string& overrideTaskText, const std::string& taskFullInfo)
        : CSAP_TaskBase(overrideTaskText, taskFullInfo), m_action(action)
    {
    }
    bool Update() override;

private:
    const TAction& m_action;
};

using CSAP_ObtainItem          = CSAP_Task<CScenarioActionObtainItem>;
using CSAP_ContactWith         = CSAP_Task<CScenarioActionContactWith>;
using CSAP_MoveToLocation      = CSAP_Task<CScenarioActionMoveToLocation>;
using CSAP_ApplyItem           = CSAP_Task<CScenarioActionApplyItem>;
using CSAP_InteractWithTrigger = CSAP_Task<CScenarioActionInteractWithTrigger>;
using CSAP_ScriptedTask        = CSAP_Task<CScenarioActionScriptedTask>;
