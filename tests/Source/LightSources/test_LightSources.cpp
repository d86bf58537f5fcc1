// One light source: its shape, distances, options and forms; the manager:
// topics, entity lights, saved games.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Source/LightSources/CLightSource.h"
#include "Source/LightSources/CLightSourcesManager.h"
#include "engine/xml/enXml.h"
#include "tests/Source/LightSources/LightTestXml.h"
#include "tests/support/CLogCapture.h"

namespace
{
// The squared distance returned for points a light does not reach.
constexpr float kFar = CLightSource::kFarAway;

// Reads the first LightSource element of a one-light section and ignores whether InitFromXml
// succeeded.
CLightSource Read(const tLightSpec& spec)
{
    const std::unique_ptr<enXml> section = MakeLightSection({spec});
    CLightSource                 light;
    light.InitFromXml(*section->GetFirstChild());
    return light;
}

// A square ring 0 (0,0), 1 (100,0), 2 (100,100), 3 (0,100).
tLightSpec Ring(std::vector<std::pair<int32_t, int32_t>> links)
{
    tLightSpec spec;
    spec.nodes = {CVector2(0, 0), CVector2(100, 0), CVector2(100, 100), CVector2(0, 100)};
    spec.links = std::move(links);
    return spec;
}

TEST(LightSource, OneNodeLightsItsSquare)
{
    tLightSpec spec;
    spec.nodes = {CVector2(10.0f, 20.0f)};
    spec.fOuterRadius = 100.0f;
    const CLightSource light = Read(spec);
    // From node (10, 20) to (40, 60): 30² + 40² = 2500.
    EXPECT_FLOAT_EQ(light.GetSquaredDistance(CVector2(40.0f, 60.0f)), 2500.0f);
    // The corner of the bounding square counts as inside (bounds inclusive).
    EXPECT_FLOAT_EQ(light.GetSquaredDistance(CVector2(110.0f, 120.0f)), 20000.0f);
    // (-90, 20) is exactly the outer radius, 100, left of the node, so the result is 100² = 10000.
    EXPECT_FLOAT_EQ(light.GetSquaredDistance(CVector2(-90.0f, 20.0f)), 10000.0f);
    // Half a unit past the bounding square's edge at x 110 already gives kFar, although the plain
    // squared distance would be finite. Inside the square the plain distance is returned even
    // beyond the outer radius, as the corner's 20000 shows.
    EXPECT_EQ(light.GetSquaredDistance(CVector2(110.5f, 20.0f)), kFar);
    EXPECT_EQ(light.GetSquaredDistance(CVector2(10.0f, -80.01f)), kFar);
}

TEST(LightSource, InsideATriangleLoopIsZero)
{
    tLightSpec spec;
    spec.nodes = {CVector2(0, 0), CVector2(400, 0), CVector2(0, 400)};
    spec.links = {{0, 1}, {1, 2}, {2, 0}};
    const CLightSource light = Read(spec);
    ASSERT_EQ(light.GetLoops().size(), 1u);
    // Points inside the closed loop are at distance 0.
    EXPECT_EQ(light.GetSquaredDistance(CVector2(50, 50)), 0.0f);
    EXPECT_EQ(light.GetSquaredDistance(CVector2(390, 5)), 0.0f);
    // Outside: to the hypotenuse x + y = 400, and to a corner.
    EXPECT_NEAR(light.GetSquaredDistance(CVector2(250, 250)), 5000.0f, 0.1f);
    // (-30, -40) is nearest the corner (0, 0): 900 + 1600 = 2500.
    EXPECT_NEAR(light.GetSquaredDistance(CVector2(-30, -40)), 2500.0f, 0.01f);
    // Across the cells: the grid of a 700-wide rectangle has 7 columns.
    EXPECT_EQ(light.GetGridColumns(), 7);
}

TEST(LightSource, RingAndChordLoopsFollowTheLinkOrder)
{
    // A link that closes a cycle with the links read so far takes them into a loop, and they are
    // not offered to later loops. Links outside every loop still count as segments: in "chord
    // inside", (25, 75) is 25 from the links along x = 0 and y = 100, giving 625.
    const struct
    {
        const char*                              name;
        std::vector<std::pair<int32_t, int32_t>> links;
        size_t                                   loops;
        float                                    lowerRight;   // at (75, 25)
        float                                    upperLeft;    // at (25, 75)
    } cases[] = {
        // The ring closes first and takes its four links; the chord is left.
        {"ring first", {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}}, 1, 0.0f, 0.0f},
        // The chord closes a triangle first; the other half never closes.
        {"chord inside", {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 0}}, 1, 0.0f, 625.0f},
        {"no cycle", {{0, 1}, {1, 2}, {2, 3}}, 0, 625.0f, 625.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CLightSource light = Read(Ring(c.links));
        EXPECT_EQ(light.GetLoops().size(), c.loops);
        EXPECT_EQ(light.GetLinks().size(), c.links.size());   // restored after the extraction
        EXPECT_NEAR(light.GetSquaredDistance(CVector2(75, 25)), c.lowerRight, 0.01f);
        EXPECT_NEAR(light.GetSquaredDistance(CVector2(25, 75)), c.upperLeft, 0.01f);
    }
    const CLightSource ring = Read(Ring({{0, 1}, {1, 2}, {2, 3}, {3, 0}}));
    ASSERT_EQ(ring.GetLoops().size(), 1u);
    const std::vector<CVector2>& loop = ring.GetLoops().front();
    // The loop keeps its nodes in link order 0, 1, 2, 3.
    ASSERT_EQ(loop.size(), 4u);
    EXPECT_EQ(loop[1], CVector2(100, 0));
    EXPECT_EQ(loop[3], CVector2(0, 100));
}

TEST(LightSource, OptionsAreCorrectedWhenRead)
{
    // Intensity is clamped to -100..100 and the deviation's sign is dropped. The inner radius is
    // raised to at least 1, and an outer radius below it is raised: 0.5 with inner 1 comes out as
    // 2.
    const struct
    {
        const char* name;
        float       intensity, inner, outer;
        float       wantIntensity, wantInner, wantOuter;
    } cases[] = {
        {"too dark", -150.0f, 5.0f, 10.0f, -100.0f, 5.0f, 10.0f},
        {"too bright", 250.0f, 5.0f, 10.0f, 100.0f, 5.0f, 10.0f},
        {"inner 0", 50.0f, 0.0f, 10.0f, 50.0f, 1.0f, 10.0f},
        {"outer below inner", 50.0f, 0.0f, 0.5f, 50.0f, 1.0f, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enXml options(hashstring("Options"));
        options.SetFloatSubParameter("fIntensity", c.intensity);
        options.SetFloatSubParameter("fIntensityDeviation", -10.0f);
        options.SetFloatSubParameter("fInnerRadius", c.inner);
        options.SetFloatSubParameter("fOuterRadius", c.outer);
        LightSourceOptions read;
        // LoadOptions reports success even when it has corrected values.
        EXPECT_TRUE(CLightSource::LoadOptions(options, read));
        EXPECT_FLOAT_EQ(read.fIntensity, c.wantIntensity);
        EXPECT_FLOAT_EQ(read.fIntensityDeviation, 10.0f);
        EXPECT_FLOAT_EQ(read.fInnerRadius, c.wantInner);
        EXPECT_FLOAT_EQ(read.fOuterRadius, c.wantOuter);
    }
}

TEST(LightSource, IntensityFlickersAndStaysOnItsSide)
{
    LightSourceOptions options;
    options.fIntensity = 50.0f;
    options.fIntensityDeviation = 10.0f;
    options.fIntensityDeviationSpeed = 3.0f;
    CLightSource light(hashstring("Flicker"), options);
    // At tick 0 the sine is zero, so the base intensity comes through unchanged.
    light.SetPhaseTicks(0);
    EXPECT_FLOAT_EQ(light.GetCurrentIntensity(), 50.0f);
    light.SetPhaseTicks(30);   // a quarter period: the top of the sine
    EXPECT_NEAR(light.GetCurrentIntensity(), 60.0f, 1e-4f);
    // A speed of 3 reaches the top at 30 ticks, a period of 120, so each tick matches the one 120
    // later.
    for (int32_t tick = 0; tick < 120; ++tick) {
        light.SetPhaseTicks(tick);
        const float first = light.GetCurrentIntensity();
        light.SetPhaseTicks(tick + 120);
        EXPECT_NEAR(light.GetCurrentIntensity(), first, 1e-4f) << tick;
    }

    // A darkening light stays darkening however it flickers or is multiplied.
    options.fIntensity = -100.0f;
    options.fIntensityDeviation = 60.0f;
    options.fIntensityDeviationSpeed = 7.0f;
    CLightSource dark(hashstring("Dark"), options);
    // Whether multiplied by 3 or by -2 and swung by 60, the intensity stays within -100..0 and
    // never turns into brightening.
    for (const float multiplier : {1.0f, 3.0f, -2.0f}) {
        dark.SetIntensityMultiplier(multiplier);
        for (int32_t tick = 0; tick < 60; ++tick) {
            dark.SetPhaseTicks(tick);
            EXPECT_GE(dark.GetCurrentIntensity(), -100.0f);
            EXPECT_LE(dark.GetCurrentIntensity(), 0.0f);
        }
    }

    // Only an active light advances its flicker.
    dark.SetPhaseTicks(5);
    // Update advances the phase by one tick, but only while the light is active.
    dark.Update();
    EXPECT_EQ(dark.GetPhaseTicks(), 6);
    dark.SetActive(false);
    dark.Update();
    EXPECT_EQ(dark.GetPhaseTicks(), 6);
}

TEST(LightSource, BadInputIsLoggedAndSkipped)
{
    CLogCapture log;
    // Link 1-7 names a missing node, -1-2 a negative index and 2-2 a self link; each is logged and
    // dropped, leaving 0-1 and 2-3.
    tLightSpec  spec = Ring({{0, 1}, {1, 7}, {-1, 2}, {2, 2}, {2, 3}});
    spec.sName = "Broken";
    const CLightSource light = Read(spec);
    EXPECT_EQ(log.Count("One of the scenario LightSources sources is currupt! (\"Broken\")"), 3);
    EXPECT_EQ(light.GetLinks().size(), 2u);

    // Without "Options" the light has no shape and lights nothing.
    tLightSpec   bare;
    bare.bOptions = false;
    const auto   section = MakeLightSection({bare});
    CLightSource none;
    EXPECT_FALSE(none.InitFromXml(*section->GetFirstChild()));
    // A light without Options reports failure and has empty bounds, so every point gets kFar.
    EXPECT_TRUE(none.HasEmptyBounds());
    EXPECT_EQ(none.GetSquaredDistance(CVector2(0, 0)), kFar);

    // Two nodes at one place: no segment of no length lights the square.
    tLightSpec twin;
    twin.nodes = {CVector2(0, 0), CVector2(0, 0)};
    twin.links = {{0, 1}};
    // The answer is still the distance to the node itself: (0, 80) is 80 from (0, 0), giving 6400.
    EXPECT_FLOAT_EQ(Read(twin).GetSquaredDistance(CVector2(0, 80)), 6400.0f);
}

TEST(LightSource, SavedFormRoundTrips)
{
    tLightSpec spec = Ring({{0, 1}, {1, 2}, {2, 3}, {3, 0}});
    spec.sName = "Stones";
    spec.fIntensity = -40.0f;
    spec.dwLightColor = 0xFF804020u;
    CLightSource light = Read(spec);
    // Set after reading so the round trip shows that both the active flag and the multiplier are
    // saved.
    light.SetActive(false);
    light.SetIntensityMultiplier(0.5f);

    enXml saved(hashstring("Object"));
    ASSERT_TRUE(light.Save(saved));
    std::string colour;
    saved.FindChild("Options")->GetStringSubParameter("dwLightColor", colour);
    // The colour is saved as lowercase hex text.
    EXPECT_EQ(colour, "ff804020");
    CLightSource back;
    ASSERT_TRUE(back.Load(saved));
    EXPECT_EQ(back.GetID(), hashstring("Stones"));
    EXPECT_FALSE(back.IsActive());
    // A light read from topic XML counts as scenario, and Load keeps that.
    EXPECT_TRUE(back.IsScenario());
    EXPECT_FLOAT_EQ(back.GetIntensityMultiplier(), 0.5f);
    EXPECT_FLOAT_EQ(back.GetOptions().fIntensity, -40.0f);
    EXPECT_EQ(back.GetOptions().dwLightColor, 0xFF804020u);
    EXPECT_EQ(back.GetNodes(), light.GetNodes());
    EXPECT_EQ(back.GetLinks(), light.GetLinks());
    // Loops are rebuilt from the loaded links, so the ring's centre is again inside.
    EXPECT_EQ(back.GetSquaredDistance(CVector2(50, 50)), 0.0f);
}

TEST(LightSource, MaskModelOnlyFromTheData)
{
    CLogCapture  log;
    CLightSource plain = Read(tLightSpec());
    EXPECT_EQ(plain.GetMaskModel(), nullptr);
    // A light without a mask path looks nothing up and logs nothing.
    EXPECT_TRUE(log.Lines().empty());

    // Parent steps, rooted paths and drive paths are each refused.
    for (const char* path : {"..\\Secret.x", "\\etc\\mask.x", "C:\\mask.x", "Models/../../mask.x"}) {
        SCOPED_TRACE(path);
        tLightSpec spec;
        spec.sName = "Window";
        spec.sMaskXFilePath = path;
        CLightSource light = Read(spec);
        // The warning comes from the first GetMaskModel call, so the log is cleared after Read;
        // the second call must not log again.
        log.Clear();
        EXPECT_EQ(light.GetMaskModel(), nullptr);
        EXPECT_EQ(log.Count("names the mask model"), 1);
        EXPECT_EQ(light.GetMaskModel(), nullptr);   // looked up once
        EXPECT_EQ(log.Count("names the mask model"), 1);
    }
}

// ---- the manager ----

class LightSourcesManager : public ::testing::Test
{
protected:
    // Binds the singleton, which SetUp and TearDown clear of every light.
    CLightSourcesManager& m_manager = CLightSourcesManager::Instance();

    void SetUp() override { m_manager.Clear(true, false); }
    void TearDown() override { m_manager.Clear(true, false); }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const CLightSource& light : m_manager.GetLights()) {
            names.push_back(light.GetID().str());
        }
        return names;
    }
    hashstring EntityLight()
    {
        hashstring id;
        // The manager picks the identifier and writes it into id.
        m_manager.CreateEntityLightSource(id, LightSourceOptions());
        return id;
    }
    static tLightSpec Named(const char* name, bool global = false)
    {
        tLightSpec spec;
        spec.sName = name;
        spec.bGlobal = global;
        return spec;
    }
};

TEST_F(LightSourcesManager, TopicsReplaceTheirLightsAndLeaveEntityLights)
{
    // This first topic load passes true, which also replaces globals; G is global and A is not.
    m_manager.CreateFromTopicXml(MakeLightSection({Named("G", true), Named("A")}).get(), true);
    const hashstring entity = EntityLight();
    // A new topic without new globals keeps the global light and the entity light.
    m_manager.CreateFromTopicXml(MakeLightSection({Named("B")}).get(), false);
    EXPECT_EQ(Names(), (std::vector<std::string>{"G", entity.str(), "B"}));

    m_manager.SetLightActive(hashstring("G"), false);
    m_manager.GetLightSource(entity, false)->SetActive(false);
    // Switches the scenario light G back on but leaves the entity light off.
    m_manager.ActivateAll(true);
    EXPECT_TRUE(m_manager.GetLightSource(hashstring("G"), false)->IsActive());
    EXPECT_FALSE(m_manager.GetLightSource(entity, false)->IsActive());

    // Clearing a topic takes scenario lights only.
    m_manager.Clear(false, true);
    EXPECT_EQ(Names(), (std::vector<std::string>{"G", entity.str()}));
    // Clearing with true also drops globals, yet entity lights still stay.
    m_manager.Clear(true, true);
    EXPECT_EQ(Names(), (std::vector<std::string>{entity.str()}));
    // SetLightActive returns false for an identifier it cannot find.
    EXPECT_FALSE(m_manager.SetLightActive(hashstring("G"), true));
}

TEST_F(LightSourcesManager, EntityIdentifiersAreNeverHandedOutTwice)
{
    const int32_t first = m_manager.GetEntityLightSourcesCounter();
    const hashstring a = EntityLight();
    const hashstring b = EntityLight();
    // An entity ID is the fixed prefix followed by the counter value at the time of creation.
    EXPECT_EQ(a.str(), "_EntityLightSource_#" + std::to_string(first));
    EXPECT_EQ(b.str(), "_EntityLightSource_#" + std::to_string(first + 1));

    // A saved light that carries the next number makes it skipped; a saved
    // counter below the current one never lowers it.
    enXml saved(hashstring("LightSources"));
    // A saved counter of 0 is below the current one and does not lower it.
    saved.SetIntAttribute("iEntityLightSourcesCounter", 0);
    tLightSpec taken = Named("");
    taken.sName = "_EntityLightSource_#" + std::to_string(first + 2);
    AddLight(saved, taken);
    ASSERT_TRUE(m_manager.Load(saved));
    // The counter stays at first + 2, but creation skips the name already held by the loaded light
    // and hands out first + 3.
    EXPECT_EQ(m_manager.GetEntityLightSourcesCounter(), first + 2);
    EXPECT_EQ(EntityLight().str(), "_EntityLightSource_#" + std::to_string(first + 3));

    // A saved counter above the current one is adopted as is.
    saved.SetIntAttribute("iEntityLightSourcesCounter", first + 50);
    ASSERT_TRUE(m_manager.Load(saved));
    EXPECT_EQ(m_manager.GetEntityLightSourcesCounter(), first + 50);
    // Loading kept every entity light.
    EXPECT_EQ(m_manager.GetLights().size(), 4u);
}

TEST_F(LightSourcesManager, LookupsOfUnknownIdentifiers)
{
    CLogCapture      log;
    const hashstring nobody("Nobody");
    // With the second argument true, an unknown ID is quiet: delete still returns true and nothing
    // is logged. With false, each call logs and delete returns false.
    EXPECT_TRUE(m_manager.DeleteLightSourceByID(nobody, true));
    EXPECT_EQ(m_manager.GetLightSource(nobody, true), nullptr);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(m_manager.DeleteLightSourceByID(nobody, false));
    EXPECT_TRUE(log.Contains("CLightSourcesManager: Failed to delete light source by ID (Nobody) -- not found."));
    EXPECT_EQ(m_manager.GetLightSource(nobody, false), nullptr);
    EXPECT_TRUE(log.Contains("CLightSourcesManager: Failed to get light source by ID (Nobody) -- not found."));
}

TEST_F(LightSourcesManager, SavedGamesRoundTripAndSurviveDamage)
{
    m_manager.CreateFromTopicXml(MakeLightSection({Named("A"), Named("B", true)}).get(), true);
    const hashstring entity = EntityLight();
    enXml            saved(hashstring("LightSources"));
    ASSERT_TRUE(m_manager.Save(saved));
    EXPECT_EQ(saved.GetChildCount(), 2);   // entity lights are not saved

    m_manager.Clear(true, true);
    ASSERT_TRUE(m_manager.Load(saved));
    // Entity lights survive Clear(true, true) and come before the loaded ones; B's global flag is
    // restored from the saved form.
    EXPECT_EQ(Names(), (std::vector<std::string>{entity.str(), "A", "B"}));
    EXPECT_TRUE(m_manager.GetLightSource(hashstring("B"), false)->IsGlobal());

    // A broken light in the middle: logged, the ones after it still load.
    CLogCapture log;
    enXml       damaged(hashstring("LightSources"));
    tLightSpec  broken = Named("Broken");
    broken.bOptions = false;
    AddLight(damaged, Named("A"));
    AddLight(damaged, broken);
    AddLight(damaged, Named("C"));
    AddLight(damaged, Named("A"));
    // Load reports failure yet keeps going after dropping the earlier scenario lights. The light
    // without Options is still added, and the second A is logged once as a duplicate yet added as
    // well.
    EXPECT_FALSE(m_manager.Load(damaged));
    EXPECT_TRUE(log.Contains("light source (Broken) is damaged"));
    EXPECT_EQ(log.Count("CLightSourcesManager: Error while loading light sources -- duplicate ID met (A)."), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{entity.str(), "A", "Broken", "C", "A"}));
}
}   // namespace
