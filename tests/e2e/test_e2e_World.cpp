// The demo's world scene on the GL device, headless: the world camera over
// a lit clearing, batched and immediate models, the sun and the wisp's
// pulsing point lights, the mirror's render target, the wisp's state
// machine, mouse picking of world objects and the debug overlay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Source/Demo/CDemoWorld.h"
#include "Source/Main/CMyD3DApplication.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/model/CModel.h"
#include "engine/render/CDynamicLightsManager.h"
#include "tests/e2e/CGameHarness.h"

namespace
{

struct tRGB
{
    int r = 0, g = 0, b = 0;
    int Sum() const { return r + g + b; }
};

class WorldFrame
{
public:
    explicit WorldFrame(const CGameHarness& game) : m_pixels(game.m_lastFrame) {}

    tRGB At(int x, int y) const
    {
        const uint32_t argb = m_pixels[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)];
        return {static_cast<int>(argb >> 16 & 0xFF), static_cast<int>(argb >> 8 & 0xFF), static_cast<int>(argb & 0xFF)};
    }
    // The mean colour of a rectangle (right and bottom excluded).
    tRGB Mean(int left, int top, int right, int bottom) const
    {
        long r = 0, g = 0, b = 0, n = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                const tRGB c = At(x, y);
                r += c.r;
                g += c.g;
                b += c.b;
                ++n;
            }
        }
        return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
    }
    template <class Test>
    int Count(int left, int top, int right, int bottom, Test&& test) const
    {
        int n = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                n += test(At(x, y)) ? 1 : 0;
            }
        }
        return n;
    }

private:
    const std::vector<uint32_t>& m_pixels;
};

bool IsGrass(const tRGB& c)
{
    return c.g > c.r + 10 && c.g > c.b + 30;
}

bool IsThatch(const tRGB& c)
{
    return c.r > 120 && c.r >= c.g && c.g > c.b + 40;
}

bool IsOverlayYellow(const tRGB& c)
{
    return c.r > 230 && c.g > 200 && c.b < 110;
}

// The hut's roof on the screen (the world is drawn mirrored in x: the hut,
// at negative x, is on the right).
constexpr int kHutX = 700, kHutY = 205;

}  // namespace

// One run: the scene comes up, the wisp floats and pulses, a click on the
// hut picks it; the last frame is checked where things are.
TEST(EndToEnd, WorldSceneDrawsLightsMovesAndPicks)
{
    CGameHarness game;
    game.m_bShowcaseGlue = true;
    game.m_bWindow = true;
    game.m_iTicks  = 100;
    // The click comes late enough for the wisp to have left, and early
    // enough that the hut is back down when the last frame is taken.
    game.m_sReplayScript = "wait 40\n"
                           "mouse to 700 205\nframe\nwait 2\n"
                           "mouse click left\nframe\n";

    struct tSample
    {
        int      tick;
        CVector3 wisp;
        size_t   lights;
        int      leg;
        float    hutZ;
        uint32_t titleAlpha;
        bool     pickedShown;
        std::string pickedText;
        int      flagFrame;   // -1: no flag or no sheet transform
    };
    std::vector<tSample> samples;
    std::vector<std::pair<std::string, bool>> deferrable;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        const CEntity* wisp = gaEntityManager::Instance().GetEntityByName("WorldWisp");
        if (!wisp) {
            return;
        }
        const CMatrix& g = wisp->GetGlobalMatrix();
        const CEntity* hut = gaEntityManager::Instance().GetEntityByName("WorldHut");
        const CEntity* title = gaEntityManager::Instance().GetEntityByName("WorldTitle");
        const CEntity* picked = gaEntityManager::Instance().GetEntityByName("WorldPicked");
        const CEntity* flag = gaEntityManager::Instance().GetEntityByName("WorldFlag");
        int flagFrame = -1;
        if (flag && flag->GetModel() && flag->GetModel()->bTextureTransform[0]) {
            const CMatrix& t = flag->GetModel()->m4x4Texture[0];
            EXPECT_FLOAT_EQ(t.m[0][0], 0.25f);
            EXPECT_FLOAT_EQ(t.m[1][1], 0.5f);
            flagFrame = static_cast<int>(std::lround(t.m[2][0] / 0.25f + 4.0f * t.m[2][1] / 0.5f));
        }
        samples.push_back({tick, CVector3(g.m[3][0], g.m[3][1], g.m[3][2]),
                           CDynamicLightsManager::Instance().GetLights().size(),
                           CBroker::Instance().GetIntSubParameterRet("Demo\\World\\iWispLeg", 0),
                           hut ? hut->GetGlobalMatrix().m[3][2] : -1.0f, title ? title->GetAlpha() : 999u,
                           picked && picked->IsVisibleGlobal(), picked ? picked->GetText() : "(none)",
                           flagFrame});
        if (tick == 99) {
            // A model the deferral renderer refuses is drawn at once from
            // then on and loses its flag: still set, it went into batches.
            for (const char* name : {"WorldTree", "WorldRock", "WorldBoulder", "WorldCrate", "WorldHut"}) {
                const CEntity* entity = gaEntityManager::Instance().GetEntityByName(name);
                deferrable.emplace_back(name, entity && entity->GetModel() && entity->GetModel()->bDeferrable);
            }
        }
    };

    ASSERT_EQ(game.Run({"/scene", "World.xml", "/debuginfolevel", "3"}), 0);
    EXPECT_EQ(game.m_iTicksRun, 100);
    const std::string shot = game.WriteScreenshot("world-100-ticks.png");
    ASSERT_FALSE(shot.empty());

    // Loaded whole, with nothing refused on the way.
    EXPECT_EQ(game.Log().Count("Load scene finished: World.xml."), 1);
    EXPECT_EQ(game.Log().Count("World: the scene is up."), 1);
    EXPECT_EQ(game.Log().Count("Failed to create FSM"), 0);
    EXPECT_EQ(game.Log().Count("Error"), 0);
    EXPECT_EQ(game.Log().Count("can't create"), 0);

    // The state machine: the wisp reached the hut, turned, and is on its
    // way to the rock; it moved between samples.
    ASSERT_GE(samples.size(), 90u);
    EXPECT_EQ(samples[5].leg, 1);
    EXPECT_EQ(samples.back().leg, 2);
    EXPECT_GE(CBroker::Instance().GetIntSubParameterRet("Demo\\World\\iWispArrivals", 0), 1);
    EXPECT_GT(Vec3Length(samples[60].wisp - samples[10].wisp), 2.0f);

    // Its pulses: timed point lights come and go, overlapping a little.
    // (The first flash lights the world from the tick after it spawned.)
    const auto [fewest, most] = std::minmax_element(
        samples.begin() + 5, samples.end(), [](const tSample& a, const tSample& b) { return a.lights < b.lights; });
    EXPECT_GE(fewest->lights, 1u);
    EXPECT_EQ(most->lights, 2u);

    // Trees, rocks and crates went through the deferral renderer's
    // batches; the hut is drawn at once.
    EXPECT_EQ(deferrable, (std::vector<std::pair<std::string, bool>>{
                              {"WorldTree", true}, {"WorldRock", true}, {"WorldBoulder", true}, {"WorldCrate", true},
                              {"WorldHut", false}}));

    // The click picked the hut: broker, log, and the hut hopped and came
    // down again.
    const auto highest = std::max_element(samples.begin(), samples.end(),
                                          [](const tSample& a, const tSample& b) { return a.hutZ < b.hutZ; });
    EXPECT_GT(highest->hutZ, 1.0f);
    EXPECT_GT(highest->tick, 40);
    EXPECT_FLOAT_EQ(samples.front().hutZ, 0.0f);
    EXPECT_FLOAT_EQ(samples.back().hutZ, 0.0f);
    const std::string none;
    EXPECT_EQ(CBroker::Instance().GetStringSubParameterRet("Demo\\World\\sPicked", none), "WorldHut");
    EXPECT_EQ(CBroker::Instance().GetIntSubParameterRet("Demo\\World\\iPicks", 0), 1);
    EXPECT_EQ(game.Log().Count("World: picked \"WorldHut\"."), 1);

    // The title fades in over the first second and stays; the line under it
    // shows the picked object's name once there is one.
    EXPECT_LT(samples.front().titleAlpha, 20u);
    EXPECT_GT(samples[30].titleAlpha, samples[20].titleAlpha);
    EXPECT_EQ(samples.back().titleAlpha, 255u);
    EXPECT_FALSE(samples[20].pickedShown);
    EXPECT_TRUE(samples.back().pickedShown);
    EXPECT_EQ(samples.back().pickedText, "WorldHut");

    // The hut's flag steps through its sheet, one cell every six ticks.
    std::vector<int> frames;
    for (const tSample& sample : samples) {
        if (frames.empty() || frames.back() != sample.flagFrame) {
            frames.push_back(sample.flagFrame);
        }
    }
    ASSERT_GE(frames.size(), 10u);
    EXPECT_EQ(std::vector<int>(frames.begin() + 1, frames.begin() + 10),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 1}));

    ASSERT_EQ(game.m_iFrameWidth, 1024u);
    ASSERT_EQ(game.m_iFrameHeight, 768u);
    const WorldFrame frame(game);

    // Ground where the ground is: the empty middle of the clearing.
    EXPECT_TRUE(IsGrass(frame.Mean(400, 480, 700, 640)));
    EXPECT_GT(frame.Count(400, 480, 700, 640, IsGrass), 300 * 160 * 9 / 10);

    // The hut's thatch, lit by the sun on the side that faces it and
    // shaded on the other (per-vertex lighting from the vertex normals).
    EXPECT_GT(frame.Count(kHutX - 60, kHutY - 50, kHutX + 60, kHutY + 30, IsThatch), 2000);
    const tRGB lit = frame.Mean(kHutX - 50, kHutY - 20, kHutX - 20, kHutY + 10);
    const tRGB shaded = frame.Mean(kHutX + 40, kHutY - 10, kHutX + 70, kHutY + 20);
    EXPECT_GT(lit.Sum(), shaded.Sum() + 60);

    // The mirror: the frame copied through its render target, turned left
    // for right. The hut is on the screen's right, so its thatch shows in
    // the mirror's left half and not in its right half.
    constexpr int kMirrorLeft = 804, kMirrorTop = 48, kMirrorRight = 996, kMirrorBottom = 192;
    constexpr int kMirrorMiddle = (kMirrorLeft + kMirrorRight) / 2;
    EXPECT_GT(frame.Count(kMirrorLeft, kMirrorTop, kMirrorRight, kMirrorBottom, IsGrass), 192 * 144 / 2);
    const int thatchLeft = frame.Count(kMirrorLeft, kMirrorTop, kMirrorMiddle, kMirrorBottom, IsThatch);
    EXPECT_GT(thatchLeft, 40);
    EXPECT_LT(frame.Count(kMirrorMiddle, kMirrorTop, kMirrorRight, kMirrorBottom, IsThatch) * 10, thatchLeft);

    // The overlay: the picked hut's box in yellow lines, and the statistics
    // strip at the bottom left (dark, with light text).
    EXPECT_GT(frame.Count(kHutX - 150, kHutY - 150, kHutX + 150, kHutY + 150, IsOverlayYellow), 100);
    EXPECT_LT(frame.Mean(12, 742, 400, 760).Sum(), 150);
    EXPECT_GT(frame.Count(12, 742, 400, 760, [](const tRGB& c) { return c.Sum() > 450; }), 50);

    // The scene's name in DejaVu, light on the ground at the top.
    EXPECT_GT(frame.Count(420, 10, 604, 50, [](const tRGB& c) { return c.Sum() > 600; }), 150);
}

// Escape leaves for the frontend, and the world's glue lets go of the sun
// and the mirror's render target.
TEST(EndToEnd, WorldSceneEscapeGoesBack)
{
    CGameHarness game;
    game.m_bShowcaseGlue = true;
    game.m_bWindow       = true;
    game.m_iTicks        = 30;
    game.m_sReplayScript = "wait 10\nkey tap Escape\nframe\n";
    ASSERT_EQ(game.Run({"/scene", "World.xml", "/debuginfolevel", "2"}), 0);
    EXPECT_EQ(game.Log().Count("World: back to the frontend."), 1);
    EXPECT_EQ(game.Log().Count("World: the scene is gone."), 1);
    EXPECT_GE(game.Log().Count("Frontend.xml"), 1);
    EXPECT_EQ(gaEntityManager::Instance().GetEntityByName("WorldGround"), nullptr);
    EXPECT_FALSE(CDemoWorld::Instance().IsActive());
    EXPECT_FALSE(CDynamicLightsManager::Instance().HasSceneLight());
}
