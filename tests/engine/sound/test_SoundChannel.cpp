/*
 * Tests CSoundChannel, a handle to a stream or voice on the null audio output, driven by the
 * fixture's virtual clock. Pan is given as an integer and clamped: 37 maps to 0.37, and -150 to
 * -1. Volume is in percent and is not capped, so 150 maps to 1.5. SlideVolume takes its target in
 * the output's own scale. Copies share the handle, so when a stream frees itself every copy goes
 * stale and each call returns false or zero. Samples are cached by name and follow the mute,
 * inactive, volume and pitching options.
 */
#include "tests/engine/sound/SoundTestWorld.h"

#include "engine/sound/CSoundChannel.h"

namespace {

class SoundChannel : public SoundTestWorld
{
};


TEST_F(SoundChannel, VolumeAndPanReachTheOutputScaled)
{
    WriteTone("Sound/a.wav", 1.0);
    const CSoundChannel channel = Manager().CreateSoundStream("a.wav", 100, 0, 0.0f, false, false);
    ASSERT_TRUE(channel.IsValid());
    const struct { int pan; float expected; } pans[] = {{0, 0.0f}, {37, 0.37f}, {-150, -1.0f}, {100, 1.0f}};
    for (const auto& c : pans) {
        SCOPED_TRACE(c.pan);
        ASSERT_TRUE(channel.SetPan(c.pan));
        float pan = 9.0f;
        Audio().GetAttribute(channel.GetHandle(), AUDIOATTR_PAN, pan);
        EXPECT_FLOAT_EQ(pan, c.expected);
    }
    ASSERT_TRUE(channel.SetVolume(150.0f));
    EXPECT_FLOAT_EQ(Volume(channel.GetHandle()), 1.5f);

    ASSERT_TRUE(channel.SlideVolume(0.25f, 100));   // the output's own scale
    EXPECT_TRUE(channel.IsSliding());
    // The 100 ms slide is over after 150 ms, leaving the target exactly.
    Advance(150);
    EXPECT_FALSE(channel.IsSliding());
    EXPECT_FLOAT_EQ(Volume(channel.GetHandle()), 0.25f);
}

TEST_F(SoundChannel, PlayPauseResumeAndStaleHandles)
{
    WriteTone("Sound/a.wav", 1.0);
    const CSoundChannel channel = Manager().CreateSoundStream("a.wav", 100, 0, 0.0f, false, true);
    EXPECT_TRUE(channel.IsPlaying());
    Advance(400);
    EXPECT_TRUE(channel.Pause());
    EXPECT_TRUE(channel.IsPaused());
    EXPECT_FALSE(channel.IsPlaying());
    Advance(1000);
    // 400 ms had played before the pause. The further 1000 ms spent paused does not move the
    // position.
    EXPECT_NEAR(channel.GetPositionSeconds(), 0.4, 1e-3);
    EXPECT_TRUE(channel.Resume());
    EXPECT_TRUE(channel.IsPlaying());

    // The stream frees itself when it ends: the copy in hand goes stale.
    const CSoundChannel copy = channel;
    // 0.4 s + 0.7 s passes the 1 s tone, so the stream ends and frees itself.
    Advance(700);
    EXPECT_FALSE(copy.IsValid());
    EXPECT_FALSE(copy.Play(true));
    EXPECT_FALSE(copy.Stop());
    EXPECT_FALSE(copy.SetVolume(50.0f));
    EXPECT_FALSE(copy.SetLooped(true));
    EXPECT_EQ(copy.GetPositionSeconds(), 0.0);
    // A default-constructed channel refers to no stream.
    EXPECT_FALSE(CSoundChannel().IsValid());
    EXPECT_FALSE(CSoundChannel().Play(false));
}

TEST_F(SoundChannel, SyncPositionWithWrapsIntoItsOwnLoop)
{
    WriteTone("Sound/long.wav", 10.0);
    WriteTone("Sound/short.wav", 3.0);
    const CSoundChannel theme = Manager().CreateSoundStream("long.wav", 100, 0, 0.0f, true, true);
    const CSoundChannel layer = Manager().CreateSoundStream("short.wav", 100, 0, 0.0f, true, false);
    // After 7.5 s the theme is at 7.5 s, and syncing the 3 s layer wraps that position to 7.5 mod
    // 3 = 1.5.
    Advance(7500);
    ASSERT_TRUE(layer.SyncPositionWith(theme));
    EXPECT_NEAR(layer.GetPositionSeconds(), 1.5, 1e-3);

    // A channel whose length cannot be read is left alone.
    const CSoundChannel dead(theme.GetHandle() ^ 0x10000u);
    EXPECT_FALSE(dead.SyncPositionWith(theme));
    EXPECT_NEAR(layer.GetPositionSeconds(), 1.5, 1e-3);
}

TEST_F(SoundChannel, SamplesFollowTheOptions)
{
    WriteTone("Sound/a.wav", 1.0);
    const CSoundSample* sample = Manager().GetSoundByName("a.wav");
    ASSERT_NE(sample, nullptr);
    // The second lookup returns the same cached pointer.
    EXPECT_EQ(Manager().GetSoundByName("a.wav"), sample);   // cached

    m_options.iSoundVolume = 50;
    CSoundChannel voice = sample->PlayOnChannel(80, 0, 0.0f);
    EXPECT_TRUE(voice.IsPlaying());
    // The channel's 80% and the sound option of 50% multiply to 0.4.
    EXPECT_FLOAT_EQ(Volume(voice.GetHandle()), 0.4f);

    const struct { bool mute, inactive; } silenced[] = {{true, false}, {false, true}};
    for (const auto& c : silenced) {
        m_options.bMute = c.mute;
        m_options.bInactive = c.inactive;
        voice = sample->PlayOnChannel(100, 0, 0.0f);
        EXPECT_TRUE(voice.IsPlaying());   // still plays, at volume 0
        EXPECT_EQ(Volume(voice.GetHandle()), 0.0f);
    }
    // Defaults are restored so the pitch checks run without mute or inactive.
    m_options = tSoundOptions();

    // Pitch is ignored without the pitching option; with it the file plays
    // as a tempo stream instead of on the sample's voices.
    float pitch = 0.0f;
    voice = sample->PlayOnChannel(100, 0, 12.0f);
    // Without the pitching option the voice exposes no pitch attribute, so the read fails.
    EXPECT_FALSE(Audio().GetAttribute(voice.GetHandle(), AUDIOATTR_PITCH, pitch));
    m_options.bEnableSoundPitching = true;
    voice = sample->PlayOnChannel(100, -40, 12.0f);
    ASSERT_TRUE(Audio().GetAttribute(voice.GetHandle(), AUDIOATTR_PITCH, pitch));
    EXPECT_EQ(pitch, 12.0f);
    EXPECT_TRUE(voice.IsPlaying());
    sample->Stop();
    // Stopping the sample leaves the tempo stream playing.
    EXPECT_TRUE(voice.IsPlaying());   // not one of the sample's voices
}

}  // namespace
