#pragma once
#include <cstdint>
#include <vector>

#include "engine/base/PixelFormat.h"

// A decoded image as plain data, ready for the render device to upload.
// Pixels are little-endian words in the format's layout: A8R8G8B8 is stored
// as the bytes B, G, R, A; R5G6B5 as one 16-bit word per pixel. DXT formats
// hold their 4x4 blocks as the file has them. The fourth byte of X8R8G8B8
// is 0xFF from stb_image and as the file has it (often 0) from a DDS file.

// Larger images are refused as damaged; no texture of the game comes near.
constexpr uint32_t kMaxImageDimension = 16384;

struct tImageLevel
{
    uint32_t iWidth  = 0;
    uint32_t iHeight = 0;
    // Bytes from one row to the next; for DXT formats one row of 4x4 blocks.
    uint32_t iPitch  = 0;
    // iPitch * GetLevelRows(...) bytes.
    std::vector<uint8_t> bytes;
};

struct tImage
{
    ePixelFormat eFormat = PIXELFORMAT_UNKNOWN;
    uint32_t     iWidth  = 0;
    uint32_t     iHeight = 0;
    // Level 0 is iWidth x iHeight; each next one halves both sides (at
    // least 1). Never empty for an image that was read successfully.
    std::vector<tImageLevel> levels;

    uint32_t GetLevelCount() const { return static_cast<uint32_t>(levels.size()); }
};

// Side length of mip level `level` of a side of `size` pixels (at least 1).
inline uint32_t GetMipSize(uint32_t size, uint32_t level)
{
    const uint32_t s = level >= 32 ? 0 : size >> level;
    return s == 0 ? 1 : s;
}

// Levels of a full chain down to 1 x 1 (1 for a 1 x 1 image).
uint32_t GetFullMipChainLength(uint32_t width, uint32_t height);

// Pitch and row count of one level in `format`: for DXT formats a row is one
// row of 4x4 blocks. False for an unknown format.
bool GetLevelLayout(ePixelFormat format, uint32_t width, uint32_t height,
                    uint32_t& pitch, uint32_t& rows);

// Bytes of one 4x4 block of a DXT format (8 or 16); 0 for other formats.
uint32_t GetBlockBytes(ePixelFormat format);
