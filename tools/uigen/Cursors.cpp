#include "tools/uigen/Cursors.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>

namespace {

struct tRGB
{
    float r, g, b;
};

const tRGB kSkin{1.0f, 0.86f, 0.70f};
const tRGB kSkinShade{0.90f, 0.70f, 0.52f};
const tRGB kRim{0.06f, 0.06f, 0.09f};
const tRGB kEdge{0.45f, 0.30f, 0.22f};
const tRGB kWhite{0.97f, 0.97f, 0.97f};
const tRGB kRed{0.90f, 0.16f, 0.12f};
const tRGB kGreen{0.25f, 0.80f, 0.25f};
const tRGB kSteel{0.78f, 0.80f, 0.86f};
const tRGB kWood{0.62f, 0.40f, 0.20f};
const tRGB kSeed{0.70f, 0.50f, 0.25f};
const tRGB kLeaf{0.35f, 0.80f, 0.30f};

// One shape of a picture by its signed distance (negative inside): later
// shapes cover earlier ones, and everything gets a dark rim of kRimWidth.
struct tShape
{
    enum eKind { CIRCLE, CAPSULE, POLYGON } kind;
    tRGB                 colour;
    float                x0 = 0, y0 = 0, x1 = 0, y1 = 0, r = 0;   // circle: centre, r; capsule: ends, r
    std::vector<float>   corners;                                  // polygon: x, y pairs
};

constexpr float kRimWidth = 1.4f;

tShape Circle(float x, float y, float r, tRGB c)
{
    return {tShape::CIRCLE, c, x, y, 0, 0, r, {}};
}

tShape Capsule(float x0, float y0, float x1, float y1, float r, tRGB c)
{
    return {tShape::CAPSULE, c, x0, y0, x1, y1, r, {}};
}

tShape Polygon(std::initializer_list<float> corners, tRGB c)
{
    return {tShape::POLYGON, c, 0, 0, 0, 0, 0, corners};
}

float SegmentDistance(float px, float py, float x0, float y0, float x1, float y1)
{
    const float dx = x1 - x0, dy = y1 - y0;
    const float length2 = dx * dx + dy * dy;
    const float t = length2 > 0.0f ? std::clamp(((px - x0) * dx + (py - y0) * dy) / length2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

float Distance(const tShape& s, float px, float py)
{
    switch (s.kind) {
    case tShape::CIRCLE:
        return std::hypot(px - s.x0, py - s.y0) - s.r;
    case tShape::CAPSULE:
        return SegmentDistance(px, py, s.x0, s.y0, s.x1, s.y1) - s.r;
    case tShape::POLYGON: {
        const size_t n = s.corners.size() / 2;
        float        nearest = 1e9f;
        bool         inside = false;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const float xi = s.corners[2 * i], yi = s.corners[2 * i + 1];
            const float xj = s.corners[2 * j], yj = s.corners[2 * j + 1];
            nearest = std::min(nearest, SegmentDistance(px, py, xi, yi, xj, yj));
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) {
                inside = !inside;
            }
        }
        return inside ? -nearest : nearest;
    }
    }
    return 1e9f;
}

// Four by four samples a texel keep the edges smooth.
std::vector<uint32_t> Render(const std::vector<tShape>& shapes)
{
    std::vector<uint32_t> pixels(size_t(kCursorSize) * kCursorSize, 0u);
    for (int y = 0; y < kCursorSize; ++y) {
        for (int x = 0; x < kCursorSize; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    const float px = x + (sx + 0.5f) / 4.0f, py = y + (sy + 0.5f) / 4.0f;
                    const tRGB* colour = nullptr;
                    bool        rim = false, covered = false, edge = false;
                    for (const tShape& shape : shapes) {
                        const float d = Distance(shape, px, py);
                        if (d < 0.0f) {
                            // The edge of a shape lying over another stays
                            // drawn, thinner, so fingers keep apart.
                            edge = covered && d > -0.7f;
                            covered = true;
                            colour = &shape.colour;
                        } else if (d < kRimWidth) {
                            rim = true;
                        }
                    }
                    const tRGB* c = edge ? &kEdge : colour ? colour : rim ? &kRim : nullptr;
                    if (c) {
                        r += c->r;
                        g += c->g;
                        b += c->b;
                        a += 1.0f;
                    }
                }
            }
            if (a == 0.0f) {
                continue;
            }
            const auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
            pixels[size_t(y) * kCursorSize + x] =
                byte(a / 16.0f) << 24 | byte(r / a) << 16 | byte(g / a) << 8 | byte(b / a);
        }
    }
    return pixels;
}

// A hand seen from its back, fingers up: `reach` is how far the fingers
// stand out of the palm (0 a fist), `index` how far the index finger does.
std::vector<tShape> Hand(float reach, float index)
{
    std::vector<tShape> hand;
    hand.push_back(Capsule(10.0f, 21.0f, 4.5f, 15.0f - reach * 0.25f, 2.6f, kSkin));   // thumb
    hand.push_back(Polygon({8.5f, 15.0f, 24.0f, 15.0f, 23.0f, 26.0f, 19.0f, 30.0f, 12.0f, 30.0f, 8.5f, 24.0f}, kSkin));
    const float tops[4] = {index, reach, reach, reach * 0.8f};
    for (int i = 0; i < 4; ++i) {
        const float x = 11.0f + 3.9f * float(i);
        hand.push_back(Capsule(x, 16.0f, x, 16.0f - tops[i], 1.9f, i == 0 ? kSkin : kSkinShade));
    }
    return hand;
}

std::vector<tShape> With(std::vector<tShape> shapes, std::initializer_list<tShape> more)
{
    shapes.insert(shapes.end(), more);
    return shapes;
}

}  // namespace

std::vector<tCursorImage> MakeCursorImages()
{
    const tShape okBadge = Circle(25.0f, 25.0f, 5.5f, kGreen);
    const tShape noBadge = Circle(25.0f, 25.0f, 5.5f, kRed);
    const tShape noBar = Capsule(21.5f, 28.5f, 28.5f, 21.5f, 1.2f, kWhite);
    const tShape okTick1 = Capsule(22.0f, 25.0f, 24.5f, 27.5f, 0.9f, kWhite);
    const tShape okTick2 = Capsule(24.5f, 27.5f, 28.5f, 22.0f, 0.9f, kWhite);
    return {
        // Over people and things: an open hand.
        {"Hand", Render(Hand(11.0f, 12.0f))},
        // Over an item in a bag: fingers half closed, ready to take.
        {"HandTake", Render(Hand(6.0f, 6.5f))},
        // Over a recipe or a shop's slot: the index finger points.
        {"HandPoint", Render(Hand(2.0f, 14.0f))},
        // Holding something over a place that takes it, and one that does not.
        {"HandDrag", Render(With(Hand(1.5f, 1.5f), {okBadge, okTick1, okTick2}))},
        {"HandNoDrop", Render(With(Hand(1.5f, 1.5f), {noBadge, noBar}))},
        // Over deep water: a float, red over white, with its quill, inside
        // the four corners of an aiming frame: a float alone, resting on the
        // water under a still pointer, read as one left bobbing there.
        {"Floater", Render({Capsule(2.5f, 4.5f, 2.5f, 9.0f, 0.9f, kWhite), Capsule(2.5f, 4.5f, 7.0f, 4.5f, 0.9f, kWhite),
                            Capsule(29.5f, 4.5f, 29.5f, 9.0f, 0.9f, kWhite), Capsule(29.5f, 4.5f, 25.0f, 4.5f, 0.9f, kWhite),
                            Capsule(2.5f, 29.5f, 2.5f, 25.0f, 0.9f, kWhite), Capsule(2.5f, 29.5f, 7.0f, 29.5f, 0.9f, kWhite),
                            Capsule(29.5f, 29.5f, 29.5f, 25.0f, 0.9f, kWhite), Capsule(29.5f, 29.5f, 25.0f, 29.5f, 0.9f, kWhite),
                            Capsule(16.0f, 3.0f, 16.0f, 12.0f, 1.3f, kWood), Circle(16.0f, 18.0f, 8.0f, kWhite),
                            Polygon({7.5f, 18.0f, 24.5f, 18.0f, 23.0f, 13.0f, 16.0f, 10.0f, 9.0f, 13.0f}, kRed)})},
        // While the line is out: a hook on its line.
        {"Fishing", Render({Capsule(20.0f, 2.0f, 20.0f, 20.0f, 1.5f, kSteel),
                            Capsule(20.0f, 20.0f, 17.0f, 26.0f, 1.5f, kSteel),
                            Capsule(17.0f, 26.0f, 12.0f, 25.0f, 1.5f, kSteel),
                            Capsule(12.0f, 25.0f, 10.0f, 20.0f, 1.5f, kSteel),
                            Polygon({8.0f, 21.0f, 12.5f, 19.0f, 10.5f, 15.5f}, kSteel)})},
        // Over a tree to fell: an axe.
        {"Axe", Render({Capsule(8.0f, 28.0f, 22.0f, 7.0f, 1.8f, kWood),
                        Polygon({16.0f, 4.0f, 27.0f, 9.0f, 24.0f, 18.0f, 20.5f, 11.0f}, kSteel)})},
        // Over ground to dig: a spade.
        {"Dig", Render({Capsule(24.0f, 4.0f, 16.0f, 16.0f, 1.8f, kWood), Capsule(21.0f, 3.0f, 27.0f, 7.0f, 1.6f, kWood),
                        Polygon({12.0f, 12.5f, 20.0f, 18.0f, 12.0f, 29.0f, 5.5f, 22.0f}, kSteel)})},
        // Over an animal the bow can shoot: an aiming ring with its four
        // ticks, its dot on the pointer.
        {"Hunt", Render({Capsule(16.0f, 6.0f, 23.1f, 8.9f, 1.3f, kRed), Capsule(23.1f, 8.9f, 26.0f, 16.0f, 1.3f, kRed),
                         Capsule(26.0f, 16.0f, 23.1f, 23.1f, 1.3f, kRed), Capsule(23.1f, 23.1f, 16.0f, 26.0f, 1.3f, kRed),
                         Capsule(16.0f, 26.0f, 8.9f, 23.1f, 1.3f, kRed), Capsule(8.9f, 23.1f, 6.0f, 16.0f, 1.3f, kRed),
                         Capsule(6.0f, 16.0f, 8.9f, 8.9f, 1.3f, kRed), Capsule(8.9f, 8.9f, 16.0f, 6.0f, 1.3f, kRed),
                         Capsule(16.0f, 1.5f, 16.0f, 10.0f, 1.1f, kWhite), Capsule(16.0f, 22.0f, 16.0f, 30.5f, 1.1f, kWhite),
                         Capsule(1.5f, 16.0f, 10.0f, 16.0f, 1.1f, kWhite), Capsule(22.0f, 16.0f, 30.5f, 16.0f, 1.1f, kWhite),
                         Circle(16.0f, 16.0f, 1.8f, kRed)})},
        // Over a dug hole: a seed with its sprout.
        {"Seed", Render({Capsule(16.0f, 16.0f, 16.0f, 8.0f, 1.2f, kLeaf), Circle(11.5f, 8.5f, 3.5f, kLeaf),
                         Circle(20.5f, 7.5f, 3.5f, kLeaf), Circle(16.0f, 22.0f, 6.5f, kSeed)})},
    };
}
