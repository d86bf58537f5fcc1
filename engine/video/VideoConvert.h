#pragma once
#include <cstdint>

// One decoded Y'CbCr picture as the decoder hands it out: three planes of
// 8-bit samples, top row first. Strides may be negative. The chroma planes
// may be half the luma size in either direction (4:2:0, 4:2:2) or the same
// size (4:4:4); which one is read from the plane sizes.
struct tYCbCrPlanes
{
    const uint8_t* pY  = nullptr;
    const uint8_t* pCb = nullptr;
    const uint8_t* pCr = nullptr;
    int iYWidth = 0, iYHeight = 0, iYStride = 0;
    int iCWidth = 0, iCHeight = 0, iCStride = 0;
};

// The lookup tables of the conversion, built once for the process: per
// sample byte, four signed words in the pixel's byte order blue, green, red,
// alpha, each 64 times the sample's share of that channel. Samples are
// limited to the studio range 16..235 first.
struct tYCbCrTables
{
    int16_t luma[256][4];
    int16_t cb[256][4];
    int16_t cr[256][4];
};
const tYCbCrTables& YCbCrTables();

// Converts `width` x `height` pixels whose top-left luma sample is at
// (`x`, `y`) into 32-bit pixels (bytes blue, green, red, alpha = 255) whose
// rows start `pitch` bytes apart at `destination`. Any width and height,
// odd ones included; chroma is taken at the luma position's own chroma
// sample. The caller keeps the rectangle inside the luma plane.
void ConvertYCbCrToBgra(const tYCbCrPlanes& planes, int x, int y, int width, int height, uint8_t* destination,
                        int pitch);
