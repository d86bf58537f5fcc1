// The one-tick components: a life of one tick, and the spawner of a timed
// point light at its owner's place.
#include <gtest/gtest.h>

#include <memory>

#include "engine/components/CAISpawnDynamicLight.h"
#include "engine/entity/CEntity.h"
#include "engine/render/CDynamicLightsManager.h"
#include "engine/xml/enXml.h"

namespace
{

// The light manager is a single shared instance, so it is cleared before and after each test. The
// size checks then count only lights added by that test.
class DynamicLightComponents : public ::testing::Test
{
protected:
    void SetUp() override { CDynamicLightsManager::Instance().Clear(); }
    void TearDown() override { CDynamicLightsManager::Instance().Clear(); }
};

TEST_F(DynamicLightComponents, TheSpawnerAddsOneLightWhereItsOwnerIsAndEndsIt)
{
    CEntity owner;
    CMatrix place = IdentityMatrix;
    // Row 3 of the matrix holds the translation, placing the owner at (3, -4, 1.5).
    place.m[3][0] = 3.0f;
    place.m[3][1] = -4.0f;
    place.m[3][2] = 1.5f;
    owner.SetGlobalMatrix(place);

    enXml element("AI");
    // The base colour is this colour times fMultiplier: (1, 0.5, 0.25) × 2 gives (2, 1, 0.5), with
    // alpha 1.
    element.SetVector3SubParameter("p3Color", CVector3(1.0f, 0.5f, 0.25f));
    element.SetFloatSubParameter("fMultiplier", 2.0f);
    element.SetFloatSubParameter("fRange", 9.0f);
    element.SetIntSubParameter("iFadeInTime", 0);
    // iDelay becomes the light's hold time (iHold). The fade-in and fade-out tick counts are
    // passed on unchanged.
    element.SetIntSubParameter("iDelay", 5);
    element.SetIntSubParameter("iFadeOutTime", 10);
    auto* spawner = new CAISpawnDynamicLight(element);
    owner.AppendPrefixAI(spawner);

    // This one tick both kills the owner and adds exactly one light.
    spawner->Tick();
    EXPECT_TRUE(owner.IsKilled());
    ASSERT_EQ(CDynamicLightsManager::Instance().GetLights().size(), 1u);
    const tDynamicLight& light = CDynamicLightsManager::Instance().GetLights()[0];
    EXPECT_FLOAT_EQ(light.light.position.x, -3.0f);   // the world is drawn mirrored in x
    EXPECT_FLOAT_EQ(light.light.position.y, -4.0f);
    EXPECT_FLOAT_EQ(light.light.position.z, 1.5f);
    EXPECT_FLOAT_EQ(light.baseColour.r, 2.0f);
    EXPECT_FLOAT_EQ(light.baseColour.g, 1.0f);
    EXPECT_FLOAT_EQ(light.baseColour.b, 0.5f);
    EXPECT_FLOAT_EQ(light.baseColour.a, 1.0f);
    EXPECT_FLOAT_EQ(light.light.range, 9.0f);
    EXPECT_EQ(light.iFadeIn, 0);
    EXPECT_EQ(light.iHold, 5);
    EXPECT_EQ(light.iFadeOut, 10);

    // A killed owner's component adds nothing more, should it tick again.
    spawner->Tick();
    // The count stays at 1 after the second tick.
    EXPECT_EQ(CDynamicLightsManager::Instance().GetLights().size(), 1u);
}

TEST_F(DynamicLightComponents, DefaultsAndTheBareLifeTime)
{
    CEntity owner;
    const enXml element("AI");
    // With an empty element the spawner uses its defaults: red channel 1, range 30, and 2 ticks
    // each of fade-in, hold and fade-out.
    auto* spawner = new CAISpawnDynamicLight(element);
    owner.AppendPrefixAI(spawner);
    EXPECT_FLOAT_EQ(spawner->GetColor().x, 1.0f);
    spawner->Tick();
    ASSERT_EQ(CDynamicLightsManager::Instance().GetLights().size(), 1u);
    const tDynamicLight& light = CDynamicLightsManager::Instance().GetLights()[0];
    EXPECT_FLOAT_EQ(light.light.range, 30.0f);
    EXPECT_EQ(light.iFadeIn, 2);
    EXPECT_EQ(light.iHold, 2);
    EXPECT_EQ(light.iFadeOut, 2);

    CEntity other;
    // The single-tick lifetime uses the same empty element on a fresh entity. The owner is alive
    // until the component's first tick and killed on it.
    auto* life = new CAISingleTickLifeTime(element);
    other.AppendPrefixAI(life);
    EXPECT_FALSE(other.IsKilled());
    life->Tick();
    EXPECT_TRUE(other.IsKilled());
}

}  // namespace
