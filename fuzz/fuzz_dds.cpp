#include <cstddef>
#include <cstdint>

#include "engine/platform/image/ImageConvert.h"
#include "engine/platform/image/ImageReader.h"

// The DDS reader, then everything a reader's caller does with its result:
// decoding every level and growing a mip chain.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tImage image;
    if (!ReadDdsMemory(data, size, "fuzz.dds", image)) {
        return 0;
    }
    if (image.levels.empty()) {
        __builtin_trap();
    }
    for (uint32_t i = 0; i < image.GetLevelCount(); ++i) {
        tImageLevel decoded;
        if (!DecodeLevelToA8R8G8B8(image, i, decoded)) {
            __builtin_trap();
        }
    }
    if (static_cast<uint64_t>(image.iWidth) * image.iHeight <= 256 * 256) {
        BuildMipLevels(image, 0);
    }
    return 0;
}
