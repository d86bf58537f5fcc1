#pragma once
#include "engine/base/MathTypes.h"
#include "engine/base/tmSingleton.h"

class CRenderDevice;

// Stand-in for the camera manager, reduced to what entities call: the view
// direction of the first world camera and putting the screen camera on the
// device. The cameras work replaces this file.
class CCameraManager : public tmSingleton<CCameraManager>
{
public:
    // Normalised eye-to-target direction of the first world camera; the
    // zero vector when eye and target coincide.
    CVector3 GetFirstWorldCameraDirection() const { return Vec3Normalize(m_p3Target - m_p3Eye); }
    void     SetFirstWorldCamera(const CVector3& eye, const CVector3& target) { m_p3Eye = eye; m_p3Target = target; }

    // Puts the screen camera's view and projection on the device unless they
    // are there already (force: always).
    void ApplyScreenCamera(CRenderDevice* device, bool force);
    int  GetScreenCameraApplyCount() const { return m_iApplied; }

private:
    CVector3 m_p3Eye{0.0f, 0.0f, -1.0f};
    CVector3 m_p3Target{0.0f, 0.0f, 0.0f};
    int      m_iApplied = 0;
};
