/*
 * Reads time-keyed spline points from XML and plays them on entities. ReadPoints turns each Point
 * child into a time in ticks and a value, stored in an ordered map. CAIMoveBySpline advances its
 * current time each tick, either by one or by the whole real ticks reported by NextStep. It then
 * wraps, reflects or stops that time at the spline's end, evaluates the spline, and writes the
 * result through the virtual Apply into the target's trajectory or local matrix. CAIScaleBySpline
 * overrides Target and Apply, so the same timing drives axis lengths instead of translation.
 */
#include "engine/components/CAISplineComponents.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/app/GameFrame.h"
#include "engine/base/AppTimer.h"
#include "engine/components/ComponentValues.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace {

// These overloads let the ReadPoints template pick the attribute reader by value type.
bool ReadValue(const enXml& point, const char* key, CVector3& value) { return point.GetVector3Attribute(key, value); }
bool ReadValue(const enXml& point, const char* key, float& value) { return point.GetFloatAttribute(key, value); }

template <class T>
void ReadPoints(const enXml& element, const char* className, const char* wrongWord, const char* valueKey,
                tSplinePoints<T>& points)
{
    // Without a Spline child, the map is left as it was.
    const enXml* spline = element.FindChild("Spline");
    if (!spline) {
        return;
    }
    const char* const file = element.GetFileName().c_str();
    for (const enXml* point = spline->GetFirstChild(); point; point = point->GetNext()) {
        float seconds = 0.0f;
        T     value{};
        // A child needs the Point tag, a readable fTime and a readable value; otherwise it is
        // skipped with a warning.
        if (point->GetTag() != hashstring("Point") || !point->GetFloatAttribute("fTime", seconds) ||
            !ReadValue(*point, valueKey, value)) {
            CDebugLog::Instance().LogLevel(2, "WARNING! %s: Wrong spline %s met. Skipping. (File: \"%s\").", className,
                                           wrongWord, file);
            continue;
        }
        if (seconds < 0.0f) {
            CDebugLog::Instance().LogLevel(2, "WARNING! %s: fTime<0 met. Ignoring sign. (File: \"%s\").", className,
                                           file);
            // For example, an fTime of -0.5 is stored as 0.5 seconds.
            seconds = -seconds;
        }
        // Seconds become ticks here, so every later time comparison in Tick is made in ticks.
        points.emplace(seconds * kTicksPerSecond, value);   // a time present already keeps its point
    }
}

}  // namespace

void ReadSplinePoints(const enXml& element, const char* className, const char* wrongWord, const char* valueKey,
                      tSplinePoints<CVector3>& points)
{
    ReadPoints(element, className, wrongWord, valueKey, points);
}

void ReadSplinePoints(const enXml& element, const char* className, const char* wrongWord, const char* valueKey,
                      tSplinePoints<float>& points)
{
    ReadPoints(element, className, wrongWord, valueKey, points);
}

void RegisterSplineComponentClasses(CAIBoot& boot)
{
    boot.RegisterAIClass("CAIMoveBySpline", CAIBoot::MakeCreators<CAIMoveBySpline>());
    boot.RegisterAIClass("CAIScaleBySpline", CAIBoot::MakeCreators<CAIScaleBySpline>());
}

CAIMoveBySpline::CAIMoveBySpline(CEntity& owner) : C_AI(&owner), m_dTimeMark(AppTimer(TIMER_GETAPPTIME)) {}

CAIMoveBySpline::CAIMoveBySpline(const enXml& element)
    : CAIMoveBySpline(element, "CAIMoveBySpline", "p3Position", false)
{
}

CAIMoveBySpline::CAIMoveBySpline(const enXml& element, const char* className, const char* valueKey,
                                 bool readApplyToParent)
    : m_dTimeMark(AppTimer(TIMER_GETAPPTIME))
{
    element.GetBoolSubParameter("bApplyToTrajectory", m_bApplyToTrajectory);
    if (readApplyToParent) {
        element.GetBoolSubParameter("bApplyToParent", m_bApplyToParent);
    }
    element.GetVector3SubParameter("p3AxisWeights", m_p3AxisWeights);
    element.GetBoolSubParameter("bLooped", m_bLooped);
    element.GetBoolSubParameter("bPingPong", m_bPingPong);
    element.GetBoolSubParameter("bDieOnFinish", m_bDieOnFinish);
    // Looping and dying exclude each other, and ping-pong needs looping: bDieOnFinish together
    // with bLooped gives a loop that never dies, and bPingPong without bLooped plays the spline
    // once.
    if (m_bLooped) {
        m_bDieOnFinish = false;
    } else {
        m_bPingPong = false;
    }
    element.GetBoolSubParameter("bRealTime", m_bRealTime);
    ReadSplinePoints(element, className, "point", valueKey, m_points);
}

int32_t CAIMoveBySpline::NextStep()
{
    int32_t step = 1;
    if (m_bRealTime) {
        const double now = AppTimer(TIMER_GETAPPTIME);
        if (!m_bFirstTick) {
            // Real elapsed time is rounded to whole ticks; for example, 2.6 ticks elapsed gives a
            // step of 3.
            step = TruncateToInt(std::round((now - m_dTimeMark) * kTicksPerSecond)); // halves away from zero
        }
        // The mark moves by the ticks granted, not to the current time, so the rounding remainder
        // carries over: after 2.6 elapsed ticks are granted as 3, the next call measures from a
        // mark 0.4 ticks ahead of real time.
        m_dTimeMark += step * (1.0 / kTicksPerSecond);
    }
    m_bFirstTick = false;
    return step;
}

void CAIMoveBySpline::Apply(CMatrix& matrix) const
{
    const float weights[3] = {m_p3AxisWeights.x, m_p3AxisWeights.y, m_p3AxisWeights.z};
    const float values[3] = {m_p3CurrentValue.x, m_p3CurrentValue.y, m_p3CurrentValue.z};
    for (int axis = 0; axis < 3; ++axis) {
        // Axes with a near-zero weight keep the matrix's translation; for example, weights (1, 0,
        // 2) with value (3, 4, 5) set x to 3, leave y alone and set z to 10.
        if (std::fabs(weights[axis]) > kFloatEpsilon) {
            matrix.m[3][axis] = values[axis] * weights[axis];
        }
    }
}

void CAIMoveBySpline::Tick()
{
    // An empty spline also skips NextStep, so the real-time mark does not advance.
    if (m_points.empty()) {
        return;
    }
    // NextStep runs before the target check, so real time that passes without a target is used up
    // and not replayed later.
    const int32_t step = NextStep();
    CEntity* const target = Target();
    if (!target) {
        return;
    }
    CMatrix& matrix = m_bApplyToTrajectory ? target->TrajectoryMatrix() : target->Matrix();
    if (m_bFinished) {
        // The trajectory is rebuilt every tick; the local matrix keeps the end.
        if (m_bApplyToTrajectory) {
            Apply(matrix);
        }
        return;
    }
    const float last = m_points.rbegin()->first;
    m_fCurrentTime += m_bBackwards ? -float(step) : float(step);
    if (!m_bPingPong) {
        if (m_fCurrentTime > last) {
            if (m_bLooped) {
                // The time wraps by one spline length: with last at 100, a time of 103 becomes 3.
                m_fCurrentTime -= last;
            } else if (m_bDieOnFinish) {
                if (CEntity* owner = GetOwner()) {
                    // The kill does not end this tick: the value is still evaluated past the end,
                    // which gives the last point's value, and then applied.
                    owner->Kill();
                }
            } else {
                // The time stays past the end, so the evaluation below gives the last point's
                // value.
                m_bFinished = true;
            }
        }
    } else if (m_fCurrentTime >= 0.0f && m_fCurrentTime > last) {
        m_bBackwards = true;
        // The time reflects off the end: with last at 100, a time of 103 becomes 97 and then runs
        // backwards.
        m_fCurrentTime = last - (m_fCurrentTime - last);
    } else if (m_fCurrentTime < 0.0f) {
        m_bBackwards = false;
        // The time reflects off the start: -2 becomes 2 and then runs forwards again.
        m_fCurrentTime = -m_fCurrentTime;
    }
    m_p3CurrentValue = EvaluateSpline(m_points, m_fCurrentTime);
    Apply(matrix);
}

CAIScaleBySpline::CAIScaleBySpline(const enXml& element)
    : CAIMoveBySpline(element, "CAIScaleBySpline", "p3Scale", true)
{
    // The value starts at unit scale, so GetCurrentValue reads as no scaling before the first
    // evaluation.
    m_p3CurrentValue = CVector3(1.0f, 1.0f, 1.0f);
}

CAIScaleBySpline::CAIScaleBySpline(CEntity& owner) : CAIMoveBySpline(owner)
{
    m_p3CurrentValue = CVector3(1.0f, 1.0f, 1.0f);
}

CEntity* CAIScaleBySpline::Target() const
{
    CEntity* const owner = GetOwner();
    // The owner is used when bApplyToParent is set but there is no parent.
    if (owner && m_bApplyToParent && owner->GetParent()) {
        return owner->GetParent();
    }
    return owner;
}

void CAIScaleBySpline::SetAxisLengths(CMatrix& matrix, const CVector3& value) const
{
    const float weights[3] = {m_p3AxisWeights.x, m_p3AxisWeights.y, m_p3AxisWeights.z};
    const float values[3] = {value.x, value.y, value.z};
    for (int axis = 0; axis < 3; ++axis) {
        // Written as !(>) so that a NaN weight is skipped as well.
        if (!(std::fabs(weights[axis]) > kFloatEpsilon)) {
            continue;
        }
        float* const row = matrix.m[axis];
        const float  length = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
        if (length > 0.0f) {
            // For example, row (2, 0, 0) with value 3 and weight 1 gets factor 1.5 and becomes (3,
            // 0, 0). Only the first three numbers change, and a negative value flips the axis.
            const float factor = values[axis] * weights[axis] / length;
            row[0] *= factor;
            row[1] *= factor;
            row[2] *= factor;
        }
    }
}
