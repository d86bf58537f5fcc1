#include <gtest/gtest.h>

#include "engine/broker/CBroker.h"
#include "engine/files/Paths.h"
#include "engine/model/CModel.h"
#include "engine/model/CXModelManager.h"
#include "engine/platform/core/CPlatformDisk.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/render/CCameraManager.h"
#include "engine/render/CDeferralRenderer.h"
#include "engine/render/CDynamicLightsManager.h"
#include "engine/render/CRenderTargetsManager.h"
#include "engine/texture/CTexture.h"
#include "engine/texture/CTextureCache.h"
#include "engine/texture/RenderServices.h"
#include "engine/xml/enXml.h"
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
    // A model from a "Model" description with these keys.
    CModel* Described(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keys)
    {
        enXml root{hashstring("Model")};
        for (const auto& key : keys) {
            root.SetStringSubParameter(hashstring(key.first), key.second);
        }
        const std::string file = GetModuleDirectory() + "Models\\" + name + ".xml";
        EXPECT_TRUE(root.Save(file));
        CPlatformDisk::ForgetListings();
        auto model = std::make_unique<CModel>();
        if (!model->Create(file, false)) {
            return nullptr;
        }
        m_models.push_back(std::move(model));
        return m_models.back().get();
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

// The world camera looking down on a strip of ground lit by two timed
// lights, one fading in; the strip is batched. Lighting is per vertex, so
// the strip has a vertex pair every unit.
TEST_F(RenderPathGl, DynamicLightsOnTheWorldCamerasGround)
{
    Open(128, 96, tCameraScreen{128, 96, 128, 96, true, false});
    // Lit only by the dynamic lights, whose light adds to a dark texture.
    m_folder.WriteFile("Models/dark.tga", MakeTga(4, 4, 0xFF202020u));
    m_folder.WriteFile("Models/Ground.x", XFile(XFrame("F", XMesh("Ground", 30, -15, -0.5f, {"dark.tga"}))));
    CPlatformDisk::ForgetListings();
    auto ground = std::make_unique<CModel>();
    ground->bDeferrable = true;
    ground->bEnableDynamicLighting = true;
    ground->eCullMode = CULL_NONE;
    ASSERT_TRUE(ground->CreateFromXFile("Models\\Ground.x"));
    CDynamicLightsManager& lights = CDynamicLightsManager::Instance();
    lights.Clear();
    lights.AddLight(CVector3(-6, 0, 1), tColorValue{1, 0, 0, 1}, 6, 0, 10, 0);
    lights.AddLight(CVector3(6, 0, 1), tColorValue{0, 0, 1, 1}, 6, 10, 10, 0);
    for (int tick = 0; tick < 5; ++tick) {
        lights.Tick();   // the blue light is half way in
    }
    m_device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(m_device->BeginScene(), STATUS_OK);
    CCameraManager::Instance().SetViewTransform(*m_device, true);
    // Turned over so that its normals point up, at the lights and the camera.
    ground->Render(m_device.get(), MatrixScaling(1, 4, 1) * MatrixRotationX(kPi));
    CDeferralRenderer::Instance().Flush();
    m_device->EndScene();
    lights.Clear();
    EXPECT_TRUE(ground->bDeferrable);

    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> pixels = Read(width, height);
    ASSERT_EQ(width, 128u);
    uint32_t reddest = 0, bluest = 0;
    int      redX = 0, blueX = 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[y * width + x];
            if (((p >> 16) & 0xFF) > reddest) {
                reddest = (p >> 16) & 0xFF;
                redX = static_cast<int>(x);
            }
            if ((p & 0xFF) > bluest) {
                bluest = p & 0xFF;
                blueX = static_cast<int>(x);
            }
        }
    }
    // Light and ground are mirrored alike, so each light sits over the
    // ground at its own world x (world -x is the picture's right); the
    // fading blue light adds half of what the red one adds to the texture.
    EXPECT_GT(redX, 64);
    EXPECT_LT(blueX, 64);
    EXPECT_GT(reddest, 0x70u);
    EXPECT_NEAR(static_cast<int>(bluest) - 0x20, (static_cast<int>(reddest) - 0x20) / 2, 8);
    EXPECT_EQ(CompareWithGolden("dynamic_lights_world", pixels, width, height), "");
}

// The game's shaders as they look: a shadow fading with its model, a
// self-illumination driven by the broker, the sea merged from two meshes
// (seen by the world camera), and the screen-shot shader's copy.
TEST_F(RenderPathGl, GameShaders)
{
    Open(128, 96, tCameraScreen{128, 96, 128, 96, true, false});
    m_folder.WriteFile("Models/grey.tga", MakeTga(4, 4, 0xFF808080u));
    m_folder.WriteFile("Models/sea.tga", MakeTga(4, 4, 0xFF2050C0u));
    m_folder.WriteFile("Models/foam.tga", MakeTga(4, 4, 0x80FFFFFFu));
    m_folder.WriteFile("Models/Sea.x", XFile(XFrame("F", XMesh("Sea", 2, -1, -0.5f, {"sea.tga"}))));
    m_folder.WriteFile("Models/Foam.x", XFile(XFrame("F", XMesh("Foam", 2, 0, 0, {"foam.tga"}))));
    CPlatformDisk::ForgetListings();
    ASSERT_TRUE(CBroker::Instance().SetDwordSubParameter("Demo\\Glow", 0x00FF0000u));

    CModel* back = Square(0xFFFFFFFFu, true);
    CModel* shadow = Described("Shadow", {{"FileName", "Quad.x"}, {"bUseAlpha", "true"},
                                         {"sCustomShader", "gaShadowShader(80000000)"}});
    // A file of its own: a custom texture reaches every sharer of a cached file.
    m_folder.WriteFile("Models/Glow.x", XFile(XFrame("F", XMesh("Glow", 1, 0, 0, {"white.tga"}))));
    CPlatformDisk::ForgetListings();
    CModel* glow = Described("Glow", {{"FileName", "Glow.x"}, {"sCustomTexture", "grey.tga"},
                                     {"dwTextureFactor", "FF000000"},
                                     {"sCustomShader", "gaSelfIllumShader(00000000,Demo\\Glow,00FF0000)"}});
    CModel* sea = Described("Sea", {{"bUseCustomMesh", "true"}, {"sCustomMeshClass", "CCustomD3DMesh2UVs"},
                                   {"bUseAlpha", "true"}, {"bZBufferEnable", "false"},
                                   {"sCustomShader", "gaFrontendSeaShader(Sea.x,Foam.x)"}});
    CModel* shot = Described("Shot", {{"FileName", "Quad.x"}, {"sCustomShader", "gaScreenShotShader(Shot)"}});
    CModel* copy = Square(0xFFFFFFFFu, false);
    ASSERT_TRUE(shadow && glow && sea && shot);
    for (CModel* m : {shadow, glow, shot}) {
        m->b2D = true;
        m->bZBufferEnable = false;
        m->eCullMode = CULL_NONE;
        m->DeleteStateBlocks();
    }
    sea->eCullMode = CULL_NONE;
    sea->DeleteStateBlocks();
    shadow->SetAlpha(128);
    CRenderTarget* target = CRenderTargetsManager::Instance().CreateRenderTarget("Shot", true, 0, 0, 0);
    ASSERT_NE(target, nullptr);

    m_device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(m_device->BeginScene(), STATUS_OK);
    CCameraManager::Instance().ApplyScreenCamera(*m_device, true);
    back->Render(m_device.get(), At(0, 0, 512));
    shadow->Render(m_device.get(), At(128, 128, 256));
    glow->Render(m_device.get(), At(640, 64, 256));
    sea->Render(m_device.get(), MatrixScaling(4, 4, 4) * MatrixTranslation(0, 0, 2));
    shot->Render(m_device.get(), At(1000, 1000, 1));   // off screen: only its copy matters
    ASSERT_TRUE(copy->SetTexture(target->GetTexture()));
    copy->Render(m_device.get(), At(640, 448, 320));
    CDeferralRenderer::Instance().Flush();
    m_device->EndScene();

    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> pixels = Read(width, height);
    ASSERT_EQ(width, 128u);
    // The shadow: black at a quarter of full strength over white.
    EXPECT_NEAR(static_cast<int>(pixels[24 * width + 24] & 0xFF), 0xBF, 3);
    // Self-illumination: grey + grey x red from the broker.
    EXPECT_EQ(pixels[12 * width + 96] & 0xFFFFFF, 0xFF8080u);
    // Somewhere along the sea's band the sea texture shows through the foam's alpha.
    bool seaSeen = false;
    for (uint32_t y = 60; y < height; ++y) {
        const uint32_t p = pixels[y * width + 60];
        seaSeen = seaSeen || ((p & 0xFF) > 0x40 && ((p >> 16) & 0xFF) < 0x30);
    }
    EXPECT_TRUE(seaSeen);
    EXPECT_EQ(CompareWithGolden("game_shaders", pixels, width, height), "");
    EXPECT_TRUE(CRenderTargetsManager::Instance().ReleaseRenderTarget("Shot"));
}

}  // namespace
