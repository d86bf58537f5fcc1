#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/files/FileIO.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/CToolRun.h"

namespace {

// The alpha of every texel of a 32-bit TGA as uigen writes it (18-byte
// header, top row first, BGRA); empty when the file is not such an image.
std::vector<uint8_t> Alphas(const std::string& path, int& width, int& height)
{
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> alphas;
    if (!ReadWholeFile(path, bytes) || bytes.size() < 18 || bytes[2] != 2 || bytes[16] != 32) {
        return alphas;
    }
    width  = bytes[12] | (bytes[13] << 8);
    height = bytes[14] | (bytes[15] << 8);
    if (bytes.size() < 18 + size_t(width) * size_t(height) * 4) {
        return alphas;
    }
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        alphas.push_back(bytes[18 + i * 4 + 3]);
    }
    return alphas;
}

}  // namespace

// Every look of a button is solid inside its rounded rim, the disabled one
// too: a button of the in-game display stands over the world, which must
// not show through it. So is the panel behind every window and pop-up, or a
// window over another (help over a pop-up) shows the other's words through.
TEST(Uigen, EveryButtonLookAndTheWindowPanelAreSolidInsideTheirRims)
{
    CTempFolder folder;
    ASSERT_EQ(RunTool(OSTREL_UIGEN, {folder.Path()}, folder).iExit, 0);
    const struct { const char* look; int corner; } looks[] = {
        {"FrontendButton", 8}, {"FrontendButtonLit", 8}, {"FrontendButtonDown", 8}, {"FrontendButtonOff", 8},
        {"FrontendPanel", 14},
    };
    for (const auto& [look, corner] : looks) {
        SCOPED_TRACE(look);
        int width = 0, height = 0;
        const std::vector<uint8_t> alphas = Alphas(folder.Path() + "/" + look + ".tga", width, height);
        ASSERT_FALSE(alphas.empty());
        // Clear of the corners' rounding.
        for (int y = corner; y < height - corner; ++y) {
            for (int x = corner; x < width - corner; ++x) {
                ASSERT_EQ(alphas[size_t(y) * size_t(width) + size_t(x)], 255) << x << "," << y;
            }
        }
    }
}
