#pragma once
#include <cstdint>

#include "engine/base/MathTypes.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/C_AI.h"

class CAIBoot;

// Components that move their owner by writing the translation of its local
// matrix or of its trajectory matrix once per tick. Data speeds are per
// second and angles in degrees; the constructors keep them per tick and in
// radians (tick rate 60), and saved states write them back in data units.
// A writer of the trajectory rebuilds its whole contribution every tick from
// its own accumulated state, because the entity resets that matrix before
// the components tick when it has a physics component.

// Rises along y: the trajectory gets the displacement so far, or, without
// "bApplyToTrajectory", the local matrix gets one step per tick.
class CAIMoveY : public C_AI
{
public:
    explicit CAIMoveY(const enXml& element);
    explicit CAIMoveY(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;
    void Reset() override { m_fMoveY = 0.0f; }
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    float GetDisplacement() const { return m_fMoveY; }

private:
    float m_fMoveY = 0.0f;
    float m_fSpeed = 1.5f;   // per tick
    bool  m_bApplyToTrajectory = true;
};

// Rises along z on the trajectory by the displacement so far.
class CAIMoveZ : public C_AI
{
public:
    explicit CAIMoveZ(const enXml& element);
    explicit CAIMoveZ(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;
    void Reset() override { m_fMoveZ = 0.0f; }

private:
    float m_fMoveZ = 0.0f;
    float m_fSpeed = 1.5f;   // per tick
};

// Sways along x on the trajectory: amplitude times the sine of an angle that
// grows every tick.
class CAIMoveSinX : public C_AI
{
public:
    explicit CAIMoveSinX(const enXml& element);
    explicit CAIMoveSinX(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;

    float GetAngle() const { return m_fAngle; }

private:
    float m_fAngle = 0.0f;                // radians
    float m_fAmplitude = 3.0f;
    float m_fAngleSpeed = 0.05235988f;    // radians per tick
};

// The same sway along y, with a saved state.
class CAIMoveSinY : public C_AI
{
public:
    explicit CAIMoveSinY(const enXml& element);
    explicit CAIMoveSinY(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    float GetAngle() const { return m_fAngle; }

private:
    float m_fInitialAngle = 0.0f;         // radians
    float m_fAngle = 0.0f;                // radians
    float m_fAmplitude = 3.0f;
    float m_fAngleSpeed = 0.05235988f;    // radians per tick
};

// Travels along a unit direction with a speed that an acceleration changes
// every tick.
class CAIMoveByVector : public C_AI
{
public:
    explicit CAIMoveByVector(const enXml& element);
    explicit CAIMoveByVector(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;
    void Reset() override { m_fDistance = 0.0f; }
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    float GetSpeed() const { return m_fSpeed; }
    float GetDistance() const { return m_fDistance; }
    const CVector3& GetVector() const { return m_p3Vector; }
    // For spawners that launch what they make: the vector as given (not
    // normalised, so its length scales the speed) and a speed per tick.
    void SetMotion(const CVector3& vector, float speedPerTick)
    {
        m_p3Vector = vector;
        m_fSpeed = speedPerTick;
    }

private:
    float    m_fDistance = 0.0f;
    float    m_fSpeed = 0.0f;          // per tick
    float    m_fAcceleration = 0.0f;   // per tick squared
    bool     m_bApplyToTrajectory = true;
    bool     m_bStopOnZeroSpeed = false;
    bool     m_bMoveOnlyOnVisible = false;
    CVector3 m_p3Vector;               // unit length or zero when read from data
};

// Glides the local translation to a destination in a fixed number of ticks
// along a straight line; the step is taken on the first tick, so a
// destination set before it is reached straight, a later one only replaces
// the end point. Item flyers carry it as their physics component.
class CAIMoveByTime : public C_AI
{
public:
    explicit CAIMoveByTime(const enXml& element);
    explicit CAIMoveByTime(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;

    void            SetDestination(const CVector3& destination) { m_p3Destination = destination; }
    const CVector3& GetDestination() const { return m_p3Destination; }
    int32_t         GetMoveTicks() const { return m_iMoveTicks; }
    bool            IsFinished() const { return m_bFinished; }

private:
    int32_t  m_iMoveTicks = 1;   // at least 1
    CVector3 m_p3Destination;
    bool     m_bKillOnFinish = false;
    CVector3 m_p3Step;
    int32_t  m_iTicksDone = 0;
    bool     m_bFinished = false;
};

// Follows the parent's world position at an offset (rotation and scale of
// the parent are not applied).
class CAIMoveWithParent : public C_AI
{
public:
    explicit CAIMoveWithParent(const enXml& element);
    explicit CAIMoveWithParent(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;

private:
    CVector3 m_p3Position;
    bool     m_bApplyToTrajectory = true;
};

// Moves between two positions as a broker bool says, and may hide the owner
// at either end. Idle while the path is empty or the broker has no value.
class CAIMoveByBool : public C_AI
{
public:
    explicit CAIMoveByBool(const enXml& element);
    explicit CAIMoveByBool(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;

    float GetDistance() const { return m_fDistance; }

private:
    bool        m_bHasPath = false;
    CBrokerPath m_sBrokerValue;
    CVector3    m_p3PosOnTrue;
    CVector3    m_p3PosOnFalse;
    float       m_fSpeed = 0.0f;   // per tick
    bool        m_bHideOnTrue = false;
    bool        m_bHideOnFalse = false;
    bool        m_bApplyToTrajectory = true;
    float       m_fDistance = 0.0f;       // from the false position
    float       m_fFullDistance = 0.0f;
    CVector3    m_p3Direction;            // false to true, unit or zero
    bool        m_bRestingOnTrue = false;
    bool        m_bRestingOnFalse = false;

    void SetOwnerVisible(bool visible) const;
};

// Registers the ten mover and position classes (those above, CAIPosition and
// CAISetZ) with the component factory.
void RegisterMoverComponentClasses(CAIBoot& boot);
