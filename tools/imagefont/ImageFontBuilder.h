#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Builds an image font from an outline font: every glyph in a cell framed by
// marker pixels, in bands as wide as the image, with the baseline marked in
// each cell's left border. The engine's image-font reader finds the cells
// again by the markers.
struct tImageFont
{
    uint32_t              iWidth = 0, iHeight = 0;
    std::vector<uint32_t> pixels;    // ARGB, top row first
    std::u16string        letters;   // one per cell, in cell order
    int                   iCellHeight = 0;  // the font's line height
};

constexpr uint32_t kImageFontMarker   = 0xFFFF00FFu;
constexpr uint32_t kImageFontBaseline = 0xFF00FF00u;

// False with `error` set when the font cannot be read or a glyph does not
// fit the width.
bool BuildImageFont(const std::string& fontPath, int pixelHeight, const std::u16string& letters, uint32_t width,
                    tImageFont& out, std::string& error);

// An uncompressed 32-bit TGA, top row first.
std::string EncodeTga(const tImageFont& font);
// The description document (text XML) of the font, naming `imageName`.
std::string DescribeImageFont(const tImageFont& font, const std::string& imageName);
