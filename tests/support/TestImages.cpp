/*
 * Builds TGA files in memory: an 18-byte header, then each 32-bit pixel written byte by byte.
 */
#include "tests/support/TestImages.h"

std::string MakeTgaPixels(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb)
{
    std::string out(18, '\0');
    out[2]  = 2;   // uncompressed true colour
    // Width and height are 16-bit little-endian fields, so only their low 16 bits are kept.
    out[12] = static_cast<char>(width & 0xFF);
    out[13] = static_cast<char>(width >> 8);
    out[14] = static_cast<char>(height & 0xFF);
    out[15] = static_cast<char>(height >> 8);
    out[16] = 32;
    out[17] = 0x28;   // 8 alpha bits, top-left origin
    out.reserve(out.size() + argb.size() * 4);
    for (const uint32_t pixel : argb) {
        for (int i = 0; i < 4; ++i) {
            // Low byte first: 0xFF102030 is written as 30 20 10 FF, the B, G, R, A order of the
            // file.
            out.push_back(static_cast<char>(pixel >> (8 * i)));   // B, G, R, A
        }
    }
    return out;
}

std::string MakeTga(uint32_t width, uint32_t height, uint32_t argb)
{
    // The pixel count is widened to size_t before multiplying.
    return MakeTgaPixels(width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, argb));
}
