#pragma once
#include <array>
#include <cstdint>
#include <memory>

// Where the image of one UTF-16 code unit lies in a glyph texture.
// Coordinates are 0..1 across the texture, taken at texel centres (an edge
// at texel p is stored as (p + 0.5) / size).
struct tFontGlyph
{
    float   fLeft = 0.0f, fTop = 0.0f, fRight = 0.0f, fBottom = 0.0f;
    float   fDescent = 0.0f;   // the part below the baseline, as a share of the texture's height
    int16_t iTexture = -1;     // -1: no glyph yet
};

// The glyph of every UTF-16 code unit, in pages of 256 units made on the
// first write to one of them: a font's text uses a few scripts, and a full
// table of 65,536 glyphs (1.5 MB) for each font would be almost all unused.
// An entry never written reads as a glyph not made yet.
class tGlyphTable
{
public:
    static constexpr uint32_t kPageSize  = 256;
    static constexpr uint32_t kPageCount = 65536 / kPageSize;

    const tFontGlyph& operator[](char16_t unit) const
    {
        const std::unique_ptr<tFontGlyph[]>& page = m_pages[unit / kPageSize];
        return page ? page[unit % kPageSize] : NoGlyph();
    }
    // The entry to write; makes its page.
    tFontGlyph& Edit(char16_t unit)
    {
        std::unique_ptr<tFontGlyph[]>& page = m_pages[unit / kPageSize];
        if (!page) {
            page = std::make_unique<tFontGlyph[]>(kPageSize);
        }
        return page[unit % kPageSize];
    }
    // Every unit back to "no glyph yet"; the pages go.
    void Clear()
    {
        for (std::unique_ptr<tFontGlyph[]>& page : m_pages) {
            page.reset();
        }
    }
    // Calls visit(unit, glyph) for each unit of the pages made, in order.
    template <class tVisit>
    void ForEachMade(tVisit&& visit)
    {
        for (uint32_t p = 0; p < kPageCount; ++p) {
            if (m_pages[p]) {
                for (uint32_t i = 0; i < kPageSize; ++i) {
                    visit(static_cast<char16_t>(p * kPageSize + i), m_pages[p][i]);
                }
            }
        }
    }
    size_t GetPageCount() const
    {
        size_t count = 0;
        for (const std::unique_ptr<tFontGlyph[]>& page : m_pages) {
            count += page != nullptr;
        }
        return count;
    }

private:
    static const tFontGlyph& NoGlyph()
    {
        static const tFontGlyph none;
        return none;
    }

    std::array<std::unique_ptr<tFontGlyph[]>, kPageCount> m_pages;
};
