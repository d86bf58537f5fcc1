/*
 * Each tick copies the stored point into the translation row of the owner's trajectory matrix;
 * with no owner nothing happens.
 */
#include "engine/frontend/CAIPosition.h"

#include "engine/entity/CEntity.h"

CAIPosition::CAIPosition(CEntity& owner) : C_AI(&owner) {}

void CAIPosition::Tick()
{
    if (CEntity* owner = GetOwner()) {
        CMatrix& trajectory = owner->TrajectoryMatrix();
        trajectory.m[3][0] = m_p3Point.x;
        trajectory.m[3][1] = m_p3Point.y;
        trajectory.m[3][2] = m_p3Point.z;
    }
}
