#pragma once
#include <cmath>
#include <map>

#include "engine/base/MathTypes.h"
#include "engine/entity/C_AI.h"

class CAIBoot;
class enXml;

// A spline: values at times in ticks, ascending and unique. Between two
// points the value follows a cosine ease; before the first and after the
// last it holds the end value; no point gives the value type's zero.
template <class T>
using tSplinePoints = std::map<float, T>;

template <class T>
T EvaluateSpline(const tSplinePoints<T>& points, float t)
{
    if (points.empty()) {
        return T();
    }
    auto next = points.begin();
    if (points.size() == 1 || t <= next->first) {
        return next->second;
    }
    auto previous = next;
    for (++next; next != points.end(); previous = next, ++next) {
        if (t <= next->first) {
            const float span = next->first - previous->first;
            const float w = (1.0f - std::cos(kPi * (t - previous->first) / span)) * 0.5f;
            return previous->second * (1.0f - w) + next->second * w;
        }
    }
    return previous->second;
}

// Reads the "Point" children of the element's "Spline" child: "fTime" in
// seconds (stored as ticks; a negative time warns and loses its sign) and
// the value attribute `valueKey`. A time already present keeps its first
// point. Any other child is skipped with a warning. `className` names the
// reader in the warnings, `wrongWord` the thing skipped ("point", "value").
void ReadSplinePoints(const enXml& element, const char* className, const char* wrongWord, const char* valueKey,
                      tSplinePoints<CVector3>& points);
void ReadSplinePoints(const enXml& element, const char* className, const char* wrongWord, const char* valueKey,
                      tSplinePoints<float>& points);

// Moves its owner along a spline of positions: each weighted axis of the
// target matrix's translation becomes the spline's value times its weight.
// The time runs one tick per tick, or in real time counted in whole ticks
// ("bRealTime"); the spline plays once, loops ("bLooped", the default) or
// runs back and forth ("bPingPong" with "bLooped"). Nothing is saved.
class CAIMoveBySpline : public C_AI
{
public:
    explicit CAIMoveBySpline(const enXml& element);
    explicit CAIMoveBySpline(CEntity& owner);
    void Tick() override;

    const tSplinePoints<CVector3>& GetPoints() const { return m_points; }
    float           GetCurrentTime() const { return m_fCurrentTime; }
    const CVector3& GetCurrentValue() const { return m_p3CurrentValue; }
    bool            IsFinished() const { return m_bFinished; }
    bool            IsRunningBackwards() const { return m_bBackwards; }

protected:
    CAIMoveBySpline(const enXml& element, const char* className, const char* valueKey, bool readApplyToParent);
    // The target and its matrix of this tick; `Apply` writes the value.
    virtual CEntity* Target() const { return GetOwner(); }
    virtual void     Apply(CMatrix& matrix) const;
    // Whole ticks to advance now (1 on the first tick or without real time).
    int32_t NextStep();

    tSplinePoints<CVector3> m_points;
    bool     m_bApplyToTrajectory = true;
    bool     m_bApplyToParent = false;
    CVector3 m_p3AxisWeights{1.0f, 1.0f, 1.0f};
    bool     m_bLooped = true;
    bool     m_bPingPong = false;
    bool     m_bDieOnFinish = false;
    float    m_fCurrentTime = 0.0f;   // ticks since the start of the spline
    bool     m_bBackwards = false;
    bool     m_bRealTime = false;
    double   m_dTimeMark = 0.0;       // application seconds; double so hours of play lose no ticks
    bool     m_bFinished = false;
    CVector3 m_p3CurrentValue;
    bool     m_bFirstTick = true;
};

// Scales its target (the owner, or with "bApplyToParent" its parent when it
// has one) along a spline of scale vectors: each weighted axis of the target
// matrix gets the length value x weight.
class CAIScaleBySpline : public CAIMoveBySpline
{
public:
    explicit CAIScaleBySpline(const enXml& element);
    explicit CAIScaleBySpline(CEntity& owner);

    // Row i of `matrix` gets the length value_i x weight_i for each weighted
    // axis; a row of length 0 has no direction to scale and stays.
    void SetAxisLengths(CMatrix& matrix, const CVector3& value) const;

protected:
    CEntity* Target() const override;
    void     Apply(CMatrix& matrix) const override { SetAxisLengths(matrix, m_p3CurrentValue); }
};

// Registers "CAIMoveBySpline" and "CAIScaleBySpline" with the factory.
void RegisterSplineComponentClasses(CAIBoot& boot);
