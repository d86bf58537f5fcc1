/*
 * Two single-tick components. The first kills its owner on its first tick. The second first hands
 * the dynamic lights manager a timed point light at the owner's world position, built from the XML
 * colour, multiplier, range and fade timings, and then kills the owner through the base class.
 */
#include "engine/components/CAISpawnDynamicLight.h"

#include <cmath>

#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/render/CDynamicLightsManager.h"
#include "engine/xml/enXml.h"

void RegisterDynamicLightComponentClasses(CAIBoot& boot)
{
    boot.RegisterAIClass("CAISingleTickLifeTime", CAIBoot::MakeCreators<CAISingleTickLifeTime>());
    boot.RegisterAIClass("CAISpawnDynamicLight", CAIBoot::MakeCreators<CAISpawnDynamicLight>());
}

CAISingleTickLifeTime::CAISingleTickLifeTime(const enXml& /*element*/) {}

void CAISingleTickLifeTime::Tick()
{
    if (CEntity* owner = GetOwner()) {
        owner->Kill();
    }
}

CAISpawnDynamicLight::CAISpawnDynamicLight(const enXml& element) : CAISingleTickLifeTime(element)
{
    element.GetVector3SubParameter("p3Color", m_p3Color);
    float multiplier = 1.0f;
    // The multiplier is applied only when it is read and finite; a NaN or infinite multiplier
    // leaves the colour as read.
    if (element.GetFloatSubParameter("fMultiplier", multiplier) && std::isfinite(multiplier)) {
        m_p3Color = m_p3Color * multiplier;
    }
    element.GetFloatSubParameter("fRange", m_fRange);
    element.GetIntSubParameter("iFadeInTime", m_iFadeInTime);
    element.GetIntSubParameter("iDelay", m_iDelay);
    element.GetIntSubParameter("iFadeOutTime", m_iFadeOutTime);
}

void CAISpawnDynamicLight::Tick()
{
    CEntity* const owner = GetOwner();
    // An owner that is already killed adds no light, so a further tick before removal adds
    // nothing.
    if (!owner || owner->IsKilled()) {
        return;
    }
    const CMatrix& g = owner->GetGlobalMatrix();
    CDynamicLightsManager::Instance().AddLight(CVector3(g.m[3][0], g.m[3][1], g.m[3][2]),
                                               tColorValue{m_p3Color.x, m_p3Color.y, m_p3Color.z, 1.0f}, m_fRange,
                                               m_iFadeInTime, m_iDelay, m_iFadeOutTime);
    CAISingleTickLifeTime::Tick();
}
