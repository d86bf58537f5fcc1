#include <gtest/gtest.h>

#include "engine/model/CModel.h"
#include "engine/model/CXModelManager.h"
#include "engine/platform/core/CPlatformDisk.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/render/CCameraManager.h"
#include "engine/render/CDeferralRenderer.h"
#include "engine/render/CRenderTargetsManager.h"
#include "engine/texture/CTexture.h"
#include "engine/texture/CTextureCache.h"
#include "engine/texture/RenderServices.h"
#include "tests/engine/model/XText.h"
#include "tests/engine/platform/render/GoldenImage.h"
#include "tests/engine/platform/render/RenderTestDevice.h"
#include "tests/engine/texture/ResourceTestWorld.h"
#include "tests/support/CTempFolder.h"

// The render path on the GL device: the screen camera's mapping, deferred
// and immediate models in their drawing order, and a render-target effect.
namespace
{

class RenderPathGl : public ::testing::Test
{
protected:
    void Open(uint32_t width, uint32_t height, const tCameraScreen& screen)
    {
        m_device = MakeTestDevice(SmallBackBuffer(width, height));
        ASSERT_NE(m_device, nullptr) << "no OpenGL context here";
        CPlatformFolders::SetTestProgramFolder(m_folder.Path());
        CRenderServices::SetDevice(m_device.get());
        CCameraManager::SetScreen(screen);
        CCameraManager::Instance().RestoreDeviceObjects();
        m_folder.WriteFile("Models/white.tga", MakeTga(4, 4, 0xFFFFFFFFu));
        m_folder.WriteFile("Models/Quad.x", XFile(XFrame("F", XMesh("Quad", 1, 0, 0, {"white.tga"}))));
        CPlatformDisk::ForgetListings();
    }
    void TearDown() override
    {
        CDeferralRenderer::Instance().InvalidateDeviceObjects();
        m_models.clear();
        CXModelManager::DestroyInstance();
        CTextureCache::Instance().ReleaseAll();
        CRenderServices::SetDevice(nullptr);
        CPlatformFolders::ResetTestFolders();
        CCameraManager::SetScreen(tCameraScreen{});
        CCameraManager::Instance().RestoreDeviceObjects();
        if (m_device) {
            EXPECT_EQ(m_device->GetViolationCount(), 0);
        }
    }

    // A flat square of the logical screen, `size` units wide.
    CModel* Square(uint32_t colour, bool deferrable)
    {
        auto model = std::make_unique<CModel>();
        model->b2D = true;
        model->bDeferrable = deferrable;
        model->bZBufferEnable = false;
        model->eCullMode = CULL_NONE;
        model->dwTextureFactor = colour;
        EXPECT_TRUE(model->CreateFromXFile("Models\\Quad.x"));
        m_models.push_back(std::move(model));
        return m_models.back().get();
    }
    // The X file mirrors x about the model's origin: a square whose left
    // edge is at x stands at x + size.
    static CMatrix At(float x, float y, float size)
    {
        return MatrixScaling(size, size, 1.0f) * MatrixTranslation(x + size, y, 0.0f);
    }
    std::vector<uint32_t> Read(uint32_t& width, uint32_t& height)
    {
        std::vector<uint32_t> pixels;
        EXPECT_EQ(m_device->ReadRenderTarget(pixels, width, height), STATUS_OK);
        return pixels;
    }

    CTempFolder                          m_folder;
    std::unique_ptr<CRenderDevice>       m_device;
    std::vector<std::unique_ptr<CModel>> m_models;
};

// Red and blue share a batch, green is drawn at once between them: the
// batch splits so that green covers red and blue covers green.
TEST_F(RenderPathGl, DeferredAndImmediateModelsKeepTheirOrder)
{
    Open(128, 96, tCameraScreen{128, 96, 128, 96, true, false});
    CModel* red = Square(0xFFFF0000u, true);
    CModel* green = Square(0xFF00FF00u, false);
    CModel* blue = Square(0xFF0000FFu, true);
    m_device->Clear(CLEAR_TARGET, 0xFF202020u, 1.0f, 0);
    ASSERT_EQ(m_device->BeginScene(), STATUS_OK);
    CCameraManager::Instance().ApplyScreenCamera(*m_device, true);
    red->Render(m_device.get(), At(128, 128, 384));
    green->Render(m_device.get(), At(320, 256, 384));
    blue->Render(m_device.get(), At(512, 384, 384));
    CDeferralRenderer::Instance().Flush();
    m_device->EndScene();
    EXPECT_TRUE(red->bDeferrable);

    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> pixels = Read(width, height);
    ASSERT_EQ(width, 128u);
    // Logical (x, y) is pixel (x / 8, y / 8). An opaque model drawn at once
    // takes its colour from the vertices (white); batched ones carry theirs.
    EXPECT_EQ(pixels[20 * width + 20] & 0xFFFFFF, 0xFF0000u);   // red alone
    EXPECT_EQ(pixels[40 * width + 45] & 0xFFFFFF, 0xFFFFFFu);   // the immediate square over red
    EXPECT_EQ(pixels[60 * width + 70] & 0xFFFFFF, 0x0000FFu);   // blue over green
    EXPECT_EQ(pixels[5 * width + 120] & 0xFFFFFF, 0x202020u);
    EXPECT_EQ(CompareWithGolden("render_path_order", pixels, width, height), "");
}

// On a wide full screen the logical screen keeps its shape between bars;
// a render-target copy of the frame so far is drawn small in its corner.
TEST_F(RenderPathGl, PillarboxedScreenAndAScreenCopy)
{
    Open(128, 72, tCameraScreen{128, 72, 1920, 1080, false, true});
    CModel* field = Square(0xFF3060A0u, true);
    CModel* marker = Square(0xFFFFFF00u, true);
    CModel* copy = Square(0xFFFFFFFFu, false);
    CRenderTarget* target = CRenderTargetsManager::Instance().CreateRenderTarget("Shot", true, 0, 0, 0);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->GetSurface(), nullptr);

    m_device->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(m_device->BeginScene(), STATUS_OK);
    CCameraManager::Instance().ApplyScreenCamera(*m_device, true);
    field->Render(m_device.get(), MatrixScaling(1024, 768, 1) * MatrixTranslation(1024, 0, 0));
    marker->Render(m_device.get(), At(0, 0, 256));
    CDeferralRenderer::Instance().Flush();
    m_device->EndScene();
    m_device->CopyRects(m_device->GetBackBuffer(), target->GetSurface());
    ASSERT_EQ(m_device->BeginScene(), STATUS_OK);
    ASSERT_TRUE(copy->SetTexture(target->GetTexture()));
    copy->eMinMagFilter = TEXF_LINEAR;
    copy->DeleteStateBlocks();
    copy->Render(m_device.get(), At(512, 384, 512));
    m_device->EndScene();

    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> pixels = Read(width, height);
    ASSERT_EQ(width, 128u);
    // 1920x1080 leaves 3/4 of the width: 96 pixels between 16-pixel bars.
    EXPECT_EQ(pixels[36 * width + 5] & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(pixels[36 * width + 122] & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(pixels[60 * width + 30] & 0xFFFFFF, 0x3060A0u);
    EXPECT_EQ(pixels[5 * width + 20] & 0xFFFFFF, 0xFFFF00u);
    // The copy holds the frame with its bars (the unit quad's texture
    // coordinates turn it half round): a bar at its left, the marker low
    // at its right.
    EXPECT_EQ(pixels[50 * width + 67] & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(pixels[50 * width + 80] & 0xFFFFFF, 0x3060A0u);
    EXPECT_EQ(pixels[70 * width + 101] & 0xFFFFFF, 0xFFFF00u);
    EXPECT_EQ(CompareWithGolden("render_path_pillarbox_copy", pixels, width, height), "");
    EXPECT_TRUE(CRenderTargetsManager::Instance().ReleaseRenderTarget("Shot"));
}

}  // namespace
