#include "Source/Projectiles/CAIProjectiles.h"

#include "engine/entity/CEntity.h"

namespace {

void Show(CEntity* entity)
{
    if (entity) {
        entity->SetVisible(true);
        entity->UpdateGlobalVisibility();
    }
}

}  // namespace

void CAIArrow::ShootAt(CEntity* target)
{
    m_pTarget = target;
    Show(GetOwner());
}

void CAIFlyingTrap::ThrowTo(CEntity* target, const CVector2& point)
{
    m_pTarget = target;
    m_p2Target = point;
    Show(GetOwner());
}
