#pragma once
#include "engine/base/MathTypes.h"
#include "engine/components/CAISplineComponents.h"
#include "engine/entity/C_AI.h"

class CAIBoot;

// Shakes the view: each tick the camera shift moves towards a random point
// on a circle whose radius follows a spline over time, and is published in
// "ViewPort\p3CameraShift" in whole units, which the static grid adds to the
// view origin. Idle without a hero (a menu scene) or with an empty spline.
// A non-looped shake ends by publishing (0, 0); destroying the owner leaves
// the last shift in place. Nothing is saved.
class CAIEarthQuake : public C_AI
{
public:
    explicit CAIEarthQuake(const enXml& element);
    explicit CAIEarthQuake(CEntity& owner) : C_AI(&owner) {}
    void Tick() override;

    // Publishes (x, y) as whole numbers (halves away from zero) and re-places
    // the scene root and the hero at once, so the shift shows this tick.
    static void SetCameraShift(float x, float y);

    // The shake's arrival test, per axis: a zero target is reached within
    // 0.01 of 0, any other when offset / target lies in 0.99 .. 1.01.
    static bool ShakeTargetReached(const CVector2& offset, const CVector2& target);
    // A new target of length `radius` in a random direction: two draws of
    // the program's generator, the first giving y, the second x, each
    // -50 .. 50; both 0 give (0, 0).
    static CVector2 DrawShakeTarget(float radius);

    const tSplinePoints<float>& GetPoints() const { return m_points; }
    float           GetCurrentTime() const { return m_fCurrentTime; }
    float           GetAmplitude() const { return m_fAmplitude; }
    bool            IsFinished() const { return m_bFinished; }
    const CVector2& GetShift() const { return m_p2CurrentShift; }
    const CVector2& GetTarget() const { return m_p2TargetShift; }

private:
    tSplinePoints<float> m_points;
    bool     m_bLooped = true;
    bool     m_bDieOnFinish = false;
    float    m_fShakeCameraTime = 6.0f;   // ticks from one target to the next
    float    m_fCurrentTime = 0.0f;       // ticks
    bool     m_bFinished = false;
    float    m_fAmplitude = 0.0f;
    float    m_fShiftSpeed = 10.0f;       // per tick
    CVector2 m_p2TargetShift;
    CVector2 m_p2CurrentShift;
};

// Registers "CAIEarthQuake" and "CAIPlayerFishing" with the factory.
void RegisterPlayerFishingClasses(CAIBoot& boot);
