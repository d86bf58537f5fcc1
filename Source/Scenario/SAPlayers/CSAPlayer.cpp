#include "Source/Scenario/SAPlayers/CSAPlayer.h"

#include <new>

#include "Source/Scenario/SAPlayers/CSAP_Actions.h"
#include "Source/Scenario/SAPlayers/CSAP_StandIn.h"
#include "Source/Scenario/SAPlayers/CSAP_Tasks.h"
#include "engine/log/CDebugLog.h"

namespace
{

template <class TPlayer, class TAction>
CSAPlayer* MakeTask(const CScenarioAction& action, const CScenarioGraph::tNode& node)
{
    return new (std::nothrow)
        TPlayer(static_cast<const TAction&>(action), node.sOverrideTaskText, node.sTaskFullInfo);
}

CSAPlayer* Make(const CScenarioAction& action, const CScenarioGraph::tNode& node)
{
    switch (action.GetType()) {
    case CScenarioAction::GIVE_GET_ITEM:
        return new (std::nothrow) CSAP_GiveGetItem(static_cast<const CScenarioActionGiveGetItem&>(action));
    case CScenarioAction::OBTAIN_ITEM:
        return MakeTask<CSAP_ObtainItem, CScenarioActionObtainItem>(action, node);
    case CScenarioAction::CONTACT_WITH:
        return MakeTask<CSAP_ContactWith, CScenarioActionContactWith>(action, node);
    case CScenarioAction::MOVE_TO_LOCATION:
        return MakeTask<CSAP_MoveToLocation, CScenarioActionMoveToLocation>(action, node);
    case CScenarioAction::APPLY_ITEM:
        return MakeTask<CSAP_ApplyItem, CScenarioActionApplyItem>(action, node);
    case CScenarioAction::INTERACT_WITH_TRIGGER:
        return MakeTask<CSAP_InteractWithTrigger, CScenarioActionInteractWithTrigger>(action, node);
    case CScenarioAction::SCRIPTED_TASK:
        return MakeTask<CSAP_ScriptedTask, CScenarioActionScriptedTask>(action, node);
    case CScenarioAction::DELAY:
        return new (std::nothrow) CSAP_Delay(static_cast<const CScenarioActionDelay&>(action));
    case CScenarioAction::RUN_SCRIPT:
        return new (std::nothrow) CSAP_RunScript(static_cast<const CScenarioActionRunScript&>(action));
    case CScenarioAction::DIALOG:
    case CScenarioAction::SHOW_HIDE_OBJECT:
    case CScenarioAction::MOVE_OBJECT_TO:
    case CScenarioAction::WALK_HERO_TO:
    case CScenarioAction::FADE_SCREEN:
    case CScenarioAction::MOVIE_MODE:
    case CScenarioAction::SCROLL_CAMERA_TO:
    case CScenarioAction::ZONES_ACTIVATOR:
    case CScenarioAction::SET_ANIMATION:
    case CScenarioAction::PLAY_SOUND:
        return new (std::nothrow) CSAP_StandIn(action);
    default:
        return nullptr;
    }
}

}  // namespace

CSAPlayer* CSAPlayer::CreatePlayerFor(const CScenarioAction& action, const CScenarioGraph::tNode& node)
{
    CSAPlayer* player = Make(action, node);
    if (!player) {
        CDebugLog::LogLevelAt({__FILE__, __LINE__}, 1,
                              "CSAPlayer::CreatePlayerFor: Unknown action type met! (%s). iEventID=%i",
                              action.GetTypeName().c_str(), node.iID);
        return nullptr;
    }
    player->sNPC    = node.sNPC;
    player->iNodeID = node.iID;
    return player;
}
