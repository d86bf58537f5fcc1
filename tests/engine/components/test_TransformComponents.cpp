// Rotators, scalers, the placement matrix and the billboard: per-tick
// numbers, unit conversions, saved states and the degenerate axes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/base/AffineMath.h"
#include "engine/components/CAICoreComponents.h"
#include "engine/components/CAITransformComponents.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/render/CCameraManager.h"
#include "engine/xml/enXml.h"
#include "tests/engine/components/ComponentTickTest.h"

namespace
{

// Gives the length of a row's first three elements, which is the scale carried by that axis; row 3
// holds the translation, as MatrixTranslation fills m[3][0].
float RowLength(const CMatrix& m, int row)
{
    return std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]);
}

// Compares all 16 elements. A tolerance of 0 demands exact equality, and a failure names the
// element by its row and column digits.
void ExpectMatrixNear(const CMatrix& actual, const CMatrix& expected, float tolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "element " << r << c;
        }
    }
}

using TransformTest = ComponentTickTest;

TEST_F(TransformTest, RotatorsTurnTheTrajectoryByTheAngleSoFar)
{
    // 90 degrees a second, converted to radians, over 60 ticks a second gives 1.5 degrees, about
    // 0.02618 radians, per tick.
    const float step = 90.0f * (1.0f / 180.0f) * kPi / 60.0f;   // 1.5 degrees per tick
    const struct
    {
        const char* name;
        int         axis;   // 0 x, 1 y, 2 z, 3 around (0, 0, 2)
        int         ticks;
    } cases[] = {
        {"x, one tick", 0, 1},    {"x, ten ticks", 0, 10}, {"y, one tick", 1, 1},
        {"z, ten ticks", 2, 10},  {"around z, ten ticks", 3, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enXml element("AI");
        element.SetFloatSubParameter("fRotateSpeed", 90.0f);
        // Every rotator gets this axis, but the around-axis case is expected to match a plain z
        // turn, so the axis of length 2 counts only by its direction.
        element.SetVector3SubParameter("p3RotationAxis", CVector3(0.0f, 0.0f, 2.0f));
        std::unique_ptr<C_AI> rotator;
        switch (c.axis) {
            case 0: rotator.reset(new CAIRotateX(element)); break;
            case 1: rotator.reset(new CAIRotateY(element)); break;
            case 2: rotator.reset(new CAIRotateZ(element)); break;
            default: rotator.reset(new CAIRotateAroundAxis(element)); break;
        }
        // The unique_ptr owns the rotator, so it is given an owner with SetOwner instead of being
        // appended to the entity.
        rotator->SetOwner(&owner);
        Tick(*rotator, c.ticks);
        const float angle = step * float(c.ticks);
        const CMatrix expected = c.axis == 0   ? MatrixRotationX(angle)
                                 : c.axis == 1 ? MatrixRotationY(angle)
                                               : MatrixRotationZ(angle);
        ExpectMatrixNear(owner.GetTrajectoryMatrix(), expected);
    }
}

TEST_F(TransformTest, AFullTurnEvery240TicksKeepsTheAngleWithinOneTurn)
{
    enXml element("AI");
    element.SetFloatSubParameter("fRotateSpeed", 90.0f);
    auto* rotator = Add<CAIRotateX>(element);
    Tick(*rotator);
    // After one tick the angle is 1.5 degrees, or 0.02618 radians.
    EXPECT_NEAR(rotator->GetAngle(), 0.02618f, 1e-5f);
    float largest = 0.0f;
    // 240 ticks of 1.5 degrees make one turn, so 480 ticks cross the wrap twice. The angle must
    // never go negative nor rise past 2π.
    for (int i = 1; i < 480; ++i) {
        Tick(*rotator);
        largest = std::max(largest, rotator->GetAngle());
        ASSERT_GE(rotator->GetAngle(), 0.0f);
    }
    EXPECT_LE(largest, 6.2831855f);
    // 480 ticks: two whole turns, 0 or just under 2 pi after rounding.
    EXPECT_NEAR(std::remainder(rotator->GetAngle(), 6.2831855f), 0.0f, 1e-3f);
    // Reset clears both the angle and the speed, so a tick after it turns nothing.
    rotator->Reset();
    Tick(*rotator);
    EXPECT_FLOAT_EQ(rotator->GetAngle(), 0.0f);   // the speed went too
}

TEST_F(TransformTest, RotateZOnTheLocalMatrixCirclesTheParentOrigin)
{
    enXml element("AI");
    element.SetFloatSubParameter("fRotateSpeed", 90.0f);
    // With bApplyToTrajectory off, the turn goes to the local matrix, so the translation (10, 0)
    // circles the parent's origin at radius 10. Sixty ticks × 1.5 = 90 degrees carry it to (0,
    // 10).
    element.SetBoolSubParameter("bApplyToTrajectory", false);
    auto* rotator = Add<CAIRotateZ>(element);
    owner.SetMatrix(MatrixTranslation(10.0f, 0.0f, 0.0f));
    for (int i = 0; i < 60; ++i) {
        rotator->Tick();
        const CMatrix& m = owner.GetMatrix();
        ASSERT_NEAR(std::hypot(m.m[3][0], m.m[3][1]), 10.0f, 1e-3f);
    }
    EXPECT_NEAR(owner.GetMatrix().m[3][0], 0.0f, 1e-3f);   // a quarter turn
    EXPECT_NEAR(owner.GetMatrix().m[3][1], 10.0f, 1e-3f);

    // The saved state is in degrees, speed 90 and angle 90, while GetAngle is in radians; loading
    // converts back so the restored angle matches.
    enXml saved("AI");
    ASSERT_TRUE(rotator->SaveState(saved));
    float degrees = 0.0f;
    ASSERT_TRUE(saved.GetFloatSubParameter("fRotateSpeed", degrees));
    EXPECT_NEAR(degrees, 90.0f, 1e-3f);
    ASSERT_TRUE(saved.GetFloatSubParameter("fRotateAngle", degrees));
    EXPECT_NEAR(degrees, 90.0f, 1e-2f);
    CAIRotateZ restored(owner);
    ASSERT_TRUE(restored.LoadState(saved));
    EXPECT_NEAR(restored.GetAngle(), rotator->GetAngle(), 1e-5f);
}

TEST_F(TransformTest, AZeroRotationAxisLeavesTheMatrixAlone)
{
    enXml element("AI");   // "p3RotationAxis" defaults to (0, 0, 0)
    auto* rotator = Add<CAIRotateAroundAxis>(element);
    // The stray 0.5 in m[0][3] and a tolerance of 0 show that the tick leaves the matrix
    // completely untouched.
    CMatrix odd = MatrixTranslation(1.0f, 2.0f, 3.0f);
    odd.m[0][3] = 0.5f;
    owner.TrajectoryMatrix() = odd;
    rotator->Tick();
    ExpectMatrixNear(owner.GetTrajectoryMatrix(), odd, 0.0f);
}

TEST_F(TransformTest, ScaleVelocitiesArePerSecondAndSaveBack)
{
    const struct
    {
        const char* name;
        CVector3    add, mul;
        float       secondTick;   // the x scale shown on the second tick
    } cases[] = {
        {"multiply 2 per second", {0, 0, 0}, {2, 2, 2}, 1.0f + 1.0f / 60.0f},
        {"add 6 per second", {6, 6, 6}, {1, 1, 1}, 1.1f},
        {"neutral", {0, 0, 0}, {1, 1, 1}, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enXml element("AI");
        element.SetVector3SubParameter("p3ScaleVelocityAdd", c.add);
        element.SetVector3SubParameter("p3ScaleVelocityMul", c.mul);
        CAIScale scale(element);
        scale.SetOwner(&owner);
        // The first tick still shows scale 1; the velocity shows from the second tick. Adding 6 a
        // second at 60 ticks a second gives 1 + 6/60 = 1.1. Multiplying by 2 a second gives 1 + (2
        // − 1)/60. Adding 0 and multiplying by 1 stays at 1.
        Tick(scale);
        EXPECT_NEAR(owner.GetTrajectoryMatrix().m[0][0], 1.0f, 1e-6f);
        Tick(scale);
        EXPECT_NEAR(owner.GetTrajectoryMatrix().m[0][0], c.secondTick, 1e-5f);

        // SaveState writes both velocities back under their own keys as they were given, and
        // LoadState into a fresh scaler restores the current scale.
        enXml saved("AI");
        ASSERT_TRUE(scale.SaveState(saved));
        CVector3 value;
        ASSERT_TRUE(saved.GetVector3SubParameter("p3ScaleVelocityMul", value));
        EXPECT_NEAR(value.x, c.mul.x, 1e-4f);
        ASSERT_TRUE(saved.GetVector3SubParameter("p3ScaleVelocityAdd", value));
        EXPECT_NEAR(value.x, c.add.x, 1e-4f);
        CAIScale restored(owner);
        ASSERT_TRUE(restored.LoadState(saved));
        EXPECT_NEAR(restored.GetScale().x, scale.GetScale().x, 1e-5f);
    }
}

TEST_F(TransformTest, ScaleWithParentTakesTheParentsWorldScale)
{
    CEntity* child = new CEntity();
    owner.AddChild(child);
    // The owner's world scale is (2, 3, 4) and p3Scale is (1, 0.5, 1), so the child's rows end at
    // lengths 2 × 1 = 2 and 3 × 0.5 = 1.5.
    owner.SetMatrix(MatrixScaling(2.0f, 3.0f, 4.0f));
    owner.UpdateGlobalMatrix(false);
    enXml element("AI");
    element.SetVector3SubParameter("p3Scale", CVector3(1.0f, 0.5f, 1.0f));
    element.SetBoolSubParameter("bApplyToTrajectory", false);
    auto* scaler = new CAIScaleWithParent(element);
    child->AppendPrefixAI(scaler);
    CMatrix local = MatrixRotationZ(0.3f);
    // The child's z row is zeroed: a row with no direction stays 0 instead of being rescaled, and
    // the translation of 7 is kept.
    local.m[2][0] = local.m[2][1] = local.m[2][2] = 0.0f;   // a flattened axis
    local.m[3][0] = 7.0f;
    child->SetMatrix(local);
    scaler->Tick();
    EXPECT_NEAR(RowLength(child->GetMatrix(), 0), 2.0f, 1e-5f);
    EXPECT_NEAR(RowLength(child->GetMatrix(), 1), 1.5f, 1e-5f);
    EXPECT_FLOAT_EQ(RowLength(child->GetMatrix(), 2), 0.0f);
    EXPECT_FLOAT_EQ(child->GetMatrix().m[3][0], 7.0f);
}

TEST_F(TransformTest, OscillateScaleSwingsWithinItsRange)
{
    enXml linear("AI");
    linear.SetFloatSubParameter("fMinScale", 0.5f);
    linear.SetFloatSubParameter("fMaxScale", 1.5f);
    linear.SetFloatSubParameter("fInitalScale", 1.0f);
    linear.SetFloatSubParameter("fSpeed", 6.0f);   // 0.1 per tick
    auto* swing = Add<CAIOscillateScale>(linear);
    EXPECT_LT(swing->GetSpeed(), 0.0f);   // above the minimum: shrinking first
    float previous = 1.0f, lowest = 1.0f;
    int   turnedAt = -1;
    // Each tick, the y row's length must equal the scale, and the scale must never drop below the
    // 0.5 minimum.
    for (int i = 0; i < 12; ++i) {
        Tick(*swing);
        const float scale = swing->GetScale();
        ASSERT_GE(scale, 0.5f);
        EXPECT_NEAR(RowLength(owner.GetTrajectoryMatrix(), 1), scale, 1e-5f);
        if (turnedAt < 0 && scale > previous) {
            turnedAt = i;
        }
        lowest = std::min(lowest, scale);
        previous = scale;
    }
    EXPECT_NEAR(lowest, 0.5f, 1e-5f);
    EXPECT_GE(turnedAt, 5);   // 0.9 ... 0.5, then growing again
    EXPECT_LE(turnedAt, 6);

    enXml flat("AI");
    // Minimum, maximum and initial scale are all 2, so the scale cannot move and stays 2 every
    // tick even with bSin on.
    flat.SetFloatSubParameter("fMinScale", 2.0f);
    flat.SetFloatSubParameter("fMaxScale", 2.0f);
    flat.SetFloatSubParameter("fInitalScale", 2.0f);
    flat.SetBoolSubParameter("bSin", true);
    flat.SetVector3SubParameter("p3AxisWeights", CVector3(1.0f, 0.0f, 0.5f));
    auto* constant = Add<CAIOscillateScale>(flat);
    for (int i = 0; i < 5; ++i) {
        Tick(*constant);
        EXPECT_FLOAT_EQ(constant->GetScale(), 2.0f);
    }
    EXPECT_FLOAT_EQ(RowLength(owner.GetTrajectoryMatrix(), 0), 2.0f);
    EXPECT_FLOAT_EQ(RowLength(owner.GetTrajectoryMatrix(), 1), 1.0f);   // weight 0: untouched
    EXPECT_FLOAT_EQ(RowLength(owner.GetTrajectoryMatrix(), 2), 1.0f);

    // A weighted axis of length 0 has no direction: it stays 0, no NaN.
    owner.TrajectoryMatrix() = MatrixScaling(1.0f, 0.0f, 1.0f);
    constant->Tick();
    EXPECT_FLOAT_EQ(RowLength(owner.GetTrajectoryMatrix(), 1), 0.0f);
    // IsFinite checks the whole matrix, so a NaN anywhere would fail the test.
    EXPECT_TRUE(IsFinite(owner.GetTrajectoryMatrix()));
}

TEST_F(TransformTest, MatrixFromDataReadsNoKeyAndSetMatrixReplacesIt)
{
    enXml element("AI");
    // The element carries a translation of 5, yet the expected result has none, so the key is not
    // read.
    element.SetMatrixSubParameter("m4x4Matrix", MatrixTranslation(5.0f, 0.0f, 0.0f));
    auto* matrix = Add<CAIMatrix>(element);
    CMatrix odd = MatrixRotationZ(0.5f);
    odd.m[0][3] = 0.25f;
    // The tick keeps the rotation but the stray m[0][3] comes back 0, and the exact comparison
    // catches any leftover.
    owner.TrajectoryMatrix() = odd;
    matrix->Tick();
    CMatrix expected = MatrixRotationZ(0.5f);
    ExpectMatrixNear(owner.GetTrajectoryMatrix(), expected, 0.0f);

    // SetMatrix replaces the held matrix, and the next tick writes it to the trajectory.
    matrix->SetMatrix(MatrixTranslation(1.0f, 2.0f, 3.0f));
    Tick(*matrix);
    ExpectMatrixNear(owner.GetTrajectoryMatrix(), MatrixTranslation(1.0f, 2.0f, 3.0f), 0.0f);

    // Save and load carry the matrix over exactly.
    enXml saved("AI");
    ASSERT_TRUE(matrix->SaveState(saved));
    CAIMatrix restored(owner);
    ASSERT_TRUE(restored.LoadState(saved));
    ExpectMatrixNear(restored.GetMatrix(), matrix->GetMatrix(), 0.0f);

    enXml none("AI");
    // CAIIdentityMatrix needs no keys and sets the trajectory to the identity.
    auto* identity = Add<CAIIdentityMatrix>(none);
    identity->Tick();
    ExpectMatrixNear(owner.GetTrajectoryMatrix(), IdentityMatrix, 0.0f);
}

class BillBoardTest : public ::testing::Test
{
protected:
    // The eye at (0, −3, −4) looks at the origin, so the viewing direction is (0, 3, 4) / 5 = (0,
    // 0.6, 0.8).
    void SetUp() override
    {
        CCameraManager::Instance().GetWorldCamera().SetViewParams(CVector3(0.0f, -3.0f, -4.0f),
                                                                  CVector3(0.0f, 0.0f, 0.0f),
                                                                  CVector3(0.0f, 1.0f, 0.0f));
    }
    void TearDown() override { CCameraManager::Instance().GetWorldCamera() = saved; }
    // This is initialised when the fixture is constructed, before SetUp moves the camera, so
    // TearDown restores the original camera.
    const CCamera saved = CCameraManager::Instance().GetWorldCamera();
};

TEST_F(BillBoardTest, TheYAxisFollowsTheViewingDirection)
{
    const CVector3 view(0.0f, 0.6f, 0.8f);
    const struct
    {
        const char* name;
        bool        underParent;
        bool        parentRelative;
    } cases[] = {
        {"a root", false, true},
        {"under a turned and scaled parent", true, true},
        {"under a parent, not parent-relative", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CEntity parent;
        // Scale 2 and a 0.7 turn about z give the parent a transform that the billboard's result
        // has to hold up through.
        parent.SetMatrix(AffineMultiply(MatrixScaling(2.0f, 2.0f, 2.0f), MatrixRotationZ(0.7f)));
        parent.UpdateGlobalMatrix(false);
        CEntity* entity = new CEntity();
        if (c.underParent) {
            parent.AddChild(entity);
        }
        entity->SetParentRelativeTransform(c.parentRelative);
        entity->SetMatrix(AffineMultiply(MatrixRotationX(0.4f), MatrixTranslation(3.0f, 4.0f, 5.0f)));
        CAIBillBoard billboard(*entity);
        billboard.Tick();
        // The world matrix is refreshed after the tick, so the check sees the billboard's result
        // combined with any parent transform.
        entity->UpdateGlobalMatrix(false);
        const CMatrix& world = entity->GetGlobalMatrix();
        // Only the direction of the world y axis is compared, so any scale that axis carries does
        // not matter.
        const CVector3 y = Vec3Normalize(CVector3(world.m[1][0], world.m[1][1], world.m[1][2]));
        EXPECT_NEAR(y.x, view.x, 1e-4f);
        EXPECT_NEAR(y.y, view.y, 1e-4f);
        EXPECT_NEAR(y.z, view.z, 1e-4f);
        EXPECT_FLOAT_EQ(entity->GetMatrix().m[3][0], 3.0f);   // the translation stays
        // Only the parentless entity is deleted here.
        if (!c.underParent) {
            delete entity;
        }
    }
}

TEST(TransformFactory, TheClassesAreMadeByName)
{
    // Registers the transform classes and expects each listed name to create its class.
    ExpectMadeByName(&RegisterTransformComponentClasses,
                     {"CAIRotateX", "CAIRotateY", "CAIRotateZ", "CAIRotateAroundAxis", "CAIScale", "CAIScaleWithParent",
                      "CAIOscillateScale", "CAIIdentityMatrix", "CAIMatrix", "CAIBillBoard"});
}

}  // namespace
