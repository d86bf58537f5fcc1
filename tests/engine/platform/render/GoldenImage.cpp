/*
 * Converts a test's ARGB pixels to RGBA bytes and writes them as a PNG under the build tree. When
 * OSTREL_UPDATE_GOLDEN is exactly "1", it then overwrites the golden PNG under the source tree.
 * Otherwise it loads the golden and counts the pixels whose largest colour-channel difference
 * exceeds the tolerance. The returned string is empty on a match; otherwise it names the file
 * problem, the size mismatch, or the count and the worst difference.
 */
#include "tests/engine/platform/render/GoldenImage.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <filesystem>

#include "engine/base/StringUtil.h"

namespace {

std::vector<uint8_t> ToRgba(const std::vector<uint32_t>& argb)
{
    std::vector<uint8_t> rgba(argb.size() * 4);
    for (size_t i = 0; i < argb.size(); ++i) {
        // Each 32-bit pixel is split by shifts, so 0xFF336699 becomes the bytes 33 66 99 FF.
        rgba[i * 4 + 0] = static_cast<uint8_t>(argb[i] >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(argb[i] >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(argb[i]);
        rgba[i * 4 + 3] = 0xFF;   // the back buffer's alpha means nothing on screen
    }
    return rgba;
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height)
{
    // The out and golden folders may not exist yet; PNG rows are width*4 bytes with no padding.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return stbi_write_png(path.c_str(), static_cast<int>(width), static_cast<int>(height), 4, rgba.data(),
                          static_cast<int>(width * 4)) != 0;
}

}  // namespace

std::string CompareWithGolden(const std::string& name, const std::vector<uint32_t>& argb, uint32_t width,
                              uint32_t height, int tolerance, double maxShare)
{
    const std::vector<uint8_t> seen = ToRgba(argb);
    const std::string outPath    = std::string(OSTREL_BINARY_DIR) + "/golden-out/" + name + ".png";
    const std::string goldenPath = std::string(OSTREL_SOURCE_DIR) + "/tests/golden/" + name + ".png";
    // The seen image is written before any comparison, so it exists even when the golden is
    // missing or differs.
    if (!WritePng(outPath, seen, width, height)) {
        return "cannot write " + outPath;
    }
    const char* update = std::getenv("OSTREL_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        return WritePng(goldenPath, seen, width, height) ? "" : "cannot write " + goldenPath;
    }
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels makes stbi_load expand any golden to RGBA, so it indexes the same way
    // as seen.
    stbi_uc* golden = stbi_load(goldenPath.c_str(), &w, &h, &channels, 4);
    if (!golden) {
        return "no golden " + goldenPath + " (look at " + outPath + ", then run with OSTREL_UPDATE_GOLDEN=1)";
    }
    std::string problem;
    if (static_cast<uint32_t>(w) != width || static_cast<uint32_t>(h) != height) {
        problem = FormatString("size %ux%u, golden %dx%d", width, height, w, h);
    } else {
        size_t differing = 0;
        int    worst     = 0;
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
            int diff = 0;
            // Only RGB is compared; our own alpha was forced to 0xFF.
            for (int c = 0; c < 3; ++c) {
                diff = std::max(diff, std::abs(static_cast<int>(seen[i * 4 + c]) - static_cast<int>(golden[i * 4 + c])));
            }
            worst = std::max(worst, diff);
            differing += diff > tolerance ? 1 : 0;
        }
        // For 64x64 pixels and the default 0.005, 20 differing pixels (0.0049) pass and 21
        // (0.0051) fail.
        const double share = static_cast<double>(differing) / (static_cast<double>(width) * height);
        if (share > maxShare) {
            problem = FormatString("%zu pixels differ (worst by %d levels); see %s", differing, worst, outPath.c_str());
        }
    }
    stbi_image_free(golden);
    return problem;
}
