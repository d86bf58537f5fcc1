/*
 * Implements the core components declared beside it and registers them by name with the component
 * factory. The ticking ones work only on their owner: physics copies the trajectory to the local
 * matrix, the matrix component folds its matrix into the trajectory, the lifetime counts ticks
 * toward a kill, and the billboard rewrites the 3x3 block of the local matrix toward the camera.
 * Only the lifetime and the matrix carry values through saves.
 */
#include "engine/components/CAICoreComponents.h"

#include <cassert>

#include "engine/app/GameFrame.h"
#include "engine/base/Quaternion.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/EntityMath.h"
#include "engine/render/CCameraManager.h"
#include "engine/xml/enXml.h"

namespace
{
// Keys are function-local statics, built on first use, so no file-scope hashstring depends on
// static initialization order.
const hashstring& MatrixKey()
{
    static const hashstring s_key("m4x4Matrix");
    return s_key;
}

const hashstring& TimeToLiveKey()
{
    static const hashstring s_key("fTimeToLive");
    return s_key;
}

const hashstring& NumTicksKey()
{
    static const hashstring s_key("iNumTicks");
    return s_key;
}

}

void RegisterCoreComponentClasses(CAIBoot& boot)
{
    boot.RegisterAIClass("CAIDefaultPhysics", CAIBoot::MakeCreators<CAIDefaultPhysics>());
    boot.RegisterAIClass("CAINoPhysics", CAIBoot::MakeCreators<CAINoPhysics>());
    boot.RegisterAIClass("CAIDefaultLifeTime", CAIBoot::MakeCreators<CAIDefaultLifeTime>());
    boot.RegisterAIClass("CAIMatrix", CAIBoot::MakeCreators<CAIMatrix>());
    boot.RegisterAIClass("CAIBillBoard", CAIBoot::MakeCreators<CAIBillBoard>());
}

CAIDefaultPhysics::CAIDefaultPhysics(const enXml& /*element*/) {}

void CAIDefaultPhysics::Tick()
{
    if (CEntity* owner = GetOwner()) {
        owner->SetMatrix(owner->GetTrajectoryMatrix());
    }
}

bool CAIDefaultPhysics::SaveState(enXml& /*element*/) const
{
    return true;
}

bool CAIDefaultPhysics::LoadState(const enXml& /*element*/)
{
    return true;
}

CAIDefaultLifeTime::CAIDefaultLifeTime(const enXml& element)
{
    float seconds = -1.0f;
    // An absent or negative key leaves -1 (never); seconds are truncated to whole ticks, and 0
    // seconds kills the owner on its first tick.
    if (element.GetFloatSubParameter(TimeToLiveKey(), seconds) && seconds >= 0.0f) {
        m_iTimeToLive = int32_t(kTicksPerSecond * seconds);
    }
}

void CAIDefaultLifeTime::Tick()
{
    if (m_iTimeToLive < 0) {
        return;
    }
    // Counted before the comparison, so a lifetime of N ticks kills on the Nth tick.
    ++m_iNumTicks;
    if (m_iNumTicks >= m_iTimeToLive) {
        if (CEntity* owner = GetOwner()) {
            owner->Kill();
        }
    }
}

bool CAIDefaultLifeTime::SaveState(enXml& element) const
{
    // Stored in seconds, the unit of the data key, and turned back into ticks by LoadState.
    element.SetFloatSubParameter(TimeToLiveKey(), float(m_iTimeToLive) * kTickInterval);
    element.SetIntSubParameter(NumTicksKey(), m_iNumTicks);
    return true;
}

bool CAIDefaultLifeTime::LoadState(const enXml& element)
{
    // No test of the sign: a saved "never" (-1 tick) comes back as -1.
    float seconds = 0.0f;
    if (element.GetFloatSubParameter(TimeToLiveKey(), seconds)) {
        m_iTimeToLive = int32_t(kTicksPerSecond * seconds);
    }
    // An absent count keeps the current one.
    element.GetIntSubParameter(NumTicksKey(), m_iNumTicks);
    return true;
}

CAINoPhysics::CAINoPhysics(const enXml& /*element*/) {}

CAIMatrix::CAIMatrix(const enXml& /*element*/) {}

void CAIMatrix::Tick()
{
    if (CEntity* owner = GetOwner()) {
        // The product is written back, so a non-identity matrix is applied again each tick and its
        // effect accumulates.
        owner->TrajectoryMatrix() = AffineMultiply(owner->GetTrajectoryMatrix(), m_m4x4Matrix);
    }
}

bool CAIMatrix::SaveState(enXml& element) const
{
    element.SetMatrixSubParameter(MatrixKey(), m_m4x4Matrix);
    return true;
}

bool CAIMatrix::LoadState(const enXml& element)
{
    element.GetMatrixSubParameter(MatrixKey(), m_m4x4Matrix);
    return true;
}

CAIBillBoard::CAIBillBoard(const enXml& /*element*/) {}

namespace
{
// The upper-left rotation and scale block; row 3, the translation, is left out.
CMatrix3 Block3x3(const CMatrix& m)
{
    CMatrix3 out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out.m[r][c] = m.m[r][c];
        }
    }
    return out;
}

CMatrix3 Multiply3x3(const CMatrix3& a, const CMatrix3& b)
{
    CMatrix3 out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c];
        }
    }
    return out;
}

// The cofactor inverse; a singular block stands in for its own inverse, so
// the turn stays finite.
CMatrix3 Inverse3x3OrSelf(const CMatrix3& m)
{
    const auto& a = m.m;
    const float det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                      a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                      a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    if (det == 0.0f) {
        return m;
    }
    const float inv = 1.0f / det;
    CMatrix3 out;
    out.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * inv;
    out.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv;
    out.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
    out.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * inv;
    out.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
    out.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv;
    out.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * inv;
    out.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv;
    out.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
    return out;
}
}

void CAIBillBoard::Tick()
{
    CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    CMatrix& local = owner->Matrix();
    const CVector3 view = CCameraManager::Instance().GetWorldCamera().GetDirection();
    tQuaternion q;
    QuaternionFromTwoVectors(&q, GetRow(local, 1), view);
    CMatrix3 turn;
    QuaternionToMatrix(q, turn);

    // Each row of the block is multiplied by the rotation, so rows keep their length and any scale
    // survives.
    CMatrix3 result = Multiply3x3(Block3x3(local), turn);
    // A parent-relative child's world block is its local block times the parent's, so multiplying
    // by the parent's inverse leaves the world orientation as turned.
    if (owner->IsParentRelativeTransform() && owner->GetParent()) {
        result = Multiply3x3(result, Inverse3x3OrSelf(Block3x3(owner->GetParentGlobalMatrix())));
    }
    // Only the 3x3 block is written back, so the translation row and fourth column keep their
    // values.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            local.m[r][c] = result.m[r][c];
        }
    }
}
