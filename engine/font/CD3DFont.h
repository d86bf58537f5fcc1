#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/base/Status.h"
#include "engine/font/tGlyphTable.h"
#include "engine/xml/hashstring.h"

class CRenderDevice;
class CTexture;
class CVertexBuffer;
class enXml;
struct FT_FaceRec_;

struct tGlyphTexture
{
    std::shared_ptr<CTexture> texture;
    uint32_t                  iWidth = 0, iHeight = 0;
};

// A font: the glyph of every UTF-16 code unit and the device objects it
// draws with. Made only by the font manager, by name; the description file
// that the font list names for it chooses the glyph source: an outline font
// file (glyphs rasterised on first use and packed into glyph textures that
// grow) or an image with the glyphs inside a grid of marker pixels.
//
// The object lives as long as the font manager; deleting the device objects
// drops only its textures and device objects, so pointers handed out stay
// valid and the font sets itself up again on the next restore.
// Main thread only.
class CD3DFont
{
public:
    explicit CD3DFont(const hashstring& name);
    ~CD3DFont();
    CD3DFont(const CD3DFont&) = delete;
    CD3DFont& operator=(const CD3DFont&) = delete;

    // ---- device objects ----
    // Reads the description and sets up the glyph source. STATUS_FAIL after
    // one log line naming why; the font then keeps no device.
    tStatus InitDeviceObjects(CRenderDevice* device);
    // The vertex buffer and the two state blocks, made when missing; a font
    // without device first repeats its initialisation with the application's
    // device, unless that failed on the font's data (then it is not repeated
    // until DeleteDeviceObjects, so its line is logged once). STATUS_FAIL
    // when there is no set-up, the device's result when the buffer cannot be
    // made.
    tStatus RestoreDeviceObjects();
    // Drops the vertex buffer and the state blocks (before a reset). Always
    // STATUS_OK; glyph textures are managed and stay.
    tStatus InvalidateDeviceObjects();
    // Drops every device object and glyph texture, forgets the device, the
    // glyphs and the face. The object itself stays usable.
    void DeleteDeviceObjects();

    // ---- text (UTF-8, cut into lines at U+000A) ----
    // STATUS_FAIL when the font has no device; otherwise STATUS_OK, also
    // when glyphs are missing (each missing code unit is logged once).
    tStatus DrawTextScaled(float x, float y, float z, float xScale, float yScale, const char* text, uint32_t color,
                           uint32_t flags);
    // {width, height}; {0, 0} for an empty text.
    CVector2 MeasureTextScaled(const char* text, float xScale, float yScale);
    // False when some code unit of the text has no glyph.
    bool CanRenderText(const char* text);

    // Rasterises one code unit of an outline font into the glyph textures
    // when it has no glyph yet.
    void RenderGlyphToTextures(char16_t unit);

    // ---- what tests and tools read ----
    const hashstring&    GetName() const { return m_name; }
    int32_t              GetHeight() const { return m_iHeight; }
    float                GetLineSpacing() const { return m_fLineSpacing; }
    int32_t              GetSpacing() const { return m_iSpacing; }
    float                GetTextScale() const { return m_fTextScale; }
    bool                 HasDevice() const { return m_device != nullptr; }
    bool                 IsOutline() const { return m_bGlyphsOnDemand; }
    const tFontGlyph&    GetGlyph(char16_t unit) const { return m_glyphs[unit]; }
    size_t               GetGlyphTextureCount() const { return m_glyphTextures.size(); }
    const tGlyphTexture& GetGlyphTexture(size_t index) const { return m_glyphTextures[index]; }
    // The glyph transform handed to the rasteriser: xx, xy, yx, yy in 16.16,
    // then the offset x, y in 26.6.
    const std::array<int32_t, 6>& GetGlyphTransform() const { return m_transform; }
    // The font's dynamic vertex buffer (null unless restored), for tests
    // that read the last batch back.
    CVertexBuffer* GetVertexBuffer() const { return m_vertexBuffer.get(); }
    // The glyph texture that stopped packing after it could not grow.
    bool IsTextureFull() const { return m_bTextureFull; }

private:
    struct tLine
    {
        size_t begin = 0, end = 0;   // code units [begin, end) of the converted text
    };

    tStatus LoadFontDescription(CRenderDevice* device);
    tStatus LoadImageFont(const std::string& imagePath, const enXml& description, const std::string& descName,
                          CRenderDevice* device);
    template <class tPixel>
    void ScanImageGlyphs(const uint8_t* bits, int pitch, uint32_t width, uint32_t height,
                         const std::vector<char16_t>& letters, const std::string& imagePath,
                         const std::string& descName);
    tStatus LoadFreeTypeFont(const std::string& fontPath, const enXml& description, const std::string& descName,
                             CRenderDevice* device);
    // One attempt at a code unit; true when the glyph texture had to make
    // room and the code unit must be tried again.
    bool RasteriseOnce(char16_t unit);
    bool AddGlyphTexture();
    std::shared_ptr<CTexture> MakeGlyphTexture(uint32_t size) const;
    void ReleaseGlyphTextures();

    // The text converted and cut into lines; outline glyphs made on the way.
    void PrepareText(const char* text, std::vector<tLine>& lines);
    float LineWidth(const tLine& line, float xs) const;
    float GlyphTexelWidth(const tFontGlyph& glyph) const;

    bool                           m_bGlyphsOnDemand = false;
    hashstring                     m_name;
    int32_t                        m_iHeight = 0;
    float                          m_fLineSpacing = 0.0f;
    CRenderDevice*                 m_device = nullptr;   // not owned
    bool                           m_bSetUpFailed = false;   // on its data, with a device
    std::unique_ptr<CVertexBuffer> m_vertexBuffer;
    std::vector<tGlyphTexture>     m_glyphTextures;
    float                          m_fTextScale = 1.0f;
    int32_t                        m_iSpacing = 0;
    int32_t                        m_iTextureInterGlyphSpacing = 0;
    tGlyphTable                    m_glyphs;             // by code unit
    FT_FaceRec_*                   m_face = nullptr;     // owned by the font manager
    uint32_t                       m_iPenX = 0, m_iPenY = 0, m_iRowHeight = 0;
    float                          m_fEmboldenValue = 0.0f;
    std::array<int32_t, 6>         m_transform = {0x10000, 0, 0, 0x10000, 0, 0};
    uint32_t                       m_savedStateBlock = 0, m_drawStateBlock = 0;
    bool                           m_bTextureFull = false;
    // Reused by every call so drawing does not allocate once warm.
    std::u16string                 m_text;
    std::vector<tLine>             m_lines;
};
