/*
 * Loads a named font from its XML description and draws UTF-8 text with it as textured quads on
 * the render device. An image font takes its glyphs from a grid of marker-bordered cells in one
 * texture; an outline font opens a face through CFontManager and rasterises glyphs only when text
 * first needs them, packing them in rows into A4R4G4B4 textures that grow by doubling or are
 * joined by new ones. RestoreDeviceObjects sets the font up when it has no device yet, then
 * creates the vertex buffer and two state blocks; InvalidateDeviceObjects drops them, and
 * DeleteDeviceObjects returns the object to its constructed state. MeasureTextScaled,
 * CanRenderText and DrawTextScaled each run PrepareText first, which fills the shared m_text and
 * m_lines and rasterises missing glyphs, and then work from those two members.
 */
#include "engine/font/CD3DFont.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H

#include "engine/base/Utf.h"
#include "engine/files/Paths.h"
#include "engine/font/CFontManager.h"
#include "engine/font/FontFlags.h"
#include "engine/font/TextScreen.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/texture/CTexture.h"
#include "engine/texture/CTextureCache.h"
#include "engine/texture/RenderServices.h"
#include "engine/xml/enXml.h"

namespace {

// Side of the first glyph texture of an outline font, and of each further texture added once
// doubling the last one would pass the device's maximum size.
constexpr uint32_t kFirstTextureSize  = 256;
// Position, diffuse colour and one texture coordinate set, in the order the fields of tFontVertex
// hold them.
constexpr uint32_t kVertexFormat      = FVF_XYZ | FVF_DIFFUSE | FVF_TEX1;
// Three floats, one 32-bit colour and two floats: 12 + 4 + 8 = 24 bytes, checked by the
// static_assert below.
constexpr uint32_t kVertexStride      = 24;
// The vertex buffer holds 400 vertices, 400 x 24 = 9600 bytes; batches are flushed well before
// that.
constexpr uint32_t kVertexCapacity    = 400;
// A batch is drawn once three vertices per triangle would pass this.
constexpr uint32_t kBatchVertexLimit  = 294;
// Warnings of one image's grid scan logged one by one; the rest are counted.
constexpr int      kMaxScanWarnings   = 16;

// One vertex of a glyph quad; the field order must match kVertexFormat, as the buffer is filled
// with these structs directly.
struct tFontVertex
{
    float    x, y, z;
    uint32_t color;
    float    tu, tv;
};
static_assert(sizeof(tFontVertex) == kVertexStride, "font vertex layout");

// Turns one UTF-16 unit into UTF-8 for log lines; when the conversion reports failure the log
// shows "?" instead.
std::string UnitToUtf8(char16_t unit)
{
    std::string text;
    return Utf16ToUtf8String(std::u16string(1, unit), text, true) ? text : std::string("?");
}

// a to the nearest whole number, halves away from zero.
float RoundAway(float a)
{
    // Zero keeps a sign of 0, so trunc(0) gives 0. Examples: 2.5 becomes trunc(3.0) = 3, and -2.5
    // becomes trunc(-3.0) = -3.
    const float sign = a > 0.0f ? 1.0f : (a < 0.0f ? -1.0f : 0.0f);
    return std::trunc(a + 0.5f * sign);
}

// Snaps a logical coordinate to back-buffer pixels: to the hundredth first,
// so that values a rounding error short of a half still round up.
float SnapToPixel(float v, float scale)
{
    // The negated test also returns v unchanged when scale is NaN.
    if (!(scale > 0.0f)) {
        return v;   // no back buffer to snap to
    }
    // Example: v * scale = 2.4999999 gives 249.99999 hundredths, rounded to 250, so 2.5, which
    // then rounds to 3 pixels; a direct rounding would give 2. With v = 10.3 and scale = 1.5:
    // 15.45 rounds to 15 pixels, and 15 / 1.5 = 10 logical units.
    const float hundredths = RoundAway(v * scale * 100.0f) / 100.0f;
    return RoundAway(hundredths) / scale;
}

// One conversion target shared by every font, kept to the end of the program.
FT_Bitmap& SharedBitmap()
{
    // Initialised once by the lambda; FT_Bitmap_Convert reuses this bitmap's buffer on each call,
    // so a glyph's pixels have to be copied out before the next glyph is converted.
    static FT_Bitmap s_bitmap = [] {
        FT_Bitmap bitmap;
        FT_Bitmap_Init(&bitmap);
        return bitmap;
    }();
    return s_bitmap;
}

// Zeroes every row of level 0 as 16-bit texels (width * 2 bytes), so a fresh A4R4G4B4 glyph
// texture starts fully transparent; rows step by the lock's pitch, which may be wider than the
// row. If the description or the lock fails, the texture is left as it is.
void ClearTexture(CTexture& texture)
{
    CRenderTexture* const d3d = texture.GetD3DTexture();
    tSurfaceDesc          desc;
    tLockedRect           locked;
    if (!d3d || StatusFailed(d3d->GetLevelDesc(0, desc)) || StatusFailed(d3d->LockRect(0, locked, 0))) {
        return;
    }
    for (uint32_t y = 0; y < desc.height; ++y) {
        std::memset(static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch, 0, desc.width * 2);
    }
    d3d->UnlockRect(0);
}

}  // namespace

// Only the name is kept; nothing is read or created until InitDeviceObjects runs.
CD3DFont::CD3DFont(const hashstring& name) : m_name(name)
{
}

// Releases the vertex buffer, state blocks and glyph textures the font still holds.
CD3DFont::~CD3DFont()
{
    DeleteDeviceObjects();
}

// ---- device objects ----

tStatus CD3DFont::InitDeviceObjects(CRenderDevice* device)
{
    // Reads the description and builds the glyphs; on success the loader stores the device in
    // m_device, which RestoreDeviceObjects takes as the sign that set-up is done.
    const tStatus result = LoadFontDescription(device);
    // Without a device nothing was read: the next restore tries again. A
    // failure of the font's data would only fail again, with the same line.
    m_bSetUpFailed = device && StatusFailed(result);
    return result;
}

// Maps the font name to a description file through CFontManager, loads it from the Fonts folder
// beside the module, reads the spacing and scale values, then picks the loader by the extension of
// the image file the description names.
tStatus CD3DFont::LoadFontDescription(CRenderDevice* device)
{
    if (!device) {
        CDebugLog::Instance().LogLevel(1, "CD3DFont: no device for font %s.", m_name.c_str());
        return STATUS_FAIL;
    }
    std::string descName;
    if (!CFontManager::Instance().GetFontFileName(m_name, descName)) {
        return STATUS_FAIL;
    }
    const std::string descPath = GetModuleDirectory() + "Fonts\\" + descName;
    enXml description;
    if (!description.Load(descPath)) {
        return STATUS_FAIL;
    }
    description.GetFloatSubParameter(hashstring("fLineSpacing"), m_fLineSpacing);
    description.GetIntSubParameter(hashstring("iSpacing"), m_iSpacing);
    description.GetFloatSubParameter(hashstring("fTextScale"), m_fTextScale);

    const enXml* const image = description.FindChild(hashstring("Image"));
    std::string        imageName;
    if (!image || !image->GetStringAttribute(hashstring("FileName"), imageName)) {
        CDebugLog::Instance().LogLevel(1, "Can't resolve image file name by font file %s.", descName.c_str());
        return STATUS_FAIL;
    }
    // A name whose second character is ':' is taken as a drive path and used as it is, e.g.
    // "C:\Fonts\a.ttf"; any other name is resolved against the description's path.
    const std::string resolved = imageName.size() > 1 && imageName[1] == ':'
                                     ? imageName
                                     : ResolveRelativePath(imageName, descPath);
    // The extension is lowercased so ".TTF" selects the outline loader as ".ttf" does; a name
    // without a dot gets an empty extension and is loaded as an image font.
    const size_t dot = resolved.find_last_of('.');
    std::string  extension;
    if (dot != std::string::npos) {
        extension = resolved.substr(dot);
        for (char& c : extension) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    if (extension == ".ttf" || extension == ".ttc" || extension == ".otf") {
        return LoadFreeTypeFont(resolved, description, descName, device);
    }
    return LoadImageFont(resolved, description, descName, device);
}

tStatus CD3DFont::RestoreDeviceObjects()
{
    // Set-up runs here when the font has no device yet; once the font's own data has failed, it is
    // not retried until DeleteDeviceObjects clears the flag.
    if (!m_device) {
        if (m_bSetUpFailed || StatusFailed(InitDeviceObjects(CRenderServices::GetDevice()))) {
            return STATUS_FAIL;
        }
    }
    // The vertex buffer and both state blocks are made together, so an existing buffer means there
    // is nothing to create.
    if (m_vertexBuffer) {
        return STATUS_OK;
    }
    // Dynamic and write-only so each batch can be written with a discarding lock, as
    // DrawTextScaled does.
    const tStatus made = m_device->CreateVertexBuffer(kVertexCapacity * kVertexStride, USAGE_WRITEONLY | USAGE_DYNAMIC,
                                                      0, POOL_DEFAULT, m_vertexBuffer);
    if (StatusFailed(made)) {
        m_vertexBuffer.reset();
        return made;
    }
    // Both blocks record the same list of states: the draw block applies them, while the saved
    // block is only there to have CaptureStateBlock store the caller's values of exactly these
    // states before drawing, to be put back afterwards.
    for (uint32_t* block : {&m_savedStateBlock, &m_drawStateBlock}) {
        CRenderDevice& d = *m_device;
        d.BeginStateBlock();
        d.SetRenderState(RS_ZENABLE, 0);
        d.SetRenderState(RS_ALPHABLENDENABLE, 1);
        d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        d.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
        // With the reference at 0 and a greater-than test, fully transparent texels are dropped
        // rather than blended.
        d.SetRenderState(RS_ALPHATESTENABLE, 1);
        d.SetRenderState(RS_ALPHAREF, 0);
        d.SetRenderState(RS_ALPHAFUNC, CMP_GREATER);
        d.SetRenderState(RS_FILLMODE, FILL_SOLID);
        d.SetRenderState(RS_CULLMODE, CULL_CCW);
        d.SetRenderState(RS_STENCILENABLE, 0);
        d.SetRenderState(RS_CLIPPING, 1);
        d.SetRenderState(RS_VERTEXBLEND, 0);
        d.SetRenderState(RS_INDEXEDVERTEXBLENDENABLE, 0);
        d.SetRenderState(RS_FOGENABLE, 0);
        d.SetRenderState(RS_COLORWRITEENABLE, 0xF);
        // Colour and alpha are both texture times vertex diffuse, so the colour passed to
        // DrawTextScaled tints and fades the white glyph texels.
        d.SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
        d.SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        d.SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
        d.SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
        d.SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
        d.SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
        d.SetTextureStageState(0, TSS_TEXCOORDINDEX, 0);
        d.SetTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
        d.SetTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
        d.SetTextureStageState(1, TSS_ALPHAOP, TOP_DISABLE);
        // Linear filters are the recorded default; DrawTextScaled sets the min and mag filters
        // again for each call.
        d.SetTextureStageState(0, TSS_MINFILTER, TEXF_LINEAR);
        d.SetTextureStageState(0, TSS_MAGFILTER, TEXF_LINEAR);
        d.SetTextureStageState(0, TSS_MIPFILTER, TEXF_LINEAR);
        d.EndStateBlock(*block);
    }
    return STATUS_OK;
}

tStatus CD3DFont::InvalidateDeviceObjects()
{
    // Dropping the buffer makes the next RestoreDeviceObjects recreate it and both state blocks.
    m_vertexBuffer.reset();
    // The services' device is used for a font whose set-up never stored one; the block ids are
    // reset to 0 even when there is no device to delete them with.
    CRenderDevice* const device = m_device ? m_device : CRenderServices::GetDevice();
    for (uint32_t* block : {&m_savedStateBlock, &m_drawStateBlock}) {
        if (*block != 0 && device) {
            device->DeleteStateBlock(*block);
        }
        *block = 0;
    }
    return STATUS_OK;
}

void CD3DFont::DeleteDeviceObjects()
{
    // Returns the font to its constructed state, so the next RestoreDeviceObjects reads the
    // description again.
    InvalidateDeviceObjects();
    ReleaseGlyphTextures();
    m_device = nullptr;
    m_bSetUpFailed = false;
    // The glyphs pointed into the textures just dropped, and the face goes
    // with the manager's faces: the next set-up starts from nothing.
    m_glyphs.Clear();
    m_face = nullptr;
    m_bGlyphsOnDemand = false;
    m_bTextureFull = false;
    m_iPenX = m_iPenY = m_iRowHeight = 0;
    // The description is read again from the constructor's values.
    m_transform = {0x10000, 0, 0, 0x10000, 0, 0};
    m_fEmboldenValue = 0.0f;
    m_iTextureInterGlyphSpacing = 0;
}

void CD3DFont::ReleaseGlyphTextures()
{
    // Textures of an outline font are released explicitly; the image font's single texture comes
    // from CTextureCache and is only dropped with its shared pointer.
    if (m_bGlyphsOnDemand) {
        for (tGlyphTexture& record : m_glyphTextures) {
            if (record.texture) {
                record.texture->Release();
            }
        }
    }
    m_glyphTextures.clear();
}

// ---- image fonts ----

tStatus CD3DFont::LoadImageFont(const std::string& imagePath, const enXml& description, const std::string& descName,
                                CRenderDevice* device)
{
    // Builds the list of UTF-16 units from the Letters children in order; the n-th unit is given
    // to the n-th non-empty cell found by the grid scan, so the list order must follow the image's
    // cells left to right, top to bottom.
    CDebugLog&         log = CDebugLog::Instance();
    const enXml* const letters = description.FindChild(hashstring("Letters"));
    if (!letters) {
        log.LogLevel(1, "Can't find \"Letters\" tag in the font file %s.", descName.c_str());
        return STATUS_FAIL;
    }
    static const hashstring kChar("Char"), kAscii("ASCII");
    std::vector<char16_t>   list;
    for (const enXml* child = letters->GetFirstChild(); child; child = child->GetNext()) {
        std::string text;
        if (child->GetStringAttribute(kChar, text)) {
            // UTF-8 never yields more UTF-16 units than it has bytes, so text.size() + 1 units is
            // room enough.
            std::u16string units(text.size() + 1, u'\0');
            const char*    source = text.data();
            char16_t*      target = &units[0];
            (void)Utf8ToUtf16(&source, text.data() + text.size(), &target, units.data() + units.size(), true);
            // The Char text must convert to exactly one unit: empty text gives 0 and a character
            // outside the 16-bit range gives two, and both refuse the whole font.
            if (target - units.data() != 1) {
                log.LogLevel(1, "Font file %s contains wrong tag -- wrong \"Char\" attribute %s.", descName.c_str(),
                             text.c_str());
                return STATUS_FAIL;
            }
            list.push_back(units[0]);
            continue;
        }
        if (child->GetStringAttribute(kAscii, text)) {
            const long value = std::strtol(text.c_str(), nullptr, 10);
            if (value < 0 || value > 65535) {
                log.LogLevel(1, "Font file %s contains wrong tag -- wrong \"ASCII\" attribute %i (Must be between 0 "
                             "and 65535).", descName.c_str(), static_cast<int>(std::clamp<long>(value, INT32_MIN, INT32_MAX)));
                return STATUS_FAIL;
            }
            list.push_back(static_cast<char16_t>(value));
            continue;
        }
        log.LogLevel(1, "Font file %s contains wrong tag which does not contain neither \"ASCII\" nor \"Char\" "
                     "attribute.", descName.c_str());
        return STATUS_FAIL;
    }

    // One level and no filtering, so the texels read below are the image's pixels as stored.
    tTextureDesc desc;
    desc.iWidth = desc.iHeight = TEXTURE_DEFAULT;
    desc.iMipLevels = 1;
    desc.iUsage = 0;
    desc.iFormat = PIXELFORMAT_UNKNOWN;
    desc.iPool = POOL_MANAGED;
    desc.iFilter = desc.iMipFilter = TEXLOAD_FILTER_NONE;
    desc.dwColorKey = 0;
    std::shared_ptr<CTexture> texture = CTextureCache::Instance().GetTexture(imagePath, desc);
    CRenderTexture* const     d3d = texture ? texture->GetD3DTexture() : nullptr;
    if (!d3d) {
        log.LogLevel(1, "Couldn't load image for font file %s.", descName.c_str());
        return STATUS_FAIL;
    }
    tSurfaceDesc level;
    d3d->GetLevelDesc(0, level);
    // 32-bit formats are scanned as uint32_t pixels and the two 16-bit formats as uint16_t; a scan
    // only compares pixels for equality, so channel layout does not matter.
    const bool wide = level.format == PIXELFORMAT_X8R8G8B8 || level.format == PIXELFORMAT_A8R8G8B8;
    if (!wide && level.format != PIXELFORMAT_A1R5G5B5 && level.format != PIXELFORMAT_R5G6B5) {
        log.LogLevel(1, "Unsupported image format of %s. (Current format is %i).", imagePath.c_str(),
                     static_cast<int>(level.format));
        return STATUS_FAIL;
    }
    tLockedRect locked;
    if (StatusFailed(d3d->LockRect(0, locked, LOCK_READONLY))) {
        log.LogLevel(1, "Couldn't lock image rect for reading: %s.", imagePath.c_str());
        return STATUS_FAIL;
    }
    // Any earlier textures go first, so the image texture becomes index 0, the index every glyph
    // of an image font carries.
    ReleaseGlyphTextures();
    m_glyphTextures.push_back({texture, level.width, level.height});
    const auto* bits = static_cast<const uint8_t*>(locked.bits);
    if (wide) {
        ScanImageGlyphs<uint32_t>(bits, locked.pitch, level.width, level.height, list, imagePath, descName);
    } else {
        ScanImageGlyphs<uint16_t>(bits, locked.pitch, level.width, level.height, list, imagePath, descName);
    }
    d3d->UnlockRect(0);

    // Read after the scan so a value in the description can replace the height the scan took from
    // the first non-empty cell.
    description.GetIntSubParameter(hashstring("iFontHeight"), m_iHeight);
    log.LogLevel(3, "Load font: %s -- OK. Font height is set to %i.", imagePath.c_str(), m_iHeight);
    m_device = device;
    return STATUS_OK;
}

// Reads glyph cells from a grid drawn in the image: the top-left pixel's colour marks cell
// borders, and the bottom-right pixel, when it differs, marks a baseline row on each cell's left
// border. Cells are read row by row, each row of cells starting at a border row, and every
// non-empty cell takes the next unit from letters.
template <class tPixel>
void CD3DFont::ScanImageGlyphs(const uint8_t* bits, int pitch, uint32_t width, uint32_t height,
                               const std::vector<char16_t>& letters, const std::string& imagePath,
                               const std::string& descName)
{
    CDebugLog& log = CDebugLog::Instance();
    m_iHeight = 0;
    if (width == 0 || height == 0) {
        return;
    }
    // Pixels are copied out with memcpy, as a row's start at y * pitch need not be aligned for
    // tPixel.
    const auto pixel = [&](uint32_t x, uint32_t y) {
        tPixel value;
        std::memcpy(&value, bits + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * sizeof(tPixel),
                    sizeof(tPixel));
        return value;
    };
    const tPixel primary = pixel(0, 0);
    const tPixel baseline = pixel(width - 1, height - 1);
    // If the bottom-right pixel has the border colour, the image has no baseline marks and each
    // glyph sits on its cell's bottom row.
    const bool   hasBaseline = baseline != primary;
    const auto   isMarker = [&](uint32_t x, uint32_t y) {
        const tPixel value = pixel(x, y);
        return value == primary || (hasBaseline && value == baseline);
    };

    // The marker rows of every column, top to bottom: finding a cell's
    // bottom border is then a search, not a walk down the image, which a
    // hostile grid could make cost width x height for every row.
    std::vector<std::vector<uint32_t>> markerRows(width);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            if (isMarker(x, y)) {
                markerRows[x].push_back(y);
            }
        }
    }
    // A damaged grid could otherwise log a line for every pixel.
    int        warnings = 0;
    const auto warn = [&]() { return ++warnings <= kMaxScanWarnings; };

    size_t   k = 0;
    uint32_t row = 0;
    // row is the top border of the current row of cells; at least one row below it is needed to
    // hold cell interiors.
    while (row + 1 < height) {
        uint32_t tallest = 0;
        uint32_t start = 0;
        // Column 0 is taken as the first left border, so the scan starts at 1 with start = 0.
        for (uint32_t x = 1; x < width; ++x) {
            if (!isMarker(x, row + 1)) {
                continue;
            }
            // A marker in the first interior row at x closes the cell whose left border is at
            // start; a marker right after the previous one gives width 0.
            const uint32_t cellWidth = x - start - 1;
            uint32_t       cellHeight = 0;
            // The cell's bottom border is the first marker at or below row + 1 in its last
            // interior column; for a zero-width cell that column is the border itself, which gives
            // height 0.
            const std::vector<uint32_t>& rows = markerRows[x - 1];
            const auto below = std::lower_bound(rows.begin(), rows.end(), row + 1);
            if (below != rows.end()) {
                cellHeight = *below - row - 1;
            }
            // Without a baseline mark found on the left border, the bottom interior row is the
            // baseline and the descent is zero.
            uint32_t base = cellHeight > 0 ? cellHeight - 1 : 0;
            if (hasBaseline) {
                for (uint32_t i = 0; i < cellHeight; ++i) {
                    if (pixel(start, row + 1 + i) == baseline) {
                        base = i;
                        break;
                    }
                }
            }
            // The next row of cells starts at the bottom border of the tallest cell in this row; a
            // row with no cells at all moves down by one pixel.
            tallest = std::max(tallest, cellHeight);
            // A zero height leaves this at 0, so the value kept is that of the first non-empty
            // cell.
            if (m_iHeight == 0) {
                m_iHeight = static_cast<int32_t>(cellHeight);
            }
            if (cellHeight > 0 && k >= letters.size()) {
                if (warn()) {
                    log.LogLevel(2, "Warning. Number of characters in the image %s larger than number of chars in %s.",
                                 imagePath.c_str(), descName.c_str());
                }
                ++k;
            } else if (cellHeight > 0) {
                const char16_t unit = letters[k];
                tFontGlyph&    glyph = m_glyphs.Edit(unit);
                // The coordinates start at the centre of the first interior column and span
                // cellWidth texels, so GlyphTexelWidth gives the cell's width. Example: start =
                // 10, x = 19 gives cellWidth 8, fLeft 11.5 / width, fRight 19.5 / width.
                glyph.fLeft = (start + 1.5f) / width;
                glyph.fTop = (row + 1.5f) / height;
                glyph.fRight = (start + cellWidth + 1.5f) / width;
                glyph.fBottom = (row + cellHeight + 1.5f) / height;
                // Rows below the baseline: a cell 20 rows high with its baseline mark at row 15
                // has a descent of 20 - 15 - 1 = 4 rows, stored as 4 / height.
                glyph.fDescent = static_cast<float>(cellHeight - base - 1) / height;
                glyph.iTexture = 0;
                log.LogLevel(4, "Created char %s.", UnitToUtf8(unit).c_str());
                ++k;
            } else if (k < letters.size() && warn()) {
                log.LogLevel(2, "Warning. Found char with zero height: image %s, char %s.", imagePath.c_str(),
                             UnitToUtf8(letters[k]).c_str());
            }
            start = x;
        }
        row += tallest + 1;
    }
    if (warnings > kMaxScanWarnings) {
        log.LogLevel(2, "Warning. %i more warnings about the grid of image %s were not logged.",
                     warnings - kMaxScanWarnings, imagePath.c_str());
    }
    // Units left without a cell keep iTexture at -1, so DrawTextScaled warns about them.
    if (k < letters.size()) {
        log.LogLevel(2, "Warning. Number of characters in the image %s smaller than number of chars in %s.",
                     imagePath.c_str(), descName.c_str());
    }
}

// ---- outline fonts ----

std::shared_ptr<CTexture> CD3DFont::MakeGlyphTexture(uint32_t size) const
{
    // A square A4R4G4B4 texture cleared to transparent; null when creation fails or the texture
    // has no device texture.
    std::shared_ptr<CTexture> texture =
        CTexture::CreateTexture(size, size, 1, 0, PIXELFORMAT_A4R4G4B4, POOL_MANAGED, true);
    if (texture && texture->GetD3DTexture()) {
        ClearTexture(*texture);
        return texture;
    }
    return nullptr;
}

tStatus CD3DFont::LoadFreeTypeFont(const std::string& fontPath, const enXml& description, const std::string& descName,
                                   CRenderDevice* device)
{
    CDebugLog&         log = CDebugLog::Instance();
    // The face stays owned by CFontManager; the font only keeps the pointer.
    FT_FaceRec_* const face = CFontManager::Instance().OpenFontFile(fontPath);
    if (!face) {
        return STATUS_FAIL;
    }
    // The description may leave the height as it stands, in which case the font's current height
    // is checked instead.
    int32_t height = m_iHeight;
    description.GetIntSubParameter(hashstring("iFontHeight"), height);
    // A glyph of a taller font would not fit any glyph texture: refuse the
    // font before the rasteriser makes a bitmap of that size.
    const uint32_t maxSize = std::min(device->GetCaps().maxTextureWidth, device->GetCaps().maxTextureHeight);
    // A height from 1 to the smaller of the device's maximum texture width and height is accepted.
    if (height <= 0 || static_cast<uint32_t>(height) > maxSize) {
        log.LogLevel(1, "CD3DFont: font height %i of %s is not between 1 and %u.", height, descName.c_str(), maxSize);
        return STATUS_FAIL;
    }
    // The first texture is 256 x 256 and the pen starts at its top-left corner with an empty row.
    ReleaseGlyphTextures();
    std::shared_ptr<CTexture> first = MakeGlyphTexture(kFirstTextureSize);
    if (!first) {
        log.LogLevel(1, "Couldn't create font texture for font file %s.", descName.c_str());
        return STATUS_FAIL;
    }
    m_glyphTextures.push_back({first, kFirstTextureSize, kFirstTextureSize});
    m_iPenX = m_iPenY = m_iRowHeight = 0;
    m_bTextureFull = false;
    m_face = face;
    m_iHeight = height;
    description.GetIntSubParameter(hashstring("iTextureInterGlyphSpacing"), m_iTextureInterGlyphSpacing);
    // Gap in texels left right of and below each packed glyph, kept between 0 and 64.
    m_iTextureInterGlyphSpacing = std::clamp<int32_t>(m_iTextureInterGlyphSpacing, 0, 64);
    description.GetFloatSubParameter(hashstring("fFTEmboldenValue"), m_fEmboldenValue);

    float italic = 0.0f;
    if (description.GetFloatSubParameter(hashstring("fFTItalicValue"), italic) &&
        std::fabs(italic) > kFloatEpsilon) {
        // The shear goes into the xy entry of the 16.16 matrix, so x' = x + italic * y; 0.25
        // becomes 16384. The clamp to +-1000 keeps the product within int32, at most 65,536,000.
        m_transform[1] = static_cast<int32_t>(std::trunc(std::clamp(italic, -1000.0f, 1000.0f) * 65536.0f));
    }
    std::string matrix;
    // Six numbers split at ';' or ',': the first four are the matrix entries xx, xy, yx, yy in
    // 16.16, the last two the offset in 26.6 pixels. A full matrix replaces the italic shear set
    // above.
    if (description.GetStringSubParameter(hashstring("TransformMatrix"), matrix)) {
        std::vector<double> numbers;
        size_t              start = 0;
        while (start <= matrix.size()) {
            const size_t      end = matrix.find_first_of(";,", start);
            const std::string piece = matrix.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // Empty pieces, as between ";;", are skipped, and the first piece that is not a number
            // ends the list; then fewer than six numbers remain and the matrix is ignored.
            if (!piece.empty()) {
                char*        stop = nullptr;
                const double value = std::strtod(piece.c_str(), &stop);
                if (stop == piece.c_str()) {
                    break;
                }
                numbers.push_back(value);
            }
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
        if (numbers.size() == 6) {
            // Clamping before the cast keeps the value inside int32_t. Example: "1,0.2,0,1,0,0"
            // gives {65536, 13107, 0, 65536, 0, 0}, as 0.2 x 65536 = 13107.2 truncates to 13107.
            const auto fixed = [](double v, double one) {
                return static_cast<int32_t>(std::trunc(std::clamp(v * one, -2147483000.0, 2147483000.0)));
            };
            for (int i = 0; i < 4; ++i) {
                m_transform[i] = fixed(numbers[i], 65536.0);
            }
            m_transform[4] = fixed(numbers[4], 64.0);
            m_transform[5] = fixed(numbers[5], 64.0);
        } else {
            log.LogLevel(2, "Warning! CD3DFont: Wrong format of TransformMatrix value in %s. Skipping.",
                         descName.c_str());
        }
    }
    // The device is stored only now, so a failed load leaves RestoreDeviceObjects to report
    // failure.
    m_device = device;
    m_bGlyphsOnDemand = true;
    return STATUS_OK;
}

void CD3DFont::RenderGlyphToTextures(char16_t unit)
{
    if (!m_bGlyphsOnDemand || !m_face) {
        return;
    }
    // A glyph texture that made room (grew or was added) means the whole
    // rasterisation runs again; it cannot do so forever, as every retry
    // follows a texture that is larger or new and glyphs larger than the
    // largest texture are refused.
    for (int attempt = 0; attempt < 64 && RasteriseOnce(unit); ++attempt) {
    }
}

// Rasterises one unit into the last glyph texture; it returns true only when room was made by
// AddGlyphTexture and the glyph still has to be placed, and false when it was placed or given up.
bool CD3DFont::RasteriseOnce(char16_t unit)
{
    // A glyph that already has a texture, a font whose packing has stopped, or a font without
    // textures needs nothing here.
    if (m_glyphs[unit].iTexture != -1 || m_bTextureFull || m_glyphTextures.empty()) {
        return false;
    }
    CDebugLog& log = CDebugLog::Instance();
    FT_Face    face = m_face;
    // The size is given in 26.6 points; with both resolutions 0 FreeType uses 72 dpi, so the
    // height in points equals the height in pixels.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(m_iHeight) * 64, 0, 0) != 0) {
        log.LogLevel(1, "CD3DFont::RenderGlyphToTextures: Failed to FT_Set_Char_Size for %s.", m_name.c_str());
        return false;
    }
    // A unit the face lacks gives index 0, which loads the face's missing-glyph shape.
    const FT_UInt index = FT_Get_Char_Index(face, unit);
    FT_Matrix     matrix = {m_transform[0], m_transform[1], m_transform[2], m_transform[3]};
    FT_Vector     offset = {m_transform[4], m_transform[5]};
    FT_Set_Transform(face, &matrix, &offset);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) {
        log.LogLevel(1, "CD3DFont::RenderGlyphToTextures: Failed to FT_Load_Glyph for %s.", UnitToUtf8(unit).c_str());
        return false;
    }
    FT_GlyphSlot slot = face->glyph;
    // Strength in 26.6 units, truncated to whole units: 64 thickens strokes by one pixel.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && std::fabs(m_fEmboldenValue) > kFloatEpsilon) {
        FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(std::trunc(m_fEmboldenValue)));
    }
    // The transform or the emboldening may make a glyph far larger than the
    // font height: refuse it before it is rendered at that size.
    const uint32_t maxSize = std::min(m_device->GetCaps().maxTextureWidth, m_device->GetCaps().maxTextureHeight);
    const uint32_t spacing = static_cast<uint32_t>(m_iTextureInterGlyphSpacing);
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        // The control box is in 26.6 units; two pixels are added for the rows and columns
        // rasterisation may add at the edges.
        const double w = (static_cast<double>(box.xMax) - box.xMin) / 64.0 + 2.0;
        const double h = (static_cast<double>(box.yMax) - box.yMin) / 64.0 + 2.0;
        if (w + spacing > maxSize || h + spacing > maxSize) {
            log.LogLevel(1, "CD3DFont::RenderGlyphToTextures: glyph %s of %s is larger than a texture.",
                         UnitToUtf8(unit).c_str(), m_name.c_str());
            return false;
        }
    }
    // Light mode gives an anti-aliased bitmap of 8-bit coverage values.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) {
        log.LogLevel(1, "CD3DFont::RenderGlyphToTextures: Failed to FT_Render_Glyph for %s.", UnitToUtf8(unit).c_str());
        return false;
    }

    // New glyphs always go into the last texture; earlier ones are full.
    const int16_t lastIndex = static_cast<int16_t>(m_glyphTextures.size() - 1);
    tGlyphTexture& last = m_glyphTextures.back();
    const float    size = static_cast<float>(last.iWidth);
    tFontGlyph&    glyph = m_glyphs.Edit(unit);
    // A space has no pixels: its coordinates span its advance on the current row so
    // GlyphTexelWidth returns the advance, and the pen does not move. An advance of 640 in 26.6
    // units gives 10 texels.
    if (unit == u' ') {
        const float advance = std::trunc(static_cast<float>(slot->metrics.horiAdvance) / 64.0f);
        glyph.fLeft = (m_iPenX + 0.5f) / size;
        glyph.fRight = (m_iPenX + advance + 0.5f) / size;
        glyph.fTop = glyph.fBottom = 0.0f;
        glyph.fDescent = 0.0f;
        glyph.iTexture = lastIndex;
        return false;
    }

    FT_Bitmap& bitmap = SharedBitmap();
    // Converts to one byte per pixel with rows aligned to 4 bytes; a monochrome bitmap converts to
    // values 0 and 1 with num_grays 2, which the copy below scales up.
    if (FT_Bitmap_Convert(CFontManager::Instance().GetLibrary(), &slot->bitmap, &bitmap, 4) != 0) {
        log.LogLevel(1, "CD3DFont::RenderGlyphToTextures: Failed to FT_Bitmap_Convert for %s.",
                     UnitToUtf8(unit).c_str());
        return false;
    }
    const uint32_t w = bitmap.width;
    const uint32_t r = bitmap.rows;
    if (w + spacing > maxSize || r + spacing > maxSize) {
        log.LogLevel(1, "CD3DFont::RenderGlyphToTextures: glyph %s of %s is larger than a texture.",
                     UnitToUtf8(unit).c_str(), m_name.c_str());
        return false;
    }
    // Glyph textures are square, so the width also bounds the pen's height.
    const uint32_t S = last.iWidth;
    // Rows are packed as shelves: the row height is the tallest glyph so far, and a glyph that
    // overflows the width starts a new row below it plus the spacing.
    m_iRowHeight = std::max(m_iRowHeight, r);
    if (m_iPenX + w + spacing > S) {
        m_iPenY += spacing + m_iRowHeight;
        m_iPenX = 0;
        m_iRowHeight = r;
    }
    // A glyph that overflows the bottom makes room and returns true so the caller retries it with
    // the new pen position.
    if (m_iPenY + r + spacing > S) {
        if (!AddGlyphTexture()) {
            // Packing stops here for good: going on would write over glyphs
            // already in the texture.
            m_bTextureFull = true;
            return false;
        }
        return true;
    }

    CRenderTexture* const d3d = last.texture ? last.texture->GetD3DTexture() : nullptr;
    tLockedRect           locked;
    if (d3d && StatusSucceeded(d3d->LockRect(0, locked, 0))) {
        const bool mono = bitmap.num_grays == 2;
        for (uint32_t y = 0; y < r; ++y) {
            const uint8_t* source = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
            auto* target = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(locked.bits) +
                                                       static_cast<size_t>(m_iPenY + y) * locked.pitch) + m_iPenX;
            for (uint32_t x = 0; x < w; ++x) {
                // Coverage is reduced to four bits (gray >> 4, or 1 x 15 for monochrome) and the
                // colour bits are all set, so texels are white with varying alpha.
                const uint32_t alpha = mono ? source[x] * 15u : source[x] >> 4;
                target[x] = static_cast<uint16_t>((alpha << 12) | 0x0FFF);
            }
        }
        d3d->UnlockRect(0);
    }
    glyph.fLeft = (m_iPenX + 0.5f) / size;
    glyph.fTop = (m_iPenY + 0.5f) / size;
    glyph.fRight = (m_iPenX + w + 0.5f) / size;
    glyph.fBottom = (m_iPenY + r + 0.5f) / size;
    // Rows below the baseline: a bitmap 14 rows high whose top is 11 rows above the baseline has a
    // descent of 3 rows.
    glyph.fDescent = (static_cast<float>(r) - static_cast<float>(slot->bitmap_top)) / size;
    glyph.iTexture = lastIndex;
    // The spacing is added after each glyph so neighbours do not bleed into each other under
    // linear filtering.
    m_iPenX += w + spacing;
    return false;
}

// Makes room for more glyphs: the last texture is replaced by one twice its side while that stays
// within the device's maximum, so 256 grows to 512, 1024 and so on; after that a new 256 texture
// is added.
bool CD3DFont::AddGlyphTexture()
{
    CDebugLog&     log = CDebugLog::Instance();
    const uint32_t maxSize = std::min(m_device->GetCaps().maxTextureWidth, m_device->GetCaps().maxTextureHeight);
    const uint32_t doubled = 2 * std::max(m_glyphTextures.back().iWidth, m_glyphTextures.back().iHeight);
    // The texture count is held below 0x7FFF because glyph texture indices are 16-bit.
    if (doubled > maxSize) {
        log.LogLevel(2, "CD3DFont: Creating new texture for font %s. (%i - %i)", m_name.c_str(),
                     static_cast<int>(m_glyphTextures.size()), static_cast<int>(kFirstTextureSize));
        // Texture indices are 16-bit and -1 means "none".
        std::shared_ptr<CTexture> texture =
            m_glyphTextures.size() < 0x7FFF ? MakeGlyphTexture(kFirstTextureSize) : nullptr;
        if (!texture) {
            log.LogLevel(1, "CD3DFont: Error! Couldn't create new font texture for font %s.", m_name.c_str());
            return false;
        }
        m_glyphTextures.push_back({texture, kFirstTextureSize, kFirstTextureSize});
        m_iPenX = m_iPenY = m_iRowHeight = 0;
        return true;
    }
    // The replaced texture keeps its index, so glyphs already pointing at it need their
    // coordinates rebuilt rather than a new index.
    const int16_t lastIndex = static_cast<int16_t>(m_glyphTextures.size() - 1);
    log.LogLevel(2, "CD3DFont: Auto-expanding texture for font %s. (%i - %i)", m_name.c_str(),
                 static_cast<int>(lastIndex), static_cast<int>(doubled));
    std::shared_ptr<CTexture> texture = MakeGlyphTexture(doubled);
    if (!texture) {
        log.LogLevel(1, "CD3DFont: Error! Couldn't recreate font texture for font %s. (size=%i)", m_name.c_str(),
                     static_cast<int>(doubled));
        return false;
    }
    tGlyphTexture& last = m_glyphTextures.back();
    if (last.texture) {
        last.texture->Release();
    }
    last = {texture, doubled, doubled};
    m_iPenX = m_iPenY = m_iRowHeight = 0;
    // Every glyph made on the replaced texture is reset to -1 and rasterised again into the larger
    // one from its top-left corner, in the order ForEachMade visits them.
    std::vector<char16_t> again;
    m_glyphs.ForEachMade([&again, lastIndex](char16_t unit, tFontGlyph& glyph) {
        if (glyph.iTexture == lastIndex) {
            glyph.iTexture = -1;
            again.push_back(unit);
        }
    });
    for (const char16_t unit : again) {
        RenderGlyphToTextures(unit);
    }
    return true;
}

// ---- text ----

void CD3DFont::PrepareText(const char* text, std::vector<tLine>& lines)
{
    lines.clear();
    // A null text is treated as empty and yields no lines.
    const size_t length = text ? std::strlen(text) : 0;
    // UTF-8 never yields more units than bytes, so length units are room enough; the string is cut
    // to what the conversion wrote.
    m_text.resize(length);
    if (length == 0) {
        return;
    }
    const char* source = text;
    char16_t*   target = &m_text[0];
    (void)Utf8ToUtf16(&source, text + length, &target, m_text.data() + m_text.size(), true);
    m_text.resize(static_cast<size_t>(target - m_text.data()));
    if (m_text.empty()) {
        return;
    }
    // Missing glyphs are rasterised before lines are split, so measurement and drawing see their
    // final coordinates.
    if (m_bGlyphsOnDemand) {
        for (const char16_t unit : m_text) {
            if (m_glyphs[unit].iTexture == -1) {
                RenderGlyphToTextures(unit);
            }
        }
    }
    // Lines are [begin, end) ranges of m_text with the '\n' left out; text ending in '\n' gives a
    // final empty line, and text without one gives a single line.
    size_t begin = 0;
    for (size_t i = 0; i < m_text.size(); ++i) {
        if (m_text[i] == u'\n') {
            lines.push_back({begin, i});
            begin = i + 1;
        }
    }
    lines.push_back({begin, m_text.size()});
}

float CD3DFont::GlyphTexelWidth(const tFontGlyph& glyph) const
{
    // Precondition: iTexture is a valid index into m_glyphTextures; callers check this first.
    return (glyph.fRight - glyph.fLeft) * static_cast<float>(m_glyphTextures[glyph.iTexture].iWidth);
}

float CD3DFont::LineWidth(const tLine& line, float xs) const
{
    float width = 0.0f;
    for (size_t i = line.begin; i < line.end; ++i) {
        const tFontGlyph& glyph = m_glyphs[m_text[i]];
        // Glyphs without a usable texture add no width; the spacing is added after every counted
        // glyph, the last one included.
        if (glyph.iTexture >= 0 && static_cast<size_t>(glyph.iTexture) < m_glyphTextures.size()) {
            width += (GlyphTexelWidth(glyph) + static_cast<float>(m_iSpacing)) * xs;
        }
    }
    return width;
}

CVector2 CD3DFont::MeasureTextScaled(const char* text, float xScale, float yScale)
{
    PrepareText(text, m_lines);
    if (m_lines.empty()) {
        return CVector2(0.0f, 0.0f);
    }
    // Both axes also carry the description's fTextScale.
    const float xs = xScale * m_fTextScale;
    const float ys = yScale * m_fTextScale;
    float       width = 0.0f;
    for (const tLine& line : m_lines) {
        width = std::max(width, LineWidth(line, xs));
    }
    const float n = static_cast<float>(m_lines.size());
    // n lines of m_iHeight plus n - 1 gaps of fLineSpacing: three lines of height 16 with spacing
    // 4 at scale 1 give 2 x 4 + 48 = 56.
    const float height = ((n - 1.0f) * m_fLineSpacing + static_cast<float>(m_iHeight * static_cast<int32_t>(m_lines.size()))) * ys;
    return CVector2(width, height);
}

bool CD3DFont::CanRenderText(const char* text)
{
    // PrepareText first tries to rasterise missing glyphs, so this answers false only for units
    // that are still without a texture afterwards; text with no lines answers true.
    PrepareText(text, m_lines);
    for (const tLine& line : m_lines) {
        for (size_t i = line.begin; i < line.end; ++i) {
            if (m_glyphs[m_text[i]].iTexture == -1) {
                return false;
            }
        }
    }
    return true;
}

tStatus CD3DFont::DrawTextScaled(float x, float y, float z, float xScale, float yScale, const char* text,
                                 uint32_t color, uint32_t flags)
{
    // Nothing is drawn before RestoreDeviceObjects has made the vertex buffer.
    if (!m_device || !m_vertexBuffer) {
        return STATUS_FAIL;
    }
    CRenderDevice& device = *m_device;
    CMatrix        world = IdentityMatrix;
    // The world matrix mirrors x.
    world.m[0][0] = -1.0f;
    device.SetTransform(TS_WORLD, world);
    // Stores the caller's current values of the block's states; they are put back on every return
    // that follows.
    device.CaptureStateBlock(m_savedStateBlock);
    device.ApplyStateBlock(m_drawStateBlock);
    device.SetVertexFormat(kVertexFormat);
    device.SetStreamSource(m_vertexBuffer.get(), kVertexStride);
    const tTextScreen& screen = GetTextScreen();
    // Linear filtering when the caller asks for it or the text screen is stretched, point
    // filtering otherwise, overriding the draw block's linear filters.
    const uint32_t     filter = (flags & D3DFONT_FILTERED) != 0 || screen.bStretched ? TEXF_LINEAR : TEXF_POINT;
    device.SetTextureStageState(0, TSS_MINFILTER, filter);
    device.SetTextureStageState(0, TSS_MAGFILTER, filter);

    PrepareText(text, m_lines);
    if (m_lines.empty()) {
        device.ApplyStateBlock(m_savedStateBlock);
        return STATUS_OK;
    }
    const float xs = xScale * m_fTextScale;
    const float ys = yScale * m_fTextScale;
    const float h = static_cast<float>(m_iHeight);
    // The baseline of line i is y + i * pitch + offset; by default the last line's baseline lands
    // on y and earlier lines stack above it. Two lines of height 16, spacing 4, scale 1: pitch 20,
    // offset -20, baselines y - 20 and y.
    const float pitch = (h + m_fLineSpacing) * ys;
    const float n = static_cast<float>(m_lines.size());
    float       offset = -(n - 1.0f) * pitch;
    // Centred: offset 8 - 10 = -2 in the example gives baselines y - 2 and y + 18; top-aligned:
    // offset 16 gives y + 16 and y + 36.
    if (flags & D3DFONT_CENTERED_Y) {
        offset = h * ys / 2.0f - (n - 1.0f) * pitch / 2.0f;
    } else if (flags & D3DFONT_ALIGN_TOP) {
        offset = h * ys;
    }
    // PIXELMISALIGNED turns all snapping off; PIXELMISALIGNED_ROW keeps snapping the start of each
    // line but not each glyph.
    const bool snapLines = (flags & D3DFONT_PIXELMISALIGNED) == 0;
    const bool snapGlyphs = (flags & (D3DFONT_PIXELMISALIGNED | D3DFONT_PIXELMISALIGNED_ROW)) == 0;

    void* locked = nullptr;
    m_vertexBuffer->Lock(0, 0, locked, LOCK_DISCARD);
    auto*    vertices = static_cast<tFontVertex*>(locked);
    uint32_t triangles = 0;
    int      current = -1;
    // Draws the pending triangles and restarts filling from the start of a freshly discarded
    // buffer.
    const auto flush = [&] {
        m_vertexBuffer->Unlock();
        device.DrawPrimitive(PT_TRIANGLELIST, 0, triangles);
        m_vertexBuffer->Lock(0, 0, locked, LOCK_DISCARD);
        vertices = static_cast<tFontVertex*>(locked);
        triangles = 0;
    };

    for (size_t i = 0; i < m_lines.size(); ++i) {
        const tLine& line = m_lines[i];
        float        baseline = y + static_cast<float>(i) * pitch + offset;
        float        penX = x;
        if (flags & D3DFONT_CENTERED_X) {
            penX = x - LineWidth(line, xs) / 2.0f;
        } else if (flags & D3DFONT_ALIGN_RIGHT) {
            penX = x - LineWidth(line, xs);
        }
        if (snapLines) {
            penX = SnapToPixel(penX, screen.fScaleX);
            baseline = SnapToPixel(baseline, screen.fScaleY);
        }
        for (size_t c = line.begin; c < line.end; ++c) {
            const char16_t unit = m_text[c];
            if (snapGlyphs) {
                penX = SnapToPixel(penX, screen.fScaleX);
            }
            const tFontGlyph& glyph = m_glyphs[unit];
            // After the first warning the unit points at texture 0, so later draws of it no longer
            // log; it adds no advance this time.
            if (glyph.iTexture == -1) {
                CDebugLog::Instance().LogLevel(
                    2, "Warning! CD3DFont::DrawTextScaled: Trying to render unknown character glyph (%s).",
                    UnitToUtf8(unit).c_str());
                if (!m_glyphTextures.empty()) {
                    m_glyphs.Edit(unit).iTexture = 0;
                }
                continue;
            }
            if (static_cast<size_t>(glyph.iTexture) >= m_glyphTextures.size()) {
                continue;
            }
            // A change of texture first draws the triangles made with the previous one, since a
            // batch uses a single texture.
            if (glyph.iTexture != current) {
                if (current != -1 && triangles > 0) {
                    flush();
                }
                const tGlyphTexture& page = m_glyphTextures[glyph.iTexture];
                device.SetTexture(0, page.texture ? page.texture->GetD3DTexture() : nullptr);
                current = glyph.iTexture;
            }
            const tGlyphTexture& page = m_glyphTextures[glyph.iTexture];
            const float          texelWidth = GlyphTexelWidth(glyph);
            // A space, or a failed lock, gives no quad, but the pen still advances below.
            if (unit != u' ' && vertices) {
                const float texelHeight = (glyph.fBottom - glyph.fTop) * static_cast<float>(page.iHeight);
                const float descent = glyph.fDescent * static_cast<float>(page.iHeight);
                const float left = penX;
                const float right = penX + texelWidth * xs;
                // The quad's edges carry texel centres: on a back buffer
                // smaller than the logical screen, a top edge between pixels
                // put the first pixel more than a texel below the glyph's
                // first row, which then vanished (an F read as a bar).
                const float rawTop = baseline - (texelHeight - descent) * ys;
                const float top = snapGlyphs ? SnapToPixel(rawTop, screen.fScaleY) : rawTop;
                const float bottom = baseline + descent * ys;
                // Two triangles per glyph: left-bottom, left-top, right-bottom and right-top,
                // right-bottom, left-top, with texture coordinates at the matching corners.
                tFontVertex* v = vertices + triangles * 3;
                v[0] = {left, bottom, z, color, glyph.fLeft, glyph.fBottom};
                v[1] = {left, top, z, color, glyph.fLeft, glyph.fTop};
                v[2] = {right, bottom, z, color, glyph.fRight, glyph.fBottom};
                v[3] = {right, top, z, color, glyph.fRight, glyph.fTop};
                v[4] = {right, bottom, z, color, glyph.fRight, glyph.fBottom};
                v[5] = {left, top, z, color, glyph.fLeft, glyph.fTop};
                triangles += 2;
                // The first flush comes at 100 triangles, 300 vertices, under the buffer's 400.
                if (triangles * 3 > kBatchVertexLimit) {
                    flush();
                }
            }
            penX += (texelWidth + static_cast<float>(m_iSpacing)) * xs;
        }
    }
    // The last lock is released and what remains is drawn; the caller's states are then restored.
    m_vertexBuffer->Unlock();
    if (triangles > 0) {
        device.DrawPrimitive(PT_TRIANGLELIST, 0, triangles);
    }
    device.ApplyStateBlock(m_savedStateBlock);
    return STATUS_OK;
}
