// Blinks, five-stage fades and fades that follow a broker flag, as the alpha
// they write tick by tick.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/AppTimer.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/components/CAIAlphaComponents.h"
#include "engine/entity/CEntity.h"
#include "engine/model/CModel.h"
#include "engine/platform/core/CPlatformClock.h"
#include "engine/xml/enXml.h"
#include "tests/engine/components/ComponentKeys.h"
#include "tests/support/CLogCapture.h"

namespace
{
// Every test shares one virtual clock in microseconds: the application timer
// takes its unit from the first clock it reads.
class AlphaComponents : public ::testing::Test
{
protected:
    // The virtual time in microseconds. It starts at 5,000,000, and only Advance moves it.
    static int64_t s_iNowUs;
    CEntity        m_owner;

    void SetUp() override
    {
        // The clock reads s_iNowUs, at 1,000,000 units per second.
        CPlatformClock::SetTestSource([] { return s_iNowUs; }, 1000000);
        m_owner.SetModel(new CModel());
        // Two updates before each test, so that a message left over from earlier work is not
        // current when the test begins.
        CMessagesBroker::Instance().Update();
        CMessagesBroker::Instance().Update();
    }
    void TearDown() override
    {
        // Removes the "Test" branch from the shared broker so that flags do not carry over between
        // tests. When the branch is absent, FindNode returns null and the delete does nothing.
        delete CBroker::Instance().FindNode("Test", false);
        // Pending messages are drained one per update, then one more update empties the current
        // list.
        while (CMessagesBroker::Instance().GetPendingCount() != 0) {
            CMessagesBroker::Instance().Update();
        }
        CMessagesBroker::Instance().Update();
        CPlatformClock::Reset();
    }
    // Rounds to the nearest microsecond: 0.02 s adds 20,000.
    static void Advance(double seconds) { s_iNowUs += static_cast<int64_t>(seconds * 1e6 + 0.5); }

    template <class T>
    T* Attach(const enXml& element, CEntity& owner)
    {
        T* component = new T(element);
        owner.AppendPrefixAI(component);
        return component;
    }
    // The alphas written on `count` ticks.
    std::vector<int> Run(C_AI& component, int count, const CEntity* watched = nullptr)
    {
        watched = watched ? watched : &m_owner;
        std::vector<int> alphas;
        for (int i = 0; i < count; ++i) {
            component.Tick();
            alphas.push_back(static_cast<int>(watched->GetAlpha()));
        }
        return alphas;
    }
    static std::vector<int> Ramp(int from, int to)
    {
        std::vector<int> values;
        // Both ends are included, in either direction: Ramp(254, 250) gives 254, 253, 252, 251,
        // 250.
        for (int v = from; from <= to ? v <= to : v >= to; v += from <= to ? 1 : -1) {
            values.push_back(v);
        }
        return values;
    }
    static std::vector<int> Join(std::initializer_list<std::vector<int>> parts)
    {
        std::vector<int> all;
        for (const auto& p : parts) {
            all.insert(all.end(), p.begin(), p.end());
        }
        return all;
    }
};
int64_t AlphaComponents::s_iNowUs = 5000000;

TEST_F(AlphaComponents, BlinkDefaultsPingPongForEver)
{
    auto* blink = Attach<CAIBlinkAlpha>(*Keys({}), m_owner);
    // By default the blink falls one step per tick from 255 to 0, holds 0 for a tick, rises to
    // 255, holds 255, and falls again: 255 + 1 + 255 + 1 + 5 values.
    const std::vector<int> expected = Join({Ramp(254, 0), {0}, Ramp(1, 255), {255}, Ramp(254, 250)});
    EXPECT_EQ(Run(*blink, static_cast<int>(expected.size())), expected);
    EXPECT_FALSE(blink->IsFinished());
}

TEST_F(AlphaComponents, BlinkSawTooth)
{
    auto* blink = Attach<CAIBlinkAlpha>(*Keys({{"bPingPong", "false"}}), m_owner);
    // Without ping-pong the blink jumps from 0 back to 255, with no held tick.
    const std::vector<int> expected = Join({Ramp(254, 0), Ramp(255, 250)});
    EXPECT_EQ(Run(*blink, static_cast<int>(expected.size())), expected);
}

TEST_F(AlphaComponents, ALoopLimitEndsTheBlinkAndPostsItsMessagesOnce)
{
    auto element = Keys({{"iLimitNumLoops", "2"}, {"bKillOnFinish", "true"}});
    element->AddChild("sFinishMessage")->SetStringValue("MusicStop()");
    element->AddChild("sFinishMessage")->SetStringValue("TextMessage(done)");
    auto* blink = Attach<CAIBlinkAlpha>(*element, m_owner);
    // Two loops, down then up, after which the alpha stays at 255.
    const std::vector<int> expected = Join({Ramp(254, 0), {0}, Ramp(1, 255), {255, 255, 255}});
    EXPECT_EQ(Run(*blink, static_cast<int>(expected.size())), expected);
    EXPECT_TRUE(blink->IsFinished());
    EXPECT_TRUE(m_owner.IsKilled());
    EXPECT_EQ(blink->GetNumLoopsDone(), 2);

    CMessagesBroker& board = CMessagesBroker::Instance();
    // The finish messages are posted once and not again on the later held ticks.
    ASSERT_EQ(board.GetPendingCount(), 2u);
    board.Update();
    // The finish messages are addressed to the owner's ID.
    EXPECT_TRUE(board.HasMessageFor(MSG_MUSIC_STOP, m_owner.GetID(), true));
    board.Update();
    std::string argument;
    EXPECT_TRUE(board.GetMessage(MSG_TEXT_MESSAGE, argument, true));
    EXPECT_EQ(argument, "done");
    EXPECT_EQ(board.GetPendingCount(), 0u);
}

TEST_F(AlphaComponents, WithoutLoopingTheFirstBoundEndsIt)
{
    auto* blink = Attach<CAIBlinkAlpha>(*Keys({{"bLooped", "false"}, {"iLimitNumLoops", "5"}}), m_owner);
    // With bLooped false the first bound ends the blink despite iLimitNumLoops 5, and without
    // bKillOnFinish the owner is not killed.
    Run(*blink, 255);
    EXPECT_FALSE(blink->IsFinished());
    EXPECT_EQ(Run(*blink, 3), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(blink->IsFinished());
    EXPECT_FLOAT_EQ(blink->GetCurrentAlpha(), -1.0f);   // left beyond the bound
    EXPECT_FALSE(m_owner.IsKilled());

    blink->Reset();
    // Reset restarts from the start alpha.
    EXPECT_EQ(Run(*blink, 2), (std::vector<int>{254, 253}));
}

TEST_F(AlphaComponents, AnInitialWaitHoldsTheStartFor30Ticks)
{
    auto* blink = Attach<CAIBlinkAlpha>(*Keys({{"fInitialWaitTime", "0.5"}, {"fSpeed", "-120"}}), m_owner);
    // A 0.5 s wait at 60 ticks per second holds 255 for 30 ticks. fSpeed -120 then moves the alpha
    // 2 per tick (120 / 60): 253, 251.
    EXPECT_EQ(Run(*blink, 32), Join({std::vector<int>(30, 255), {253, 251}}));
}

TEST_F(AlphaComponents, TheGateHoldsTheStartAlphaAndTheBlinkResumes)
{
    auto* blink = Attach<CAIBlinkAlpha>(*Keys({{"sBrokerValue", "Test\\bBlink"}, {"fStartAlpha", "200"}}), m_owner);
    // With the gate closed, the start alpha is written on every tick.
    EXPECT_EQ(Run(*blink, 2), (std::vector<int>{200, 200}));   // absent reads as false
    CBroker::Instance().SetBoolSubParameter("Test\\bBlink", true);
    EXPECT_EQ(Run(*blink, 2), (std::vector<int>{199, 198}));
    CBroker::Instance().SetBoolSubParameter("Test\\bBlink", false);
    EXPECT_EQ(Run(*blink, 1), (std::vector<int>{200}));
    CBroker::Instance().SetBoolSubParameter("Test\\bBlink", true);
    // The blink resumes from its own value, 197 after 199 and 198; the closed gate only changed
    // what was written.
    EXPECT_EQ(Run(*blink, 1), (std::vector<int>{197}));
}

TEST_F(AlphaComponents, TargetsAndMultiplying)
{
    // No parent: the owner itself.
    auto* blink = Attach<CAIBlinkAlpha>(*Keys({{"bApplyToParent", "true"}}), m_owner);
    EXPECT_EQ(Run(*blink, 1), (std::vector<int>{254}));

    // A parent with a child: the parent and its whole subtree.
    CEntity* child = new CEntity();
    child->SetModel(new CModel());
    m_owner.AddChild(child);
    CEntity* grandChild = new CEntity();
    grandChild->SetModel(new CModel());
    child->AddChild(grandChild);
    auto* up = Attach<CAIBlinkAlpha>(
        *Keys({{"bApplyToParent", "true"}, {"bApplyToSubentities", "true"}, {"fStartAlpha", "100"}}), *child);
    // The child's component writes to its parent, m_owner, and down through the grandchild: 100 -
    // 1 = 99.
    up->Tick();
    EXPECT_EQ(m_owner.GetAlpha(), 99u);
    EXPECT_EQ(grandChild->GetAlpha(), 99u);

    // Multiplying compounds when nothing writes the alpha afresh.
    CEntity lone;
    lone.SetModel(new CModel());
    lone.SetAlphaFactor(200, false);
    auto* scale = Attach<CAIBlinkAlpha>(*Keys({{"bMultiplyAlpha", "true"}, {"fStartAlpha", "128"}, {"fSpeed", "0"}}),
                                        lone);
    // Each tick scales the existing alpha by 128 / 255: 200 becomes about 100.4, written as 100,
    // and 100 becomes about 50.2, written as 50.
    EXPECT_EQ(Run(*scale, 2, &lone), (std::vector<int>{100, 50}));
}

TEST_F(AlphaComponents, ASavedBlinkGoesOnAndDropsLinkMessages)
{
    auto element = Keys({{"fInitialWaitTime", "1"}});
    element->AddChild("sFinishMessage")->SetStringValue("OpenWebLink(https://example.org/)");
    auto* blink = Attach<CAIBlinkAlpha>(*element, m_owner);
    // A link message from the entity file is kept when built from the element.
    EXPECT_EQ(blink->GetFinishMessages().size(), 1u);   // the entity file's own stay
    // 70 ticks: the 60-tick wait (1 s), then 10 ticks of blinking.
    Run(*blink, 70);

    enXml saved("AI");
    ASSERT_TRUE(blink->SaveState(saved));
    saved.AddChild("sFinishMessage")->SetStringValue("OpenLocalLink(readme.txt)");
    saved.AddChild("sFinishMessage")->SetStringValue("OpenHighScoreLink()");
    saved.AddChild("sFinishMessage")->SetStringValue("MusicStop()");
    // Computed by the original component after the save, for comparison with the restored one.
    const std::vector<int> expected = Run(*blink, 5);

    CLogCapture log;
    CEntity restored;
    restored.SetModel(new CModel());
    // Built from the entity alone; LoadState supplies the state.
    auto* again = new CAIBlinkAlpha(restored);
    restored.AppendPrefixAI(again);
    ASSERT_TRUE(again->LoadState(saved));
    EXPECT_EQ(Run(*again, 5, &restored), expected);
    ASSERT_EQ(again->GetFinishMessages().size(), 1u);
    EXPECT_EQ(again->GetFinishMessages()[0].iID, MSG_MUSIC_STOP);
    // Three messages are dropped: the file's OpenWebLink written by SaveState, OpenLocalLink and
    // OpenHighScoreLink. One line is logged for each.
    EXPECT_EQ(log.Count("would open a link; it is dropped"), 3);
    EXPECT_TRUE(log.Contains("\"OpenWebLink(https://example.org/)\""));

    // The wait is restored in ticks, so a reset waits as long again.
    again->Reset();
    // After Reset the restored blink waits the full 60 ticks at 255 again.
    EXPECT_EQ(Run(*again, 61, &restored), Join({std::vector<int>(60, 255), {254}}));
}

TEST_F(AlphaComponents, FadeByAlphaStages)
{
    // fTime1 1 s holds alpha1 (0) for 60 ticks. fTime12 0.5 s then ramps to 255 over 30 ticks at
    // 255 / 30 = 8.5 per tick, truncated: 8, 17 and so on.
    auto* fade = Attach<CAIFadeByAlpha>(
        *Keys({{"fTime1", "1"}, {"fTime12", "0.5"}, {"fAlpha1", "0"}, {"fAlpha2", "255"}}), m_owner);
    std::vector<int> expected(60, 0);
    for (int i = 0; i < 30; ++i) {
        expected.push_back(static_cast<int>(8.5f * static_cast<float>(i)));
    }
    expected.insert(expected.end(), {255, 255, 255});
    EXPECT_EQ(Run(*fade, static_cast<int>(expected.size())), expected);
    EXPECT_EQ(expected[61], 8);
    EXPECT_EQ(expected[62], 17);

    // The defaults write 255 on every tick.
    m_owner.SetAlphaFactor(3, false);
    // The defaults overwrite the 3 with 255 on every tick.
    auto* plain = Attach<CAIFadeByAlpha>(*Keys({}), m_owner);
    EXPECT_EQ(Run(*plain, 7), std::vector<int>(7, 255));
}

TEST_F(AlphaComponents, AFinishedFadeFallsSilentAndAResetReplaysIt)
{
    auto* fade = Attach<CAIFadeByAlpha>(*Keys({{"bLooped", "false"}, {"fAlpha1", "10"}, {"fAlpha2", "20"},
                                              {"fAlpha3", "30"}, {"bKillOnFinish", "true"}}),
                                        m_owner);
    // The five ticks pass through alpha1, alpha2 and alpha3, and then the fade is finished and its
    // owner killed.
    EXPECT_EQ(Run(*fade, 5), (std::vector<int>{10, 20, 20, 30, 30}));
    EXPECT_TRUE(fade->IsFinished());
    EXPECT_TRUE(m_owner.IsKilled());
    m_owner.SetAlphaFactor(99, false);
    // A finished fade writes nothing, so the 99 set by hand stays.
    EXPECT_EQ(Run(*fade, 2), (std::vector<int>{99, 99}));
    fade->Reset();
    // Reset replays the same sequence from the start.
    EXPECT_EQ(Run(*fade, 4), (std::vector<int>{10, 20, 20, 30}));
    m_owner.SetAlphaFactor(99, false);
    EXPECT_EQ(Run(*fade, 2), (std::vector<int>{99, 99}));
}

TEST_F(AlphaComponents, AFadeCountsRealTimeInWholeTicks)
{
    auto* fade = Attach<CAIFadeByAlpha>(*Keys({{"bRealTime", "true"}, {"fTime1", "10"}}), m_owner);
    fade->Tick();   // the first tick always counts one
    EXPECT_EQ(fade->GetNumTicks(), 1);
    Advance(1.0 / 60.0 + 0.05);
    fade->Tick();
    // 4/60 s has passed; the count goes from 1 to 4.
    EXPECT_EQ(fade->GetNumTicks(), 4);
    Advance(0.02);
    fade->Tick();
    EXPECT_EQ(fade->GetNumTicks(), 5);   // 1.2 ticks: one, and a fifth of a tick carried
    Advance(0.006);
    fade->Tick();
    EXPECT_EQ(fade->GetNumTicks(), 6);   // 0.36 tick alone would count none
    // No time passed, so no tick is counted.
    Advance(0.0);
    fade->Tick();
    EXPECT_EQ(fade->GetNumTicks(), 6);
}

TEST_F(AlphaComponents, AFadeWaitsWhileItsOwnerIsHidden)
{
    // While the owner is hidden the fade stays at stage 0 and writes nothing, leaving the 7.
    auto* fade = Attach<CAIFadeByAlpha>(*Keys({{"fAlpha1", "40"}, {"bFadeOnlyOnVisible", "true"}}), m_owner);
    m_owner.SetVisible(false);
    m_owner.UpdateGlobalVisibility();
    m_owner.SetAlphaFactor(7, false);
    EXPECT_EQ(Run(*fade, 3), (std::vector<int>{7, 7, 7}));
    EXPECT_EQ(fade->GetStage(), 0);
}

TEST_F(AlphaComponents, FadeOnBoolFollowsTheFlag)
{
    // fTime 0.5 gives 30 ticks from 255 to 0 at 8.5 per tick: the first is 246.5, written as 246,
    // and the last is 0.
    auto* fade = Attach<CAIFadeOnBool>(*Keys({{"sBrokerValue", "Test\\bFade"}, {"fTime", "0.5"}}), m_owner);
    std::vector<int> expected;
    for (int i = 1; i <= 30; ++i) {
        expected.push_back(static_cast<int>(255.0f - 8.5f * static_cast<float>(i)));
    }
    const std::vector<int> written = Run(*fade, 30);   // absent: bDefaultValue, false
    EXPECT_EQ(written.front(), 246);
    EXPECT_EQ(written.back(), 0);
    EXPECT_EQ(written.size(), expected.size());
    m_owner.SetAlphaFactor(77, false);
    // Once the alpha has arrived nothing is written, so the 77 stays.
    EXPECT_EQ(Run(*fade, 2), (std::vector<int>{77, 77}));   // arrived: nothing written

    CBroker::Instance().SetBoolSubParameter("Test\\bFade", true);
    // The flag turns true and the fade climbs from 0 at the same rate: 8.5 and 17, written as 8
    // and 17.
    EXPECT_EQ(Run(*fade, 2), (std::vector<int>{8, 17}));
}

TEST_F(AlphaComponents, FadeOnBoolWithNoTimeTakesTwoTicks)
{
    CBroker::Instance().SetBoolSubParameter("Test\\bFade", true);
    auto* fade = Attach<CAIFadeOnBool>(
        *Keys({{"sBrokerValue", "Test\\bFade"}, {"fTime", "0"}, {"fInitialAlpha", "0"}}), m_owner);
    EXPECT_EQ(Run(*fade, 3), (std::vector<int>{254, 255, 255}));
    EXPECT_FLOAT_EQ(fade->GetCurrentAlpha(), 255.0f);
}

TEST_F(AlphaComponents, FadeOnBoolHidesOnArrivalAndShowsOnTheChange)
{
    CBroker::Instance().SetBoolSubParameter("Test\\bFade", false);
    auto* fade = Attach<CAIFadeOnBool>(
        *Keys({{"sBrokerValue", "Test\\bFade"}, {"fTime", "0.1"}, {"bHideOnFalse", "true"}}), m_owner);
    // fTime 0.1 is six ticks. After five the owner is still visible; the sixth reaches 0 and hides
    // it.
    Run(*fade, 5);
    EXPECT_TRUE(m_owner.IsVisible());
    Run(*fade, 1);
    EXPECT_FALSE(m_owner.IsVisible());
    EXPECT_FALSE(m_owner.IsVisibleGlobal());
    EXPECT_EQ(m_owner.GetAlpha(), 0u);

    CBroker::Instance().SetBoolSubParameter("Test\\bFade", true);
    // The change shows the owner again and starts the climb: 255 / 6 = 42.5, written as 42.
    EXPECT_EQ(Run(*fade, 1), (std::vector<int>{42}));
    EXPECT_TRUE(m_owner.IsVisibleGlobal());
}

TEST_F(AlphaComponents, ASavedFadeOnBoolKeepsItsSpeeds)
{
    auto* fade = Attach<CAIFadeOnBool>(
        *Keys({{"sBrokerValue", "Test\\bFade"}, {"fTimeTrueFalse", "0.5"}, {"fTimeFalseTrue", "2"}}), m_owner);
    Run(*fade, 4);
    enXml saved("AI");
    ASSERT_TRUE(fade->SaveState(saved));
    CEntity restored;
    restored.SetModel(new CModel());
    auto* again = new CAIFadeOnBool(restored);
    restored.AppendPrefixAI(again);
    ASSERT_TRUE(again->LoadState(saved));
    // The restored fade matches the original tick for tick, before and after the flag flips, so
    // both speeds survive saving.
    EXPECT_EQ(Run(*again, 3, &restored), Run(*fade, 3));
    CBroker::Instance().SetBoolSubParameter("Test\\bFade", true);
    EXPECT_EQ(Run(*again, 3, &restored), Run(*fade, 3));
}
}
