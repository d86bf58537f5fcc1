// The hero's actions besides walking: the two-part pick-up, digging and
// chopping in strokes that cost energy, the bow shot and the trap throw, the
// pick-ups near the cursor, and the cooking switches.
#include <memory>

#include "Source/GlobalNavigation/CGlobalNavigationManager.h"
#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "Source/InteractiveObjects/CAIInteractiveObject.h"
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Level/GroundDepth.h"
#include "Source/Player/CAICharacterAnimationSystem.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Player/PlayerInput.h"
#include "Source/Projectiles/CAIProjectiles.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/COstEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/sound/CMusicManager.h"
#include "engine/sound/CSoundEvent.h"

namespace
{
// The animation names the actions switch to and compare against, built once as hashstrings.
struct tActionNames
{
    hashstring PickUpPart1{"PickUpPart1"}, PickUpPart2{"PickUpPart2"}, Dig{"Dig"}, Dig2Idle{"Dig2Idle"};
    hashstring Lumbering{"Lumbering"}, BowAttack{"BowAttack"}, Throw{"Throw"};
};
// The function-local static is built on the first call and then shared by every action in this
// file.
const tActionNames& Names()
{
    static const tActionNames s_names;
    return s_names;
}

// The arrow leaves the bow, and the trap the hand, at these animation
// positions.
constexpr float kArrowRelease = 0.475f;
constexpr float kTrapRelease = 0.4666f;

// Translates the key and shows the result rising above the hero, in the same colour the other
// plain notices use.
void ShowTextAbovePlayer(const char* key)
{
    ShowFlyingTextAbovePlayer(CLocalisation::Instance().TranslateString(key), 0xFFFFFFFFu);
}

// The projectile entity at a ground point, in the dynamic layer; null when
// it cannot be made.
CEntity* CreateProjectile(const char* name, const CVector2& point)
{
    // The depth comes from the point's ground y, so the projectile sorts with other ground
    // objects.
    CEntity* entity = gaEntityManager::Instance().CreateEntityByName(
        hashstring_entityname(name), MatrixTranslation(point.x, point.y, DepthFromGroundY(point.y)), false);
    // Only a made entity joins the dynamic layer, and callers test for null before giving it
    // physics.
    if (entity) {
        CStaticGrid::Instance().AddToDynamicLayer(entity);
    }
    return entity;
}

// The made projectile stays where it was made and never flies.
void WarnNoProjectileComponent(const char* entity, const char* component)
{
    CDebugLog::Instance().LogLevel(1, "Warning: CAIPlayerCharacter: \"%s\" has no %s physics component; it does not fly.",
                                   entity, component);
}

void SetCooking(const char* path, bool enable)
{
    // The flag is written before the refresh, so every open window redraws from the new value.
    CBroker::Instance().SetBoolSubParameter(path, enable);
    Interface::RefreshAllWindows();
}
}  // namespace

void EnableCampFireCooking(bool enable)
{
    SetCooking("Game\\Recipes\\bEnableCampFireCooking", enable);
}

void EnableMagicFireCooking(bool enable)
{
    SetCooking("Game\\Recipes\\bEnableMagicFireCooking", enable);
}

// Every action start calls this, so beginning a pick-up, work stroke, shot or throw switches both
// kinds of cooking off.
void CAIPlayerCharacter::CookingOff()
{
    EnableCampFireCooking(false);
    EnableMagicFireCooking(false);
}

float GetPlayerMagicProtection()
{
    // A missing flag reads as false, which gives 0 protection.
    return CBroker::Instance().GetBoolSubParameterRet("View\\Magic\\bMagic3Active", false) ? 100.0f : 0.0f;
}

// ---- pick-up ----

bool CAIPlayerCharacter::StartPickUp(PlayerActionCallback callback, void* context)
{
    // A queued walk is dropped first, so it cannot take the hero away once the pick-up starts.
    CancelPendingWalk(true);
    // The flag and the callback are stored before the system check, so they are already set when
    // false is returned.
    m_bPickingUp = true;
    m_onPickedUp = callback;
    m_pPickUpContext = context;
    CAICharacterAnimationSystem* const system = GetAnimationSystem();
    if (!system) {
        return false;
    }
    // The facing is set before the switch, so the pick-up plays in the direction the hero already
    // faces.
    system->SetDirection(m_eDirection);
    system->SwitchAnimation(Names().PickUpPart1);
    CookingOff();
    return true;
}

void CAIPlayerCharacter::UpdatePickUp()
{
    // The two phases are told apart only by the active animation: the callback fires when
    // PickUpPart1 ends, and idle follows when PickUpPart2 ends.
    const tActionNames& names = Names();
    if (CAICharacterAnimationSystem* const system = GetAnimationSystem()) {
        const hashstring& active = system->GetActiveAnimationName();
        if (active == names.PickUpPart1) {
            if (!system->IsAnimationPlaying()) {
                // Forgotten before the call: the object may start the next
                // action from inside it.
                const PlayerActionCallback callback = m_onPickedUp;
                void* const                context = m_pPickUpContext;
                m_onPickedUp = nullptr;
                m_pPickUpContext = nullptr;
                if (callback) {
                    callback(context);
                }
                system->SwitchAnimation(names.PickUpPart2);
            }
            // Returning here keeps m_bPickingUp set for as long as either part is the active
            // animation.
            return;
        }
        if (active == names.PickUpPart2) {
            if (!system->IsAnimationPlaying()) {
                GoIdle(false);
            }
            return;
        }
    }
    // This is reached once neither part is active, for example after GoIdle or when there is no
    // system, and only then does the flag drop.
    m_bPickingUp = false;
}

void CAIPlayerCharacter::CancelPickUp()
{
    // Without this guard, a cancel sent during another action would force the hero idle.
    if (!m_bPickingUp) {
        return;
    }
    GoIdle(false);
    m_bPickingUp = false;
    m_onPickedUp = nullptr;
    m_pPickUpContext = nullptr;
}

// ---- digging ----

CAICharacterAnimationSystem* CAIPlayerCharacter::BeginWork(const char* tooTiredKey)
{
    // The pending walk is cancelled even when the work is then refused. With a threshold of 10 and
    // energy 8, the text is shown and null is returned.
    CancelPendingWalk(true);
    CAICharacterAnimationSystem* const system = GetAnimationSystem();
    if (!system) {
        return nullptr;
    }
    if (GetPlayerEnergy() < m_fRunModeOffEnergyThreshold) {
        ShowTextAbovePlayer(tooTiredKey);
        return nullptr;
    }
    return system;
}

bool CAIPlayerCharacter::StartDigging(void* target, int32_t strokes, PlayerActionCallback callback, void* context)
{
    CAICharacterAnimationSystem* const system = BeginWork("pop_noenertodig");
    if (!system) {
        return false;
    }
    // With 3 strokes, the first two finished strokes count down to 2 and then 1 and restart the
    // animation, and the third reaches 0 and finishes. A count of 0 or 1 gives a single stroke.
    m_iDigStrokes = strokes;
    m_onDug = callback;
    m_pDigContext = context;
    m_pDigTarget = target;
    m_bDigging = true;
    system->SetDirection(m_eDirection);
    system->SwitchAnimation(Names().Dig);
    // Any earlier dig sound is stopped and released before its handle is replaced.
    ReleaseDigSound();
    m_digSound = CMusicManager::Instance().PlaySoundByName("hero_dig");
    CookingOff();
    return true;
}

bool CAIPlayerCharacter::UpdateDigging()
{
    const tActionNames&                names = Names();
    CAICharacterAnimationSystem* const system = GetAnimationSystem();
    const hashstring* const            active = system ? &system->GetActiveAnimationName() : nullptr;
    // The work ends, with no callback, when something else has taken the animation or when button
    // 1 is pressed.
    if (!active || (*active != names.Dig && *active != names.Dig2Idle) || PlayerButtonPressed(1)) {
        StopDigging();
        return false;
    }
    // Energy is checked on every tick, not only at stroke ends, so the work stops as soon as it
    // falls below the threshold.
    if (GetPlayerEnergy() < m_fRunModeOffEnergyThreshold) {
        ShowTextAbovePlayer("pop_noenertodig");
        StopDigging();
        return false;
    }
    if (system->IsAnimationPlaying()) {
        return true;
    }
    // A finished Dig2Idle ends the work without calling back.
    if (*active == names.Dig2Idle) {
        StopDigging();
        return false;
    }
    // Each finished stroke costs energy with no text and no flash.
    TakeDamage(m_fEnergyConsumptionDig, false, false);
    if (--m_iDigStrokes > 0) {
        system->RestartAnimation();
        return true;
    }
    // The hero is idle before the bed hears of it, so whatever the bed
    // starts next is not undone here.
    const PlayerActionCallback callback = m_onDug;
    void* const                context = m_pDigContext;
    StopDigging();
    if (callback) {
        callback(context);
    }
    return false;
}

void CAIPlayerCharacter::StopDigging()
{
    if (!m_bDigging) {
        return;
    }
    GoIdle(false);
    m_iDigStrokes = 0;
    m_pDigTarget = nullptr;
    m_onDug = nullptr;
    m_pDigContext = nullptr;
    ReleaseDigSound();
}

void CAIPlayerCharacter::ReleaseDigSound()
{
    // Only a sound that is still active gets Stop; an empty handle skips this and stays empty
    // after reset.
    if (m_digSound && m_digSound->IsActive()) {
        m_digSound->Stop();
    }
    m_digSound.reset();
}

// ---- chopping ----

bool CAIPlayerCharacter::StartChopping(CEntity* target, int32_t damagePerStroke, PlayerActionCallback callback,
                                       void* context)
{
    CAICharacterAnimationSystem* const system = BeginWork("pop_noenertochop");
    if (!system) {
        return false;
    }
    // This amount is taken from the target's hit points each time a stroke ends.
    m_iChopDamage = damagePerStroke;
    m_onChopped = callback;
    m_pChopContext = context;
    m_pChopTarget = target;
    m_bLumbering = true;
    system->SetDirection(m_eDirection);
    system->SwitchAnimation(Names().Lumbering);
    CookingOff();
    return true;
}

bool CAIPlayerCharacter::UpdateChopping()
{
    CAICharacterAnimationSystem* const system = GetAnimationSystem();
    // The chop ends when Lumbering is no longer active, on button 1, or on button 0 when
    // PlayerTopmostMouseHit is false.
    if (!system || system->GetActiveAnimationName() != Names().Lumbering ||
        (PlayerButtonPressed(0) && !PlayerTopmostMouseHit()) || PlayerButtonPressed(1)) {
        StopChopping();
        return false;
    }
    if (GetPlayerEnergy() < m_fRunModeOffEnergyThreshold) {
        ShowTextAbovePlayer("pop_noenertochop");
        StopChopping();
        return false;
    }
    if (system->IsAnimationPlaying()) {
        return true;
    }
    // The stroke costs energy before the target is checked, so even a stroke on a wrong target is
    // paid for.
    TakeDamage(m_fEnergyConsumptionChop, false, false);
    // A target that is not a CAnimalEntity stops the work without a callback.
    CAnimalEntity* const target = dynamic_cast<CAnimalEntity*>(m_pChopTarget);
    if (!target) {
        StopChopping();
        return false;
    }
    target->TakeDamage(m_iChopDamage);
    // With 25 hit points and 10 per stroke, the target goes to 15, then 5, then -5, and the third
    // stroke calls back.
    if (target->iHitPoints <= 0) {
        const PlayerActionCallback callback = m_onChopped;
        void* const                context = m_pChopContext;
        StopChopping();
        if (callback) {
            callback(context);
        }
        return false;
    }
    system->RestartAnimation();
    // The health bar is shown only after a stroke that leaves the target alive.
    Interface::ShowHealthBar(target);
    return true;
}

void CAIPlayerCharacter::StopChopping()
{
    if (!m_bLumbering) {
        return;
    }
    GoIdle(false);
    m_iChopDamage = 0;
    m_pChopTarget = nullptr;
    m_onChopped = nullptr;
    m_pChopContext = nullptr;
}

// ---- shooting and throwing ----

bool CAIPlayerCharacter::StartBowAttack(CEntity* target)
{
    return StartShot(target, false);
}

bool CAIPlayerCharacter::StartThrow(CEntity* target)
{
    return StartShot(target, true);
}

bool CAIPlayerCharacter::StartShot(CEntity* target, bool throwMode)
{
    CancelPendingWalk(true);
    CAICharacterAnimationSystem* const system = GetAnimationSystem();
    if (!system) {
        return false;
    }
    m_pShootTarget = target;
    m_bShooting = true;
    m_bThrowMode = throwMode;
    // Only a throw records a ground point, taken from the translation row of the target's matrix.
    // A bow shot aims at the entity itself and keeps whatever point was there before.
    if (throwMode && target) {
        const CMatrix& m = target->GetMatrix();
        m_p2ShootTarget = CVector2(m.m[3][0], m.m[3][1]);
    }
    system->SetDirection(m_eDirection);
    system->SwitchAnimation(throwMode ? Names().Throw : Names().BowAttack);
    CookingOff();
    return true;
}

bool CAIPlayerCharacter::UpdateShooting()
{
    if (m_bThrowMode) {
        return UpdateThrow();
    }
    CAICharacterAnimationSystem* const system = GetAnimationSystem();
    if (!system) {
        return false;
    }
    // A bow shot ends once BowAttack is no longer active or has stopped playing, and the state is
    // cleared then.
    if (system->GetActiveAnimationName() != Names().BowAttack || !system->IsAnimationPlaying()) {
        GoIdle(false);
        m_bShooting = false;
        m_pShootTarget = nullptr;
        return false;
    }
    // A non-null target means nothing has been released yet, and it is cleared below, so one shot
    // gives one arrow. With positions 0.45 and then 0.48, the arrow leaves on the second tick.
    if (m_pShootTarget && system->GetAnimationPosition() >= kArrowRelease) {
        // The arrow starts at the hero's origin plus the animation's current anchor.
        if (CEntity* arrow = CreateProjectile("Arrow", m_p2Origin + system->GetCurrentAnchor())) {
            if (auto* physics = dynamic_cast<CAIArrow*>(arrow->GetPhysicsAI())) {
                physics->ShootAt(m_pShootTarget);
            } else {
                WarnNoProjectileComponent("Arrow", "CAIArrow");
            }
        }
        // The arrow is spent even when its entity could not be made.
        CInventoryManager::Instance().RemoveItemFromInventory("Arrows", 1, false);
        m_pShootTarget = nullptr;
    }
    return true;
}

bool CAIPlayerCharacter::UpdateThrow()
{
    CAICharacterAnimationSystem* const system = GetAnimationSystem();
    if (!system) {
        return false;
    }
    // This is the bow path with the trap's release position and ThrowTo. No inventory item is
    // removed here.
    if (system->GetActiveAnimationName() == Names().Throw && system->IsAnimationPlaying()) {
        if (m_pShootTarget && system->GetAnimationPosition() >= kTrapRelease) {
            if (CEntity* trap = CreateProjectile("Flying Trap", m_p2Origin + system->GetCurrentAnchor())) {
                if (auto* physics = dynamic_cast<CAIFlyingTrap*>(trap->GetPhysicsAI())) {
                    physics->ThrowTo(m_pShootTarget, m_p2ShootTarget);
                } else {
                    WarnNoProjectileComponent("Flying Trap", "CAIFlyingTrap");
                }
            }
            m_pShootTarget = nullptr;
        }
        return true;
    }
    GoIdle(false);
    m_bShooting = false;
    m_pShootTarget = nullptr;
    return false;
}

void CAIPlayerCharacter::CancelShooting()
{
    if (!m_bShooting) {
        return;
    }
    GoIdle(false);
    m_bShooting = false;
    // Throw mode is reset too, so the next UpdateShooting takes the bow path unless a new throw
    // sets it.
    m_bThrowMode = false;
    m_pShootTarget = nullptr;
}

// ---- the mouse ----

bool CAIPlayerCharacter::HandleSmartPickUp()
{
    // A mouse over a topmost hit leaves everything as it is.
    if (PlayerTopmostMouseHit()) {
        return false;
    }
    CPickUpObjectsManager& pickUps = CPickUpObjectsManager::Instance();
    // The mouse position is turned into a world point by adding the view origin.
    const CVector2         point = PlayerViewOrigin() + PlayerMousePosition();
    // Button 1 drops every queued pick-up and cancels the pick-up, the walk and the digging.
    if (PlayerButtonPressed(1)) {
        pickUps.ClearStack();
        CancelPickUp();
        CancelWalk();
        StopDigging();
        return false;
    }
    const bool pressed = PlayerButtonPressed(0);
    if (CAIInteractiveObject* nearest = pickUps.FindNearestPickUp(point, m_fSmartPickUpRadius, true, false)) {
        // The cursor changes while hovering, even when no button is pressed.
        SetPlayerMouseCursor(nearest->GetMouseCursor().c_str(), true);
        if (!pressed) {
            return false;
        }
        // Only the first pick-up queued on an empty stack stops the hero where he stands and
        // resets the path. Later clicks only add to the queue.
        if (pickUps.GetStackSize() == 0) {
            DropRoute();
            m_p2Destination = m_p2Origin;
            m_bFishingPending = false;
            ForgetPendingWalk();
            CGlobalNavigationManager::Instance().ResetPath();
        }
        pickUps.AddToStack(nearest);
        return true;
    }
    // A click with nothing found by the second search either clears the queue and stops digging.
    if (pressed && !pickUps.FindNearestPickUp(point, m_fSmartPickUpRadius, false, false)) {
        pickUps.ClearStack();
        StopDigging();
    }
    return false;
}
