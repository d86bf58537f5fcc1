// The inhabitants' animation set: idle specials after their pause while
// facing the viewer outside a movie, the scenario's action animation (at
// once in a movie, else only with the hero far away), and the saved state.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Source/Inhabitants/CAINPCAnimationSystem.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/xml/enXml.h"
#include "tests/Source/Player/AnimationParts.h"
#include "tests/support/CLogCapture.h"

namespace
{

class NPCAnimationTest : public ::testing::Test
{
protected:
    // The movie flag lives in the broker singleton, so it is reset on both ends to keep one test's
    // movie out of the next.
    void SetUp() override { SetMovie(false); }
    void TearDown() override { SetMovie(false); }

    // Idle loops; the specials and Sweep play once (8 frames).
    CAINPCAnimationSystem& Make(const char* specials, const char* min = "3", const char* max = "3")
    {
        for (const char* name : {"Idle", "Yawn", "Stretch", "Sweep"}) {
            // Four frames of two ticks each make the eight ticks a one-shot special lasts; only
            // Idle loops.
            m_npc.AddChild(MakeAnimationEntity(name, 4, 2, nullptr, std::string(name) == "Idle"));
        }
        enXml element("AI");
        element.SetStringSubParameter("sAnimations", "Idle,Yawn,Stretch,Sweep");
        element.SetStringSubParameter("sInitialAnimation", "Idle");
        element.SetStringSubParameter("sIdleSpecialAnimations", specials);
        // The wait times are in seconds at 60 ticks each, so the default "3" gives the 180-tick
        // pause the tests expect.
        element.SetStringSubParameter("fIdleSpecialWaitTimeMin", min);
        element.SetStringSubParameter("fIdleSpecialWaitTimeMax", max);
        auto* system = new CAINPCAnimationSystem(element);
        m_npc.SetLifeTimeAI(system);
        system->ResolveAnimations();   // faces Down, Idle: the pause starts again
        return *system;
    }
    // Ticks the set and its active animation; the ticks until `name` is
    // active (`limit` when it never is).
    int TicksUntil(CAINPCAnimationSystem& system, const char* name, int limit)
    {
        // Returning limit means either that the animation became active on the last tick or that
        // it never did, so tests that expect "never" pick a limit well past the expected pause.
        for (int ticks = 1; ticks <= limit; ++ticks) {
            Tick(system);
            if (system.GetActiveAnimationName() == hashstring(name)) {
                return ticks;
            }
        }
        return limit;
    }
    static void Tick(CAINPCAnimationSystem& system)
    {
        system.Tick();
        if (CAICharacterAnimation* animation = system.GetActiveAnimation()) {
            // The set only switches animations; ticking the active one advances its frames, and
            // without this call a special would never end.
            animation->Tick();
        }
    }
    static void SetMovie(bool on) { CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", on); }

    CEntity     m_npc;
    CLogCapture m_log;
};

TEST_F(NPCAnimationTest, ParametersReadSecondsNamesAndSwapABackwardRange)
{
    const struct
    {
        const char* specials;
        size_t      count;
        const char* min;
        const char* max;
        int         minTicks, maxTicks;
    } cases[] = {
        {"Yawn,Stretch", 2, "1", "2.5", 60, 150},
        {"Yawn;Stretch,", 3, "2", "1", 60, 120},   // trailing separator: an empty name
        {"", 0, "0.01", "0.02", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.specials);
        enXml element("AI");
        element.SetStringSubParameter("sIdleSpecialAnimations", c.specials);
        element.SetStringSubParameter("fIdleSpecialWaitTimeMin", c.min);
        element.SetStringSubParameter("fIdleSpecialWaitTimeMax", c.max);
        const CAINPCAnimationSystem system(element);
        EXPECT_EQ(system.GetIdleSpecialAnimations().size(), c.count);
        EXPECT_EQ(system.GetIdleSpecialWaitTimeMin(), c.minTicks);
        EXPECT_EQ(system.GetIdleSpecialWaitTimeMax(), c.maxTicks);
        // The pause counter starts somewhere between min and max.
        EXPECT_GE(system.GetTickCounter(), c.minTicks);
        EXPECT_LE(system.GetTickCounter(), c.maxTicks);
    }
    const CAINPCAnimationSystem defaults{enXml("AI")};
    // With no parameters, both bounds are 10 ticks.
    EXPECT_EQ(defaults.GetIdleSpecialWaitTimeMin(), 10);
    EXPECT_EQ(defaults.GetIdleSpecialWaitTimeMax(), 10);
}

TEST_F(NPCAnimationTest, ASpecialStartsExactly180TicksAfterTheLastSwitchAndReturnsToIdle)
{
    CAINPCAnimationSystem& system = Make("Yawn");
    // 180 ticks is three seconds at 60 ticks a second, counted from the switch to Idle in Make.
    EXPECT_EQ(TicksUntil(system, "Yawn", 400), 180);
    EXPECT_EQ(TicksUntil(system, "Idle", 400), 8) << "its eight frames once, then Idle";
    EXPECT_EQ(TicksUntil(system, "Yawn", 400), 180);
}

TEST_F(NPCAnimationTest, OnlyFacingTheViewerAndTurningRestartsThePause)
{
    CAINPCAnimationSystem& system = Make("Yawn");
    system.SetDirection(CD_Left);
    // Facing left, no special starts within 500 ticks, well past the 180-tick pause.
    EXPECT_EQ(TicksUntil(system, "Yawn", 500), 500);
    for (int i = 0; i < 100; ++i) {
        Tick(system);
    }
    system.SetDirection(CD_Down);
    // Turning back to face the viewer restarts the pause at the full 180, since min equals max,
    // with the 100 ticks spent facing left not counted.
    EXPECT_EQ(system.GetTickCounter(), 180);
    EXPECT_EQ(TicksUntil(system, "Yawn", 400), 180);
}

TEST_F(NPCAnimationTest, AMovieEndsASpecialAndHoldsTheNext)
{
    CAINPCAnimationSystem& system = Make("Yawn");
    EXPECT_EQ(TicksUntil(system, "Yawn", 400), 180);
    SetMovie(true);
    // One tick in a movie returns the running special to Idle, without waiting for its eight
    // frames.
    Tick(system);
    EXPECT_EQ(system.GetActiveAnimationName(), hashstring("Idle"));
    EXPECT_EQ(TicksUntil(system, "Yawn", 500), 500);
}

TEST_F(NPCAnimationTest, AMissingSpecialIsForgottenOnTheNextTick)
{
    CAINPCAnimationSystem& system = Make("Sleep");
    // The missing special is tried by tick 181, and the attempt is logged.
    EXPECT_EQ(TicksUntil(system, "Sleep", 181), 181);
    EXPECT_TRUE(m_log.Contains("Cannot switch to missing animation Sleep"));
    Tick(system);
    // On the next tick the name is dropped from the set, so the set does not try it again.
    EXPECT_TRUE(system.GetIdleSpecialAnimationSet().empty());
    EXPECT_EQ(system.GetActiveAnimationName(), hashstring("Idle"));
}

TEST_F(NPCAnimationTest, TheActionAnimationWaitsForTheHeroToBeFarOutsideAMovie)
{
    CAINPCAnimationSystem& system = Make("Yawn");
    CEntity                heroEntity;
    auto*                  hero = new CAIPlayerCharacter(enXml("AI"));
    heroEntity.AppendSuffixAI(hero);
    // The inhabitant's entity was never moved, so it stands at the origin, and the distance is the
    // length of this vector.
    hero->SetGroundPosition(CVector2(500.0f, 0.0f));   // 500 from the inhabitant at the origin

    system.SetActionAnimation(hashstring("Sweep"));
    for (int i = 0; i < 300; ++i) {
        Tick(system);
    }
    // 300 ticks is past the 180-tick pause, so a pending action also holds back the idle specials.
    EXPECT_EQ(system.GetActiveAnimationName(), hashstring("Idle")) << "no specials either";
    // 601 from the origin is far enough, so the action starts on the next tick; 500 was not.
    hero->SetGroundPosition(CVector2(0.0f, 601.0f));
    Tick(system);
    EXPECT_EQ(system.GetActiveAnimationName(), hashstring("Sweep"));

    // An empty hashstring cancels the action and returns to Idle at once, without a tick.
    system.SetActionAnimation(hashstring());
    EXPECT_EQ(system.GetActiveAnimationName(), hashstring("Idle"));
    SetMovie(true);
    system.SetActionAnimation(hashstring("Stretch"));
    EXPECT_EQ(system.GetActiveAnimationName(), hashstring("Stretch")) << "at once in a movie";
}

TEST_F(NPCAnimationTest, TheSavedStateRoundTrips)
{
    CAINPCAnimationSystem& system = Make("Yawn,Stretch", "1", "2");
    system.SetActionAnimation(hashstring("Sweep"));
    for (int i = 0; i < 7; ++i) {
        Tick(system);
    }
    enXml saved("AI");
    ASSERT_TRUE(system.SaveState(saved));
    std::string names;
    // The names are written back joined with ',', whatever separator they were read with.
    saved.GetStringSubParameter("sIdleSpecialAnimations", names);
    EXPECT_EQ(names, "Yawn,Stretch");

    CEntity               other;
    // Built from an entity with no element, so every value checked below comes only from
    // LoadState.
    CAINPCAnimationSystem restored(other);
    ASSERT_TRUE(restored.LoadState(saved));
    EXPECT_EQ(restored.GetIdleSpecialAnimations(), system.GetIdleSpecialAnimations());
    EXPECT_EQ(restored.GetIdleSpecialWaitTimeMin(), 60);
    EXPECT_EQ(restored.GetIdleSpecialWaitTimeMax(), 120);
    EXPECT_EQ(restored.GetIdleSpecialWaitTime(), system.GetIdleSpecialWaitTime());
    EXPECT_EQ(restored.GetActionAnimationSet(), hashstring("Sweep"));
    EXPECT_EQ(restored.GetTickCounter(), system.GetTickCounter());

    // Blanks before a name are skipped; a piece of blanks ends the list.
    enXml loose("AI");
    loose.SetStringSubParameter("sIdleSpecialAnimations", ",, Yawn;Stretch ,  ,Sweep");
    CAINPCAnimationSystem read(other);
    // Unlike the constructor, which keeps an empty name after a trailing ',', this read skips the
    // leading empty pieces and drops the blank after "Stretch".
    read.LoadState(loose);
    EXPECT_EQ(read.GetIdleSpecialAnimations(), (std::vector<hashstring>{hashstring("Yawn"), hashstring("Stretch")}));
}

}  // namespace
