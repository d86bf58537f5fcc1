/*
 * Runs the crocodile on the same hunter base as the boar: it idles, wanders, chases and bites, and
 * recoils from a hit into flight. Its music event and run sound come from the virtual MusicEvent
 * and RunSoundEvent. The protected constructors take the saved-state key, so a derived class can
 * keep its own key. The file also holds CAIGhost's protection test, read from a broker flag.
 */
#include "Source/Creatures/CAICrocodile.h"

#include "Source/InteractiveObjects/WorldObjectServices.h"
#include "Source/SoundSources/CAIInteractiveMusic.h"
#include "engine/broker/CBroker.h"

namespace {

// Open ground, shallow and swamp water, with no flag bit.
constexpr uint8_t kGroundAndWater = (1u << 0) | (1u << 2) | (1u << 4);
// Walking and fleeing differ only in their animation and the last flag.
const CAIAnimal::tStroll kWalk{false, kGroundAndWater, true, "Walk", false};
const CAIAnimal::tStroll kFlee{false, kGroundAndWater, true, "Run", true};

}  // namespace

CAICrocodile::CAICrocodile(const enXml& element) : CAICrocodile(element, "eCrocodileState") {}

CAICrocodile::CAICrocodile(CEntity& owner) : CAICrocodile(owner, "eCrocodileState") {}

// The idle keys serve as the hunter's dwell times.
CAICrocodile::CAICrocodile(const enXml& element, const char* stateKey)
    : CAIHunter(element, stateKey, "fIdleTime", "fIdleTimeDeviation")
{
}

CAICrocodile::CAICrocodile(CEntity& owner, const char* stateKey)
    : C_AI(&owner), CAIHunter(owner, stateKey, "fIdleTime", "fIdleTimeDeviation")
{
}

void CAICrocodile::Tick()
{
    if (!TickBases(true)) {
        return;
    }
    AdvanceTickCounter(iTickCounter);
    RunState();
    if (eState == CROC_DEAD) {
        return;
    }
    bool noticed = false;
    // Detection runs only in states ordered at or below CROC_FLEE, and noticing the hero starts a
    // chase directly.
    if (!DetectHero(eState <= CROC_FLEE, noticed) && noticed) {
        SetState(eState, CROC_CHASE);
    }
    if (eState == CROC_CHASE || eState == CROC_ATTACK) {
        switch (CheckHeroLost()) {
        case LOSS_NONE: break;
        case LOSS_HERO_DOWN: SetState(eState, CROC_IDLE); break;
        case LOSS_TOO_FAR: SetState(eState, CROC_WALK); break;
        case LOSS_LEFT_ZONE:
            // The forget counter covers one full idle: with 100 and 10 it is 110.
            iForgetAboutPlayerCounter = fIdleTime + fIdleTimeDeviation;
            SetState(eState, CROC_IDLE);
            break;
        }
    }
    if (eState >= CROC_HIT) {
        CAIInteractiveMusic::NotifyEvent(MusicEvent());
        // Only a non-null name reaches KeepRunSound.
        if (const char* sound = RunSoundEvent()) {
            KeepRunSound(sound);
        }
    } else {
        StopRunSound();
    }
}

void CAICrocodile::RunState()
{
    const bool entry = iTickCounter == 1;
    switch (eState) {
    case CROC_IDLE:
        if (entry) {
            SwitchAnimation("Idle");
            FaceRandomly();
        }
        if (DwellEnds(fIdleTime, fIdleTimeDeviation)) {
            SetState(eState, CROC_WALK);
        }
        break;
    case CROC_WALK:
    case CROC_FLEE:
        // One handler serves both states; either one ends in IDLE once the stroll stops walking.
        if (WanderInZone(eState == CROC_WALK ? kWalk : kFlee) != STROLL_WALKING) {
            SetState(eState, CROC_IDLE);
        }
        break;
    case CROC_HIT:
        if (entry) {
            SwitchAnimation("Hit");
        }
        if (!AnimationPlaying()) {
            SetState(eState, CROC_FLEE);
        }
        break;
    case CROC_CHASE:
        switch (ChaseHero("Run")) {
        case CHASE_GOING: break;
        case CHASE_ATTACK: SetState(eState, CROC_ATTACK); break;
        case CHASE_FAILED: SetState(eState, CROC_IDLE); break;
        }
        break;
    case CROC_ATTACK:
        if (entry) {
            SwitchAnimation("Attack");
            // The attack animation always plays, but damage depends on BitesHero.
            if (BitesHero()) {
                AttackHero();
            }
        }
        if (!AnimationPlaying()) {
            // After each attack the crocodile returns straight to the chase, where the boar would
            // first play "Watch" again.
            SetState(eState, CROC_CHASE);
        }
        break;
    default:
        ClearBusyCell();
        break;
    }
}

void CAICrocodile::OnHit()
{
    if (eState <= CROC_FLEE) {
        SetState(eState, CROC_HIT);
    }
    SpawnHitSplash();
}

void CAICrocodile::OnDeath()
{
    // Unlike the boar, the death plays no sound and checks no trophy.
    SetState(eState, CROC_DEAD);
    StopRunSound();
    CAIAnimalPhysics::OnDeath();
}

bool CAIGhost::IsHeroProtected() const
{
    // Reads the broker's magic flag, with false as the fallback value.
    return CBroker::Instance().GetBoolSubParameterRet("View\\Magic\\bMagic4Active", false);
}
