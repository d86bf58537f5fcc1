#pragma once
#include <cstdint>

#include "Source/Scenario/SAPlayers/CSAPlayer.h"
#include "engine/base/MathTypes.h"
#include "engine/entity/C_AI.h"

class CAIBoot;
class CEntity;
class enXml;

// The hero's projectiles, each in its entity's physics slot: they fly in a
// straight line over the ground (local x and y; the height never changes)
// towards a point and test only the entity they were aimed at. Neither
// saves its flight: one found in a restored game kills its entity and
// refuses to load, so the factory drops it.

// Flying speeds in entity files are per second; a file without one flies
// 10 units a tick.
class CAIArrow : public C_AI
{
public:
    explicit CAIArrow(const enXml& element);
    explicit CAIArrow(CEntity& owner);

    void Tick() override;
    void Reset() override {}
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    // Aims at the middle of the target's picture (its subtree's box, in the
    // local frame) and shows the arrow. Called once, right after creation.
    void ShootAt(CEntity* target);

    int32_t         GetTargetID() const { return m_iTargetID; }
    const CVector2& GetTargetPoint() const { return m_p2Target; }
    const CVector2& GetLaunchDirection() const { return m_p2LaunchDirection; }

    float   fFlySpeed = 10.0f;   // per tick
    int32_t iBowLevel1Damage = 10;
    int32_t iBowLevel2Damage = 10;
    int32_t iBowLevel3Damage = 10;

private:
    void Damage(CEntity& target) const;
    void LayOnGround() const;

    int32_t  m_iTargetID = -1;
    CVector2 m_p2Target;
    CVector2 m_p2LaunchDirection;
};

// The thrown crab trap. There is one at a time (the crab throws no second
// one while this lives); a hit on a visible target lands it closed, a miss
// lands it open, as the crab trap.
class CAIFlyingTrap : public C_AI, public tmSingletonPseudo<CAIFlyingTrap>
{
public:
    explicit CAIFlyingTrap(const enXml& element);
    explicit CAIFlyingTrap(CEntity& owner);

    void Tick() override;
    void Reset() override {}
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    // Aims at `point` (where the target stood when the throw began) and
    // shows the trap.
    void ThrowTo(CEntity* target, const CVector2& point);

    int32_t         GetTargetID() const { return m_iTargetID; }
    const CVector2& GetTargetPoint() const { return m_p2Target; }

    float fFlySpeed = 10.0f;   // per tick

private:
    int32_t  m_iTargetID = -1;
    CVector2 m_p2Target;
};

// Whether the projectile at local point `at` hits `target`: an animal entity
// with a 2D hit mask whose box (bounds included) and mask hold the point
// relative to the target's local position.
bool ProjectileHits(const CVector2& at, const CEntity& target);

// Registers "CAIArrow" and "CAIFlyingTrap" with the component factory.
void RegisterProjectileClasses(CAIBoot& boot);
