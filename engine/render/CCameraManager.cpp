/*
 * Builds the view and projection matrices for one world camera and one screen camera, and puts
 * them on the render device when asked. The screen camera's matrices depend on s_screen, which the
 * application fills through SetScreen, so Update rebuilds them at every apply. Two shared flags
 * record which camera's transforms are on the device. Applying one camera clears the other's flag,
 * so repeated draws of one kind set nothing until the other kind runs, a forced apply happens, or
 * RestoreDeviceObjects clears both.
 */
#include "engine/render/CCameraManager.h"

#include <cmath>

#include "engine/app/GameFrame.h"
#include "engine/overlay/COverlayRenderer.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/texture/RenderServices.h"

namespace
{
// Read at each SetViewParams of a screen camera, so a change reaches the device only at that
// camera's next Update.
tCameraScreen s_screen;
// At most one of these two flags is true at a time: each apply sets its own flag and clears the
// other.
bool          s_bWorldApplied = false;
bool          s_bScreenApplied = false;

float BackBufferAspect()
{
    // A zero-height back buffer gives an aspect of 1 instead of a division by zero.
    return s_screen.backBufferHeight == 0
               ? 1.0f
               : static_cast<float>(s_screen.backBufferWidth) / static_cast<float>(s_screen.backBufferHeight);
}

void DivideRow(CMatrix& m, int row, float divisor)
{
    // Scales only the first three columns of the row; column 3 keeps its value.
    for (int column = 0; column < 3; ++column) {
        m.m[row][column] /= divisor;
    }
}
}  // namespace

CCamera::CCamera(bool screen, bool virtualScreen) : m_bScreen(screen), m_bVirtualScreen(virtualScreen)
{
    SetViewParams(CVector3(0.0f, 0.0f, 0.0f), CVector3(0.0f, 0.0f, 1.0f), CVector3(0.0f, 1.0f, 0.0f));
    SetProjParams(m_fFieldOfView, m_fAspect, m_fNear, m_fFar);
}

void CCamera::SetViewParams(const CVector3& eye, const CVector3& lookAt, const CVector3& up)
{
    m_p3Eye = eye;
    m_p3LookAt = lookAt;
    m_p3Up = up;
    m_p3Direction = lookAt - eye;
    if (Vec3LengthSq(m_p3Direction) != 0.0f) {
        m_p3Direction = Vec3Normalize(m_p3Direction);
    }
    m_m4x4View = MatrixLookAtLH(eye, lookAt, up);
    if (!m_bScreen) {
        return;
    }
    if (!m_bVirtualScreen) {
        // Maps back-buffer pixels to clip space. For an 800x600 back buffer the x row is divided
        // by -400 and the y row by -300, and row 3 moves the origin to the left (-1) and top (+1)
        // edges.
        DivideRow(m_m4x4View, 0, -static_cast<float>(s_screen.backBufferWidth) / 2.0f);
        DivideRow(m_m4x4View, 1, -static_cast<float>(s_screen.backBufferHeight) / 2.0f);
        m_m4x4View.m[3][0] = -1.0f;
        m_m4x4View.m[3][1] = 1.0f;
        m_m4x4View.m[3][2] = 0.0001f;
        return;
    }
    // Keep the logical screen's shape on a full screen of another aspect:
    // bars at the sides of wide displays, above and below narrow ones.
    float       s = 1.0f;
    float       t = 1.0f;
    const float v = kVirtualScreenAspect;
    // Windowed modes, a zero display height, or a display within 0.1 of the logical aspect keep s
    // = t = 1, so no bars are drawn.
    if (s_screen.bAspectCorrection && !s_screen.bWindowed && s_screen.displayHeight != 0) {
        const float r = static_cast<float>(s_screen.displayWidth) / static_cast<float>(s_screen.displayHeight);
        if (std::fabs(v - r) > 0.1f) {
            // When the logical screen is wider than the display, the height share t shrinks;
            // otherwise the width share s shrinks.
            if (v - 0.001f > r) {
                t = r / v;
            } else {
                s = v / r;
            }
        }
    }
    // Pixels per clip unit grow as the share shrinks: s = 0.75 gives x = lround(682.67) = 683
    // instead of 512.
    const float x = static_cast<float>(std::lround(512.0f / s));
    const float y = static_cast<float>(std::lround(384.0f / t));
    DivideRow(m_m4x4View, 0, -x);
    DivideRow(m_m4x4View, 1, -y);
    // Moves the origin to the boxed area's left edge (-s) and top edge (t) in clip space.
    m_m4x4View.m[3][0] = -s;
    m_m4x4View.m[3][1] = t;
    m_m4x4View.m[3][2] = 0.0001f;
}

void CCamera::SetProjParams(float fieldOfView, float aspect, float nearPlane, float farPlane)
{
    m_fFieldOfView = fieldOfView;
    m_fAspect = aspect;
    m_fNear = nearPlane;
    m_fFar = farPlane;
    // A screen camera keeps the values passed but uses the identity projection, because its view
    // already yields clip coordinates.
    m_m4x4Proj = m_bScreen ? IdentityMatrix : MatrixPerspectiveFovLH(fieldOfView, aspect, nearPlane, farPlane);
}

void CCamera::Update()
{
    SetViewParams(m_p3Eye, m_p3LookAt, m_p3Up);
    SetProjParams(m_fFieldOfView, m_fAspect, m_fNear, m_fFar);
}

CCameraManager::CCameraManager() : m_screenCamera(true, true)
{
    // The world camera starts at (0, 10, 25) and looks toward (0, -10, 0) as the only entry of
    // m_worldCameras.
    CCamera world(false, true);
    // The z axis is up in the world.
    world.SetViewParams(CVector3(0.0f, 10.0f, 25.0f), CVector3(0.0f, -10.0f, 0.0f), CVector3(0.0f, 0.0f, 1.0f));
    world.SetProjParams(kPi / 4.0f, BackBufferAspect(), 1.0f, 300.0f);
    m_worldCameras.push_back(world);
    // Both flags start clear, so the first draw of either kind sets its transforms.
    s_bWorldApplied = false;
    s_bScreenApplied = false;
    // The overlay draws its 3D group with the world camera and its flat
    // group with the screen camera; without these it would draw both with
    // whichever camera the last model left on the device.
    COverlayRenderer::Instance().SetCameraHooks(
        [] {
            if (CRenderDevice* device = CRenderServices::GetDevice()) {
                CCameraManager::Instance().SetViewTransform(*device, false);
            }
        },
        [] {
            if (CRenderDevice* device = CRenderServices::GetDevice()) {
                CCameraManager::Instance().ApplyScreenCamera(*device, false);
            }
        });
}

void CCameraManager::SetViewTransform(CRenderDevice& device, bool force)
{
    if (!force && s_bWorldApplied) {
        return;
    }
    // Only the front world camera is applied. Update rebuilds its matrices from the stored eye,
    // target and projection values before they are set.
    CCamera& camera = m_worldCameras.front();
    camera.Update();
    device.SetTransform(TS_VIEW, camera.GetView());
    device.SetTransform(TS_PROJECTION, camera.GetProjection());
    s_bWorldApplied = true;
    s_bScreenApplied = false;
}

void CCameraManager::ApplyScreenCamera(CRenderDevice& device, bool force)
{
    if (!force && s_bScreenApplied) {
        return;
    }
    m_screenCamera.Update();
    device.SetTransform(TS_VIEW, m_screenCamera.GetView());
    device.SetTransform(TS_PROJECTION, m_screenCamera.GetProjection());
    s_bScreenApplied = true;
    s_bWorldApplied = false;
}

void CCameraManager::RestoreDeviceObjects()
{
    // Each world camera takes the new back-buffer aspect. The screen camera is left alone here
    // because its matrices are rebuilt from s_screen at every apply.
    for (CCamera& camera : m_worldCameras) {
        camera.SetAspect(BackBufferAspect());
        camera.Update();
    }
    // Clearing both flags makes the next apply of either kind set its transforms, whatever the
    // device now holds.
    s_bWorldApplied = false;
    s_bScreenApplied = false;
}

void CCameraManager::SetScreen(const tCameraScreen& screen)
{
    s_screen = screen;
}

const tCameraScreen& CCameraManager::GetScreen()
{
    return s_screen;
}

bool CCameraManager::IsWorldApplied()
{
    return s_bWorldApplied;
}

bool CCameraManager::IsScreenApplied()
{
    return s_bScreenApplied;
}
