/*
 * Decodes levels of any supported format to B, G, R, A bytes and grows mip chains. DecodeLevel
 * checks a level against its layout with LevelIsSound. It then unpacks DXT blocks through
 * DecodeDxtBlock, or converts each pixel through DecodePixel. BuildMipLevels decodes every
 * existing level and keeps or re-encodes it through Encode. It makes each missing level by
 * Downsample from the last decoded one, building the chain from largest to smallest.
 */
#include "engine/platform/image/ImageConvert.h"

#include <cstring>
#include <utility>

namespace {

// Little-endian 16-bit read.
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Bit replication widens to 8 bits: 5-bit 31 gives 255, 16 gives 132, and 6-bit 63 gives 255.
void Expand565(uint16_t c, uint8_t bgr[3])
{
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    bgr[0] = static_cast<uint8_t>((b << 3) | (b >> 2));
    bgr[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
    bgr[2] = static_cast<uint8_t>((r << 3) | (r >> 2));
}

// c0 and c1 are compared as whole 16-bit words, not channel by channel. Every entry gets alpha
// 0xFF except the fourth one in three-colour mode.
void DecodeColors(const uint8_t* block, bool allowThreeColor, uint8_t out[64])
{
    const uint16_t c0 = ReadU16(block), c1 = ReadU16(block + 2);
    uint8_t palette[4][4];
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    palette[0][3] = palette[1][3] = palette[2][3] = palette[3][3] = 0xFF;
    for (int ch = 0; ch < 3; ++ch) {
        const uint32_t a = palette[0][ch], b = palette[1][ch];
        if (!allowThreeColor || c0 > c1) {
            // Rounded thirds: with a = 255 and b = 0, entry 2 is 170 and entry 3 is 85.
            palette[2][ch] = static_cast<uint8_t>((2 * a + b + 1) / 3);
            palette[3][ch] = static_cast<uint8_t>((a + 2 * b + 1) / 3);
        } else {
            // Midpoint, with entry 3 black; its alpha is cleared just below.
            palette[2][ch] = static_cast<uint8_t>((a + b + 1) / 2);
            palette[3][ch] = 0;
        }
    }
    if (allowThreeColor && c0 <= c1) {
        palette[3][3] = 0;
    }
    // 2-bit indices, pixel 0 in the lowest bits; pixel i is row i/4, column i%4.
    const uint32_t bits = static_cast<uint32_t>(block[4]) | (static_cast<uint32_t>(block[5]) << 8) |
                          (static_cast<uint32_t>(block[6]) << 16) | (static_cast<uint32_t>(block[7]) << 24);
    for (int i = 0; i < 16; ++i) {
        std::memcpy(out + i * 4, palette[(bits >> (2 * i)) & 3], 4);
    }
}

// Writes only the alpha byte of each pixel, so it must run after DecodeColors, whose 0xFF alpha it
// overwrites.
void DecodeDxt5Alpha(const uint8_t* block, uint8_t out[64])
{
    const uint32_t a0 = block[0], a1 = block[1];
    uint8_t alpha[8] = {static_cast<uint8_t>(a0), static_cast<uint8_t>(a1)};
    // Eight-value mode: with a0 = 255 and a1 = 0, entry 2 is (6*255 + 3)/7 = 219.
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i) {
            alpha[i + 1] = static_cast<uint8_t>(((7 - i) * a0 + i * a1 + 3) / 7);
        }
    } else {
        // Six-value mode; entries 6 and 7 are fixed at 0 and 255.
        for (uint32_t i = 1; i < 5; ++i) {
            alpha[i + 1] = static_cast<uint8_t>(((5 - i) * a0 + i * a1 + 2) / 5);
        }
        alpha[6] = 0;
        alpha[7] = 0xFF;
    }
    // Forty-eight bits of 3-bit indices from bytes 2 to 7, pixel 0 lowest.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) {
        bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    }
    for (int i = 0; i < 16; ++i) {
        out[i * 4 + 3] = alpha[(bits >> (3 * i)) & 7];
    }
}

// One pixel of an uncompressed format to and from B, G, R, A.
void DecodePixel(ePixelFormat format, const uint8_t* in, uint8_t* out)
{
    switch (format) {
    case PIXELFORMAT_A8R8G8B8:
        std::memcpy(out, in, 4);
        break;
    // Only three source bytes are read here, and alpha is forced opaque.
    case PIXELFORMAT_X8R8G8B8:
    case PIXELFORMAT_R8G8B8:
        out[0] = in[0]; out[1] = in[1]; out[2] = in[2]; out[3] = 0xFF;
        break;
    case PIXELFORMAT_R5G6B5:
        Expand565(ReadU16(in), out);
        out[3] = 0xFF;
        break;
    case PIXELFORMAT_X1R5G5B5:
    case PIXELFORMAT_A1R5G5B5: {
        const uint32_t c = ReadU16(in);
        const uint32_t r = (c >> 10) & 31, g = (c >> 5) & 31, b = c & 31;
        out[0] = static_cast<uint8_t>((b << 3) | (b >> 2));
        out[1] = static_cast<uint8_t>((g << 3) | (g >> 2));
        out[2] = static_cast<uint8_t>((r << 3) | (r >> 2));
        // Only A1R5G5B5 takes alpha from the top bit; X1R5G5B5 is always opaque.
        out[3] = (format == PIXELFORMAT_X1R5G5B5 || (c & 0x8000)) ? 0xFF : 0;
        break;
    }
    case PIXELFORMAT_A4R4G4B4: {
        const uint32_t c = ReadU16(in);
        // Multiplying by 17 spreads 4 bits over 8: 15 gives 255, 8 gives 136.
        out[0] = static_cast<uint8_t>((c & 0xF) * 17);
        out[1] = static_cast<uint8_t>(((c >> 4) & 0xF) * 17);
        out[2] = static_cast<uint8_t>(((c >> 8) & 0xF) * 17);
        out[3] = static_cast<uint8_t>(((c >> 12) & 0xF) * 17);
        break;
    }
    case PIXELFORMAT_A8:
        out[0] = out[1] = out[2] = 0;
        out[3] = in[0];
        break;
    case PIXELFORMAT_L8:
        out[0] = out[1] = out[2] = in[0];
        out[3] = 0xFF;
        break;
    default:
        std::memset(out, 0, 4);
        break;
    }
}

// Rounds to nearest: Narrow(255, 31) is 31 and Narrow(128, 31) is 16.
uint32_t Narrow(uint32_t value, uint32_t maxOut) { return (value * maxOut + 127) / 255; }

void WriteU16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Writes BytesPerPixel bytes per pixel, so R8G8B8 writes three bytes and A8 and L8 write one.
void EncodePixel(ePixelFormat format, const uint8_t* in, uint8_t* out)
{
    const uint32_t b = in[0], g = in[1], r = in[2], a = in[3];
    switch (format) {
    case PIXELFORMAT_A8R8G8B8:
        std::memcpy(out, in, 4);
        break;
    case PIXELFORMAT_X8R8G8B8:
        out[0] = in[0]; out[1] = in[1]; out[2] = in[2]; out[3] = 0xFF;
        break;
    case PIXELFORMAT_R8G8B8:
        out[0] = in[0]; out[1] = in[1]; out[2] = in[2];
        break;
    case PIXELFORMAT_R5G6B5:
        WriteU16(out, (Narrow(r, 31) << 11) | (Narrow(g, 63) << 5) | Narrow(b, 31));
        break;
    case PIXELFORMAT_X1R5G5B5:
    case PIXELFORMAT_A1R5G5B5: {
        // Alpha of 128 or more sets the top bit; X1R5G5B5 always sets it.
        const uint32_t top = (format == PIXELFORMAT_X1R5G5B5 || a >= 128) ? 0x8000 : 0;
        WriteU16(out, top | (Narrow(r, 31) << 10) | (Narrow(g, 31) << 5) | Narrow(b, 31));
        break;
    }
    case PIXELFORMAT_A4R4G4B4:
        WriteU16(out, (Narrow(a, 15) << 12) | (Narrow(r, 15) << 8) | (Narrow(g, 15) << 4) | Narrow(b, 15));
        break;
    case PIXELFORMAT_A8:
        out[0] = static_cast<uint8_t>(a);
        break;
    case PIXELFORMAT_L8:
        // The weights sum to 256, so white stays 255: (255*256 + 128) >> 8.
        out[0] = static_cast<uint8_t>((r * 77 + g * 150 + b * 29 + 128) >> 8);
        break;
    default:
        break;
    }
}

// iPitch may exceed the packed pitch, but the bytes must cover iPitch times rows. A DXT5 7x7 level
// needs pitch 32, 2 rows and at least 64 bytes.
bool LevelIsSound(ePixelFormat format, const tImageLevel& level)
{
    uint32_t pitch = 0, rows = 0;
    if (level.iWidth == 0 || level.iHeight == 0 ||
        !GetLevelLayout(format, level.iWidth, level.iHeight, pitch, rows)) {
        return false;
    }
    return level.iPitch >= pitch && level.bytes.size() >= static_cast<size_t>(level.iPitch) * rows;
}

bool DecodeLevel(ePixelFormat format, const tImageLevel& level, tImageLevel& out)
{
    if (!LevelIsSound(format, level)) {
        return false;
    }
    tImageLevel decoded;
    decoded.iWidth  = level.iWidth;
    decoded.iHeight = level.iHeight;
    // Output is always packed at 4 bytes per pixel, whatever the input pitch.
    decoded.iPitch  = level.iWidth * 4;
    decoded.bytes.resize(static_cast<size_t>(decoded.iPitch) * level.iHeight);
    if (IsCompressedFormat(format)) {
        const uint32_t blockBytes = GetBlockBytes(format);
        uint8_t pixels[64];
        // Edge blocks are clipped: in a 6-wide level, block column 1 gives w = 2 pixels, and rows
        // past iHeight are skipped.
        for (uint32_t by = 0; by < (level.iHeight + 3) / 4; ++by) {
            const uint8_t* row = level.bytes.data() + static_cast<size_t>(by) * level.iPitch;
            for (uint32_t bx = 0; bx < (level.iWidth + 3) / 4; ++bx) {
                DecodeDxtBlock(format, row + static_cast<size_t>(bx) * blockBytes, pixels);
                for (uint32_t y = 0; y < 4 && by * 4 + y < level.iHeight; ++y) {
                    const uint32_t w = level.iWidth - bx * 4 < 4 ? level.iWidth - bx * 4 : 4;
                    // Each block column is 4 pixels of 4 bytes, hence bx * 16.
                    std::memcpy(decoded.bytes.data() + static_cast<size_t>(by * 4 + y) * decoded.iPitch + bx * 16,
                                pixels + y * 16, w * 4);
                }
            }
        }
    } else {
        const uint32_t pixelBytes = BytesPerPixel(format);
        for (uint32_t y = 0; y < level.iHeight; ++y) {
            // Source rows step by the level's own pitch, so padded input is honoured.
            const uint8_t* in = level.bytes.data() + static_cast<size_t>(y) * level.iPitch;
            uint8_t* o = decoded.bytes.data() + static_cast<size_t>(y) * decoded.iPitch;
            for (uint32_t x = 0; x < level.iWidth; ++x, in += pixelBytes, o += 4) {
                DecodePixel(format, in, o);
            }
        }
    }
    // out changes only on success.
    out = std::move(decoded);
    return true;
}

// The next smaller level from a B, G, R, A level: each pixel averages the
// 2x2 block above it (clamped at an odd edge).
tImageLevel Downsample(const tImageLevel& src)
{
    tImageLevel dst;
    // Odd sides round down: 5 gives 2. A side of 1 stays 1, and its pixel is averaged with itself
    // through the clamped x1 or y1.
    dst.iWidth  = src.iWidth > 1 ? src.iWidth / 2 : 1;
    dst.iHeight = src.iHeight > 1 ? src.iHeight / 2 : 1;
    dst.iPitch  = dst.iWidth * 4;
    dst.bytes.resize(static_cast<size_t>(dst.iPitch) * dst.iHeight);
    for (uint32_t y = 0; y < dst.iHeight; ++y) {
        const uint32_t y0 = y * 2 < src.iHeight ? y * 2 : src.iHeight - 1;
        const uint32_t y1 = y0 + 1 < src.iHeight ? y0 + 1 : y0;
        for (uint32_t x = 0; x < dst.iWidth; ++x) {
            const uint32_t x0 = x * 2 < src.iWidth ? x * 2 : src.iWidth - 1;
            const uint32_t x1 = x0 + 1 < src.iWidth ? x0 + 1 : x0;
            const uint8_t* p00 = src.bytes.data() + static_cast<size_t>(y0) * src.iPitch + x0 * 4;
            const uint8_t* p01 = src.bytes.data() + static_cast<size_t>(y0) * src.iPitch + x1 * 4;
            const uint8_t* p10 = src.bytes.data() + static_cast<size_t>(y1) * src.iPitch + x0 * 4;
            const uint8_t* p11 = src.bytes.data() + static_cast<size_t>(y1) * src.iPitch + x1 * 4;
            uint8_t* o = dst.bytes.data() + static_cast<size_t>(y) * dst.iPitch + x * 4;
            for (int c = 0; c < 4; ++c) {
                // Adding 2 rounds the four-sample average to nearest.
                o[c] = static_cast<uint8_t>((p00[c] + p01[c] + p10[c] + p11[c] + 2) / 4);
            }
        }
    }
    return dst;
}

// The format passed in must be uncompressed and known to GetLevelLayout, since its result is not
// checked. BuildMipLevels passes only a format whose levels already decoded.
tImageLevel Encode(ePixelFormat format, const tImageLevel& bgra)
{
    tImageLevel level;
    level.iWidth  = bgra.iWidth;
    level.iHeight = bgra.iHeight;
    uint32_t rows = 0;
    GetLevelLayout(format, level.iWidth, level.iHeight, level.iPitch, rows);
    level.bytes.resize(static_cast<size_t>(level.iPitch) * rows);
    const uint32_t pixelBytes = BytesPerPixel(format);
    for (uint32_t y = 0; y < level.iHeight; ++y) {
        const uint8_t* in = bgra.bytes.data() + static_cast<size_t>(y) * bgra.iPitch;
        uint8_t* o = level.bytes.data() + static_cast<size_t>(y) * level.iPitch;
        for (uint32_t x = 0; x < level.iWidth; ++x, in += 4, o += pixelBytes) {
            EncodePixel(format, in, o);
        }
    }
    return level;
}

} // namespace

void DecodeDxtBlock(ePixelFormat format, const uint8_t* block, uint8_t out[64])
{
    switch (format) {
    // DXT1 is an 8-byte colour block alone, in which three-colour mode is allowed.
    case PIXELFORMAT_DXT1:
        DecodeColors(block, true, out);
        break;
    case PIXELFORMAT_DXT3:
        // DXT3 alpha is 16 nibbles in the first 8 bytes, low nibble first; the colour block
        // follows at byte 8.
        DecodeColors(block + 8, false, out);
        for (int i = 0; i < 16; ++i) {
            const uint32_t nibble = (block[i / 2] >> ((i & 1) * 4)) & 0xF;
            out[i * 4 + 3] = static_cast<uint8_t>(nibble * 17);
        }
        break;
    case PIXELFORMAT_DXT5:
        DecodeColors(block + 8, false, out);
        DecodeDxt5Alpha(block, out);
        break;
    default:
        // Other formats give 16 transparent black pixels.
        std::memset(out, 0, 64);
        break;
    }
}

bool DecodeLevelToA8R8G8B8(const tImage& image, uint32_t index, tImageLevel& out)
{
    // Bounds check before indexing.
    if (index >= image.levels.size()) {
        return false;
    }
    return DecodeLevel(image.eFormat, image.levels[index], out);
}

bool BuildMipLevels(tImage& image, uint32_t levelCount)
{
    // Needs at least one level and a non-zero size to start from.
    if (image.levels.empty() || image.iWidth == 0 || image.iHeight == 0) {
        return false;
    }
    const uint32_t full   = GetFullMipChainLength(image.iWidth, image.iHeight);
    // For example, 64x16 has a full chain of 7, so a count of 0 or 9 gives 7.
    const uint32_t wanted = (levelCount == 0 || levelCount > full) ? full : levelCount;
    // Shrinking or an equal count only truncates: nothing is decoded, and a compressed image stays
    // compressed.
    if (image.levels.size() >= wanted) {
        image.levels.resize(wanted);
        return true;
    }
    // Built apart, so the image is left unchanged if any level fails to decode.
    tImage grown;
    // Compressed images grow as A8R8G8B8, so Encode never receives a DXT format.
    grown.eFormat = IsCompressedFormat(image.eFormat) ? PIXELFORMAT_A8R8G8B8 : image.eFormat;
    grown.iWidth  = image.iWidth;
    grown.iHeight = image.iHeight;
    tImageLevel last;
    for (uint32_t i = 0; i < image.levels.size(); ++i) {
        // Every existing level is decoded even when kept as is. This rejects damaged levels and
        // leaves last holding the smallest one, which seeds Downsample.
        if (!DecodeLevel(image.eFormat, image.levels[i], last)) {
            return false;
        }
        grown.levels.push_back(grown.eFormat == image.eFormat ? image.levels[i] : Encode(grown.eFormat, last));
    }
    while (grown.levels.size() < wanted) {
        // Each new level comes from the previous decoded B, G, R, A pixels, not from its encoded
        // form, so rounding of narrow formats does not build up down the chain.
        last = Downsample(last);
        grown.levels.push_back(Encode(grown.eFormat, last));
    }
    // The image is replaced only once the whole chain is built.
    image = std::move(grown);
    return true;
}
