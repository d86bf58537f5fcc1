#pragma once
#include <cstdint>

#include "engine/platform/image/Image.h"

// Software decoding and mip generation, for levels that are locked for
// reading and for chains the file does not carry.

// Decodes one 4x4 block into 16 pixels of A8R8G8B8 (bytes B, G, R, A, rows
// top to bottom). DXT1 blocks whose first colour is not above the second use
// the three-colour mode with transparent black; DXT3 and DXT5 colour blocks
// always use four colours. Interpolated channels round to nearest:
// (2a + b + 1) / 3 and (a + b + 1) / 2 for colours, (k·a0 + j·a1 + 3) / 7 and
// (k·a0 + j·a1 + 2) / 5 for DXT5 alpha.
void DecodeDxtBlock(ePixelFormat format, const uint8_t* block, uint8_t out[64]);

// Level `index` of `image` as A8R8G8B8 (pitch width * 4), whatever its
// format. False when the index is out of range, the format is unknown or
// the level holds fewer bytes than its layout needs.
bool DecodeLevelToA8R8G8B8(const tImage& image, uint32_t index, tImageLevel& out);

// Makes the image hold `levelCount` levels (0: a full chain down to 1 x 1).
// Extra levels are dropped; missing ones are made by averaging 2x2 blocks
// of the level above. A compressed image that must grow is first decoded
// to A8R8G8B8, since re-encoding DXT blocks would lose DXT1 transparency.
// False (image unchanged) when the image is empty or a level is damaged.
bool BuildMipLevels(tImage& image, uint32_t levelCount);
