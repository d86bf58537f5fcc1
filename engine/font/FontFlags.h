#pragma once
#include <cstdint>
#include <string>

// Layout flags of text drawing. The numbers travel through documents and
// saved states (as their names, see ParseFontFlags), so they must not change.
enum eFontFlags : uint32_t
{
    D3DFONT_ALIGN_LEFT          = 0x00,   // default: each line starts at x
    D3DFONT_ALIGN_BOTTOM        = 0x00,   // default: the last line's baseline at y
    D3DFONT_CENTERED_X          = 0x01,
    D3DFONT_ALIGN_RIGHT         = 0x02,   // ignored with D3DFONT_CENTERED_X
    D3DFONT_CENTERED_Y          = 0x04,
    D3DFONT_ALIGN_TOP           = 0x08,   // ignored with D3DFONT_CENTERED_Y
    D3DFONT_TWOSIDED            = 0x10,   // kept for the data's sake; changes nothing
    D3DFONT_FILTERED            = 0x20,   // linear glyph filtering
    D3DFONT_PIXELMISALIGNED     = 0x40,   // no snapping to pixels
    D3DFONT_PIXELMISALIGNED_ROW = 0x80,   // line starts snapped, glyphs within a line not
};

// The flags named in `text`, pieces cut at every "," and ";". Each piece must
// be a name exactly (case and blanks count); any other piece, the empty one
// included, logs "Unknown font flag: %s. Skipping." and adds nothing.
uint32_t ParseFontFlags(const std::string& text);
// The names of the set bits 0x1 .. 0x80 in that order, joined by ","; the two
// names of value 0 are never written, other bits are dropped.
std::string FontFlagsToString(uint32_t flags);
