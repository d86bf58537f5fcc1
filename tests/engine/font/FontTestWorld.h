#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/texture/ResourceTestWorld.h"

class CD3DFont;

// A program folder with a font list, font descriptions and font files, on
// the null device. The font manager is made fresh for every test.
class FontTestWorld : public ResourceTestWorld
{
protected:
    void SetUp() override;
    void TearDown() override;

    // "Fonts\AllFonts.xml" with one entry per {name, description file}.
    void WriteFontList(const std::vector<std::pair<std::string, std::string>>& fonts);
    // A description "Fonts\<file>" naming `image` with these sub-parameters.
    void WriteDescription(const std::string& file, const std::string& image,
                          const std::vector<std::pair<std::string, std::string>>& values,
                          const std::vector<std::string>& letters = {});
    // Copies the demo's outline font into "Fonts\DejaVuSans.ttf".
    void CopyDejaVu();
    // A list with one outline font "Sans" of that height and these values.
    CD3DFont* MakeOutlineFont(int height, const std::vector<std::pair<std::string, std::string>>& values = {});

    // The vertices of the font's last batch: x, y, z, colour, u, v each.
    struct tVertex
    {
        float    x, y, z;
        uint32_t color;
        float    u, v;
    };
    std::vector<tVertex> ReadBatch(CD3DFont& font, uint32_t triangles);
    // Triangle counts of the draw calls since the call log was last cleared.
    std::vector<uint32_t> DrawCounts() const;
};

// A glyph grid image: cells of the given widths, all `cellHeight` tall, in
// one band, each filled with opaque white where `ink` says so (all of it by
// default), framed by `marker`; the baseline of every cell in row
// `baseline` marked with `baselineColor` (equal to `marker`: no baseline).
std::string MakeGridTga(const std::vector<uint32_t>& widths, uint32_t cellHeight, uint32_t baseline,
                        uint32_t marker, uint32_t baselineColor);
