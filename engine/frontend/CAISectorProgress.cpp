/*
 * Turns the shared progress clip plane into a rotating gauge. The XML constructor reads the two
 * limit angles and the origin. Each Tick lets CAIProgress add the plane and read the value through
 * PrepareTick, then sets the plane through the origin at the value's angle.
 */
#include "engine/frontend/CAISectorProgress.h"

#include <cmath>

#include "engine/model/CModel.h"
#include "engine/xml/enXml.h"

CAISectorProgress::CAISectorProgress(CEntity& owner) : CAIProgress(owner) {}

CAISectorProgress::CAISectorProgress(const enXml& element) : CAIProgress(element)
{
    static const hashstring s_min("fAngleMin"), s_max("fAngleMax"), s_origin("p3Origin");
    element.GetFloatSubParameter(s_min, m_fAngleMin);
    element.GetFloatSubParameter(s_max, m_fAngleMax);
    element.GetVector3SubParameter(s_origin, m_p3Origin);
}

CAISectorProgress::~CAISectorProgress() = default;

void CAISectorProgress::Tick()
{
    CModel* model = PrepareTick();
    if (!model) {
        return;
    }
    const float v = std::fmin(std::fmax(GetValue(), 0.0f), 100.0f);
    // This is the angle in degrees, min + (max - min) * v / 100, converted to radians. Example:
    // limits 0..360 and v = 25 give 90 degrees, or pi / 2.
    const float angle = (m_fAngleMin * (1.0f / 180.0f) + (m_fAngleMax - m_fAngleMin) * v * (1.0f / 18000.0f)) *
                        3.14159265f;
    float sinA = std::sin(angle);
    float cosA = std::cos(angle);
    // A gauge running backwards draws the other half.
    if (m_fAngleMax < m_fAngleMin) {
        sinA = -sinA;
        cosA = -cosA;
    }
    // The normal is (sin, 0, -cos) and d = -(a * ox + c * oz), so the plane passes through the
    // origin's x-z point.
    CPlane plane;
    plane.a = sinA;
    plane.c = -cosA;
    plane.d = -sinA * m_p3Origin.x + cosA * m_p3Origin.z;
    model->SetClipPlane(GetPlaneIndex(), plane);
}
