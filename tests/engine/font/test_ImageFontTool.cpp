/*
 * Tests the image-font tool together with the engine. BuildImageFont renders letters from a TTF
 * into a grid image, EncodeTga saves it under Fonts, and a description that lists the letters by #
 * codes makes the engine cut one glyph per cell. Other tests check what the builder refuses, and
 * that the demo fonts built into the program folder draw text without warnings.
 */
#include "engine/font/CD3DFont.h"
#include "engine/font/CFontManager.h"
#include "tests/engine/font/FontTestWorld.h"
#include "tools/imagefont/ImageFontBuilder.h"
#include "engine/platform/core/CPlatformFolders.h"

using ImageFontTool = FontTestWorld;

// What the tool makes, the engine reads back: one glyph per letter, in
// cells of the font's line height, the baseline where the tool put it.
TEST_F(ImageFontTool, EngineReadsTheGeneratedGridBack)
{
    // 0x21 to 0x7E is printable ASCII without the space, so "a b" below cannot render.
    std::u16string letters;
    for (char16_t c = 0x21; c < 0x7F; ++c) {
        letters.push_back(c);
    }
    tImageFont  image;
    std::string error;
    ASSERT_TRUE(BuildImageFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16, letters, 128, image, error))
        << error;
    // Ninety-four glyphs at height 16 cannot fit one 128-pixel row, so the image must wrap into
    // bands.
    EXPECT_GT(image.iHeight, static_cast<uint32_t>(2 * image.iCellHeight));   // several bands
    Write("Fonts/Dejavu16.tga", EncodeTga(image));
    std::vector<std::string> codes;
    for (const char16_t unit : letters) {
        // Each letter is given as "#" and its decimal code, for example "#65" for 'A'.
        codes.push_back("#" + std::to_string(static_cast<int>(unit)));
    }
    WriteFontList({{"Image", "Image.xml"}});
    WriteDescription("Image.xml", "Dejavu16.tga", {}, codes);
    CD3DFont* const font = CFontManager::Instance().GetFont(hashstring("Image"));
    ASSERT_TRUE(font->HasDevice());
    EXPECT_FALSE(m_log.Contains("Warning. "));
    EXPECT_EQ(font->GetHeight(), image.iCellHeight);
    EXPECT_TRUE(font->CanRenderText("Hello,World!{[(|)]}~"));
    EXPECT_FALSE(font->CanRenderText("a b"));   // no space in the list
    const float h = static_cast<float>(image.iHeight);
    // The same descent for 'A' and 'g' shows one baseline in every cell, and g's tail below it
    // must be at least 3 pixels.
    EXPECT_FLOAT_EQ(font->GetGlyph(u'A').fDescent * h, font->GetGlyph(u'g').fDescent * h);
    EXPECT_GE(font->GetGlyph(u'g').fDescent * h, 3.0f);
    // A glyph box's height in pixels equals the cell height.
    EXPECT_FLOAT_EQ((font->GetGlyph(u'A').fBottom - font->GetGlyph(u'A').fTop) * h,
                    static_cast<float>(image.iCellHeight));
}

TEST(ImageFontBuilder, RefusesWhatItCannotMake)
{
    tImageFont  image;
    std::string error;
    // The refusals are a missing file, a size of 100000, and a 200-pixel W in a 64-wide image;
    // only the last message is checked.
    EXPECT_FALSE(BuildImageFont("/nonexistent.ttf", 16, u"A", 128, image, error));
    EXPECT_FALSE(BuildImageFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 100000, u"A", 128, image, error));
    EXPECT_FALSE(BuildImageFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 200, u"W", 64, image, error));
    EXPECT_EQ(error, "a glyph is wider than the image");
}

// The demo's fonts as the build makes them in the program folder.
class DemoFonts : public FontTestWorld
{
};

TEST_F(DemoFonts, EveryListedFontDrawsText)
{
    // The program folder is set to the build's bin directory, where the build puts the demo's
    // fonts.
    CPlatformFolders::SetTestProgramFolder(std::string(OSTREL_BINARY_DIR) + "/bin");
    for (const char* name : {"Sans", "SansSmall", "Image"}) {
        SCOPED_TRACE(name);
        CD3DFont* const font = CFontManager::Instance().GetFont(hashstring(name));
        ASSERT_TRUE(font->HasDevice());
        EXPECT_TRUE(font->CanRenderText("Hello, World! 0123 (Ostrel)"));
        EXPECT_GT(font->MeasureTextScaled("Hello", 1, 1).x, 20.0f);
        EXPECT_EQ(font->DrawTextScaled(10, 40, 0, 1, 1, "Hello", 0xFFFFFFFFu, 0), STATUS_OK);
    }
    EXPECT_EQ(m_log.Count("Warning"), 0);
}
