/*
 * Tests CMusicManager through the message board. Each test starts with a 5 s OGG Theme, a 4 s WAV
 * Other, a 3 s OGG "My Theme" and an initialised manager. TickWith posts one message for exactly
 * one tick. Slot 0 holds the current music and slot 1 the incoming music during a switch. The
 * fades seen here move the slot volume by 1.5 per tick. A full fade from 0 to 100 therefore takes
 * 67 ticks: 66 ticks reach 99, and the 67th clamps to 100. With default options the output level
 * times 100 equals the slot's fVolume.
 */
#include "tests/engine/sound/SoundTestWorld.h"

#include <cmath>

namespace {

class MusicManager : public SoundTestWorld
{
protected:
    void SetUp() override
    {
        SoundTestWorld::SetUp();
        WriteTone("Music/Theme.ogg", 5.0, TONE_OGG);
        WriteTone("Music/Other.wav", 4.0);
        WriteTone("Music/My Theme.ogg", 3.0, TONE_OGG);
        Manager().Init();
    }

    // Replaces any earlier messages, so only this one is read.
    void Post(int id, const std::string& argument) { m_messages = {{id, argument}}; }
    // One tick that reads the posted messages, then none.
    void TickWith(int id, const std::string& argument)
    {
        Post(id, argument);
        Tick();
        m_messages.clear();
    }
    const tMusicSlot& Slot(int index) { return Manager().GetSlot(index); }
    float SlotLevel(int index) { return Volume(Slot(index).stream) * 100.0f; }
};


TEST_F(MusicManager, CrossFadeFromSilenceRisesOver67Ticks)
{
    TickWith(kMessageMusicStart, "Theme.ogg,CrossFade");
    ASSERT_NE(Slot(0).stream, 0u);
    EXPECT_TRUE(m_log.Contains("Created Music Stream from generic file: "));
    EXPECT_EQ(Audio().GetActivity(Slot(0).stream), AUDIOACTIVITY_PLAYING);
    // The tick that reads the message only opens the stream. After tick N of the fade, fVolume is
    // 1.5 × N.
    for (int tick = 1; tick <= 66; ++tick) {
        Tick();
        ASSERT_NEAR(Slot(0).fVolume, 1.5f * tick, 1e-3f) << tick;
        ASSERT_NEAR(SlotLevel(0), 1.5f * tick, 1e-3f) << tick;
    }
    // The 67th step clamps at 100 and clears fStep, which ends the fade.
    Tick();
    EXPECT_EQ(Slot(0).fVolume, 100.0f);
    EXPECT_EQ(Slot(0).fStep, 0.0f);
    EXPECT_NEAR(SlotLevel(0), 100.0f, 1e-3f);
}

TEST_F(MusicManager, ThroughSilenceWaitsForTheOldMusic)
{
    // Instant play puts Other.wav straight into slot 0, at full level by the check below.
    TickWith(kMessageMusicStart, "Other.wav,Instant");
    Tick();
    const tAudioHandle old = Slot(0).stream;
    EXPECT_NEAR(SlotLevel(0), 100.0f, 1e-3f);

    m_options.iMusicVolume = 80;
    // ThroughSilence parks the incoming stream stopped in slot 1. It plays only once the old music
    // has faded from 100 to 0, which takes 67 ticks.
    TickWith(kMessageMusicStart, "Theme.ogg,ThroughSilence");
    const tAudioHandle incoming = Slot(1).stream;
    ASSERT_NE(incoming, 0u);
    EXPECT_TRUE(Slot(1).bPlayWhenPromoted);
    EXPECT_EQ(Audio().GetActivity(incoming), AUDIOACTIVITY_STOPPED);
    int ticks = 0;
    // The bound of 200 keeps the loop finite if promotion never happens.
    while (Slot(0).stream == old && ticks < 200) {
        Tick();
        ++ticks;
        if (Slot(0).stream == old) {
            EXPECT_EQ(Audio().GetActivity(incoming), AUDIOACTIVITY_STOPPED);
        }
    }
    EXPECT_EQ(ticks, 67);
    EXPECT_EQ(Audio().GetLength(old), kAudioBadBytes);   // freed
    // The new music started from the beginning in that very tick and rises.
    EXPECT_EQ(Slot(0).stream, incoming);
    EXPECT_EQ(Audio().GetActivity(incoming), AUDIOACTIVITY_PLAYING);
    EXPECT_NEAR(PositionSeconds(incoming), 0.0f, 0.02f);
    EXPECT_NEAR(Slot(0).fVolume, 1.5f, 1e-3f);
    // The level rises toward the new music volume of 80. 1.5 + 60 × 1.5 would be 91.5, so the
    // value has clamped at 80.
    Tick(60);
    EXPECT_EQ(Slot(0).fVolume, 80.0f);
}

TEST_F(MusicManager, CrossFadeRunsBothFadesAndANewStartCutsAPendingSwitch)
{
    TickWith(kMessageMusicStart, "Other.wav,Instant");
    const tAudioHandle first = Slot(0).stream;
    Tick(2);
    TickWith(kMessageMusicStart, "Theme.ogg,CrossFade");
    const tAudioHandle second = Slot(1).stream;
    // Messages are read after the fades: the switch fades from the next tick.
    Tick(9);
    // Both slots move 9 × 1.5 = 13.5 in opposite directions.
    EXPECT_NEAR(SlotLevel(0), 100.0f - 13.5f, 1e-3f);
    EXPECT_NEAR(SlotLevel(1), 13.5f, 1e-3f);
    EXPECT_EQ(Audio().GetActivity(second), AUDIOACTIVITY_PLAYING);

    // A third piece completes the switch at once: the outgoing music is cut.
    TickWith(kMessageMusicStart, "'My Theme.ogg',CrossFade");
    EXPECT_EQ(Audio().GetLength(first), kAudioBadBytes);
    EXPECT_EQ(Slot(0).stream, second);
    EXPECT_TRUE(Slot(0).bFreeWhenSilent);
    EXPECT_TRUE(m_log.Contains("Music\\My Theme.ogg"));
    EXPECT_NEAR(LengthSeconds(Slot(1).stream), 3.0f, 0.01f);
}

TEST_F(MusicManager, MessagesAreParsedStrictly)
{
    // Several rules are fixed here. The switch type ignores letter case, and ',' or ';' separates
    // the arguments. Mixed quote marks are accepted. Spaces are not trimmed. Exactly two arguments
    // are required, and a trailing comma makes three. An empty path and a missing file are each
    // reported.
    const struct { const char* argument; bool plays; const char* line; } cases[] = {
        {"Theme.ogg,crossfade", true, nullptr},
        {"Theme.ogg;INSTANT", true, nullptr},
        {"\"My Theme.ogg',Instant", true, nullptr},
        {"Theme.ogg, Fade", false, "Unknown MusicStart message argument \" Fade\". You can use Instant, "
                                   "ThroughSilence or CrossFade only."},
        {"Theme.ogg, crossfade", false, "Unknown MusicStart message argument \" crossfade\"."},
        {"Theme.ogg", false, "MusicStart message takes two arguments only: path and switch type. Got 1. (Theme.ogg)"},
        {"Theme.ogg,Instant,", false, "Got 3."},
        {"", false, "Got 0."},
        {",Instant", false, "Warning! Tried to create Music Stream using empty filename. Skipping."},
        {"Missing.ogg,Instant", false, "Failed to create music stream by file "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        m_log.Clear();
        TickWith(kMessageMusicStart, c.argument);
        EXPECT_EQ(Slot(0).stream != 0, c.plays);
        if (c.line) {
            EXPECT_TRUE(m_log.Contains(c.line));
        }
        // Stopping at once clears slot 0 before the next case.
        Manager().StopMusic(MUSICSTOP_INSTANT);
    }
    // A malformed message leaves the music playing.
    TickWith(kMessageMusicStart, "Theme.ogg,Instant");
    const tAudioHandle playing = Slot(0).stream;
    // A wrong argument count, a missing file and an unknown switch type each leave both slots
    // untouched.
    for (const char* argument : {"Theme.ogg", "Nothing.ogg,Instant", "Theme.ogg,Later"}) {
        TickWith(kMessageMusicStart, argument);
        EXPECT_EQ(Slot(0).stream, playing);
        EXPECT_EQ(Slot(1).stream, 0u);
    }
    TickWith(kMessageMusicStop, "Later");
    EXPECT_TRUE(m_log.Contains("Unknown MusicStop message argument \"Later\". You can use Instant or FadeOut only."));
    EXPECT_EQ(Slot(0).stream, playing);
    // A zero fStep shows that an unknown stop argument starts no fade either.
    EXPECT_EQ(Slot(0).fStep, 0.0f);
}

TEST_F(MusicManager, StopAtOnceOrFadeOut)
{
    TickWith(kMessageMusicStart, "Theme.ogg,Instant");
    // An empty stop argument stops the music instantly, within the same tick.
    TickWith(kMessageMusicStop, "");
    EXPECT_EQ(Slot(0).stream, 0u);

    TickWith(kMessageMusicStart, "Theme.ogg,Instant");
    Tick();
    const tAudioHandle stream = Slot(0).stream;
    TickWith(kMessageMusicStop, "fadeout");
    // "fadeout" is accepted in lower case. The fade starts on the tick after the message, so after
    // 66 ticks the level is 100 − 99 = 1, and the 67th tick frees the stream.
    Tick(66);
    EXPECT_EQ(Slot(0).stream, stream);
    EXPECT_NEAR(SlotLevel(0), 1.0f, 1e-3f);
    Tick();
    EXPECT_EQ(Slot(0).stream, 0u);
    EXPECT_EQ(Audio().GetLength(stream), kAudioBadBytes);

    // The same file again opens a new stream from the beginning.
    TickWith(kMessageMusicStart, "Theme.ogg,Instant");
    const tAudioHandle first = Slot(0).stream;
    // 60 ticks move playback 960 ms, so a position near 0 afterwards shows the stream restarted.
    Tick(60);
    TickWith(kMessageMusicStart, "Theme.ogg,Instant");
    EXPECT_NE(Slot(0).stream, first);
    EXPECT_NEAR(PositionSeconds(Slot(0).stream), 0.0f, 0.02f);
}

TEST_F(MusicManager, MuteAndInactiveSilenceMusicThatPlaysOn)
{
    TickWith(kMessageMusicStart, "Theme.ogg,CrossFade");
    Tick(10);
    m_options.bMute = true;
    Tick(10);
    // The level has gone up 20 × 1.5 during the crossfade. Muting zeroes only the output, while
    // the slot keeps fading and the stream keeps playing.
    EXPECT_NEAR(Slot(0).fVolume, 30.0f, 1e-3f);   // the fade goes on
    EXPECT_EQ(SlotLevel(0), 0.0f);
    EXPECT_EQ(Audio().GetActivity(Slot(0).stream), AUDIOACTIVITY_PLAYING);

    m_options.bMute = false;
    m_options.iMusicVolume = 70;
    // The output goes straight to the new music volume of 70, though the fade had only reached 30.
    Manager().UpdateMusicVolume(1.0f);
    EXPECT_NEAR(SlotLevel(0), 70.0f, 1e-3f);

    // A pending switch is completed at once by a volume change.
    TickWith(kMessageMusicStart, "Other.wav,ThroughSilence");
    const tAudioHandle waiting = Slot(1).stream;
    Manager().UpdateMusicVolume(1.0f);
    EXPECT_EQ(Slot(0).stream, waiting);
    EXPECT_EQ(Slot(1).stream, 0u);
    EXPECT_EQ(Audio().GetActivity(waiting), AUDIOACTIVITY_PLAYING);
    EXPECT_NEAR(SlotLevel(0), 70.0f, 1e-3f);

    m_options.bInactive = true;
    // The inactive option takes effect at the next tick's update.
    Tick();
    EXPECT_EQ(SlotLevel(0), 0.0f);
    Manager().SetGlobalVolume(0.0f);   // what the window handling does too
}

TEST_F(MusicManager, GroupedFilesPlayFromTheirMember)
{
    // The map orders these keys as Packed.ogg, packed.wav, stream.wav. This order also sets their
    // offsets in the archive.
    m_grouped["\\Music\\Packed.ogg"] = ToneBytes(2.0, TONE_OGG);
    m_grouped["\\Sound\\packed.wav"] = ToneBytes(0.5);
    m_grouped["\\Sound\\stream.wav"] = ToneBytes(1.5);
    BuildArchive();

    TickWith(kMessageMusicStart, "Packed.ogg,Instant");
    ASSERT_NE(Slot(0).stream, 0u);
    EXPECT_TRUE(m_log.Contains("Created Music Stream from grouped file: "));
    EXPECT_NEAR(LengthSeconds(Slot(0).stream), 2.0f, 0.01f);

    const CSoundSample* sample = Manager().GetSoundByName("packed.wav");
    ASSERT_NE(sample, nullptr);
    EXPECT_TRUE(m_log.Contains("Created Sound Sample from grouped file: "));
    // The sample plays from its member, and the channel's length matches the 0.5 s tone.
    EXPECT_NEAR(LengthSeconds(sample->PlayOnChannel(100, 0, 0.0f).GetHandle()), 0.5f, 0.01f);

    const CSoundChannel stream = Manager().CreateSoundStream("stream.wav", 100, 0, 0.0f, false, true);
    EXPECT_TRUE(m_log.Contains("Created Sound Stream from grouped file: "));
    EXPECT_NEAR(LengthSeconds(stream.GetHandle()), 1.5f, 0.01f);
    // The loose file wins over the member.
    WriteTone("Sound/stream.wav", 0.25);
    EXPECT_NEAR(LengthSeconds(Manager().CreateSoundStream("stream.wav", 100, 0, 0.0f, false, false).GetHandle()),
                0.25f, 0.01f);
}

TEST_F(MusicManager, SoundStreams)
{
    // The arguments are name, volume, pan, pitch, looped and play at once.
    WriteTone("Sound/loop.wav", 1.0);
    m_options.iSoundVolume = 50;
    const CSoundChannel channel = Manager().CreateSoundStream("loop.wav", 60, -30, 0.0f, true, true);
    ASSERT_TRUE(channel.IsPlaying());
    // The channel's volume of 60% and the sound option of 50% multiply to 0.3. A pan of -30 maps
    // to -0.3.
    EXPECT_FLOAT_EQ(Volume(channel.GetHandle()), 0.3f);
    float pan = 0.0f;
    Audio().GetAttribute(channel.GetHandle(), AUDIOATTR_PAN, pan);
    EXPECT_FLOAT_EQ(pan, -0.3f);
    // 2.5 s is past the 1 s tone, so the channel is still playing only because it loops.
    Advance(2500);
    EXPECT_TRUE(channel.IsPlaying());   // looping

    const CSoundChannel pitched = Manager().CreateSoundStream("loop.wav", 100, 0, -7.0f, false, false);
    float pitch = 0.0f;
    ASSERT_TRUE(Audio().GetAttribute(pitched.GetHandle(), AUDIOATTR_PITCH, pitch));
    // The pitch is stored as given, and without the play flag the stream stays stopped.
    EXPECT_EQ(pitch, -7.0f);
    EXPECT_FALSE(pitched.IsPlaying());

    EXPECT_FALSE(Manager().CreateSoundStream("", 100, 0, 0.0f, false, true).IsValid());
    EXPECT_FALSE(Manager().CreateSoundStream("none.wav", 100, 0, 0.0f, false, true).IsValid());
    EXPECT_TRUE(m_log.Contains("Failed to load Sound Stream from file: "));
    // The file has a RIFF/WAVE header but no valid content. Neither a stream nor a sample can load
    // it.
    m_folder.WriteFile("Sound/broken.wav", "RIFF....WAVEjunk");
    EXPECT_FALSE(Manager().CreateSoundStream("broken.wav", 100, 0, 0.0f, false, true).IsValid());
    EXPECT_FALSE(Manager().GetSoundByName("broken.wav"));
    EXPECT_TRUE(m_log.Contains("broken.wav"));
}

TEST_F(MusicManager, SoundNamesResolveAgainstTheTableFolder)
{
    m_folder.WriteFile("Sound/Voice/.keep", "");
    WriteTone("Sound/Voice/b.wav", 0.5);
    // Sound names are resolved below the Sound folder, and ".." reaches the sibling Music folder.
    // The log shows the resolved path.
    EXPECT_NE(Manager().GetSoundByName("Voice\\b.wav"), nullptr);
    EXPECT_NE(Manager().GetSoundByName("..\\Music\\Other.wav"), nullptr);
    EXPECT_NE(Manager().GetSoundByName("VOICE\\B.WAV"), nullptr) << "letter case of the disk is ignored";
    EXPECT_TRUE(m_log.Contains("\\Music\\Other.wav"));
}

}  // namespace
