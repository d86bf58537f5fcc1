/*
 * Renders each UTF-16 unit of the letters with FreeType into a coverage cell as tall as the
 * ascender plus the descender, then packs the cells left to right into bands no wider than the
 * image. Each cell is framed by marker columns, and each band by marker rows that it shares with
 * the next band, with the baseline row coloured in the cell borders. The library and face handles
 * are held by unique_ptrs, so every early return releases them. EncodeTga and DescribeImageFont
 * only read the finished tImageFont, turning it into image bytes and the XML description.
 */
#include "tools/imagefont/ImageFontBuilder.h"

#include <algorithm>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

struct tLibraryDeleter
{
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct tFaceDeleter
{
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

struct tCell
{
    uint32_t              width = 0;
    std::vector<uint8_t>  coverage;   // width x cell height
};

}  // namespace

bool BuildImageFont(const std::string& fontPath, int pixelHeight, const std::u16string& letters, uint32_t width,
                    tImageFont& out, std::string& error)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        error = "cannot start FreeType";
        return false;
    }
    std::unique_ptr<FT_LibraryRec_, tLibraryDeleter> libraryOwner(library);
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0) {
        error = "cannot open " + fontPath;
        return false;
    }
    std::unique_ptr<FT_FaceRec_, tFaceDeleter> faceOwner(face);
    if (pixelHeight < 4 || pixelHeight > 256 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
        error = "bad pixel height";
        return false;
    }
    // Metrics are 26.6 fixed point, rounded up to whole pixels: an ascender of 767 gives (767 +
    // 63) / 64 = 12.
    const int ascender = static_cast<int>((face->size->metrics.ascender + 63) / 64);
    const int descender = static_cast<int>((-face->size->metrics.descender + 63) / 64);
    const uint32_t cellHeight = static_cast<uint32_t>(ascender + descender);
    // Row index within the cell's rows: with an ascender of 12, the baseline marker goes on row
    // 11.
    const uint32_t baselineRow = static_cast<uint32_t>(ascender - 1);   // the last row above the baseline

    std::vector<tCell> cells;
    // Each code unit is loaded as its own character code, giving one cell per unit in the same
    // order as out.letters.
    for (const char16_t unit : letters) {
        if (FT_Load_Char(face, unit, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) {
            error = "cannot render a glyph";
            return false;
        }
        const FT_GlyphSlot slot = face->glyph;
        tCell cell;
        // The cell is at least 1 pixel wide, and wide enough for both the rounded-up advance and
        // the bitmap's right edge, so ink drawn past the advance is kept.
        cell.width = std::max<uint32_t>(1, static_cast<uint32_t>((slot->advance.x + 63) / 64));
        cell.width = std::max<uint32_t>(cell.width, static_cast<uint32_t>(slot->bitmap_left + static_cast<int>(slot->bitmap.width)));
        cell.coverage.assign(static_cast<size_t>(cell.width) * cellHeight, 0);
        for (uint32_t y = 0; y < slot->bitmap.rows; ++y) {
            // bitmap_top is the glyph's height above the baseline: with an ascender of 12 and a
            // bitmap_top of 9, the bitmap starts on cell row 3. Rows that fall outside the cell
            // are dropped.
            const int row = ascender - slot->bitmap_top + static_cast<int>(y);
            if (row < 0 || row >= static_cast<int>(cellHeight)) {
                continue;
            }
            for (uint32_t x = 0; x < slot->bitmap.width; ++x) {
                // A negative bitmap_left is clamped to 0, so that glyph is shifted right rather
                // than cut on the left.
                const int column = std::max(0, slot->bitmap_left) + static_cast<int>(x);
                if (column >= static_cast<int>(cell.width)) {
                    continue;
                }
                // The source row is found by pitch, not width, because FreeType may pad its rows.
                cell.coverage[static_cast<size_t>(row) * cell.width + column] =
                    slot->bitmap.buffer[static_cast<ptrdiff_t>(y) * slot->bitmap.pitch + x];
            }
        }
        // A lone cell plus its left and right border columns must fit in the image, otherwise no
        // band could hold it.
        if (cell.width + 2 > width) {
            error = "a glyph is wider than the image";
            return false;
        }
        cells.push_back(std::move(cell));
    }

    // Bands: a top border line, the cells, and the next band's top border
    // below them.
    std::vector<std::vector<size_t>> bands(1);
    uint32_t                         used = 1;
    for (size_t i = 0; i < cells.size(); ++i) {
        // The band's first column is its left border, and each cell adds its width plus its right
        // border. With a width of 256 and cells 10 wide, 23 cells use 254 columns, so the 24th
        // cell starts a new band.
        if (used + cells[i].width + 1 > width) {
            bands.emplace_back();
            used = 1;
        }
        bands.back().push_back(i);
        used += cells[i].width + 1;
    }
    out = tImageFont{};
    out.iWidth = width;
    // Bands share border rows, which adds one final row. Empty letters still give one band with
    // only borders.
    out.iHeight = static_cast<uint32_t>(bands.size()) * (cellHeight + 1) + 1;
    out.iCellHeight = static_cast<int>(cellHeight);
    out.letters = letters;
    out.pixels.assign(static_cast<size_t>(out.iWidth) * out.iHeight, 0);
    const auto put = [&](uint32_t x, uint32_t y, uint32_t argb) {
        out.pixels[static_cast<size_t>(y) * out.iWidth + x] = argb;
    };
    for (size_t b = 0; b < bands.size(); ++b) {
        const uint32_t top = static_cast<uint32_t>(b) * (cellHeight + 1);
        for (uint32_t x = 0; x < width; ++x) {
            put(x, top, kImageFontMarker);
            put(x, top + cellHeight + 1, kImageFontMarker);
        }
        // start is the current cell's left border column; the previous cell's right border doubles
        // as it.
        uint32_t start = 0;
        for (const size_t index : bands[b]) {
            const tCell& cell = cells[index];
            for (uint32_t y = 0; y < cellHeight; ++y) {
                put(start, top + 1 + y, y == baselineRow ? kImageFontBaseline : kImageFontMarker);
                for (uint32_t x = 0; x < cell.width; ++x) {
                    const uint32_t alpha = cell.coverage[static_cast<size_t>(y) * cell.width + x];
                    // Covered pixels are white with the coverage as alpha; uncovered pixels are 0,
                    // fully transparent.
                    put(start + 1 + x, top + 1 + y, (alpha << 24) | (alpha ? 0x00FFFFFFu : 0u));
                }
            }
            start += cell.width + 1;
            for (uint32_t y = 0; y < cellHeight; ++y) {
                put(start, top + 1 + y, y == baselineRow ? kImageFontBaseline : kImageFontMarker);
            }
        }
    }
    put(width - 1, out.iHeight - 1, kImageFontBaseline);
    return true;
}

std::string EncodeTga(const tImageFont& font)
{
    // An 18-byte header: image type 2 is uncompressed true colour, and width and height are 16-bit
    // little-endian values at offsets 12 to 15.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = static_cast<char>(font.iWidth & 0xFF);
    tga[13] = static_cast<char>(font.iWidth >> 8);
    tga[14] = static_cast<char>(font.iHeight & 0xFF);
    tga[15] = static_cast<char>(font.iHeight >> 8);
    tga[16] = 32;
    tga[17] = 0x28;   // 8 alpha bits, top-left origin
    tga.reserve(tga.size() + font.pixels.size() * 4);
    for (const uint32_t argb : font.pixels) {
        for (int i = 0; i < 4; ++i) {
            // The pixel bytes go low byte first, so ARGB is stored as B, G, R, A.
            tga.push_back(static_cast<char>(argb >> (8 * i)));
        }
    }
    return tga;
}

std::string DescribeImageFont(const tImageFont& font, const std::string& imageName)
{
    std::string xml = "<Font>\n  <Image FileName=\"" + imageName + "\"/>\n  <iSpacing Value=\"0\"/>\n  <Letters>\n";
    for (const char16_t unit : font.letters) {
        // Code numbers keep the document free of characters XML escapes.
        xml += "    <Char ASCII=\"" + std::to_string(static_cast<unsigned>(unit)) + "\"/>\n";
    }
    xml += "  </Letters>\n</Font>\n";
    return xml;
}
