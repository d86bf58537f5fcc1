// Sound events from a list, a stream with a fade-in and a stream that follows
// a broker flag, on the silent output's virtual clock.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/CRandom.h"
#include "engine/broker/CBroker.h"
#include "engine/components/CAISoundComponents.h"
#include "engine/entity/CEntity.h"
#include "engine/xml/enXml.h"
#include "tests/engine/components/ComponentKeys.h"
#include "tests/engine/sound/SoundTestWorld.h"

namespace
{
// Events "a", "b" and "c" play the 10-second tone and "short" plays the 0.1-second one. Streams
// open files by name, such as hum.wav.
class SoundComponents : public SoundTestWorld
{
protected:
    // The owner is held by unique_ptr so TearDown can destroy it, with its components, before the
    // sound world is torn down.
    std::unique_ptr<CEntity> m_owner = std::make_unique<CEntity>();

    void SetUp() override
    {
        SoundTestWorld::SetUp();
        UseEvents({Event("a", "long.wav"), Event("b", "long.wav"), Event("c", "long.wav"),
                   Event("short", "short.wav")});
        WriteTone("Sound/long.wav", 10.0);
        WriteTone("Sound/short.wav", 0.1);
        WriteTone("Sound/hum.wav", 1.0);
        Manager();
    }
    void TearDown() override
    {
        m_owner.reset();
        // The "Test" node is removed after the owner, so broker flags do not carry into the next
        // test.
        delete CBroker::Instance().FindNode("Test", false);
        SoundTestWorld::TearDown();
    }
    template <class T>
    T* Attach(const enXml& element)
    {
        T* component = new T(element);
        m_owner->AppendPrefixAI(component);
        return component;
    }
    // One game tick: the component, then the clock and the music manager.
    void Step(C_AI& component)
    {
        component.Tick();
        Tick();
    }
    // Counts the current playbacks of a registered event. FindEvent is dereferenced without a null
    // check, so only the names registered in SetUp may be passed.
    size_t Playing(const char* event) { return Manager().FindEvent(event)->GetPlaybackCount(); }
    // Reads the output volume of the stream's handle from the silent output.
    float  StreamVolume(const CSoundChannel& stream) { return Volume(stream.GetHandle()); }
};

TEST_F(SoundComponents, NameListsSplitAtEverySeparator)
{
    const struct
    {
        const char*              text;
        std::vector<std::string> names;
    } cases[] = {
        {"a;b;", {"a", "b", ""}},
        {"", {}},
        {"a,,b", {"a", "", "b"}},
        {";", {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CAIPlaySound sound(*Keys({{"sSoundsNames", c.text}}));
        EXPECT_EQ(sound.GetSoundNames(), c.names);
    }
}

TEST_F(SoundComponents, ADelayInTicksBetweenTwoSounds)
{
    // With iDelay 30, "a" plays on tick 1 and "b" on tick 31. On the next tick the list is done
    // and bDieOnFinish kills the owner. "a" has played only once.
    auto* sound = Attach<CAIPlaySound>(*Keys({{"sSoundsNames", "a,b"}, {"iDelay", "30"}, {"bDieOnFinish", "true"}}));
    Step(*sound);
    EXPECT_EQ(Playing("a"), 1u);
    EXPECT_EQ(Playing("b"), 0u);
    for (int tick = 2; tick <= 30; ++tick) {
        Step(*sound);
    }
    EXPECT_EQ(Playing("b"), 0u);
    Step(*sound);   // tick 31: 30 ticks after the first
    EXPECT_EQ(Playing("b"), 1u);
    EXPECT_FALSE(m_owner->IsKilled());
    Step(*sound);
    EXPECT_TRUE(m_owner->IsKilled());
    EXPECT_EQ(Playing("a"), 1u);
    EXPECT_EQ(sound->GetNumSoundsPlayed(), 2);
}

TEST_F(SoundComponents, ADrawOf32767PicksTheFirstName)
{
    // Seeds are tried until the first draw is 32767. Reseeding then makes that draw the
    // component's own, and with three names it must pick "a".
    uint32_t seed = 0;
    for (;; ++seed) {
        CRandom::Seed(seed);
        if (CRandom::Next() == 32767) {
            break;
        }
    }
    CRandom::Seed(seed);
    auto* sound = Attach<CAIPlaySound>(*Keys({{"sSoundsNames", "a,b,c"}, {"iDelay", "5"}, {"bRandomChoice", "true"}}));
    Step(*sound);
    EXPECT_EQ(Playing("a"), 1u);
    EXPECT_EQ(Playing("b") + Playing("c"), 0u);
}

TEST_F(SoundComponents, WaitingStartsTheNextSoundAfterTheDelay)
{
    auto* sound = Attach<CAIPlaySound>(
        *Keys({{"sSoundsNames", "short,a"}, {"iDelay", "10"}, {"bWaitForPrevFinish", "true"}}));
    Step(*sound);
    ASSERT_EQ(Playing("short"), 1u);
    int seenEnded = 0;
    int startedA = 0;
    for (int tick = 2; tick < 60 && startedA == 0; ++tick) {
        if (seenEnded == 0 && Playing("short") == 0) {
            seenEnded = tick;   // the component sees it inactive on this tick
        }
        Step(*sound);
        if (Playing("a") != 0) {
            startedA = tick;
        }
    }
    ASSERT_GT(seenEnded, 2);
    EXPECT_EQ(startedA, seenEnded + 10);
}

TEST_F(SoundComponents, AMissingEventIsDroppedAndTheNextFollowsTheDelay)
{
    auto* sound = Attach<CAIPlaySound>(
        *Keys({{"sSoundsNames", "zzz,a"}, {"iDelay", "10"}, {"bWaitForPrevFinish", "true"}}));
    // The missing event "zzz" is logged and dropped on tick 1. "a" is still silent after tick 11.
    Step(*sound);
    EXPECT_TRUE(m_log.Contains("CMusicManager::PlaySoundByName: Failed to find event by name \"zzz\""));
    for (int tick = 2; tick <= 11; ++tick) {
        Step(*sound);
    }
    EXPECT_EQ(Playing("a"), 0u);
    Step(*sound);   // tick 12: ten ticks after the tick that dropped it
    EXPECT_EQ(Playing("a"), 1u);
}

TEST_F(SoundComponents, NoDelayPlaysTheWholeListAtOnce)
{
    // With no iDelay, both names play on the first tick, and the second tick does not replay them.
    // With bLoop the single name plays again on each tick, giving 2 playbacks.
    auto* once = Attach<CAIPlaySound>(*Keys({{"sSoundsNames", "a;b"}}));
    Step(*once);
    Step(*once);
    EXPECT_EQ(Playing("a"), 1u);
    EXPECT_EQ(Playing("b"), 1u);

    auto* looped = Attach<CAIPlaySound>(*Keys({{"sSoundsNames", "c"}, {"bLoop", "true"}}));
    Step(*looped);
    Step(*looped);
    EXPECT_EQ(Playing("c"), 2u);

    // Without names nothing plays, looped or not, waiting or not.
    const tComponentKeys empty[] = {
        {{"bLoop", "true"}, {"iDelay", "3"}},
        {{"bLoop", "true"}, {"bWaitForPrevFinish", "true"}},
        {{"bLoop", "true"}, {"bRandomChoice", "true"}, {"iDelay", "1"}},
        {{"bDieOnFinish", "true"}},
    };
    // Of all the components attached here, only the last empty one has bDieOnFinish. The owner is
    // expected to be killed by the end.
    for (const auto& keys : empty) {
        auto* silent = Attach<CAIPlaySound>(*Keys(keys));
        for (int i = 0; i < 8; ++i) {
            Step(*silent);
        }
        EXPECT_EQ(silent->GetNumSoundsPlayed(), 0);
    }
    EXPECT_TRUE(m_owner->IsKilled());
}

TEST_F(SoundComponents, ASavedListGoesOnAfterItsCount)
{
    // With iDelay 2, "a" plays on step 1 and "b" on step 3, so four steps make the count 2. The
    // names are saved joined by ';'.
    auto* sound = Attach<CAIPlaySound>(*Keys({{"sSoundsNames", "a,b,c"}, {"iDelay", "2"}}));
    for (int i = 0; i < 4; ++i) {
        Step(*sound);
    }
    enXml saved("AI");
    ASSERT_TRUE(sound->SaveState(saved));
    std::string names;
    EXPECT_TRUE(saved.GetStringSubParameter("sSoundsNames", names));
    EXPECT_EQ(names, "a;b;c");

    CEntity restored;
    auto* again = new CAIPlaySound(restored);
    restored.AppendPrefixAI(again);
    // The restored component keeps the count and does not replay: "c" is still silent, and starts
    // on its second step.
    ASSERT_TRUE(again->LoadState(saved));
    EXPECT_EQ(again->GetNumSoundsPlayed(), 2);
    EXPECT_EQ(Playing("c"), 0u);
    Step(*again);
    Step(*again);
    EXPECT_EQ(Playing("c"), 1u);
}

TEST_F(SoundComponents, AStreamFadesInToItsScaledVolume)
{
    m_options.iSoundVolume = 50;
    // The target volume is option × iVolume: 0.5 × 0.8 = 0.4. The fade time is stored as the size
    // of the seconds times 100000, so 0.0016 gives 160 and -1.5 gives 150000. Across the fade the
    // volume never goes past 0.4, and it ends there.
    auto* stream = Attach<CAIPlayStreamSound>(
        *Keys({{"sFileName", "hum.wav"}, {"iVolume", "80"}, {"fVolumeFadeInTime", "0.0016"}, {"bLoop", "true"}}));
    EXPECT_EQ(stream->GetFadeInTime(), 160);
    Step(*stream);
    ASSERT_TRUE(stream->GetStream().IsValid());
    float highest = 0.0f;
    for (int i = 0; i < 12; ++i) {
        highest = std::max(highest, StreamVolume(stream->GetStream()));
        Step(*stream);
    }
    EXPECT_LE(highest, 0.4f + 1e-4f);   // never past the target
    EXPECT_NEAR(StreamVolume(stream->GetStream()), 0.4f, 1e-4f);

    // Once the slide is over the options show at once.
    m_options.iSoundVolume = 100;
    Step(*stream);
    EXPECT_NEAR(StreamVolume(stream->GetStream()), 0.8f, 1e-4f);
    m_options.bMute = true;
    Step(*stream);
    EXPECT_EQ(StreamVolume(stream->GetStream()), 0.0f);

    CAIPlayStreamSound long_fade(*Keys({{"fVolumeFadeInTime", "-1.5"}}));
    EXPECT_EQ(long_fade.GetFadeInTime(), 150000);
}

TEST_F(SoundComponents, AStreamThatEndsOrNeverOpensKillsOnlyWhenAsked)
{
    // A file that fails to open is logged, but the owner is not killed because this component has
    // no bDieOnFinish.
    auto* lost = Attach<CAIPlayStreamSound>(*Keys({{"sFileName", "none.wav"}}));
    Step(*lost);
    EXPECT_TRUE(m_log.Contains("Failed to load Sound Stream from file"));
    EXPECT_FALSE(m_owner->IsKilled());

    // The 0.1-second file lasts about 6 ticks, so ten more steps outlast it. With bDieOnFinish the
    // owner is then killed. It starts at full volume, 1.
    auto* once = Attach<CAIPlayStreamSound>(*Keys({{"sFileName", "short.wav"}, {"bDieOnFinish", "true"}}));
    Step(*once);
    EXPECT_TRUE(once->GetStream().IsPlaying());
    EXPECT_NEAR(StreamVolume(once->GetStream()), 1.0f, 1e-4f);
    for (int i = 0; i < 10; ++i) {
        Step(*once);
    }
    EXPECT_TRUE(m_owner->IsKilled());

    // The component stops its stream when it goes, paused or playing.
    auto holder = std::make_unique<CEntity>();
    // A copy of the channel stays readable after the entity and its component are destroyed, and
    // it reads invalid even though the stream was paused.
    auto* looped = new CAIPlayStreamSound(*Keys({{"sFileName", "hum.wav"}, {"bLoop", "true"}}));
    holder->AppendPrefixAI(looped);
    Step(*looped);
    const CSoundChannel channel = looped->GetStream();
    EXPECT_TRUE(channel.Pause());
    holder.reset();
    EXPECT_FALSE(channel.IsValid());
}

TEST_F(SoundComponents, TheBrokerStreamFadesPausesAndStops)
{
    m_options.iSoundVolume = 50;
    // fFadeTimeTrueFalse of 2 s is 120 ticks, so the current volume (in percent) falls by 100/120
    // per tick. The stream's volume is option × percent × 0.01.
    CBroker::Instance().SetBoolSubParameter("Test\\bHum", true);
    auto* hum = Attach<CAIPlayStreamSoundByBroker>(
        *Keys({{"sFileName", "hum.wav"}, {"sBrokerValue", "Test\\bHum"}, {"fFadeTimeTrueFalse", "2"}}));
    Step(*hum);
    ASSERT_TRUE(hum->GetStream().IsValid());
    EXPECT_NEAR(StreamVolume(hum->GetStream()), 0.5f, 1e-4f);   // the option applied once

    CBroker::Instance().SetBoolSubParameter("Test\\bHum", false);
    Step(*hum);
    EXPECT_FLOAT_EQ(hum->GetCurrentVolume(), 100.0f - 100.0f / 120.0f);
    EXPECT_NEAR(StreamVolume(hum->GetStream()), 0.5f * hum->GetCurrentVolume() * 0.01f, 1e-4f);
    int ticks = 1;
    while (hum->GetCurrentVolume() > 0.0f && ticks < 200) {
        Step(*hum);
        ++ticks;
    }
    EXPECT_EQ(hum->GetCurrentVolume(), 0.0f);
    EXPECT_NEAR(ticks, 120, 1);
    EXPECT_TRUE(hum->GetStream().IsPaused());   // the first silent tick
    for (int silent = 2; silent < 60; ++silent) {
        Step(*hum);
    }
    EXPECT_TRUE(hum->GetStream().IsValid());
    Step(*hum);   // the 60th silent tick
    EXPECT_FALSE(hum->GetStream().IsValid());

    // Audible again: a fresh stream.
    CBroker::Instance().SetBoolSubParameter("Test\\bHum", true);
    // Once the old stream has been released, an audible tick opens a new one.
    Step(*hum);
    EXPECT_TRUE(hum->GetStream().IsPlaying());
}

TEST_F(SoundComponents, TheBrokerStreamResumesWithinTheTimeout)
{
    CBroker::Instance().SetBoolSubParameter("Test\\bHum", true);
    // fStopOnSilenceTimeout of 0.5 s is 30 ticks. There is no fade key here, so one false step
    // already pauses the stream. Turning audible again within the timeout resumes the same handle.
    auto* hum = Attach<CAIPlayStreamSoundByBroker>(*Keys(
        {{"sFileName", "hum.wav"}, {"sBrokerValue", "Test\\bHum"}, {"fStopOnSilenceTimeout", "0.5"}}));
    EXPECT_EQ(hum->GetSilenceTimeout(), 30);
    Step(*hum);
    const tAudioHandle first = hum->GetStream().GetHandle();
    CBroker::Instance().SetBoolSubParameter("Test\\bHum", false);
    Step(*hum);
    EXPECT_TRUE(hum->GetStream().IsPaused());
    CBroker::Instance().SetBoolSubParameter("Test\\bHum", true);
    Step(*hum);
    EXPECT_TRUE(hum->GetStream().IsPlaying());
    EXPECT_EQ(hum->GetStream().GetHandle(), first);
}

TEST_F(SoundComponents, TheBrokerStreamDefaultsKillsAndRestarts)
{
    // No value in the broker: "bDefaultValue" decides.
    auto* quiet = Attach<CAIPlayStreamSoundByBroker>(*Keys(
        {{"sFileName", "hum.wav"}, {"sBrokerValue", "Test\\None\\bFlag"}, {"bDefaultValue", "true"},
         {"fVolumeOnTrue", "40"}}));
    // "Test\\None\\bFlag" is never written, so bDefaultValue true makes it audible. fVolumeOnTrue
    // of 40 gives a stream volume of 0.4.
    Step(*quiet);
    EXPECT_NEAR(StreamVolume(quiet->GetStream()), 0.4f, 1e-4f);

    // A stream that ended starts again on the next audible tick.
    CBroker::Instance().SetBoolSubParameter("Test\\bOn", true);
    // The loop stops as soon as a second stream is logged as created. `ended` records that the
    // short stream went invalid before that. Exactly one reopen is expected, and the owner
    // survives without any kill key.
    auto* shortOne = Attach<CAIPlayStreamSoundByBroker>(
        *Keys({{"sFileName", "short.wav"}, {"sBrokerValue", "Test\\bOn"}, {"bLoop", "false"}}));
    Step(*shortOne);
    const int opened = m_log.Count("Created Sound Stream from generic file");
    bool ended = false;
    for (int tick = 2; tick < 20 && m_log.Count("Created Sound Stream from generic file") == opened; ++tick) {
        ended = ended || !shortOne->GetStream().IsValid();
        Step(*shortOne);
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(m_log.Count("Created Sound Stream from generic file"), opened + 1);
    EXPECT_TRUE(shortOne->GetStream().IsPlaying());
    EXPECT_FALSE(m_owner->IsKilled());

    CBroker::Instance().SetBoolSubParameter("Test\\bOn", false);
    // The flag is already false when this component is attached, so bKillOnSilence kills the owner
    // on its first step.
    auto* killer = Attach<CAIPlayStreamSoundByBroker>(
        *Keys({{"sFileName", "hum.wav"}, {"sBrokerValue", "Test\\bOn"}, {"bKillOnSilence", "true"}}));
    Step(*killer);
    EXPECT_TRUE(m_owner->IsKilled());
}

TEST_F(SoundComponents, AFileThatDoesNotOpenIsTriedAgainOnlyAfterSilence)
{
    CBroker::Instance().SetBoolSubParameter("Test\\bHum", true);
    // While the flag stays true, the missing file is tried only once over ten ticks. One silent
    // tick allows one more try in the next audible run. bDieOnFinish never fires because no stream
    // ever opened.
    auto* hum = Attach<CAIPlayStreamSoundByBroker>(
        *Keys({{"sFileName", "missing.wav"}, {"sBrokerValue", "Test\\bHum"}, {"bDieOnFinish", "true"}}));
    for (int i = 0; i < 10; ++i) {
        Step(*hum);
    }
    EXPECT_EQ(m_log.Count("Failed to load Sound Stream from file"), 1);
    CBroker::Instance().SetBoolSubParameter("Test\\bHum", false);
    Step(*hum);
    CBroker::Instance().SetBoolSubParameter("Test\\bHum", true);
    for (int i = 0; i < 10; ++i) {
        Step(*hum);
    }
    EXPECT_EQ(m_log.Count("Failed to load Sound Stream from file"), 2);
    EXPECT_FALSE(m_owner->IsKilled());   // it never opened, so it never ended
}
}
