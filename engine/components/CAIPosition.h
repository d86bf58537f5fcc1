#pragma once
#include "engine/base/MathTypes.h"
#include "engine/entity/C_AI.h"

class CAIBoot;

// Keeps its owner at a point: each tick "p3Position" goes into the
// translation row of the owner's trajectory matrix. Entity files place
// entities with it, and list boxes give every row cell one and set its point
// in code. It saves no state.
class CAIPosition : public C_AI
{
public:
    explicit CAIPosition(const enXml& element);
    explicit CAIPosition(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;

    void            SetPosition(const CVector3& position) { m_p3Position = position; }
    const CVector3& GetPosition() const { return m_p3Position; }

private:
    CVector3 m_p3Position;
};

// Writes its "fZ" into the owner's local matrix (_43) every tick.
class CAISetZ : public C_AI
{
public:
    explicit CAISetZ(const enXml& element);
    explicit CAISetZ(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;

private:
    float m_fZ = 0.0f;
};
