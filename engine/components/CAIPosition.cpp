/*
 * Two per-tick position setters. CAIPosition copies its point into the translation row of the
 * owner's trajectory matrix. CAISetZ writes its height into the z translation of the owner's local
 * matrix. Neither does anything without an owner.
 */
#include "engine/components/CAIPosition.h"

#include "engine/entity/CEntity.h"
#include "engine/xml/enXml.h"

CAIPosition::CAIPosition(const enXml& element)
{
    element.GetVector3SubParameter("p3Position", m_p3Position);
}

void CAIPosition::Tick()
{
    if (CEntity* owner = GetOwner()) {
        CMatrix& trajectory = owner->TrajectoryMatrix();
        trajectory.m[3][0] = m_p3Position.x;
        trajectory.m[3][1] = m_p3Position.y;
        trajectory.m[3][2] = m_p3Position.z;
    }
}

CAISetZ::CAISetZ(const enXml& element)
{
    element.GetFloatSubParameter("fZ", m_fZ);
}

void CAISetZ::Tick()
{
    if (CEntity* owner = GetOwner()) {
        owner->Matrix().m[3][2] = m_fZ;
    }
}
