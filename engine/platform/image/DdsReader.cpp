/*
 * Parses a DDS file held in memory into a tImage. ReadDdsMemory checks the magic and the two size
 * fields, then reads the dimensions, flags, mip count and pixel-format record as little-endian
 * words. FormatOf maps the record to an ePixelFormat, and each mip level is then copied in turn
 * from the bytes after the header, sized by GetLevelLayout. 24-bit files are widened to X8R8G8B8
 * level by level through WidenRgb. Every refusal goes through Refuse, which logs the reason, and
 * the image is left empty on any failure.
 */
#include <cstring>

#include "engine/log/CDebugLog.h"
#include "engine/platform/image/ImageReader.h"

// The DDS layout: "DDS ", a 124-byte header with a 32-byte pixel-format
// record inside, then the levels of the main image, largest first, each
// packed without row padding.

namespace {

constexpr uint32_t kHeaderSize        = 124;
constexpr uint32_t kPixelFormatSize   = 32;
constexpr uint32_t DDSD_MIPMAPCOUNT   = 0x20000;
constexpr uint32_t DDPF_ALPHAPIXELS   = 0x1;
constexpr uint32_t DDPF_ALPHA         = 0x2;
constexpr uint32_t DDPF_FOURCC        = 0x4;
constexpr uint32_t DDPF_RGB           = 0x40;
constexpr uint32_t DDPF_LUMINANCE     = 0x20000;
constexpr uint32_t DDSCAPS2_CUBEMAP   = 0x200;
constexpr uint32_t DDSCAPS2_VOLUME    = 0x200000;

// Builds the word byte by byte, so the result does not depend on the host's byte order or on the
// alignment of p.
uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Fields in the order they lie at header offsets 76 to 100: flags, code, bit count, then the red,
// green, blue and alpha masks.
struct tDdsPixelFormat
{
    uint32_t dwFlags, dwFourCC, dwBitCount, dwRMask, dwGMask, dwBMask, dwAMask;
};

// True only for the uncompressed formats FormatOf can otherwise produce; used when a file's code
// field carries an ePixelFormat value.
bool IsFormatNumber(uint32_t value)
{
    switch (value) {
    case PIXELFORMAT_A8R8G8B8: case PIXELFORMAT_X8R8G8B8: case PIXELFORMAT_R5G6B5:
    case PIXELFORMAT_X1R5G5B5: case PIXELFORMAT_A1R5G5B5: case PIXELFORMAT_A4R4G4B4:
    case PIXELFORMAT_A8: case PIXELFORMAT_L8: case PIXELFORMAT_R8G8B8:
        return true;
    default:
        return false;
    }
}

// The format a pixel-format record describes, or UNKNOWN. 24-bit RGB is
// returned as R8G8B8 and widened by the caller.
ePixelFormat FormatOf(const tDdsPixelFormat& pf)
{
    // A set FOURCC flag decides the format by the code alone, and the masks are ignored. The code
    // is compared with the enum values themselves.
    if (pf.dwFlags & DDPF_FOURCC) {
        switch (pf.dwFourCC) {
        case PIXELFORMAT_DXT1: return PIXELFORMAT_DXT1;
        case PIXELFORMAT_DXT3: return PIXELFORMAT_DXT3;
        case PIXELFORMAT_DXT5: return PIXELFORMAT_DXT5;
        default:
            // Some writers put the format's number where the code goes.
            return IsFormatNumber(pf.dwFourCC) ? static_cast<ePixelFormat>(pf.dwFourCC)
                                               : PIXELFORMAT_UNKNOWN;
        }
    }
    // The alpha mask counts only with DDPF_ALPHAPIXELS set; without it a stray mask reads as 0.
    // For example, 32-bit 0xFF0000/0xFF00/0xFF masks with no alpha flag give X8R8G8B8.
    const bool alpha = (pf.dwFlags & DDPF_ALPHAPIXELS) != 0;
    if (pf.dwFlags & DDPF_RGB) {
        const uint32_t a = alpha ? pf.dwAMask : 0;
        if (pf.dwBitCount == 32 && pf.dwRMask == 0xFF0000 && pf.dwGMask == 0xFF00 && pf.dwBMask == 0xFF) {
            // Any 32-bit alpha mask other than the top byte or none is refused rather than read
            // with the wrong alpha.
            return a == 0xFF000000u ? PIXELFORMAT_A8R8G8B8 : a == 0 ? PIXELFORMAT_X8R8G8B8 : PIXELFORMAT_UNKNOWN;
        }
        // 24-bit RGB is accepted only without alpha.
        if (pf.dwBitCount == 24 && pf.dwRMask == 0xFF0000 && pf.dwGMask == 0xFF00 && pf.dwBMask == 0xFF && a == 0) {
            return PIXELFORMAT_R8G8B8;
        }
        if (pf.dwBitCount == 16) {
            if (pf.dwRMask == 0xF800 && pf.dwGMask == 0x7E0 && pf.dwBMask == 0x1F && a == 0) {
                return PIXELFORMAT_R5G6B5;
            }
            // A 1-5-5-5 layout with alpha mask 0x8000 is A1R5G5B5, with none is X1R5G5B5, and with
            // any other mask is unknown.
            if (pf.dwRMask == 0x7C00 && pf.dwGMask == 0x3E0 && pf.dwBMask == 0x1F) {
                return a == 0x8000 ? PIXELFORMAT_A1R5G5B5 : a == 0 ? PIXELFORMAT_X1R5G5B5 : PIXELFORMAT_UNKNOWN;
            }
            if (pf.dwRMask == 0xF00 && pf.dwGMask == 0xF0 && pf.dwBMask == 0xF && a == 0xF000) {
                return PIXELFORMAT_A4R4G4B4;
            }
        }
        return PIXELFORMAT_UNKNOWN;
    }
    // An 8-bit luminance record with the alpha-pixels flag set falls through to the A8 test.
    if ((pf.dwFlags & DDPF_LUMINANCE) && pf.dwBitCount == 8 && pf.dwRMask == 0xFF && !alpha) {
        return PIXELFORMAT_L8;
    }
    if ((pf.dwFlags & DDPF_ALPHA) && pf.dwBitCount == 8 && pf.dwAMask == 0xFF) {
        return PIXELFORMAT_A8;
    }
    return PIXELFORMAT_UNKNOWN;
}

// Always false, so callers can write return Refuse(...).
bool Refuse(const std::string& name, const char* reason)
{
    CDebugLog::Instance().LogLevel(1, "ReadImage: DDS file '%s' is damaged or unsupported: %s.",
                                   name.c_str(), reason);
    return false;
}

// The device has no 24-bit format; widen to X8R8G8B8 as it is read.
void WidenRgb(const uint8_t* in, uint32_t width, uint32_t height, tImageLevel& level)
{
    // For example, width 3 gives pitch 12, and a 3x2 level takes 24 bytes made from 18 file bytes.
    // Neither side pads rows, so the pixels are walked as one run.
    level.iPitch = width * 4;
    level.bytes.resize(static_cast<size_t>(level.iPitch) * height);
    uint8_t* out = level.bytes.data();
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i, in += 3, out += 4) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = 0xFF;
    }
}

} // namespace

bool ReadDdsMemory(const uint8_t* data, size_t size, const std::string& name, tImage& image)
{
    // Reset first so a refusal never leaves part of an earlier image in the caller's object.
    image = tImage();
    // The size must cover the magic and the whole header before any field is read; every offset
    // read from h stays below 124.
    if (data == nullptr || size < 4 + kHeaderSize) {
        return Refuse(name, "shorter than its header");
    }
    if (std::memcmp(data, "DDS ", 4) != 0) {
        return Refuse(name, "no DDS magic");
    }
    const uint8_t* h = data + 4;
    // Offset 72 is where the pixel-format record starts; it and the header carry their own sizes.
    if (ReadU32(h) != kHeaderSize || ReadU32(h + 72) != kPixelFormatSize) {
        return Refuse(name, "wrong header size");
    }
    const uint32_t flags     = ReadU32(h + 4);
    const uint32_t height    = ReadU32(h + 8);
    const uint32_t width     = ReadU32(h + 12);
    const uint32_t mipCount  = ReadU32(h + 24);
    const uint32_t caps2     = ReadU32(h + 108);
    const tDdsPixelFormat pf = {ReadU32(h + 76), ReadU32(h + 80), ReadU32(h + 84), ReadU32(h + 88),
                                ReadU32(h + 92), ReadU32(h + 96), ReadU32(h + 100)};

    // Bounding each side keeps pitch and level sizes far from uint32_t overflow.
    if (width == 0 || height == 0 || width > kMaxImageDimension || height > kMaxImageDimension) {
        return Refuse(name, "size out of range");
    }
    if (caps2 & (DDSCAPS2_CUBEMAP | DDSCAPS2_VOLUME)) {
        return Refuse(name, "cube and volume textures are not supported");
    }
    const ePixelFormat fileFormat = FormatOf(pf);
    if (fileFormat == PIXELFORMAT_UNKNOWN) {
        return Refuse(name, "pixel format not supported");
    }
    // Writers disagree on the flag; a count without it is still a count.
    uint32_t levels = (mipCount != 0 && ((flags & DDSD_MIPMAPCOUNT) || mipCount > 1)) ? mipCount : 1;
    // For example, 256x64 has a full chain of 9 levels, so a count of 10 is refused. A zero count,
    // or a count of 1 without the flag, reads one level.
    if (levels > GetFullMipChainLength(width, height)) {
        return Refuse(name, "more mip levels than a full chain");
    }

    // Sizes below are measured with fileFormat (3 bytes per pixel), while the image records
    // X8R8G8B8.
    const bool widen = fileFormat == PIXELFORMAT_R8G8B8;
    const ePixelFormat format = widen ? PIXELFORMAT_X8R8G8B8 : fileFormat;
    const uint8_t* p = data + 4 + kHeaderSize;
    size_t left = size - 4 - kHeaderSize;
    image.levels.reserve(levels);
    for (uint32_t i = 0; i < levels; ++i) {
        tImageLevel level;
        level.iWidth  = GetMipSize(width, i);
        level.iHeight = GetMipSize(height, i);
        uint32_t pitch = 0, rows = 0;
        // For example, a DXT1 level of 10x6 gives pitch 3*8 = 24 and 2 rows, so 48 bytes.
        GetLevelLayout(fileFormat, level.iWidth, level.iHeight, pitch, rows);
        const size_t bytes = static_cast<size_t>(pitch) * rows;
        // Checked before copying; a level that does not fit rejects the whole image, not only that
        // level.
        if (bytes > left) {
            image = tImage();
            return Refuse(name, "truncated pixel data");
        }
        if (widen) {
            WidenRgb(p, level.iWidth, level.iHeight, level);
        } else {
            level.iPitch = pitch;
            level.bytes.assign(p, p + bytes);
        }
        // Levels lie back to back, so p advances by exactly the level's size in the file. Bytes
        // after the last level are ignored.
        p += bytes;
        left -= bytes;
        image.levels.push_back(std::move(level));
    }
    // The header fields are set only once every level has been read.
    image.eFormat = format;
    image.iWidth  = width;
    image.iHeight = height;
    return true;
}
