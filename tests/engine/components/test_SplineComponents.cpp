// Movement and scaling along splines of points: the cosine ease, looping,
// ping-pong, the end of a spline, real-time steps and bad points.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/components/CAISplineComponents.h"
#include "engine/entity/CEntity.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/core/CPlatformClock.h"
#include "engine/xml/enXml.h"
#include "tests/engine/components/ComponentKeys.h"
#include "tests/engine/components/ComponentTickTest.h"
#include "tests/support/CLogCapture.h"

namespace
{
// One spline point as text; both strings are written unchanged as attributes, so tests can give
// negative times or malformed values.
struct tPoint
{
    const char* time;
    const char* value;
};

// A component element with its keys and a "Spline" of points, each with
// "fTime" and `valueKey`.
std::unique_ptr<enXml> SplineElement(const tComponentKeys& keys, const std::vector<tPoint>& points,
                                     const char* valueKey = "p3Position")
{
    // Starts from the element that Keys builds for `keys` and appends one "Point" per entry in the
    // given order, so duplicate or negative times reach the component exactly as written.
    std::unique_ptr<enXml> element = Keys(keys);
    enXml* spline = element->AddChild("Spline");
    for (const tPoint& p : points) {
        enXml* point = spline->AddChild("Point");
        point->SetStringAttribute("fTime", p.time);
        point->SetStringAttribute(valueKey, p.value);
    }
    // The file name is what the warnings in BadPointsAreSkippedWithWarnings quote in their "(File:
    // ...)" part.
    element->SetFileName(hashstring_filename("Entities\\Boat.xml"));
    return element;
}

class SplineComponents : public ComponentTickTest
{
protected:
    // The fake clock in microseconds, shared by every test of the fixture; TearDown does not reset
    // it, so a later test starts wherever an earlier one left it.
    static int64_t s_iNowUs;
    CLogCapture    m_log;

    void SetUp() override
    {
        // The lambda reads s_iNowUs on each call, so Advance moves the clock without installing a
        // new source.
        CPlatformClock::SetTestSource([] { return s_iNowUs; }, 1000000);
        // Sets the log level before each test, so the warnings counted later do not depend on what
        // an earlier test left.
        CDebugLog::Instance().SetDebugInfoLevel(5);
    }
    void TearDown() override { CPlatformClock::Reset(); }
    // Adding 0.5 before truncation rounds to the nearest microsecond: 3.6 / 60 s becomes 60000 us.
    static void Advance(double seconds) { s_iNowUs += static_cast<int64_t>(seconds * 1e6 + 0.5); }

    // Row 3 of the trajectory matrix holds the translation; [3][0] is its x.
    float X() const { return owner.GetTrajectoryMatrix().m[3][0]; }
};
int64_t SplineComponents::s_iNowUs = 1000000;

// EvaluateSpline returns 0 on an empty spline, holds a single point's value at every time, eases
// with (1 - cos) between points, and clamps before the first and after the last.
TEST_F(SplineComponents, EasesBetweenPointsAndHoldsTheEnds)
{
    tSplinePoints<float> points;
    EXPECT_EQ(EvaluateSpline(points, 5.0f), 0.0f);
    points[60.0f] = 10.0f;
    EXPECT_EQ(EvaluateSpline(points, 0.0f), 10.0f);
    EXPECT_EQ(EvaluateSpline(points, 500.0f), 10.0f);
    points[0.0f] = 0.0f;
    EXPECT_FLOAT_EQ(EvaluateSpline(points, 30.0f), 5.0f);
    // 15 of 60 is a quarter of the span: 10 * (1 - cos(pi/4)) / 2 = 10 * 0.29289 / 2 = 1.4645.
    EXPECT_NEAR(EvaluateSpline(points, 15.0f), 1.464466f, 1e-4f);
    EXPECT_EQ(EvaluateSpline(points, 0.0f), 0.0f);
    EXPECT_EQ(EvaluateSpline(points, -3.0f), 0.0f);
    EXPECT_EQ(EvaluateSpline(points, 61.0f), 10.0f);
}

TEST_F(SplineComponents, MovesFromTheFirstTickAndWrapsByTheLastTime)
{
    // Point times are seconds and the current time counts ticks: the point at 1 s sits at time 60.
    auto* mover = Add<CAIMoveBySpline>(*SplineElement({}, {{"0", "0,0,0"}, {"1", "100,0,0"}}));
    Tick(*mover);
    EXPECT_EQ(mover->GetCurrentTime(), 1.0f);
    Tick(*mover, 29);
    // 1 + 29 ticks give time 30, halfway to 60, so the eased x is exactly 50.
    EXPECT_FLOAT_EQ(X(), 50.0f);
    Tick(*mover, 31);
    // 61 wraps to 1, not 0: the wrap takes off the last time only.
    EXPECT_EQ(mover->GetCurrentTime(), 1.0f);
    // At time 1 of 60 the ease gives 100 * (1 - cos(3 degrees)) / 2, about 0.0685.
    EXPECT_NEAR(X(), 100.0f * (1.0f - std::cos(kPi / 60.0f)) * 0.5f, 1e-4f);
}

TEST_F(SplineComponents, PingPongTurnsAtBothEnds)
{
    auto* mover =
        Add<CAIMoveBySpline>(*SplineElement({{"bPingPong", "true"}}, {{"0", "0,0,0"}, {"1", "60,0,0"}}));
    // Sixty ticks reach the end, 60, without turning yet; the three ticks after it run down to 59,
    // 58 and 57.
    Tick(*mover, 60);
    EXPECT_EQ(mover->GetCurrentTime(), 60.0f);
    std::vector<float> times;
    for (int i = 0; i < 3; ++i) {
        Tick(*mover);
        times.push_back(mover->GetCurrentTime());
    }
    EXPECT_EQ(times, (std::vector<float>{59.0f, 58.0f, 57.0f}));
    EXPECT_TRUE(mover->IsRunningBackwards());
    // 57 more ticks reach 0; the tick after that turns forward again to 1.
    Tick(*mover, 57);
    EXPECT_EQ(mover->GetCurrentTime(), 0.0f);
    Tick(*mover);
    EXPECT_EQ(mover->GetCurrentTime(), 1.0f);
    EXPECT_FALSE(mover->IsRunningBackwards());

    // Without looping there is no ping-pong: the spline just ends.
    auto* once = Add<CAIMoveBySpline>(
        *SplineElement({{"bLooped", "false"}, {"bPingPong", "true"}}, {{"0", "0,0,0"}, {"1", "60,0,0"}}));
    Tick(*once, 62);
    EXPECT_TRUE(once->IsFinished());
}

TEST_F(SplineComponents, TheEndOfANonLoopedSpline)
{
    // Finished: the trajectory keeps the last value on every later tick.
    auto* mover = Add<CAIMoveBySpline>(*SplineElement({{"bLooped", "false"}}, {{"0", "0,0,0"}, {"1", "60,0,0"}}));
    // Sixty ticks reach the last point at time 60; the 61st tick is the one that finishes a
    // non-looped spline.
    Tick(*mover, 61);
    EXPECT_TRUE(mover->IsFinished());
    Tick(*mover, 5);
    EXPECT_EQ(X(), 60.0f);
    EXPECT_FALSE(owner.IsKilled());

    // "bDieOnFinish" kills after the last tick's value was written; looping
    // switches it off.
    CEntity dying;
    // Handed to the entity with AppendPrefixAI and not deleted here.
    auto*   killer = new CAIMoveBySpline(
        *SplineElement({{"bLooped", "false"}, {"bDieOnFinish", "true"}}, {{"0", "0,0,0"}, {"1", "60,0,0"}}));
    dying.AppendPrefixAI(killer);
    for (int i = 0; i < 60; ++i) {
        // The matrix is reset before every tick, so the x checked after the 61st tick is only what
        // that tick wrote.
        dying.TrajectoryMatrix() = IdentityMatrix;
        killer->Tick();
    }
    EXPECT_FALSE(dying.IsKilled());
    dying.TrajectoryMatrix() = IdentityMatrix;
    killer->Tick();
    EXPECT_TRUE(dying.IsKilled());
    EXPECT_EQ(dying.GetTrajectoryMatrix().m[3][0], 60.0f);

    CEntity looping;
    auto*   looped = new CAIMoveBySpline(*SplineElement({{"bDieOnFinish", "true"}}, {{"0", "0,0,0"}, {"1", "6,0,0"}}));
    looping.AppendPrefixAI(looped);
    // Two hundred ticks pass the end at time 360 (6 s) several times; a looped spline never
    // finishes, so bDieOnFinish never fires.
    for (int i = 0; i < 200; ++i) {
        looped->Tick();
    }
    EXPECT_FALSE(looping.IsKilled());
}

TEST_F(SplineComponents, RealTimeAdvancesByWholeTicksAndCarriesTheRest)
{
    auto* mover =
        Add<CAIMoveBySpline>(*SplineElement({{"bRealTime", "true"}}, {{"0", "0,0,0"}, {"100000", "1,0,0"}}));
    Tick(*mover);
    EXPECT_EQ(mover->GetCurrentTime(), 1.0f);   // the first tick is one, whatever the time
    Advance(3.6 / 60.0);                         // 2.6 ticks past the mark
    Tick(*mover);
    // 3.6 ticks have passed, but the first tick already took one: 2.6 past the mark rounds to 3,
    // and 1 + 3 = 4.
    EXPECT_EQ(mover->GetCurrentTime(), 4.0f);
    // The mark moved 3 ticks, 0.4 of them early: 1.9 ticks more is 1.5
    // past the mark and rounds away from zero.
    Advance(1.9 / 60.0);
    Tick(*mover);
    EXPECT_EQ(mover->GetCurrentTime(), 6.0f);
    // Five hours in, single ticks still count.
    Advance(5.0 * 3600.0);
    Tick(*mover);
    EXPECT_EQ(mover->GetCurrentTime(), 1080006.0f);
    Advance(1.0 / 60.0);
    Tick(*mover);
    EXPECT_EQ(mover->GetCurrentTime(), 1080007.0f);
}

TEST_F(SplineComponents, WeightsPickTheAxesAndTheLocalMatrixKeepsTheEnd)
{
    owner.TrajectoryMatrix().m[3][1] = 7.0f;
    // The weights scale each point value: x = 10 * 1, z = 30 * 2 = 60, and the weight 0 leaves y
    // at the 7 it already had.
    auto* mover = Add<CAIMoveBySpline>(*SplineElement({{"p3AxisWeights", "1,0,2"}}, {{"0", "10,20,30"}}));
    mover->Tick();
    EXPECT_EQ(owner.GetTrajectoryMatrix().m[3][0], 10.0f);
    EXPECT_EQ(owner.GetTrajectoryMatrix().m[3][1], 7.0f);
    EXPECT_EQ(owner.GetTrajectoryMatrix().m[3][2], 60.0f);

    CEntity local;
    auto*   onLocal = new CAIMoveBySpline(
        *SplineElement({{"bApplyToTrajectory", "false"}, {"bLooped", "false"}}, {{"0", "0,0,0"}, {"0.5", "3,4,5"}}));
    local.AppendPrefixAI(onLocal);
    for (int i = 0; i < 40; ++i) {
        onLocal->Tick();
    }
    EXPECT_TRUE(onLocal->IsFinished());
    EXPECT_EQ(local.GetMatrix().m[3][1], 4.0f);
}

TEST_F(SplineComponents, ScalesTheAxesOfTheOwnerOrItsParent)
{
    // The scaler reads "p3Scale" and reports (1, 1, 1) until its first tick.
    auto* scaler = Add<CAIScaleBySpline>(*SplineElement({{"p3AxisWeights", "1,1,0"}}, {{"0", "2,3,9"}}, "p3Scale"));
    EXPECT_EQ(scaler->GetCurrentValue(), CVector3(1.0f, 1.0f, 1.0f));
    owner.TrajectoryMatrix() = MatrixScaling(4.0f, 4.0f, 4.0f);
    // Each weighted row is set to the spline length in its own direction: rows 0 and 1 become 2
    // and 3, and row 2 (weight 0) keeps the 4 it had.
    scaler->Tick();
    EXPECT_FLOAT_EQ(owner.GetTrajectoryMatrix().m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(owner.GetTrajectoryMatrix().m[1][1], 3.0f);
    EXPECT_FLOAT_EQ(owner.GetTrajectoryMatrix().m[2][2], 4.0f);

    // A row of length 0 has no direction and stays 0 (no NaN).
    CMatrix flat = IdentityMatrix;
    flat.m[0][0] = 0.0f;
    // Row 0 has no length to rescale, so it stays 0 while row 1 takes 5.
    scaler->SetAxisLengths(flat, CVector3(5.0f, 5.0f, 5.0f));
    EXPECT_EQ(flat.m[0][0], 0.0f);
    EXPECT_EQ(flat.m[1][1], 5.0f);

    CEntity  parent;
    CEntity* child = new CEntity();
    parent.AddChild(child);
    auto* onParent = new CAIScaleBySpline(
        *SplineElement({{"bApplyToParent", "true"}, {"bApplyToTrajectory", "false"}}, {{"0", "6,6,6"}}, "p3Scale"));
    child->AppendPrefixAI(onParent);
    onParent->Tick();
    EXPECT_FLOAT_EQ(parent.GetMatrix().m[0][0], 6.0f);
    EXPECT_EQ(child->GetMatrix().m[0][0], 1.0f);
}

TEST_F(SplineComponents, BadPointsAreSkippedWithWarnings)
{
    // In time order: -1 becomes 1 s and is kept with 5,0,0; the later 1 s point repeats that time
    // and is dropped without a warning; 0 is kept. The Knot and the valueless Point are the two
    // warnings.
    std::unique_ptr<enXml> element = SplineElement({}, {{"-1", "5,0,0"}, {"1", "9,9,9"}, {"0", "1,0,0"}});
    enXml* spline = element->FindChild("Spline");
    spline->AddChild("Knot")->SetStringAttribute("fTime", "3");
    spline->AddChild("Point")->SetStringAttribute("fTime", "4");
    CAIMoveBySpline mover(*element);
    // -1 s counts as 1 s; the later point at 1 s is dropped silently.
    ASSERT_EQ(mover.GetPoints().size(), 2u);
    EXPECT_EQ(mover.GetPoints().at(60.0f), CVector3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_log.Count("WARNING! CAIMoveBySpline: fTime<0 met. Ignoring sign. (File: \"Entities\\Boat.xml\")."), 1);
    EXPECT_EQ(m_log.Count("WARNING! CAIMoveBySpline: Wrong spline point met. Skipping. (File: \"Entities\\Boat.xml\")."),
              2);

    // Neither point has "p3Scale", so both are skipped with warnings and no point remains.
    CAIScaleBySpline scaler(*SplineElement({}, {{"-2", "1,1,1"}, {"1", "2,2,2"}}, "p3Position"));
    EXPECT_TRUE(scaler.GetPoints().empty());
    EXPECT_EQ(m_log.Count("WARNING! CAIScaleBySpline: Wrong spline point met. Skipping."), 2);

    // No point: the component stays idle.
    owner.TrajectoryMatrix().m[3][0] = 3.0f;
    // An element without a Spline child: ticking moves nothing and the time stays 0.
    auto* idle = Add<CAIMoveBySpline>(*Keys({}));
    idle->Tick();
    EXPECT_EQ(X(), 3.0f);
    EXPECT_EQ(idle->GetCurrentTime(), 0.0f);
}

TEST_F(SplineComponents, AreMadeByName)
{
    ExpectMadeByName(&RegisterSplineComponentClasses, {"CAIMoveBySpline", "CAIScaleBySpline"});
}
}  // namespace
