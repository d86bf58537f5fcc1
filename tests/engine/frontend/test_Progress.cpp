/*
 * Checks the frontend progress controls on an entity with a model: CAIProgress clips the model
 * with one plane along x or y, CAISectorProgress turns a plane about an origin, and
 * CAIAlphaProgress sets the entity's alpha. Make builds an entity, by default with a model boxed x
 * 10..110 and y 0..20, and appends the control made from the given keys. SetValue writes the
 * broker value at Game\fLoading that the controls read on Tick. Plane reads back the model's clip
 * planes.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIAlphaProgress.h"
#include "engine/frontend/CAIProgress.h"
#include "engine/frontend/CAISectorProgress.h"
#include "engine/model/CModel.h"
#include "tests/engine/frontend/FrontendTestWorld.h"

// Controls on an entity whose model spans x 10..110, y 0..20.
class Progress : public FrontendWorld
{
protected:
    // Each call makes a new entity and points the fixture at it, so Plane and the alpha checks use
    // the latest control's entity.
    template <class T>
    T* Make(const std::vector<std::pair<const char*, std::string>>& keys, bool withModel = true)
    {
        entity = new CEntity();
        if (withModel) {
            CModel* model = new CModel();
            model->b3LocalBB.vMin = CVector3(10, 0, 0);
            model->b3LocalBB.vMax = CVector3(110, 20, 0);
            entity->SetModel(model);
        }
        // The element returned by MakeElement lives until the end of this statement, which covers
        // the control's construction.
        T* control = new T(*MakeElement(keys));
        entity->AppendSuffixAI(control);
        return control;
    }
    // at throws if the control added fewer than index + 1 planes.
    const CPlane& Plane(int index) const { return entity->GetModel()->clipPlanes.at(static_cast<size_t>(index)); }
    static void SetValue(float value) { CBroker::Instance().SetFloatSubParameter("Game\\fLoading", value); }

    CEntity* entity = nullptr;
};

TEST_F(Progress, BarFollowsTheBrokerUnclamped)
{
    CAIProgress* bar = Make<CAIProgress>({{"sBrokerPath", "Game\\fLoading"}});
    // The expected d is 10 + value, the model's x start plus its 100 width times value / 100: 25
    // gives 35, and 150 gives 160 because the bar does not clamp.
    const struct { float value; float d; } cases[] = {{0, 10}, {100, 110}, {25, 35}, {150, 160}};
    for (const auto& c : cases) {
        SetValue(c.value);
        bar->Tick();
        // Ticks keep reusing plane 0 rather than adding planes.
        ASSERT_EQ(bar->GetPlaneIndex(), 0);
        EXPECT_FLOAT_EQ(Plane(0).a, -1.0f);
        EXPECT_FLOAT_EQ(Plane(0).d, c.d);
    }
    // The broker value gone: the last value stays.
    CBroker::Instance().FindNode("Game", false)->DeleteChildren();
    bar->Tick();
    EXPECT_FLOAT_EQ(bar->GetValue(), 150.0f);
    // Still one plane: the tick without a broker value adds none.
    EXPECT_EQ(entity->GetModel()->clipPlanes.size(), 1u);
}

TEST_F(Progress, VerticalBarAndInitialValueWithoutBroker)
{
    CAIProgress* bar = Make<CAIProgress>({{"bVertical", "1"}, {"fInitialValue", "25"}});
    bar->Tick();
    bar->Tick();
    EXPECT_FLOAT_EQ(Plane(0).c, -1.0f);
    // Along y, 25 % of the 20 high model gives d = 5 - 20 = -15.
    EXPECT_FLOAT_EQ(Plane(0).d, 20.0f * 0.25f - 20.0f);
}

TEST_F(Progress, WithoutAModelOnTheFirstTickNeverDraws)
{
    CAIProgress* bar = Make<CAIProgress>({}, false);
    bar->Tick();
    entity->SetModel(new CModel());
    bar->Tick();
    EXPECT_EQ(bar->GetPlaneIndex(), -1);
    EXPECT_TRUE(entity->GetModel()->clipPlanes.empty());
}

TEST_F(Progress, SectorTurnsWithTheValue)
{
    // The expected planes fit a = sin θ, c = -cos θ, d = -(3a + 4c), θ being the value's share of
    // the angle range: 25 of 0..360 gives 90°, so a = 1 and d = -3; 75 of 360..0 gives 360 - 270 =
    // 90° with both signs flipped.
    const struct { const char* min; const char* max; float value; float a, c, d; } cases[] = {
        {"0", "360", 25, 1, 0, -3},      // pi/2 through the origin (3, 0, 4)
        {"0", "360", 150, 0, -1, 4},     // clamped to 100: a whole turn
        {"0", "360", 0, 0, -1, 4},
        {"360", "0", 75, -1, 0, 3},      // backwards: sine and cosine negated
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.min) + ".." + c.max + " at " + std::to_string(c.value));
        // A new entity per case keeps each gauge's planes apart.
        CAISectorProgress* gauge = Make<CAISectorProgress>(
            {{"sBrokerPath", "Game\\fLoading"}, {"fAngleMin", c.min}, {"fAngleMax", c.max}, {"p3Origin", "3,9,4"}});
        SetValue(c.value);
        gauge->Tick();
        EXPECT_NEAR(Plane(0).a, c.a, 1e-5f);
        // The origin's y, 9, never enters the plane: b stays 0.
        EXPECT_NEAR(Plane(0).b, 0.0f, 1e-6f);
        EXPECT_NEAR(Plane(0).c, c.c, 1e-5f);
        EXPECT_NEAR(Plane(0).d, c.d, 1e-5f);
        // Only the angle is clamped; the stored value stays 150.
        EXPECT_FLOAT_EQ(gauge->GetValue(), c.value);
    }
}

TEST_F(Progress, AlphaFollowsTheValueOnlyWhenItChanges)
{
    // The alpha runs from iMinAlpha at 0 to iMaxAlpha at 100, here falling as the value rises.
    CAIAlphaProgress* fade =
        Make<CAIAlphaProgress>({{"sBrokerPath", "Game\\fLoading"}, {"iMinAlpha", "255"}, {"iMaxAlpha", "0"}});
    SetValue(25);
    fade->Tick();
    EXPECT_EQ(entity->GetAlpha(), 191u);   // 255 - 63.75, truncated
    // The alpha is changed by hand to see whether the next tick overwrites it.
    entity->SetAlphaFactor(10, false);
    fade->Tick();
    EXPECT_EQ(entity->GetAlpha(), 10u);    // unchanged value: left alone
    SetValue(200);
    fade->Tick();
    // 200 clamps to 100, which maps to iMaxAlpha 0.
    EXPECT_EQ(entity->GetAlpha(), 0u);
}

// A dialog's fade-in ends with its subtree opaque; the value's alpha comes
// back as the dialog becomes active, and the fade itself is left alone.
TEST_F(Progress, AlphaComesBackAsTheOwnerDialogOpens)
{
    CAIAlphaProgress* fade = Make<CAIAlphaProgress>(
        {{"sOwnerID", "Settings"}, {"sBrokerPath", "Game\\fLoading"}, {"iMinAlpha", "0"}, {"iMaxAlpha", "255"}});
    SetValue(25);
    fade->Tick();
    // 0 to 255 at 25 gives 63.75, truncated to 63.
    EXPECT_EQ(entity->GetAlpha(), 63u);
    // The dialog exists but is not active yet.
    MakeDialog("Settings");
    entity->SetAlphaFactor(128, false);   // a step of the fade
    fade->Tick();
    EXPECT_EQ(entity->GetAlpha(), 128u);
    entity->SetAlphaFactor(255, false);   // its last step, and the dialog is active
    ASSERT_TRUE(Manager().ActivateDialog(hashstring("Settings")));
    fade->Tick();
    // Activation brings back the value's alpha, though the value itself did not change.
    EXPECT_EQ(entity->GetAlpha(), 63u);
    entity->SetAlphaFactor(10, false);
    fade->Tick();
    EXPECT_EQ(entity->GetAlpha(), 10u);   // active all along: left alone
}

TEST_F(Progress, AlphaReachesTheSubtreeWhenAsked)
{
    CAIAlphaProgress* fade = Make<CAIAlphaProgress>({{"bApplyToSubentities", "1"}, {"iMinAlpha", "0"}});
    CEntity* child = new CEntity();
    child->SetModel(new CModel());
    entity->AddChild(child);
    fade->Tick();   // the first tick applies the initial 50
    // The child has its own model and gets the same alpha, as bApplyToSubentities asks.
    EXPECT_EQ(entity->GetAlpha(), 127u);
    EXPECT_EQ(child->GetAlpha(), 127u);
}
