#pragma once
#include "engine/base/MathTypes.h"
#include "engine/entity/C_AI.h"

class CAIBoot;

// Kills its owner on its first tick: the life of an entity that only has to
// do one thing once.
class CAISingleTickLifeTime : public C_AI
{
public:
    explicit CAISingleTickLifeTime(const enXml& element);
    explicit CAISingleTickLifeTime(CEntity& owner) : C_AI(&owner) {}
    void Tick() override;
};

// On its first tick adds a timed point light at the owner's world position
// to the dynamic lights, then kills the owner. Entity files spawn it where a
// flash, a spark or a campfire's flicker should light the world.
class CAISpawnDynamicLight : public CAISingleTickLifeTime
{
public:
    explicit CAISpawnDynamicLight(const enXml& element);
    explicit CAISpawnDynamicLight(CEntity& owner) : CAISingleTickLifeTime(owner) {}
    void Tick() override;

    const CVector3& GetColor() const { return m_p3Color; }

private:
    CVector3 m_p3Color{1.0f, 1.0f, 1.0f};   // already times "fMultiplier"
    float    m_fRange = 30.0f;
    int32_t  m_iFadeInTime = 2;
    int32_t  m_iDelay = 2;
    int32_t  m_iFadeOutTime = 2;
};

// Registers the two classes above with the component factory.
void RegisterDynamicLightComponentClasses(CAIBoot& boot);
