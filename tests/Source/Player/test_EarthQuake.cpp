// The earthquake: the camera shift it publishes tick by tick, its end, and
// its silence without a hero.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Source/Player/CAIEarthQuake.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/base/CRandom.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"
#include "tests/support/CLogCapture.h"

namespace
{
class EarthQuake : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed seed makes the drawn targets the same on every run.
        CRandom::Seed(3);
        CDebugLog::Instance().SetDebugInfoLevel(5);
        m_hero = std::make_unique<CEntity>();
        // The quake does nothing while no player character exists, so each test starts with one.
        m_hero->AppendSuffixAI(new CAIPlayerCharacter(enXml("AI")));
    }
    void TearDown() override
    {
        m_hero.reset();
        // Deleting the ViewPort branch removes the published shift, so the next test starts with
        // none.
        delete CBroker::Instance().FindNode("ViewPort", false);
    }

    // A quake whose spline has these (seconds, amplitude) points.
    CAIEarthQuake* Make(const std::vector<std::pair<const char*, const char*>>& points,
                        const std::vector<std::pair<const char*, const char*>>& keys = {})
    {
        // Keys go in as string sub-parameters, and each point becomes a "Point" child of "Spline"
        // with string fTime and fValue attributes.
        enXml element("AI");
        for (const auto& key : keys) {
            element.SetStringSubParameter(key.first, key.second);
        }
        enXml* spline = element.AddChild("Spline");
        for (const auto& point : points) {
            enXml* child = spline->AddChild("Point");
            child->SetStringAttribute("fTime", point.first);
            child->SetStringAttribute("fValue", point.second);
        }
        // The file name is given so that warnings about bad points name a file.
        element.SetFileName(hashstring_filename("Entities\\Quake.xml"));
        auto* quake = new CAIEarthQuake(element);
        // Attached to the shared owner, so a test can see the owner killed when the quake ends.
        m_owner.AppendSuffixAI(quake);
        return quake;
    }
    static CVector3 Shift()
    {
        // 99 in each axis shows that nothing has been published at "ViewPort\p3CameraShift".
        CVector3 shift(99.0f, 99.0f, 99.0f);
        CBroker::Instance().GetVector3SubParameter("ViewPort\\p3CameraShift", shift);
        return shift;
    }

    CLogCapture              m_log;
    std::unique_ptr<CEntity> m_hero;
    CEntity                  m_owner;
};

TEST_F(EarthQuake, ShiftsInWholeUnitsAlongSixTickLegs)
{
    CAIEarthQuake* quake = Make({{"0", "20"}, {"10", "20"}});
    // The first Tick draws a target 20 units out, the amplitude of both points.
    quake->Tick();
    // Target and shift start at (0, 0): a target is drawn on the first tick
    // and the shift sets off at once.
    CVector2 target = quake->GetTarget();
    EXPECT_NEAR(Length(target), 20.0f, 1e-4f);
    EXPECT_NE(quake->GetShift(), CVector2());
    std::vector<int> legs;
    // The first leg counts the first Tick. In 31 ticks five legs of six ticks each close, and the
    // last single tick is left over without being pushed.
    int              ticks = 1;
    for (int i = 0; i < 30; ++i) {
        quake->Tick();
        const CVector3 shift = Shift();
        // The published shift is the rounded shift, with z held at 0.
        EXPECT_EQ(shift.x, std::round(quake->GetShift().x));
        EXPECT_EQ(shift.y, std::round(quake->GetShift().y));
        EXPECT_EQ(shift.z, 0.0f);
        if (quake->GetTarget() == target) {
            ++ticks;
            continue;
        }
        EXPECT_NEAR(Length(quake->GetTarget()), 20.0f, 1e-4f);
        legs.push_back(ticks);
        ticks = 1;
        target = quake->GetTarget();
    }
    EXPECT_EQ(legs, (std::vector<int>{6, 6, 6, 6, 6}));
}

TEST_F(EarthQuake, AmplitudeZeroBringsTheShiftHome)
{
    // The amplitude falls to 0 by 0.1 s; 18 more ticks bring the shift back to (0, 0), and the
    // Tick after them draws a zero target.
    CAIEarthQuake* quake = Make({{"0", "20"}, {"0.1", "0"}, {"10", "0"}});
    quake->Tick();
    for (int i = 0; i < 6 + 6 + 6; ++i) {
        quake->Tick();
    }
    EXPECT_EQ(quake->GetShift(), CVector2());
    EXPECT_EQ(Shift(), CVector3());
    quake->Tick();
    EXPECT_EQ(quake->GetTarget(), CVector2());
}

TEST_F(EarthQuake, ANonLoopedQuakeEndsAtHome)
{
    // One point at 0.1 s: it shakes with radius 8 for 6 ticks and ends on the
    // seventh, publishing (0, 0) and killing its owner.
    CAIEarthQuake* quake = Make({{"0.1", "8"}}, {{"bLooped", "false"}, {"bDieOnFinish", "true"}});
    for (int i = 0; i < 6; ++i) {
        quake->Tick();
        EXPECT_EQ(quake->GetAmplitude(), 8.0f);
    }
    EXPECT_NE(Shift(), CVector3());
    quake->Tick();
    EXPECT_TRUE(quake->IsFinished());
    EXPECT_EQ(Shift(), CVector3());
    EXPECT_TRUE(m_owner.IsKilled());
    // Once finished the quake publishes nothing more, so a value set from outside survives its
    // next Tick.
    CBroker::Instance().SetVector3SubParameter("ViewPort\\p3CameraShift", CVector3(4.0f, 4.0f, 0.0f));
    quake->Tick();
    EXPECT_EQ(Shift(), CVector3(4.0f, 4.0f, 0.0f));

    // Looped, "bDieOnFinish" is off and the time starts again.
    CAIEarthQuake* looped = Make({{"0.1", "8"}}, {{"bDieOnFinish", "true"}});
    for (int i = 0; i < 7; ++i) {
        looped->Tick();
    }
    EXPECT_EQ(looped->GetCurrentTime(), 0.0f);
    EXPECT_FALSE(looped->IsFinished());
}

TEST_F(EarthQuake, DoesNothingWithoutAHeroOrPoints)
{
    // Without a hero the Tick neither advances the time nor publishes.
    m_hero.reset();
    CAIEarthQuake* quake = Make({{"0", "20"}});
    quake->Tick();
    EXPECT_EQ(quake->GetCurrentTime(), 0.0f);
    EXPECT_EQ(Shift(), CVector3(99.0f, 99.0f, 99.0f));

    m_hero = std::make_unique<CEntity>();
    m_hero->AppendSuffixAI(new CAIPlayerCharacter(enXml("AI")));
    // With a hero but no points there is still no time and no shift.
    CAIEarthQuake* empty = Make({});
    empty->Tick();
    EXPECT_EQ(empty->GetCurrentTime(), 0.0f);
    EXPECT_EQ(Shift(), CVector3(99.0f, 99.0f, 99.0f));
}

TEST_F(EarthQuake, BadPointsAreSkippedWithWarnings)
{
    enXml element("AI");
    element.SetFileName(hashstring_filename("Entities\\Quake.xml"));
    enXml* spline = element.AddChild("Spline");
    // Only the first point is kept: its time is read as 1 s, and two points draw the wrong-value
    // warning.
    const std::vector<std::vector<std::pair<const char*, const char*>>> points = {
        {{"fTime", "-1"}, {"fValue", "3"}},   // 1 s
        {{"fTime", "1"}, {"fValue", "4"}},    // a duplicate time: dropped
        {{"fTime", "2"}},                     // no value
    };
    for (const auto& attributes : points) {
        enXml* point = spline->AddChild("Point");
        for (const auto& a : attributes) {
            point->SetStringAttribute(a.first, a.second);
        }
    }
    spline->AddChild("Knot")->SetStringAttribute("fTime", "3");
    CAIEarthQuake quake(element);
    // The size is asserted first because at() would throw on a missing key.
    ASSERT_EQ(quake.GetPoints().size(), 1u);
    // The point is stored under 60.0 for its 1 s, the same rate at which the 0.1 s point above
    // lasted six ticks.
    EXPECT_EQ(quake.GetPoints().at(60.0f), 3.0f);
    EXPECT_EQ(m_log.Count("WARNING! CAIEarthQuake: fTime<0 met. Ignoring sign. (File: \"Entities\\Quake.xml\")."), 1);
    EXPECT_EQ(m_log.Count("WARNING! CAIEarthQuake: Wrong spline value met. Skipping. (File: \"Entities\\Quake.xml\")."),
              2);
}
}  // namespace
