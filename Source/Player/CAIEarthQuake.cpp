/*
 * Drives the shake described in the header. Each tick advances a time counter along the spline and
 * takes the amplitude at that time. When the shift has reached its target, it draws a new target
 * of that radius and a speed that covers the way in the configured number of ticks. The shift then
 * steps toward the target at that speed and is published through SetCameraShift.
 */
#include "Source/Player/CAIEarthQuake.h"

#include <cmath>

#include "Source/Level/CStaticGrid.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/base/CRandom.h"
#include "engine/broker/CBroker.h"
#include "engine/components/ComponentValues.h"
#include "engine/entity/CEntity.h"
#include "engine/xml/enXml.h"

namespace {

bool AxisReached(float offset, float target)
{
    if (target == 0.0f) {
        // Example: with target 10, offset 9.95 gives ratio 0.995 and counts as reached; offset 9.8
        // gives 0.98 and does not.
        return offset >= -0.01f && offset <= 0.01f;
    }
    const float ratio = offset / target;
    return ratio >= 0.99f && ratio <= 1.01f;
}

float WholeHalfAway(float value)
{
    // Example: 2.5 gives 3, -2.5 gives -3, and -0.3 gives 0.
    return float(TruncateToInt(double(value) + (value < 0.0f ? -0.5 : 0.5)));
}

}  // namespace

bool CAIEarthQuake::ShakeTargetReached(const CVector2& offset, const CVector2& target)
{
    return AxisReached(offset.x, target.x) && AxisReached(offset.y, target.y);
}

CVector2 CAIEarthQuake::DrawShakeTarget(float radius)
{
    // Integer arithmetic: a draw of 16384 gives 16384 * 101 / 32768 = 50, so 0 after the offset.
    const int y = CRandom::Next() * 101 / 32768 - 50;
    const int x = CRandom::Next() * 101 / 32768 - 50;
    if (x == 0 && y == 0) {
        return CVector2();
    }
    // Example: (3, 4) with radius 10 gives scale 2 and target (6, 8).
    const float scale = radius / std::sqrt(float(x * x + y * y));
    return CVector2(float(x) * scale, float(y) * scale);
}

CAIEarthQuake::CAIEarthQuake(const enXml& element)
{
    element.GetBoolSubParameter("bLooped", m_bLooped);
    element.GetBoolSubParameter("bDieOnFinish", m_bDieOnFinish);
    if (element.GetFloatSubParameter("fShakeCameraTime", m_fShakeCameraTime)) {
        // Data gives seconds; the field counts ticks.
        m_fShakeCameraTime *= kTicksPerSecond;
    }
    // A looped shake never ends, so dying on finish cannot apply.
    if (m_bLooped) {
        m_bDieOnFinish = false;
    }
    ReadSplinePoints(element, "CAIEarthQuake", "value", "fValue", m_points);
}

void CAIEarthQuake::Tick()
{
    if (m_points.empty() || m_bFinished || !CAIPlayerCharacter::GetLiveInstance()) {
        return;
    }
    m_fCurrentTime += 1.0f;
    // Example: with the last key at 60, the shake runs through tick 60 and, unless looped, ends at
    // tick 61; a looped shake restarts at 0 and takes that amplitude in the same tick.
    if (m_fCurrentTime > m_points.rbegin()->first) {
        if (!m_bLooped) {
            m_bFinished = true;
            SetCameraShift(0.0f, 0.0f);
            if (m_bDieOnFinish && GetOwner()) {
                GetOwner()->Kill();
            }
            return;
        }
        m_fCurrentTime = 0.0f;
    }
    m_fAmplitude = EvaluateSpline(m_points, m_fCurrentTime);

    if (ShakeTargetReached(m_p2CurrentShift, m_p2TargetShift)) {
        m_p2TargetShift = DrawShakeTarget(m_fAmplitude);
        // Example: a way 12 long with a shake time of 6 ticks gives a speed of 2 per tick.
        const float distance = Length(m_p2TargetShift - m_p2CurrentShift);
        // A shake time of 0 from a file means "at once", not a division by 0.
        m_fShiftSpeed = m_fShakeCameraTime > 0.0f ? distance / m_fShakeCameraTime : distance;
    }
    const CVector2 way = m_p2TargetShift - m_p2CurrentShift;
    const float    distance = Length(way);
    // The last step lands exactly on the target, so the arrival test passes on the next tick.
    if (distance <= m_fShiftSpeed) {
        m_p2CurrentShift = m_p2TargetShift;
    } else {
        m_p2CurrentShift = m_p2CurrentShift + way * (m_fShiftSpeed / distance);
    }
    SetCameraShift(m_p2CurrentShift.x, m_p2CurrentShift.y);
}

void CAIEarthQuake::SetCameraShift(float x, float y)
{
    CBroker::Instance().SetVector3SubParameter("ViewPort\\p3CameraShift",
                                               CVector3(WholeHalfAway(x), WholeHalfAway(y), 0.0f));
    CStaticGrid& grid = CStaticGrid::Instance();
    grid.UpdateViewport(false);
    CAIPlayerCharacter* const player = CAIPlayerCharacter::GetLiveInstance();
    if (player) {
        player->UpdateEntityPosition(false);
    }
    if (CEntity* root = grid.GetRoot()) {
        root->UpdateGlobalMatrix(true);
    }
    if (player && player->GetOwner()) {
        player->GetOwner()->UpdateGlobalMatrix(true);
    }
}
