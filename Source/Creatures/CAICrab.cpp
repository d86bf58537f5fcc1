/*
 * Runs the crab: it eats and wanders while calm, flees from the hero or a trap that has just
 * landed, and hides before returning to its pool. One pointer shared by all crabs records which
 * crab a throw is aimed at. OnClick sets that pointer, OnThrowPositionReached checks it, and Reset
 * and the destructor clear it for their own crab only. Save and load write the same keys the XML
 * constructor reads, with the detection distance stored unsquared.
 */
#include "Source/Creatures/CAICrab.h"

#include <cassert>
#include <cmath>

#include "Source/InteractiveObjects/CAITrap.h"
#include "Source/InteractiveObjects/WorldObjectServices.h"
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Player/CAICharacterAnimationSystem.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Projectiles/CAIProjectiles.h"
#include "Source/SoundSources/CAIInteractiveMusic.h"
#include "engine/base/MathTypes.h"
#include "engine/entity/CEntity.h"
#include "engine/xml/enXml.h"

namespace {

// From the busy cell, any cell whose whole byte is 0, the start allowed.
const CAIAnimal::tStroll kCrabWalk{true, 1u << 0, false, "Walk", false};

// Hashed key names, built once on first use of Keys and shared by reading and saving.
struct tKeys
{
    hashstring eCrabState{"eCrabState"}, fEatingTime{"fEatingTime"}, fEatingTimeDeviation{"fEatingTimeDeviation"},
        fFearDistance{"fFearDistance"}, fRunAwayDistance{"fRunAwayDistance"},
        fTrapDetectionDistance{"fTrapDetectionDistance"}, fTrapAttackDistance{"fTrapAttackDistance"},
        iTickCounter{"iTickCounter"};
};

const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

// A single slot for every crab; a second click on another crab replaces the first.
CAICrab*& AimedAt()
{
    static CAICrab* s_crab = nullptr;
    return s_crab;
}

// Shallow or swamp water.
bool IsWaterCell(const CVector2& point)
{
    // A point that does not map to a collision cell counts as dry.
    CollisionCell cell;
    if (!CLevel::WorldToCollisionCell(point, cell, true)) {
        return false;
    }
    const uint8_t type = CLevelManager::Instance().GetLevel().GetCollisionByte(cell) & kCollisionTypeMask;
    return type == uint8_t(CollisionCellType::ShallowWater) || type == uint8_t(CollisionCellType::SwampWater);
}

}  // namespace

CAICrab::CAICrab(const enXml& element) : CAIAnimal(element)
{
    // Reads the crab's own keys as setup data; LoadState reads the same keys with saved set to
    // true.
    ReadKeys(element, false);
}

CAICrab::CAICrab(CEntity& owner) : C_AI(&owner), CAIAnimal(owner) {}

CAICrab::~CAICrab()
{
    // Clears the shared aim if it points at this crab, so the throw callback never finds a
    // destroyed crab.
    ForgetAim();
}

void CAICrab::ReadKeys(const enXml& element, bool saved)
{
    const tKeys& k = Keys();
    ReadTicks(element, k.fEatingTime, saved, fEatingTime);
    ReadTicks(element, k.fEatingTimeDeviation, saved, fEatingTimeDeviation);
    element.GetFloatSubParameter(k.fFearDistance, fFearDistance);
    element.GetFloatSubParameter(k.fRunAwayDistance, fRunAwayDistance);
    float detection = 0.0f;
    // The value is squared when stored, so 40 becomes 1600; SaveState writes its square root, so a
    // save and load keeps it unchanged.
    if (element.GetFloatSubParameter(k.fTrapDetectionDistance, detection)) {
        fTrapDetectionDistance = detection * detection;
    }
    element.GetFloatSubParameter(k.fTrapAttackDistance, fTrapAttackDistance);
}

CAICrab* CAICrab::GetAimedAt()
{
    return AimedAt();
}

void CAICrab::ForgetAim()
{
    // Another crab's aim is left alone.
    if (AimedAt() == this) {
        AimedAt() = nullptr;
    }
}

void CAICrab::Reset()
{
    ResetPhysics();
    eCrabState = CRAB_EAT;
    iTickCounter = 0;
    ForgetAim();
}

void CAICrab::Catch()
{
    // The next RunState takes the default branch, which clears the busy cell and returns the
    // entity to its pool.
    SetState(eCrabState, CRAB_GONE);
}

void CAICrab::Tick()
{
    if (!TickBases(true)) {
        return;
    }
    AdvanceTickCounter(iTickCounter);
    RunState();
    // Gone: back in the pool and reset.
    if (bFirstTick || eCrabState == CRAB_GONE) {
        return;
    }
    FearCheck();
    TellWater();
}

void CAICrab::TellWater()
{
    if (CAICharacterAnimationSystem* animation = Animation()) {
        animation->SetInWater(IsWaterCell(Position()));
    }
}

void CAICrab::RunState()
{
    const bool entry = iTickCounter == 1;
    switch (eCrabState) {
    case CRAB_EAT:
        if (entry) {
            SwitchAnimation("Eat");
            FaceRandomly();
        }
        if (DwellEnds(fEatingTime, fEatingTimeDeviation)) {
            SetState(eCrabState, CRAB_WALK);
        }
        break;
    case CRAB_WALK:
        // Any stroll result other than walking on ends the walk and goes back to eating.
        if (WanderInZone(kCrabWalk) != STROLL_WALKING) {
            SetState(eCrabState, CRAB_EAT);
        }
        break;
    case CRAB_FLEE:
        if (entry) {
            CVector2 hero;
            // Without a hero ground position no destination is set on the entry tick.
            if (!GetHeroGroundPosition(hero)) {
                break;
            }
            // The flight goes straight to p2Destination, so the old route is dropped.
            ap2Route.clear();
            const CVector2 here = Position();
            CVector2       away = here - hero;
            const float    length = Length(away);
            // For example, a hero 30 units west gives away = (30, 0), scaled by 100/30 to (100,
            // 0), so the crab heads 100 units east. A crab standing on the hero keeps a zero
            // offset, and FleeStep then ends the flight at once.
            if (length > 0.0f) {
                away = away * (fRunAwayDistance / length);
            }
            p2Destination = here + away;
            SwitchAnimation("Run");
        }
        if (!FleeStep()) {
            SetState(eCrabState, CRAB_HIDE);
        }
        break;
    case CRAB_HIDE:
        if (entry) {
            // Which animation plays depends on the cell under the crab when hiding starts.
            SwitchAnimation(IsWaterCell(Position()) ? "Blup" : "Bury");
        }
        if (!AnimationPlaying()) {
            SetState(eCrabState, CRAB_GONE);
        }
        break;
    default:
        ClearBusyCell();
        // The return resets the crab, which forgets a throw aimed at it.
        ReturnToPool(GetOwner(), true, false);
        break;
    }
}

bool CAICrab::FleeStep()
{
    CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return false;
    }
    const CVector2 here = Position();
    CVector2       offset = p2Destination - here;
    const float    d = Length(offset);
    // Within 0.001 the destination counts as reached.
    if (d <= 0.001f) {
        return false;
    }
    // The step is capped at fRunSpeed: 10 units off with a speed of 2 scales by 0.2 to a step of
    // 2.
    if (d > fRunSpeed) {
        offset = offset * (fRunSpeed / d);
    }
    const CVector3 old = GetEntityPosition(*owner);
    const CVector2 next = here + offset;
    // The crab moves first and the cell is checked after. A blocked, fishing-water or dynamically
    // occupied cell restores the saved 3D position and ends the flight. A point off the grid keeps
    // the move.
    SetGroundPosition(next);
    Face(offset);
    CollisionCell cell;
    if (CLevel::WorldToCollisionCell(next, cell, true)) {
        const uint8_t byte = CLevelManager::Instance().GetLevel().GetCollisionByte(cell);
        const uint8_t type = byte & kCollisionTypeMask;
        if (type == uint8_t(CollisionCellType::Blocked) || type == uint8_t(CollisionCellType::FishingWater) ||
            (byte & DynamicCollisionBit) != 0) {
            SetEntityPosition(*owner, old);
            return false;
        }
    }
    return true;
}

void CAICrab::FearCheck()
{
    CVector2 hero;
    // Only an eating or walking crab can be frightened.
    if (eCrabState > CRAB_WALK || !GetHeroGroundPosition(hero)) {
        return;
    }
    const CVector2 here = Position();
    const float    fear = fFearDistance * fFearDistance;
    // Both tests compare squared distances. The hero counts only while magic protection is below
    // epsilon, and a landed trap is measured against the same fear distance, not against
    // fTrapDetectionDistance.
    if (GetPlayerMagicProtection() < kFloatEpsilon && DistanceSquared(hero, here) <= fear) {
        SetState(eCrabState, CRAB_FLEE);
        return;
    }
    const CAITrap* trap = CAITrap::GetLiveInstance();
    const CEntity* trapEntity = trap ? trap->GetOwner() : nullptr;
    if (trapEntity && trap->LiesOnGround() && trap->IsJustLanded()) {
        const CVector3 p = GetEntityPosition(*trapEntity);
        if (DistanceSquared(CVector2(p.x, p.y), here) <= fear) {
            SetState(eCrabState, CRAB_FLEE);
        }
    }
}

void CAICrab::OnClick()
{
    CPickUpObjectsManager::Instance().ClearStack();
    CAITrap* trap = CAITrap::GetLiveInstance();
    // A trap already lying on the ground takes priority: the hero goes to pick it up instead of
    // throwing.
    if (trap && trap->LiesOnGround()) {
        trap->SendHeroToTrap();
        return;
    }
    CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    if (CAIFlyingTrap::GetLiveInstance() || !hero) {
        return;
    }
    // The context passes this crab as its CAIInteractiveObject part, which is the type
    // OnThrowPositionReached casts the void pointer back to before its dynamic_cast.
    hero->WalkToEntityWithin(GetOwner(), fTrapAttackDistance, &OnThrowPositionReached,
                             static_cast<CAIInteractiveObject*>(this), &CAIInteractiveObject::OnTargetFailed);
    AimedAt() = this;
}

void CAICrab::OnThrowPositionReached(void* context)
{
    CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    if (!context || !hero) {
        return;
    }
    auto* const crab = dynamic_cast<CAICrab*>(static_cast<CAIInteractiveObject*>(context));
    // The throw goes ahead only if this crab is still the aimed one and still has an owner; a
    // reset or destruction clears the aim first.
    if (!crab || crab != AimedAt() || !crab->GetOwner()) {
        return;
    }
    hero->TurnTowards(crab->Position());
    // The music event fires only when a throw actually starts.
    if (hero->StartThrow(crab->GetOwner())) {
        CAIInteractiveMusic::NotifyEvent("Crab");
    }
}

bool CAICrab::SaveState(enXml& element) const
{
    const tKeys& k = Keys();
    element.SetIntSubParameter(k.eCrabState, eCrabState);
    // Eating times are written back as seconds, matching how ReadKeys reads them when saved is
    // true.
    WriteSavedSeconds(element, k.fEatingTime, fEatingTime);
    WriteSavedSeconds(element, k.fEatingTimeDeviation, fEatingTimeDeviation);
    element.SetFloatSubParameter(k.fFearDistance, fFearDistance);
    element.SetFloatSubParameter(k.fRunAwayDistance, fRunAwayDistance);
    element.SetFloatSubParameter(k.fTrapDetectionDistance, std::sqrt(fTrapDetectionDistance));
    element.SetFloatSubParameter(k.fTrapAttackDistance, fTrapAttackDistance);
    element.SetIntSubParameter(k.iTickCounter, iTickCounter);
    WriteRoute(element);
    return SaveBases(element);
}

bool CAICrab::LoadState(const enXml& element)
{
    const tKeys& k = Keys();
    if (element.GetIntSubParameter(k.eCrabState, eCrabState)) {
        // A saved state is passed through CheckedSavedState against CRAB_STATE_COUNT, so a bad
        // value cannot reach RunState as an unknown state.
        eCrabState = CheckedSavedState(eCrabState, CRAB_STATE_COUNT, "CAICrab");
    }
    ReadKeys(element, true);
    element.GetIntSubParameter(k.iTickCounter, iTickCounter);
    ReadRoute(element);
    if (!LoadBases(element)) {
        return false;
    }
    // When the bases fail to load, the function returns false and the crab never joins the in-use
    // list.
    return RegisterInPool(GetOwner(), "Crab", true);
}
