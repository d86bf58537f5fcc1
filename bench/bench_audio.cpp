/*
 * Times how long the platform audio mixer takes to render one 60 Hz tick of output, once under a
 * busy mix and once with nothing playing. WriteWav writes 16-bit PCM sine-tone files to /tmp. The
 * game-mix benchmark loads them as two looping music streams, one pitched tempo stream and a click
 * sample. main runs both benchmarks, then prints their ratio and the share of a real-time tick
 * that the busy mix takes.
 */
#include <benchmark/benchmark.h>

#include "bench/support/CRatioReporter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/platform/audio/CPlatformAudio.h"
#include "engine/files/FileIO.h"

namespace {

constexpr int kRate = 44100;
// Integer division: 44100 / 60 gives exactly 735 frames per tick.
constexpr int kTickFrames = kRate / 60;

// A 16-bit PCM WAV file of a tone.
std::string WriteWav(const std::string& path, int channels, double seconds)
{
    // The frame count is truncated, and every frame holds one 16-bit value per channel. A 4.0 s
    // stereo file has 176400 frames and 705600 data bytes.
    const uint32_t frames = static_cast<uint32_t>(seconds * kRate);
    const uint32_t dataBytes = frames * channels * 2;
    std::vector<uint8_t> bytes;
    // Values go out lowest byte first, which is the little-endian order the WAV headers need.
    const auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i))); };
    const auto put16 = [&](uint16_t v) { bytes.push_back(uint8_t(v)); bytes.push_back(uint8_t(v >> 8)); };
    const auto tag = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    // The RIFF size counts everything after its own field: the 4-byte WAVE tag, the 24-byte fmt
    // chunk, the 8-byte data header and the samples.
    tag("RIFF"); put32(36 + dataBytes); tag("WAVE");
    tag("fmt "); put32(16); put16(1); put16(uint16_t(channels)); put32(kRate);
    // Byte rate is rate × channels × 2, and block align is the bytes in one frame.
    put32(kRate * channels * 2); put16(uint16_t(channels * 2)); put16(16);
    tag("data"); put32(dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        // A 440 Hz tone at amplitude 12000 stays inside the int16 range. The same value is written
        // to each channel.
        const int16_t value = int16_t(12000 * std::sin(2.0 * 3.14159265 * 440.0 * i / kRate));
        for (int c = 0; c < channels; ++c) {
            put16(uint16_t(value));
        }
    }
    WriteFileAtomic(path, bytes.data(), bytes.size());
    return path;
}

// What a busy moment of play asks of the mixer: two music layers, a pitched
// stream and 24 short voices.
void BM_RenderGameMix(benchmark::State& state)
{
    std::unique_ptr<CPlatformAudioLoopback> audio = CreateOpenALLoopbackAudio(kRate);
    const std::string music = WriteWav("/tmp/ostrel_bench_music.wav", 2, 4.0);
    const std::string click = WriteWav("/tmp/ostrel_bench_click.wav", 1, 0.3);
    for (int i = 0; i < 2; ++i) {
        // Two copies of the same looping music file make the two music layers.
        audio->Play(audio->CreateStream({music, 0, 0}, AUDIOSTREAM_LOOP), false);
    }
    // The tempo stream wraps a stream opened with both the decode and loop flags.
    const tAudioHandle tempo = audio->CreateTempoStream(audio->CreateStream({music, 0, 0}, AUDIOSTREAM_DECODE | AUDIOSTREAM_LOOP), 0);
    audio->SetAttribute(tempo, AUDIOATTR_PITCH, 3.0f);
    audio->Play(tempo, false);
    const tAudioHandle sample = audio->LoadSampleFile(click, 100);
    // The buffer holds two floats per frame, so 1470 floats for one tick.
    std::vector<float> out(kTickFrames * 2);
    int tick = 0;
    for (auto _ : state) {
        // Iterations 0, 4, 8 and so on each start six voices of the click sample.
        if (tick++ % 4 == 0) {
            for (int i = 0; i < 6; ++i) {
                audio->Play(audio->GetSampleVoice(sample), false);
            }
        }
        audio->Render(out.data(), kTickFrames);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RenderGameMix);

// Baseline: the same output with nothing playing.
void BM_RenderSilence(benchmark::State& state)
{
    std::unique_ptr<CPlatformAudioLoopback> audio = CreateOpenALLoopbackAudio(kRate);
    std::vector<float> out(kTickFrames * 2);
    for (auto _ : state) {
        audio->Render(out.data(), kTickFrames);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RenderSilence);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintRatio("game mix / silent mix", "BM_RenderGameMix", "BM_RenderSilence");
        // Each iteration mixes one tick of sound (1/60 s).
        const double mix = r.Nanoseconds("BM_RenderGameMix");
        if (mix > 0) {
            // One tick is 1e9 / 60 ≈ 16,666,667 ns. A mix of 500,000 ns prints 3.00%.
            std::printf("game mix uses %.2f%% of real time\n", 100.0 * mix / (1e9 / 60.0));
        }
    });
}
