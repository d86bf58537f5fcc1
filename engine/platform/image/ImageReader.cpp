#include "engine/platform/image/ImageReader.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <stb/stb_image.h>

#include "engine/files/FileIO.h"
#include "engine/log/CDebugLog.h"

namespace {

struct tStbFree
{
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

uint32_t ReadU16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t ReadU32(const uint8_t* p) { return ReadU16(p) | ReadU16(p + 2) << 16; }

// Uncompressed BMP: the pixel rows end at the row stride times the height
// past the pixel offset. Other kinds are left to the decoder.
bool IsBmpCutShort(const uint8_t* data, size_t size)
{
    if (size < 30) {
        return true;   // not even the header: the decoder would make one up
    }
    const uint64_t offset     = ReadU32(data + 10);
    const uint32_t headerSize = ReadU32(data + 14);
    uint64_t       width = 0, height = 0, bits = 0, compression = 0;
    if (headerSize == 12) {
        width  = ReadU16(data + 18);
        height = ReadU16(data + 20);
        bits   = ReadU16(data + 24);
    } else if (size < 34) {
        return true;
    } else {
        width       = ReadU32(data + 18);
        height      = static_cast<uint64_t>(std::llabs(static_cast<int32_t>(ReadU32(data + 22))));
        bits        = ReadU16(data + 28);
        compression = ReadU32(data + 30);
    }
    const bool plain = compression == 0 || compression == 3 || compression == 6;
    if (!plain || bits == 0 || bits > 32 || width == 0 || width > kMaxImageDimension || offset < 14 + headerSize) {
        return false;
    }
    const uint64_t stride = (width * bits + 31) / 32 * 4;
    return size < offset + stride * height;
}

// TGA (the format the decoder falls back to when no other signature
// matches): the colour map and the pixels, or the run-length packets that
// make them, must all be there.
bool IsTgaCutShort(const uint8_t* data, size_t size)
{
    if (size < 18) {
        return true;   // not even the header: the decoder would make one up
    }
    const uint32_t type  = data[2];
    const uint64_t map   = data[1] != 0 ? uint64_t(ReadU16(data + 5)) * ((data[7] + 7u) / 8u) : 0;
    const uint64_t count = uint64_t(ReadU16(data + 12)) * ReadU16(data + 14);
    const uint64_t pixel = (data[16] + 7u) / 8u;
    uint64_t       at    = 18u + data[0] + map;
    if (pixel == 0 || pixel > 4) {
        return false;
    }
    if (type == 1 || type == 2 || type == 3) {
        return size < at + count * pixel;
    }
    if (type != 9 && type != 10 && type != 11) {
        return false;
    }
    for (uint64_t done = 0; done < count;) {
        if (at >= size) {
            return true;
        }
        const uint8_t  packet = data[at++];
        const uint64_t run    = (packet & 0x7Fu) + 1u;
        at += (packet & 0x80u) ? pixel : run * pixel;
        done += run;
    }
    return at > size;
}

// JPEG: the decoder fills whatever the scans lack with grey and says
// nothing. The segments and the scans after them must run up to the
// end-of-image marker; a file that ends before it was cut. Bytes after the
// marker are not looked at.
bool IsJpegCutShort(const uint8_t* data, size_t size)
{
    size_t at     = 2;   // past the start-of-image marker
    bool   inScan = false;
    while (at + 1 < size) {
        if (data[at] != 0xFF) {
            if (!inScan) {
                return false;   // no marker where one belongs: damage the decoder reports
            }
            ++at;   // entropy-coded data
            continue;
        }
        const uint8_t marker = data[at + 1];
        if (marker == 0xD9) {
            return false;   // end of image
        }
        if (marker == 0xFF) {
            ++at;   // a fill byte before a marker
            continue;
        }
        // A stuffed zero inside a scan, a restart marker or a marker that
        // carries no length.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (at + 3 >= size) {
            return true;
        }
        const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
        if (length < 2) {
            return false;
        }
        at += 2 + length;
        inScan = marker == 0xDA;   // start of scan: its coded data follows the header
    }
    return true;
}

bool IsCutShort(const uint8_t* data, size_t size)
{
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
        return IsJpegCutShort(data, size);
    }
    static const char* const kOtherSignatures[] = {"\x89PNG", "GIF8", "8BPS", "#?", "\x53\x80\xF6\x34"};
    for (const char* signature : kOtherSignatures) {
        const size_t length = std::strlen(signature);
        if (size >= length && std::memcmp(data, signature, length) == 0) {
            return false;
        }
    }
    if (size >= 2 && data[0] == 'P' && (data[1] == '5' || data[1] == '6')) {
        return false;
    }
    return data[0] == 'B' && data[1] == 'M' ? IsBmpCutShort(data, size) : IsTgaCutShort(data, size);
}

bool ReadStbImage(const uint8_t* data, size_t size, const std::string& name, tImage& image)
{
    if (size > static_cast<size_t>(INT_MAX)) {
        CDebugLog::Instance().LogLevel(1, "ReadImage: '%s' is too large to decode.", name.c_str());
        return false;
    }
    const int length = static_cast<int>(size);
    // The header first, so a damaged size cannot make the decoder allocate
    // gigabytes before we refuse it.
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        CDebugLog::Instance().LogLevel(1, "ReadImage: '%s' is not a readable image (%s).",
                                       name.c_str(), stbi_failure_reason());
        return false;
    }
    if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) > kMaxImageDimension ||
        static_cast<uint32_t>(height) > kMaxImageDimension) {
        CDebugLog::Instance().LogLevel(1, "ReadImage: '%s' has an unsupported size %ix%i.",
                                       name.c_str(), width, height);
        return false;
    }
    // The decoder reads past the end of a BMP or TGA as zeros, and past the
    // end of a JPEG as grey, and calls the picture good: a cut file would
    // show as a flat patch with no word why.
    if (IsCutShort(data, size)) {
        CDebugLog::Instance().LogLevel(1, "ReadImage: '%s' is damaged (cut short).", name.c_str());
        return false;
    }
    const std::unique_ptr<stbi_uc, tStbFree> pixels(
        stbi_load_from_memory(data, length, &width, &height, &channels, 4));
    if (!pixels) {
        CDebugLog::Instance().LogLevel(1, "ReadImage: '%s' is damaged (%s).",
                                       name.c_str(), stbi_failure_reason());
        return false;
    }

    tImageLevel level;
    level.iWidth  = static_cast<uint32_t>(width);
    level.iHeight = static_cast<uint32_t>(height);
    level.iPitch  = level.iWidth * 4;
    const size_t count = static_cast<size_t>(level.iWidth) * level.iHeight;
    level.bytes.resize(count * 4);
    const stbi_uc* in = pixels.get();
    uint8_t* out = level.bytes.data();
    // A transparent colour of an RGB file (a PNG tRNS chunk) shows only in
    // the pixels, so alpha is tracked while swizzling RGBA into B, G, R, A.
    uint8_t alphaAnd = 0xFF;
    for (size_t i = 0; i < count; ++i, in += 4, out += 4) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = in[3];
        alphaAnd &= in[3];
    }
    const bool hasAlpha = channels == 2 || channels == 4 || alphaAnd != 0xFF;
    image.eFormat = hasAlpha ? PIXELFORMAT_A8R8G8B8 : PIXELFORMAT_X8R8G8B8;
    image.iWidth  = level.iWidth;
    image.iHeight = level.iHeight;
    image.levels.push_back(std::move(level));
    return true;
}

} // namespace

bool ReadImageMemory(const uint8_t* data, size_t size, const std::string& name, tImage& image)
{
    image = tImage();
    if (data == nullptr || size == 0) {
        CDebugLog::Instance().LogLevel(1, "ReadImage: '%s' is empty.", name.c_str());
        return false;
    }
    bool ok = false;
    if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) {
        ok = ReadDdsMemory(data, size, name, image);
    } else {
        ok = ReadStbImage(data, size, name, image);
    }
    if (!ok) {
        image = tImage();
    }
    return ok;
}

bool ReadImageFile(const std::string& diskPath, tImage& image)
{
    image = tImage();
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(diskPath, bytes)) {
        CDebugLog::Instance().LogLevel(1, "ReadImage: cannot read '%s'.", diskPath.c_str());
        return false;
    }
    return ReadImageMemory(bytes.data(), bytes.size(), diskPath, image);
}
