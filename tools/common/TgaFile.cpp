/*
 * Writes ARGB pixels as an uncompressed 32-bit TGA: an 18-byte header holding 16-bit width and
 * height, then each pixel's bytes lowest first, which puts them in the B, G, R, A order the format
 * stores.
 */
#include "tools/common/TgaFile.h"

#include <cstdio>

bool WriteTgaFile(const std::string& path, int width, int height, const std::vector<uint32_t>& argb)
{
    // The header's size fields hold 16 bits each, which explains the 0xFFFF limit.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF ||
        argb.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        return false;
    }
    std::vector<uint8_t> bytes(18, 0);
    bytes[2]  = 2;   // uncompressed true colour
    bytes[12] = static_cast<uint8_t>(width & 0xFF);
    bytes[13] = static_cast<uint8_t>(width >> 8);
    bytes[14] = static_cast<uint8_t>(height & 0xFF);
    bytes[15] = static_cast<uint8_t>(height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28;   // 8 alpha bits, top row first
    bytes.reserve(bytes.size() + argb.size() * 4);
    for (const uint32_t p : argb) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(p >> (8 * i)));   // B, G, R, A
        }
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose is checked as well, since buffered data is only written out on close.
    return std::fclose(file) == 0 && written;
}
