/*
 * Implements the mover components and registers them with the factory by class name. Each
 * constructor reads data keys and converts per-second speeds and degree angles to per-tick values
 * and radians. Each Tick then writes the owner's translation in one of two ways. Local-matrix
 * writers add or set a per-tick step that persists. Trajectory writers add their whole accumulated
 * offset again every tick. The small translation helpers below touch only the matrix's fourth row.
 */
#include "engine/components/CAIMovers.h"

#include <cassert>
#include <cmath>

#include "engine/components/CAIPosition.h"
#include "engine/components/ComponentValues.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/xml/enXml.h"

namespace {

// Adds to the translation row only; rotation and scale are untouched.
void AddTranslation(CMatrix& m, const CVector3& v)
{
    m.m[3][0] += v.x;
    m.m[3][1] += v.y;
    m.m[3][2] += v.z;
}

void SetTranslation(CMatrix& m, const CVector3& v)
{
    m.m[3][0] = v.x;
    m.m[3][1] = v.y;
    m.m[3][2] = v.z;
}

CVector3 GetTranslation(const CMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

// Reads the sway keys shared by the two sine movers.
void ReadSway(const enXml& element, float& initialAngle, float& amplitude, float& angleSpeed)
{
    if (element.GetFloatSubParameter("fInitialAngle", initialAngle)) {
        initialAngle = ToRadians(initialAngle);
    }
    element.GetFloatSubParameter("fAmplitude", amplitude);
    if (element.GetFloatSubParameter("fAngleSpeed", angleSpeed)) {
        angleSpeed = ToRadians(angleSpeed) / kTicksPerSecond;
    }
}

}  // namespace

void RegisterMoverComponentClasses(CAIBoot& boot)
{
    boot.RegisterAIClass("CAIMoveY", CAIBoot::MakeCreators<CAIMoveY>());
    boot.RegisterAIClass("CAIMoveZ", CAIBoot::MakeCreators<CAIMoveZ>());
    boot.RegisterAIClass("CAIMoveSinX", CAIBoot::MakeCreators<CAIMoveSinX>());
    boot.RegisterAIClass("CAIMoveSinY", CAIBoot::MakeCreators<CAIMoveSinY>());
    boot.RegisterAIClass("CAIMoveByVector", CAIBoot::MakeCreators<CAIMoveByVector>());
    boot.RegisterAIClass("CAIMoveByTime", CAIBoot::MakeCreators<CAIMoveByTime>());
    boot.RegisterAIClass("CAIMoveWithParent", CAIBoot::MakeCreators<CAIMoveWithParent>());
    boot.RegisterAIClass("CAIMoveByBool", CAIBoot::MakeCreators<CAIMoveByBool>());
    boot.RegisterAIClass("CAIPosition", CAIBoot::MakeCreators<CAIPosition>());
    boot.RegisterAIClass("CAISetZ", CAIBoot::MakeCreators<CAISetZ>());
}

CAIMoveY::CAIMoveY(const enXml& element)
{
    // Example: an fSpeed of 90 per second becomes 1.5 per tick.
    if (element.GetFloatSubParameter("fSpeed", m_fSpeed)) {
        m_fSpeed /= kTicksPerSecond;
    }
    element.GetBoolSubParameter("bApplyToTrajectory", m_bApplyToTrajectory);
}

void CAIMoveY::Tick()
{
    CEntity* const owner = GetOwner();
    // The displacement grows even without an owner, so it keeps counting ticks.
    m_fMoveY += m_fSpeed;
    if (!owner) {
        return;
    }
    if (m_bApplyToTrajectory) {
        // The trajectory gets the whole displacement so far; the local matrix keeps its value
        // between ticks, so it gets only one step.
        owner->TrajectoryMatrix().m[3][1] += m_fMoveY;
    } else {
        owner->Matrix().m[3][1] += m_fSpeed;
    }
}

bool CAIMoveY::SaveState(enXml& element) const
{
    // Speed goes back to per-second units; the displacement is stored raw, in world units.
    element.SetFloatSubParameter("fSpeed", m_fSpeed * kTicksPerSecond);
    element.SetBoolSubParameter("bApplyToTrajectory", m_bApplyToTrajectory);
    element.SetFloatSubParameter("m_fMoveY", m_fMoveY);
    return true;
}

bool CAIMoveY::LoadState(const enXml& element)
{
    if (element.GetFloatSubParameter("fSpeed", m_fSpeed)) {
        m_fSpeed /= kTicksPerSecond;
    }
    element.GetBoolSubParameter("bApplyToTrajectory", m_bApplyToTrajectory);
    element.GetFloatSubParameter("m_fMoveY", m_fMoveY);
    return true;
}

CAIMoveZ::CAIMoveZ(const enXml& element)
{
    if (element.GetFloatSubParameter("fSpeed", m_fSpeed)) {
        m_fSpeed /= kTicksPerSecond;
    }
}

void CAIMoveZ::Tick()
{
    m_fMoveZ += m_fSpeed;
    // For a row-vector affine trajectory, the product's translation is the trajectory's own raised
    // by m_fMoveZ along world z.
    if (CEntity* owner = GetOwner()) {
        // An affine product: the fourth column stays (0, 0, 0, 1).
        CMatrix product = owner->GetTrajectoryMatrix() * MatrixTranslation(0.0f, 0.0f, m_fMoveZ);
        for (int row = 0; row < 4; ++row) {
            product.m[row][3] = row == 3 ? 1.0f : 0.0f;
        }
        owner->TrajectoryMatrix() = product;
    }
}

CAIMoveSinX::CAIMoveSinX(const enXml& element)
{
    ReadSway(element, m_fAngle, m_fAmplitude, m_fAngleSpeed);
}

void CAIMoveSinX::Tick()
{
    // Only the current sine offset is added; it is not summed over ticks. Example: amplitude 3 at
    // 30 degrees adds 1.5.
    m_fAngle = StepAngle(m_fAngle, m_fAngleSpeed);
    if (CEntity* owner = GetOwner()) {
        owner->TrajectoryMatrix().m[3][0] += std::sin(m_fAngle) * m_fAmplitude;
    }
}

CAIMoveSinY::CAIMoveSinY(const enXml& element)
{
    // The data's initial angle is kept apart from the running angle, so SaveState can write both.
    ReadSway(element, m_fInitialAngle, m_fAmplitude, m_fAngleSpeed);
    m_fAngle = m_fInitialAngle;
}

void CAIMoveSinY::Tick()
{
    m_fAngle = StepAngle(m_fAngle, m_fAngleSpeed);
    if (CEntity* owner = GetOwner()) {
        owner->TrajectoryMatrix().m[3][1] += std::sin(m_fAngle) * m_fAmplitude;
    }
}

bool CAIMoveSinY::SaveState(enXml& element) const
{
    element.SetFloatSubParameter("fInitialAngle", ToDegrees(m_fInitialAngle));
    element.SetFloatSubParameter("fAngle", ToDegrees(m_fAngle));
    element.SetFloatSubParameter("fAmplitude", m_fAmplitude);
    element.SetFloatSubParameter("fAngleSpeed", ToDegrees(m_fAngleSpeed) * kTicksPerSecond);
    return true;
}

bool CAIMoveSinY::LoadState(const enXml& element)
{
    // A saved running angle overrides the restart at the initial angle; without one, the sway
    // starts over.
    ReadSway(element, m_fInitialAngle, m_fAmplitude, m_fAngleSpeed);
    m_fAngle = m_fInitialAngle;
    if (element.GetFloatSubParameter("fAngle", m_fAngle)) {
        m_fAngle = ToRadians(m_fAngle);
    }
    return true;
}

CAIMoveByVector::CAIMoveByVector(const enXml& element)
{
    // Data is read with the same keys as a saved state, which also zeroes the distance.
    CAIMoveByVector::LoadState(element);
}

void CAIMoveByVector::Tick()
{
    CEntity* const owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    if (m_bMoveOnlyOnVisible && !owner->IsVisibleGlobal()) {
        // The entity keeps its place while hidden.
        if (m_bApplyToTrajectory) {
            // While hidden, speed and distance are frozen, but the trajectory still gets the
            // distance, so the owner does not snap back to its start.
            AddTranslation(owner->TrajectoryMatrix(), m_p3Vector * m_fDistance);
        }
        return;
    }
    const float accelerationSize = std::fabs(m_fAcceleration);
    // The speed is clamped to 0 when it, or the speed after one more step, is smaller than one
    // acceleration step. Example: speed 0.3 with acceleration -0.5 stops at once instead of
    // reversing.
    if (m_bStopOnZeroSpeed &&
        (std::fabs(m_fSpeed) < accelerationSize || std::fabs(m_fSpeed + m_fAcceleration) < accelerationSize)) {
        m_fSpeed = 0.0f;
    } else {
        m_fSpeed += m_fAcceleration;
    }
    m_fDistance += m_fSpeed;
    if (m_bApplyToTrajectory) {
        AddTranslation(owner->TrajectoryMatrix(), m_p3Vector * m_fDistance);
    } else {
        // The local matrix keeps its value, so it gets one step of speed; the trajectory gets the
        // whole distance.
        AddTranslation(owner->Matrix(), m_p3Vector * m_fSpeed);
    }
}

bool CAIMoveByVector::SaveState(enXml& element) const
{
    element.SetVector3SubParameter("p3Vector", m_p3Vector);
    element.SetFloatSubParameter("fSpeed", m_fSpeed * kTicksPerSecond);
    // Acceleration is stored per tick squared, so it is multiplied by 3600 to save it per second
    // squared. The distance is not saved; LoadState zeroes it.
    element.SetFloatSubParameter("fAcceleration", m_fAcceleration * kTicksPerSecond * kTicksPerSecond);
    element.SetBoolSubParameter("bApplyToTrajectory", m_bApplyToTrajectory);
    element.SetBoolSubParameter("bStopOnZeroSpeed", m_bStopOnZeroSpeed);
    element.SetBoolSubParameter("bMoveOnlyOnVisible", m_bMoveOnlyOnVisible);
    return true;
}

bool CAIMoveByVector::LoadState(const enXml& element)
{
    if (element.GetVector3SubParameter("p3Vector", m_p3Vector)) {
        m_p3Vector = Vec3Normalize(m_p3Vector);
    }
    if (element.GetFloatSubParameter("fSpeed", m_fSpeed)) {
        m_fSpeed /= kTicksPerSecond;
    }
    if (element.GetFloatSubParameter("fAcceleration", m_fAcceleration)) {
        m_fAcceleration /= kTicksPerSecond * kTicksPerSecond;
    }
    element.GetBoolSubParameter("bApplyToTrajectory", m_bApplyToTrajectory);
    element.GetBoolSubParameter("bStopOnZeroSpeed", m_bStopOnZeroSpeed);
    element.GetBoolSubParameter("bMoveOnlyOnVisible", m_bMoveOnlyOnVisible);
    m_fDistance = 0.0f;
    return true;
}

CAIMoveByTime::CAIMoveByTime(const enXml& element)
{
    float seconds = 0.0f;
    if (element.GetFloatSubParameter("fMoveTime", seconds)) {
        // Truncated toward zero; a NaN or an absurd time still moves, in one
        // tick or in as many as an int holds.
        const float ticks = seconds * kTicksPerSecond;
        // 2147483520 is the largest float below 2^31, so the cast cannot overflow. Example: 0.5
        // seconds gives 30 ticks, 0.01 gives 0.6, which rounds up to 1, and a negative time also
        // gives 1.
        m_iMoveTicks = ticks >= 2147483520.0f ? INT32_MAX : (ticks >= 1.0f ? int32_t(ticks) : 1);
    }
    element.GetVector3SubParameter("p3Destination", m_p3Destination);
    element.GetBoolSubParameter("bKillOnFinish", m_bKillOnFinish);
}

void CAIMoveByTime::Tick()
{
    CEntity* const owner = GetOwner();
    if (m_bFinished || !owner) {
        return;
    }
    CMatrix& local = owner->Matrix();
    if (m_iTicksDone == 0) {
        // The step is taken once from where the owner stands on its first tick. Example: from the
        // origin to (30, 0, 0) in 30 ticks, each step is (1, 0, 0).
        m_p3Step = (m_p3Destination - GetTranslation(local)) / float(m_iMoveTicks);
    }
    AddTranslation(local, m_p3Step);
    ++m_iTicksDone;
    if (m_iTicksDone >= m_iMoveTicks) {
        // The last tick snaps to the destination, so float error in the summed steps does not
        // remain.
        SetTranslation(local, m_p3Destination);
        m_bFinished = true;
        if (m_bKillOnFinish) {
            owner->Kill();
        }
    }
}

CAIMoveWithParent::CAIMoveWithParent(const enXml& element)
{
    element.GetVector3SubParameter("p3Position", m_p3Position);
    element.GetBoolSubParameter("bApplyToTrajectory", m_bApplyToTrajectory);
}

void CAIMoveWithParent::Tick()
{
    CEntity* const owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    // Only the parent's world translation is used. The translation is overwritten, not added to.
    const CVector3 position = GetTranslation(owner->GetParentGlobalMatrix()) + m_p3Position;
    SetTranslation(m_bApplyToTrajectory ? owner->TrajectoryMatrix() : owner->Matrix(), position);
}

CAIMoveByBool::CAIMoveByBool(const enXml& element)
{
    std::string path;
    if (element.GetStringSubParameter("sBrokerValue", path)) {
        // A path that fails to parse leaves m_bHasPath false, and Tick then does nothing.
        m_bHasPath = CBrokerPath::Parse(path, m_sBrokerValue);
    }
    element.GetVector3SubParameter("p3PosOnTrue", m_p3PosOnTrue);
    element.GetVector3SubParameter("p3PosOnFalse", m_p3PosOnFalse);
    if (element.GetFloatSubParameter("fSpeed", m_fSpeed)) {
        m_fSpeed /= kTicksPerSecond;
    }
    element.GetBoolSubParameter("bHideOnTrue", m_bHideOnTrue);
    element.GetBoolSubParameter("bHideOnFalse", m_bHideOnFalse);
    element.GetBoolSubParameter("bApplyToTrajectory", m_bApplyToTrajectory);
    const CVector3 span = m_p3PosOnTrue - m_p3PosOnFalse;
    m_fFullDistance = Vec3Length(span);
    // Equal end positions leave the direction zero and the full distance 0, so the owner stays at
    // the false position.
    if (m_fFullDistance != 0.0f) {
        m_p3Direction = span / m_fFullDistance;
    }
}

void CAIMoveByBool::SetOwnerVisible(bool visible) const
{
    if (CEntity* owner = GetOwner()) {
        owner->SetVisible(visible);
        owner->UpdateGlobalVisibility();
    }
}

void CAIMoveByBool::Tick()
{
    CEntity* const owner = GetOwner();
    bool flag = false;
    if (!owner || !m_bHasPath || !CBroker::Instance().GetBoolSubParameter(m_sBrokerValue, flag)) {
        return;
    }
    // At rest the local matrix needs nothing more. The trajectory gets the end position again,
    // because it holds the whole offset each tick.
    if ((flag && m_bRestingOnTrue) || (!flag && m_bRestingOnFalse)) {
        if (m_bApplyToTrajectory) {
            AddTranslation(owner->TrajectoryMatrix(), flag ? m_p3PosOnTrue : m_p3PosOnFalse);
        }
        return;
    }
    // Resting here means the flag has turned since: the hidden owner shows.
    if ((m_bRestingOnTrue && m_bHideOnTrue) || (m_bRestingOnFalse && m_bHideOnFalse)) {
        SetOwnerVisible(true);
    }
    m_bRestingOnTrue  = false;
    m_bRestingOnFalse = false;

    if (m_fSpeed >= kFloatEpsilon) {
        m_fDistance += flag ? m_fSpeed : -m_fSpeed;
    } else {
        m_fDistance = flag ? m_fFullDistance : 0.0f;
    }
    // Example: false at the origin, true at (0, 10, 0), speed 2 per tick: the owner reaches the
    // true end on the fifth tick. A flag that flips mid-way turns back from the current distance.
    CVector3 position = m_p3PosOnFalse + m_p3Direction * m_fDistance;
    if (flag && m_fDistance >= m_fFullDistance) {
        position        = m_p3PosOnTrue;
        m_fDistance     = m_fFullDistance;
        m_bRestingOnTrue = true;
        if (m_bHideOnTrue) {
            SetOwnerVisible(false);
        }
    } else if (!flag && m_fDistance <= 0.0f) {
        position         = m_p3PosOnFalse;
        m_fDistance      = 0.0f;
        m_bRestingOnFalse = true;
        if (m_bHideOnFalse) {
            SetOwnerVisible(false);
        }
    }
    if (m_bApplyToTrajectory) {
        // The trajectory gets the whole position as an offset; the local matrix has its
        // translation set.
        AddTranslation(owner->TrajectoryMatrix(), position);
    } else {
        SetTranslation(owner->Matrix(), position);
    }
}
