#include "engine/platform/image/ImageReader.h"

#include <climits>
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
