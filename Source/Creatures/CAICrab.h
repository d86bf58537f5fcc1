#pragma once
#include "Source/Creatures/CAIAnimal.h"

// A crab: eats, scuttles to another free cell of its zone and eats again;
// runs straight away from the unprotected hero, or from a trap that has
// just landed near it, then hides ("Blup" in water, "Bury" elsewhere) and
// goes back to its pool. It is not shot: a click sends the hero within
// throwing distance to throw the trap at it (or to the trap, when one lies
// on the ground). Every tick it tells its animation system whether it
// stands in water. Pool "Crab".
class CAICrab : public CAIAnimal
{
public:
    enum eCrabStateValue : int32_t
    {
        CRAB_EAT = 0,
        CRAB_WALK,
        CRAB_FLEE,
        CRAB_HIDE,
        CRAB_GONE,
        CRAB_STATE_COUNT
    };

    // Keys after the bases': fEatingTime and fEatingTimeDeviation
    // (seconds), fFearDistance, fRunAwayDistance, fTrapDetectionDistance,
    // fTrapAttackDistance.
    explicit CAICrab(const enXml& element);
    explicit CAICrab(CEntity& owner);
    ~CAICrab() override;

    void Tick() override;
    // Also forgets that a throw is aimed at this crab.
    void Reset() override;
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;
    void OnClick() override;

    // A landing trap caught the crab: it leaves the world on its next tick.
    void Catch();

    // The hero has come within throwing distance; the context is the
    // CAIInteractiveObject part of the crab the throw is aimed at.
    static void OnThrowPositionReached(void* context);
    // The crab the hero set out to throw at; null when none or gone.
    static CAICrab* GetAimedAt();

    int32_t eCrabState = CRAB_EAT;
    int32_t fEatingTime = 100;           // ticks
    int32_t fEatingTimeDeviation = 10;   // ticks
    float   fTrapAttackDistance = 200.0f;
    float   fFearDistance = 100.0f;
    float   fRunAwayDistance = 100.0f;
    float   fTrapDetectionDistance = 1600.0f;   // squared; nothing reads it

private:
    void ReadKeys(const enXml& element, bool saved);
    void RunState();
    // One step of the flight; false when the flight is over.
    bool FleeStep();
    void FearCheck();
    void TellWater();
    void ForgetAim();
};
