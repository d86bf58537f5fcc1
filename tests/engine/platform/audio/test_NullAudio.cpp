/*
 * Tests the silent audio implementation, whose positions, ends and slides follow a fake
 * millisecond clock. The fixture installs that clock before it creates and starts the audio
 * object, and sets the debug log level to 5. TearDown frees the object first, then restores the
 * clock and the level. Tests write 8000 Hz tones with libsndfile and load them as samples or
 * streams. They move the clock with Advance and check activity, byte positions, handle lifetimes,
 * attribute limits and log lines for damaged input.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/log/CDebugLog.h"
#include "engine/platform/audio/CPlatformAudio.h"
#include "engine/platform/core/CPlatformClock.h"
#include "tests/engine/platform/audio/AudioFixtures.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

namespace {

// Every tone here uses this rate. As the length checks show, a mono frame takes 2 bytes, so one
// second is 8000 frames or 16000 bytes.
constexpr int kRate = 8000;

// Reads the whole file into a string. Tests use it to build archives and damaged copies of a
// written tone.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The silent implementation on a virtual clock in milliseconds.
class NullAudio : public ::testing::Test
{
protected:
    // The clock source returns this value. Only Advance changes it, so each expected position
    // below can be computed exactly.
    int64_t                         m_iNowMs = 1000;
    CTempFolder                     m_folder;
    std::unique_ptr<CPlatformAudio> m_audio;

    void SetUp() override
    {
        // The debug level belongs to the log singleton and is shared by the whole process, so
        // SetUp saves it and TearDown puts it back.
        m_iDebugLevel = CDebugLog::Instance().GetDebugInfoLevel();
        CDebugLog::Instance().SetDebugInfoLevel(5);
        // The lambda reads m_iNowMs on every call, so a change made by Advance is visible at once.
        CPlatformClock::SetTestSource([this] { return m_iNowMs; }, 1000);
        // The audio object is created only after the test clock is in place.
        m_audio = CreateNullAudio();
        m_audio->Start();
    }
    void TearDown() override
    {
        // The audio object goes first, while the test clock it was built against is still
        // installed.
        m_audio.reset();
        CPlatformClock::Reset();
        CDebugLog::Instance().SetDebugInfoLevel(m_iDebugLevel);
    }
    // Holds the level found before SetUp changed it.
    int m_iDebugLevel = 1;

    void Advance(int milliseconds) { m_iNowMs += milliseconds; }

    // A mono WAV tone of `frames` frames.
    std::string Tone(const std::string& name, int frames, int channels = 1, eToneFormat format = TONE_WAV)
    {
        // Files go into the fixture's temporary folder. A failed write is recorded as a test
        // failure, but the path is still returned.
        const std::string path = m_folder.Path() + "/" + name;
        EXPECT_TRUE(WriteToneFile(path, format, channels, kRate, frames, 440.0, 0.5));
        return path;
    }
};

TEST_F(NullAudio, VoicePlaysForItsLengthAndStops)
{
    // Half a second of mono tone is 4000 frames. Its length is therefore 4000 × 2 = 8000 bytes.
    const tAudioHandle sample = m_audio->LoadSampleFile(Tone("a.wav", kRate / 2), 100);
    ASSERT_NE(sample, 0u);
    const tAudioHandle voice = m_audio->GetSampleVoice(sample);
    ASSERT_NE(voice, 0u);
    EXPECT_EQ(m_audio->GetLength(voice), uint64_t(kRate / 2) * 2);
    EXPECT_EQ(m_audio->GetActivity(voice), AUDIOACTIVITY_STOPPED);
    ASSERT_TRUE(m_audio->Play(voice, false));

    // At 250 ms, 2000 frames have played, which is 4000 bytes and reads back as 0.25 s.
    Advance(250);
    EXPECT_EQ(m_audio->GetActivity(voice), AUDIOACTIVITY_PLAYING);
    EXPECT_EQ(m_audio->GetPosition(voice), uint64_t(kRate / 4) * 2);
    EXPECT_DOUBLE_EQ(m_audio->BytesToSeconds(voice, m_audio->GetPosition(voice)), 0.25);

    // Time spent paused does not count. A further second later, the position still reads 0.25 s.
    ASSERT_TRUE(m_audio->Pause(voice));
    Advance(1000);
    EXPECT_EQ(m_audio->GetActivity(voice), AUDIOACTIVITY_PAUSED);
    EXPECT_EQ(m_audio->GetPosition(voice), uint64_t(kRate / 4) * 2);

    // Play resumes at 0.25 s with 0.25 s left. Advancing 300 ms passes the end, where the position
    // equals the length.
    ASSERT_TRUE(m_audio->Play(voice, false));
    Advance(300);
    EXPECT_EQ(m_audio->GetActivity(voice), AUDIOACTIVITY_STOPPED);
    EXPECT_EQ(m_audio->GetPosition(voice), m_audio->GetLength(voice));
}

TEST_F(NullAudio, VoicesAreBoundedAndNeverStolen)
{
    // The sample may have at most two voices, and the tone lasts one second.
    const tAudioHandle sample = m_audio->LoadSampleFile(Tone("a.wav", kRate), 2);
    const tAudioHandle first = m_audio->GetSampleVoice(sample);
    const tAudioHandle second = m_audio->GetSampleVoice(sample);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    // Handed out but not yet played: still not free.
    EXPECT_EQ(m_audio->GetSampleVoice(sample), 0u);
    m_audio->Play(first, false);
    m_audio->Play(second, false);
    // At 500 ms both voices are still playing, so a third request still gets 0.
    Advance(500);
    EXPECT_EQ(m_audio->GetSampleVoice(sample), 0u);
    EXPECT_EQ(m_audio->GetActivity(first), AUDIOACTIVITY_PLAYING);

    // Once the first ends its voice is reused under a new handle; the old
    // handle then fails every call.
    Advance(600);
    const tAudioHandle third = m_audio->GetSampleVoice(sample);
    ASSERT_NE(third, 0u);
    EXPECT_NE(third, first);
    EXPECT_FALSE(m_audio->Play(first, false));
    EXPECT_FALSE(m_audio->SetAttribute(first, AUDIOATTR_VOLUME, 0.5f));
    EXPECT_EQ(m_audio->GetPosition(first), kAudioBadBytes);
    EXPECT_TRUE(m_audio->Play(third, true));

    // StopSample reaches the voice handed out from this sample and leaves it STOPPED.
    EXPECT_TRUE(m_audio->StopSample(sample));
    EXPECT_EQ(m_audio->GetActivity(third), AUDIOACTIVITY_STOPPED);
}

TEST_F(NullAudio, StaleStreamHandleFailsEveryCall)
{
    // An offset and length of 0 open the whole file. Every whole-file stream in these tests is
    // opened this way.
    const tAudioHandle stream = m_audio->CreateStream({Tone("a.wav", kRate), 0, 0}, 0);
    ASSERT_NE(stream, 0u);
    // Once freed, the handle is stale. Each call below must fail in its own way: false, STOPPED,
    // kAudioBadBytes or a negative time.
    ASSERT_TRUE(m_audio->FreeStream(stream));
    float value = 0.0f;
    EXPECT_FALSE(m_audio->Play(stream, false));
    EXPECT_FALSE(m_audio->StopChannel(stream));
    EXPECT_FALSE(m_audio->Pause(stream));
    EXPECT_EQ(m_audio->GetActivity(stream), AUDIOACTIVITY_STOPPED);
    EXPECT_FALSE(m_audio->SetAttribute(stream, AUDIOATTR_VOLUME, 1.0f));
    EXPECT_FALSE(m_audio->GetAttribute(stream, AUDIOATTR_VOLUME, value));
    EXPECT_FALSE(m_audio->SlideVolume(stream, 0.0f, 10));
    EXPECT_FALSE(m_audio->IsVolumeSliding(stream));
    EXPECT_FALSE(m_audio->SetLooping(stream, true));
    EXPECT_EQ(m_audio->GetPosition(stream), kAudioBadBytes);
    EXPECT_EQ(m_audio->GetLength(stream), kAudioBadBytes);
    EXPECT_FALSE(m_audio->SetPosition(stream, 0));
    // Time conversion fails as well: seconds come back below zero, and bytes come back as
    // kAudioBadBytes.
    EXPECT_LT(m_audio->BytesToSeconds(stream, 0), 0.0);
    EXPECT_EQ(m_audio->SecondsToBytes(stream, 0.0), kAudioBadBytes);
    EXPECT_FALSE(m_audio->FreeStream(stream));

    // A new object in the same slot does not answer to the old handle.
    const tAudioHandle again = m_audio->CreateStream({Tone("b.wav", kRate), 0, 0}, 0);
    // The new stream may sit in the freed slot, yet it gets a different handle value.
    ASSERT_NE(again, 0u);
    EXPECT_NE(again, stream);
    EXPECT_EQ(m_audio->GetLength(stream), kAudioBadBytes);
    // Handles of one kind are refused by calls of another.
    EXPECT_FALSE(m_audio->FreeSample(again));
    EXPECT_EQ(m_audio->GetSampleVoice(again), 0u);
}

TEST_F(NullAudio, LoopingCanChangeWhilePlayingAndAutoFreeStreamsGo)
{
    const tAudioHandle stream =
        m_audio->CreateStream({Tone("a.wav", kRate), 0, 0}, AUDIOSTREAM_LOOP | AUDIOSTREAM_AUTOFREE);
    // The one-second tone loops and frees itself when it ends. After 2.5 s it is at 0.5 s, which
    // is 4000 frames or 8000 bytes.
    ASSERT_TRUE(m_audio->Play(stream, false));
    Advance(2500);
    EXPECT_EQ(m_audio->GetActivity(stream), AUDIOACTIVITY_PLAYING);
    EXPECT_EQ(m_audio->GetPosition(stream), uint64_t(kRate / 2) * 2);

    // Looping is cleared at 0.5 s. At 0.9 s the stream is still playing; at 1.1 s it has ended
    // and, being auto-free, is gone.
    ASSERT_TRUE(m_audio->SetLooping(stream, false));
    Advance(400);
    EXPECT_EQ(m_audio->GetActivity(stream), AUDIOACTIVITY_PLAYING);
    Advance(200);
    // Ended, and freed by itself.
    EXPECT_EQ(m_audio->GetLength(stream), kAudioBadBytes);

    // An auto-free stream is also freed when it is stopped by hand, not only when it reaches its
    // end.
    const tAudioHandle stopped = m_audio->CreateStream({Tone("b.wav", kRate), 0, 0}, AUDIOSTREAM_AUTOFREE);
    m_audio->Play(stopped, false);
    EXPECT_TRUE(m_audio->StopChannel(stopped));
    EXPECT_EQ(m_audio->GetLength(stopped), kAudioBadBytes);
}

TEST_F(NullAudio, SlidesFollowTheClock)
{
    // The four-second tone outlasts every slide below.
    const tAudioHandle stream = m_audio->CreateStream({Tone("a.wav", kRate * 4), 0, 0}, 0);
    m_audio->Play(stream, false);
    // The volume starts at 1 and slides to 0.2 over 400 ms. At 200 ms it is halfway: 1 + (0.2 − 1)
    // × 0.5 = 0.6.
    ASSERT_TRUE(m_audio->SlideVolume(stream, 0.2f, 400));
    float volume = 0.0f;
    Advance(200);
    ASSERT_TRUE(m_audio->GetAttribute(stream, AUDIOATTR_VOLUME, volume));
    EXPECT_NEAR(volume, 0.6f, 1e-4f);
    EXPECT_TRUE(m_audio->IsVolumeSliding(stream));
    // At 450 ms the 400 ms slide is over, and the target is held exactly.
    Advance(250);
    EXPECT_FALSE(m_audio->IsVolumeSliding(stream));
    ASSERT_TRUE(m_audio->GetAttribute(stream, AUDIOATTR_VOLUME, volume));
    EXPECT_FLOAT_EQ(volume, 0.2f);

    // Setting the volume ends a running slide.
    m_audio->SlideVolume(stream, 1.0f, 1000);
    m_audio->SetAttribute(stream, AUDIOATTR_VOLUME, 0.5f);
    Advance(500);
    EXPECT_FALSE(m_audio->IsVolumeSliding(stream));
    m_audio->GetAttribute(stream, AUDIOATTR_VOLUME, volume);
    EXPECT_FLOAT_EQ(volume, 0.5f);
}

TEST_F(NullAudio, AttributesAndTempoStreams)
{
    // A one-second stereo Ogg tone. It is opened once as an ordinary stream and once as a decode
    // stream.
    const std::string path = Tone("a.ogg", kRate, 2, TONE_OGG);
    const tAudioHandle plain = m_audio->CreateStream({path, 0, 0}, 0);
    float value = 0.0f;
    // Pan outside −1..1 is clamped, so −3 is accepted and reads back as −1.
    EXPECT_TRUE(m_audio->SetAttribute(plain, AUDIOATTR_PAN, -3.0f));
    m_audio->GetAttribute(plain, AUDIOATTR_PAN, value);
    EXPECT_EQ(value, -1.0f);
    EXPECT_FALSE(m_audio->SetAttribute(plain, AUDIOATTR_PITCH, 3.0f));   // no tempo effect
    EXPECT_EQ(m_audio->CreateTempoStream(plain, 0), 0u);                 // not a decode stream

    const tAudioHandle source = m_audio->CreateStream({path, 0, 0}, AUDIOSTREAM_DECODE);
    ASSERT_NE(source, 0u);
    EXPECT_FALSE(m_audio->Play(source, false));   // decode streams never play
    // The tempo stream takes over its decode source, and the source handle stops answering.
    const tAudioHandle tempo = m_audio->CreateTempoStream(source, AUDIOSTREAM_AUTOFREE);
    ASSERT_NE(tempo, 0u);
    EXPECT_EQ(m_audio->GetLength(source), kAudioBadBytes);   // taken over
    // Pitch is clamped: setting 75 succeeds, but it reads back as 60.
    EXPECT_TRUE(m_audio->SetAttribute(tempo, AUDIOATTR_PITCH, 75.0f));
    m_audio->GetAttribute(tempo, AUDIOATTR_PITCH, value);
    EXPECT_EQ(value, 60.0f);
    // The length comes from the source: 8000 frames × 2 channels × 2 bytes = 32000 bytes.
    EXPECT_EQ(m_audio->GetLength(tempo), uint64_t(kRate) * 4);
}

TEST_F(NullAudio, RegionStreamsStayInsideTheirMember)
{
    // An archive: a header, two sounds of different lengths, a trailer.
    const std::string first = ReadBytes(Tone("first.wav", kRate / 4));
    const std::string second = ReadBytes(Tone("second.ogg", kRate, 1, TONE_OGG));
    const std::string header(1000, 'H');
    const std::string archive =
        m_folder.WriteFile("Data.grp", header + first + second + std::string(777, 'T'));

    // Members are given as an offset and a length into the archive. a is the WAV right after the
    // 1000-byte header, and b is the Ogg that follows it.
    const tAudioHandle a = m_audio->CreateStream({archive, header.size(), first.size()}, 0);
    const tAudioHandle b = m_audio->CreateStream({archive, header.size() + first.size(), second.size()}, 0);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    // The WAV member holds 2000 frames (4000 bytes) and the mono Ogg holds 8000 frames (16000
    // bytes). Each stream measures only its own member.
    EXPECT_EQ(m_audio->GetLength(a), uint64_t(kRate / 4) * 2);
    EXPECT_EQ(m_audio->GetLength(b), uint64_t(kRate) * 2);

    // Capture starts after the good streams are open, so the check after the loop sees only lines
    // from the refusals.
    CLogCapture log;
    // Every region here must be refused. They run past the file's end, start past it, cover only
    // the header filler, or are too short to hold the first member.
    const struct { const char* name; uint64_t offset, length; } bad[] = {
        {"region past the end of the file", header.size() + first.size(), second.size() + 5000},
        {"offset past the end of the file", archive.size() + 1, 10},
        {"region holding no sound", 0, header.size()},
        {"member cut short", header.size(), 40},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_audio->CreateStream({archive, c.offset, c.length}, 0), 0u);
    }
    EXPECT_FALSE(log.Lines().empty());
}

TEST_F(NullAudio, DamagedAndMissingFilesAreRefused)
{
    CLogCapture log;
    const std::string wav = ReadBytes(Tone("a.wav", kRate));
    // Each damaged file is tried three ways: loaded from disk, loaded from memory, and opened as a
    // stream.
    const struct { const char* name; std::string bytes; } cases[] = {
        {"empty file", ""},
        {"noise", std::string(4096, '\x5a')},
        {"header only", wav.substr(0, 44)},
        {"RIFF header with a wrong size", "RIFF\xff\xff\xff\x7fWAVEfmt " + std::string(16, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case is written under the same name, replacing the previous file.
        const std::string path = m_folder.WriteFile("bad.wav", c.bytes);
        EXPECT_EQ(m_audio->LoadSampleFile(path, 100), 0u);
        EXPECT_EQ(m_audio->LoadSampleMemory(c.bytes.data(), c.bytes.size(), 100), 0u);
        EXPECT_EQ(m_audio->CreateStream({path, 0, 0}, 0), 0u);
    }
    // A file that does not exist is refused, and its name appears in the log.
    EXPECT_EQ(m_audio->CreateStream({m_folder.Path() + "/missing.ogg", 0, 0}, 0), 0u);
    EXPECT_TRUE(log.Contains("missing.ogg"));
    // A truncated file keeps what decodes.
    const tAudioHandle cut = m_audio->LoadSampleMemory(wav.data(), 44 + 2000, 100);
    ASSERT_NE(cut, 0u);
}

// An Ogg file cut short has no length in its pages: what is there is counted,
// plays and ends, and the file is said to end early, once per opening. A
// file damaged in the middle plays what comes before the damage, and says so.
TEST_F(NullAudio, OggCutShortOrDamagedPlaysWhatIsThereAndSaysSo)
{
    // Long enough for many pages after the codec's headers.
    const std::string whole = ReadBytes(Tone("whole.ogg", kRate * 20, 2, TONE_OGG));
    const std::string cut   = m_folder.WriteFile("cut.ogg", whole.substr(0, whole.size() / 2));
    CLogCapture log;
    const tAudioHandle stream = m_audio->CreateStream({cut, 0, 0}, 0);
    ASSERT_NE(stream, 0u);
    const uint64_t bytes = m_audio->GetLength(stream);
    EXPECT_GT(bytes, 0u);
    // The whole file would decode to 8000 × 20 frames × 2 channels × 2 bytes = 640000 bytes. The
    // cut file must report more than zero and less than that.
    EXPECT_LT(bytes, uint64_t{kRate} * 20 * 2 * 2);
    // The warning is logged when the stream is opened, before anything plays.
    EXPECT_EQ(log.Count("cut.ogg\" ends early (cut short or damaged); the "), 1);
    ASSERT_TRUE(m_audio->Play(stream, true));
    // 20 s of fake time covers more than the cut file holds, so the stream has reached its end.
    // The warning count is still 1.
    Advance(20000);
    EXPECT_EQ(m_audio->GetActivity(stream), AUDIOACTIVITY_STOPPED);
    EXPECT_EQ(log.Count("ends early"), 1);
    // A member of an archive is named by its own name, not the archive's.
    EXPECT_NE(m_audio->CreateStream({cut, 0, 0, "Music\\Cut.ogg"}, 0), 0u);
    EXPECT_EQ(log.Count("Audio: \"Music\\Cut.ogg\" ends early"), 1);

    std::string damaged = whole;
    // Flips bits in 600 bytes from the middle of the whole file. Its start and its last pages stay
    // intact.
    for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 600; ++i) {
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    }
    // Earlier lines are dropped, so the count below sees only this load.
    log.Clear();
    // The damaged file is loaded from memory with a four-voice limit and still yields a sample.
    // The log names it "(memory)".
    EXPECT_NE(m_audio->LoadSampleMemory(damaged.data(), damaged.size(), 4), 0u);
    EXPECT_EQ(log.Count("Audio: \"(memory)\" is damaged: it ends after "), 1);
}

}  // namespace
