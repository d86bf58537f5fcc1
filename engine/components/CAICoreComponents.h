#pragma once
#include <cstdint>

#include "engine/base/MathTypes.h"
#include "engine/entity/C_AI.h"

// The few generic components the entity core itself makes: default and no
// physics, the placement matrix, and the billboard. The behaviour-components
// work adds the rest beside them (and the billboard's camera turn).

// Copies the owner's trajectory matrix into its local matrix every tick.
class CAIDefaultPhysics : public C_AI
{
public:
    explicit CAIDefaultPhysics(const enXml& element);
    explicit CAIDefaultPhysics(CEntity& owner) : C_AI(&owner) {}
    void Tick() override;
    // Nothing to keep, but both succeed: the component comes back with a
    // restored entity, and saving an entity does not report a failure.
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;
};

// Named as the physics component to ask for none; the entity drops it.
class CAINoPhysics : public C_AI
{
public:
    explicit CAINoPhysics(const enXml& element);
    explicit CAINoPhysics(CEntity& owner) : C_AI(&owner) {}
    void Tick() override {}
};

// Kills its owner once it has lived "fTimeToLive" seconds (in whole ticks),
// or never when the key is absent or negative. A restored entity goes on
// counting where it was saved.
class CAIDefaultLifeTime : public C_AI
{
public:
    explicit CAIDefaultLifeTime(const enXml& element);
    explicit CAIDefaultLifeTime(CEntity& owner) : C_AI(&owner) {}
    void Tick() override;
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    int32_t GetTimeToLive() const { return m_iTimeToLive; }
    int32_t GetNumTicks() const { return m_iNumTicks; }

private:
    int32_t m_iTimeToLive = -1;   // ticks; -1: never
    int32_t m_iNumTicks = 0;
};

// Composes its matrix into the owner's trajectory every tick: T := T (x) M.
// Code that places a new entity gives it one holding the placement; one made
// from data reads no key and holds the identity until LoadState or
// SetMatrix.
class CAIMatrix : public C_AI
{
public:
    CAIMatrix(const CMatrix& matrix, CEntity* owner) : C_AI(owner), m_m4x4Matrix(matrix) {}
    explicit CAIMatrix(const enXml& element);
    explicit CAIMatrix(CEntity& owner) : C_AI(&owner) {}
    void Tick() override;
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;
    const CMatrix& GetMatrix() const { return m_m4x4Matrix; }
    void           SetMatrix(const CMatrix& matrix) { m_m4x4Matrix = matrix; }

private:
    CMatrix m_m4x4Matrix = IdentityMatrix;
};

// Turns the owner so that its local y axis points along the world camera's
// viewing direction. Under a parent (parent-relative transform) the turn is
// taken back out of the parent's 3x3 block, so the world result is the same.
// The entity ticks it in its billboard slot while it is view-oriented.
class CAIBillBoard : public C_AI
{
public:
    explicit CAIBillBoard(const enXml& element);
    explicit CAIBillBoard(CEntity& owner) : C_AI(&owner) {}
    void Tick() override;
};

class CAIBoot;

// The factory's registrar of the classes above; the factory always runs it.
void RegisterCoreComponentClasses(CAIBoot& boot);
