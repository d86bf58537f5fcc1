/*
 * Drives the boar one tick at a time. Tick runs the shared bases first, advances the per-state
 * tick counter and lets RunState act on the current state. It then reacts to the hero being
 * noticed or lost, and keeps or stops the running sound. Every change of state goes through
 * SetState on eState, and OnHit and OnDeath are the ways in from the hit-point watch.
 */
#include "Source/Creatures/CAIBoar.h"

#include "Source/InteractiveObjects/WorldObjectServices.h"
#include "Source/SoundSources/CAIInteractiveMusic.h"
#include "Source/Trophys/CTrophysManager.h"

namespace {

// The run-away stroll differs from this one only in its "Run" animation and its last flag.
const CAIAnimal::tStroll kWalk{false, 1u << 0, true, "Walk", false};
const CAIAnimal::tStroll kRunAway{false, 1u << 0, true, "Run", true};

}  // namespace

CAIBoar::CAIBoar(const enXml& element) : CAIHunter(element, "eBoarState", "fEatingTime", "fEatingTimeDeviation") {}

CAIBoar::CAIBoar(CEntity& owner)
    : C_AI(&owner), CAIHunter(owner, "eBoarState", "fEatingTime", "fEatingTimeDeviation")
{
}

void CAIBoar::Tick()
{
    // When the bases report that this tick must not go on, neither state logic nor sound handling
    // runs.
    if (!TickBases(true)) {
        return;
    }
    AdvanceTickCounter(iTickCounter);
    RunState();
    if (eState == BOAR_DEAD) {
        return;
    }
    bool noticed = false;
    // Detection is asked for only in the calm states, DIG to RUN_AWAY. A boar that noticed the
    // hero goes to ALERT, which plays "Watch" before it charges.
    if (!DetectHero(eState <= BOAR_RUN_AWAY, noticed) && noticed) {
        SetState(eState, BOAR_ALERT);
    }
    // ALERT, CHARGE and ATTACK are the hostile range. Any loss sends the boar back to WATCH, and
    // leaving the zone also sets a forget counter of 180.
    if (eState >= BOAR_ALERT && eState <= BOAR_ATTACK) {
        const eLoss loss = CheckHeroLost();
        if (loss == LOSS_LEFT_ZONE) {
            iForgetAboutPlayerCounter = 180;
        }
        if (loss != LOSS_NONE) {
            SetState(eState, BOAR_WATCH);
        }
    }
    // DEAD has already returned above, so this covers HIT, RUN_AWAY, ALERT, CHARGE and ATTACK.
    if (eState >= BOAR_HIT) {
        CAIInteractiveMusic::NotifyEvent("Boar");
        KeepRunSound("wild_boar_run");
    } else {
        StopRunSound();
    }
}

void CAIBoar::RunState()
{
    // Entry actions run only on the tick the freshly advanced counter reads 1.
    const bool entry = iTickCounter == 1;
    switch (eState) {
    case BOAR_DIG:
        if (entry) {
            SwitchAnimation("Dig");
            FaceRandomly();
        }
        if (DwellEnds(fIdleTime, fIdleTimeDeviation)) {
            SetState(eState, BOAR_WATCH);
        }
        break;
    case BOAR_WATCH:
    case BOAR_ALERT:
        if (entry) {
            SwitchAnimation("Watch");
        }
        // WATCH and ALERT share the animation; when it ends, WATCH leads to WALK and ALERT leads
        // to CHARGE.
        if (!AnimationPlaying()) {
            SetState(eState, eState == BOAR_WATCH ? BOAR_WALK : BOAR_CHARGE);
        }
        break;
    case BOAR_WALK:
        // Walking on is the only result that keeps the state; off the grid means WATCH, and any
        // other result means DIG.
        switch (WanderInZone(kWalk)) {
        case STROLL_WALKING: break;
        case STROLL_OFF_GRID: SetState(eState, BOAR_WATCH); break;
        default: SetState(eState, BOAR_DIG); break;
        }
        break;
    case BOAR_HIT:
        if (entry) {
            SwitchAnimation("Hit");
        }
        if (!AnimationPlaying()) {
            SetState(eState, BOAR_RUN_AWAY);
        }
        break;
    case BOAR_RUN_AWAY:
        // Unlike the walk, arriving also ends in WATCH here rather than DIG.
        switch (WanderInZone(kRunAway)) {
        case STROLL_WALKING: break;
        case STROLL_ARRIVED:
        case STROLL_OFF_GRID: SetState(eState, BOAR_WATCH); break;
        default: SetState(eState, BOAR_DIG); break;
        }
        break;
    case BOAR_CHARGE:
        switch (ChaseHero("Run")) {
        case CHASE_GOING: break;
        case CHASE_ATTACK: SetState(eState, BOAR_ATTACK); break;
        case CHASE_FAILED: SetState(eState, BOAR_WATCH); break;
        }
        break;
    case BOAR_ATTACK:
        if (entry) {
            SwitchAnimation("Attack");
            AttackHero();
        }
        if (!AnimationPlaying()) {
            // Back to ALERT, so the boar watches again and then charges for another attack.
            SetState(eState, BOAR_ALERT);
        }
        break;
    // DEAD and any out-of-range state release the busy cell on every tick they run.
    default:
        ClearBusyCell();
        break;
    }
}

void CAIBoar::OnHit()
{
    // Only a calm boar recoils; in ALERT, CHARGE or ATTACK a hit leaves the state alone, but the
    // splash always shows.
    if (eState <= BOAR_RUN_AWAY) {
        SetState(eState, BOAR_HIT);
    }
    SpawnHitSplash();
}

void CAIBoar::OnDeath()
{
    // The state becomes DEAD before the base OnDeath spawns and pools the entity, and the trophy
    // check comes last.
    SetState(eState, BOAR_DEAD);
    StopRunSound();
    PlaySoundEvent("wild_boar_death");
    CAIAnimalPhysics::OnDeath();
    CTrophysManager::Instance().CheckBoarHunterTrophy();
}
