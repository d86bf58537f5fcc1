#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/tmSingleton.h"
#include "engine/xml/hashstring.h"

// Stand-in for the font layer, reduced to what text labels call: a named
// font that measures and draws a text. The fonts work replaces this file.
class CD3DFont
{
public:
    explicit CD3DFont(const hashstring& name) : m_name(name) {}

    const hashstring& GetName() const { return m_name; }

    // Size of the text at these scales: a fixed advance per byte and a fixed
    // line height, enough for bounds and layout tests.
    void GetTextExtent(const std::string& text, float scaleX, float scaleY, float& width, float& height) const;
    void DrawTextScaled(float x, float y, float z, float scaleX, float scaleY, const std::string& text,
                        uint32_t color, uint32_t flags);

    static constexpr float kAdvance = 8.0f;
    static constexpr float kLineHeight = 16.0f;

    // What was drawn (tests).
    struct tDrawnText { float x, y, z, sx, sy; std::string text; uint32_t color, flags; };
    const std::vector<tDrawnText>& GetDrawn() const { return m_drawn; }
    void ClearDrawn() { m_drawn.clear(); }

private:
    hashstring              m_name;
    std::vector<tDrawnText> m_drawn;
};

// Font flag bits of text labels (values kept: saved states name them).
enum eFontFlags : uint32_t
{
    D3DFONT_CENTERED_X = 0x1,
    D3DFONT_ALIGN_RIGHT = 0x2,
    D3DFONT_CENTERED_Y = 0x4,
    D3DFONT_ALIGN_TOP = 0x8,
    D3DFONT_TWOSIDED = 0x10,
    D3DFONT_FILTERED = 0x20,
};

// The fonts by name. The stand-in knows the fonts that were added to it.
class CFontManager : public tmSingleton<CFontManager>
{
public:
    // The font of that name, or null; not owned by the caller.
    CD3DFont* GetFont(const hashstring& name);
    // Stand-in setup: makes a font of that name known.
    CD3DFont* AddFont(const hashstring& name);
    void      Clear() { m_fonts.clear(); }

private:
    std::map<hashstring, std::unique_ptr<CD3DFont>> m_fonts;
};
