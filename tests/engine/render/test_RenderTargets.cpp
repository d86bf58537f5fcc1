/*
 * Tests the render-target manager's registry of named targets. Creating under a taken name with
 * the same parameters returns the same target, and releases count down until the last one removes
 * it. Zero width, height and format give a target that follows the back buffer through a device
 * reset. A texture the device refuses is tried again as a square. The manager is a singleton
 * shared by every test, so the fixture releases each name the tests use.
 */
#include <gtest/gtest.h>

#include "engine/platform/render/CRenderDevice.h"
#include "engine/render/CRenderTargetsManager.h"
#include "engine/texture/CTexture.h"
#include "tests/engine/texture/ResourceTestWorld.h"

namespace
{

class RenderTargets : public ResourceTestWorld
{
protected:
    void TearDown() override
    {
        for (const char* name : {"Terrain RT", "Plain", "Odd"}) {
            // A name created twice needs two releases, so each name is released until the call
            // returns false and no count can leak into the next test.
            while (m_targets.ReleaseRenderTarget(name)) {
            }
        }
        ResourceTestWorld::TearDown();
    }

    CRenderTargetsManager& m_targets = CRenderTargetsManager::Instance();
};

TEST_F(RenderTargets, SharedByNameUntilTheLastRelease)
{
    CRenderTarget* first = m_targets.CreateRenderTarget("Terrain RT", true, 128, 64, PIXELFORMAT_X8R8G8B8);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->GetSurface(), nullptr);
    EXPECT_EQ(first->GetSurface()->GetDesc().width, 128u);
    // A matching second create returns the same pointer and adds a use. That is why two releases
    // follow below before the name is gone.
    EXPECT_EQ(m_targets.CreateRenderTarget("Terrain RT", true, 128, 64, PIXELFORMAT_X8R8G8B8), first);
    EXPECT_EQ(m_targets.GetRenderTarget("Terrain RT"), first);
    // Other parameters under a taken name are refused; the target stays.
    EXPECT_EQ(m_targets.CreateRenderTarget("Terrain RT", true, 64, 64, PIXELFORMAT_X8R8G8B8), nullptr);
    EXPECT_TRUE(m_log.Contains("Trying to create RT with already reserved ID (Terrain RT) but with different "
                               "parameters. Skipping."));
    // The first release keeps the target reachable by name, the second removes it, and a third
    // finds nothing and returns false.
    EXPECT_TRUE(m_targets.ReleaseRenderTarget("Terrain RT"));
    EXPECT_EQ(m_targets.GetRenderTarget("Terrain RT"), first);
    EXPECT_TRUE(m_targets.ReleaseRenderTarget("Terrain RT"));
    EXPECT_EQ(m_targets.GetRenderTarget("Terrain RT"), nullptr);
    EXPECT_FALSE(m_targets.ReleaseRenderTarget("Terrain RT"));

    // The empty name is no name, and says nothing.
    m_log.Clear();
    // An empty name gives nullptr before anything is logged, so the log stays empty.
    EXPECT_EQ(m_targets.CreateRenderTarget("", true, 16, 16, 0), nullptr);
    EXPECT_TRUE(m_log.Lines().empty());
}

// A target of the back buffer's size and format follows the back buffer
// through a device reset.
TEST_F(RenderTargets, BackBufferSizedTargetsSurviveAReset)
{
    // Zero width, height and format take the back buffer's size and format. The checks below see
    // 64 wide and X8R8G8B8.
    CRenderTarget* texture = m_targets.CreateRenderTarget("Terrain RT", true, 0, 0, 0);
    CRenderTarget* plain = m_targets.CreateRenderTarget("Plain", false, 0, 0, 0);
    ASSERT_NE(texture->GetSurface(), nullptr);
    ASSERT_NE(plain->GetSurface(), nullptr);
    EXPECT_EQ(texture->GetSurface()->GetDesc().width, 64u);
    EXPECT_EQ(plain->GetSurface()->GetDesc().format, PIXELFORMAT_X8R8G8B8);

    // Invalidating drops both surface and texture. Restoring after a reset to 80x60 remakes them
    // at the new back buffer size, for the texture target and the plain one alike.
    m_targets.InvalidateDeviceObjects();
    EXPECT_EQ(texture->GetSurface(), nullptr);
    EXPECT_EQ(texture->GetTexture(), nullptr);
    tPresentParams params;
    params.backBufferWidth = 80;
    params.backBufferHeight = 60;
    ASSERT_EQ(m_device->Reset(params), STATUS_OK);
    m_targets.RestoreDeviceObjects();
    ASSERT_NE(texture->GetSurface(), nullptr);
    EXPECT_EQ(texture->GetSurface()->GetDesc().width, 80u);
    EXPECT_EQ(texture->GetSurface()->GetDesc().height, 60u);
    EXPECT_EQ(plain->GetSurface()->GetDesc().width, 80u);
}

TEST_F(RenderTargets, ARefusedTextureIsTriedSquare)
{
    m_device->ClearCallLog();
    // The device refuses one allocation. The 1000x300 request then comes back as 1024 by 1024, a
    // square covering both sides.
    m_device->ScriptOutOfVideoMemory(1);
    CRenderTarget* target = m_targets.CreateRenderTarget("Odd", true, 1000, 300, PIXELFORMAT_X8R8G8B8);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->GetSurface(), nullptr);
    EXPECT_EQ(target->GetSurface()->GetDesc().width, 1024u);
    EXPECT_EQ(target->GetSurface()->GetDesc().height, 1024u);

    // Nothing at all: logged, registered without a surface.
    m_device->ScriptOutOfVideoMemory(100);
    // With every allocation refused, the target is still registered and returned, but with no
    // surface. The log names the square size of the last attempt.
    CRenderTarget* failed = m_targets.CreateRenderTarget("Plain", true, 1000, 300, PIXELFORMAT_X8R8G8B8);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->GetSurface(), nullptr);
    EXPECT_TRUE(m_log.Contains("CRenderTarget: Unable to Create Render Target Texture (1024x1024, format=22)"));
    // Memory is given back so later tests can allocate.
    m_device->ScriptOutOfVideoMemory(0);
}

}  // namespace
