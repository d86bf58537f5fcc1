#include <gtest/gtest.h>

#include "engine/model/CXModelManager.h"
#include "engine/platform/core/CPlatformDisk.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/texture/CTextureCache.h"
#include "engine/texture/RenderServices.h"
#include "tests/engine/model/XText.h"
#include "tests/engine/platform/render/GoldenImage.h"
#include "tests/engine/platform/render/RenderTestDevice.h"
#include "tests/engine/texture/ResourceTestWorld.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/TestImages.h"

// A textured .x model through the X-model cache and the texture cache, drawn
// on the GL device as the game draws it: the file mirrors x, the view mirrors
// it back.
namespace {

constexpr uint32_t kSize = 64;

// A 4 x 4 image of four coloured quadrants, top row first.
std::string QuadrantTga()
{
    const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};   // TL, TR, BL, BR
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            pixels.push_back(colours[(y / 2) * 2 + x / 2]);
        }
    }
    return MakeTgaPixels(4, 4, pixels);
}

class ModelGl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_device = MakeTestDevice(SmallBackBuffer(kSize, kSize));
        ASSERT_NE(m_device, nullptr) << "no OpenGL context here";
        CPlatformFolders::SetTestProgramFolder(m_folder.Path());
        CRenderServices::SetDevice(m_device.get());
    }
    void TearDown() override
    {
        CXModelManager::DestroyInstance();
        CTextureCache::Instance().ReleaseAll();
        CRenderServices::SetDevice(nullptr);
        CPlatformFolders::ResetTestFolders();
        if (m_device) {
            EXPECT_EQ(m_device->GetViolationCount(), 0);
        }
    }

    CTempFolder                    m_folder;
    std::unique_ptr<CRenderDevice> m_device;
};

TEST_F(ModelGl, TexturedModelFromTheCache)
{
    // A textured unit quad at the root, and an untextured one in a frame
    // moved up and to the right (in the file's own x) and nearer the camera.
    m_folder.WriteFile("Models/Sign/quadrants.tga", QuadrantTga());
    m_folder.WriteFile("Models/Sign/sign.x",
                       XFile(XMesh("Board", 1, -0.5f, -0.5f, {"quadrants.tga"}) + "\n" +
                             XFrameMoved("Tag", 0.25f, 0.25f, -1.0f, XMesh("TagMesh", 1, 0, 0, {""}))));
    CPlatformDisk::ForgetListings();
    CD3DFile* const file = CXModelManager::Instance().GetModelByFileName("Models\\Sign\\sign.x", true);
    ASSERT_NE(file, nullptr);

    m_device->SetTransform(TS_PROJECTION, MatrixOrthoOffCenterLH(-2.0f, 2.0f, -2.0f, 2.0f, 0.0f, 10.0f));
    m_device->SetTransform(TS_VIEW, MatrixScaling(-1.0f, 1.0f, 1.0f) * MatrixTranslation(0.0f, 0.0f, 5.0f));
    m_device->SetRenderState(RS_LIGHTING, 0);
    m_device->SetTextureStageState(0, TSS_MINFILTER, TEXF_POINT);
    m_device->SetTextureStageState(0, TSS_MAGFILTER, TEXF_POINT);
    m_device->SetTextureStageState(0, TSS_MIPFILTER, TEXF_NONE);
    m_device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF202020, 1.0f, 0);
    ASSERT_EQ(m_device->BeginScene(), STATUS_OK);
    file->Render(*m_device, MatrixScaling(1.5f, 1.5f, 1.0f));
    m_device->EndScene();

    std::vector<uint32_t> pixels;
    uint32_t              width = 0, height = 0;
    ASSERT_EQ(m_device->ReadRenderTarget(pixels, width, height), STATUS_OK);
    // The quadrants as the image has them (red at the top left, blue below
    // it); the tag covers the board's upper right corner.
    EXPECT_EQ(pixels[24 * width + 24] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[40 * width + 24] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(pixels[24 * width + 42] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(CompareWithGolden("textured_x_model", pixels, width, height), "");
}

}  // namespace
