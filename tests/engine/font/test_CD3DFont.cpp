/*
 * Checks the font class against fonts written into a temporary program folder and fetched from the
 * font manager by hashed name, on the null device. The image-font tests build a grid of three
 * cells and check the glyph texture coordinates, line layout by flags, pixel snapping, measuring,
 * batching, wrapping and device reset. They read the drawn vertices back from the font's last
 * batch. The outline-font tests load DejaVu Sans and cover rasterising glyphs on first use,
 * reading the glyph transform, and packing glyphs into textures on a device with a small texture
 * limit. A test that writes a new description calls CFontManager::Shutdown first, so the next
 * GetFont loads that description.
 */
#include <algorithm>
#include <cmath>

#include "engine/font/CD3DFont.h"
#include "engine/font/CFontManager.h"
#include "engine/font/FontFlags.h"
#include "engine/font/TextScreen.h"
#include "engine/font/TextWrap.h"
#include "engine/texture/RenderServices.h"
#include "tests/engine/font/FontTestWorld.h"
#include "engine/base/Utf.h"
#include "engine/xml/enXml.h"

namespace {

// Frame colour between the grid cells; passed as the baseline colour it means the grid has no
// baseline row.
constexpr uint32_t kMarker = 0xFFFF00FFu;
// Colour that marks the baseline row inside each cell.
constexpr uint32_t kBaseline = 0xFF00FF00u;

}  // namespace

// An image font of three cells 3, 5 and 2 texels wide and 6 tall, baseline
// in their fifth row, letters A, B, C; 1 pixel spacing, 2 pixels between
// lines.
class ImageFont : public FontTestWorld
{
protected:
    // Letters map to the cells in order, and the baseline sits in row 4 of the 6 rows, so one row
    // lies below it. The defaults give 1 pixel of spacing and 2 pixels between lines.
    CD3DFont* Make(const std::vector<std::string>& letters = {"A", "B", "C"},
                   const std::vector<std::pair<std::string, std::string>>& values = {{"iSpacing", "1"},
                                                                                      {"fLineSpacing", "2"}},
                   uint32_t baselineColor = kBaseline)
    {
        Write("Fonts/Grid.tga", MakeGridTga({3, 5, 2}, 6, 4, kMarker, baselineColor));
        WriteFontList({{"Grid", "Grid.xml"}});
        WriteDescription("Grid.xml", "Grid.tga", values, letters);
        return CFontManager::Instance().GetFont(hashstring("Grid"));
    }

    // Draws and returns the quads' top-left corners (vertex 1 of each).
    std::vector<CVector2> Corners(CD3DFont& font, float x, float y, const char* text, uint32_t flags,
                                  uint32_t quads)
    {
        // Clearing the log first means ReadBatch and DrawCounts see only this draw.
        m_device->ClearCallLog();
        EXPECT_EQ(font.DrawTextScaled(x, y, 0.5f, 1, 1, text, 0xFF112233u, flags), STATUS_OK);
        std::vector<CVector2> corners;
        for (uint32_t q = 0; q < quads; ++q) {
            // Each quad is 6 vertices, and vertex 1 is its top-left corner, so quad q's corner
            // sits at index q * 6 + 1 of a batch of quads * 2 triangles.
            const auto batch = ReadBatch(font, quads * 2);
            corners.emplace_back(batch[q * 6 + 1].x, batch[q * 6 + 1].y);
        }
        return corners;
    }
};

TEST_F(ImageFont, FindsTheCellsOfTheGrid)
{
    CD3DFont* const font = Make();
    ASSERT_TRUE(font->HasDevice());
    EXPECT_FALSE(font->IsOutline());
    EXPECT_EQ(font->GetHeight(), 6);
    const struct
    {
        char16_t unit;
        float    start, width;
    } cells[] = {{u'A', 0, 3}, {u'B', 4, 5}, {u'C', 10, 2}};
    for (const auto& cell : cells) {
        const tFontGlyph& glyph = font->GetGlyph(cell.unit);
        EXPECT_EQ(glyph.iTexture, 0);
        // The grid is 14 texels wide (3 + 5 + 2 cells, plus 4 frame columns) and 8 tall (6 plus
        // 2). Each cell begins one texel past its frame, plus half a texel. For B: left (4 + 1.5)
        // / 14, right (4 + 5 + 1.5) / 14.
        EXPECT_FLOAT_EQ(glyph.fLeft, (cell.start + 1.5f) / 14.0f);
        EXPECT_FLOAT_EQ(glyph.fRight, (cell.start + cell.width + 1.5f) / 14.0f);
        EXPECT_FLOAT_EQ(glyph.fTop, 1.5f / 8.0f);
        EXPECT_FLOAT_EQ(glyph.fBottom, 7.5f / 8.0f);
        // The one row under the baseline row is a descent of 1 texel of 8.
        EXPECT_FLOAT_EQ(glyph.fDescent, 1.0f / 8.0f);
    }
    // A letter with no cell reads as texture -1, the mark of a missing glyph.
    EXPECT_EQ(font->GetGlyph(u'D').iTexture, -1);
    EXPECT_TRUE(m_log.Contains("Load font: "));
}

TEST_F(ImageFont, WithoutABaselineMarkerNoGlyphDescends)
{
    // Empty values drop the spacing, and kMarker as the baseline colour leaves every cell without
    // a baseline.
    CD3DFont* const font = Make({"A", "B", "C"}, {}, kMarker);
    for (const char16_t unit : {u'A', u'B', u'C'}) {
        EXPECT_EQ(font->GetGlyph(unit).fDescent, 0.0f);
    }
}

TEST_F(ImageFont, MoreOrFewerLettersThanCellsWarnAndKeepWhatMatched)
{
    // Four letters for three cells logs the warning once and still keeps A to C.
    CD3DFont* font = Make({"A", "B", "C", "D"});
    EXPECT_EQ(m_log.Count("smaller than number of chars"), 1);
    EXPECT_EQ(font->GetGlyph(u'C').iTexture, 0);
    CFontManager::Shutdown();
    m_log.Clear();
    // Two letters leave the third cell unnamed, so C stays missing.
    font = Make({"A", "B"});
    EXPECT_EQ(m_log.Count("larger than number of chars"), 1);
    EXPECT_EQ(font->GetGlyph(u'B').iTexture, 0);
    EXPECT_EQ(font->GetGlyph(u'C').iTexture, -1);
}

TEST_F(ImageFont, BadLettersFailTheWholeFont)
{
    const struct
    {
        const char*              name;
        std::vector<std::string> letters;
        const char*              message;
    } cases[] = {
        {"ASCII past 65535", {"A", "#65536", "C"}, "wrong \"ASCII\" attribute 65536"},
        {"negative ASCII", {"A", "#-1", "C"}, "wrong \"ASCII\" attribute -1"},
        {"two characters", {"A", "BC", "C"}, "wrong \"Char\" attribute BC"},
        {"neither attribute", {"A", "<none>", "C"}, "neither \"ASCII\" nor \"Char\""},
        {"a surrogate pair", {"A", "\xF0\x9F\x98\x80", "C"}, "wrong \"Char\" attribute"},
    };
    // Each bad letter makes the whole font fail to load, with HasDevice false, and logs its own
    // message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFontManager::Shutdown();
        m_log.Clear();
        CD3DFont* const font = Make(c.letters);
        EXPECT_FALSE(font->HasDevice());
        EXPECT_TRUE(m_log.Contains(c.message));
    }
    CFontManager::Shutdown();
    // Letters starting with "#" are given by number; 65 and 66 are A and B.
    CD3DFont* const font = Make({"#65", "#66", "#0x43"});
    EXPECT_EQ(font->GetGlyph(u'A').iTexture, 0);
    EXPECT_EQ(font->GetGlyph(u'B').iTexture, 0);
    EXPECT_EQ(font->GetGlyph(u'\0').iTexture, 0);   // "0x43" reads as 0
}

TEST_F(ImageFont, DescriptionChoosesTheSourceByExtension)
{
    // Caps shows that the extension check ignores case. Double shows that only the last extension
    // counts, so ".ttf.png" is loaded as an image. NoImage has no Image entry at all.
    WriteFontList({{"Caps", "Caps.xml"}, {"Double", "Double.xml"}, {"NoImage", "NoImage.xml"}});
    CopyDejaVu();
    WriteDescription("Caps.xml", "DEJAVUSANS.TTF", {{"iFontHeight", "12"}});
    // An empty file, so the image load fails and logs its message.
    Write("Fonts/Grid.ttf.png", "");
    WriteDescription("Double.xml", "Grid.ttf.png", {}, {"A"});
    {
        // A description root with no children, so no image file name can be found.
        enXml root(hashstring("Font"));
        ASSERT_TRUE(root.Save(EnginePath("Fonts\\NoImage.xml")));
    }
    EXPECT_TRUE(CFontManager::Instance().GetFont(hashstring("Caps"))->IsOutline());
    EXPECT_FALSE(CFontManager::Instance().GetFont(hashstring("Double"))->HasDevice());
    EXPECT_TRUE(m_log.Contains("Couldn't load image for font file Double.xml."));
    EXPECT_FALSE(CFontManager::Instance().GetFont(hashstring("NoImage"))->HasDevice());
    EXPECT_TRUE(m_log.Contains("Can't resolve image file name by font file NoImage.xml."));
}

TEST_F(ImageFont, LaysOutLinesByTheFlags)
{
    // Lines are 6 + 2 = 8 apart. Bottom alignment puts the last line's baseline at y = 100, so its
    // top is 95. Top alignment moves the first baseline to 106 (top 101). Centring puts it at 103
    // (top 98). "AB" is 10 wide (3 + 1 + 5 + 1), so centring starts it at 95 and right alignment
    // at 90. B always follows A by 4.
    CD3DFont* const font = Make();
    // Quad tops are baseline - (6 - 1) for these glyphs (descent 1).
    const struct
    {
        const char* name;
        const char* text;
        uint32_t    flags;
        uint32_t    quads;
        std::vector<CVector2> corners;
    } cases[] = {
        {"bottom left, three lines", "A\nB\nC", 0, 3, {{100, 79}, {100, 87}, {100, 95}}},
        {"top", "A\nB", D3DFONT_ALIGN_TOP, 2, {{100, 101}, {100, 109}}},
        {"centred y", "A", D3DFONT_CENTERED_Y, 1, {{100, 98}}},
        {"centred y wins over top", "A", D3DFONT_CENTERED_Y | D3DFONT_ALIGN_TOP, 1, {{100, 98}}},
        {"trailing break counts", "A\n", 0, 1, {{100, 87}}},
        {"centred x (spacing counts)", "AB", D3DFONT_CENTERED_X, 2, {{95, 95}, {99, 95}}},
        {"right", "AB", D3DFONT_ALIGN_RIGHT, 2, {{90, 95}, {94, 95}}},
        {"centred x wins over right", "AB", D3DFONT_CENTERED_X | D3DFONT_ALIGN_RIGHT, 2, {{95, 95}, {99, 95}}},
        {"missing glyphs add nothing", "AZB", 0, 2, {{100, 95}, {104, 95}}},
    };
    // All cases draw with the same font, so the Z in the last case has not been drawn before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CVector2> corners = Corners(*font, 100, 100, c.text, c.flags, c.quads);
        ASSERT_EQ(corners.size(), c.corners.size());
        for (size_t i = 0; i < corners.size(); ++i) {
            EXPECT_FLOAT_EQ(corners[i].x, c.corners[i].x) << i;
            EXPECT_FLOAT_EQ(corners[i].y, c.corners[i].y) << i;
        }
    }
}

TEST_F(ImageFont, QuadsCarryTheGlyphAndTheCall)
{
    CD3DFont* const font = Make();
    m_device->ClearCallLog();
    ASSERT_EQ(font->DrawTextScaled(10, 20, 0.25f, 2, 3, "B", 0x80FF0000u, 0), STATUS_OK);
    const auto v = ReadBatch(*font, 2);
    const tFontGlyph& b = font->GetGlyph(u'B');
    // bottom-left, top-left, bottom-right, top-right, bottom-right, top-left
    const float left = 10, right = 10 + 5 * 2, top = 20 - 5 * 3, bottom = 20 + 1 * 3;
    const float expect[6][4] = {{left, bottom, b.fLeft, b.fBottom}, {left, top, b.fLeft, b.fTop},
                                {right, bottom, b.fRight, b.fBottom}, {right, top, b.fRight, b.fTop},
                                {right, bottom, b.fRight, b.fBottom}, {left, top, b.fLeft, b.fTop}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(v[i].x, expect[i][0]);
        EXPECT_FLOAT_EQ(v[i].y, expect[i][1]);
        EXPECT_FLOAT_EQ(v[i].u, expect[i][2]);
        EXPECT_FLOAT_EQ(v[i].v, expect[i][3]);
        // Depth and colour come straight from the call, alpha included.
        EXPECT_EQ(v[i].z, 0.25f);
        EXPECT_EQ(v[i].color, 0x80FF0000u);
    }
    // One glyph is one draw of two triangles.
    EXPECT_EQ(DrawCounts(), std::vector<uint32_t>{2});
}

TEST_F(ImageFont, SnapsToBackBufferPixelsUnlessMisaligned)
{
    CD3DFont* const font = Make();
    // With 1.25 pixels per unit, 10.3 is 12.875 pixels. That rounds to 13, and 13 / 1.25 gives
    // 10.4.
    SetTextScreen(tTextScreen{1.25f, 1.0f, false});
    EXPECT_FLOAT_EQ(Corners(*font, 10.3f, 100, "A", 0, 1)[0].x, 10.4f);
    EXPECT_FLOAT_EQ(Corners(*font, 10.3f, 100, "A", D3DFONT_PIXELMISALIGNED, 1)[0].x, 10.3f);
    // Glyphs within a row: 10.4 + 4 = 14.4 lands on 14.4 (18 pixels), but
    // 10.4 + 4 * 0.3 does not.
    SetTextScreen(tTextScreen{1.0f, 1.0f, false});
    m_device->ClearCallLog();
    font->DrawTextScaled(10.3f, 100, 0, 0.3f, 1, "AB", 0xFFFFFFFF, D3DFONT_PIXELMISALIGNED_ROW);
    const auto row = ReadBatch(*font, 4);
    // Only the row's start is snapped: 10.3 rounds to 10, and B then follows at A's advance of 4
    // times 0.3.
    EXPECT_FLOAT_EQ(row[1].x, 10.0f);
    EXPECT_FLOAT_EQ(row[7].x, 10.0f + 4 * 0.3f);
    font->DrawTextScaled(10.3f, 100, 0, 0.3f, 1, "AB", 0xFFFFFFFF, 0);
    const auto snapped = ReadBatch(*font, 4);
    // Without the flag, B's corner is snapped as well: 11.2 becomes 11.
    EXPECT_FLOAT_EQ(snapped[7].x, 11.0f);
}

// On a short window the glyph's top edge lies on a back-buffer pixel too, so
// its first row is sampled (the top bar of an F stays), and misaligned text
// keeps the exact edge.
TEST_F(ImageFont, GlyphTopsLieOnBackBufferPixelsOnAShortScreen)
{
    CD3DFont* const font = Make();
    // With 500 / 768 pixels per unit, most y values fall between pixels, so the check shows the
    // top was snapped.
    const float     scaleY = 500.0f / 768.0f;
    SetTextScreen(tTextScreen{1.0f, scaleY, true});
    for (const float y : {100.0f, 333.3f, 541.0f}) {
        SCOPED_TRACE(y);
        const std::vector<CVector2> snapped = Corners(*font, 10, y, "A", 0, 1);
        const float                 pixels  = snapped[0].y * scaleY;
        EXPECT_NEAR(pixels, std::round(pixels), 1e-3f);
        const std::vector<CVector2> exact = Corners(*font, 10, y, "A", D3DFONT_PIXELMISALIGNED, 1);
        // A misaligned top stays at the baseline minus the 5 rows above it.
        EXPECT_FLOAT_EQ(exact[0].y, y - 5.0f);
    }
    SetTextScreen(tTextScreen{1.0f, 1.0f, false});
}

TEST_F(ImageFont, MissingGlyphWarnsOnceThenAdvancesBySpacing)
{
    CD3DFont* const font = Make();
    // Rendering fails if any glyph is missing; line breaks and empty text need no glyph.
    EXPECT_FALSE(font->CanRenderText("AZ"));
    EXPECT_TRUE(font->CanRenderText("AB\nC"));
    EXPECT_TRUE(font->CanRenderText(""));
    m_log.Clear();
    font->DrawTextScaled(0, 0, 0, 1, 1, "Z", 0xFFFFFFFF, 0);
    font->DrawTextScaled(0, 0, 0, 1, 1, "ZZ", 0xFFFFFFFF, 0);
    // Three Z's over two draws log the warning only once.
    EXPECT_EQ(m_log.Count("Trying to render unknown character glyph (Z)."), 1);
    // Now an empty quad that advances by the spacing only.
    const std::vector<CVector2> corners = Corners(*font, 100, 100, "ZA", 0, 2);
    // After the warning, Z advances A by the 1 pixel of spacing alone.
    EXPECT_FLOAT_EQ(corners[1].x, 101.0f);
}

TEST_F(ImageFont, MeasuresTheWidestLineAndEveryLine)
{
    // Width is the widest line with each glyph's spacing included; height is the lines plus the 2
    // between them. "C\n" is (2 + 1) * 2 = 6 wide and two lines tall: (6 + 2 + 6) * 0.5 = 7.
    CD3DFont* const font = Make();
    const struct
    {
        const char* text;
        float       xs, ys, width, height;
    } cases[] = {
        {"", 1, 1, 0, 0},
        {"AB", 1, 1, 10, 6},
        {"AB\nC", 1, 1, 10, 14},
        {"C\n", 2, 0.5f, 6, 7},
        {"AZB", 1, 1, 10, 6},
        {"A\xFF" "B", 1, 1, 4, 6},   // an illegal byte ends the text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CVector2 size = font->MeasureTextScaled(c.text, c.xs, c.ys);
        EXPECT_FLOAT_EQ(size.x, c.width);
        EXPECT_FLOAT_EQ(size.y, c.height);
    }
}

TEST_F(ImageFont, BatchesFiftyGlyphsPerDrawAndEmptyTextDrawsNothing)
{
    // 60 glyphs become 120 triangles, drawn as 100 for the first 50 glyphs and 20 for the last 10.
    CD3DFont* const font = Make();
    m_device->ClearCallLog();
    EXPECT_EQ(font->DrawTextScaled(0, 0, 0, 1, 1, std::string(60, 'A').c_str(), 0xFFFFFFFF, 0), STATUS_OK);
    EXPECT_EQ(DrawCounts(), (std::vector<uint32_t>{100, 20}));
    m_device->ClearCallLog();
    EXPECT_EQ(font->DrawTextScaled(0, 0, 0, 1, 1, "", 0xFFFFFFFF, 0), STATUS_OK);
    EXPECT_TRUE(DrawCounts().empty());
    // Even empty text captures the state block once and applies it twice, but issues no draw.
    EXPECT_EQ(CountCalls(tRenderCall::CAPTURE_STATE_BLOCK), 1);
    EXPECT_EQ(CountCalls(tRenderCall::APPLY_STATE_BLOCK), 2);
}

TEST_F(ImageFont, SurvivesAResetWithItsGlyphs)
{
    CD3DFont* const font = Make();
    // Dropping the device objects frees the vertex buffer, so drawing fails until the objects are
    // restored.
    CFontManager::Instance().InvalidateDeviceObjects();
    EXPECT_EQ(font->GetVertexBuffer(), nullptr);
    EXPECT_EQ(font->DrawTextScaled(0, 0, 0, 1, 1, "A", 0xFFFFFFFF, 0), STATUS_FAIL);
    m_device->EndScene();
    ASSERT_EQ(m_device->Reset(m_device->GetPresentParams()), STATUS_OK);
    m_device->BeginScene();
    EXPECT_FALSE(CFontManager::Instance().RestoreDeviceObjects());
    EXPECT_EQ(font->DrawTextScaled(0, 0, 0, 1, 1, "A", 0xFFFFFFFF, 0), STATUS_OK);
    // The glyph table outlives the reset, so A still needs no reload.
    EXPECT_EQ(font->GetGlyph(u'A').iTexture, 0);
}

// ---- outline fonts ----

using OutlineFont = FontTestWorld;

TEST_F(OutlineFont, RasterisesOnFirstUse)
{
    // After loading, the font has one 256-wide texture and no glyphs; CanRenderText rasterises the
    // glyphs it is asked for.
    CD3DFont* const font = MakeOutlineFont(16);
    ASSERT_TRUE(font->HasDevice());
    EXPECT_TRUE(font->IsOutline());
    ASSERT_EQ(font->GetGlyphTextureCount(), 1u);
    EXPECT_EQ(font->GetGlyphTexture(0).iWidth, 256u);
    EXPECT_EQ(font->GetGlyph(u'a').iTexture, -1);
    EXPECT_TRUE(font->CanRenderText("a b"));
    const tFontGlyph& a = font->GetGlyph(u'a');
    const tFontGlyph& space = font->GetGlyph(u' ');
    const tFontGlyph& b = font->GetGlyph(u'b');
    EXPECT_EQ(a.iTexture, 0);
    // The space has the advance as its width but no pixels: the pen did not
    // move, so 'b' starts where the space starts.
    EXPECT_EQ(space.iTexture, 0);
    EXPECT_FLOAT_EQ(space.fLeft, b.fLeft);
    EXPECT_NEAR((space.fRight - space.fLeft) * 256.0f, 5.0f, 0.01f);   // DejaVu's space at 16 px
    EXPECT_GT(a.fDescent * 256.0f, -1.0f);
    EXPECT_GT(font->GetGlyph(u'g').iTexture, -2);
    // Asking to render g is what rasterises it and gives it its descent.
    font->CanRenderText("g");
    EXPECT_GT(font->GetGlyph(u'g').fDescent * 256.0f, 2.0f);   // below the baseline
    // A code unit the file lacks draws the face's missing-glyph image.
    EXPECT_TRUE(font->CanRenderText("\xEE\x80\x80"));   // U+E000
    EXPECT_TRUE(font->CanRenderText("\xF0\x9F\x98\x80"));   // both surrogates
}

TEST_F(OutlineFont, ReadsTheGlyphTransform)
{
    const struct
    {
        const char*                                      name;
        std::vector<std::pair<std::string, std::string>> values;
        std::array<int32_t, 6>                           transform;
        bool                                             warns;
    } cases[] = {
        {"identity", {}, {0x10000, 0, 0, 0x10000, 0, 0}, false},
        {"matrix over italic",
         {{"fFTItalicValue", "0.5"}, {"TransformMatrix", "1;0.2;0;1;0;0"}},
         {0x10000, 13107, 0, 0x10000, 0, 0},
         false},
        {"five numbers keep the italic",
         {{"fFTItalicValue", "0.5"}, {"TransformMatrix", "1;0.2;0;1;0"}},
         {0x10000, 0x8000, 0, 0x10000, 0, 0},
         true},
        {"tiny italic", {{"fFTItalicValue", "0.0000001"}}, {0x10000, 0, 0, 0x10000, 0, 0}, false},
        {"commas, blanks and an offset",
         {{"TransformMatrix", " 2, 0,,0; 1.5;1;-0.5xyz"}},
         {0x20000, 0, 0, 0x18000, 64, -32},
         false},
        {"a word ends the numbers", {{"TransformMatrix", "1;0;zero;1;0;0"}}, {0x10000, 0, 0, 0x10000, 0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFontManager::Shutdown();
        m_log.Clear();
        // Each case is a fresh font, so its transform comes only from these values.
        CD3DFont* const font = MakeOutlineFont(16, c.values);
        ASSERT_TRUE(font->HasDevice());
        EXPECT_EQ(font->GetGlyphTransform(), c.transform);
        EXPECT_EQ(m_log.Contains("Wrong format of TransformMatrix value in Sans.xml. Skipping."), c.warns);
        EXPECT_TRUE(font->CanRenderText("Ag"));
    }
}

namespace {

struct tRect
{
    float l, t, r, b;
};

// Glyph boxes of one texture in texels must not overlap.
bool Overlap(const tRect& a, const tRect& b)
{
    // Touching edges within 0.01 texel do not count as overlap.
    return a.l < b.r - 0.01f && b.l < a.r - 0.01f && a.t < b.b - 0.01f && b.t < a.b - 0.01f;
}

void ExpectNoOverlaps(const CD3DFont& font, const std::u16string& units)
{
    for (size_t i = 0; i < units.size(); ++i) {
        for (size_t j = i + 1; j < units.size(); ++j) {
            const tFontGlyph& a = font.GetGlyph(units[i]);
            const tFontGlyph& b = font.GetGlyph(units[j]);
            // Missing glyphs, glyphs on different textures and spaces are skipped; a space shares
            // its left edge with the glyph after it.
            if (a.iTexture < 0 || a.iTexture != b.iTexture || units[i] == u' ' || units[j] == u' ') {
                continue;
            }
            const float s = static_cast<float>(font.GetGlyphTexture(a.iTexture).iWidth);
            const tRect ra{a.fLeft * s, a.fTop * s, a.fRight * s, a.fBottom * s};
            const tRect rb{b.fLeft * s, b.fTop * s, b.fRight * s, b.fBottom * s};
            ASSERT_FALSE(Overlap(ra, rb)) << "glyphs " << int(units[i]) << " and " << int(units[j]);
        }
    }
}

// Fills units with code units 0x21 to 0x17E, leaving out 0x7F to 0xA0 (316 letters). It returns
// them as one UTF-8 string.
std::string ManyLetters(std::u16string& units)
{
    std::string text;
    for (char16_t u = 0x21; u < 0x17F; ++u) {
        if (u >= 0x7F && u < 0xA1) {
            continue;
        }
        units.push_back(u);
        std::string one;
        (void)Utf16ToUtf8String(std::u16string(1, u), one);
        text += one;
    }
    return text;
}

}  // namespace

class OutlineFontSmallDevice : public FontTestWorld
{
protected:
    // Replaces the device with a null device whose textures are capped at size. It must run before
    // the font is made, so the font is built on the capped device.
    void UseMaxTextureSize(uint32_t size)
    {
        tDeviceCaps caps;
        caps.maxTextureWidth = caps.maxTextureHeight = size;
        m_device = std::make_unique<CNullRenderDevice>(m_device->GetPresentParams(), caps);
        m_device->EnableCallLog(true);
        CRenderServices::SetDevice(m_device.get());
        m_device->BeginScene();
    }
};

TEST_F(OutlineFontSmallDevice, TexturesDoubleThenANewOneStarts)
{
    UseMaxTextureSize(512);
    CD3DFont* const font = MakeOutlineFont(48);
    std::u16string  units;
    const std::string text = ManyLetters(units);
    ASSERT_TRUE(font->CanRenderText(text.c_str()));
    // At height 48 the 316 letters overflow the first texture. It grows to the 512 cap, then a
    // second texture starts at 256.
    EXPECT_TRUE(m_log.Contains("CD3DFont: Auto-expanding texture for font Sans. (0 - 512)"));
    EXPECT_TRUE(m_log.Contains("CD3DFont: Creating new texture for font Sans. (1 - 256)"));
    ASSERT_GE(font->GetGlyphTextureCount(), 2u);
    EXPECT_EQ(font->GetGlyphTexture(0).iWidth, 512u);
    ExpectNoOverlaps(*font, units);
    m_device->ClearCallLog();
    EXPECT_EQ(font->DrawTextScaled(0, 100, 0, 1, 1, text.c_str(), 0xFFFFFFFF, 0), STATUS_OK);
    // Glyphs on two textures force at least two texture switches in one draw.
    EXPECT_GE(CountCalls(tRenderCall::SET_TEXTURE), 2);
}

TEST_F(OutlineFontSmallDevice, AFailedGrowStopsPackingInsteadOfOverwriting)
{
    UseMaxTextureSize(512);
    CD3DFont* const font = MakeOutlineFont(48);
    std::u16string  units;
    const std::string text = ManyLetters(units);
    m_device->ScriptOutOfVideoMemory(1000);
    EXPECT_FALSE(font->CanRenderText(text.c_str()));
    EXPECT_TRUE(m_log.Contains("CD3DFont: Error! Couldn't recreate font texture for font Sans. (size=512)"));
    // When growing the texture fails, the font stops packing and marks the texture full rather
    // than reusing occupied space. The first letter stays packed and the last is never placed.
    EXPECT_TRUE(font->IsTextureFull());
    EXPECT_EQ(font->GetGlyphTextureCount(), 1u);
    EXPECT_EQ(font->GetGlyph(units[0]).iTexture, 0);
    EXPECT_EQ(font->GetGlyph(units.back()).iTexture, -1);
    ExpectNoOverlaps(*font, units);
}

TEST_F(OutlineFontSmallDevice, GiantGlyphsAreRefused)
{
    UseMaxTextureSize(256);
    // The height is checked against the 256 texture cap when the description is read, so the font
    // never loads.
    CD3DFont* font = MakeOutlineFont(100000);
    EXPECT_FALSE(font->HasDevice());
    EXPECT_TRUE(m_log.Contains("font height 100000 of Sans.xml is not between 1 and 256."));
    CFontManager::Shutdown();
    m_log.Clear();
    // A height that fits, made huge by the transform.
    font = MakeOutlineFont(100, {{"TransformMatrix", "40;0;0;40;0;0"}});
    ASSERT_TRUE(font->HasDevice());
    EXPECT_FALSE(font->CanRenderText("W"));
    EXPECT_TRUE(m_log.Contains("larger than a texture"));
    EXPECT_EQ(font->GetGlyphTextureCount(), 1u);
    // A glyph too large for any texture is refused alone, without marking the texture full.
    EXPECT_FALSE(font->IsTextureFull());
}

TEST_F(ImageFont, DamagedGridsAreScannedOnceAndLogBriefly)
{
    const struct
    {
        const char* name;
        uint32_t    size;
        bool        stripes;   // odd columns marker, even ones not: cells never end
    } cases[] = {
        {"all one colour", 300, false},
        {"stripes", 300, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every pixel starts as the frame colour, so no cell is ever found.
        std::vector<uint32_t> pixels(c.size * c.size, 0xFFFF00FFu);
        if (c.stripes) {
            for (uint32_t y = 1; y < c.size; ++y) {
                // From row 1 on, every even column is white; row 0 stays marker.
                for (uint32_t x = 0; x < c.size; x += 2) {
                    pixels[y * c.size + x] = 0xFFFFFFFFu;
                }
            }
        }
        CFontManager::Shutdown();
        m_log.Clear();
        Write("Fonts/Bad.tga", MakeTgaPixels(c.size, c.size, pixels));
        WriteFontList({{"Bad", "Bad.xml"}});
        WriteDescription("Bad.xml", "Bad.tga", {}, {"A", "B"});
        CD3DFont* const font = CFontManager::Instance().GetFont(hashstring("Bad"));
        EXPECT_TRUE(font->HasDevice());
        // A damaged grid still loads, with at most 40 warnings, and leaves no glyphs.
        EXPECT_LE(m_log.Count("Warning. "), 40);
        EXPECT_FALSE(font->CanRenderText("A"));
    }
}

TEST_F(ImageFont, WrapsAtBlanksToTheWidthItMeasures)
{
    CD3DFont* const font  = Make();
    // pair is the measured width of "AAA BBB" at scale 1, and the cases wrap against it.
    const float     pair  = font->MeasureTextScaled("AAA BBB", 1, 1).x;
    const struct
    {
        const char* text;
        float       width, xs;
        const char* wrapped;
    } cases[] = {
        {"AAA BBB CC", 1000, 1, "AAA BBB CC"},
        {"AAA BBB CC", pair, 1, "AAA BBB\nCC"},                // a line exactly as wide fits
        {"AAA BBB CC", pair - 0.5f, 1, "AAA\nBBB CC"},
        {"AAA BBB CC", pair, 2, "AAA\nBBB\nCC"},               // measured at the text's scale
        {"AAA BBB CC", 5, 1, "AAA\nBBB\nCC"},                  // a word too wide stands alone
        {"AAA\nBBB CC", 1000, 1, "AAA\nBBB CC"},               // breaks in the text stay
        {"", 10, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WrapTextToWidth(*font, c.text, c.width, c.xs, 1.0f), c.wrapped);
    }
}
