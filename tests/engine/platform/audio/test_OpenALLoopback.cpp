/*
 * Tests the OpenAL implementation through OpenAL Soft's loopback device, where the test pulls
 * mixed stereo float frames with Render. The fixture installs the fake clock, then creates and
 * starts the loopback object at 44100 Hz. Playback moves only as far as frames are rendered, while
 * volume slides follow the fake clock. Helpers measure the rendered output: RMS level per channel,
 * audible length in 10 ms windows, and frequency from zero crossings. One test uses the default
 * device and its streaming thread instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/platform/audio/CPlatformAudio.h"
#include "engine/platform/core/CPlatformClock.h"
#include "tests/engine/platform/audio/AudioFixtures.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

namespace {

constexpr int kLoopbackRate = 44100;
// One window is 441 frames. This sets the resolution of AudibleSeconds, and explains why its
// tolerances are about 0.011 s.
constexpr int kWindow = 441;   // 10 ms

// Real mixing through OpenAL's loopback device: every frame heard comes out
// of Render, so lengths and levels can be measured exactly.
class OpenALLoopback : public ::testing::Test
{
protected:
    // Slides are timed by this value. The tests move it by adding to it directly.
    int64_t                                 m_iNowMs = 1000;
    CTempFolder                             m_folder;
    std::unique_ptr<CPlatformAudioLoopback> m_audio;

    void SetUp() override
    {
        CPlatformClock::SetTestSource([this] { return m_iNowMs; }, 1000);
        m_audio = CreateOpenALLoopbackAudio(kLoopbackRate);
        // An ASSERT in SetUp ends the test with this message when no loopback object can be made.
        ASSERT_NE(m_audio, nullptr) << "OpenAL Soft with ALC_SOFT_loopback is required";
        m_audio->Start();
    }
    void TearDown() override
    {
        // The audio object is freed before the real clock is restored.
        m_audio.reset();
        CPlatformClock::Reset();
    }

    std::string Tone(const std::string& name, eToneFormat format, int channels, double seconds,
                     double frequency = 440.0)
    {
        const std::string path = m_folder.Path() + "/" + name;
        // The frame count is seconds × 44100, truncated; for example, 0.3 s gives 13230 frames.
        EXPECT_TRUE(WriteToneFile(path, format, channels, kLoopbackRate, static_cast<int>(seconds * kLoopbackRate), frequency, 0.5));
        return path;
    }

    // The mixer ramps a gain change over one render step; measure after it.
    void Settle() { Render(0.02); }

    // Stereo frames, interleaved.
    std::vector<float> Render(double seconds)
    {
        // The buffer holds two floats per frame, and Render is passed the frame count, which is
        // half the buffer size.
        std::vector<float> out(static_cast<size_t>(seconds * kLoopbackRate) * 2);
        m_audio->Render(out.data(), static_cast<int>(out.size() / 2));
        return out;
    }

    // Root mean square of one channel (0 left, 1 right, 2 both) over frames [from, to).
    static double Rms(const std::vector<float>& pcm, int channel, size_t from = 0, size_t to = ~size_t(0))
    {
        // The default end runs to the last frame. When the range is empty, count stays 0 and the
        // result is 0.
        to = std::min(to, pcm.size() / 2);
        double sum = 0.0;
        size_t count = 0;
        for (size_t i = from; i < to; ++i) {
            for (int c = 0; c < 2; ++c) {
                if (channel == 2 || channel == c) {
                    sum += double(pcm[i * 2 + c]) * pcm[i * 2 + c];
                    ++count;
                }
            }
        }
        return count ? std::sqrt(sum / count) : 0.0;
    }

    // Seconds of sound: the end of the last 10 ms window that is not silent.
    static double AudibleSeconds(const std::vector<float>& pcm)
    {
        const size_t frames = pcm.size() / 2;
        size_t last = 0;
        for (size_t start = 0; start < frames; start += kWindow) {
            // A sine of amplitude 0.5 has an RMS of about 0.354, far above the 0.01 silence
            // threshold.
            if (Rms(pcm, 2, start, start + kWindow) > 0.01) {
                // The end of the window is clamped to the frame count when the final window is
                // short.
                last = std::min(start + kWindow, frames);
            }
        }
        return double(last) / kLoopbackRate;
    }

    // Frequency from the rising zero crossings of the left channel.
    static double Frequency(const std::vector<float>& pcm, size_t from, size_t to)
    {
        int crossings = 0;
        for (size_t i = from + 1; i < to; ++i) {
            // One rising crossing marks each cycle. For example, 440 crossings over 22050 frames
            // gives 440 × 44100 / 22050 = 880 Hz.
            if (pcm[(i - 1) * 2] < 0.0f && pcm[i * 2] >= 0.0f) {
                ++crossings;
            }
        }
        return crossings * double(kLoopbackRate) / double(to - from);
    }
};

TEST_F(OpenALLoopback, WavSampleAndOggStreamPlayAtTheirLength)
{
    const tAudioHandle sample = m_audio->LoadSampleFile(Tone("a.wav", TONE_WAV, 1, 0.5), 100);
    ASSERT_NE(sample, 0u);
    const tAudioHandle voice = m_audio->GetSampleVoice(sample);
    ASSERT_TRUE(m_audio->Play(voice, false));
    // One second is mixed, but only the first half holds sound. Once it has been rendered, the
    // voice reports STOPPED.
    const std::vector<float> wav = Render(1.0);
    EXPECT_NEAR(AudibleSeconds(wav), 0.5, 0.02);
    EXPECT_GT(Rms(wav, 2, 0, kLoopbackRate / 2), 0.1);
    EXPECT_EQ(m_audio->GetActivity(voice), AUDIOACTIVITY_STOPPED);

    const tAudioHandle stream =
        m_audio->CreateStream({Tone("b.ogg", TONE_OGG, 2, 0.3), 0, 0}, AUDIOSTREAM_AUTOFREE);
    ASSERT_NE(stream, 0u);
    // 13230 frames × 2 channels × 2 bytes = 52920 bytes.
    EXPECT_EQ(m_audio->GetLength(stream), uint64_t(0.3 * kLoopbackRate) * 4);
    ASSERT_TRUE(m_audio->Play(stream, false));
    // After 0.15 s has been rendered, the stream is halfway through and still playing.
    const std::vector<float> ogg = Render(0.15);
    EXPECT_EQ(m_audio->GetActivity(stream), AUDIOACTIVITY_PLAYING);
    EXPECT_NEAR(m_audio->BytesToSeconds(stream, m_audio->GetPosition(stream)), 0.15, 0.01);
    std::vector<float> rest = Render(0.85);
    // The two renders are joined in order, so the audible length is measured over the whole
    // second.
    rest.insert(rest.begin(), ogg.begin(), ogg.end());
    EXPECT_NEAR(AudibleSeconds(rest), 0.3, 0.02);
    EXPECT_GT(Rms(rest, 2, 0, kLoopbackRate / 4), 0.1);
    // Ended and freed by itself.
    EXPECT_EQ(m_audio->GetLength(stream), kAudioBadBytes);
}

TEST_F(OpenALLoopback, VolumeAndPanShapeTheOutput)
{
    const tAudioHandle sample = m_audio->LoadSampleFile(Tone("a.wav", TONE_WAV, 1, 0.3), 100);
    // Each call takes a fresh voice and renders 0.2 s of the 0.3 s tone to measure. It then
    // renders 0.2 s more so the tone has ended before the next call.
    const auto playWith = [&](float volume, float pan) {
        const tAudioHandle voice = m_audio->GetSampleVoice(sample);
        m_audio->SetAttribute(voice, AUDIOATTR_VOLUME, volume);
        m_audio->SetAttribute(voice, AUDIOATTR_PAN, pan);
        m_audio->Play(voice, false);
        const std::vector<float> pcm = Render(0.2);
        Render(0.2);   // let it end
        return pcm;
    };
    const std::vector<float> full = playWith(1.0f, 0.0f);
    const std::vector<float> half = playWith(0.5f, 0.0f);
    ASSERT_GT(Rms(full, 2), 0.1);
    // Gain is linear: volume 0.5 halves the RMS.
    EXPECT_NEAR(Rms(half, 2) / Rms(full, 2), 0.5, 0.02);
    EXPECT_NEAR(Rms(full, 0), Rms(full, 1), 0.01);

    const std::vector<float> left = playWith(1.0f, -1.0f);
    const std::vector<float> right = playWith(1.0f, 1.0f);
    // Full pan to one side leaves the other channel below a tenth of its level.
    EXPECT_LT(Rms(left, 1), 0.1 * Rms(left, 0));
    EXPECT_LT(Rms(right, 0), 0.1 * Rms(right, 1));

    // A stereo stream turns towards the side as well.
    const tAudioHandle stream = m_audio->CreateStream({Tone("b.ogg", TONE_OGG, 2, 0.3), 0, 0}, 0);
    m_audio->SetAttribute(stream, AUDIOATTR_PAN, 1.0f);
    m_audio->Play(stream, false);
    const std::vector<float> stereo = Render(0.2);
    // Even a stereo source panned fully right keeps its left channel below a fifth of its right.
    EXPECT_LT(Rms(stereo, 0), 0.2 * Rms(stereo, 1));

    // The global volume of streams scales streams only.
    m_audio->SetGlobalVolume(AUDIOGLOBAL_STREAMS, 0.0f);
    Settle();
    // The sample voices played earlier have ended, so only the muted stream is left to be heard.
    EXPECT_LT(Rms(Render(0.05), 2), 0.001);
}

TEST_F(OpenALLoopback, SlidesReachTheirTarget)
{
    // A looping half-second tone, so sound never stops while the slides run.
    const tAudioHandle stream =
        m_audio->CreateStream({Tone("a.wav", TONE_WAV, 1, 0.5), 0, 0}, AUDIOSTREAM_LOOP);
    m_audio->Play(stream, false);
    const double base = Rms(Render(0.1), 2);
    ASSERT_GT(base, 0.1);

    // The gain slides from 1 to 0.25 over 200 ms. At 100 ms it is 1 + (0.25 − 1) × 0.5 = 0.625 of
    // the base level.
    ASSERT_TRUE(m_audio->SlideVolume(stream, 0.25f, 200));
    // Only the clock moves here; Settle then renders so that the new gain shows in the mixed
    // output.
    m_iNowMs += 100;
    EXPECT_TRUE(m_audio->IsVolumeSliding(stream));
    Settle();
    EXPECT_NEAR(Rms(Render(0.1), 2) / base, 0.625, 0.03);

    // At 250 ms the slide is over, and the gain holds at 0.25.
    m_iNowMs += 150;
    EXPECT_FALSE(m_audio->IsVolumeSliding(stream));
    Settle();
    EXPECT_NEAR(Rms(Render(0.1), 2) / base, 0.25, 0.02);

    // A slide to zero mutes the stream but does not stop it.
    ASSERT_TRUE(m_audio->SlideVolume(stream, 0.0f, 50));
    m_iNowMs += 60;
    Settle();
    EXPECT_LT(Rms(Render(0.1), 2), 0.001);
    EXPECT_EQ(m_audio->GetActivity(stream), AUDIOACTIVITY_PLAYING);   // silent, still playing
}

TEST_F(OpenALLoopback, TempoStreamShiftsPitchAndKeepsLength)
{
    // A one-second tone is decoded by one stream and played through a tempo stream that takes that
    // stream over.
    const tAudioHandle source = m_audio->CreateStream({Tone("a.wav", TONE_WAV, 1, 1.0), 0, 0}, AUDIOSTREAM_DECODE);
    const tAudioHandle stream = m_audio->CreateTempoStream(source, AUDIOSTREAM_AUTOFREE);
    ASSERT_NE(stream, 0u);
    // 12 semitones is one octave, so 440 Hz should come out near 880 Hz while the length stays
    // near 1 s.
    ASSERT_TRUE(m_audio->SetAttribute(stream, AUDIOATTR_PITCH, 12.0f));
    ASSERT_TRUE(m_audio->Play(stream, true));
    const std::vector<float> pcm = Render(1.5);
    EXPECT_NEAR(AudibleSeconds(pcm), 1.0, 0.1);
    // Frequency is measured from 0.25 s to 0.75 s, away from the start and the end.
    EXPECT_NEAR(Frequency(pcm, kLoopbackRate / 4, kLoopbackRate * 3 / 4), 880.0, 30.0);
}

TEST_F(OpenALLoopback, LoopingStopsWhenClearedWhilePlaying)
{
    // A 0.2 s tone that loops, so one second of rendering should hold sound throughout.
    const tAudioHandle stream =
        m_audio->CreateStream({Tone("a.wav", TONE_WAV, 1, 0.2), 0, 0}, AUDIOSTREAM_LOOP);
    m_audio->Play(stream, false);
    const std::vector<float> looped = Render(1.0);
    EXPECT_NEAR(AudibleSeconds(looped), 1.0, 0.011);
    // Each loop wraps the position back inside the tone, so it stays below the length.
    EXPECT_LT(m_audio->GetPosition(stream), m_audio->GetLength(stream));
    EXPECT_EQ(m_audio->GetActivity(stream), AUDIOACTIVITY_PLAYING);

    // With looping cleared, the current pass runs to its end. The stream then stops with its
    // position at the length.
    ASSERT_TRUE(m_audio->SetLooping(stream, false));
    Render(1.0);
    EXPECT_EQ(m_audio->GetActivity(stream), AUDIOACTIVITY_STOPPED);
    EXPECT_EQ(m_audio->GetPosition(stream), m_audio->GetLength(stream));

    // Played again after its end, it starts over; positions can be set.
    ASSERT_TRUE(m_audio->Play(stream, false));
    ASSERT_TRUE(m_audio->SetPosition(stream, m_audio->SecondsToBytes(stream, 0.15)));
    EXPECT_NEAR(AudibleSeconds(Render(0.3)), 0.05, 0.011);
}

TEST_F(OpenALLoopback, RegionStreamPlaysOnlyItsMember)
{
    const auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string first = bytes(Tone("a.wav", TONE_WAV, 1, 0.2));
    const std::string second = bytes(Tone("b.wav", TONE_WAV, 1, 0.6));
    // Layout: 512 filler bytes, then the 0.2 s WAV, then the 0.6 s WAV. The stream covers the
    // first member only, so hearing more than 0.2 s would mean it ran into the second.
    const std::string archive = m_folder.WriteFile("Data.grp", std::string(512, 'G') + first + second);
    const tAudioHandle stream = m_audio->CreateStream({archive, 512, first.size()}, 0);
    ASSERT_NE(stream, 0u);
    m_audio->Play(stream, false);
    EXPECT_NEAR(AudibleSeconds(Render(1.0)), 0.2, 0.011);
}

// The default device (OpenAL's null output under scripts/test) with its
// streaming thread; nothing here waits for the thread.
TEST(OpenALDefaultDevice, StartsAndStopsWithItsStreamingThread)
{
    CTempFolder folder;
    const std::string path = folder.Path() + "/a.ogg";
    ASSERT_TRUE(WriteToneFile(path, TONE_OGG, 2, 44100, 44100, 440.0, 0.5));
    std::unique_ptr<CPlatformAudio> audio = CreatePlatformAudio();
    ASSERT_NE(audio, nullptr);
    // The stream loops, so it is still playing whenever its state is checked.
    const tAudioHandle stream = audio->CreateStream({path, 0, 0}, AUDIOSTREAM_LOOP);
    ASSERT_NE(stream, 0u);
    EXPECT_TRUE(audio->Play(stream, false));
    EXPECT_EQ(audio->GetActivity(stream), AUDIOACTIVITY_PLAYING);
    // A slide is left running while the device is stopped.
    EXPECT_TRUE(audio->SlideVolume(stream, 0.0f, 1000));
    // Stop leaves the stream STOPPED. After Start, the same handle plays again.
    audio->Stop();
    EXPECT_EQ(audio->GetActivity(stream), AUDIOACTIVITY_STOPPED);
    audio->Start();
    EXPECT_TRUE(audio->Play(stream, false));
}

// A stream damaged in the middle plays up to the damage; the streaming thread
// does not log, so the line reaches the log when the game next asks after the
// stream, once.
TEST_F(OpenALLoopback, AStreamDamagedInTheMiddleSaysSoOnce)
{
    std::string bytes;
    {
        std::ifstream in(Tone("long.ogg", TONE_OGG, 2, 4.0), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Past the first sound pages and before the last, which give the length.
    for (size_t i = bytes.size() * 2 / 3; i < bytes.size() * 2 / 3 + 1000; ++i) {
        // Flips bits in 1000 bytes starting two thirds into the file.
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    }
    const std::string path = m_folder.WriteFile("damaged.ogg", bytes);
    CLogCapture log;
    const tAudioHandle stream = m_audio->CreateStream({path, 0, 0}, 0);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(m_audio->Play(stream, false));
    // 4.5 s covers the whole 4 s tone. The sound must last past 1 s and end before 3.9 s.
    const std::vector<float> pcm = Render(4.5);
    EXPECT_GT(AudibleSeconds(pcm), 1.0);
    EXPECT_LT(AudibleSeconds(pcm), 3.9);
    EXPECT_EQ(m_audio->GetActivity(stream), AUDIOACTIVITY_STOPPED);
    // A second query must not log the damage again.
    EXPECT_EQ(m_audio->GetActivity(stream), AUDIOACTIVITY_STOPPED);
    EXPECT_EQ(log.Count("damaged.ogg\" is damaged: it ends after "), 1);
}

}  // namespace
