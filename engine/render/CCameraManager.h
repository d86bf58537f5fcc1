#pragma once
#include <cstdint>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/base/tmSingleton.h"

class CRenderDevice;

// What the screen camera needs to know of the screen: the back buffer it
// draws into, the display mode around it, and whether the logical 1024x768
// screen is boxed to keep its shape on a full screen of another aspect. The
// application sets it at every device restore.
struct tCameraScreen
{
    uint32_t backBufferWidth = 1024, backBufferHeight = 768;
    uint32_t displayWidth = 1024, displayHeight = 768;
    bool     bWindowed = true;
    bool     bAspectCorrection = false;
};

// One camera: a screen camera maps screen coordinates straight to clip space
// (identity projection); a world camera is a perspective camera.
class CCamera
{
public:
    CCamera(bool screen, bool virtualScreen);

    void SetViewParams(const CVector3& eye, const CVector3& lookAt, const CVector3& up);
    void SetProjParams(float fieldOfView, float aspect, float nearPlane, float farPlane);
    void SetAspect(float aspect) { SetProjParams(m_fFieldOfView, aspect, m_fNear, m_fFar); }
    // Rebuilds view and projection from the stored values, so the screen
    // mapping follows the current screen.
    void Update();

    bool            IsScreen() const { return m_bScreen; }
    bool            IsVirtualScreen() const { return m_bVirtualScreen; }
    const CVector3& GetEye() const { return m_p3Eye; }
    const CVector3& GetLookAt() const { return m_p3LookAt; }
    const CVector3& GetDirection() const { return m_p3Direction; }
    const CMatrix&  GetView() const { return m_m4x4View; }
    const CMatrix&  GetProjection() const { return m_m4x4Proj; }
    float           GetAspect() const { return m_fAspect; }

private:
    bool     m_bScreen;
    bool     m_bVirtualScreen;
    CVector3 m_p3Eye;
    CVector3 m_p3LookAt;
    CVector3 m_p3Up;
    CVector3 m_p3Direction;
    CMatrix  m_m4x4View = IdentityMatrix;
    float    m_fFieldOfView = kPi / 4.0f;
    float    m_fAspect = 1.0f;
    float    m_fNear = 1.0f;
    float    m_fFar = 1000.0f;
    CMatrix  m_m4x4Proj = IdentityMatrix;
};

// The screen camera (the logical 1024x768 screen on the back buffer, boxed
// on full screens of another shape) and the world camera looking down on the
// scene. Remembers which one is on the device so that draws of one kind in a
// row set no transforms. Main thread only.
class CCameraManager : public tmSingleton<CCameraManager>
{
public:
    CCameraManager();

    // Puts the world camera's view and projection on the device unless they
    // are there already (force: always).
    void SetViewTransform(CRenderDevice& device, bool force);
    // The same for the screen camera.
    void ApplyScreenCamera(CRenderDevice& device, bool force);
    // Screen coordinates are those of the logical 1024x768 screen.
    bool UsesVirtualScreen() const { return m_screenCamera.IsVirtualScreen(); }
    // After a device reset: the world camera follows the back buffer's
    // aspect, and the next draw of either kind sets its transforms again.
    void RestoreDeviceObjects();
    // Once per game tick; the world camera rests, so nothing changes.
    void Tick() {}

    const CCamera& GetWorldCamera() const { return m_worldCameras.front(); }
    // Tools and tests place the world camera; the game never moves it.
    CCamera&       GetWorldCamera() { return m_worldCameras.front(); }
    const CCamera& GetScreenCamera() const { return m_screenCamera; }

    // The screen the cameras map onto; the application sets it.
    static void                 SetScreen(const tCameraScreen& screen);
    static const tCameraScreen& GetScreen();

    // Which camera's transforms are on the device.
    static bool IsWorldApplied();
    static bool IsScreenApplied();

private:
    std::vector<CCamera> m_worldCameras;
    CCamera              m_screenCamera;
};
