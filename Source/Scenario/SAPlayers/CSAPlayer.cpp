/*
 * Builds the player for an action. Make switches on the action's type, casts the action to the
 * matching derived class and constructs the player with nothrow new; the task types also take the
 * node's two text keys. CreatePlayerFor logs a null result, and otherwise copies the node's NPC
 * and ID into the new player.
 */
#include "Source/Scenario/SAPlayers/CSAPlayer.h"

#include <new>

#include "Source/Scenario/SAPlayers/CSAP_Actions.h"
#include "Source/Scenario/SAPlayers/CSAP_Dialog.h"
#include "Source/Scenario/SAPlayers/CSAP_FadeScreen.h"
#include "Source/Scenario/SAPlayers/CSAP_Tasks.h"
#include "Source/Scenario/SAPlayers/CSAP_World.h"
#include "engine/log/CDebugLog.h"

namespace
{

// The static_cast relies on GetType matching TAction. The node's override text and full info keys
// go to the task base.
template <class TPlayer, class TAction>
CSAPlayer* MakeTask(const CScenarioAction& action, const CScenarioGraph::tNode& node)
{
    return new (std::nothrow)
        TPlayer(static_cast<const TAction&>(action), node.sOverrideTaskText, node.sTaskFullInfo);
}

template <class TPlayer, class TAction>
CSAPlayer* Make(const CScenarioAction& action)
{
    return new (std::nothrow) TPlayer(static_cast<const TAction&>(action));
}

// The static casts below are right only because each case pairs a type value with its own action
// class.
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
        return Make<CSAP_Dialog, CScenarioActionDialog>(action);
    case CScenarioAction::SHOW_HIDE_OBJECT:
        return Make<CSAP_ShowHideObject, CScenarioActionShowHideObject>(action);
    case CScenarioAction::MOVE_OBJECT_TO:
        return Make<CSAP_MoveObjectTo, CScenarioActionMoveObjectTo>(action);
    case CScenarioAction::WALK_HERO_TO:
        return Make<CSAP_WalkHeroTo, CScenarioActionWalkHeroTo>(action);
    case CScenarioAction::FADE_SCREEN:
        // The fade player takes a pointer, since its constructor also serves callers with no
        // action.
        return new (std::nothrow) CSAP_FadeScreen(&static_cast<const CScenarioActionFadeScreen&>(action));
    case CScenarioAction::MOVIE_MODE:
        return Make<CSAP_MovieMode, CScenarioActionMovieMode>(action);
    case CScenarioAction::SCROLL_CAMERA_TO:
        return Make<CSAP_ScrollCameraTo, CScenarioActionScrollCameraTo>(action);
    case CScenarioAction::ZONES_ACTIVATOR:
        return Make<CSAP_ZonesActivator, CScenarioActionZonesActivator>(action);
    case CScenarioAction::SET_ANIMATION:
        return Make<CSAP_SetAnimation, CScenarioActionSetAnimation>(action);
    case CScenarioAction::PLAY_SOUND:
        return Make<CSAP_PlaySound, CScenarioActionPlaySound>(action);
    // Types with no case give null.
    default:
        return nullptr;
    }
}

}  // namespace

CSAPlayer* CSAPlayer::CreatePlayerFor(const CScenarioAction& action, const CScenarioGraph::tNode& node)
{
    CSAPlayer* player = Make(action, node);
    // Null comes from an unmatched type or from a failed nothrow allocation; both take this log
    // line and return null to the caller.
    if (!player) {
        CDebugLog::LogLevelAt({__FILE__, __LINE__}, 1,
                              "CSAPlayer::CreatePlayerFor: Unknown action type met! (%s). iEventID=%i",
                              action.GetTypeName().c_str(), node.iID);
        return nullptr;
    }
    // NPC and node ID are set after construction, so constructors see sNPC empty and iNodeID 0;
    // only Update may rely on them.
    player->sNPC    = node.sNPC;
    player->iNodeID = node.iID;
    return player;
}
