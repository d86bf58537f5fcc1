/*
 * Implements the script-facing entity handle. Each method resolves the stored identifier through
 * the live entity manager and returns quietly when no entity comes back. It then edits the
 * entity's local matrix, where rows 0 to 2 are the axes, row 3 is the position and row 1 points
 * against the facing direction, and refreshes the global matrix. Rotate and TurnTowardsDirection
 * instead edit the global matrix and derive the local one from it. RegisterScriptAPI exposes the
 * methods to Lua under the same names.
 */
#include "engine/script/CEntityController.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <lua.hpp>
#include <luabind/luabind.hpp>
#include <luabind/out_value_policy.hpp>

#include "engine/base/MathTypes.h"
#include "engine/base/Quaternion.h"
#include "engine/base/StringUtil.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/EntityMath.h"
#include "engine/entity/enEntityManager.h"
#include "engine/entity/enHitManager.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CModel.h"
#include "engine/platform/render/RenderTypes.h"
#include "engine/xml/hashstring.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kRadToDeg = 180.0f / kPi;

// Reads the first three values of a row; for rows 0 to 2 these are an axis, for row 3 the
// translation.
CVector3 Row(const CMatrix& m, int row) { return {m.m[row][0], m.m[row][1], m.m[row][2]}; }

void SetRow(CMatrix& m, int row, const CVector3& v)
{
    m.m[row][0] = v.x;
    m.m[row][1] = v.y;
    m.m[row][2] = v.z;
}

CVector3 Position(const CMatrix& m) { return Row(m, 3); }

// The upper-left 3x3 part of `m` becomes (that part) * r, or r * (that part)
// when the rotation comes first; the fourth values of the first three rows
// become 0.
void MultiplyRotation(CMatrix& m, const CMatrix3& r, bool rotationFirst)
{
    // The product goes to a scratch array first because every sum reads rows of m that the loop
    // would otherwise already have overwritten.
    float out[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out[i][j] = rotationFirst ? r.m[i][0] * m.m[0][j] + r.m[i][1] * m.m[1][j] + r.m[i][2] * m.m[2][j]
                                      : m.m[i][0] * r.m[0][j] + m.m[i][1] * r.m[1][j] + m.m[i][2] * r.m[2][j];
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            m.m[i][j] = out[i][j];
        }
        m.m[i][3] = 0.0f;
    }
}

void MultiplyRotationRight(CMatrix& m, const CMatrix3& r) { MultiplyRotation(m, r, false); }

// Builds the 3x3 rotation for `degrees` about `axis` by way of a quaternion; Rotate, RotateLocal,
// LimitChildAngle and TurnTowardsDirection all take their turns from here.
CMatrix3 RotationAbout(const CVector3& axis, float degrees)
{
    tQuaternion q;
    QuaternionFromAxisAngle(&q, axis.x, axis.y, axis.z, degrees);
    CMatrix3 r;
    QuaternionToMatrix(q, r);
    return r;
}

// The placement of spawned entities: turns about x, y and z by the angles in
// degrees (row-vector form), then the translation.
CMatrix PlacementMatrix(float x, float y, float z, float rx, float ry, float rz)
{
    // Degrees to radians: rx = 90 gives a1 = pi/2, so s1 = 1 and c1 = 0.
    const float a1 = rx * (1.0f / 180.0f) * kPi;
    const float a2 = ry * (1.0f / 180.0f) * kPi;
    const float a3 = rz * (1.0f / 180.0f) * kPi;
    const float s1 = std::sin(a1), c1 = std::cos(a1);
    const float s2 = std::sin(a2), c2 = std::cos(a2);
    const float s3 = std::sin(a3), c3 = std::cos(a3);
    // Example: rx = ry = 0 and rz = 90 give first row (0, 1, 0) and second row (-1, 0, 0), so the
    // x axis turns onto y; the last row is the translation (x, y, z).
    return CMatrix(c2 * c3, c2 * s3, -s2, 0.0f,
                   s1 * s2 * c3 - c1 * s3, s1 * s2 * s3 + c1 * c3, s1 * c2, 0.0f,
                   c1 * s2 * c3 + s1 * s3, c1 * s2 * s3 - s1 * c3, c1 * c2, 0.0f,
                   x, y, z, 1.0f);
}

float Sign(float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; }

// No entity class of the game carries a linear velocity: the accelerated
// moves log their line and work with a standing entity.
CVector3 LinearVelocity(const CEntity& entity, const char* errorLine)
{
    // errorLine is a printf-style format whose %s takes the entity's name; the message goes out at
    // log level 1.
    CDebugLog::Instance().LogLevel(1, errorLine, entity.GetName().c_str());
    return {};
}

// Moves by `speed` along the unit direction F, changing the velocity V by at
// most `a` (the accelerated moves).
CVector3 AcceleratedStep(const CVector3& f, const CVector3& v, float speed, float a)
{
    // s is the part of V already along F.
    const float s = Vec3Dot(f, v);
    // (F x V) x F lies in the plane of F and V and is perpendicular to F, so W is the direction of
    // V's sideways part.
    const CVector3 w = Vec3Normalize(Vec3Cross(Vec3Cross(f, v), f));
    const float l = Vec3Dot(w, v);
    // A sideways part smaller than a is removed entirely; a larger one is cut by a.
    const CVector3 u = a > std::fabs(l) ? v - w * l : v - w * a;
    const float d = speed - s;
    // The speed along F then moves towards `speed` by at most a. Example: F = (1,0,0), V =
    // (1,3,0), speed 5, a 2 give s = 1, W = (0,1,0), l = 3, U = (1,1,0), d = 4, so the result is
    // (3,1,0), which the callers add to the position.
    return a >= std::fabs(d) ? u + f * d : u + f * (a * Sign(d));
}

// Only the translation row changes; every caller refreshes the global matrix afterwards.
void AddToPosition(CEntity& entity, const CVector3& delta)
{
    CMatrix& m = entity.Matrix();
    m.m[3][0] += delta.x;
    m.m[3][1] += delta.y;
    m.m[3][2] += delta.z;
}

// The angle correction of LimitChildAngle: 0 inside the range.
float Correction(float angle, float minimum, float maximum)
{
    // Example: angle 50 with range [-30, 40] gives -10, the turn that brings it back onto the
    // upper bound.
    if (angle < minimum) {
        return minimum - angle;
    }
    if (angle > maximum) {
        return maximum - angle;
    }
    return 0.0f;
}

CVector3 FlatDirection(const CVector3& f)
{
    const CVector3 h(f.x, f.y, 0.0f);
    return Vec3Normalize(h);
}

}  // namespace

// ---- program side ----

void CEntityController::SetEntity(const CEntity* entity)
{
    // A null entity stores -1, the value IsNull tests.
    m_iEntityID = entity ? entity->GetID() : -1;
}

CEntity* CEntityController::GetEntity() const
{
    const enEntityManager* manager = enEntityManager::GetLiveInstance();
    // Without a live manager, or for the -1 of an empty handle, null comes back before any lookup.
    return manager && m_iEntityID >= 0 ? manager->GetEntityByID(m_iEntityID) : nullptr;
}

// ---- tests ----

bool CEntityController::IsValid() const
{
    return GetEntity() != nullptr;
}

bool CEntityController::IsValidHitable() const
{
    const enEntityManager* manager = enEntityManager::GetLiveInstance();
    return manager && m_iEntityID >= 0 && manager->IsValidHitableEntityID(m_iEntityID);
}

// Tests the given id, not the handle's own, so it works on an empty handle too.
bool CEntityController::IsValidEntityID(int id) const
{
    const enEntityManager* manager = enEntityManager::GetLiveInstance();
    return manager && manager->IsValidEntityID(id);
}

bool CEntityController::IsValidHitableEntityID(int id) const
{
    const enEntityManager* manager = enEntityManager::GetLiveInstance();
    return manager && manager->IsValidHitableEntityID(id);
}

// A dead handle gives an empty handle; otherwise the result wraps whatever GetChildByName returns.
CEntityController CEntityController::GetChild(const std::string& name) const
{
    const CEntity* entity = GetEntity();
    return CEntityController(entity ? entity->GetChildByName(name) : nullptr);
}

// ---- scale and movement ----

void CEntityController::SetEntityScale(float sx, float sy, float sz) const
{
    CEntity* entity = GetEntity();
    if (!entity) {
        return;
    }
    CMatrix& m = entity->Matrix();
    const float scales[3] = {sx, sy, sz};
    // Each axis row is rescaled to the requested length, keeping its direction, so the scale is
    // absolute: row (2,0,0) with sx 3 becomes (3,0,0). A zero-length row is left as it is, since
    // it has no direction to keep.
    for (int row = 0; row < 3; ++row) {
        const CVector3 axis = Row(m, row);
        const float length = Vec3Length(axis);
        if (length != 0.0f) {
            SetRow(m, row, axis * (scales[row] / length));
        }
    }
    entity->UpdateGlobalMatrix(true);
}

void CEntityController::ScaleEntity(float sx, float sy, float sz) const
{
    CEntity* entity = GetEntity();
    if (!entity) {
        return;
    }
    CMatrix& m = entity->Matrix();
    const float scales[3] = {sx, sy, sz};
    // Unlike SetEntityScale this multiplies, so the scale is relative: row (2,0,0) with sx 3
    // becomes (6,0,0); the fourth column is reset to (0,0,0,1).
    for (int row = 0; row < 3; ++row) {
        SetRow(m, row, Row(m, row) * scales[row]);
        m.m[row][3] = 0.0f;
    }
    m.m[3][3] = 1.0f;
    entity->UpdateGlobalMatrix(true);
}

void CEntityController::MoveForward(float speed, float acceleration) const
{
    CEntity* entity = GetEntity();
    if (!entity) {
        return;
    }
    // Only the size of the acceleration counts; zero means the plain move.
    const float a = std::fabs(acceleration);
    const CVector3 second = Row(entity->GetMatrix(), 1);
    if (a == 0.0f) {
        // Row 1 points backwards and is not normalised, so this moves forward by speed times the
        // length of row 1; a scaled entity takes longer steps.
        AddToPosition(*entity, second * -speed);
    } else {
        // The accelerated path normalises the direction, so scale does not enter it.
        const CVector3 f = Vec3Normalize(-second);
        const CVector3 v = LinearVelocity(
            *entity, "Error! CEntityController::MoveForward() Trying to accelerate entity w/o enEntityLinearVelocity. (%s)");
        AddToPosition(*entity, AcceleratedStep(f, v, speed, a));
    }
    entity->UpdateGlobalMatrix(true);
}

void CEntityController::MoveByVector(float speed, float acceleration, float dx, float dy, float dz) const
{
    CEntity* entity = GetEntity();
    if (!entity) {
        return;
    }
    const float a = std::fabs(acceleration);
    // The direction is normalised, so only the direction of (dx, dy, dz) matters; in the plain
    // branch the step is exactly speed long.
    const CVector3 f = Vec3Normalize(CVector3(dx, dy, dz));
    if (a == 0.0f) {
        AddToPosition(*entity, f * speed);
    } else {
        const CVector3 v = LinearVelocity(
            *entity, "Error! CEntityController::MoveByVector() Trying to accelerate entity w/o enEntityLinearVelocity. (%s)");
        AddToPosition(*entity, AcceleratedStep(f, v, speed, a));
    }
    entity->UpdateGlobalMatrix(true);
}

void CEntityController::Deccelerate(float amount) const
{
    CEntity* entity = GetEntity();
    if (!entity) {
        return;
    }
    const float a = std::fabs(amount);
    const CVector3 v = LinearVelocity(
        *entity, "Error! CEntityController::Deccelerate() Trying to deccelerate entity w/o enEntityLinearVelocity. (%s)");
    const float speed = Vec3Length(v);
    // A speed no greater than the amount leaves the position unchanged, which also keeps the
    // division below away from a zero speed.
    if (speed <= a) {
        return;
    }
    // Otherwise V shortened by the amount is added to the position: V = (4,0,0) with amount 1 adds
    // (3,0,0).
    AddToPosition(*entity, v * ((speed - a) / speed));
    entity->UpdateGlobalMatrix(true);
}

void CEntityController::ShiftByVector(float dx, float dy, float dz) const
{
    if (CEntity* entity = GetEntity()) {
        AddToPosition(*entity, CVector3(dx, dy, dz));
        entity->UpdateGlobalMatrix(true);
    }
}

void CEntityController::GetPosition(float& x, float& y, float& z) const
{
    const CEntity* entity = GetEntity();
    const CVector3 p = entity ? Position(entity->GetMatrix()) : CVector3();
    x = p.x;
    y = p.y;
    z = p.z;
}

void CEntityController::SetPosition(float x, float y, float z) const
{
    if (CEntity* entity = GetEntity()) {
        SetRow(entity->Matrix(), 3, CVector3(x, y, z));
        entity->UpdateGlobalMatrix(true);
    }
}

void CEntityController::GetDirection(float& x, float& y, float& z) const
{
    const CEntity* entity = GetEntity();
    const CVector3 f = entity ? -Row(entity->GetMatrix(), 1) : CVector3();
    x = f.x;
    y = f.y;
    z = f.z;
}

void CEntityController::SetDirection(float x, float y, float z) const
{
    CEntity* entity = GetEntity();
    if (!entity) {
        return;
    }
    tQuaternion q;
    QuaternionFromTwoVectors(&q, -Row(entity->GetMatrix(), 1), CVector3(x, y, z));
    CMatrix3 r;
    QuaternionToMatrix(q, r);
    MultiplyRotationRight(entity->Matrix(), r);
    entity->UpdateGlobalMatrix(true);
}

void CEntityController::ApplyAccelerationLocal(float x, float y, float z, float distance) const
{
    CEntity* entity = GetEntity();
    if (!entity) {
        return;
    }
    CVector3 v(x, y, z);
    // The offset is rescaled to `distance`; a zero vector stays zero and nothing moves.
    const float length = Vec3Length(v);
    if (length != 0.0f) {
        v *= distance / length;
    }
    CMatrix& m = entity->Matrix();
    // The local offset is carried into the parent frame through the axis rows, which also applies
    // the entity's scale: v = (0,1,0) with distance 2 on an unscaled entity moves 2 along row 1,
    // that is, backwards.
    AddToPosition(*entity, Row(m, 0) * v.x + Row(m, 1) * v.y + Row(m, 2) * v.z);
    for (int row = 0; row < 3; ++row) {
        m.m[row][3] = 0.0f;
    }
    m.m[3][3] = 1.0f;
    entity->CalcGlobalMatrix();
}

void CEntityController::RepulseFromEntities(const std::string& hitGroupNames, float strength, float maxShift) const
{
    CEntity* entity = GetEntity();
    enHitManager* hits = enHitManager::GetLiveInstance();
    if (!entity || !hits) {
        return;
    }
    const uint32_t mask = hits->HitGroupNamesToMask(hitGroupNames);
    // A zero mask matches no hit group, so the call ends before looking at any hit.
    if (mask == 0) {
        return;
    }
    const CBox& own = entity->GetWorldBB();
    const CVector3 ownCentre = (own.vMin + own.vMax) * 0.5f;
    CVector3 shift;
    for (const enHitManager::tHit& hit : hits->GetHits()) {
        // Only hits in which this entity takes part count; other is the partner on whichever side
        // it is.
        const CEntity* other = hit.pFirst == entity ? hit.pSecond : hit.pSecond == entity ? hit.pFirst : nullptr;
        if (!other || (other->GetHitGroupMask() & mask) == 0) {
            continue;
        }
        // Each hit's weight is capped at 1 before strength scales it.
        const float weight = std::min(hit.fWeight, 1.0f) * strength;
        const CBox& box = other->GetWorldBB();
        // The push points away from the partner's bounding-box centre; z is not summed, so the
        // shift stays in the x-y plane.
        const CVector3 away = Vec3Normalize(ownCentre - (box.vMin + box.vMax) * 0.5f);
        shift.x += weight * away.x;
        shift.y += weight * away.y;
    }
    const float length = Vec3Length(shift);
    // A maxShift near zero means no cap; otherwise a longer shift is scaled down: (3,4,0) with
    // maxShift 2 becomes (1.2,1.6,0).
    if (std::fabs(maxShift) > kFloatEpsilon && length > maxShift && length > kFloatEpsilon) {
        shift *= maxShift / length;
    }
    AddToPosition(*entity, shift);
    entity->UpdateGlobalMatrix(true);
}

// ---- turning ----

void CEntityController::LimitChildAngle(float minYaw, float maxYaw, float minPitch, float maxPitch) const
{
    CEntity* entity = GetEntity();
    if (!entity) {
        return;
    }
    // The bounds may come in either order.
    if (minYaw > maxYaw) {
        std::swap(minYaw, maxYaw);
    }
    if (minPitch > maxPitch) {
        std::swap(minPitch, maxPitch);
    }

    CVector3 f = -Row(entity->GetMatrix(), 1);
    CVector3 h = FlatDirection(f);
    // Yaw is measured in the x-y plane from the -y heading (0 degrees), positive towards +x:
    // heading (1,0) gives acos(0) = 90 degrees.
    float yaw = std::acos(std::clamp(-h.y, -1.0f, 1.0f)) * kRadToDeg;
    if (h.x < 0.0f) {
        yaw = -yaw;
    }
    float d = Correction(yaw, minYaw, maxYaw);
    if (std::fabs(d) > kFloatEpsilon) {
        // A turn about z by the correction puts the yaw back on the nearer bound before the pitch
        // is measured from the turned matrix.
        MultiplyRotationRight(entity->Matrix(), RotationAbout(CVector3(0.0f, 0.0f, 1.0f), d));
    }
    entity->CalcGlobalMatrix();

    f = -Row(entity->GetMatrix(), 1);
    h = FlatDirection(f);
    // A forward direction straight along z has no heading, so the pitch is left alone.
    if (Vec3LengthSq(h) == 0.0f) {
        return;
    }
    // f is not normalised, so the dot product is clamped into [0, 1] before acos.
    const float k = std::clamp(Vec3Dot(f, h), 0.0f, 1.0f);
    float pitch = std::acos(k) * kRadToDeg;
    // Pitch is positive when facing towards +z.
    if (f.z < 0.0f) {
        pitch = -pitch;
    }
    d = Correction(pitch, minPitch, maxPitch);
    if (std::fabs(d) > kFloatEpsilon) {
        // The pitch axis (h.y, -h.x, 0) is horizontal and perpendicular to the heading.
        MultiplyRotationRight(entity->Matrix(), RotationAbout(CVector3(h.y, -h.x, 0.0f), d));
    }
    entity->CalcGlobalMatrix();
}

void CEntityController::Rotate(float ax, float ay, float az, float angle) const
{
    CEntity* entity = GetEntity();
    if (!entity) {
        return;
    }
    // Works on the global matrix, so the axis is in world terms; the local matrix is then derived
    // from the result.
    CMatrix global = entity->GetGlobalMatrix();
    MultiplyRotationRight(global, RotationAbout(CVector3(ax, ay, az), angle));
    entity->SetGlobalMatrix(global);
    entity->UpdateLocalMatrixFromGlobal();
}

void CEntityController::RotateLocal(float ax, float ay, float az, float angle) const
{
    CEntity* entity = GetEntity();
    if (!entity) {
        return;
    }
    // The rotation comes first in the product, so the axis is read in the entity's own frame,
    // unlike Rotate.
    MultiplyRotation(entity->Matrix(), RotationAbout(CVector3(ax, ay, az), angle), true);
    entity->CalcGlobalMatrix();
}

void CEntityController::TurnTowardsDirection(float dx, float dy, float dz, float maxAngle) const
{
    CEntity* entity = GetEntity();
    if (!entity) {
        return;
    }
    // The step is clamped to [-180, 180] degrees.
    maxAngle = std::clamp(maxAngle, -180.0f, 180.0f);
    CMatrix global = entity->GetGlobalMatrix();
    const CVector3 f = Vec3Normalize(-Row(global, 1));
    const CVector3 target = Vec3Normalize(CVector3(dx, dy, dz));
    const float k = Vec3Dot(target, f);
    // A cosine within 0.0001 of 1 counts as already facing the target, so no turn is made.
    if (std::fabs(k - 1.0f) >= 0.0001f) {
        const float angle = std::acos(std::clamp(k, -1.0f, 1.0f)) * kRadToDeg;
        // The turn is the smaller of the remaining angle and maxAngle: 90 degrees away with
        // maxAngle 30 turns 30 this call.
        const float step = maxAngle < angle ? maxAngle : angle;
        // Steps under 0.01 degree are dropped.
        if (std::fabs(step) >= 0.01f) {
            // The axis is perpendicular to both the current and the target direction.
            MultiplyRotationRight(global, RotationAbout(Vec3Cross(f, target), step));
            entity->SetGlobalMatrix(global);
        }
    }
    // Runs even when no turn was made, so the local matrix always follows the global one.
    entity->UpdateLocalMatrixFromGlobal();
}

// ---- model ----

// The shift goes where a description's "p3ShiftUVW" puts it: the third and
// fourth rows of the first stage's texture matrix.
void CEntityController::SetUVShift(float u, float v) const
{
    const CEntity* entity = GetEntity();
    CModel* const  model  = entity ? entity->GetModel() : nullptr;
    if (!model) {
        return;
    }
    CMatrix& texture = model->m4x4Texture[0];
    texture.m[2][0] = texture.m[3][0] = u;
    texture.m[2][1] = texture.m[3][1] = v;
    model->bTextureTransform[0] = true;
}

void CEntityController::SetModelMinMagFilterType(const std::string& filterName) const
{
    const CEntity* entity = GetEntity();
    CModel* const  model  = entity ? entity->GetModel() : nullptr;
    if (!model) {
        return;
    }
    model->eMinMagFilter = ParseTextureFilterType(filterName);
    // The filter is part of the recorded states and of the batch key.
    model->DeleteStateBlocks();
    model->GetRenderStateRecord() = CRenderStateRecord();
}

// ---- life, spawning, looks ----

void CEntityController::KillEntity() const
{
    if (CEntity* entity = GetEntity()) {
        entity->Kill();
    }
}

void CEntityController::MakeShot(const std::string& name, float x, float y, float z, float rx, float ry,
                                 float rz) const
{
    if (CEntity* entity = GetEntity()) {
        // The final true is the only difference from SpawnEntity, which passes false and returns a
        // handle to the new entity.
        entity->SpawnEntity(hashstring_entityname(name), PlacementMatrix(x, y, z, rx, ry, rz), true);
    }
}

CEntityController CEntityController::SpawnEntity(const std::string& name, float x, float y, float z, float rx,
                                                 float ry, float rz) const
{
    CEntity* entity = GetEntity();
    if (!entity) {
        return CEntityController();
    }
    return CEntityController(
        entity->SpawnEntity(hashstring_entityname(name), PlacementMatrix(x, y, z, rx, ry, rz), false));
}

CEntityController CEntityController::SpawnChildEntity(const std::string& name, float x, float y, float z, float rx,
                                                      float ry, float rz) const
{
    CEntity* entity = GetEntity();
    if (!entity) {
        return CEntityController();
    }
    return CEntityController(
        entity->SpawnChildEntity(hashstring_entityname(name), PlacementMatrix(x, y, z, rx, ry, rz)));
}

void CEntityController::SpawnEntities(const std::string& names) const
{
    CEntity* entity = GetEntity();
    if (!entity || names.empty()) {
        return;
    }
    std::vector<std::string> pieces;
    // Names are split on commas and semicolons: "a,b;c" gives three names.
    SplitString(names, ",;", pieces, false);
    entity->SpawnEntities(pieces);
}

void CEntityController::SetVisible(bool visible) const
{
    if (CEntity* entity = GetEntity()) {
        entity->SetVisible(visible);
        entity->UpdateGlobalVisibility();
    }
}

void CEntityController::SetAlphaFactor(int alpha, bool wholeSubtree) const
{
    if (CEntity* entity = GetEntity()) {
        entity->SetAlphaFactor(static_cast<uint32_t>(alpha), wholeSubtree);
    }
}

void CEntityController::SetTextLabel(const std::string& text) const
{
    if (CEntity* entity = GetEntity()) {
        entity->SetText(text);
    }
}

// ---- script binding ----

CEntityController CreateEntityByNameForScript(const std::string& name)
{
    // Uses the global game entity manager, not a handle's entity, so Lua calls it as a free
    // function.
    return CEntityController(gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(name)));
}

void CEntityController::RegisterScriptAPI(lua_State* state)
{
    using namespace luabind;
    using C = CEntityController;
    // GetPosition and GetDirection take no arguments from Lua and return x, y, z, because
    // pure_out_value turns parameters 2 to 4 (after the implicit self) into results.
    module(state)[
        def("CreateEntityByName", &CreateEntityByNameForScript),
        class_<C>("CEntityController")
            .def("GetChild", &C::GetChild)
            .def("IsNull", &C::IsNull)
            .def("IsValid", &C::IsValid)
            .def("IsValidHitable", &C::IsValidHitable)
            .def("IsValidEntityID", &C::IsValidEntityID)
            .def("IsValidHitableEntityID", &C::IsValidHitableEntityID)
            .def("SetEntityScale", &C::SetEntityScale)
            .def("ScaleEntity", &C::ScaleEntity)
            .def("MoveForward", &C::MoveForward)
            .def("MoveByVector", &C::MoveByVector)
            .def("SetUVShift", &C::SetUVShift)
            .def("SetModelMinMagFilterType", &C::SetModelMinMagFilterType)
            .def("LimitChildAngle", &C::LimitChildAngle)
            .def("Deccelerate", &C::Deccelerate)
            .def("MakeShot", &C::MakeShot)
            .def("RepulseFromEntities", &C::RepulseFromEntities)
            .def("KillEntity", &C::KillEntity)
            .def("Rotate", &C::Rotate)
            .def("RotateLocal", &C::RotateLocal)
            .def("TurnTowardsDirection", &C::TurnTowardsDirection)
            .def("SpawnEntity", &C::SpawnEntity)
            .def("SpawnChildEntity", &C::SpawnChildEntity)
            .def("SpawnEntities", &C::SpawnEntities)
            .def("ShiftByVector", &C::ShiftByVector)
            .def("GetPosition", &C::GetPosition, pure_out_value(_2) + pure_out_value(_3) + pure_out_value(_4))
            .def("SetPosition", &C::SetPosition)
            .def("GetDirection", &C::GetDirection, pure_out_value(_2) + pure_out_value(_3) + pure_out_value(_4))
            .def("SetDirection", &C::SetDirection)
            .def("SetVisible", &C::SetVisible)
            .def("SetAlphaFactor", &C::SetAlphaFactor)
            .def("SetTextLabel", &C::SetTextLabel)
            .def("ApplyAccelerationLocal", &C::ApplyAccelerationLocal)
    ];
}
