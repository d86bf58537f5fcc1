#pragma once
#include <cstdint>
#include <memory>

#include "Source/Creatures/CAIAnimal.h"

class CSoundEventPlayback;

// What the animals that hunt the hero share (boar, crocodile, ghost,
// snake): an idle time with its random window, the distances at which the
// hero is noticed and lost (with their stand-ins while he is protected),
// how far the chase may leave the zone, the attack, and the three steps of
// the hunt (notice, lose, chase) each returning what happened so that every
// animal maps it onto its own states. The looping run sound is held here.
class CAIHunter : public CAIAnimal
{
public:
    // `timeKey` and `deviationKey` name the idle time in files and saves
    // ("fEatingTime" or "fIdleTime"); `stateKey` the saved state.
    CAIHunter(const enXml& element, const char* stateKey, const char* timeKey, const char* deviationKey);
    CAIHunter(CEntity& owner, const char* stateKey, const char* timeKey, const char* deviationKey);
    ~CAIHunter() override;

    // The state, the times (seconds), the ten distances, the counters, the
    // route, then the bases.
    bool SaveState(enXml& element) const override;
    // The same keys; a state outside the table restarts the animal in 0.
    // Enters the entity in its pool as in use.
    bool LoadState(const enXml& element) override;
    void OnClick() override { ShootingClick(&OnShootPositionReached); }

    int32_t eState = 0;
    int32_t fIdleTime = 100;           // ticks
    int32_t fIdleTimeDeviation = 10;   // ticks
    float   fDetectDistance = 100.0f;
    float   fTargetLooseDistance = 100.0f;
    float   fDetectDistancePP = 100.0f;
    float   fTargetLooseDistancePP = 100.0f;
    float   fMaxDistanceFromZone = 400.0f;
    float   fAttackPlayerDistance = 10.0f;
    float   fAttackDamage = 10.0f;
    int32_t iForgetAboutPlayerCounter = 0;

protected:
    enum eLoss
    {
        LOSS_NONE = 0,
        LOSS_HERO_DOWN,    // falling, dead, or a movie runs
        LOSS_TOO_FAR,      // beyond the loose distance
        LOSS_LEFT_ZONE,    // the chase left the widened zone
    };
    enum eChase
    {
        CHASE_GOING = 0,
        CHASE_ATTACK,   // within the attack distance
        CHASE_FAILED,   // a position off the grid or no path
    };

    // While the hero is protected the PP distances count.
    virtual bool IsHeroProtected() const;
    // The countdown first (true: it ran, nothing else this tick); then, when
    // `mayNotice`, whether the hero is within the detect distance.
    bool DetectHero(bool mayNotice, bool& noticed);
    // Only with a hero.
    eLoss CheckHeroLost() const;
    // The chase step: a route to the hero's cell on the first tick and
    // every 20th, then a running step unless within attack distance.
    eChase ChaseHero(const char* animation);
    // TakeDamage (both flags) and face him; nothing without a hero.
    void AttackHero();
    // Hunts restart: sound off, the physics reset, state 0, 10 deaf ticks.
    void ResetHunter();
    // The loop of `event` on, or off.
    void KeepRunSound(const char* event);
    void StopRunSound();
    // "Boar Hit Splash" as a child, 20 units above the feet.
    void SpawnHitSplash();
    // The pool the animal belongs to and the number of its states.
    virtual const char* PoolName() const = 0;
    virtual int32_t     StateCount() const = 0;

private:
    const char* m_sStateKey;
    const char* m_sTimeKey;
    const char* m_sDeviationKey;
    void        ReadParameters(const enXml& element);
    std::shared_ptr<CSoundEventPlayback> m_runSound;
};
