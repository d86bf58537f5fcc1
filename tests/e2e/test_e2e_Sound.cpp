// The demo's sound as a player hears it: the real program over the demo data,
// its audio output on OpenAL's loopback device rendered one tick at a time,
// and the same start on a machine without an output device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Source/Main/CMyD3DApplication.h"
#include "engine/platform/audio/CPlatformAudio.h"
#include "engine/sound/CMusicManager.h"
#include "tests/e2e/CGameHarness.h"

namespace {

constexpr int kRate          = 48000;
constexpr int kFramesPerTick = kRate / 60;
constexpr int kTicks         = 240;

// Index of the first line at or after `from` that contains every one of
// `texts`; -1 if none.
int FindLine(const std::vector<std::string>& lines, const std::vector<std::string>& texts, int from = 0)
{
    for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i) {
        if (std::all_of(texts.begin(), texts.end(),
                        [&](const std::string& text) { return lines[i].find(text) != std::string::npos; })) {
            return i;
        }
    }
    return -1;
}

// Interleaved stereo float samples of a run, `kFramesPerTick` frames a tick.
using tRecording = std::vector<float>;

// RMS of ticks [first, last] (1-based, inclusive) of `a`, or of `a` - `b`.
double Level(const tRecording& a, int first, int last, const tRecording* b = nullptr)
{
    const size_t begin = static_cast<size_t>(first - 1) * kFramesPerTick * 2;
    const size_t end   = std::min(a.size(), static_cast<size_t>(last) * kFramesPerTick * 2);
    double       sum   = 0.0;
    for (size_t i = begin; i < end; ++i) {
        const double value = b ? double(a[i]) - double((*b)[i]) : double(a[i]);
        sum += value * value;
    }
    return end > begin ? std::sqrt(sum / double(end - begin)) : 0.0;
}

// What the run sounded like, for a person to listen to: 16-bit stereo WAV
// below the test build's e2e-artifacts.
void WriteListeningCopy(const tRecording& pcm, const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(OSTREL_BINARY_DIR) / "e2e-artifacts";
    std::error_code             error;
    std::filesystem::create_directories(folder, error);
    std::ofstream out(folder / name, std::ios::binary);
    const auto    put = [&out](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    };
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    out.write("RIFF", 4);
    put(36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4);
    put(1, 2);                 // PCM
    put(2, 2);                 // stereo
    put(kRate, 4);
    put(kRate * 4, 4);         // bytes a second
    put(4, 2);                 // bytes a frame
    put(16, 2);
    out.write("data", 4);
    put(dataBytes, 4);
    for (const float value : pcm) {
        const float clamped = std::max(-1.0f, std::min(1.0f, value));
        put(static_cast<uint32_t>(static_cast<int16_t>(std::lround(clamped * 32767.0f))) & 0xFFFFu, 2);
    }
}

class EndToEndSound : public ::testing::Test
{
protected:
    void TearDown() override { SetTestAudioDevice({}); }

    // The intro for kTicks ticks on the loopback device; what came out.
    tRecording RunOnLoopback(CGameHarness& game)
    {
        CPlatformAudioLoopback* output = nullptr;   // owned by the program's sound layer
        SetTestAudioDevice([&output] {
            std::unique_ptr<CPlatformAudioLoopback> loopback = CreateOpenALLoopbackAudio(kRate);
            output = loopback.get();
            return std::unique_ptr<CPlatformAudio>(std::move(loopback));
        });
        tRecording pcm;
        game.m_iTicks  = kTicks;
        game.m_onTick  = [&](CMyD3DApplication&, int) {
            ASSERT_NE(output, nullptr);
            const size_t at = pcm.size();
            pcm.resize(at + kFramesPerTick * 2);
            output->Render(pcm.data() + at, kFramesPerTick);
        };
        EXPECT_EQ(game.Run({"/debuginfolevel", "3"}), 0);
        EXPECT_EQ(game.m_iTicksRun, kTicks);
        return pcm;
    }
};

}  // namespace

// The intro rings its chime (a sound event, from the loose Chime.wav) as the
// scene starts and fades its music in (streamed from Data.grp). A second run
// without the chime's file hears the music alone: the difference between the
// runs is the chime, and nothing else.
TEST_F(EndToEndSound, IntroPlaysItsChimeAndMusicThroughOpenAL)
{
    tRecording both;
    {
        CGameHarness game;
        both = RunOnLoopback(game);
        const std::vector<std::string>& lines = game.Log().Lines();
        EXPECT_FALSE(game.Log().Contains("Audio: no output device"));
        const int scene = FindLine(lines, {"Load scene finished: Intro.xml."});
        const int chime = FindLine(lines, {"Created Sound Sample from generic file: ", "Chime.wav"});
        const int music = FindLine(lines, {"Created Music Stream from grouped file: ", "Intro.ogg"});
        EXPECT_GE(scene, 0);
        EXPECT_GT(chime, scene);
        EXPECT_GT(music, chime);   // the message is handled in the first tick
        EXPECT_EQ(FindLine(lines, {"Failed to load Sound"}), -1);
    EXPECT_EQ(FindLine(lines, {"Failed to create music stream"}), -1);
    }
    ASSERT_EQ(both.size(), size_t(kTicks) * kFramesPerTick * 2);
    WriteListeningCopy(both, "intro-sound.wav");

    tRecording musicOnly;
    {
        CGameHarness game;
        game.RemoveProgramFile("Sound/Chime.wav");
        musicOnly = RunOnLoopback(game);
        EXPECT_TRUE(game.Log().Contains("Failed to load Sound Sample from file: "));
    }
    ASSERT_EQ(musicOnly.size(), both.size());

    // The music fades in over its first 67 ticks, then plays on at full level.
    const double rising = Level(musicOnly, 2, 20);
    const double full   = Level(musicOnly, 120, kTicks);
    EXPECT_GT(rising, 0.002);
    EXPECT_GT(full, 0.05);
    EXPECT_GT(full, 3.0 * rising);

    // The chime: loud from the first tick, gone after its 1.6 s.
    EXPECT_GT(Level(both, 1, 6, &musicOnly), 0.05);
    EXPECT_GT(Level(both, 1, 6, &musicOnly), 2.0 * Level(musicOnly, 1, 6));
    EXPECT_LT(Level(both, 110, kTicks, &musicOnly), 1e-3);
}

// No output device: the program says so, runs silent, and plays on as if it
// were heard (the music and the chime are still loaded and started, and so is
// the buttons' click, whose sample comes from Data.grp).
TEST_F(EndToEndSound, WithoutAnOutputDeviceTheIntroRunsSilently)
{
    SetTestAudioDevice([] { return std::unique_ptr<CPlatformAudio>(); });
    CGameHarness game;
    game.m_iTicks = 120;
    bool clickStarted = false;
    game.m_onTick = [&clickStarted](CMyD3DApplication&, int tick) {
        if (tick == 60) {
            clickStarted = CMusicManager::Instance().PlaySoundByName("click")->IsActive();
        }
    };
    ASSERT_EQ(game.Run({"/debuginfolevel", "3"}), 0);
    EXPECT_EQ(game.m_iTicksRun, 120);

    const std::vector<std::string>& lines = game.Log().Lines();
    const int none   = FindLine(lines, {"Audio: no output device"});
    const int silent = FindLine(lines, {"Audio: running without sound output"});
    EXPECT_GE(none, 0);
    EXPECT_GT(silent, none);
    EXPECT_GT(FindLine(lines, {"InitAudio finished."}), silent);
    EXPECT_GE(FindLine(lines, {"Created Sound Sample from generic file: ", "Chime.wav"}), 0);
    EXPECT_GE(FindLine(lines, {"Created Music Stream from grouped file: ", "Intro.ogg"}), 0);
    EXPECT_GE(FindLine(lines, {"Created Sound Sample from grouped file: ", "Click.wav"}), 0);
    EXPECT_TRUE(clickStarted);
    EXPECT_EQ(FindLine(lines, {"Failed to load Sound"}), -1);
    EXPECT_EQ(FindLine(lines, {"Failed to create music stream"}), -1);
}
