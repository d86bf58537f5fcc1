#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/files/FileIO.h"
#include "engine/platform/xfile/XFileReader.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/CToolRun.h"

namespace {

// Every animation of the demo steps over a sheet of 4 x 2 cells this way
// (fStepU, fStepV in its entity file).
constexpr float kStepU = 0.25f;
constexpr float kStepV = 0.5f;

// A 32-bit TGA as spritegen writes it (18-byte header, top row first,
// BGRA): its size and the alpha of every texel; empty when it is not one.
struct tSheet
{
    int                  iWidth = 0, iHeight = 0;
    std::vector<uint8_t> alphas;

    uint8_t Alpha(int x, int y) const { return alphas[size_t(y) * size_t(iWidth) + size_t(x)]; }
};

tSheet ReadSheet(const std::string& path)
{
    tSheet               sheet;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes) || bytes.size() < 18 || bytes[2] != 2 || bytes[16] != 32) {
        return sheet;
    }
    const int width = bytes[12] | (bytes[13] << 8), height = bytes[14] | (bytes[15] << 8);
    if (bytes.size() < 18 + size_t(width) * size_t(height) * 4) {
        return sheet;
    }
    sheet.iWidth  = width;
    sheet.iHeight = height;
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        sheet.alphas.push_back(bytes[18 + i * 4 + 3]);
    }
    return sheet;
}

enum eFeet
{
    FEET_NONE,        // the picture need not touch the block's bottom (the fishing tackle)
    FEET_SOME_CELL,
    FEET_EVERY_CELL,
};

// The sprite quad of a model: its extent on screen (x across, z up) and the
// texture rectangle of the sheet's first cell.
struct tQuad
{
    float fWidth = 0.0f, fHeight = 0.0f;
    float fU0 = 1e9f, fV0 = 1e9f, fU1 = -1e9f, fV1 = -1e9f;
};

bool ReadQuad(const std::string& path, tQuad& quad)
{
    tXFile file;
    if (!ReadXFile(path, file) || file.root.children.empty() || file.root.children[0].meshes.empty()) {
        return false;
    }
    float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
    for (const tXVertex& vertex : file.root.children[0].meshes[0].vertices) {
        x0       = std::min(x0, vertex.p3Position.x);
        x1       = std::max(x1, vertex.p3Position.x);
        z0       = std::min(z0, vertex.p3Position.z);
        z1       = std::max(z1, vertex.p3Position.z);
        quad.fU0 = std::min(quad.fU0, vertex.p2TexCoord.x);
        quad.fU1 = std::max(quad.fU1, vertex.p2TexCoord.x);
        quad.fV0 = std::min(quad.fV0, vertex.p2TexCoord.y);
        quad.fV1 = std::max(quad.fV1, vertex.p2TexCoord.y);
    }
    quad.fWidth  = x1 - x0;
    quad.fHeight = z1 - z0;
    return true;
}

}  // namespace

// Each sheet spritegen writes is drawn through its model's quad: cell (u, v)
// of the animation shows the quad's texture rectangle moved by u steps
// across and v down. Every cell must land on its own block of the sheet at
// one texel per screen unit (so the point-filtered picture is the drawing,
// texel for texel), with the character's feet in the block's bottom rows:
// an animal's quad shows only the lower half of the cell it is drawn in,
// and its sheet keeps only that half, so a block taken from the wrong half,
// or a quad that still reaches for the dropped half, shows here.
TEST(Spritegen, EveryCellOfEverySheetIsShownTexelForTexel)
{
    CTempFolder folder;
    for (const char* kind : {"Hero", "Animals", "Fishing", "People", "Hunting"}) {
        std::filesystem::create_directories(folder.Path() + "/Textures/" + kind);
    }
    ASSERT_EQ(RunTool(OSTREL_SPRITEGEN, {folder.Path()}, folder).iExit, 0);

    struct tCase
    {
        const char* model;
        const char* sheets;
        eFeet       feet;
    };
    const tCase cases[] = {
        {"Hero/HeroSprite.x", "Hero", FEET_EVERY_CELL},
        {"Hero/HeroSprite.x", "People", FEET_EVERY_CELL},
        {"Hero/HeroSprite.x", "Fishing", FEET_NONE},
        // An animal sinking out of sight has empty cells at the end.
        {"Hero/AnimalSprite.x", "Animals", FEET_SOME_CELL},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.sheets);
        tQuad quad;
        ASSERT_TRUE(ReadQuad(std::string(OSTREL_DATA_SOURCES) + "/Models/" + c.model, quad));
        EXPECT_FLOAT_EQ(quad.fU0, 0.0f);
        EXPECT_FLOAT_EQ(quad.fV0, 0.0f);
        EXPECT_FLOAT_EQ(quad.fU1 - quad.fU0, kStepU);
        EXPECT_FLOAT_EQ(quad.fV1 - quad.fV0, kStepV);
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path() + "/Textures/" + c.sheets)) {
            const std::string name = entry.path().filename().string();
            if (name == "Gull.tga") {
                continue;   // the shore's gull has a model of its own
            }
            SCOPED_TRACE(name);
            ++count;
            const tSheet sheet = ReadSheet(entry.path().string());
            ASSERT_FALSE(sheet.alphas.empty());
            EXPECT_FLOAT_EQ((quad.fU1 - quad.fU0) * float(sheet.iWidth), quad.fWidth);
            EXPECT_FLOAT_EQ((quad.fV1 - quad.fV0) * float(sheet.iHeight), quad.fHeight);
            if (c.feet == FEET_NONE) {
                continue;
            }
            const int blockWidth = int(kStepU * float(sheet.iWidth)), blockHeight = int(kStepV * float(sheet.iHeight));
            int       standing = 0;
            for (int cell = 0; cell < 8; ++cell) {
                const int left = (cell % 4) * blockWidth, bottom = (cell / 4 + 1) * blockHeight;
                bool      feet = false;
                for (int y = bottom - 12; y < bottom && !feet; ++y) {
                    for (int x = left; x < left + blockWidth && !feet; ++x) {
                        feet = sheet.Alpha(x, y) > 0;
                    }
                }
                standing += feet ? 1 : 0;
            }
            EXPECT_EQ(standing >= (c.feet == FEET_EVERY_CELL ? 8 : 1), true) << standing << " cells stand";
        }
        EXPECT_GT(count, 10);
    }
}
