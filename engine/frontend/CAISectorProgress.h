#pragma once
#include "engine/base/MathTypes.h"
#include "engine/frontend/CAIProgress.h"

// A gauge: the clip plane turns about an origin in the model's x-z plane,
// from fAngleMin at value 0 to fAngleMax at 100 (degrees), so one half of the
// model is drawn and the dividing line follows the value. The value is
// clamped to 0..100 for the angle.
class CAISectorProgress : public CAIProgress
{
public:
    explicit CAISectorProgress(CEntity& owner);
    explicit CAISectorProgress(const enXml& element);
    ~CAISectorProgress() override;

    void Tick() override;

private:
    float    m_fAngleMin = 0.0f;
    float    m_fAngleMax = 360.0f;
    CVector3 m_p3Origin;
};
