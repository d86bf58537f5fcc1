/*
 * Holds what the hunting animals share: loading and saving parameters under key names each
 * subclass supplies, and three hunt steps that report what happened instead of changing state.
 * DetectHero runs the deaf countdown and tests the notice distance. CheckHeroLost ranks the
 * reasons a chase ends. ChaseHero replans a route to the hero's cell and steps along it, and
 * AttackHero deals the bite. The PP distances replace the normal ones while IsHeroProtected is
 * true. KeepRunSound, StopRunSound, ResetHunter and the destructor share the single run-sound
 * playback.
 */
#include "Source/Creatures/CAIHunter.h"

#include <cassert>

#include "Source/Informers/MovieMode.h"
#include "Source/InteractiveObjects/WorldObjectServices.h"
#include "Source/Level/CLevel.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/base/MathTypes.h"
#include "engine/entity/CEntity.h"
#include "engine/sound/CMusicManager.h"
#include "engine/sound/CSoundEvent.h"
#include "engine/xml/enXml.h"

namespace {

struct tKeys
{
    hashstring fDetectDistance{"fDetectDistance"}, fTargetLooseDistance{"fTargetLooseDistance"},
        fDetectDistancePP{"fDetectDistancePP"}, fTargetLooseDistancePP{"fTargetLooseDistancePP"},
        fMaxDistanceFromZone{"fMaxDistanceFromZone"}, fAttackPlayerDistance{"fAttackPlayerDistance"},
        fAttackDamage{"fAttackDamage"}, fBow1AttackDistance{"fBow1AttackDistance"},
        fBow2AttackDistance{"fBow2AttackDistance"}, fBow3AttackDistance{"fBow3AttackDistance"},
        iTickCounter{"iTickCounter"}, iForgetAboutPlayerCounter{"iForgetAboutPlayerCounter"};
};

const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

// A hero counts only when he is live, neither falling nor dead, and no movie runs; otherwise
// callers get null.
CAIPlayerCharacter* HeroInPlay()
{
    CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    return hero && !hero->IsFallingOrDead() && !IsMovieModeOn() ? hero : nullptr;
}

}  // namespace

CAIHunter::CAIHunter(const enXml& element, const char* stateKey, const char* timeKey, const char* deviationKey)
    : CAIAnimal(element), m_sStateKey(stateKey), m_sTimeKey(timeKey), m_sDeviationKey(deviationKey)
{
    // The key names come from the subclass, so the same reader serves both the eating time and the
    // idle time.
    ReadSecondsAsTicks(element, hashstring(m_sTimeKey), fIdleTime);
    ReadSecondsAsTicks(element, hashstring(m_sDeviationKey), fIdleTimeDeviation);
    ReadParameters(element);
}

// Reads nothing; the field defaults stand until LoadState fills them.
CAIHunter::CAIHunter(CEntity& owner, const char* stateKey, const char* timeKey, const char* deviationKey)
    : C_AI(&owner), CAIAnimal(owner), m_sStateKey(stateKey), m_sTimeKey(timeKey), m_sDeviationKey(deviationKey)
{
}

CAIHunter::~CAIHunter()
{
    // Stops a run loop that is still active when the animal is destroyed.
    StopRunSound();
}

void CAIHunter::ReadParameters(const enXml& element)
{
    const tKeys& k = Keys();
    element.GetFloatSubParameter(k.fDetectDistance, fDetectDistance);
    element.GetFloatSubParameter(k.fTargetLooseDistance, fTargetLooseDistance);
    element.GetFloatSubParameter(k.fDetectDistancePP, fDetectDistancePP);
    element.GetFloatSubParameter(k.fTargetLooseDistancePP, fTargetLooseDistancePP);
    element.GetFloatSubParameter(k.fMaxDistanceFromZone, fMaxDistanceFromZone);
    element.GetFloatSubParameter(k.fAttackPlayerDistance, fAttackPlayerDistance);
    element.GetFloatSubParameter(k.fAttackDamage, fAttackDamage);
    element.GetFloatSubParameter(k.fBow1AttackDistance, fBow1AttackDistance);
    element.GetFloatSubParameter(k.fBow2AttackDistance, fBow2AttackDistance);
    element.GetFloatSubParameter(k.fBow3AttackDistance, fBow3AttackDistance);
}

bool CAIHunter::SaveState(enXml& element) const
{
    const tKeys& k = Keys();
    // The state goes under the subclass's key, so each animal's saves keep their own key name.
    element.SetIntSubParameter(hashstring(m_sStateKey), eState);
    WriteSavedSeconds(element, hashstring(m_sTimeKey), fIdleTime);
    WriteSavedSeconds(element, hashstring(m_sDeviationKey), fIdleTimeDeviation);
    element.SetFloatSubParameter(k.fDetectDistance, fDetectDistance);
    element.SetFloatSubParameter(k.fTargetLooseDistance, fTargetLooseDistance);
    element.SetFloatSubParameter(k.fDetectDistancePP, fDetectDistancePP);
    element.SetFloatSubParameter(k.fTargetLooseDistancePP, fTargetLooseDistancePP);
    element.SetFloatSubParameter(k.fMaxDistanceFromZone, fMaxDistanceFromZone);
    element.SetFloatSubParameter(k.fAttackPlayerDistance, fAttackPlayerDistance);
    element.SetFloatSubParameter(k.fAttackDamage, fAttackDamage);
    element.SetFloatSubParameter(k.fBow1AttackDistance, fBow1AttackDistance);
    element.SetFloatSubParameter(k.fBow2AttackDistance, fBow2AttackDistance);
    element.SetFloatSubParameter(k.fBow3AttackDistance, fBow3AttackDistance);
    element.SetIntSubParameter(k.iTickCounter, iTickCounter);
    element.SetIntSubParameter(k.iForgetAboutPlayerCounter, iForgetAboutPlayerCounter);
    WriteRoute(element);
    return SaveBases(element);
}

bool CAIHunter::LoadState(const enXml& element)
{
    const tKeys& k = Keys();
    if (element.GetIntSubParameter(hashstring(m_sStateKey), eState)) {
        // The value is checked against the subclass's state count, with the class name passed
        // along.
        eState = CheckedSavedState(eState, StateCount(), GetClassName().c_str());
    }
    element.GetIntSubParameter(k.iTickCounter, iTickCounter);
    element.GetIntSubParameter(k.iForgetAboutPlayerCounter, iForgetAboutPlayerCounter);
    ReadSavedSeconds(element, hashstring(m_sTimeKey), fIdleTime);
    ReadSavedSeconds(element, hashstring(m_sDeviationKey), fIdleTimeDeviation);
    ReadParameters(element);
    ReadRoute(element);
    // The bases load after the hunter's own keys; if they fail, the entity is not entered in its
    // pool.
    if (!LoadBases(element)) {
        return false;
    }
    return RegisterInPool(GetOwner(), hashstring(PoolName()), true);
}

bool CAIHunter::IsHeroProtected() const
{
    // Only a protection above the float epsilon counts; zero or a tiny remainder leaves the normal
    // distances in force.
    return GetPlayerMagicProtection() > kFloatEpsilon;
}

bool CAIHunter::DetectHero(bool mayNotice, bool& noticed)
{
    noticed = false;
    // Counts down the deaf ticks set by ResetHunter. After a reset, each of the next 10 calls only
    // decrements the counter and returns true.
    if (iForgetAboutPlayerCounter > 0) {
        --iForgetAboutPlayerCounter;
        return true;
    }
    const CAIPlayerCharacter* hero = HeroInPlay();
    if (!mayNotice || !hero) {
        return false;
    }
    // A distance at or below epsilon turns noticing off. Example: with distance 100 and the hero
    // 80 away, 6400 <= 10000, so he is noticed.
    const float distance = IsHeroProtected() ? fDetectDistancePP : fDetectDistance;
    noticed              = distance > kFloatEpsilon &&
              DistanceSquared(hero->GetGroundPosition(), Position()) <= distance * distance;
    // Noticing is reported only through `noticed`; the return value tells only whether the
    // countdown ran.
    return false;
}

CAIHunter::eLoss CAIHunter::CheckHeroLost() const
{
    // Unlike DetectHero, this treats a missing hero as no loss: the result is LOSS_NONE.
    const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    if (!hero) {
        return LOSS_NONE;
    }
    // The checks go in order (hero down, then distance, then zone), and the first one that applies
    // is returned.
    if (hero->IsFallingOrDead() || IsMovieModeOn()) {
        return LOSS_HERO_DOWN;
    }
    const float loose = IsHeroProtected() ? fTargetLooseDistancePP : fTargetLooseDistance;
    const CVector2 here = Position();
    if (DistanceSquared(hero->GetGroundPosition(), here) > loose * loose) {
        return LOSS_TOO_FAR;
    }
    // An empty zone sets no limit on how far the chase may go.
    if (zoneWorld.IsEmpty()) {
        return LOSS_NONE;
    }
    const float m = fMaxDistanceFromZone;
    // The zone is widened by m on every side: with zone x 0..1000 and m 400, x may range over
    // -400..1400.
    const bool  inside = here.x >= zoneWorld.minX - m && here.x <= zoneWorld.maxX + m && here.y >= zoneWorld.minY - m &&
                        here.y <= zoneWorld.maxY + m;
    return inside ? LOSS_NONE : LOSS_LEFT_ZONE;
}

CAIHunter::eChase CAIHunter::ChaseHero(const char* animation)
{
    const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    if (!hero) {
        return CHASE_GOING;
    }
    const CVector2 target = hero->GetGroundPosition();
    // The route is replanned on counters 1, 20, 40 and so on; between replans, the last route is
    // followed.
    if (iTickCounter == 1 || iTickCounter % 20 == 0) {
        CollisionCell own, heroCell;
        // Both positions must map onto the collision grid and a route must be found; otherwise the
        // chase fails.
        if (!CLevel::WorldToCollisionCell(Position(), own, true) ||
            !CLevel::WorldToCollisionCell(target, heroCell, true) || !PlanRouteToCell(own, heroCell)) {
            return CHASE_FAILED;
        }
        // The animation is switched only on the first tick, and only after the route has been
        // planned.
        if (iTickCounter == 1) {
            SwitchAnimation(animation);
        }
    }
    // Outside the attack distance the animal takes a running step; inside it, the caller is told
    // to attack. With distance 10, a hero 12 away means one more step.
    if (DistanceSquared(target, Position()) > fAttackPlayerDistance * fAttackPlayerDistance) {
        MoveAlongRoute(true);
        return CHASE_GOING;
    }
    return CHASE_ATTACK;
}

void CAIHunter::AttackHero()
{
    CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    if (!hero) {
        return;
    }
    hero->TakeDamage(fAttackDamage, true, true);
    Face(hero->GetGroundPosition() - Position());
}

void CAIHunter::ResetHunter()
{
    StopRunSound();
    ResetPhysics();
    // State 0 is the first value of each subclass's state enum.
    eState = 0;
    iTickCounter = 0;
    iForgetAboutPlayerCounter = 10;
}

void CAIHunter::KeepRunSound(const char* event)
{
    // Meant to be called on every tick of a run: an active playback is kept, so only one loop
    // plays, and a finished one is replaced by a new playback.
    if (m_runSound && m_runSound->IsActive()) {
        return;
    }
    m_runSound = CMusicManager::Instance().PlaySoundByName(event);
}

void CAIHunter::StopRunSound()
{
    // An empty pointer or a sound that has already ended needs no stop.
    if (m_runSound && m_runSound->IsActive()) {
        m_runSound->Stop();
    }
}

void CAIHunter::SpawnHitSplash()
{
    CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    // The splash is spawned as a child of the owner, with this matrix as its placement.
    CMatrix matrix = IdentityMatrix;
    matrix.m[3][1] = -20.0f;
    matrix.m[3][2] = 0.001f;
    owner->SpawnChildEntity(hashstring_entityname("Boar Hit Splash"), matrix);
}
