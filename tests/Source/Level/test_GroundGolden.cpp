#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Source/Level/CFlatObjectsMesh.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Level/CLevelRenderer.h"
#include "Source/Level/CTerrainMesh.h"
#include "engine/broker/CBroker.h"
#include "engine/render/CCameraManager.h"
#include "engine/render/CRenderTargetsManager.h"
#include "engine/texture/CTextureCache.h"
#include "tests/Source/Level/GroundTestWorld.h"
#include "tests/engine/platform/render/GoldenImage.h"
#include "tests/engine/platform/render/RenderTestDevice.h"
#include "tests/support/TestImages.h"

namespace {

// The ground on the GL device, through the tiles and drawn directly.
class GroundGolden : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::unique_ptr<CRenderDevice> device = MakeTestDevice(GroundTestWorld::DefaultParams());
        ASSERT_NE(device, nullptr) << "no OpenGL context here";
        m_world = std::make_unique<GroundTestWorld>(GroundTestWorld::DefaultParams(), std::move(device));
        CCameraManager::SetScreen(tCameraScreen{});
        CCameraManager::Instance().RestoreDeviceObjects();
        CLevelManager::Instance().SetLevelActive(1);
    }

    void TearDown() override
    {
        m_renderer.reset();
        GroundTestWorld::ResetGround();
        if (m_world) {
            EXPECT_EQ(m_world->m_device->GetViolationCount(), 0);
            CTextureCache::Instance().ReleaseAll();
        }
        m_world.reset();
    }

    // Grass everywhere; a block of mud fading in through mask 0 over two
    // cells, sand on one, and one flat stone.
    void BuildLevel()
    {
        CLevel& level = *m_world->m_level;
        for (int y = 14; y < 20; ++y) {
            for (int x = 16; x < 24; ++x) {
                level.GetTerrainCell(x, y) = {{0, -1}, {1, x == 16 ? 0 : -1}};
            }
        }
        level.GetTerrainCell(22, 22) = {{2, -1}};
        CTerrainMesh::Instance().Build(level);

        m_world->Write("Flats/stone.tga", MakeTga(8, 8, 0xFF9090A0u));
        tFlatMesh stone;
        stone.texture = CTextureCache::Instance().GetTexture("Flats\\stone.tga", tTextureDesc{});
        const float corners[4][2] = {{-60.0f, -30.0f}, {60.0f, -30.0f}, {60.0f, 30.0f}, {-60.0f, 30.0f}};
        for (const auto& corner : corners) {
            tFlatVertex v;
            v.x  = 120.0f + corner[0];
            v.y  = -6900.0f + corner[1];
            v.tu = corner[0] > 0.0f ? 1.0f : 0.0f;
            v.tv = corner[1] > 0.0f ? 1.0f : 0.0f;
            stone.rect.Grow(v.x, v.y);
            stone.vertices.push_back(v);
        }
        stone.indices = {0, 1, 2, 2, 3, 0};
        CFlatObjectsMesh::Instance().AddMesh(std::move(stone));
        CFlatObjectsMesh::Instance().BuildCells();
        m_renderer = std::make_unique<CLevelRenderer>();
    }

    std::vector<uint32_t> Frame(const CVector3& origin)
    {
        CRenderDevice& device = *m_world->m_device;
        CBroker::Instance().SetVector3SubParameter("ViewPort\\p3Origin", origin);
        device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFFFF00FFu, 1.0f, 0);
        m_renderer->Render(device);
        std::vector<uint32_t> pixels;
        uint32_t              width = 0, height = 0;
        EXPECT_EQ(device.ReadRenderTarget(pixels, width, height), STATUS_OK);
        EXPECT_EQ(width, 1024u);
        EXPECT_EQ(height, 768u);
        return pixels;
    }

    std::unique_ptr<GroundTestWorld> m_world;
    std::unique_ptr<CLevelRenderer>  m_renderer;
};

TEST_F(GroundGolden, TilesEqualDirectDrawingWithoutSeams)
{
    BuildLevel();
    // Off the tile grid, so tile borders cross the screen both ways.
    const CVector3 origin(-437.0f, -7339.0f, 0.0f);
    const std::vector<uint32_t> tiled = Frame(origin);
    ASSERT_TRUE(m_renderer->AreTilesEnabled());
    EXPECT_EQ(CompareWithGolden("level_ground_tiles", tiled, 1024, 768), "");

    // The same frame drawn directly.
    CRenderTargetsManager::Instance().ReleaseRenderTarget(hashstring_rendertarget("TerrainRendererCell(0,0)"));
    const std::vector<uint32_t> direct = Frame(origin);
    ASSERT_FALSE(m_renderer->AreTilesEnabled());
    // Point sampling lands on texel borders, where the two ways round
    // differently; away from any colour edge of the direct picture the two
    // must be equal, so a seam or a shifted tile shows.
    size_t differing = 0;
    for (int y = 1; y < 767; ++y) {
        for (int x = 1; x < 1023; ++x) {
            const uint32_t centre  = direct[size_t(y) * 1024 + size_t(x)];
            bool           uniform = true;
            for (int dy = -1; dy <= 1 && uniform; ++dy) {
                for (int dx = -1; dx <= 1 && uniform; ++dx) {
                    uniform = direct[size_t(y + dy) * 1024 + size_t(x + dx)] == centre;
                }
            }
            differing += uniform && tiled[size_t(y) * 1024 + size_t(x)] != centre;
        }
    }
    EXPECT_EQ(differing, 0u);
    // Nothing of the clear colour shows: the ground covers every pixel.
    size_t magenta = 0;
    for (const uint32_t pixel : tiled) {
        magenta += (pixel & 0x00FFFFFFu) == 0x00FF00FFu;
    }
    EXPECT_EQ(magenta, 0u);
}

TEST_F(GroundGolden, TwoLayerMaskTransition)
{
    BuildLevel();
    // Close to the fading cells.
    const std::vector<uint32_t> frame = Frame(CVector3(-500.0f, -7500.0f, 0.0f));
    // The fading cells and their neighbours.
    constexpr uint32_t    left = 296, top = 216, width = 360, height = 200;
    std::vector<uint32_t> crop;
    for (uint32_t y = top; y < top + height; ++y) {
        crop.insert(crop.end(), frame.begin() + y * 1024 + left, frame.begin() + y * 1024 + left + width);
    }
    EXPECT_EQ(CompareWithGolden("level_ground_mask_transition", crop, width, height), "");
}

}  // namespace
