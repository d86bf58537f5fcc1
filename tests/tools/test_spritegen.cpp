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

// The values of every `<element attribute="...">` in a text XML file, in
// order: enough to read the demo's entity and model files.
std::vector<std::string> Values(const std::string& text, const std::string& element, const char* attribute)
{
    std::vector<std::string> values;
    const std::string        open = "<" + element + " " + attribute + "=\"";
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        const size_t first = at + open.size(), end = text.find('"', first);
        if (end != std::string::npos) {
            values.push_back(text.substr(first, end - first));
        }
    }
    return values;
}

// A data path as the files write it (".\Textures\Hero\Walk.tga") made a
// relative path with slashes.
std::string Slashed(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path.rfind("./", 0) == 0 ? path.substr(2) : path;
}

// How many of the sheet's 4 x 2 cells have a texel in their bottom rows,
// where the character's feet are.
int CellsStanding(const tSheet& sheet)
{
    const int blockWidth = sheet.iWidth / 4, blockHeight = sheet.iHeight / 2;
    int       standing   = 0;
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
    return standing;
}

}  // namespace

// Each sheet spritegen writes is drawn through the quad of the model its
// animation's entity names: cell (u, v) shows the quad's texture rectangle
// moved u steps across and v down. Every cell must land on its own block of
// the sheet at one texel per screen unit, so the point-filtered picture is
// the drawing texel for texel. An animal's quad may show only the lower
// half of the cell it is drawn in, and its sheet then keeps only that half:
// a sheet cut for another quad than its own, or a block taken from the
// wrong half (with no feet in its bottom rows), shows here.
TEST(Spritegen, EveryCellOfEverySheetIsShownTexelForTexel)
{
    CTempFolder folder;
    for (const char* kind : {"Hero", "Animals", "Fishing", "People", "Hunting"}) {
        std::filesystem::create_directories(folder.Path() + "/Textures/" + kind);
    }
    ASSERT_EQ(RunTool(OSTREL_SPRITEGEN, {folder.Path()}, folder).iExit, 0);

    const std::string data = OSTREL_DATA_SOURCES;
    int               checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data + "/Grouped/Entities")) {
        const std::string entity = ReadText(entry.path().string());
        if (entity.find("\"CAICharacterAnimation\"") == std::string::npos) {
            continue;
        }
        SCOPED_TRACE(entry.path().filename().string());
        const std::vector<std::string> models = Values(entity, "Model", "FileName");
        const std::vector<std::string> stepsU = Values(entity, "fStepU", "Value");
        const std::vector<std::string> stepsV = Values(entity, "fStepV", "Value");
        ASSERT_EQ(models.size(), 1u);
        ASSERT_EQ(stepsU.size(), 1u);
        ASSERT_EQ(stepsV.size(), 1u);
        const std::string modelFile = data + "/Models/" + Slashed(models[0]);
        const std::vector<std::string> xFiles = Values(ReadText(modelFile), "FileName", "Value");
        ASSERT_EQ(xFiles.size(), 1u) << modelFile;
        tQuad quad;
        ASSERT_TRUE(ReadQuad(std::filesystem::path(modelFile).parent_path().string() + "/" + xFiles[0], quad));
        const float stepU = std::stof(stepsU[0]), stepV = std::stof(stepsV[0]);
        EXPECT_FLOAT_EQ(quad.fU0, 0.0f);
        EXPECT_FLOAT_EQ(quad.fV0, 0.0f);
        EXPECT_FLOAT_EQ(quad.fU1 - quad.fU0, stepU);
        EXPECT_FLOAT_EQ(quad.fV1 - quad.fV0, stepV);
        for (const std::string& texture : Values(entity, "sTexture", "Value")) {
            const std::string path = folder.Path() + "/" + Slashed(texture);
            if (!std::filesystem::exists(path)) {
                continue;   // not spritegen's
            }
            SCOPED_TRACE(texture);
            ++checked;
            const tSheet sheet = ReadSheet(path);
            ASSERT_FALSE(sheet.alphas.empty());
            EXPECT_FLOAT_EQ(stepU * float(sheet.iWidth), quad.fWidth);
            EXPECT_FLOAT_EQ(stepV * float(sheet.iHeight), quad.fHeight);
            if (texture.find("Fishing") != std::string::npos) {
                continue;   // the tackle floats
            }
            // An animal sinking out of sight leaves empty cells at the end.
            const bool animal = texture.find("Animals") != std::string::npos;
            EXPECT_GE(CellsStanding(sheet), animal ? 1 : 8);
        }
    }
    EXPECT_GT(checked, 300);
}
