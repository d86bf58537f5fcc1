#include <cmath>

#include <gtest/gtest.h>

#include "engine/platform/render/CNullRenderDevice.h"
#include "engine/overlay/COverlayRenderer.h"
#include "engine/render/CCameraManager.h"
#include "engine/texture/RenderServices.h"

namespace
{

class Cameras : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_device = std::make_unique<CNullRenderDevice>(tPresentParams{});
        CCameraManager::SetScreen(tCameraScreen{});
        CCameraManager::Instance().RestoreDeviceObjects();
    }
    void TearDown() override { CCameraManager::SetScreen(tCameraScreen{}); }

    int CountTransforms()
    {
        int count = 0;
        for (const tRenderCall& call : m_device->GetCallLog()) {
            count += call.kind == tRenderCall::SET_TRANSFORM;
        }
        return count;
    }

    std::unique_ptr<CNullRenderDevice> m_device;
};

// The logical screen keeps its shape on full screens of other aspects: s and
// t are the part of the back buffer it fills, X and Y its half size in
// screen units.
TEST_F(Cameras, ScreenCameraBoxing)
{
    struct tCase
    {
        uint32_t width, height;
        bool     windowed, correction;
        float    s, t, x, y;
    };
    const tCase cases[] = {
        {1280, 1024, false, true, 1.0f, 1.0f, 512, 384},     // 5:4 is close enough to 4:3
        {1024, 1024, false, true, 1.0f, 0.75f, 512, 512},    // letterboxed
        {1920, 1080, false, true, 0.75f, 1.0f, 683, 384},    // pillarboxed, 682.67 rounded
        {1920, 1080, true, true, 1.0f, 1.0f, 512, 384},      // windows are never boxed
        {1920, 1080, false, false, 1.0f, 1.0f, 512, 384},    // nor without the correction
        {800, 600, false, true, 1.0f, 1.0f, 512, 384},       // any 4:3 display
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " windowed " << c.windowed);
        tCameraScreen screen;
        screen.backBufferWidth = c.width;
        screen.backBufferHeight = c.height;
        screen.displayWidth = c.width;
        screen.displayHeight = c.height;
        screen.bWindowed = c.windowed;
        screen.bAspectCorrection = c.correction;
        CCameraManager::SetScreen(screen);
        CCameraManager::Instance().ApplyScreenCamera(*m_device, true);
        const CMatrix& view = m_device->GetTransform(TS_VIEW);
        EXPECT_FLOAT_EQ(view.m[0][0], -1.0f / c.x);
        EXPECT_FLOAT_EQ(view.m[1][1], -1.0f / c.y);
        EXPECT_FLOAT_EQ(view.m[3][0], -c.s);
        EXPECT_FLOAT_EQ(view.m[3][1], c.t);
        EXPECT_FLOAT_EQ(view.m[3][2], 0.0001f);
        EXPECT_EQ(m_device->GetTransform(TS_PROJECTION), IdentityMatrix);
        // The logical screen's corners land on the box's corners: (-x, y)
        // maps to (x / X - s, t - y / Y).
        const CVector3 corner = Vec3TransformCoord(CVector3(-1024.0f, 768.0f, 0.0f), view);
        EXPECT_NEAR(corner.x, 1024.0f / c.x - c.s, 1e-5f);
        EXPECT_NEAR(corner.y, c.t - 768.0f / c.y, 1e-5f);
    }
}

TEST_F(Cameras, WorldCameraLooksDownOnTheScene)
{
    tCameraScreen screen;
    screen.backBufferWidth = 1600;
    screen.backBufferHeight = 900;
    CCameraManager::SetScreen(screen);
    CCameraManager::Instance().RestoreDeviceObjects();
    const CCamera& world = CCameraManager::Instance().GetWorldCamera();
    EXPECT_FLOAT_EQ(world.GetAspect(), 1600.0f / 900.0f);
    const CVector3 expected = Vec3Normalize(CVector3(0.0f, -20.0f, -25.0f));
    EXPECT_FLOAT_EQ(world.GetDirection().y, expected.y);
    EXPECT_FLOAT_EQ(world.GetDirection().z, expected.z);
    CCameraManager::Instance().SetViewTransform(*m_device, false);
    EXPECT_EQ(m_device->GetTransform(TS_VIEW),
              MatrixLookAtLH(CVector3(0, 10, 25), CVector3(0, -10, 0), CVector3(0, 0, 1)));
    EXPECT_EQ(m_device->GetTransform(TS_PROJECTION), MatrixPerspectiveFovLH(kPi / 4.0f, 1600.0f / 900.0f, 1.0f, 300.0f));
    // The scene's origin is in front of the camera, in the middle of the view.
    const CVector3 origin = Vec3TransformCoord(Vec3TransformCoord(CVector3(0, -10, 0), world.GetView()),
                                               world.GetProjection());
    EXPECT_NEAR(origin.x, 0.0f, 1e-5f);
    EXPECT_NEAR(origin.y, 0.0f, 1e-5f);
    EXPECT_GT(origin.z, 0.0f);
    EXPECT_LT(origin.z, 1.0f);
}

TEST_F(Cameras, TransformsAreSetOnlyWhenTheOtherCameraWasApplied)
{
    CCameraManager& cameras = CCameraManager::Instance();
    m_device->EnableCallLog(true);
    cameras.SetViewTransform(*m_device, false);
    cameras.SetViewTransform(*m_device, false);
    EXPECT_EQ(CountTransforms(), 2);   // view and projection, once
    cameras.ApplyScreenCamera(*m_device, false);
    cameras.ApplyScreenCamera(*m_device, false);
    EXPECT_EQ(CountTransforms(), 4);
    EXPECT_TRUE(CCameraManager::IsScreenApplied());
    EXPECT_FALSE(CCameraManager::IsWorldApplied());
    cameras.SetViewTransform(*m_device, false);
    EXPECT_EQ(CountTransforms(), 6);
    cameras.SetViewTransform(*m_device, true);
    EXPECT_EQ(CountTransforms(), 8);
    // After a device reset the first world draw sets them again.
    cameras.RestoreDeviceObjects();
    cameras.SetViewTransform(*m_device, false);
    EXPECT_EQ(CountTransforms(), 10);
    EXPECT_TRUE(cameras.UsesVirtualScreen());
}

// The overlay draws its 3D group through the world camera and its flat
// group through the screen camera, whatever camera the scene left on.
TEST_F(Cameras, TheOverlayDrawsEachGroupWithItsCamera)
{
    CCameraManager& cameras = CCameraManager::Instance();
    CRenderServices::SetDevice(m_device.get());
    COverlayRenderer& overlay = COverlayRenderer::Instance();
    overlay.Clear();
    overlay.AddBox3D(-1, -1, 0, 1, 1, 2);
    overlay.AddRect(10, 10, 20, 20);

    cameras.ApplyScreenCamera(*m_device, true);
    m_device->EnableCallLog(true);
    overlay.Render(*m_device);
    CRenderServices::SetDevice(nullptr);
    overlay.Clear();

    // View, projection, then the lines; view, projection, then the rect.
    std::vector<int> order;   // 0 world view, 1 screen view, 2 draw
    for (const tRenderCall& call : m_device->GetCallLog()) {
        if (call.kind == tRenderCall::DRAW_PRIMITIVE_UP) {
            order.push_back(2);
        } else if (call.kind == tRenderCall::SET_TRANSFORM && call.a == TS_VIEW) {
            order.push_back(call.matrix == cameras.GetWorldCamera().GetView() ? 0 : 1);
        }
    }
    EXPECT_EQ(order, (std::vector<int>{0, 2, 1, 2}));
}

}  // namespace
