// The movers and position holders: per-tick motion, unit conversions, saved
// states and their edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/broker/CBroker.h"
#include "engine/components/CAICoreComponents.h"
#include "engine/components/CAIMovers.h"
#include "engine/components/CAIPosition.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/xml/enXml.h"
#include "tests/engine/components/ComponentTickTest.h"

namespace
{

// Reads the translation row (row 3) of a matrix.
CVector3 Translation(const CMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

using MoverTest = ComponentTickTest;

TEST_F(MoverTest, MoveYAccumulatesOnTheTrajectoryOrStepsTheLocalMatrix)
{
    enXml element("AI");
    // fSpeed is per second and one tick is 1/60 s, so 60 gives 1 per tick: three ticks put y at 3
    // on the trajectory. After Reset, one tick gives 1, not 4, so Reset clears the displacement
    // gathered so far.
    element.SetFloatSubParameter("fSpeed", 60.0f);
    auto* mover = Add<CAIMoveY>(element);
    Tick(*mover, 3);
    EXPECT_FLOAT_EQ(owner.GetTrajectoryMatrix().m[3][1], 3.0f);
    mover->Reset();
    Tick(*mover);
    EXPECT_FLOAT_EQ(owner.GetTrajectoryMatrix().m[3][1], 1.0f);

    enXml local("AI");
    // At 120 per second the step is 2 per tick, written to the local matrix because
    // bApplyToTrajectory is false: 3 ticks give 6. The earlier mover stays attached but is not
    // ticked again.
    local.SetFloatSubParameter("fSpeed", 120.0f);
    local.SetBoolSubParameter("bApplyToTrajectory", false);
    auto* stepper = Add<CAIMoveY>(local);
    Tick(*stepper, 3);
    EXPECT_FLOAT_EQ(owner.GetMatrix().m[3][1], 6.0f);

    enXml saved("AI");
    ASSERT_TRUE(stepper->SaveState(saved));
    float value = 0.0f;
    // fSpeed is saved in per-second units (120), and the displacement of 6 is saved under
    // m_fMoveY.
    EXPECT_TRUE(saved.GetFloatSubParameter("fSpeed", value));
    EXPECT_FLOAT_EQ(value, 120.0f);
    EXPECT_TRUE(saved.GetFloatSubParameter("m_fMoveY", value));
    EXPECT_FLOAT_EQ(value, 6.0f);
    // Built from the owner alone, this mover gets its displacement only from the saved element.
    CAIMoveY restored(owner);
    ASSERT_TRUE(restored.LoadState(saved));
    EXPECT_FLOAT_EQ(restored.GetDisplacement(), 6.0f);
}

TEST_F(MoverTest, MoveZRaisesTheTrajectoryByItsDisplacement)
{
    enXml element("AI");
    // At 30 per second the step is 0.5 per tick: 4 ticks raise z by 2. The homogeneous term
    // m[3][3] must stay 1.
    element.SetFloatSubParameter("fSpeed", 30.0f);
    auto* mover = Add<CAIMoveZ>(element);
    Tick(*mover, 4);
    EXPECT_FLOAT_EQ(owner.GetTrajectoryMatrix().m[3][2], 2.0f);
    EXPECT_FLOAT_EQ(owner.GetTrajectoryMatrix().m[3][3], 1.0f);
}

TEST_F(MoverTest, SineAnglesLoseAFullTurnOnlyPastIt)
{
    const struct
    {
        // fAngleSpeed is in degrees per second, so one tick adds a sixtieth of it. 355 + 240/60 =
        // 359 stays below a full turn. 350 + 1200/60 = 370 wraps once by 2π. 10 + 60/60 = 11
        // stays.
        const char* name;
        float       initialDegrees, speedDegreesPerSecond, expectedAngle;
    } cases[] = {
        {"just below a full turn stays", 355.0f, 4.0f * 60.0f, DegreesToRadians(359.0f)},
        {"past a full turn wraps once", 350.0f, 20.0f * 60.0f, DegreesToRadians(370.0f) - 6.2831855f},
        {"below stays", 10.0f, 60.0f, DegreesToRadians(11.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enXml element("AI");
        element.SetFloatSubParameter("fInitialAngle", c.initialDegrees);
        element.SetFloatSubParameter("fAngleSpeed", c.speedDegreesPerSecond);
        element.SetFloatSubParameter("fAmplitude", 2.0f);
        // Both movers share one element, so X and Y must end at the same angle. Their offsets are
        // sin(angle) × fAmplitude of 2.
        auto* x = Add<CAIMoveSinX>(element);
        auto* y = Add<CAIMoveSinY>(element);
        // The trajectory is reset so that only this case's two ticks show. Movers from earlier
        // cases stay attached but are not ticked.
        owner.TrajectoryMatrix() = IdentityMatrix;
        x->Tick();
        y->Tick();
        EXPECT_NEAR(x->GetAngle(), c.expectedAngle, 1e-5);
        EXPECT_NEAR(y->GetAngle(), c.expectedAngle, 1e-5);
        EXPECT_NEAR(owner.GetTrajectoryMatrix().m[3][0], std::sin(x->GetAngle()) * 2.0f, 1e-5);
        EXPECT_NEAR(owner.GetTrajectoryMatrix().m[3][1], std::sin(y->GetAngle()) * 2.0f, 1e-5);
    }
}

TEST_F(MoverTest, SineYSavesDegreesAndRestoresBothAngles)
{
    enXml element("AI");
    element.SetFloatSubParameter("fInitialAngle", 90.0f);
    // 60 degrees per second is 1 degree per tick: two ticks turn 90 into 92. The save keeps
    // degrees, and the restored angle is read back in radians.
    element.SetFloatSubParameter("fAngleSpeed", 60.0f);
    auto* mover = Add<CAIMoveSinY>(element);
    Tick(*mover, 2);
    enXml saved("AI");
    ASSERT_TRUE(mover->SaveState(saved));
    float value = 0.0f;
    EXPECT_TRUE(saved.GetFloatSubParameter("fInitialAngle", value));
    EXPECT_NEAR(value, 90.0f, 1e-3);
    EXPECT_TRUE(saved.GetFloatSubParameter("fAngle", value));
    EXPECT_NEAR(value, 92.0f, 1e-3);
    EXPECT_TRUE(saved.GetFloatSubParameter("fAngleSpeed", value));
    EXPECT_NEAR(value, 60.0f, 1e-3);
    CAIMoveSinY restored(owner);
    ASSERT_TRUE(restored.LoadState(saved));
    EXPECT_NEAR(restored.GetAngle(), DegreesToRadians(92.0f), 1e-5);
}

TEST_F(MoverTest, MoveByVectorSpeedsUpStopsAndSavesTheCurrentSpeed)
{
    enXml stopping("AI");
    stopping.SetVector3SubParameter("p3Vector", CVector3(0.0f, 3.0f, 0.0f));
    // The speed changes before the step is taken, so the first tick already moves 1.5. The
    // distance then grows by 1.5, 1, 0.5. bStopOnZeroSpeed holds the speed at 0 instead of letting
    // it go negative. p3Vector has length 3, but y grows only by the speed, so the direction is
    // used as a unit vector.
    stopping.SetFloatSubParameter("fSpeed", 120.0f);           // 2 per tick
    stopping.SetFloatSubParameter("fAcceleration", -1800.0f);  // -0.5 per tick squared
    stopping.SetBoolSubParameter("bStopOnZeroSpeed", true);
    auto* mover = Add<CAIMoveByVector>(stopping);
    const float speeds[] = {1.5f, 1.0f, 0.5f, 0.0f, 0.0f};
    float       distance = 0.0f;
    for (float speed : speeds) {
        Tick(*mover);
        distance += speed;
        EXPECT_FLOAT_EQ(mover->GetSpeed(), speed);
        EXPECT_FLOAT_EQ(owner.GetTrajectoryMatrix().m[3][1], distance);   // unit direction
    }
    enXml saved("AI");
    ASSERT_TRUE(mover->SaveState(saved));
    float value = -1.0f;
    // The save keeps the current speed (now 0) rather than the starting 120, and keeps the
    // acceleration as given.
    EXPECT_TRUE(saved.GetFloatSubParameter("fSpeed", value));
    EXPECT_FLOAT_EQ(value, 0.0f);
    EXPECT_TRUE(saved.GetFloatSubParameter("fAcceleration", value));
    EXPECT_FLOAT_EQ(value, -1800.0f);

    enXml still("AI");
    // With no p3Vector key, three ticks at 600 per second leave the trajectory translation at
    // zero, although the mover above had left y at 3.
    still.SetFloatSubParameter("fSpeed", 600.0f);
    auto* zero = Add<CAIMoveByVector>(still);
    Tick(*zero, 3);
    EXPECT_EQ(Translation(owner.GetTrajectoryMatrix()), CVector3());
}

TEST_F(MoverTest, MoveByVectorHoldsItsPlaceWhileHidden)
{
    enXml element("AI");
    // 60 per second along x is 1 per tick. The two visible ticks give 2, and the five hidden ticks
    // add nothing to the trajectory or to the distance.
    element.SetVector3SubParameter("p3Vector", CVector3(1.0f, 0.0f, 0.0f));
    element.SetFloatSubParameter("fSpeed", 60.0f);
    element.SetBoolSubParameter("bMoveOnlyOnVisible", true);
    auto* mover = Add<CAIMoveByVector>(element);
    Tick(*mover, 2);
    owner.SetVisible(false);
    owner.UpdateGlobalVisibility();
    Tick(*mover, 5);
    EXPECT_FLOAT_EQ(owner.GetTrajectoryMatrix().m[3][0], 2.0f);
    EXPECT_FLOAT_EQ(mover->GetDistance(), 2.0f);
}

TEST_F(MoverTest, MoveByTimeReachesItsDestinationInWholeTicks)
{
    const struct
    {
        const char* name;
        float       seconds;
        int         ticks;
    } cases[] = {{"zero", 0.0f, 1}, {"under a tick", 0.01f, 1}, {"a tenth", 0.1f, 6}, {"negative", -3.0f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The destination is written into the local matrix, so each case starts from identity.
        owner.SetMatrix(IdentityMatrix);
        enXml element("AI");
        element.SetFloatSubParameter("fMoveTime", c.seconds);
        element.SetVector3SubParameter("p3Destination", CVector3(12.0f, -6.0f, 3.0f));
        auto* mover = Add<CAIMoveByTime>(element);
        EXPECT_EQ(mover->GetMoveTicks(), c.ticks);
        // Just before the last tick the mover is not finished. On that tick it lands exactly on
        // the destination, and a further tick leaves it there.
        Tick(*mover, c.ticks - 1);
        EXPECT_FALSE(mover->IsFinished());
        Tick(*mover);
        EXPECT_TRUE(mover->IsFinished());
        EXPECT_EQ(Translation(owner.GetMatrix()), CVector3(12.0f, -6.0f, 3.0f));
        Tick(*mover);
        EXPECT_EQ(Translation(owner.GetMatrix()), CVector3(12.0f, -6.0f, 3.0f));
    }
}

TEST_F(MoverTest, MoveByTimeTakesItsStepOnTheFirstTickAndKillsWhenAsked)
{
    enXml element("AI");
    // 4/60 s is 4 ticks. The destination is set after construction, and the first tick takes a
    // step of 8/4 = 2.
    element.SetFloatSubParameter("fMoveTime", 4.0f / 60.0f);
    element.SetBoolSubParameter("bKillOnFinish", true);
    auto* mover = Add<CAIMoveByTime>(element);
    mover->SetDestination(CVector3(8.0f, 0.0f, 0.0f));
    Tick(*mover);
    EXPECT_FLOAT_EQ(owner.GetMatrix().m[3][0], 2.0f);
    // A later destination keeps the step and only replaces the end point.
    mover->SetDestination(CVector3(100.0f, 0.0f, 0.0f));
    // The step stays 2 after the destination changes, so two more ticks reach 6. The fourth tick
    // jumps to the new end point, 100, and bKillOnFinish kills the owner on it.
    Tick(*mover, 2);
    EXPECT_FLOAT_EQ(owner.GetMatrix().m[3][0], 6.0f);
    EXPECT_FALSE(owner.IsKilled());
    Tick(*mover);
    EXPECT_FLOAT_EQ(owner.GetMatrix().m[3][0], 100.0f);
    EXPECT_TRUE(owner.IsKilled());
}

TEST_F(MoverTest, MoveWithParentFollowsTheParentsPositionOnly)
{
    CEntity* parent = new CEntity();
    // The parent is rotated by 1 radian about z and placed at (10, 20). The child ends at (11, 22,
    // 3): the parent's translation plus p3Position, with no rotation applied.
    CMatrix  placed = MatrixRotationZ(1.0f);
    placed.m[3][0]  = 10.0f;
    placed.m[3][1]  = 20.0f;
    parent->SetGlobalMatrix(placed);
    CEntity* child = new CEntity();
    parent->AddChild(child);
    enXml element("AI");
    element.SetVector3SubParameter("p3Position", CVector3(1.0f, 2.0f, 3.0f));
    element.SetBoolSubParameter("bApplyToTrajectory", false);
    auto* mover = new CAIMoveWithParent(element);
    child->AppendPrefixAI(mover);
    mover->Tick();
    EXPECT_EQ(Translation(child->GetMatrix()), CVector3(11.0f, 22.0f, 3.0f));
    delete parent;

    enXml orphan("AI");
    orphan.SetVector3SubParameter("p3Position", CVector3(1.0f, 2.0f, 3.0f));
    // An owner with no parent gets p3Position alone on its trajectory.
    auto* alone = Add<CAIMoveWithParent>(orphan);
    Tick(*alone);
    EXPECT_EQ(Translation(owner.GetTrajectoryMatrix()), CVector3(1.0f, 2.0f, 3.0f));
}

class MoveByBoolTest : public MoverTest
{
protected:
    // These tests clear every broker child before and after, not just a "Test" node.
    void SetUp() override { CBroker::Instance().DeleteChildren(); }
    void TearDown() override { CBroker::Instance().DeleteChildren(); }
    static void SetFlag(bool value) { CBroker::Instance().SetBoolSubParameter("Test\\bFlag", value); }
    // Builds the keys for a CAIMoveByBool that reads "Test\\bFlag". fSpeed is in per-second units,
    // and bHideOnTrue is always set.
    static std::unique_ptr<enXml> Element(float speedPerSecond, const CVector3& onTrue, const CVector3& onFalse)
    {
        auto  made    = std::make_unique<enXml>(hashstring("AI"));
        enXml& element = *made;
        element.SetStringSubParameter("sBrokerValue", "Test\\bFlag");
        element.SetVector3SubParameter("p3PosOnTrue", onTrue);
        element.SetVector3SubParameter("p3PosOnFalse", onFalse);
        element.SetFloatSubParameter("fSpeed", speedPerSecond);
        element.SetBoolSubParameter("bHideOnTrue", true);
        return made;
    }
};

TEST_F(MoveByBoolTest, GlidesBetweenThePositionsAndHidesAtTheTrueEnd)
{
    // 120 per second is 2 per tick. From 0 the mover reaches x = 4 in two ticks. It stays visible
    // at 2 and is hidden on arriving at the true end. When the flag turns false it is visible
    // again at once and steps back by 2.
    auto* mover = Add<CAIMoveByBool>(*Element(120.0f, CVector3(4.0f, 0.0f, 0.0f), CVector3()));
    Tick(*mover);   // no value yet: idle
    EXPECT_EQ(Translation(owner.GetTrajectoryMatrix()), CVector3());
    SetFlag(true);
    Tick(*mover);
    EXPECT_FLOAT_EQ(owner.GetTrajectoryMatrix().m[3][0], 2.0f);
    EXPECT_TRUE(owner.IsVisible());
    Tick(*mover);
    EXPECT_FLOAT_EQ(owner.GetTrajectoryMatrix().m[3][0], 4.0f);
    EXPECT_FALSE(owner.IsVisible());
    Tick(*mover);   // resting: the position still counts
    EXPECT_FLOAT_EQ(owner.GetTrajectoryMatrix().m[3][0], 4.0f);
    SetFlag(false);
    Tick(*mover);
    EXPECT_TRUE(owner.IsVisible());
    EXPECT_FLOAT_EQ(owner.GetTrajectoryMatrix().m[3][0], 2.0f);
}

TEST_F(MoveByBoolTest, WithoutSpeedOrDistanceItArrivesAtOnce)
{
    const struct
    {
        const char* name;
        float       speed;
        CVector3    onTrue;
    } cases[] = {{"speed 0", 0.0f, CVector3(5.0f, 5.0f, 0.0f)}, {"equal ends", 60.0f, CVector3()}};
    // The flag is set before the mover is made. A speed of 0, or two equal end points, puts the
    // owner at the true end on the first tick, hidden. Each case makes the owner visible again
    // because the case before hid it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        owner.SetVisible(true);
        owner.UpdateGlobalVisibility();
        SetFlag(true);
        auto* mover = Add<CAIMoveByBool>(*Element(c.speed, c.onTrue, CVector3()));
        Tick(*mover);
        EXPECT_EQ(Translation(owner.GetTrajectoryMatrix()), c.onTrue);
        EXPECT_FALSE(owner.IsVisible());
    }
}

TEST_F(MoverTest, PositionAndSetZComeFromData)
{
    enXml element("AI");
    // Both components read the same element. CAIPosition writes p3Position to the trajectory,
    // while CAISetZ writes fZ into the local matrix's z.
    element.SetVector3SubParameter("p3Position", CVector3(1.0f, -2.0f, 0.5f));
    element.SetFloatSubParameter("fZ", 7.0f);
    auto* position = Add<CAIPosition>(element);
    auto* setZ     = Add<CAISetZ>(element);
    Tick(*position);
    setZ->Tick();
    EXPECT_EQ(Translation(owner.GetTrajectoryMatrix()), CVector3(1.0f, -2.0f, 0.5f));
    EXPECT_FLOAT_EQ(owner.GetMatrix().m[3][2], 7.0f);
}

// Through the entity update: the default physics copies the trajectory into
// the local matrix after the components, so a trajectory writer moves the
// entity and a local writer's step is overwritten.
TEST(MoverEntityUpdate, TrajectoryWritersMoveEntitiesWithDefaultPhysics)
{
    CEntity entity;
    entity.SetPhysicsAI(new CAIDefaultPhysics(entity));
    enXml onTrajectory("AI");
    onTrajectory.SetFloatSubParameter("fSpeed", 60.0f);
    enXml onLocal("AI");
    onLocal.SetFloatSubParameter("fSpeed", 600.0f);
    onLocal.SetBoolSubParameter("bApplyToTrajectory", false);
    // The prefix mover adds 1 per update to the trajectory, so two updates give y = 2. The suffix
    // mover's 10 per update on the local matrix leaves no trace in the result.
    entity.AppendPrefixAI(new CAIMoveY(onTrajectory));
    entity.AppendSuffixAI(new CAIMoveY(onLocal));
    entity.Update();
    entity.Update();
    EXPECT_FLOAT_EQ(entity.GetMatrix().m[3][1], 2.0f);
}

TEST(MoverFactory, TheTenClassesAreMadeByName)
{
    // Each of the ten names must be made by the factory once this registrar is added.
    ExpectMadeByName(&RegisterMoverComponentClasses,
                     {"CAIMoveY", "CAIMoveZ", "CAIMoveSinX", "CAIMoveSinY", "CAIMoveByVector", "CAIMoveByTime",
                      "CAIMoveWithParent", "CAIMoveByBool", "CAIPosition", "CAISetZ"});
}

}  // namespace
