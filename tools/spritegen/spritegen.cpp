// spritegen: the characters' directional sprite sheets, drawn from code so
// the demo carries no image from elsewhere. Each animation gets five sheets
// (Up, UpRight, Right, DownRight, Down; the left-facing three mirror them)
// of 4 x 2 cells on a transparent ground, written as 32-bit TGA files; an
// animal's sheet keeps only what its quad shows of each cell.
// Deterministic: the same build always writes the same bytes.
//
//   spritegen OUT        writes OUT/Textures/Hero/<Animation><Direction>.tga,
//                        OUT/Textures/Animals/<Animal><Animation><Direction>.tga,
//                        OUT/Textures/Fishing/<Tackle>.tga (one sheet for
//                        every facing), OUT/Textures/People/<Name><Animation><Direction>.tga
//                        the hunting props in OUT/Textures/Hunting/ and
//                        the shore's gull, OUT/Textures/Animals/Gull.tga
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/TgaFile.h"

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr int   kColumns = 4;
constexpr int   kRows = 2;
constexpr int   kCellWidth = 64;
constexpr int   kCellHeight = 128;
// Most animals stand in the lower half of a cell, and their quad
// (Models/Hero/AnimalSprite.x) shows only that half: their sheets keep
// rows 64..127 of each cell, 256 x 128 in all. The ghost floats higher and
// is drawn on the hero's quad, the whole cell.
constexpr int   kAnimalBandTop = 64;

struct tColour
{
    float r, g, b;
};

// How far an animation swings the limbs, leans and bobs; the frame's phase
// runs once round the cycle over the eight cells. The actions play once:
// over the eight cells the body sinks from `dropFrom` to `dropTo` (pixels)
// and the near arm turns from `armFrom` to `armTo` (degrees from hanging
// down, toward the facing).
struct tMotion
{
    const char* name;
    float       swing;   // leg and arm swing, in pixels at the foot
    float       lean;    // forward lean of the body, in pixels at the head
    float       bob;     // vertical bounce, in pixels
    bool        streaks; // speed lines behind the runner
    float       dropFrom = 0.0f, dropTo = 0.0f;
    float       armFrom = 0.0f, armTo = 0.0f;
    bool        rod = false;   // a fishing rod from the near hand to the tip (RodTip)
    bool        armBack = false;   // the arm turns from `armFrom` to `armTo` and back over the cycle
    bool        mouth = false;     // the mouth opens and shuts: talking
};

const tMotion kMotions[] = {
    {"Idle", 0.0f, 0.0f, 1.5f, false},
    {"Walk", 7.0f, 2.0f, 2.0f, false},
    {"Run", 12.0f, 6.0f, 4.0f, false},
    {"Sprint", 15.0f, 10.0f, 5.0f, true},
    {"PickUpPart1", 0.0f, 6.0f, 0.0f, false, 0.0f, 24.0f, 0.0f, 40.0f},
    {"PickUpPart2", 0.0f, 6.0f, 0.0f, false, 24.0f, 0.0f, 40.0f, 0.0f},
    {"Dig", 0.0f, 8.0f, 0.0f, false, 4.0f, 14.0f, 150.0f, 30.0f},
    {"Dig2Idle", 0.0f, 4.0f, 0.0f, false, 14.0f, 0.0f, 30.0f, 0.0f},
    {"Lumbering", 0.0f, 4.0f, 0.0f, false, 0.0f, 6.0f, 170.0f, 70.0f},
    {"BowAttack", 0.0f, 0.0f, 0.0f, false, 0.0f, 0.0f, 90.0f, 90.0f},
    {"Throw", 0.0f, 4.0f, 0.0f, false, 0.0f, 4.0f, 160.0f, 60.0f},
    {"Sit", 0.0f, 0.0f, 0.0f, false, 0.0f, 34.0f, 0.0f, 20.0f},
    {"SitFall", 0.0f, 14.0f, 0.0f, false, 34.0f, 56.0f, 20.0f, 80.0f},
    {"Damage", 3.0f, -6.0f, 2.0f, false, 0.0f, 6.0f, 0.0f, 60.0f},
    {"StandUp", 0.0f, 4.0f, 0.0f, false, 56.0f, 0.0f, 80.0f, 0.0f},
    // The teleport: he sinks with a raised arm, and rises again.
    {"Hide", 0.0f, 0.0f, 0.0f, false, 0.0f, 60.0f, 0.0f, 175.0f},
    {"UnHide", 0.0f, 0.0f, 0.0f, false, 60.0f, 0.0f, 175.0f, 0.0f},
    // Fishing: the rod held out, and the reel wound by the arm.
    {"RodIdle", 0.0f, 1.0f, 0.5f, false, 0.0f, 0.0f, 120.0f, 120.0f, true},
    {"Rod", 0.0f, 2.0f, 0.0f, false, 0.0f, 0.0f, 150.0f, 80.0f, true},
};

// The inhabitants' own animations over their standing "Idle": talking
// (looped), the gesture a waiting inhabitant waves to the hero with
// (looped), and the idle special they stretch with now and then (once).
const tMotion kInhabitantMotions[] = {
    {"Talk", 0.0f, 1.0f, 1.0f, false, 0.0f, 0.0f, 20.0f, 55.0f, false, true, true},
    {"Gesture", 0.0f, 0.0f, 1.0f, false, 0.0f, 0.0f, 115.0f, 170.0f, false, true, false},
    {"Stretch", 0.0f, -2.0f, 0.0f, false, 0.0f, -3.0f, 0.0f, 175.0f, false, true, true},
};

// The five drawn facings: the screen direction the hero looks in (x right,
// y down) and whether his face shows.
struct tFacing
{
    const char* name;
    float       dx, dy;
};

const tFacing kFacings[] = {
    {"Up", 0.0f, -1.0f},
    {"UpRight", 0.7071f, -0.7071f},
    {"Right", 1.0f, 0.0f},
    {"DownRight", 0.7071f, 0.7071f},
    {"Down", 0.0f, 1.0f},
};

class CSheet
{
public:
    // A sheet of 4 x 2 cells of the given size (the characters' by default).
    explicit CSheet(int cellWidth = kCellWidth, int cellHeight = kCellHeight)
        : m_iCellWidth(cellWidth), m_iCellHeight(cellHeight),
          m_pixels(size_t(kColumns * cellWidth) * size_t(kRows * cellHeight), 0u)
    {
    }

    // A filled ellipse in cell (column, row), centre and radii in pixels of
    // the cell; antialiased over one pixel.
    void Ellipse(int cell, float cx, float cy, float rx, float ry, const tColour& colour, float alpha = 1.0f)
    {
        const int ox = (cell % kColumns) * m_iCellWidth, oy = (cell / kColumns) * m_iCellHeight;
        const int x0 = std::max(0, int(std::floor(cx - rx - 1))), x1 = std::min(m_iCellWidth - 1, int(cx + rx + 1));
        const int y0 = std::max(0, int(std::floor(cy - ry - 1))), y1 = std::min(m_iCellHeight - 1, int(cy + ry + 1));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const float nx = (float(x) + 0.5f - cx) / rx, ny = (float(y) + 0.5f - cy) / ry;
                const float edge = (1.0f - std::sqrt(nx * nx + ny * ny)) * std::min(rx, ry);
                const float coverage = std::clamp(edge + 0.5f, 0.0f, 1.0f) * alpha;
                if (coverage > 0.0f) {
                    Blend(ox + x, oy + y, colour, coverage);
                }
            }
        }
    }
    // A thick line (a limb) as a row of discs.
    void Limb(int cell, float x0, float y0, float x1, float y1, float width, const tColour& colour)
    {
        const int steps = int(std::ceil(std::hypot(x1 - x0, y1 - y0))) + 1;
        for (int i = 0; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            Ellipse(cell, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width * 0.5f, width * 0.5f, colour);
        }
    }

    bool Write(const std::string& path) const
    {
        return WriteTgaFile(path, kColumns * m_iCellWidth, kRows * m_iCellHeight, m_pixels);
    }
    // Writes only rows [firstRow, firstRow + rowCount) of every cell, the
    // cells still 4 x 2: a sheet whose quad shows a band of each cell needs
    // no texture memory for the rest.
    bool WriteBand(const std::string& path, int firstRow, int rowCount) const
    {
        if (firstRow < 0 || rowCount <= 0 || firstRow + rowCount > m_iCellHeight) {
            return false;
        }
        const size_t         width = size_t(kColumns * m_iCellWidth);
        std::vector<uint32_t> band;
        band.reserve(width * size_t(kRows * rowCount));
        for (int row = 0; row < kRows; ++row) {
            for (int y = firstRow; y < firstRow + rowCount; ++y) {
                const auto line = m_pixels.begin() + std::ptrdiff_t(size_t(row * m_iCellHeight + y) * width);
                band.insert(band.end(), line, line + std::ptrdiff_t(width));
            }
        }
        return WriteTgaFile(path, int(width), kRows * rowCount, band);
    }

private:
    void Blend(int x, int y, const tColour& colour, float coverage)
    {
        uint32_t&   pixel = m_pixels[size_t(y) * size_t(kColumns * m_iCellWidth) + size_t(x)];
        const float a0 = float(pixel >> 24) / 255.0f;
        const float a = coverage + a0 * (1.0f - coverage);
        const auto  channel = [&](int shift, float value) {
            const float old = float((pixel >> shift) & 0xFF) / 255.0f;
            const float mixed = a > 0.0f ? (value * coverage + old * a0 * (1.0f - coverage)) / a : 0.0f;
            return uint32_t(std::lround(std::clamp(mixed, 0.0f, 1.0f) * 255.0f)) << shift;
        };
        pixel = (uint32_t(std::lround(a * 255.0f)) << 24) | channel(16, colour.r) | channel(8, colour.g) |
                channel(0, colour.b);
    }

    int                   m_iCellWidth;
    int                   m_iCellHeight;
    std::vector<uint32_t> m_pixels;   // ARGB, rows top to bottom
};

const tColour kSkin{0.93f, 0.76f, 0.60f};
const tColour kShirt{0.20f, 0.45f, 0.75f};
const tColour kShirtDark{0.14f, 0.32f, 0.55f};
const tColour kTrousers{0.45f, 0.33f, 0.20f};
const tColour kHair{0.35f, 0.20f, 0.10f};
const tColour kPack{0.55f, 0.40f, 0.15f};
const tColour kEye{0.08f, 0.08f, 0.10f};
const tColour kStreak{0.95f, 0.95f, 1.0f};
const tColour kRod{0.40f, 0.26f, 0.12f};

// Where the rod's tip lies in a cell of a facing: ahead of the hero and
// high. The hero's fishing animations carry it as their anchor, which the
// line starts from.
void RodTip(const tFacing& facing, float& x, float& y)
{
    x = 32.0f + 28.0f * facing.dx + 10.0f * (1.0f - std::fabs(facing.dx));
    y = 10.0f + 8.0f * facing.dy;
}

// A person's colours: the hero's, or an inhabitant's (no pack).
struct tClothes
{
    tColour shirt, shirtDark, trousers, hair;
    bool    pack;
};

const tClothes kHeroClothes{kShirt, kShirtDark, kTrousers, kHair, true};

// One frame of the hero: feet on the cell's bottom centre, looking along
// the facing. The far limbs are drawn first and darker, so the side views
// read as a stride.
void DrawHero(CSheet& sheet, int cell, const tMotion& motion, const tFacing& facing,
              const tClothes& clothes = kHeroClothes)
{
    const float phase = 2.0f * kPi * float(cell) / float(kColumns * kRows);
    const float swing = std::sin(phase) * motion.swing;
    const float bob = std::fabs(std::cos(phase)) * motion.bob;
    const float side = facing.dx;                 // 0 front or back, 1 profile
    const float lean = motion.lean * side;
    const float progress = float(cell) / float(kColumns * kRows - 1);
    const float drop = motion.dropFrom + (motion.dropTo - motion.dropFrom) * progress;
    const float footY = 122.0f, hipY = 84.0f - bob + drop, shoulderY = 56.0f - bob + drop, headY = 38.0f - bob + drop;
    const float cx = 32.0f;

    if (motion.streaks && side > 0.1f) {
        for (int i = 0; i < 3; ++i) {
            const float y = 50.0f + 16.0f * float(i) + 4.0f * std::sin(phase + float(i));
            sheet.Limb(cell, 4.0f, y, 14.0f + 4.0f * float(i % 2), y, 2.0f, kStreak);
        }
    }
    // Legs: in profile they stride along x; seen from front or back they
    // lift in turn.
    const float strideX = swing * side, liftY = swing * (1.0f - side) * 0.4f;
    sheet.Limb(cell, cx - 5 + lean * 0.3f, hipY, cx - 5 - strideX, footY - std::max(0.0f, liftY), 7, clothes.trousers);
    sheet.Limb(cell, cx + 5 + lean * 0.3f, hipY, cx + 5 + strideX, footY - std::max(0.0f, -liftY), 7, clothes.trousers);
    // The far arm behind the body.
    sheet.Limb(cell, cx + lean * 0.7f - 10.0f * (1.0f - side), shoulderY + 2,
               cx - 10.0f * (1.0f - side) + swing * side * 0.8f + lean, hipY + 4, 5, clothes.shirtDark);
    // Body and, seen from behind or aside, the pack on the back.
    sheet.Ellipse(cell, cx + lean * 0.6f, (shoulderY + hipY) * 0.5f + 2, 11, 20, clothes.shirt);
    if (clothes.pack && (facing.dy < 0.1f || side > 0.5f)) {
        const float packX = cx + lean * 0.6f - 8.0f * side;
        sheet.Ellipse(cell, packX, shoulderY + 16, 8.0f - 2.0f * side, 11, kPack, facing.dy < -0.5f ? 1.0f : 0.9f);
    }
    // The near arm in front; an action turns it toward the facing (its
    // hand is where a bow's arrow or a trap leaves).
    const float armTurn  = motion.armBack ? 0.5f - 0.5f * std::cos(phase) : progress;
    const float armAngle = (motion.armFrom + (motion.armTo - motion.armFrom) * armTurn) * kPi / 180.0f;
    const float armX = cx + lean * 0.7f + 10.0f * (1.0f - side), armY = shoulderY + 2;
    if (motion.armFrom == 0.0f && motion.armTo == 0.0f) {
        sheet.Limb(cell, armX, armY, cx + 10.0f * (1.0f - side) - swing * side * 0.8f + lean, hipY + 4, 5, clothes.shirt);
    } else {
        const float reach = 30.0f, dirX = side > 0.1f ? 1.0f : 0.3f;
        sheet.Limb(cell, armX, armY, armX + std::sin(armAngle) * reach * dirX, armY + std::cos(armAngle) * reach, 5,
                   clothes.shirt);
    }
    if (motion.rod) {
        float tipX = 0.0f, tipY = 0.0f;
        RodTip(facing, tipX, tipY);
        const float handX = armX + std::sin(armAngle) * 30.0f * (side > 0.1f ? 1.0f : 0.3f);
        const float handY = armY + std::cos(armAngle) * 30.0f;
        sheet.Limb(cell, handX, handY, tipX, tipY, 2.0f, kRod);
    }
    // Head: hair at the back, face (eyes and nose) toward the facing.
    const float headX = cx + lean;
    sheet.Ellipse(cell, headX, headY, 11, 12, kSkin);
    sheet.Ellipse(cell, headX - 5.0f * facing.dx, headY - 5.0f + 3.0f * facing.dy, 11, 8, clothes.hair,
                  facing.dy < -0.5f ? 1.0f : 0.95f);
    if (facing.dy > -0.5f) {
        // Eyes sit toward the facing; in profile one eye and a nose show.
        const float eyeY = headY + 1.0f + 2.0f * facing.dy;
        const float spread = 4.0f * (1.0f - side);
        sheet.Ellipse(cell, headX + 6.0f * facing.dx - spread, eyeY, 1.6f, 2.0f, kEye);
        if (side < 0.9f) {
            sheet.Ellipse(cell, headX + 6.0f * facing.dx + spread, eyeY, 1.6f, 2.0f, kEye);
        }
        if (side > 0.1f) {
            sheet.Ellipse(cell, headX + 11.0f * facing.dx, eyeY + 3.0f, 2.5f, 2.0f, kSkin);
        }
        if (motion.mouth) {
            const float open = cell % 2 == 0 ? 2.2f : 0.8f;
            sheet.Ellipse(cell, headX + 7.0f * facing.dx, eyeY + 6.0f, 2.5f - side, open, kEye);
        }
    }
}

// ---- the animals ----

// An animal's look: a body on four legs (boar, crocodile), a bird on two
// (quail), a chain of discs (snake) or a floating veil (ghost).
enum eBuild
{
    BUILD_FOURLEGS,
    BUILD_BIRD,
    BUILD_SNAKE,
    BUILD_GHOST,
    BUILD_CRAB,
};

struct tAnimalLook
{
    const char* name;
    eBuild      build;
    float       length, height;   // body radii in pixels
    tColour     body, dark;
    float       alpha;
};

// How an animation moves the animal: leg swing, bounce, the head lowered
// (digging, pecking), a lunge forward (attack), a recoil (hit), a rise
// (watching, flying) and the body sinking to the ground (death).
struct tAnimalMotion
{
    const char* name;
    float       swing, bob, headDip, lunge, recoil, rise, sink;
};

const tAnimalMotion kAnimalMotions[] = {
    {"Idle", 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {"Dig", 0.0f, 1.0f, 8.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {"Eat", 0.0f, 0.5f, 6.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {"Watch", 0.0f, 0.0f, -4.0f, 0.0f, 0.0f, 4.0f, 0.0f},
    {"Walk", 5.0f, 1.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {"Run", 9.0f, 3.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f},
    {"FastRun", 9.0f, 3.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f},
    {"Creep", 4.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {"Creep2Idle", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f},
    {"Fly", 6.0f, 4.0f, 0.0f, 0.0f, 0.0f, 20.0f, 0.0f},
    {"Hit", 2.0f, 0.0f, 0.0f, 0.0f, 8.0f, 0.0f, 0.0f},
    {"Attack", 2.0f, 1.0f, 4.0f, 10.0f, 0.0f, 0.0f, 0.0f},
    {"Death", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f},
    // A crab going under: into the water with a bubble, or into the sand.
    {"Blup", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 16.0f},
    {"Bury", 3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 16.0f},
};

// How much of a cell an animal's quad shows.
enum eAnimalQuad
{
    QUAD_LOWER_HALF,   // Models/Hero/AnimalSprite.x
    QUAD_WHOLE_CELL,   // Models/Hero/HeroSprite.x
};

struct tAnimalSet
{
    tAnimalLook              look;
    std::vector<const char*> animations;
    eAnimalQuad              quad = QUAD_LOWER_HALF;
};

const tAnimalSet kAnimals[] = {
    {{"Boar", BUILD_FOURLEGS, 20.0f, 12.0f, {0.40f, 0.28f, 0.20f}, {0.25f, 0.17f, 0.12f}, 1.0f},
     {"Dig", "Watch", "Walk", "Hit", "Run", "Attack"}},
    {{"Crocodile", BUILD_FOURLEGS, 28.0f, 7.0f, {0.25f, 0.45f, 0.22f}, {0.15f, 0.30f, 0.14f}, 1.0f},
     {"Idle", "Walk", "Hit", "Run", "Attack"}},
    {{"Ghost", BUILD_GHOST, 14.0f, 22.0f, {0.85f, 0.90f, 1.0f}, {0.55f, 0.60f, 0.80f}, 0.7f},
     {"Idle", "Walk", "Hit", "Run", "Attack"},
     QUAD_WHOLE_CELL},
    {{"Quail", BUILD_BIRD, 9.0f, 7.0f, {0.60f, 0.48f, 0.30f}, {0.35f, 0.27f, 0.16f}, 1.0f},
     {"Eat", "Walk", "Watch", "FastRun", "Fly"}},
    {{"Snake", BUILD_SNAKE, 24.0f, 4.0f, {0.45f, 0.55f, 0.15f}, {0.25f, 0.32f, 0.08f}, 1.0f},
     {"Idle", "Creep", "Creep2Idle", "Attack", "Death"}},
    {{"Crab", BUILD_CRAB, 13.0f, 6.0f, {0.85f, 0.30f, 0.18f}, {0.55f, 0.16f, 0.10f}, 1.0f},
     {"Eat", "Walk", "Run", "Blup", "Bury"}},
};

const tAnimalMotion& AnimalMotion(const char* name)
{
    for (const tAnimalMotion& motion : kAnimalMotions) {
        if (std::string(motion.name) == name) {
            return motion;
        }
    }
    return kAnimalMotions[0];
}

// One frame of an animal, standing on the cell's bottom centre and looking
// along the facing; seen from the side the body stretches along x.
void DrawAnimal(CSheet& sheet, int cell, const tAnimalLook& look, const tAnimalMotion& motion, const tFacing& facing)
{
    const float phase = 2.0f * kPi * float(cell) / float(kColumns * kRows);
    const float progress = float(cell) / float(kColumns * kRows - 1);
    const float swing = std::sin(phase) * motion.swing;
    const float bob = std::fabs(std::cos(phase)) * motion.bob;
    const float side = facing.dx;
    const float ground = 122.0f + motion.sink * progress;
    const float along = motion.lunge * std::sin(kPi * progress) - motion.recoil * std::sin(kPi * progress);
    const float cx = 32.0f + along * side;
    const float rx = look.length * (0.45f + 0.55f * side), ry = look.height;
    const float cy = ground - look.height - 6.0f - bob - motion.rise * (motion.rise > 10.0f ? progress : 1.0f);
    const float headX = cx + (rx + 2.0f) * facing.dx * 0.9f;
    const float headY = cy - ry * 0.5f + motion.headDip * std::fabs(std::sin(phase)) + 6.0f * facing.dy;
    switch (look.build) {
        case BUILD_SNAKE:
            for (int i = 0; i < 8; ++i) {
                const float t = float(i) / 7.0f;
                const float wave = std::sin(phase + t * 2.0f * kPi) * (2.0f + motion.swing);
                const float x = 32.0f + (t - 0.5f) * 2.0f * rx + wave * (1.0f - side);
                const float y = ground - 4.0f + wave * side * 0.5f - motion.rise * (1.0f - t);
                sheet.Ellipse(cell, x, y, 4.5f - 1.5f * t, 4.0f - t, i % 2 ? look.dark : look.body, look.alpha);
            }
            sheet.Ellipse(cell, 32.0f + rx * (side > 0.1f ? 1.1f : 0.0f), ground - 6.0f - motion.rise, 5.0f, 4.0f,
                          look.body, look.alpha);
            return;
        case BUILD_GHOST:
            sheet.Ellipse(cell, cx, cy - 10.0f, rx, ry + 10.0f, look.body, look.alpha * (1.0f - 0.3f * progress *
                                                                                      (motion.recoil > 0.0f)));
            for (int i = 0; i < 4; ++i) {
                sheet.Ellipse(cell, cx - rx + rx * 0.66f * float(i) + 3.0f * std::sin(phase + float(i)), cy + ry,
                              rx * 0.33f, 5.0f, look.body, look.alpha);
            }
            if (facing.dy > -0.5f) {
                sheet.Ellipse(cell, headX - 4.0f, cy - 16.0f, 2.0f, 3.0f, kEye);
                sheet.Ellipse(cell, headX + 4.0f, cy - 16.0f, 2.0f, 3.0f, kEye);
            }
            return;
        case BUILD_CRAB: {
            // Below the ground line the crab is gone (sand or water covers it).
            const float shellY = ground - 8.0f + motion.sink * progress;
            if (shellY - ry > ground) {
                return;
            }
            for (int leg = 0; leg < 3; ++leg) {
                const float lx = 5.0f + 4.0f * float(leg), kick = std::sin(phase + float(leg)) * motion.swing * 0.5f;
                sheet.Limb(cell, 32.0f - lx, shellY, 32.0f - lx - 5.0f + kick, ground, 2.0f, look.dark);
                sheet.Limb(cell, 32.0f + lx, shellY, 32.0f + lx + 5.0f - kick, ground, 2.0f, look.dark);
            }
            const float pinch = motion.headDip * std::fabs(std::sin(phase));
            sheet.Ellipse(cell, 32.0f - rx - 3.0f, shellY - 6.0f + pinch, 4.0f, 3.0f, look.body);
            sheet.Ellipse(cell, 32.0f + rx + 3.0f, shellY - 6.0f + pinch, 4.0f, 3.0f, look.body);
            sheet.Ellipse(cell, 32.0f, shellY, rx, ry, look.body);
            sheet.Ellipse(cell, 32.0f, shellY - ry * 0.4f, rx * 0.7f, ry * 0.4f, look.dark, 0.5f);
            if (facing.dy > -0.5f) {
                sheet.Ellipse(cell, 29.0f, shellY - ry - 1.0f, 1.3f, 1.8f, kEye);
                sheet.Ellipse(cell, 35.0f, shellY - ry - 1.0f, 1.3f, 1.8f, kEye);
            }
            if (motion.sink > 0.0f && motion.swing < 2.0f && progress > 0.3f) {
                sheet.Ellipse(cell, 38.0f, ground - 14.0f - 20.0f * progress, 3.0f, 3.0f, {0.8f, 0.9f, 1.0f}, 0.7f);
            }
            return;
        }
        case BUILD_BIRD:
            sheet.Limb(cell, cx - 2.0f, cy + ry, cx - 2.0f - swing * side, ground, 2.0f, look.dark);
            sheet.Limb(cell, cx + 2.0f, cy + ry, cx + 2.0f + swing * side, ground, 2.0f, look.dark);
            sheet.Ellipse(cell, cx, cy, rx, ry, look.body);
            if (motion.rise > 10.0f) {
                sheet.Ellipse(cell, cx - 6.0f, cy - 6.0f - swing, 8.0f, 3.0f, look.dark);
                sheet.Ellipse(cell, cx + 6.0f, cy - 6.0f + swing, 8.0f, 3.0f, look.dark);
            }
            sheet.Ellipse(cell, headX, headY - 2.0f, 4.5f, 4.5f, look.body);
            sheet.Ellipse(cell, headX + 3.0f * facing.dx, headY - 2.0f, 1.2f, 1.2f, kEye);
            return;
        default:
            break;
    }
    // Four legs: the far pair first and darker.
    const float legTop = cy + ry * 0.5f;
    for (int pair = 0; pair < 2; ++pair) {
        const float reach = (pair == 0 ? -1.0f : 1.0f) * rx * 0.6f * side;
        const float depth = (pair == 0 ? -1.0f : 1.0f) * 4.0f * (1.0f - side);
        sheet.Limb(cell, cx + reach - 2, legTop, cx + reach - 2 - swing, ground - 1.0f, 4.0f, look.dark);
        sheet.Limb(cell, cx + reach + 2 + depth, legTop, cx + reach + 2 + depth + swing, ground, 4.0f, look.body);
    }
    sheet.Ellipse(cell, cx, cy, rx, ry, look.body);
    sheet.Ellipse(cell, cx, cy - ry * 0.4f, rx * 0.8f, ry * 0.4f, look.dark, 0.5f);
    sheet.Ellipse(cell, headX, headY, 7.0f + 3.0f * side, 6.0f, look.body);
    if (facing.dy > -0.5f) {
        sheet.Ellipse(cell, headX + 4.0f * facing.dx - 2.0f * (1.0f - side), headY - 2.0f, 1.3f, 1.5f, kEye);
        if (side < 0.9f) {
            sheet.Ellipse(cell, headX + 2.0f * (1.0f - side), headY - 2.0f, 1.3f, 1.5f, kEye);
        }
    }
}
// The inhabitants: the hero's figure in their own clothes, standing.
struct tInhabitant
{
    const char* name;
    tClothes    clothes;
};

const tInhabitant kInhabitants[] = {
    {"Tobin", {{0.55f, 0.40f, 0.20f}, {0.40f, 0.28f, 0.14f}, {0.30f, 0.30f, 0.35f}, {0.75f, 0.60f, 0.30f}, false}},
    {"Mara", {{0.20f, 0.60f, 0.55f}, {0.14f, 0.42f, 0.38f}, {0.25f, 0.25f, 0.45f}, {0.15f, 0.10f, 0.08f}, false}},
    {"Gorm", {{0.65f, 0.20f, 0.20f}, {0.45f, 0.14f, 0.14f}, {0.35f, 0.25f, 0.15f}, {0.10f, 0.10f, 0.10f}, false}},
    {"Bran", {{0.35f, 0.55f, 0.20f}, {0.24f, 0.38f, 0.14f}, {0.40f, 0.32f, 0.22f}, {0.80f, 0.45f, 0.15f}, false}},
    {"Elder", {{0.55f, 0.50f, 0.70f}, {0.38f, 0.34f, 0.50f}, {0.50f, 0.48f, 0.55f}, {0.92f, 0.92f, 0.95f}, false}},
};

const tColour kWood{0.55f, 0.38f, 0.20f};
const tColour kWoodDark{0.35f, 0.23f, 0.12f};
const tColour kIron{0.55f, 0.57f, 0.62f};
const tColour kFeather{0.95f, 0.95f, 0.92f};

// An arrow from (x0, y0) to its head at (x1, y1) in a cell.
void DrawArrow(CSheet& sheet, int cell, float x0, float y0, float x1, float y1)
{
    const float dx = x1 - x0, dy = y1 - y0, length = std::hypot(dx, dy);
    const float ux = dx / length, uy = dy / length;
    sheet.Limb(cell, x0, y0, x1 - ux * 6.0f, y1 - uy * 6.0f, 2.5f, kWood);
    for (float t = 0.0f; t < 6.0f; t += 1.0f) {
        sheet.Ellipse(cell, x1 - ux * t, y1 - uy * t, 0.6f + 0.5f * (6.0f - t), 0.6f + 0.5f * (6.0f - t), kIron);
    }
    sheet.Limb(cell, x0 + ux * 2.0f - uy * 3.0f, y0 + uy * 2.0f + ux * 3.0f, x0 + ux * 8.0f, y0 + uy * 8.0f, 2.0f,
               kFeather);
    sheet.Limb(cell, x0 + ux * 2.0f + uy * 3.0f, y0 + uy * 2.0f - ux * 3.0f, x0 + ux * 8.0f, y0 + uy * 8.0f, 2.0f,
               kFeather);
}

// The crab trap in a cell of 64 x 64: a wooden frame with a net, its lid
// up (open) or down (closed, a claw showing); `ghost` draws it pale for
// the placement.
void DrawTrap(CSheet& sheet, int cell, bool closed, float alpha)
{
    sheet.Ellipse(cell, 32.0f, 50.0f, 24.0f, 9.0f, {0.0f, 0.0f, 0.0f}, 0.3f * alpha);
    sheet.Ellipse(cell, 32.0f, 42.0f, 22.0f, 12.0f, kWoodDark, alpha);
    sheet.Ellipse(cell, 32.0f, 40.0f, 18.0f, 9.0f, {0.75f, 0.72f, 0.62f}, alpha);
    for (int i = -2; i <= 2; ++i) {
        sheet.Limb(cell, 32.0f + 7.0f * float(i), 32.0f, 32.0f + 7.0f * float(i), 48.0f, 1.0f, kWoodDark);
    }
    if (closed) {
        sheet.Ellipse(cell, 32.0f, 34.0f, 22.0f, 9.0f, kWood, alpha);
        sheet.Ellipse(cell, 46.0f, 44.0f, 4.0f, 3.0f, {0.85f, 0.30f, 0.18f}, alpha);
    } else {
        sheet.Limb(cell, 12.0f, 34.0f, 22.0f, 10.0f, 4.0f, kWood);
        sheet.Limb(cell, 52.0f, 34.0f, 42.0f, 10.0f, 4.0f, kWood);
        sheet.Limb(cell, 22.0f, 10.0f, 42.0f, 10.0f, 4.0f, kWood);
    }
}

// An exclamation mark over an inhabitant's head, in a cell of 64 x 64.
void DrawMark(CSheet& sheet, int cell, const tColour& colour)
{
    sheet.Ellipse(cell, 32.0f, 30.0f, 14.0f, 26.0f, {0.1f, 0.1f, 0.1f}, 0.6f);
    sheet.Ellipse(cell, 32.0f, 30.0f, 12.0f, 24.0f, colour);
    sheet.Limb(cell, 32.0f, 14.0f, 32.0f, 36.0f, 6.0f, {1.0f, 1.0f, 1.0f});
    sheet.Ellipse(cell, 32.0f, 46.0f, 3.5f, 3.5f, {1.0f, 1.0f, 1.0f});
}

// The props of the hunt: the arrow in flight (pointing right), the arrow
// on the ground in the eight facings (cell = facing: Up, UpLeft, Left,
// DownLeft, Down, DownRight, Right, UpRight), the trap's looks (cells 0
// open, 1 closed, 2 pale for the placement, 3 the HUD button's icon) and
// the exclamation marks (cells 0 neutral, 1 yellow, 2 red, 3 green).
bool WriteHuntingProps(const std::string& out)
{
    bool   ok = true;
    CSheet arrow(64, 8);
    DrawArrow(arrow, 0, 4.0f, 4.0f, 60.0f, 4.0f);
    ok = arrow.Write(out + "/Textures/Hunting/Arrow.tga") && ok;

    CSheet grounded(64, 64);
    const float facings[8][2] = {{0, -1}, {-0.7071f, -0.7071f}, {-1, 0}, {-0.7071f, 0.7071f},
                                 {0, 1},  {0.7071f, 0.7071f},   {1, 0},  {0.7071f, -0.7071f}};
    for (int cell = 0; cell < 8; ++cell) {
        // Seen from above at a slant: the ground's y runs at half scale.
        const float dx = facings[cell][0] * 26.0f, dy = facings[cell][1] * 13.0f;
        DrawArrow(grounded, cell, 32.0f - dx, 40.0f - dy, 32.0f + dx, 40.0f + dy);
    }
    ok = grounded.Write(out + "/Textures/Hunting/ArrowGrounded.tga") && ok;

    CSheet trap(64, 64);
    DrawTrap(trap, 0, false, 1.0f);
    DrawTrap(trap, 1, true, 1.0f);
    DrawTrap(trap, 2, false, 0.45f);
    DrawTrap(trap, 3, false, 1.0f);
    ok = trap.Write(out + "/Textures/Hunting/Trap.tga") && ok;

    CSheet marks(64, 64);
    DrawMark(marks, 0, {0.55f, 0.55f, 0.55f});
    DrawMark(marks, 1, {0.95f, 0.80f, 0.10f});
    DrawMark(marks, 2, {0.90f, 0.15f, 0.10f});
    DrawMark(marks, 3, {0.20f, 0.75f, 0.20f});
    ok = marks.Write(out + "/Textures/Hunting/Marks.tga") && ok;
    return ok;
}

// The shore's gull gliding, seen from below and ahead in a cell of 64 x 32:
// a white body and head, wings spread in a shallow "M" with grey tips, and
// a yellow beak. A dark rim under it all keeps it apart from the surf and
// the sand; on its own in cell 0.
bool WriteShoreGull(const std::string& out)
{
    const tColour kRim{0.20f, 0.22f, 0.26f};
    const tColour kWhite{0.97f, 0.97f, 0.96f};
    const tColour kTip{0.45f, 0.47f, 0.52f};
    const tColour kBeak{0.95f, 0.75f, 0.15f};
    // Inner wing up from the shoulder, outer wing gently down to the tip.
    const float wing[2][3][2] = {{{28.0f, 17.0f}, {18.0f, 9.0f}, {4.0f, 13.0f}},
                                 {{36.0f, 17.0f}, {46.0f, 9.0f}, {60.0f, 13.0f}}};
    CSheet gull(64, 32);
    for (const auto& w : wing) {
        gull.Limb(0, w[0][0], w[0][1], w[1][0], w[1][1], 7.0f, kRim);
        gull.Limb(0, w[1][0], w[1][1], w[2][0], w[2][1], 6.0f, kRim);
    }
    gull.Ellipse(0, 32.0f, 18.0f, 6.5f, 6.0f, kRim, 0.8f);
    for (const auto& w : wing) {
        gull.Limb(0, w[0][0], w[0][1], w[1][0], w[1][1], 5.0f, kWhite);
        gull.Limb(0, w[1][0], w[1][1], w[2][0], w[2][1], 4.0f, kWhite);
        const float tx = w[1][0] + (w[2][0] - w[1][0]) * 0.6f, ty = w[1][1] + (w[2][1] - w[1][1]) * 0.6f;
        gull.Limb(0, tx, ty, w[2][0], w[2][1], 4.0f, kTip);
    }
    gull.Ellipse(0, 32.0f, 19.0f, 5.0f, 4.5f, kWhite);
    gull.Ellipse(0, 32.0f, 14.0f, 3.5f, 3.5f, kWhite);
    gull.Limb(0, 32.0f, 16.5f, 32.0f, 19.0f, 2.0f, kBeak);
    return gull.Write(out + "/Textures/Animals/Gull.tga");
}

}   // namespace

// ---- the fishing tackle and what bites ----

const tColour kFloatRed{0.90f, 0.15f, 0.10f};
const tColour kFloatWhite{0.97f, 0.97f, 0.95f};
const tColour kRipple{0.85f, 0.93f, 1.0f};
const tColour kFishBack{0.25f, 0.45f, 0.55f};
const tColour kFishBelly{0.75f, 0.82f, 0.80f};
const tColour kShadow{0.05f, 0.15f, 0.25f};
const tColour kCrab{0.85f, 0.35f, 0.15f};
const tColour kWeed{0.20f, 0.55f, 0.25f};
const tColour kFin{0.40f, 0.45f, 0.50f};

// One frame of a tackle sheet: the float rides at the cell's bottom centre
// (the entity's origin); a catch hangs with its mouth 60 above the origin,
// where the line ends.
void DrawTackle(CSheet& sheet, int cell, const std::string& name)
{
    const float phase = 2.0f * kPi * float(cell) / float(kColumns * kRows);
    const float cx = 32.0f, water = 118.0f;
    // The float: a white body under a red cap with a little mast; `dip`
    // pushes it down, `tilt` leans its mast. Below the waterline only a
    // dimmed body shows.
    const auto bobber = [&](float dip, float tilt = 0.0f) {
        const float y = water + dip;
        sheet.Limb(cell, cx, y - 12.0f, cx + tilt, y - 20.0f, 1.5f, kFloatRed);
        if (dip < 6.0f) {
            sheet.Ellipse(cell, cx + tilt * 0.3f, y - 8.0f, 5.5f, 5.5f, kFloatRed);
        }
        sheet.Ellipse(cell, cx, y - 2.0f, 5.5f, 6.0f, kFloatWhite, dip > 3.0f ? 0.55f : 1.0f);
    };
    const auto rings = [&](float radius, float alpha) {
        for (int i = 0; i < 24; ++i) {
            const float a = 2.0f * kPi * float(i) / 24.0f;
            sheet.Ellipse(cell, cx + std::cos(a) * radius, water + std::sin(a) * radius * 0.4f, 1.6f, 1.0f, kRipple,
                          alpha);
        }
    };
    // Drops thrown up round the float, highest at the sheet's middle.
    const auto spray = [&](float height, float alpha) {
        for (int i = 0; i < 7; ++i) {
            const float a = kPi * (0.15f + 0.7f * float(i) / 6.0f);
            const float r = 6.0f + 10.0f * height;
            sheet.Ellipse(cell, cx - std::cos(a) * r, water - 6.0f - std::sin(a) * r * 1.6f * height, 1.6f, 2.2f,
                          kFloatWhite, alpha);
        }
    };
    if (name == "FloatFly") {
        bobber(-40.0f - 10.0f * std::sin(phase));
    } else if (name == "FloatIdle") {
        // Calm: the float rides upright, a faint ring round it.
        rings(9.0f, 0.35f);
        bobber(std::sin(phase));
    } else if (name == "Biting") {
        // The bite: the float is jerked under twice, spray flies and a
        // bright ring spreads.
        const float under = cell < 2 ? 4.0f * float(cell + 1) : (cell < 4 ? 10.0f : 12.0f - 2.0f * float(cell - 4));
        rings(6.0f + 3.0f * float(cell), 1.0f - 0.08f * float(cell));
        if (cell >= 1 && cell <= 5) {
            spray(std::sin(kPi * float(cell) / 6.0f), 0.95f);
        }
        bobber(under);
    } else if (name == "Ripple") {
        // A fish on the line: the float is dragged and leans, a wake of
        // rings behind it and a splash now and then.
        const float lean = 5.0f * std::sin(phase * 2.0f);
        rings(8.0f + 2.0f * float(cell % 4), 0.9f);
        rings(16.0f + 2.0f * float(cell % 4), 0.5f);
        if (cell % 4 == 1) {
            spray(0.5f, 0.8f);
        }
        bobber(4.0f + 2.0f * std::sin(phase * 2.0f), lean);
    } else if (name == "Shark") {
        rings(10.0f, 0.7f);
        sheet.Limb(cell, cx - 8.0f, water, cx + 2.0f, water - 22.0f - 2.0f * std::sin(phase), 5.0f, kFin);
        sheet.Limb(cell, cx + 2.0f, water - 22.0f, cx + 10.0f, water, 3.0f, kFin);
        bobber(4.0f);
    } else if (name == "FishSwim" || name == "FishBite") {
        const float away = name == "FishSwim" ? 30.0f * (1.0f - float(cell) / 7.0f) : 2.0f * std::sin(phase * 2.0f);
        sheet.Ellipse(cell, cx - 8.0f - away, water + 4.0f, 12.0f, 4.0f, kShadow, 0.6f);
        sheet.Ellipse(cell, cx - 22.0f - away, water + 4.0f, 4.0f, 3.0f, kShadow, 0.6f);
    } else if (name == "FishOnHook") {
        const float sway = 3.0f * std::sin(phase);
        sheet.Ellipse(cell, cx + sway, 84.0f, 8.0f, 20.0f, kFishBack);
        sheet.Ellipse(cell, cx + sway + 2.0f, 86.0f, 4.0f, 14.0f, kFishBelly);
        sheet.Limb(cell, cx + sway, 104.0f, cx + sway - 7.0f, 114.0f, 4.0f, kFishBack);
        sheet.Limb(cell, cx + sway, 104.0f, cx + sway + 7.0f, 114.0f, 4.0f, kFishBack);
        sheet.Ellipse(cell, cx + sway + 3.0f, 70.0f, 1.5f, 1.5f, kEye);
    } else if (name == "CrabOnHook") {
        const float kick = 4.0f * std::sin(phase * 2.0f);
        for (int leg = -1; leg <= 1; leg += 2) {
            sheet.Limb(cell, cx, 80.0f, cx + float(leg) * 18.0f, 88.0f + kick, 3.0f, kCrab);
            sheet.Limb(cell, cx, 84.0f, cx + float(leg) * 16.0f, 96.0f - kick, 3.0f, kCrab);
            sheet.Ellipse(cell, cx + float(leg) * 14.0f, 66.0f, 5.0f, 4.0f, kCrab);
        }
        sheet.Ellipse(cell, cx, 80.0f, 13.0f, 9.0f, kCrab);
    } else if (name == "SeagrassOnHook") {
        for (int strand = -2; strand <= 2; ++strand) {
            const float x = cx + float(strand) * 4.0f;
            sheet.Limb(cell, cx, 62.0f, x + 3.0f * std::sin(phase + float(strand)), 110.0f, 3.0f, kWeed);
        }
    } else if (name == "Watertail") {
        for (int i = 1; i <= 4; ++i) {
            const float r = float(i) * 6.0f + float(cell);
            sheet.Ellipse(cell, cx - r, water - r * 0.3f, 2.0f, 1.0f, kRipple, 0.9f - 0.15f * float(i));
            sheet.Ellipse(cell, cx - r, water + r * 0.3f, 2.0f, 1.0f, kRipple, 0.9f - 0.15f * float(i));
        }
    }
}

const char* const kTackle[] = {"FloatFly",   "FloatIdle",  "Biting",     "Ripple",         "Shark",    "FishSwim",
                               "FishBite",   "FishOnHook", "CrabOnHook", "SeagrassOnHook", "Watertail"};

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: spritegen OUT\n");
        return 2;
    }
    const std::string out = argv[1];
    bool ok = true;
    for (const tMotion& motion : kMotions) {
        for (const tFacing& facing : kFacings) {
            CSheet sheet;
            for (int cell = 0; cell < kColumns * kRows; ++cell) {
                DrawHero(sheet, cell, motion, facing);
            }
            const std::string path = out + "/Textures/Hero/" + motion.name + facing.name + ".tga";
            if (!sheet.Write(path)) {
                std::fprintf(stderr, "spritegen: cannot write %s\n", path.c_str());
                ok = false;
            }
        }
    }
    for (const char* tackle : kTackle) {
        CSheet sheet;
        for (int cell = 0; cell < kColumns * kRows; ++cell) {
            DrawTackle(sheet, cell, tackle);
        }
        const std::string path = out + "/Textures/Fishing/" + tackle + ".tga";
        if (!sheet.Write(path)) {
            std::fprintf(stderr, "spritegen: cannot write %s\n", path.c_str());
            ok = false;
        }
    }
    for (const tAnimalSet& animal : kAnimals) {
        for (const char* animation : animal.animations) {
            for (const tFacing& facing : kFacings) {
                CSheet sheet;
                for (int cell = 0; cell < kColumns * kRows; ++cell) {
                    DrawAnimal(sheet, cell, animal.look, AnimalMotion(animation), facing);
                }
                const std::string path =
                    out + "/Textures/Animals/" + animal.look.name + animation + facing.name + ".tga";
                const bool written = animal.quad == QUAD_WHOLE_CELL
                                         ? sheet.Write(path)
                                         : sheet.WriteBand(path, kAnimalBandTop, kCellHeight - kAnimalBandTop);
                if (!written) {
                    std::fprintf(stderr, "spritegen: cannot write %s\n", path.c_str());
                    ok = false;
                }
            }
        }
    }
    std::vector<const tMotion*> personMotions = {&kMotions[0]};   // "Idle"
    for (const tMotion& motion : kInhabitantMotions) {
        personMotions.push_back(&motion);
    }
    for (const tInhabitant& person : kInhabitants) {
        for (const tMotion* motion : personMotions) {
            for (const tFacing& facing : kFacings) {
                CSheet sheet;
                for (int cell = 0; cell < kColumns * kRows; ++cell) {
                    DrawHero(sheet, cell, *motion, facing, person.clothes);
                }
                const std::string path =
                    out + "/Textures/People/" + person.name + motion->name + facing.name + ".tga";
                if (!sheet.Write(path)) {
                    std::fprintf(stderr, "spritegen: cannot write %s\n", path.c_str());
                    ok = false;
                }
            }
        }
    }
    if (!WriteHuntingProps(out)) {
        std::fprintf(stderr, "spritegen: cannot write the hunting props\n");
        ok = false;
    }
    if (!WriteShoreGull(out)) {
        std::fprintf(stderr, "spritegen: cannot write the gull\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
