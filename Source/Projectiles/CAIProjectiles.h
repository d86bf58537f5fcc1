#pragma once
#include "engine/base/MathTypes.h"
#include "engine/entity/C_AI.h"

// Stand-ins for the hero's projectiles, reduced to how the hero launches
// them: the arrow entity aimed at a target entity, the flying trap thrown at
// a ground point. They keep their aim and show their entity; they do not fly
// yet. The projectiles work replaces this file.
class CAIArrow : public C_AI
{
public:
    explicit CAIArrow(CEntity* owner = nullptr) : C_AI(owner) {}
    void Tick() override {}
    void Reset() override {}

    // Aims at the target and shows the arrow.
    void ShootAt(CEntity* target);
    const CEntity* GetTarget() const { return m_pTarget; }

private:
    CEntity* m_pTarget = nullptr;   // not owned
};

class CAIFlyingTrap : public C_AI
{
public:
    explicit CAIFlyingTrap(CEntity* owner = nullptr) : C_AI(owner) {}
    void Tick() override {}
    void Reset() override {}

    // Aims at the ground point and shows the trap.
    void ThrowTo(CEntity* target, const CVector2& point);
    const CEntity*  GetTarget() const { return m_pTarget; }
    const CVector2& GetTargetPoint() const { return m_p2Target; }

private:
    CEntity* m_pTarget = nullptr;   // not owned
    CVector2 m_p2Target;
};
