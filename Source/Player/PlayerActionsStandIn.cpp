// Stand-in for the hero's actions, reduced to what the world objects need of
// them: a pick-up, a digging stroke or a chopping stroke every 30 ticks with
// no animation and no energy spent, the tree's damage and health bar, the
// callbacks when the work is complete, and the hero forgetting an object
// that goes away. The hero's actions work replaces this file.
#include "Source/GlobalNavigation/CGlobalNavigationManager.h"
#include "Source/HUD/CAILocationSwitchNotifier.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Player/CancelPlayerWalkToObject.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/COstEntity.h"
#include "engine/localisation/CLocalisation.h"

namespace {

constexpr int32_t kTicksPerStroke = 30;

// The one running action's record; `hero` tells whose it is.
struct tAction
{
    const CAIPlayerCharacter* hero = nullptr;
    PlayerActionCallback      callback = nullptr;
    void*                     context = nullptr;
    const void*               target = nullptr;
    CEntity*                  tree = nullptr;
    int32_t                   strokes = 0;
    int32_t                   damage = 10;
    int32_t                   ticks = 0;
};

tAction& Action()
{
    static tAction s_action;
    return s_action;
}

void Begin(const CAIPlayerCharacter* hero, PlayerActionCallback callback, void* context)
{
    Action() = tAction();
    Action().hero = hero;
    Action().callback = callback;
    Action().context = context;
    CBroker& broker = CBroker::Instance();
    broker.SetBoolSubParameter("Game\\Recipes\\bEnableCampFireCooking", false);
    broker.SetBoolSubParameter("Game\\Recipes\\bEnableMagicFireCooking", false);
}

// True on the tick a stroke (or the pick-up) completes.
bool StrokeDone(const CAIPlayerCharacter* hero)
{
    return Action().hero == hero && ++Action().ticks % kTicksPerStroke == 0;
}

// Calls the callback once and forgets it.
void Complete()
{
    tAction& action = Action();
    const PlayerActionCallback callback = action.callback;
    void* const                context = action.context;
    action = tAction();
    if (callback) {
        callback(context);
    }
}

bool HasEnergyFor(float threshold, const char* refusal)
{
    if (GetPlayerEnergy() >= threshold) {
        return true;
    }
    ShowFlyingTextAbovePlayer(CLocalisation::Instance().TranslateString(refusal), 0xFFFFFFFFu);
    return false;
}

}  // namespace

bool CAIPlayerCharacter::StartPickUp(PlayerActionCallback callback, void* context)
{
    CancelPendingWalk(true);
    Begin(this, callback, context);
    m_bPickingUp = true;
    return true;
}

void CAIPlayerCharacter::UpdatePickUp()
{
    if (!StrokeDone(this)) {
        return;
    }
    GoIdle(true);
    Complete();
}

bool CAIPlayerCharacter::StartDigging(void* target, int32_t strokes, PlayerActionCallback callback, void* context)
{
    CancelPendingWalk(true);
    if (!HasEnergyFor(m_fRunModeOffEnergyThreshold, "pop_noenertodig")) {
        return false;
    }
    Begin(this, callback, context);
    Action().target = target;
    Action().strokes = strokes;
    m_bDigging = true;
    return true;
}

bool CAIPlayerCharacter::UpdateDigging()
{
    if (!StrokeDone(this)) {
        return true;
    }
    if (--Action().strokes > 0) {
        return true;
    }
    GoIdle(true);
    Complete();
    return false;
}

bool CAIPlayerCharacter::StartChopping(CEntity* target, int32_t damage, PlayerActionCallback callback, void* context)
{
    CancelPendingWalk(true);
    if (!HasEnergyFor(m_fRunModeOffEnergyThreshold, "pop_noenertochop")) {
        return false;
    }
    Begin(this, callback, context);
    Action().tree = target;
    Action().damage = damage;
    m_bLumbering = true;
    return true;
}

bool CAIPlayerCharacter::UpdateChopping()
{
    if (!StrokeDone(this)) {
        return true;
    }
    auto* tree = dynamic_cast<CAnimalEntity*>(Action().tree);
    if (!tree) {
        GoIdle(true);
        Action() = tAction();
        return false;
    }
    tree->TakeDamage(Action().damage);
    if (tree->iHitPoints > 0) {
        CAIHealthBarPhysics::ShowHealthBar(tree);
        return true;
    }
    GoIdle(true);
    Complete();
    return false;
}

void CancelPlayerWalkToObject(const void* object)
{
    // A trip whose final walk ends at `object` could never finish.
    CGlobalNavigationManager::Instance().ResetPathOfContext(object);
    CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    if (!hero || !object) {
        return;
    }
    // The object is being destroyed: its callbacks are not called.
    if (hero->m_onReached && hero->m_pContext == object) {
        hero->DropRoute();
        hero->m_p2Destination = hero->m_p2Origin;
        hero->ForgetPendingWalk();
        CGlobalNavigationManager::Instance().ResetPath();
    }
    tAction& action = Action();
    if (action.hero == hero && action.context == object &&
        (hero->m_bPickingUp || hero->m_bDigging || hero->m_bLumbering)) {
        hero->GoIdle(false);
        action = tAction();
    }
}
