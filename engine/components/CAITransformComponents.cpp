/*
 * Implements the turning and scaling components and registers them. Values from entity files are
 * converted once, on reading: degrees become radians, and per-second speeds become per-tick steps.
 * The savers convert back, so a saved state reads in again through the same helpers. Rotators
 * write through ApplyAfter, so their turn comes after what the matrix already holds. Scalers
 * change only the lengths of the matrix's first three rows, which leaves the axis directions and
 * the translation row as they were.
 */
#include "engine/components/CAITransformComponents.h"

#include <cassert>
#include <cmath>
#include <utility>

#include "engine/base/AffineMath.h"
#include "engine/base/Quaternion.h"
#include "engine/components/ComponentValues.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/xml/enXml.h"

namespace
{

// Reads the angle and speed keys every rotator shares.
void ReadRotation(const enXml& element, float& angle, float& speed)
{
    // Only keys that are present change a value. For example, an fRotateSpeed of 90 degrees per
    // second becomes about 0.02618 radians per tick when kTicksPerSecond is 60.
    if (element.GetFloatSubParameter("fRotateAngle", angle)) {
        angle = ToRadians(angle);
    }
    if (element.GetFloatSubParameter("fRotateSpeed", speed)) {
        speed = ToRadians(speed) / kTicksPerSecond;
    }
}

void ApplyAfter(CMatrix& target, const CMatrix& m)
{
    // With row vectors, target × m applies m after what target already holds.
    target = AffineMultiply(target, m);
}

float RowLength(const CMatrix& m, int row)
{
    // Only the first three entries of the row count, so this is the scale of one axis; the fourth
    // column plays no part.
    return std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]);
}

// Gives row `row` the length `wanted`; a row of length 0 has no direction
// to stretch along and stays as it is.
void SetRowLength(CMatrix& m, int row, float wanted)
{
    const float length = RowLength(m, row);
    if (length == 0.0f) {
        return;
    }
    // Example: the row (0, 3, 4) has length 5; asked for 10, the factor is 2 and the row becomes
    // (0, 6, 8).
    const float factor = wanted / length;
    for (int c = 0; c < 3; ++c) {
        m.m[row][c] *= factor;
    }
}

CMatrix& Target(CEntity& owner, bool trajectory)
{
    // Picks the trajectory, or the persistent local matrix when `trajectory` is false.
    return trajectory ? owner.TrajectoryMatrix() : owner.Matrix();
}

}  // namespace

void RegisterTransformComponentClasses(CAIBoot& boot)
{
    boot.RegisterAIClass("CAIRotateX", CAIBoot::MakeCreators<CAIRotateX>());
    boot.RegisterAIClass("CAIRotateY", CAIBoot::MakeCreators<CAIRotateY>());
    boot.RegisterAIClass("CAIRotateZ", CAIBoot::MakeCreators<CAIRotateZ>());
    boot.RegisterAIClass("CAIRotateAroundAxis", CAIBoot::MakeCreators<CAIRotateAroundAxis>());
    boot.RegisterAIClass("CAIScale", CAIBoot::MakeCreators<CAIScale>());
    boot.RegisterAIClass("CAIScaleWithParent", CAIBoot::MakeCreators<CAIScaleWithParent>());
    boot.RegisterAIClass("CAIOscillateScale", CAIBoot::MakeCreators<CAIOscillateScale>());
    boot.RegisterAIClass("CAIIdentityMatrix", CAIBoot::MakeCreators<CAIIdentityMatrix>());
}

CAIRotateX::CAIRotateX(const enXml& element)
{
    ReadRotation(element, m_fRotateAngle, m_fRotateSpeed);
}

void CAIRotateX::Tick()
{
    // The angle is stepped before it is used, so the first tick already turns by one step. The
    // trajectory gets the whole angle so far, not just one step.
    m_fRotateAngle = StepAngle(m_fRotateAngle, m_fRotateSpeed);
    if (CEntity* owner = GetOwner()) {
        ApplyAfter(owner->TrajectoryMatrix(), MatrixRotationX(m_fRotateAngle));
    }
}

void CAIRotateY::Tick()
{
    m_fRotateAngle = StepAngle(m_fRotateAngle, m_fRotateSpeed);
    if (CEntity* owner = GetOwner()) {
        ApplyAfter(owner->TrajectoryMatrix(), MatrixRotationY(m_fRotateAngle));
    }
}

// The base constructor reads the angle and speed keys; only the trajectory flag is read here.
CAIRotateZ::CAIRotateZ(const enXml& element) : CAIRotateX(element)
{
    element.GetBoolSubParameter("bApplyToTrajectory", m_bApplyToTrajectory);
}

void CAIRotateZ::Tick()
{
    m_fRotateAngle = StepAngle(m_fRotateAngle, m_fRotateSpeed);
    CEntity* owner = GetOwner();
    if (!owner) {
        return;
    }
    if (m_bApplyToTrajectory) {
        ApplyAfter(owner->TrajectoryMatrix(), MatrixRotationZ(m_fRotateAngle));
    } else {
        // The local matrix keeps its value between ticks, so it gets only one tick's turn each
        // time. At a speed of 0.01 radians per tick, 100 ticks turn it by about 1 radian.
        ApplyAfter(owner->Matrix(), MatrixRotationZ(m_fRotateSpeed));
    }
}

bool CAIRotateZ::SaveState(enXml& element) const
{
    // Saved in the data's units, so LoadState's ReadRotation gets the same per-tick values back.
    // Example: 0.02618 radians per tick is 1.5 degrees per tick, and 1.5 × 60 = 90 degrees per
    // second.
    element.SetFloatSubParameter("fRotateAngle", ToDegrees(m_fRotateAngle));
    element.SetFloatSubParameter("fRotateSpeed", ToDegrees(m_fRotateSpeed) * kTicksPerSecond);
    element.SetBoolSubParameter("bApplyToTrajectory", m_bApplyToTrajectory);
    return true;
}

bool CAIRotateZ::LoadState(const enXml& element)
{
    ReadRotation(element, m_fRotateAngle, m_fRotateSpeed);
    element.GetBoolSubParameter("bApplyToTrajectory", m_bApplyToTrajectory);
    return true;
}

CAIRotateAroundAxis::CAIRotateAroundAxis(const enXml& element)
{
    ReadRotation(element, m_fRotateAngle, m_fRotateSpeed);
    element.GetVector3SubParameter("p3RotationAxis", m_p3RotationAxis);
}

void CAIRotateAroundAxis::Tick()
{
    // The angle advances even when there is no owner or the axis is zero.
    m_fRotateAngle = StepAngle(m_fRotateAngle, m_fRotateSpeed);
    CEntity* owner = GetOwner();
    if (!owner || Vec3LengthSq(m_p3RotationAxis) == 0.0f) {
        return;
    }
    tQuaternion q;
    // The angle is handed over in degrees, which is why the stored radians are converted back
    // here.
    QuaternionFromAxisAngle(&q, m_p3RotationAxis.x, m_p3RotationAxis.y, m_p3RotationAxis.z,
                            ToDegrees(m_fRotateAngle));
    CMatrix3 turn;
    QuaternionToMatrix(q, turn);
    // The 3×3 turn is copied into an identity matrix, so the result has a zero translation and the
    // affine fourth column (0, 0, 0, 1).
    CMatrix r = IdentityMatrix;
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) {
            r.m[row][c] = turn.m[row][c];
        }
    }
    ApplyAfter(owner->TrajectoryMatrix(), r);
}

namespace
{
// The multiply velocity of the data is per second: (m - 1) / 60 + 1 per tick.
CVector3 MulPerTick(const CVector3& m)
{
    // Example: a per-second factor of 1.6 gives 0.6 / 60 + 1 = 1.01 per tick.
    return {(m.x - 1.0f) / kTicksPerSecond + 1.0f, (m.y - 1.0f) / kTicksPerSecond + 1.0f,
            (m.z - 1.0f) / kTicksPerSecond + 1.0f};
}

CVector3 MulPerSecond(const CVector3& m)
{
    // The inverse of MulPerTick, used by SaveState: 1.01 per tick gives back 1.6.
    return {(m.x - 1.0f) * kTicksPerSecond + 1.0f, (m.y - 1.0f) * kTicksPerSecond + 1.0f,
            (m.z - 1.0f) * kTicksPerSecond + 1.0f};
}

void ReadScale(const enXml& element, CVector3& scale, CVector3& add, CVector3& mul)
{
    element.GetVector3SubParameter("p3Scale", scale);
    if (element.GetVector3SubParameter("p3ScaleVelocityAdd", add)) {
        // The add velocity is given per second, so each component is divided by the tick rate to
        // get a per-tick step.
        add = {add.x / kTicksPerSecond, add.y / kTicksPerSecond, add.z / kTicksPerSecond};
    }
    if (element.GetVector3SubParameter("p3ScaleVelocityMul", mul)) {
        mul = MulPerTick(mul);
    }
}
}  // namespace

CAIScale::CAIScale(const enXml& element)
{
    ReadScale(element, m_p3Scale, m_p3ScaleVelocityAdd, m_p3ScaleVelocityMul);
}

void CAIScale::Tick()
{
    // The current scale is applied first and only then advanced, so a new value first shows on the
    // next tick.
    if (CEntity* owner = GetOwner()) {
        ApplyAfter(owner->TrajectoryMatrix(), MatrixScaling(m_p3Scale.x, m_p3Scale.y, m_p3Scale.z));
    }
    // The add velocity is applied before the multiply. Example: scale 1, add 0.01 and mul 1.01
    // give (1 + 0.01) × 1.01 = 1.0201.
    m_p3Scale = {(m_p3Scale.x + m_p3ScaleVelocityAdd.x) * m_p3ScaleVelocityMul.x,
                 (m_p3Scale.y + m_p3ScaleVelocityAdd.y) * m_p3ScaleVelocityMul.y,
                 (m_p3Scale.z + m_p3ScaleVelocityAdd.z) * m_p3ScaleVelocityMul.z};
}

bool CAIScale::SaveState(enXml& element) const
{
    element.SetVector3SubParameter("p3Scale", m_p3Scale);
    // Converted back to per-second values so that ReadScale in LoadState gets the same per-tick
    // values, apart from float rounding.
    element.SetVector3SubParameter("p3ScaleVelocityAdd",
                                   {m_p3ScaleVelocityAdd.x * kTicksPerSecond, m_p3ScaleVelocityAdd.y * kTicksPerSecond,
                                    m_p3ScaleVelocityAdd.z * kTicksPerSecond});
    element.SetVector3SubParameter("p3ScaleVelocityMul", MulPerSecond(m_p3ScaleVelocityMul));
    return true;
}

bool CAIScale::LoadState(const enXml& element)
{
    ReadScale(element, m_p3Scale, m_p3ScaleVelocityAdd, m_p3ScaleVelocityMul);
    return true;
}

CAIScaleWithParent::CAIScaleWithParent(const enXml& element)
{
    element.GetVector3SubParameter("p3Scale", m_p3Scale);
    element.GetBoolSubParameter("bApplyToTrajectory", m_bApplyToTrajectory);
}

void CAIScaleWithParent::Tick()
{
    CEntity* owner = GetOwner();
    // Debug builds stop here; other builds just skip the tick.
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    const CMatrix& parent = owner->GetParentGlobalMatrix();
    CMatrix&       target = Target(*owner, m_bApplyToTrajectory);
    const float    scale[3] = {m_p3Scale.x, m_p3Scale.y, m_p3Scale.z};
    for (int row = 0; row < 3; ++row) {
        // Each axis follows the parent's world axis length. Example: a parent x axis of length 2
        // with p3Scale.x = 1.5 gives the owner an x axis of length 3, pointing the same way as
        // before.
        SetRowLength(target, row, RowLength(parent, row) * scale[row]);
    }
}

CAIOscillateScale::CAIOscillateScale(const enXml& element)
{
    element.GetFloatSubParameter("fMinScale", m_fMinScale);
    element.GetFloatSubParameter("fMaxScale", m_fMaxScale);
    element.GetFloatSubParameter("fInitalScale", m_fInitalScale);
    if (element.GetFloatSubParameter("fSpeed", m_fSpeed)) {
        // fSpeed is read per second and scaled by the tick interval to a per-tick step.
        m_fSpeed *= kTickInterval;
    }
    element.GetBoolSubParameter("bSin", m_bSin);
    element.GetBoolSubParameter("bInvertPhase", m_bInvertPhase);
    element.GetBoolSubParameter("bApplyToTrajectory", m_bApplyToTrajectory);
    element.GetVector3SubParameter("p3AxisWeights", m_p3AxisWeights);
    // Prepare runs only after every key has been read, because it combines several of them.
    Prepare();
}

void CAIOscillateScale::Prepare()
{
    if (m_fMaxScale < m_fMinScale) {
        // After the swap, min ≤ max holds for every later step.
        std::swap(m_fMinScale, m_fMaxScale);
    }
    if (m_bInvertPhase) {
        m_fSpeed = -m_fSpeed;
    }
    if (!m_bSin) {
        if (m_fInitalScale < m_fMinScale) {
            m_fSpeed = std::fabs(m_fSpeed);
        } else if (m_fInitalScale > m_fMinScale) {
            m_fSpeed = -std::fabs(m_fSpeed);
        }
    } else {
        // Example: min 0.5 and max 1.5 give a centre of 1 and a half range of 0.5. An initial
        // scale of 1.25 gives a ratio of 0.5 and a phase of asin(0.5) ≈ 0.5236, so the sine starts
        // at 1.25.
        m_fCentre = (m_fMaxScale + m_fMinScale) * 0.5f;
        m_fHalfRange = std::fabs(m_fMaxScale - m_fMinScale) * 0.5f;
        // With a zero range the phase keeps its value, and Tick gives the centre every time.
        if (m_fHalfRange > kFloatEpsilon) {
            // An initial scale outside the range would leave asin's domain.
            float ratio = (m_fInitalScale - m_fCentre) / m_fHalfRange;
            ratio = ratio < -1.0f ? -1.0f : (ratio > 1.0f ? 1.0f : ratio);
            m_fPhase = std::asin(ratio);
        }
    }
    // The scale holds the initial value until the first tick.
    m_fScale = m_fInitalScale;
}

void CAIOscillateScale::Tick()
{
    if (m_bSin) {
        m_fPhase += m_fSpeed;
        // The sine keeps the scale between min and max without any clamping.
        m_fScale = std::sin(m_fPhase) * m_fHalfRange + m_fCentre;
    } else {
        // Example: with min 0, max 1, speed 0.3 and a scale of 0.9, the step gives 1.2. That is
        // above max, so the speed becomes −0.3 and the scale is clamped to 1; the next tick gives
        // 0.7.
        m_fScale += m_fSpeed;
        if (m_fScale > m_fMaxScale) {
            m_fSpeed = -std::fabs(m_fSpeed);
        } else if (m_fScale < m_fMinScale) {
            m_fSpeed = std::fabs(m_fSpeed);
        }
        m_fScale = m_fScale < m_fMinScale ? m_fMinScale : (m_fScale > m_fMaxScale ? m_fMaxScale : m_fScale);
    }
    // The scale and phase advance even when there is no owner.
    CEntity* owner = GetOwner();
    if (!owner) {
        return;
    }
    CMatrix&    target = Target(*owner, m_bApplyToTrajectory);
    const float weights[3] = {m_p3AxisWeights.x, m_p3AxisWeights.y, m_p3AxisWeights.z};
    for (int row = 0; row < 3; ++row) {
        // An axis whose weight is near zero keeps its current length.
        if (std::fabs(weights[row]) > kFloatEpsilon) {
            SetRowLength(target, row, m_fScale * weights[row]);
        }
    }
}

void CAIIdentityMatrix::Tick()
{
    if (CEntity* owner = GetOwner()) {
        // The whole trajectory is replaced, including its translation, so any value it held at
        // this point is lost.
        owner->TrajectoryMatrix() = IdentityMatrix;
    }
}
