#pragma once
#include "Source/Creatures/CAIHunter.h"

// The crocodile: idles and strolls about its zone (water cells too), chases
// the hero it notices, bites him, recoils from a hit and flees. The ghost
// (below) is the same animal with another protection, a harmless attack
// and no sound. Pools "Crocodile" and "Ghost".
class CAICrocodile : public CAIHunter
{
public:
    enum eCrocodileState : int32_t
    {
        CROC_IDLE = 0,
        CROC_WALK,
        CROC_HIT,
        CROC_FLEE,
        CROC_CHASE,
        CROC_ATTACK,
        CROC_DEAD,
        CROC_STATE_COUNT
    };

    explicit CAICrocodile(const enXml& element);
    explicit CAICrocodile(CEntity& owner);

    void Tick() override;
    void Reset() override { ResetHunter(); }
    void OnHit() override;
    void OnDeath() override;

protected:
    CAICrocodile(const enXml& element, const char* stateKey);
    CAICrocodile(CEntity& owner, const char* stateKey);

    const char* PoolName() const override { return "Crocodile"; }
    int32_t     StateCount() const override { return CROC_STATE_COUNT; }
    // The attack's harm and the sound hook's.
    virtual bool        BitesHero() const { return true; }
    virtual const char* MusicEvent() const { return "Crocodile"; }
    virtual const char* RunSoundEvent() const { return "crocodile_run"; }

private:
    void RunState();
};

// Protected while the second sight ("View\Magic\bMagic4Active") is on.
class CAIGhost : public CAICrocodile
{
public:
    explicit CAIGhost(const enXml& element) : CAICrocodile(element, "eGhostState") {}
    explicit CAIGhost(CEntity& owner) : C_AI(&owner), CAICrocodile(owner, "eGhostState") {}

protected:
    bool        IsHeroProtected() const override;
    const char* PoolName() const override { return "Ghost"; }
    bool        BitesHero() const override { return false; }
    const char* MusicEvent() const override { return "Ghost"; }
    const char* RunSoundEvent() const override { return nullptr; }
};
