// gamelookgen: the game scene's lively props, drawn from code: the signpost's
// three boards (the texture the broker switches between), the crate and the
// mark it shows, the shore's water and the foam that scrolls over it, the
// shade the game fades in from, and a small creature's soft round shadow. Small 32-bit TGA textures into OUT/Textures;
// the same bytes every run.
//
//   gamelookgen OUT
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/common/TgaFile.h"

namespace
{


uint32_t Argb(float a, float r, float g, float b)
{
    const auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255)); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

bool Write(const std::string& path, int width, int height, const std::function<uint32_t(int, int)>& texel)
{
    std::vector<uint32_t> argb;
    argb.reserve(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            argb.push_back(texel(x, y));
        }
    }
    return WriteTgaFile(path, width, height, argb);
}

// A 64 x 128 signpost: a post, and a board with an arrow in the board's own
// colour pointing left (`arrow` -1), right (1) or nowhere (0).
std::function<uint32_t(int, int)> Signpost(float r, float g, float b, int arrow)
{
    return [=](int x, int y) {
        const bool post = x >= 28 && x < 36 && y >= 40;
        const bool board = x >= 4 && x < 60 && y >= 12 && y < 52;
        if (board) {
            const bool rim = x < 7 || x >= 57 || y < 15 || y >= 49;
            const float grain = 0.9f + 0.1f * std::sin(static_cast<float>(y) * 1.3f);
            // The arrow: a shaft along the board's middle and a head at its tip.
            const int   tip = arrow < 0 ? 12 : 51;
            const int   dx = arrow < 0 ? x - tip : tip - x;
            const bool  shaft = arrow != 0 && y >= 29 && y < 35 && dx >= 8 && dx < 38;
            const bool  head = arrow != 0 && dx >= 0 && dx < 12 && std::abs(y - 32) <= dx;
            if (rim) {
                return Argb(1, 0.30f, 0.20f, 0.10f);
            }
            if (shaft || head) {
                return Argb(1, 0.97f, 0.95f, 0.85f);
            }
            return Argb(1, r * grain, g * grain, b * grain);
        }
        if (post) {
            return Argb(1, 0.42f, 0.28f, 0.14f);
        }
        return Argb(0, 0, 0, 0);
    };
}

uint32_t CrateTexel(int x, int y)
{
    const bool  edge = x < 5 || x >= 59 || y < 5 || y >= 59;
    const bool  brace = std::abs(x - y) < 4 || std::abs(x + y - 63) < 4;
    const float plank = 0.85f + 0.15f * std::sin(static_cast<float>(y) * 0.8f);
    if (edge || brace) {
        return Argb(1, 0.45f, 0.30f, 0.14f);
    }
    return Argb(1, 0.72f * plank, 0.52f * plank, 0.28f * plank);
}

// A round yellow badge with a dark exclamation mark.
uint32_t MarkTexel(int x, int y)
{
    const float dx = static_cast<float>(x) - 31.5f, dy = static_cast<float>(y) - 31.5f;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d > 30.0f) {
        return Argb(0, 0, 0, 0);
    }
    const bool bar = x >= 28 && x < 36 && y >= 12 && y < 40;
    const bool dot = x >= 28 && x < 36 && y >= 45 && y < 53;
    if (bar || dot) {
        return Argb(1, 0.20f, 0.12f, 0.05f);
    }
    return d > 27.0f ? Argb(1, 0.60f, 0.40f, 0.05f) : Argb(1, 1.0f, 0.84f, 0.20f);
}

// An L8 DDS of a window: four bright panes in a soft dark frame, the mask
// the glade's window-shaped light shines through.
bool WriteWindowMask(const std::string& path)
{
    constexpr uint32_t side = 64;
    std::string        bytes = "DDS ";
    const auto put = [&bytes](uint32_t v) {
        for (int k = 0; k < 4; ++k) {
            bytes += char((v >> (8 * k)) & 0xFFu);
        }
    };
    put(124);
    put(0x100F);   // caps, height, width, pitch, pixel format
    put(side);
    put(side);
    put(side);
    put(0);
    put(0);
    for (int k = 0; k < 11; ++k) {
        put(0);
    }
    put(32);
    put(0x20000);   // luminance
    put(0);
    put(8);
    put(0xFF);
    put(0);
    put(0);
    put(0);
    put(0x1000);
    for (int k = 0; k < 4; ++k) {
        put(0);
    }
    // The light fades out towards the mask's rim and dims softly under the
    // cross of the frame: the darkness samples the mask once per vertex of
    // its grid, so sharp panes came out as hard-edged squares.
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const float cx = float(x) + 0.5f, cy = float(y) + 0.5f, half = float(side) * 0.5f;
            const float rim = std::fmin(std::fmin(cx, float(side) - cx), std::fmin(cy, float(side) - cy));
            const float fade = std::fmin(1.0f, rim / 20.0f);
            const float bar = std::fmin(std::fabs(cx - half), std::fabs(cy - half));
            const float shade = 1.0f - 0.55f * std::exp(-bar * bar / 18.0f);
            bytes += char(int(16.0f + 219.0f * fade * fade * shade));
        }
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gamelookgen OUT\n");
        return 2;
    }
    const std::string out = std::string(argv[1]) + "/Textures/";
    bool ok = true;
    ok = Write(out + "GameSignpost.tga", 64, 128, Signpost(0.66f, 0.50f, 0.30f, 0)) && ok;
    ok = Write(out + "GameSignpostShore.tga", 64, 128, Signpost(0.25f, 0.45f, 0.75f, 1)) && ok;
    ok = Write(out + "GameSignpostMaze.tga", 64, 128, Signpost(0.30f, 0.55f, 0.25f, -1)) && ok;
    ok = Write(out + "GameCrate.tga", 64, 64, CrateTexel) && ok;
    ok = Write(out + "GameMark.tga", 64, 64, MarkTexel) && ok;
    ok = Write(out + "GameShade.tga", 8, 8, [](int, int) { return Argb(1, 0.02f, 0.03f, 0.06f); }) && ok;
    ok = Write(out + "GameWhite.tga", 8, 8, [](int, int) { return Argb(1, 1, 1, 1); }) && ok;
    ok = WriteWindowMask(out + "LightWindow.dds") && ok;
    ok = Write(out + "GameRed.tga", 8, 8, [](int, int) { return Argb(1, 0.85f, 0.05f, 0.05f); }) && ok;
    // Darkest in the middle and fading to nothing at the ellipse's rim, so
    // it reads as a shadow on any ground, never as a dark tile.
    ok = Write(out + "GameBlobShadow.tga", 32, 16, [](int x, int y) {
             const float dx = (float(x) + 0.5f - 16.0f) / 16.0f, dy = (float(y) + 0.5f - 8.0f) / 8.0f;
             const float edge = std::fmax(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
             return Argb(0.55f * std::fmin(1.0f, edge * 2.0f), 0.02f, 0.03f, 0.04f);
         }) && ok;
    if (!ok) {
        std::fprintf(stderr, "gamelookgen: cannot write below %s\n", argv[1]);
        return 1;
    }
    return 0;
}
