/*
 * Size arithmetic shared by the DDS reader and the converters: the length of a full mip chain, the
 * bytes of one DXT block, and the pitch and row count a level takes in a format.
 */
#include "engine/platform/image/Image.h"

uint32_t GetFullMipChainLength(uint32_t width, uint32_t height)
{
    // Only the larger side counts, since the smaller one stops at 1. For example, 5x3 goes 5, 2,
    // 1, giving 3 levels.
    uint32_t largest = width > height ? width : height;
    uint32_t levels  = 1;
    while (largest > 1) {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

uint32_t GetBlockBytes(ePixelFormat format)
{
    switch (format) {
    case PIXELFORMAT_DXT1: return 8;
    case PIXELFORMAT_DXT3:
    case PIXELFORMAT_DXT5: return 16;
    default:               return 0;
    }
}

bool GetLevelLayout(ePixelFormat format, uint32_t width, uint32_t height,
                    uint32_t& pitch, uint32_t& rows)
{
    const uint32_t blockBytes = GetBlockBytes(format);
    if (blockBytes != 0) {
        // Partial blocks round up: a 5x2 DXT1 level has pitch 2*8 = 16 and 1 row.
        pitch = ((width + 3) / 4) * blockBytes;
        rows  = (height + 3) / 4;
        return true;
    }
    // A zero from BytesPerPixel marks an unknown format; pitch and rows are then left untouched.
    const uint32_t pixelBytes = BytesPerPixel(format);
    if (pixelBytes == 0) {
        return false;
    }
    pitch = width * pixelBytes;
    rows  = height;
    return true;
}
