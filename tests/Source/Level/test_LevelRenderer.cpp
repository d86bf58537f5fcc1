/*
 * Tests the level renderer's tiled ground on the null device of a ground test world whose calls
 * are logged. Frame moves the view origin through the broker, renders once and returns how many
 * tiles that frame rendered; Calls counts the logged device calls of one kind. SetUp builds the
 * terrain mesh and marks the level active before the renderer is made; TearDown checks the device
 * saw no violations.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Source/Level/CFlatObjectsMesh.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Level/CLevelRenderer.h"
#include "Source/Level/CTerrainMesh.h"
#include "engine/broker/CBroker.h"
#include "engine/render/CRenderTargetsManager.h"
#include "tests/Source/Level/GroundTestWorld.h"

namespace {

// The level renderer over the ground singletons on the null device.
class LevelRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTerrainMesh::Instance().Build(*m_world.m_level);
        CLevelManager::Instance().SetLevelActive(1);
        m_renderer = std::make_unique<CLevelRenderer>();
        m_world.m_device->EnableCallLog(true);
    }

    void TearDown() override
    {
        m_renderer.reset();
        GroundTestWorld::ResetGround();
        // Clears the ground texture a test may switch through the broker.
        CBroker::Instance().SetStringSubParameter("Test\\Ground", "");
        EXPECT_EQ(m_world.m_device->GetViolationCount(), 0);
    }

    // The renderer's tile count only grows, so the difference is the tiles of this frame alone.
    uint32_t Frame(float x, float y)
    {
        CBroker::Instance().SetVector3SubParameter("ViewPort\\p3Origin", CVector3(x, y, 0.0f));
        const uint32_t before = m_renderer->GetTileRenderCount();
        m_world.m_device->ClearCallLog();
        m_renderer->Render(*m_world.m_device);
        return m_renderer->GetTileRenderCount() - before;
    }

    int Calls(tRenderCall::eKind kind) const
    {
        int count = 0;
        for (const tRenderCall& call : m_world.m_device->GetCallLog()) {
            count += call.kind == kind;
        }
        return count;
    }

    GroundTestWorld                 m_world;
    std::unique_ptr<CLevelRenderer> m_renderer;
};

TEST_F(LevelRendererTest, TilesRenderOnlyWhereNewGroundComesIntoView)
{
    // The region is 1280 by 1024 and holds 5 x 4 tiles, so tiles are 256 square; its corner is the
    // origin floored to 256: -500 to -512, -4000 to -4096.
    EXPECT_EQ(Frame(-500.0f, -4000.0f), 20u);
    EXPECT_TRUE((m_renderer->GetRegion() == tLevelRect{-512, -4096, 768, -3072}));
    EXPECT_EQ(Calls(tRenderCall::DRAW_PRIMITIVE_UP), 20);   // 5 x 4 quads, nothing drawn directly
    // Inside the region: composed only.
    EXPECT_EQ(Frame(-400.0f, -4000.0f), 0u);
    EXPECT_EQ(Calls(tRenderCall::DRAW_INDEXED_PRIMITIVE), 0);
    // Past its right edge: one column; past its bottom: one row.
    EXPECT_EQ(Frame(-250.0f, -4000.0f), 4u);
    // y -3800 floors to -3840, one tile below -4096: a new row of 5.
    EXPECT_EQ(Frame(-250.0f, -3800.0f), 5u);
    EXPECT_TRUE((m_renderer->GetRegion() == tLevelRect{-256, -3840, 1024, -2816}));
    // Back again: the ring turned, one column and one row are new.
    EXPECT_EQ(Frame(-500.0f, -4000.0f), 8u);
    // Far away: all of them.
    EXPECT_EQ(Frame(3000.0f, 0.0f), 20u);
}

TEST_F(LevelRendererTest, ASwitchedTextureRendersEveryTile)
{
    Frame(-500.0f, -4000.0f);
    CBroker::Instance().SetStringSubParameter("Test\\Ground", "ghost");
    // A new ground texture makes every tile stale once; the frame after it renders none.
    EXPECT_EQ(Frame(-500.0f, -4000.0f), 20u);
    EXPECT_EQ(Frame(-500.0f, -4000.0f), 0u);
}

TEST_F(LevelRendererTest, TheOriginRoundsHalvesAwayFromZero)
{
    Frame(-0.5f, 0.5f);
    // (-1, 1): the tiled origin is (-256, 0).
    EXPECT_TRUE((m_renderer->GetRegion() == tLevelRect{-256, 0, 1024, 1024}));
}

TEST_F(LevelRendererTest, AMissingRenderTargetDrawsDirectlyInTheSameFrame)
{
    // With one tile's render target gone, tiles are switched off and the ground is drawn with
    // indexed primitives in the same frame.
    CRenderTargetsManager::Instance().ReleaseRenderTarget(hashstring_rendertarget("TerrainRendererCell(1,2)"));
    Frame(-500.0f, -4000.0f);
    EXPECT_FALSE(m_renderer->AreTilesEnabled());
    EXPECT_GT(Calls(tRenderCall::DRAW_INDEXED_PRIMITIVE), 0);
    EXPECT_EQ(Calls(tRenderCall::DRAW_PRIMITIVE_UP), 0);
    // Every frame after it too, until the device objects are invalidated.
    Frame(-400.0f, -4000.0f);
    EXPECT_GT(Calls(tRenderCall::DRAW_INDEXED_PRIMITIVE), 0);
    m_renderer->InvalidateDeviceObjects();
    EXPECT_TRUE(m_renderer->AreTilesEnabled());
}

TEST_F(LevelRendererTest, NoActiveLevelOnlyClears)
{
    // With no active level a frame only clears, once, and draws nothing.
    CLevelManager::Instance().SetLevelActive(0);
    EXPECT_EQ(Frame(-500.0f, -4000.0f), 0u);
    EXPECT_EQ(Calls(tRenderCall::CLEAR), 1);
    EXPECT_EQ(Calls(tRenderCall::DRAW_INDEXED_PRIMITIVE), 0);
    EXPECT_EQ(Calls(tRenderCall::DRAW_PRIMITIVE_UP), 0);
}

}  // namespace
