/*
 * Runs the snake as a per-tick state machine. Tick advances the state's tick counter, lets
 * RunState play out the current state, then overrides it from outside events (a picked-up
 * mushroom, the hero noticed or lost) and keeps the music and move sound going in the active
 * states. RunState does each state's entry work on its first tick and moves on when an animation,
 * stroll, route or chase ends. OnHit and OnDeath only switch state, and the death animation ends
 * before the physics death and the trophy check.
 */
#include "Source/Creatures/CAISnake.h"

#include "Source/InteractiveObjects/WorldObjectServices.h"
#include "Source/Level/CLevel.h"
#include "Source/Player/CAICharacterAnimationSystem.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/SoundSources/CAIInteractiveMusic.h"
#include "Source/Trophys/CTrophysManager.h"
#include "engine/base/CRandom.h"
#include "engine/broker/CMessagesBroker.h"

namespace {

// The creep and flee strolls differ only in their last flag; WanderInZone's result picks the next
// state in each.
const CAIAnimal::tStroll kCreep{false, 1u << 0, true, "Creep", false};
const CAIAnimal::tStroll kFlee{false, 1u << 0, true, "Creep", true};

}  // namespace

CAISnake::CAISnake(const enXml& element) : CAIHunter(element, "eSnakeState", "fIdleTime", "fIdleTimeDeviation")
{
    // Scales the random value into one of eight facings, e.g. 16384 * 8 / 32768 = 4; the idle
    // state applies it on entry.
    eDirection = CRandom::Next() * 8 / 32768;
}

CAISnake::CAISnake(CEntity& owner) : C_AI(&owner), CAIHunter(owner, "eSnakeState", "fIdleTime", "fIdleTimeDeviation")
{
    eDirection = CRandom::Next() * 8 / 32768;
}

void CAISnake::Tick()
{
    if (!TickBases(true)) {
        return;
    }
    AdvanceTickCounter(iTickCounter);
    RunState();
    // Entering Dead sends the snake back to its pool, which resets it.
    if (eState == SNAKE_DEAD || bFirstTick) {
        return;
    }
    // Every state before Dying answers the message, Chase and Attack included, so a picked
    // mushroom sends even a hunting snake creeping toward the hero.
    if (eState <= SNAKE_ATTACK && CMessagesBroker::Instance().HasMessage(MSG_MUSHROOM_PICKEDUP, false)) {
        SetState(eState, SNAKE_CREEP_TO_HERO);
    }
    bool noticed = false;
    // A true result, or an unnoticed hero, leaves the state alone; only false with noticed set
    // starts the chase.
    if (!DetectHero(eState == SNAKE_CREEP_TO_HERO, noticed) && noticed) {
        SetState(eState, SNAKE_CHASE);
    }
    // Only Chase, Recover and Attack can lose the hero; leaving the zone also sets the forget
    // counter to 180 before the snake goes to rest.
    if (eState >= SNAKE_CHASE && eState <= SNAKE_ATTACK) {
        const eLoss loss = CheckHeroLost();
        if (loss == LOSS_LEFT_ZONE) {
            iForgetAboutPlayerCounter = 180;
        }
        if (loss != LOSS_NONE) {
            SetState(eState, SNAKE_CREEP_TO_REST);
        }
    }
    // Hit through Attack notify the music and keep the move sound looping; Idle, Creep, the rest
    // state and Dying stop it.
    if (eState >= SNAKE_HIT && eState <= SNAKE_ATTACK) {
        CAIInteractiveMusic::NotifyEvent("Snake");
        KeepRunSound("snake_move");
    } else {
        StopRunSound();
    }
}

void CAISnake::StartCreepToHero()
{
    CVector2      hero;
    CollisionCell heroCell, own;
    // Any failed step (no hero ground position, either point off the collision grid, no route)
    // sends the snake to rest; RunState checks the state afterwards for this.
    if (!GetHeroGroundPosition(hero) || !CLevel::WorldToCollisionCell(hero, heroCell, true) ||
        !CLevel::WorldToCollisionCell(Position(), own, true) || !PlanRouteToCell(own, heroCell)) {
        SetState(eState, SNAKE_CREEP_TO_REST);
        return;
    }
    SwitchAnimation("Creep");
}

void CAISnake::RunState()
{
    // Entry work relies on the counter reading 1 on a state's first tick, once AdvanceTickCounter
    // has run in Tick.
    const bool entry = iTickCounter == 1;
    switch (eState) {
    case SNAKE_IDLE:
        if (entry) {
            SwitchAnimation("Idle");
            if (CAICharacterAnimationSystem* animation = Animation()) {
                animation->SetDirection(eDirection);
            }
        }
        if (DwellEnds(fIdleTime, fIdleTimeDeviation)) {
            SetState(eState, SNAKE_CREEP);
        }
        break;
    case SNAKE_CREEP:
        switch (WanderInZone(kCreep)) {
        case STROLL_WALKING: break;
        case STROLL_ARRIVED: SetState(eState, SNAKE_CREEP_TO_REST); break;
        // Anything but walking or arriving, such as going off the grid, sends a creeping snake
        // straight to Idle, without the rest animation.
        default: SetState(eState, SNAKE_IDLE); break;
        }
        break;
    case SNAKE_CREEP_TO_REST:
    // Both play Creep2Idle and differ only at its end: Recover returns to the chase, the rest
    // state to Idle.
    case SNAKE_RECOVER:
        if (entry) {
            SwitchAnimation("Creep2Idle");
        }
        if (!AnimationPlaying()) {
            SetState(eState, eState == SNAKE_RECOVER ? SNAKE_CHASE : SNAKE_IDLE);
        }
        break;
    case SNAKE_HIT:
        // Hit lasts a single tick before the flee.
        SetState(eState, SNAKE_FLEE);
        break;
    case SNAKE_FLEE:
        switch (WanderInZone(kFlee)) {
        case STROLL_WALKING: break;
        case STROLL_ARRIVED:
        case STROLL_OFF_GRID: SetState(eState, SNAKE_CREEP_TO_REST); break;
        default: SetState(eState, SNAKE_IDLE); break;
        }
        break;
    case SNAKE_CREEP_TO_HERO:
        if (entry) {
            StartCreepToHero();
            if (eState != SNAKE_CREEP_TO_HERO) {
                break;
            }
        }
        if (!MoveAlongRoute(true)) {
            SetState(eState, SNAKE_CREEP_TO_REST);
        }
        break;
    case SNAKE_CHASE:
        switch (ChaseHero("Creep")) {
        case CHASE_GOING: break;
        case CHASE_ATTACK: SetState(eState, SNAKE_ATTACK); break;
        case CHASE_FAILED: SetState(eState, SNAKE_CREEP_TO_REST); break;
        }
        break;
    case SNAKE_ATTACK:
        if (entry) {
            SwitchAnimation("Attack");
            // The bite happens once, on entry; Recover must play before Chase can attack again.
            AttackHero();
        }
        if (!AnimationPlaying()) {
            SetState(eState, SNAKE_RECOVER);
        }
        break;
    case SNAKE_DYING:
        if (entry) {
            SwitchAnimation("Death");
            StopRunSound();
            PlaySoundEvent("snake_death");
        }
        if (!AnimationPlaying()) {
            // The physics death and the trophy check run once, when the death animation ends.
            SetState(eState, SNAKE_DEAD);
            CAIAnimalPhysics::OnDeath();
            CTrophysManager::Instance().CheckSnakeHunterTrophy();
        }
        break;
    default:
        break;
    }
}

void CAISnake::OnHit()
{
    // Only Idle through Flee react to a hit; a hunting or dying snake keeps its state, but the
    // splash always spawns.
    if (eState <= SNAKE_FLEE) {
        SetState(eState, SNAKE_HIT);
    }
    SpawnHitSplash();
}

void CAISnake::OnDeath()
{
    // A snake already dying or dead ignores further deaths, so its death animation is not
    // restarted.
    if (eState <= SNAKE_ATTACK) {
        SetState(eState, SNAKE_DYING);
    }
}
