// uigen: the frontend's generated art. Writes the dialog panel, the button
// backgrounds, the slider's track and thumb, the volume bar and its speaker,
// the list box's well and highlight, the credits' window and dial, the
// tooltip's frame, the dialog portraits and their ring, the mouse arrow and
// the cursor's other kinds, the start-up screen's sky and the black screen
// cover as
// 32-bit TGA files (top-left origin, straight alpha) into one folder.
//
//   uigen OUTPUT_FOLDER
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/TgaFile.h"
#include "tools/uigen/Cursors.h"

namespace {

struct tColour
{
    float r, g, b, a;
};

tColour Mix(const tColour& x, const tColour& y, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Signed distance from the pixel centre to a rounded rectangle's edge:
// negative inside.
float RoundedBoxDistance(float px, float py, float w, float h, float radius)
{
    const float qx = std::fabs(px - w * 0.5f) - (w * 0.5f - radius);
    const float qy = std::fabs(py - h * 0.5f) - (h * 0.5f - radius);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

struct tStyle
{
    tColour top, bottom;     // fill gradient
    tColour border;          // outer rim
    tColour inner;           // a thin light line inside the rim
    float   radius;
    float   borderWidth;
};

// A rounded, bordered box filling the image, antialiased at its edge.
std::vector<uint32_t> Box(int w, int h, const tStyle& s)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float d = RoundedBoxDistance(x + 0.5f, y + 0.5f, static_cast<float>(w), static_cast<float>(h),
                                               s.radius);
            tColour c = Mix(s.top, s.bottom, static_cast<float>(y) / static_cast<float>(std::max(h - 1, 1)));
            // Rim, then the light line just inside it.
            if (d > -s.borderWidth) {
                c = s.border;
            } else if (d > -s.borderWidth - 1.0f) {
                c = Mix(c, s.inner, 0.7f);
            }
            c.a *= std::clamp(0.5f - d, 0.0f, 1.0f);
            const auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
            pixels[static_cast<size_t>(y) * w + x] = byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
        }
    }
    return pixels;
}

// Even-odd test of a point against a closed polygon of corners.
template <size_t N>
bool InsidePolygon(const float (&shape)[N][2], float x, float y)
{
    bool inside = false;
    for (size_t i = 0, j = N - 1; i < N; j = i++) {
        const float xi = shape[i][0], yi = shape[i][1], xj = shape[j][0], yj = shape[j][1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
            inside = !inside;
        }
    }
    return inside;
}

// The mouse arrow: white with a dark rim, its tip at the image's top-left
// texel (the pointer's hot spot).
bool InsideArrow(float x, float y)
{
    static const float shape[][2] = {{1, 1}, {1, 23}, {7, 18}, {11, 27}, {15, 25}, {11, 16}, {18, 16}};
    return InsidePolygon(shape, x, y);
}

std::vector<uint32_t> Arrow(int w, int h)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0u);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float cx = x + 0.5f, cy = y + 0.5f;
            const bool core = InsideArrow(cx, cy) && InsideArrow(cx - 1.2f, cy) && InsideArrow(cx + 1.2f, cy) &&
                              InsideArrow(cx, cy - 1.2f) && InsideArrow(cx, cy + 1.2f);
            bool rim = false;
            for (const float d : {-1.0f, 0.0f, 1.0f}) {
                rim = rim || InsideArrow(cx + d, cy) || InsideArrow(cx, cy + d);
            }
            if (core) {
                pixels[static_cast<size_t>(y) * w + x] = 0xFFFFFFFFu;
            } else if (rim) {
                pixels[static_cast<size_t>(y) * w + x] = 0xFF101018u;
            }
        }
    }
    return pixels;
}

// A speaker with two sound waves, light on transparent, for the volume: its
// alpha follows the volume in the settings dialog. Four samples a texel keep
// the cone's slopes and the arcs smooth.
bool InsideSpeaker(float x, float y)
{
    // The magnet and the cone, as one polygon, on a 32 x 32 grid.
    static const float shape[][2] = {{3, 12}, {9, 12}, {17, 5}, {17, 27}, {9, 20}, {3, 20}};
    if (InsidePolygon(shape, x, y)) {
        return true;
    }
    // Two arcs about the cone's mouth, 2 texels thick, within 50 degrees of the axis.
    const float dx = x - 17.0f, dy = y - 16.0f;
    const float r = std::sqrt(dx * dx + dy * dy);
    if (dx <= 0.0f || std::fabs(dy) > dx * 1.2f) {
        return false;
    }
    return (r > 5.5f && r < 7.5f) || (r > 10.5f && r < 12.5f);
}

std::vector<uint32_t> Speaker(int w, int h)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0u);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int hits = 0;
            for (const float sy : {0.25f, 0.75f}) {
                for (const float sx : {0.25f, 0.75f}) {
                    hits += InsideSpeaker(x + sx, y + sy) ? 1 : 0;
                }
            }
            const uint32_t alpha = static_cast<uint32_t>(hits * 255 / 4);
            pixels[static_cast<size_t>(y) * w + x] = alpha << 24 | 0xF0E0B0u;
        }
    }
    return pixels;
}

// A dial's half ring over the image's bottom edge: centre at the bottom
// middle, the band between 0.6 and 0.97 of the half width, lighter towards
// its outer rim, antialiased. A clip plane turning about the centre shows a
// share of it.
std::vector<uint32_t> Dial(int w, int h, const tColour& inner, const tColour& outer, const tColour& rim)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    const float cx = w * 0.5f, cy = static_cast<float>(h);
    const float r0 = w * 0.5f * 0.6f, r1 = w * 0.5f * 0.97f;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            const float r = std::sqrt(dx * dx + dy * dy);
            tColour c = Mix(inner, outer, (r - r0) / (r1 - r0));
            // A rim a texel wide on both edges of the band.
            if (r < r0 + 1.0f || r > r1 - 1.0f) {
                c = rim;
            }
            c.a *= std::clamp(std::min(r - r0, r1 - r) + 0.5f, 0.0f, 1.0f);
            const auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
            pixels[static_cast<size_t>(y) * w + x] = byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
        }
    }
    return pixels;
}

// The start-up screen's sky: night blue above, a warm glow at the horizon,
// two rows of dark hills and a scatter of stars; the same every run.
std::vector<uint32_t> Sky(int w, int h)
{
    const tColour night{0.03f, 0.05f, 0.14f, 1.0f}, dusk{0.20f, 0.16f, 0.34f, 1.0f}, glow{0.95f, 0.55f, 0.28f, 1.0f};
    const tColour farHills{0.10f, 0.09f, 0.20f, 1.0f}, nearHills{0.03f, 0.04f, 0.08f, 1.0f};
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    uint32_t seed = 12345u;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float fx = static_cast<float>(x) / static_cast<float>(w);
            const float fy = static_cast<float>(y) / static_cast<float>(h - 1);
            tColour c = fy < 0.45f ? Mix(night, dusk, fy / 0.45f) : Mix(dusk, glow, (fy - 0.45f) / 0.3f);
            const float farTop  = 0.66f + 0.05f * std::sin(fx * 9.0f + 1.0f) + 0.02f * std::sin(fx * 23.0f);
            const float nearTop = 0.78f + 0.06f * std::sin(fx * 5.0f + 2.5f) + 0.015f * std::sin(fx * 31.0f);
            if (fy > nearTop) {
                c = nearHills;
            } else if (fy > farTop) {
                c = Mix(farHills, nearHills, (fy - farTop) / 0.3f);
            }
            const auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
            pixels[static_cast<size_t>(y) * w + x] = 0xff000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
        }
    }
    for (int star = 0; star < 90; ++star) {
        const int x = static_cast<int>(next() % static_cast<uint32_t>(w));
        const int y = static_cast<int>(next() % static_cast<uint32_t>(h * 2 / 5));
        const uint32_t v = 150u + next() % 106u;
        pixels[static_cast<size_t>(y) * w + x] = 0xff000000u | v << 16 | v << 8 | std::min(255u, v + 20u);
    }
    return pixels;
}

// A firework burst: rays and a bright core in white, which the finish screen
// tints with the model's texture factor. The colour is premultiplied by the
// alpha, which falls off towards the ends: drawn additively, the edges glow
// out softly and the square's corners add nothing.
std::vector<uint32_t> Burst(int w, int h, int rays)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    const float cx = w * 0.5f, cy = h * 0.5f, radius = std::min(cx, cy);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float dx = (x + 0.5f - cx) / radius, dy = (y + 0.5f - cy) / radius;
            const float r  = std::sqrt(dx * dx + dy * dy);
            const float angle = std::atan2(dy, dx) * static_cast<float>(rays) * 0.5f;
            const float ray   = std::pow(std::fabs(std::cos(angle)), 24.0f) * std::clamp(1.0f - r, 0.0f, 1.0f);
            const float core  = std::clamp(1.0f - r * 3.0f, 0.0f, 1.0f);
            // Sparks at the rays' ends.
            const float spark = r > 0.7f && r < 0.9f ? std::pow(std::fabs(std::cos(angle)), 60.0f) : 0.0f;
            const float a     = std::clamp(std::max({ray, core, spark}), 0.0f, 1.0f);
            const uint32_t byte = static_cast<uint32_t>(std::lround(a * 255.0f));
            pixels[static_cast<size_t>(y) * w + x] = byte << 24 | byte << 16 | byte << 8 | byte;
        }
    }
    return pixels;
}

// The magic's time left on the HUD: a sheet of 4 x 2 cells, each a dial
// whose golden sector shrinks clockwise from full (cell 0) to one eighth
// (cell 7), over a dark disc with a pale rim.
std::vector<uint32_t> MagicClock(int w, int h)
{
    constexpr int kColumns = 4, kRows = 2, kCells = kColumns * kRows;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    const int   cw = w / kColumns, ch = h / kRows;
    const float radius = std::min(cw, ch) * 0.5f - 2.0f;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int   cell = (y / ch) * kColumns + x / cw;
            const float dx = x % cw + 0.5f - cw * 0.5f, dy = y % ch + 0.5f - ch * 0.5f;
            const float r  = std::sqrt(dx * dx + dy * dy);
            if (r > radius + 1.0f) {
                continue;
            }
            // Clockwise from twelve o'clock, 0 to 1.
            float turn = std::atan2(dx, -dy) / (2.0f * 3.14159265f);
            if (turn < 0.0f) {
                turn += 1.0f;
            }
            const bool  lit  = turn < static_cast<float>(kCells - cell) / kCells;
            const float rim  = std::clamp(r - (radius - 2.5f), 0.0f, 1.0f);
            const float edge = std::clamp(radius + 1.0f - r, 0.0f, 1.0f);
            float red = lit ? 1.0f : 0.08f, green = lit ? 0.80f : 0.10f, blue = lit ? 0.30f : 0.18f;
            red   = red + (0.95f - red) * rim;
            green = green + (0.92f - green) * rim;
            blue  = blue + (0.85f - blue) * rim;
            const auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
            pixels[static_cast<size_t>(y) * w + x] =
                byte(edge * (lit ? 0.95f : 0.8f)) << 24 | byte(red) << 16 | byte(green) << 8 | byte(blue);
        }
    }
    return pixels;
}

// A cloud of the full map: a soft, lumpy white-grey puff that fills most of
// its square (its alpha is the hit mask that the hero's walk uncovers), so
// neighbours overlap into one cover. The same every run.
std::vector<uint32_t> Cloud(int w, int h)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    const float cx = w * 0.5f, cy = h * 0.5f, radius = std::min(cx, cy);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float dx = (x + 0.5f - cx) / radius, dy = (y + 0.5f - cy) / radius;
            const float angle = std::atan2(dy, dx);
            // Lumps along the rim; the square's middle is always covered.
            const float rim   = 1.02f + 0.08f * std::sin(angle * 5.0f) + 0.05f * std::sin(angle * 9.0f + 1.3f);
            const float r     = std::max(std::fabs(dx), std::fabs(dy)) * 0.55f + std::sqrt(dx * dx + dy * dy) * 0.45f;
            // A thinner haze fills the corners, so every point of the square
            // is on the cloud's hit mask (no place stays covered for good)
            // and overlapping neighbours leave no seam.
            const float a     = std::clamp((rim - r) * 4.0f, 0.45f, 1.0f);
            const float shade = 0.80f + 0.12f * std::clamp(1.0f - r, 0.0f, 1.0f) - 0.05f * dy;
            const auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
            pixels[static_cast<size_t>(y) * w + x] =
                byte(a * 0.96f) << 24 | byte(shade) << 16 | byte(shade) << 8 | byte(shade + 0.04f);
        }
    }
    return pixels;
}

// Paints `colour` over a pixel of an ARGB image with the given coverage.
void PaintOver(std::vector<uint32_t>& pixels, int w, int x, int y, const tColour& colour, float coverage)
{
    uint32_t&   pixel = pixels[static_cast<size_t>(y) * w + x];
    const auto  byte  = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    const float a0 = static_cast<float>(pixel >> 24) / 255.0f, a = coverage * colour.a;
    const float out = a + a0 * (1.0f - a);
    const auto  channel = [&](int shift, float value) {
        const float old = static_cast<float>((pixel >> shift) & 0xFF) / 255.0f;
        return byte(out > 0.0f ? (value * a + old * a0 * (1.0f - a)) / out : 0.0f) << shift;
    };
    pixel = byte(out) << 24 | channel(16, colour.r) | channel(8, colour.g) | channel(0, colour.b);
}

// A filled, antialiased ellipse, clipped to rows below `fromY`.
void PaintEllipse(std::vector<uint32_t>& pixels, int w, int h, float cx, float cy, float rx, float ry,
                  const tColour& colour, float fromY = -1e9f, float toY = 1e9f)
{
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float py = static_cast<float>(y) + 0.5f;
            if (py < fromY || py > toY) {
                continue;
            }
            const float nx = (static_cast<float>(x) + 0.5f - cx) / rx, ny = (py - cy) / ry;
            const float edge = (1.0f - std::sqrt(nx * nx + ny * ny)) * std::min(rx, ry);
            const float coverage = std::clamp(edge + 0.5f, 0.0f, 1.0f);
            if (coverage > 0.0f) {
                PaintOver(pixels, w, x, y, colour, coverage);
            }
        }
    }
}

// How an inhabitant looks in a portrait: the clothes and hair of its sprite,
// long hair, a beard or a moustache.
struct tFace
{
    tColour shirt, hair;
    bool    longHair, beard, moustache;
};

// A portrait: head and shoulders over a tinted, rounded ground.
std::vector<uint32_t> Portrait(int size, const tStyle& ground, const tFace& face)
{
    std::vector<uint32_t> pixels = Box(size, size, ground);
    const float           k = static_cast<float>(size) / 64.0f;
    const tColour         skin{0.93f, 0.76f, 0.60f, 1}, shade{0.80f, 0.62f, 0.48f, 1}, eye{0.08f, 0.08f, 0.10f, 1};
    const tColour         mouth{0.55f, 0.22f, 0.20f, 1};
    const auto ellipse = [&](float cx, float cy, float rx, float ry, const tColour& c, float from = -1e9f,
                             float to = 1e9f) { PaintEllipse(pixels, size, size, cx * k, cy * k, rx * k, ry * k, c, from * k, to * k); };
    if (face.longHair) {
        ellipse(32, 36, 17, 20, face.hair, -1e9f, 56);
    }
    ellipse(32, 66, 25, 17, face.shirt, -1e9f, 60);
    ellipse(32, 47, 6, 8, shade, -1e9f, 60);
    ellipse(32, 31, 13, 15, skin);
    ellipse(32, 24, 14.5f, 10, face.hair, -1e9f, 25);
    if (face.beard) {
        ellipse(32, 40, 12, 9, face.hair, 35);
    }
    if (face.moustache) {
        ellipse(32, 38, 7, 2.2f, face.hair);
    }
    ellipse(27, 30, 1.7f, 2.2f, eye);
    ellipse(37, 30, 1.7f, 2.2f, eye);
    ellipse(32, 34, 1.8f, 2.4f, shade);
    if (!face.beard) {
        ellipse(32, 39.5f, 4, 1.3f, mouth);
    }
    return pixels;
}

bool WriteTga(const std::string& path, int w, int h, const std::vector<uint32_t>& argb)
{
    if (!WriteTgaFile(path, w, h, argb)) {
        std::fprintf(stderr, "uigen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: uigen OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // Opaque: a window opened over another (help over a pop-up, the amount
    // panel over the shop) or over the world must not show them through.
    const tColour navyTop{0.10f, 0.14f, 0.24f, 1.0f}, navyBottom{0.04f, 0.06f, 0.12f, 1.0f};
    const tColour gold{0.80f, 0.66f, 0.36f, 1.0f}, goldLight{1.0f, 0.90f, 0.60f, 1.0f};
    const tColour slateTop{0.28f, 0.34f, 0.48f, 1.0f}, slateBottom{0.14f, 0.18f, 0.28f, 1.0f};
    const tColour steel{0.55f, 0.60f, 0.70f, 1.0f};

    struct tImage
    {
        const char* name;
        int         w, h;
        tStyle      style;
    };
    const tImage images[] = {
        // The dialog panel: stretched behind a whole dialog, every window's
        // and pop-up's ground.
        {"FrontendPanel.tga", 256, 256, {navyTop, navyBottom, gold, goldLight, 14.0f, 3.0f}},
        // Buttons: resting, under the mouse (lit, golden rim), held down.
        {"FrontendButton.tga", 128, 32, {slateTop, slateBottom, steel, {0.8f, 0.85f, 0.95f, 1.0f}, 8.0f, 1.5f}},
        {"FrontendButtonLit.tga", 128, 32,
         {{0.46f, 0.52f, 0.70f, 1.0f}, {0.24f, 0.30f, 0.46f, 1.0f}, goldLight, {1.0f, 1.0f, 0.85f, 1.0f}, 8.0f, 2.0f}},
        {"FrontendButtonDown.tga", 128, 32,
         {slateBottom, {0.08f, 0.10f, 0.16f, 1.0f}, gold, {0.4f, 0.4f, 0.5f, 1.0f}, 8.0f, 2.0f}},
        // A button that cannot be pressed: flat grey, and as solid as the
        // others, so the world behind a disabled button of the in-game
        // display does not show through it.
        {"FrontendButtonOff.tga", 128, 32,
         {{0.30f, 0.31f, 0.34f, 1.0f}, {0.20f, 0.21f, 0.24f, 1.0f}, {0.40f, 0.41f, 0.44f, 1.0f},
          {0.45f, 0.46f, 0.50f, 1.0f}, 8.0f, 1.5f}},
        // The screen cover that fades between pictures: black, opaque.
        {"ScreenCover.tga", 8, 8, {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 0.0f, 0.0f}},
        // The slider: a dark groove and a golden knob.
        {"FrontendTrack.tga", 128, 16,
         {{0.02f, 0.03f, 0.06f, 1.0f}, {0.12f, 0.14f, 0.20f, 1.0f}, steel, {0.3f, 0.3f, 0.4f, 1.0f}, 7.0f, 1.0f}},
        {"FrontendThumb.tga", 16, 32, {goldLight, gold, {0.45f, 0.35f, 0.15f, 1.0f}, goldLight, 5.0f, 1.0f}},
        // The tooltip's frame: corners of 8 texels, cut into nine by the model.
        {"ToolTip.tga", 32, 32,
         {{0.98f, 0.95f, 0.80f, 0.96f}, {0.90f, 0.85f, 0.66f, 0.96f}, {0.35f, 0.28f, 0.15f, 1.0f},
          {1.0f, 1.0f, 0.95f, 1.0f}, 7.0f, 1.5f}},
        // The volume bar's fill, green growing lighter to the top; a clip
        // plane cuts it at the volume, so its right end is square.
        {"FrontendBar.tga", 128, 16,
         {{0.45f, 0.95f, 0.40f, 1.0f}, {0.10f, 0.55f, 0.12f, 1.0f}, {0.08f, 0.40f, 0.10f, 1.0f},
          {0.75f, 1.0f, 0.70f, 1.0f}, 3.0f, 1.0f}},
        // The list box's well, darker than the panel, and the bar that lights
        // the selected row.
        {"FrontendList.tga", 128, 64,
         {{0.02f, 0.03f, 0.07f, 0.85f}, {0.06f, 0.08f, 0.14f, 0.85f}, steel, {0.25f, 0.28f, 0.36f, 1.0f}, 8.0f, 1.0f}},
        {"FrontendListHighlight.tga", 128, 16,
         {{0.62f, 0.50f, 0.22f, 0.80f}, {0.40f, 0.30f, 0.10f, 0.80f}, goldLight, {1.0f, 0.95f, 0.75f, 0.9f}, 5.0f, 1.0f}},
        // The credits' window: the well's look, at a size that keeps its
        // corners round when stretched over the window.
        {"FrontendWindow.tga", 256, 256,
         {{0.02f, 0.03f, 0.07f, 0.85f}, {0.06f, 0.08f, 0.14f, 0.85f}, steel, {0.25f, 0.28f, 0.36f, 1.0f}, 8.0f, 1.0f}},
        // The in-game display: its translucent plate, the energy bar's warm
        // fill and the glow bar's pale blue one (cut at their values by clip
        // planes, so their right ends are square).
        {"HudPlate.tga", 256, 64,
         {{0.08f, 0.10f, 0.16f, 0.72f}, {0.03f, 0.04f, 0.08f, 0.72f}, gold, {0.55f, 0.48f, 0.30f, 0.8f}, 12.0f, 2.0f}},
        {"HudEnergyBar.tga", 128, 16,
         {{1.0f, 0.82f, 0.30f, 1.0f}, {0.85f, 0.38f, 0.08f, 1.0f}, {0.55f, 0.22f, 0.04f, 1.0f},
          {1.0f, 0.95f, 0.70f, 1.0f}, 3.0f, 1.0f}},
        {"HudGlowBar.tga", 128, 16,
         {{0.70f, 0.92f, 1.0f, 1.0f}, {0.20f, 0.50f, 0.90f, 1.0f}, {0.10f, 0.25f, 0.55f, 1.0f},
          {0.90f, 1.0f, 1.0f, 1.0f}, 3.0f, 1.0f}},
        // The dialog window's portraits, one tint per speaker, and the
        // golden ring around the one who speaks.
        {"PortraitFrame.tga", 64, 64, {{0, 0, 0, 0}, {0, 0, 0, 0}, goldLight, gold, 26.0f, 4.0f}},
        // The windows' item icons: one tile per colour under a short caption,
        // the well of a slot, the frames of a missing or a present thing and
        // the inventory's trash.
        {"IconTileRed.tga", 64, 64, {{0.85f, 0.30f, 0.25f, 1}, {0.50f, 0.10f, 0.08f, 1}, {0.30f, 0.05f, 0.05f, 1}, {1.0f, 0.7f, 0.6f, 1}, 12.0f, 2.0f}},
        {"IconTileGreen.tga", 64, 64, {{0.40f, 0.75f, 0.30f, 1}, {0.12f, 0.40f, 0.10f, 1}, {0.05f, 0.25f, 0.05f, 1}, {0.8f, 1.0f, 0.7f, 1}, 12.0f, 2.0f}},
        {"IconTileBlue.tga", 64, 64, {{0.35f, 0.55f, 0.90f, 1}, {0.10f, 0.22f, 0.55f, 1}, {0.05f, 0.10f, 0.35f, 1}, {0.7f, 0.85f, 1.0f, 1}, 12.0f, 2.0f}},
        {"IconTileYellow.tga", 64, 64, {{0.90f, 0.78f, 0.25f, 1}, {0.60f, 0.45f, 0.05f, 1}, {0.40f, 0.30f, 0.02f, 1}, {1.0f, 0.95f, 0.6f, 1}, 12.0f, 2.0f}},
        {"IconTileBrown.tga", 64, 64, {{0.60f, 0.42f, 0.25f, 1}, {0.32f, 0.20f, 0.10f, 1}, {0.20f, 0.12f, 0.05f, 1}, {0.9f, 0.75f, 0.55f, 1}, 12.0f, 2.0f}},
        {"IconTilePurple.tga", 64, 64, {{0.65f, 0.40f, 0.85f, 1}, {0.32f, 0.12f, 0.50f, 1}, {0.20f, 0.05f, 0.32f, 1}, {0.9f, 0.75f, 1.0f, 1}, 12.0f, 2.0f}},
        {"IconTileGrey.tga", 64, 64, {{0.62f, 0.64f, 0.68f, 1}, {0.32f, 0.34f, 0.38f, 1}, {0.18f, 0.19f, 0.22f, 1}, {0.9f, 0.9f, 0.95f, 1}, 12.0f, 2.0f}},
        {"IconTileTeal.tga", 64, 64, {{0.30f, 0.78f, 0.75f, 1}, {0.08f, 0.42f, 0.42f, 1}, {0.04f, 0.25f, 0.25f, 1}, {0.7f, 1.0f, 0.95f, 1}, 12.0f, 2.0f}},
        {"IconSlot.tga", 64, 64, {{0.03f, 0.04f, 0.08f, 0.8f}, {0.08f, 0.10f, 0.16f, 0.8f}, steel, {0.25f, 0.28f, 0.36f, 1}, 10.0f, 1.5f}},
        {"TaskFrameRed.tga", 64, 64, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0.95f, 0.20f, 0.15f, 1}, {1.0f, 0.5f, 0.4f, 1}, 10.0f, 3.0f}},
        {"TaskFrameGreen.tga", 64, 64, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0.25f, 0.90f, 0.25f, 1}, {0.6f, 1.0f, 0.6f, 1}, 10.0f, 3.0f}},
        {"InventoryTrash.tga", 64, 64, {{0.50f, 0.52f, 0.55f, 1}, {0.25f, 0.26f, 0.30f, 1}, {0.12f, 0.12f, 0.14f, 1}, {0.8f, 0.8f, 0.85f, 1}, 6.0f, 2.0f}},
    };
    for (const tImage& image : images) {
        if (!WriteTga(folder + "/" + image.name, image.w, image.h, Box(image.w, image.h, image.style))) {
            return 1;
        }
    }
    // The portraits of the hero and the inhabitants (the dialog window's and
    // the task bar's): a face in the clothes and hair of their sprites, on a
    // ground of their own tint.
    const auto tint = [](const tColour& light, const tColour& dark) {
        return tStyle{light, dark, Mix(dark, {0, 0, 0, 1}, 0.5f), Mix(light, {1, 1, 1, 1}, 0.5f), 24.0f, 2.0f};
    };
    const struct
    {
        const char* name;
        tStyle      ground;
        tFace       face;
    } portraits[] = {
        {"Hero", tint({0.45f, 0.75f, 0.40f, 1}, {0.15f, 0.40f, 0.18f, 1}),
         {{0.20f, 0.45f, 0.75f, 1}, {0.35f, 0.20f, 0.10f, 1}, false, false, false}},
        {"Tobin", tint({0.80f, 0.60f, 0.35f, 1}, {0.45f, 0.28f, 0.12f, 1}),
         {{0.55f, 0.40f, 0.20f, 1}, {0.75f, 0.60f, 0.30f, 1}, false, false, false}},
        {"Mara", tint({0.45f, 0.80f, 0.85f, 1}, {0.10f, 0.40f, 0.48f, 1}),
         {{0.20f, 0.60f, 0.55f, 1}, {0.15f, 0.10f, 0.08f, 1}, true, false, false}},
        {"Gorm", tint({0.90f, 0.55f, 0.45f, 1}, {0.50f, 0.15f, 0.12f, 1}),
         {{0.65f, 0.20f, 0.20f, 1}, {0.10f, 0.10f, 0.10f, 1}, false, false, true}},
        {"Bran", tint({0.65f, 0.80f, 0.40f, 1}, {0.25f, 0.40f, 0.12f, 1}),
         {{0.35f, 0.55f, 0.20f, 1}, {0.80f, 0.45f, 0.15f, 1}, false, true, false}},
        {"Elder", tint({0.70f, 0.62f, 0.90f, 1}, {0.30f, 0.22f, 0.50f, 1}),
         {{0.55f, 0.50f, 0.70f, 1}, {0.92f, 0.92f, 0.95f, 1}, true, true, false}},
    };
    for (const auto& p : portraits) {
        if (!WriteTga(folder + "/Portrait" + p.name + ".tga", 64, 64, Portrait(64, p.ground, p.face))) {
            return 1;
        }
    }
    // The credits' dial: a dark groove and the golden share of the credits
    // rolled over it.
    const bool dials =
        WriteTga(folder + "/FrontendDialGroove.tga", 128, 64,
                 Dial(128, 64, {0.02f, 0.03f, 0.06f, 0.9f}, {0.12f, 0.14f, 0.20f, 0.9f}, steel)) &&
        WriteTga(folder + "/FrontendDial.tga", 128, 64,
                 Dial(128, 64, gold, goldLight, {0.45f, 0.35f, 0.15f, 1.0f}));
    bool cursors = true;
    for (const tCursorImage& cursor : MakeCursorImages()) {
        cursors = cursors && WriteTga(folder + "/Cursor" + cursor.name + ".tga", kCursorSize, kCursorSize, cursor.argb);
    }
    return dials && cursors && WriteTga(folder + "/FrontendCursor.tga", 32, 32, Arrow(32, 32)) &&
                   WriteTga(folder + "/FrontendSpeaker.tga", 32, 32, Speaker(32, 32)) &&
                   WriteTga(folder + "/Splash.tga", 512, 384, Sky(512, 384)) &&
                   WriteTga(folder + "/Firework.tga", 128, 128, Burst(128, 128, 12)) &&
                   WriteTga(folder + "/FireworkStar.tga", 64, 64, Burst(64, 64, 5)) &&
                   WriteTga(folder + "/HudMagicClock.tga", 256, 128, MagicClock(256, 128)) &&
                   WriteTga(folder + "/MapCloud.tga", 64, 64, Cloud(64, 64))
               ? 0
               : 1;
}
