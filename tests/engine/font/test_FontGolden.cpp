/*
 * Draws text and overlay shapes on the OpenGL test device into a 256 by 64 back buffer, then reads
 * the pixels back. WriteFonts copies DejaVu Sans from the system font folder and writes two fonts:
 * an outline font Sans at 16 pixels, and an image font Grid built from the same face by the
 * image-font tool. The first test checks that the outline text is sharp and that the image font's
 * texels land one to one on pixels. Both tests then compare the frame with a golden image. SetUp
 * must reach BeginScene before any drawing, and Read ends the scene before reading.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/FileIO.h"
#include "engine/files/Paths.h"
#include "engine/font/CD3DFont.h"
#include "engine/font/CFontManager.h"
#include "engine/font/TextScreen.h"
#include "engine/font/FontFlags.h"
#include "engine/overlay/COverlayRenderer.h"
#include "engine/platform/core/CPlatformDisk.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/texture/CTextureCache.h"
#include "engine/texture/RenderServices.h"
#include "engine/xml/enXml.h"
#include "tests/engine/font/FontTestWorld.h"
#include "tests/engine/platform/render/GoldenImage.h"
#include "tests/engine/platform/render/RenderTestDevice.h"
#include "tests/support/CTempFolder.h"
#include "tools/imagefont/ImageFontBuilder.h"

// Text and overlay on the GL device, compared with golden images. The
// screen camera is stood in for by a projection of the pixel grid (y down)
// and a view that undoes the text's mirrored world.
class FontGolden : public ::testing::Test
{
protected:
    static constexpr uint32_t kWidth = 256, kHeight = 64;

    void SetUp() override
    {
        CPlatformFolders::SetTestProgramFolder(m_folder.Path());
        m_device = MakeTestDevice(SmallBackBuffer(kWidth, kHeight));
        // Without a GL context the fixture stops here, and TearDown then skips the violation
        // check.
        ASSERT_NE(m_device, nullptr) << "no OpenGL context here";
        CRenderServices::SetDevice(m_device.get());
        // Clears any fonts made earlier, so the fonts are loaded from this test's folder.
        CFontManager::Shutdown();
        SetTextScreen(tTextScreen{});
        ScreenCamera();
        m_device->SetRenderState(RS_LIGHTING, 0);
        m_device->BeginScene();
        m_device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF203040u, 1.0f, 0);
    }

    void TearDown() override
    {
        COverlayRenderer::Instance().Clear();
        CFontManager::Shutdown();
        CTextureCache::Instance().ReleaseAll();
        if (m_device) {
            EXPECT_EQ(m_device->GetViolationCount(), 0);
        }
        CRenderServices::SetDevice(nullptr);
        m_device.reset();
        CPlatformFolders::ResetTestFolders();
    }

    void ScreenCamera()
    {
        // Maps x 0 to 256 and y 0 at the top to 64 at the bottom, so a unit is one back-buffer
        // pixel.
        m_device->SetTransform(TS_PROJECTION, MatrixOrthoOffCenterLH(0.0f, kWidth, kHeight, 0.0f, 0.0f, 1.0f));
        // Mirrors x, which undoes the text's mirrored world.
        m_device->SetTransform(TS_VIEW, MatrixScaling(-1.0f, 1.0f, 1.0f));
    }

    void Write(const std::string& relative, const std::string& bytes)
    {
        m_folder.WriteFile(relative, bytes);
        // Forgets the cached folder listings, so the next lookup sees the new file.
        CPlatformDisk::ForgetListings();
    }

    void WriteDocument(enXml& root, const std::string& relative)
    {
        // A file under Fonts is written first, so the folder exists when Save writes into it.
        Write("Fonts/placeholder", "");
        ASSERT_TRUE(root.Save(DiskPathToEnginePath(m_folder.Path() + "/" + relative)));
        CPlatformDisk::ForgetListings();
    }

    void WriteFonts()
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadWholeFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", bytes));
        Write("Fonts/DejaVuSans.ttf", std::string(bytes.begin(), bytes.end()));
        enXml list(hashstring("AllFonts"));
        for (const char* name : {"Sans", "Grid"}) {
            enXml* font = list.AddChild(hashstring("Font"));
            font->SetStringAttribute(hashstring("Name"), name);
            font->SetStringAttribute(hashstring("FileName"), std::string(name) + ".xml");
        }
        WriteDocument(list, "Fonts/AllFonts.xml");
        enXml sans(hashstring("Font"));
        sans.AddChild(hashstring("Image"))->SetStringAttribute(hashstring("FileName"), "DejaVuSans.ttf");
        sans.SetIntSubParameter(hashstring("iFontHeight"), 16);
        WriteDocument(sans, "Fonts/Sans.xml");

        // The image font as the demo makes it: DejaVu through our tool.
        std::u16string letters;
        for (char16_t c = 0x20; c < 0x7F; ++c) {
            letters.push_back(c);
        }
        std::string error;
        // The tool builds a 14-pixel image of the printable ASCII letters 0x20 to 0x7E into
        // m_image; the test keeps that image to compare pixels against later.
        ASSERT_TRUE(BuildImageFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 14, letters, 256, m_image, error));
        Write("Fonts/Grid.tga", EncodeTga(m_image));
        enXml grid(hashstring("Font"));
        grid.AddChild(hashstring("Image"))->SetStringAttribute(hashstring("FileName"), "Grid.tga");
        enXml* chars = grid.AddChild(hashstring("Letters"));
        for (const char16_t unit : letters) {
            // Each letter is written by its code unit as an ASCII attribute.
            chars->AddChild(hashstring("Char"))->SetIntAttribute(hashstring("ASCII"), unit);
        }
        WriteDocument(grid, "Fonts/Grid.xml");
    }

    std::vector<uint32_t> Read()
    {
        // The scene must end before the render target is read.
        m_device->EndScene();
        std::vector<uint32_t> pixels;
        uint32_t              width = 0, height = 0;
        EXPECT_EQ(m_device->ReadRenderTarget(pixels, width, height), STATUS_OK);
        return pixels;
    }

    CTempFolder                    m_folder;
    std::unique_ptr<CRenderDevice> m_device;
    tImageFont                     m_image;   // the image font as the tool made it
};

TEST_F(FontGolden, DejaVuLineIsSharp)
{
    WriteFonts();
    CD3DFont* const sans = CFontManager::Instance().GetFont(hashstring("Sans"));
    ASSERT_TRUE(sans->HasDevice());
    ASSERT_EQ(sans->DrawTextScaled(4, 20, 0.5f, 1, 1, "Sharp text: Hillo 1|l", 0xFFFFFFFFu, D3DFONT_FILTERED), STATUS_OK);
    CD3DFont* const grid = CFontManager::Instance().GetFont(hashstring("Grid"));
    ASSERT_TRUE(grid->HasDevice());
    ASSERT_EQ(grid->DrawTextScaled(4, 52, 0.5f, 1, 1, "Image font: AgQ 42!", 0xFFFFC040u, D3DFONT_FILTERED), STATUS_OK);
    const std::vector<uint32_t> pixels = Read();

    // Sharp: the stem of "H" (DejaVu's vertical strokes are whole pixels at
    // this size) has a column of full white with no grey fringe beside it.
    int fullColumns = 0;
    for (uint32_t x = 0; x < kWidth; ++x) {
        int full = 0;
        // In rows 6 to 20 of the first line, a column with 10 or more fully white pixels counts as
        // a full stroke.
        for (uint32_t y = 6; y < 21; ++y) {
            full += (pixels[y * kWidth + x] & 0xFFFFFFu) == 0xFFFFFFu ? 1 : 0;
        }
        fullColumns += full >= 10 ? 1 : 0;
    }
    EXPECT_GE(fullColumns, 6);
    // The image font's texels land one to one on pixels: the first glyph
    // ("I" at x = 4, baseline 52) shows its image's coverage unblurred,
    // although it is drawn with linear filtering.
    const tFontGlyph& glyph = grid->GetGlyph(u'I');
    const float       w = static_cast<float>(m_image.iWidth), h = static_cast<float>(m_image.iHeight);
    // Texture coordinates sit half a texel inside the cell, so subtracting 0.5 texel finds the
    // first texel; 0.01 guards the cast against rounding down.
    const int         texelX = static_cast<int>(glyph.fLeft * w - 0.5f + 0.01f);
    const int         texelY = static_cast<int>(glyph.fTop * h - 0.5f + 0.01f);
    const int         cellW = static_cast<int>((glyph.fRight - glyph.fLeft) * w + 0.01f);
    const int         cellH = static_cast<int>((glyph.fBottom - glyph.fTop) * h + 0.01f);
    // The glyph's top row lies at the baseline 52 minus its rows above the baseline.
    const int         top = 52 - static_cast<int>((glyph.fBottom - glyph.fTop - glyph.fDescent) * h + 0.01f);
    int               worst = 0;
    for (int j = 0; j < cellH; ++j) {
        for (int i = 0; i < cellW; ++i) {
            const uint32_t alpha = m_image.pixels[(texelY + j) * m_image.iWidth + texelX + i] >> 24;
            // The clear colour's red is 0x20 and the text's is 0xFF, so a texel of alpha a should
            // show 0x20 + 0xDF * a / 255 in red. Full alpha gives 0xFF.
            const int      want = 0x20 + static_cast<int>((0xFF - 0x20) * alpha / 255);
            const int      seen = static_cast<int>((pixels[(top + j) * kWidth + 4 + i] >> 16) & 0xFF);
            worst = std::max(worst, std::abs(seen - want));
        }
    }
    // A blurred glyph would differ by more than this in some pixel.
    EXPECT_LE(worst, 8);
    const std::string problem = CompareWithGolden("font_dejavu_line", pixels, kWidth, kHeight);
    EXPECT_EQ(problem, "");
}

TEST_F(FontGolden, OverlayShapesAndTexts)
{
    WriteFonts();
    COverlayRenderer& overlay = COverlayRenderer::Instance();
    // The second hook sets the pixel camera again for the overlay's drawing.
    overlay.SetCameraHooks([] {}, [this] { ScreenCamera(); });
    overlay.m_transform = IdentityMatrix;
    overlay.m_color = 0xC0208020u;
    overlay.AddFilledRect(8, 8, 60, 40);
    overlay.m_color = 0xFFFFFF00u;
    overlay.AddRect(8.5f, 8.5f, 60.5f, 40.5f);
    overlay.m_color = 0xFFFF4040u;
    overlay.AddCircle(CVector2(100, 32), 20, 24, false, true, false);
    overlay.m_color = 0xFF40C0FFu;
    overlay.AddCircle(CVector2(160, 32), 12, 16, false, false, true);
    overlay.m_color = 0xFFFFFFFFu;
    overlay.AddText(190, 40, 1, 1, "Zone", "Sans", 0);
    overlay.Render(*m_device);
    // The hooks capture this fixture, so they are removed before the test ends.
    overlay.SetCameraHooks(nullptr, nullptr);
    const std::vector<uint32_t> pixels = Read();
    const std::string problem = CompareWithGolden("overlay_shapes_texts", pixels, kWidth, kHeight);
    EXPECT_EQ(problem, "");
}
