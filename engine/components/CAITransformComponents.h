#pragma once
#include "engine/app/GameFrame.h"
#include "engine/base/MathTypes.h"
#include "engine/entity/C_AI.h"

class CAIBoot;

// Components that turn and scale their owner every tick. Angles of the data
// are degrees and angular speeds degrees per second; they are kept in
// radians and radians per tick. Products are affine (fourth column
// (0, 0, 0, 1)), applied after what the matrix holds: M := M (x) R. A
// trajectory writer shows its accumulated state, since the entity resets the
// trajectory before the components tick when it has a physics component.
// (CAIMatrix and CAIBillBoard live with the entity core's components.)

// Turns the trajectory about x (CAIRotateX) or y (CAIRotateY) by the angle
// so far.
class CAIRotateX : public C_AI
{
public:
    explicit CAIRotateX(const enXml& element);
    explicit CAIRotateX(CEntity& owner) : C_AI(&owner) {}
    void Tick() override;
    void Reset() override { m_fRotateAngle = 0.0f; m_fRotateSpeed = 0.0f; }
    float GetAngle() const { return m_fRotateAngle; }

protected:
    float m_fRotateAngle = 0.0f;   // radians, kept in [0, 2 pi] for speeds below a turn per tick
    float m_fRotateSpeed = 0.0f;   // radians per tick
};

class CAIRotateY : public CAIRotateX
{
public:
    explicit CAIRotateY(const enXml& element) : CAIRotateX(element) {}
    explicit CAIRotateY(CEntity& owner) : CAIRotateX(owner) {}
    void Tick() override;
};

// About z: the trajectory by the angle so far, or, without
// "bApplyToTrajectory", the persistent local matrix by one tick's turn (its
// translation circles the parent's z axis too).
class CAIRotateZ : public CAIRotateX
{
public:
    explicit CAIRotateZ(const enXml& element);
    explicit CAIRotateZ(CEntity& owner) : CAIRotateX(owner) {}
    void Tick() override;
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

private:
    bool m_bApplyToTrajectory = true;
};

// About "p3RotationAxis" (not normalised). A zero axis turns nothing: the
// matrix is left as it is.
class CAIRotateAroundAxis : public C_AI
{
public:
    explicit CAIRotateAroundAxis(const enXml& element);
    explicit CAIRotateAroundAxis(CEntity& owner) : C_AI(&owner) {}
    void Tick() override;
    void Reset() override { m_fRotateAngle = 0.0f; }

private:
    float    m_fRotateAngle = 0.0f;
    float    m_fRotateSpeed = kPi / kTicksPerSecond;   // 180 degrees per second
    CVector3 m_p3RotationAxis;
};

// Scales the trajectory by "p3Scale", which then grows by the add and
// multiply velocities (per tick; the new value shows next tick).
class CAIScale : public C_AI
{
public:
    explicit CAIScale(const enXml& element);
    explicit CAIScale(CEntity& owner) : C_AI(&owner) {}
    void Tick() override;
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;
    const CVector3& GetScale() const { return m_p3Scale; }

private:
    CVector3 m_p3Scale{1.0f, 1.0f, 1.0f};
    CVector3 m_p3ScaleVelocityAdd;
    CVector3 m_p3ScaleVelocityMul{1.0f, 1.0f, 1.0f};
};

// Gives each of the owner's axes the parent's world scale times "p3Scale"
// along it; an axis of length 0 stays 0. The translation stays.
class CAIScaleWithParent : public C_AI
{
public:
    explicit CAIScaleWithParent(const enXml& element);
    explicit CAIScaleWithParent(CEntity& owner) : C_AI(&owner) {}
    void Tick() override;

private:
    CVector3 m_p3Scale{1.0f, 1.0f, 1.0f};
    bool     m_bApplyToTrajectory = true;
};

// Swings a uniform scale between "fMinScale" and "fMaxScale", linearly (ping
// pong) or, with "bSin", along a sine; each axis gets scale x its weight.
// An axis whose weight is about 0, or whose length is 0, keeps its length.
class CAIOscillateScale : public C_AI
{
public:
    explicit CAIOscillateScale(const enXml& element);
    explicit CAIOscillateScale(CEntity& owner) : C_AI(&owner) {}
    void Tick() override;
    float GetScale() const { return m_fScale; }
    float GetSpeed() const { return m_fSpeed; }

private:
    void Prepare();

    float    m_fMinScale = 0.0f;
    float    m_fMaxScale = 1.0f;
    float    m_fInitalScale = 0.0f;
    float    m_fSpeed = 0.01f;   // per tick
    bool     m_bSin = false;
    bool     m_bInvertPhase = false;
    bool     m_bApplyToTrajectory = true;
    CVector3 m_p3AxisWeights{1.0f, 1.0f, 1.0f};
    float    m_fScale = 0.0f;
    float    m_fPhase = 0.0f;
    float    m_fCentre = 0.0f;
    float    m_fHalfRange = 1.0f;
};

// Resets the trajectory to the identity.
class CAIIdentityMatrix : public C_AI
{
public:
    explicit CAIIdentityMatrix(const enXml& /*element*/) {}
    explicit CAIIdentityMatrix(CEntity& owner) : C_AI(&owner) {}
    void Tick() override;
};

// The factory's registrar of the classes above.
void RegisterTransformComponentClasses(CAIBoot& boot);
