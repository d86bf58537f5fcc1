/*
 * Tests the singleton dynamic lights manager: timed point lights that fade in, hold and fade out
 * per tick, eviction when the list is full, and how ApplyLights maps timed lights and the scene
 * light onto a device's limited light slots. Each test adds lights through Add, advances time with
 * Tick, then reads GetLights or the device's slots. The fixture clears timed lights and the scene
 * light before and after every test, since the manager's state outlives each test.
 */
#include <gtest/gtest.h>

#include "engine/platform/render/CNullRenderDevice.h"
#include "engine/render/CDynamicLightsManager.h"

namespace
{

class DynamicLights : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_lights.Clear();
        m_lights.ClearSceneLight();
    }
    void TearDown() override
    {
        m_lights.Clear();
        m_lights.ClearSceneLight();
    }

    // Every light sits at (x, 2, 3) with colour (red, 0.5, 0.25, 1); with red left at 1 its red
    // channel reads back as the light's current strength.
    void Add(float x, float range, int fadeIn, int hold, int fadeOut, float red = 1.0f)
    {
        m_lights.AddLight(CVector3(x, 2, 3), tColorValue{red, 0.5f, 0.25f, 1.0f}, range, fadeIn, hold, fadeOut);
    }
    float Red(size_t i) const { return m_lights.GetLights()[i].light.diffuse.r; }
    void  Tick(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            m_lights.Tick();
        }
    }

    CDynamicLightsManager& m_lights = CDynamicLightsManager::Instance();
};

TEST_F(DynamicLights, FadeInHoldFadeOut)
{
    Add(4, 10, 10, 20, 10);
    const tDynamicLight& light = m_lights.GetLights()[0];
    EXPECT_EQ(light.light.type, LIGHT_POINT);
    EXPECT_FLOAT_EQ(light.light.position.x, -4.0f);   // the world is mirrored in x
    EXPECT_FLOAT_EQ(light.light.range, 10.0f);
    EXPECT_FLOAT_EQ(light.light.attenuation0, 1.0f);
    // With fade in 10, hold 20 and fade out 10: age 5 gives 5 / 10 = 0.5, ages 10 to 30 hold at 1,
    // and age 35 is 5 ticks into the fade out, giving 0.5.
    const struct { int age; float strength; } steps[] = {{0, 0.0f}, {5, 0.5f}, {10, 1.0f}, {30, 1.0f}, {35, 0.5f}};
    int age = 0;
    for (const auto& step : steps) {
        // Only the difference to the next step's age is ticked, so age accumulates across steps.
        Tick(step.age - age);
        age = step.age;
        SCOPED_TRACE(age);
        ASSERT_EQ(m_lights.GetLights().size(), 1u);
        EXPECT_FLOAT_EQ(Red(0), step.strength);
        EXPECT_FLOAT_EQ(m_lights.GetLights()[0].light.specular.g, 0.5f * step.strength);
        EXPECT_FLOAT_EQ(m_lights.GetLights()[0].light.ambient.a, 1.0f);   // alpha is not scaled
    }
    // Age 39 is still inside the 10 + 20 + 10 = 40 tick lifetime.
    Tick(4);
    EXPECT_EQ(m_lights.GetLights().size(), 1u);
    Tick(1);   // age 40
    EXPECT_TRUE(m_lights.GetLights().empty());
}

TEST_F(DynamicLights, ZeroTimes)
{
    // A zero fade in starts at full strength; a 30 tick fade out reaches 0.5 at tick 15 and
    // removes the light at tick 30.
    Add(0, 5, 0, 0, 30);
    EXPECT_FLOAT_EQ(Red(0), 1.0f);
    Tick(15);
    EXPECT_FLOAT_EQ(Red(0), 0.5f);
    Tick(15);
    EXPECT_TRUE(m_lights.GetLights().empty());

    // With every time zero the light shows at full strength until the first tick removes it.
    Add(0, 5, 0, 0, 0);
    EXPECT_FLOAT_EQ(Red(0), 1.0f);
    Tick(1);
    EXPECT_TRUE(m_lights.GetLights().empty());
}

// With seven lights alive the faintest gives way to a new one; the rest
// keep their order.
TEST_F(DynamicLights, AnEighthLightEvictsTheWeakest)
{
    for (int i = 0; i < 7; ++i) {
        // Light 3 gets red 0.1, making it the faintest of the seven.
        Add(static_cast<float>(i), 10, 0, 100, 0, i == 3 ? 0.1f : 1.0f);
    }
    Add(99, 10, 0, 100, 0);
    ASSERT_EQ(m_lights.GetLights().size(), 7u);
    // The survivors keep their insertion order with x = 3 gone and the new light appended; each x
    // is negated by the mirror.
    const float expected[] = {-0.0f, -1, -2, -4, -5, -6, -99};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_FLOAT_EQ(m_lights.GetLights()[i].light.position.x, expected[i]);
    }
    // On equal measures the earliest goes.
    Add(100, 10, 0, 100, 0);
    // All seven lights now have equal strength, so x = 0 is dropped and x = 1 moves to the front.
    EXPECT_FLOAT_EQ(m_lights.GetLights()[0].light.position.x, -1.0f);
}

TEST_F(DynamicLights, SlotsFollowTheDeviceAndTheModel)
{
    tDeviceCaps caps;
    caps.maxActiveLights = 2;
    // With two slots the third light gets none, and slot 1 holds the second light added, x = 2
    // mirrored to -2.
    CNullRenderDevice device(tPresentParams{}, caps);
    Add(1, 10, 0, 5, 0);
    Add(2, 10, 0, 5, 0);
    Add(3, 10, 0, 5, 0);
    m_lights.ApplyLights(device, true, true);
    EXPECT_TRUE(device.IsLightEnabled(0));
    EXPECT_TRUE(device.IsLightEnabled(1));
    tLight light;
    ASSERT_EQ(device.GetLight(1, light), STATUS_OK);
    EXPECT_FLOAT_EQ(light.position.x, -2.0f);

    // Lighting without dynamic lights switches every slot off.
    m_lights.ApplyLights(device, true, false);
    EXPECT_FALSE(device.IsLightEnabled(0));
    EXPECT_FALSE(device.IsLightEnabled(1));

    CNullRenderDevice wide(tPresentParams{});
    m_lights.Clear();
    Add(1, 10, 0, 5, 0);
    // Slot 5 is switched on beforehand to show that ApplyLights turns off slots it does not fill.
    wide.LightEnable(5, true);
    m_lights.ApplyLights(wide, false, true);
    EXPECT_TRUE(wide.IsLightEnabled(0));
    EXPECT_FALSE(wide.IsLightEnabled(1));
    EXPECT_FALSE(wide.IsLightEnabled(5));
}

// The scene's steady light follows the timed ones in any lit model, and
// only while a slot is left; unlit models get no light at all.
TEST_F(DynamicLights, TheSceneLightTakesTheSlotAfterTheTimedLights)
{
    tDeviceCaps caps;
    caps.maxActiveLights = 3;
    CNullRenderDevice device(tPresentParams{}, caps);
    tLight sun;
    sun.type = LIGHT_DIRECTIONAL;
    sun.direction = CVector3(-0.5f, 0.5f, -1.0f);
    m_lights.SetSceneLight(sun);
    Add(1, 10, 0, 5, 0);

    struct tCase
    {
        bool lighting, dynamic;
        int  sunSlot;   // -1: not lit by it
    };
    // The sun takes slot 1 after the one timed light when dynamic lights are on, and slot 0 when
    // they are off; slot 2 stays off in each case.
    for (const tCase& c : {tCase{true, true, 1}, tCase{true, false, 0}, tCase{false, true, 1}}) {
        SCOPED_TRACE(testing::Message() << c.lighting << c.dynamic);
        m_lights.ApplyLights(device, c.lighting, c.dynamic);
        tLight light;
        ASSERT_EQ(device.GetLight(static_cast<uint32_t>(c.sunSlot), light), STATUS_OK);
        EXPECT_EQ(light.type, LIGHT_DIRECTIONAL);
        EXPECT_TRUE(device.IsLightEnabled(static_cast<uint32_t>(c.sunSlot)));
        EXPECT_FALSE(device.IsLightEnabled(2));
    }

    // With every slot taken by timed lights the sun is left out.
    Add(2, 10, 0, 5, 0);
    Add(3, 10, 0, 5, 0);
    // Three timed lights now fill all three slots, so slot 2 holds a point light rather than the
    // sun.
    m_lights.ApplyLights(device, true, true);
    tLight last;
    ASSERT_EQ(device.GetLight(2, last), STATUS_OK);
    EXPECT_EQ(last.type, LIGHT_POINT);

    m_lights.ClearSceneLight();
    // With no scene light and dynamic lights off, slot 0 is left switched off.
    m_lights.ApplyLights(device, true, false);
    EXPECT_FALSE(device.IsLightEnabled(0));
}

}  // namespace
