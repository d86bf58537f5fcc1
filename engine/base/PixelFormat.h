#pragma once
#include <cstdint>

// Pixel formats of textures and images. The numbers are the ones data files
// and caches carry, so they must not change.
enum ePixelFormat : uint32_t
{
    PIXELFORMAT_UNKNOWN  = 0,
    PIXELFORMAT_R8G8B8   = 20,
    PIXELFORMAT_A8R8G8B8 = 21,
    PIXELFORMAT_X8R8G8B8 = 22,
    PIXELFORMAT_R5G6B5   = 23,
    PIXELFORMAT_X1R5G5B5 = 24,
    PIXELFORMAT_A1R5G5B5 = 25,
    PIXELFORMAT_A4R4G4B4 = 26,
    PIXELFORMAT_A8       = 28,
    PIXELFORMAT_L8       = 50,
    PIXELFORMAT_DXT1     = 0x31545844,   // "DXT1" as a little-endian word
    PIXELFORMAT_DXT3     = 0x33545844,
    PIXELFORMAT_DXT5     = 0x35545844,
};

inline bool IsCompressedFormat(ePixelFormat format)
{
    return format == PIXELFORMAT_DXT1 || format == PIXELFORMAT_DXT3 || format == PIXELFORMAT_DXT5;
}

// Bytes per pixel of an uncompressed format; 0 for compressed or unknown ones.
inline uint32_t BytesPerPixel(ePixelFormat format)
{
    switch (format) {
    case PIXELFORMAT_R8G8B8:   return 3;
    case PIXELFORMAT_A8R8G8B8:
    case PIXELFORMAT_X8R8G8B8: return 4;
    case PIXELFORMAT_R5G6B5:
    case PIXELFORMAT_X1R5G5B5:
    case PIXELFORMAT_A1R5G5B5:
    case PIXELFORMAT_A4R4G4B4: return 2;
    case PIXELFORMAT_A8:
    case PIXELFORMAT_L8:       return 1;
    default:                   return 0;
    }
}
