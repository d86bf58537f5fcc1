// The demo's sound as a player hears it: the real program over the demo data,
// its audio output on OpenAL's loopback device rendered one tick at a time,
// the intro video's picture in step with its sound track, and the same start
// on a machine without an output device.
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
#include "engine/components/CAIPlayOggVideo.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enEntityManager.h"
#include "engine/platform/audio/CPlatformAudio.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/sound/CMusicManager.h"
#include "engine/texture/CTexture.h"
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

// What a run sounded like: interleaved stereo float samples, and where each
// tick's sound begins (a deliberately slow tick renders more than the rest).
struct tRecording
{
    std::vector<float>  pcm;
    std::vector<size_t> tickStarts;   // frame index; tick N (1-based) begins at [N - 1]

    size_t Frames() const { return pcm.size() / 2; }
    size_t TickStart(int tick) const { return tick <= static_cast<int>(tickStarts.size()) ? tickStarts[tick - 1] : Frames(); }
};

// RMS of ticks [first, last] (1-based, inclusive) of `a`, or of `a` - `b`.
double Level(const tRecording& a, int first, int last, const tRecording* b = nullptr)
{
    const size_t begin = a.TickStart(first) * 2;
    const size_t end   = a.TickStart(last + 1) * 2;
    double       sum   = 0.0;
    for (size_t i = begin; i < end; ++i) {
        const double value = b ? double(a.pcm[i]) - double(b->pcm[i]) : double(a.pcm[i]);
        sum += value * value;
    }
    return end > begin ? std::sqrt(sum / double(end - begin)) : 0.0;
}

// 16-bit PCM WAV of interleaved float samples.
void WriteWav(const std::string& path, const std::vector<float>& pcm, int channels, int rate)
{
    std::ofstream out(path, std::ios::binary);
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
    put(1, 2);   // PCM
    put(static_cast<uint32_t>(channels), 2);
    put(static_cast<uint32_t>(rate), 4);
    put(static_cast<uint32_t>(rate * channels * 2), 4);   // bytes a second
    put(static_cast<uint32_t>(channels * 2), 2);          // bytes a frame
    put(16, 2);
    out.write("data", 4);
    put(dataBytes, 4);
    for (const float value : pcm) {
        const float clamped = std::max(-1.0f, std::min(1.0f, value));
        put(static_cast<uint32_t>(static_cast<int16_t>(std::lround(clamped * 32767.0f))) & 0xFFFFu, 2);
    }
}

// What the run sounded like, for a person to listen to: below the test
// build's e2e-artifacts.
void WriteListeningCopy(const tRecording& recording, const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(OSTREL_BINARY_DIR) / "e2e-artifacts";
    std::error_code             error;
    std::filesystem::create_directories(folder, error);
    WriteWav((folder / name).string(), recording.pcm, 2, kRate);
}

// The intro video's sound track, loose beside the program so it takes the
// group member's place, as long as the clip and silent: the picture keeps
// its clock and only the track's ticks are gone from what is heard.
void SilenceTheVideoTrack(const CGameHarness& game)
{
    const std::vector<float> silence(size_t{3} * kRate, 0.0f);
    const std::string        path = game.ProgramFolder() + "/Video/Intro.wav";
    std::filesystem::create_directories(game.ProgramFolder() + "/Video");
    WriteWav(path, silence, 1, kRate);
}

// The intro's video component, or null while its entity is not there.
const CAIPlayOggVideo* FindIntroVideo()
{
    const enEntityManager* entities = enEntityManager::GetLiveInstance();
    const CEntity*         entity   = entities ? entities->GetEntityByName("IntroVideo") : nullptr;
    if (!entity) {
        return nullptr;
    }
    for (const C_AI* ai : entity->GetPrefixAIs()) {
        if (const auto* video = dynamic_cast<const CAIPlayOggVideo*>(ai)) {
            return video;
        }
    }
    return nullptr;
}

// True when every pixel of the video's picture is white: a flash frame (the
// frames fading out of it and every other frame have darker pixels).
bool ShowsAFlash(const CAIPlayOggVideo& video)
{
    const std::shared_ptr<CTexture>& texture = video.GetTargetTexture();
    CRenderTexture*                  d3d     = texture ? texture->GetD3DTexture() : nullptr;
    tLockedRect                      locked;
    if (!d3d || d3d->LockRect(0, locked, LOCK_READONLY) != STATUS_OK) {
        return false;
    }
    tSurfaceDesc desc;
    d3d->GetLevelDesc(0, desc);
    bool white = true;
    for (uint32_t y = 0; y < desc.height && white; ++y) {
        const auto* row = static_cast<const uint8_t*>(locked.bits) + y * uint32_t(locked.pitch);
        for (uint32_t x = 0; x < desc.width * 4 && white; ++x) {
            white = row[x] >= 0xF0;
        }
    }
    d3d->UnlockRect(0);
    return white;
}

// What the intro video showed in one tick, seen right after the game's tick.
struct tVideoTick
{
    int    iShownFrame = -1;   // index in the clip; -1 before the first picture of a run
    double fTrackSeconds = 0;  // the sound track's play position
    bool   bFlash = false;
};

class EndToEndSound : public ::testing::Test
{
protected:
    void TearDown() override { SetTestAudioDevice({}); }

    // The intro for kTicks ticks on the loopback device; what came out. The
    // tick `slowTick` takes a second longer, as a hitch in a frame would:
    // its sound goes on for that second before the next tick.
    tRecording RunOnLoopback(CGameHarness& game, int slowTick = 0, std::vector<tVideoTick>* video = nullptr)
    {
        CPlatformAudioLoopback* output = nullptr;   // owned by the program's sound layer
        SetTestAudioDevice([&output] {
            std::unique_ptr<CPlatformAudioLoopback> loopback = CreateOpenALLoopbackAudio(kRate);
            output = loopback.get();
            return std::unique_ptr<CPlatformAudio>(std::move(loopback));
        });
        tRecording recording;
        game.m_iTicks = kTicks;
        game.m_onTick = [&](CMyD3DApplication&, int tick) {
            ASSERT_NE(output, nullptr);
            if (video) {
                tVideoTick seen;
                if (const CAIPlayOggVideo* component = FindIntroVideo()) {
                    const enTheoraPlayer& player = component->GetPlayer();
                    seen.iShownFrame   = static_cast<int>(player.GetDecodedFrameCount()) - 1;
                    seen.fTrackSeconds = player.GetSoundTrack().GetPositionSeconds();
                    seen.bFlash        = ShowsAFlash(*component);
                }
                video->push_back(seen);
            }
            const int    frames = kFramesPerTick + (tick == slowTick ? kRate : 0);
            const size_t at     = recording.pcm.size();
            recording.tickStarts.push_back(at / 2);
            recording.pcm.resize(at + static_cast<size_t>(frames) * 2);
            output->Render(recording.pcm.data() + at, frames);
        };
        EXPECT_EQ(game.Run({"/debuginfolevel", "3"}), 0);
        EXPECT_EQ(game.m_iTicksRun, kTicks);
        return recording;
    }
};

}  // namespace

// The intro rings its chime (a sound event, from the loose Chime.wav) as the
// scene starts and fades its music in (streamed from Data.grp). A second run
// without the chime's file hears the music alone: the difference between the
// runs is the chime, and nothing else. Both runs silence the video's track
// (its ticks are heard in the test below), so they hear music and chime only.
TEST_F(EndToEndSound, IntroPlaysItsChimeAndMusicThroughOpenAL)
{
    tRecording both;
    {
        CGameHarness game;
        SilenceTheVideoTrack(game);
        both = RunOnLoopback(game);
        const std::vector<std::string>& lines = game.Log().Lines();
        EXPECT_FALSE(game.Log().Contains("Audio: no output device"));
        const int scene = FindLine(lines, {"Load scene finished: Intro.xml."});
        const int chime = FindLine(lines, {"Created Sound Sample from generic file: ", "Chime.wav"});
        const int music = FindLine(lines, {"Created Music Stream from grouped file: ", "Intro.ogg"});
        EXPECT_GE(scene, 0);
        EXPECT_GT(chime, scene);
        EXPECT_GT(music, chime);   // the message is handled in the first tick
        EXPECT_GE(FindLine(lines, {"Created Sound Stream from generic file: ", "Intro.wav"}), 0);
        EXPECT_EQ(FindLine(lines, {"Failed to load Sound"}), -1);
        EXPECT_EQ(FindLine(lines, {"Failed to create music stream"}), -1);
    }
    ASSERT_EQ(both.pcm.size(), size_t(kTicks) * kFramesPerTick * 2);

    tRecording musicOnly;
    {
        CGameHarness game;
        SilenceTheVideoTrack(game);
        game.RemoveProgramFile("Sound/Chime.wav");
        musicOnly = RunOnLoopback(game);
        EXPECT_TRUE(game.Log().Contains("Failed to load Sound Sample from file: "));
    }
    ASSERT_EQ(musicOnly.pcm.size(), both.pcm.size());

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

// The intro video's picture and its sound track in step, as a player sees and
// hears them: the picture flashes white where the track ticks. A run with the
// track silenced (the picture keeps the same clock) leaves the ticks alone in
// the difference; each flash must appear within a video frame of its tick's
// onset. One tick is a second slow: the sound plays on through it, the
// picture skips the frames it missed (the flash among them) in at most half a
// second's worth per tick, and is back in step two ticks later.
TEST_F(EndToEndSound, IntroVideoIsInStepWithItsSoundTrackAlsoAfterASlowFrame)
{
    constexpr int kSlowTick = 45;   // the clip's second flash, at 1.48 s, falls in its second
    // A key in the first tick skips the studio's screen: the title with the
    // video follows within a few ticks.
    const char* const kSkipStudio = "key tap Escape\nframe\n";

    tRecording             heard;
    std::vector<tVideoTick> seen;
    {
        CGameHarness game;
        game.m_sReplayScript = kSkipStudio;
        heard = RunOnLoopback(game, kSlowTick, &seen);
        EXPECT_TRUE(game.Log().Contains("Created Sound Stream from grouped file: "));
        EXPECT_EQ(game.Log().Count("Failed to load Sound Stream"), 0);
    }
    WriteListeningCopy(heard, "intro-sound.wav");
    tRecording withoutTrack;
    {
        CGameHarness game;
        SilenceTheVideoTrack(game);
        game.m_sReplayScript = kSkipStudio;
        withoutTrack = RunOnLoopback(game, kSlowTick);
    }
    ASSERT_EQ(heard.pcm.size(), size_t(kTicks * kFramesPerTick + kRate) * 2);
    ASSERT_EQ(withoutTrack.pcm.size(), heard.pcm.size());
    ASSERT_EQ(seen.size(), size_t(kTicks));

    // Where the track's ticks begin: loud after a tenth of a second of quiet.
    std::vector<size_t> onsets;
    size_t              lastLoud = 0;
    for (size_t frame = 0; frame < heard.Frames(); ++frame) {
        const float difference = std::max(std::fabs(heard.pcm[frame * 2] - withoutTrack.pcm[frame * 2]),
                                          std::fabs(heard.pcm[frame * 2 + 1] - withoutTrack.pcm[frame * 2 + 1]));
        if (difference > 0.01f) {
            if (onsets.empty() || frame - lastLoud > size_t(kRate) / 10) {
                onsets.push_back(frame);
            }
            lastLoud = frame;
        }
    }
    // Where the flashes are seen: the first tick showing one; its picture is
    // on screen while that tick's sound plays.
    std::vector<size_t> flashes;
    for (int tick = 1; tick <= kTicks; ++tick) {
        if (seen[tick - 1].bFlash && (tick == 1 || !seen[tick - 2].bFlash)) {
            flashes.push_back(heard.TickStart(tick));
        }
    }

    // A tick at 0.48 s, 1.48 s (in the slow tick) and 2.48 s of the clip,
    // then again in its second run; five seconds are heard in all.
    ASSERT_GE(onsets.size(), 4u);
    const size_t slowBegin = heard.TickStart(kSlowTick), slowEnd = heard.TickStart(kSlowTick + 1);
    const auto   inSlowTick = [&](size_t frame) { return frame >= slowBegin && frame < slowEnd; };
    EXPECT_EQ(std::count_if(onsets.begin(), onsets.end(), inSlowTick), 1);
    constexpr size_t kOneVideoFrame = kRate / 25;
    for (const size_t onset : onsets) {
        SCOPED_TRACE(::testing::Message() << "the track ticks at " << double(onset) / kRate << " s");
        const auto flash = std::find_if(flashes.begin(), flashes.end(), [&](size_t shown) {
            return shown + kOneVideoFrame >= onset && shown <= onset + kOneVideoFrame;
        });
        // The slow tick heard its tick but never showed its flash: the
        // picture caught up past it.
        EXPECT_EQ(flash != flashes.end(), !inSlowTick(onset));
    }
    EXPECT_EQ(flashes.size() + 1, onsets.size());   // no flash without its tick
    EXPECT_TRUE(std::any_of(flashes.begin(), flashes.end(), [&](size_t shown) { return shown > slowEnd; }));

    // Every tick, the picture shown is the frame the track's position is at,
    // but for the catch-up after the slow tick, which moves half a second a
    // tick.
    std::vector<int> outOfStep;
    for (int tick = 1; tick <= kTicks; ++tick) {
        const tVideoTick& v = seen[tick - 1];
        if (v.iShownFrame >= 0 && std::fabs(v.iShownFrame / 25.0 - v.fTrackSeconds) > 1.0 / 25 + 1e-3) {
            outOfStep.push_back(tick);
        }
    }
    EXPECT_EQ(outOfStep, (std::vector<int>{kSlowTick + 1, kSlowTick + 2}));
    EXPECT_EQ(seen[kSlowTick].iShownFrame - seen[kSlowTick - 1].iShownFrame, 12);

    // The ticks sit under the music: their loudest tick of sound is well below
    // the music's level then.
    double loudestTick = 0.0;
    for (int tick = 60; tick <= kTicks; ++tick) {
        loudestTick = std::max(loudestTick, Level(heard, tick, tick, &withoutTrack));
    }
    EXPECT_GT(loudestTick, 0.005);
    EXPECT_LT(loudestTick, 0.5 * Level(withoutTrack, 120, kTicks));
}

// No output device: the program says so, runs silent, and plays on as if it
// were heard (the music and the chime are still loaded and started, and so is
// the buttons' click, whose sample comes from Data.grp).
TEST_F(EndToEndSound, WithoutAnOutputDeviceTheIntroRunsSilently)
{
    CGameHarness game;
    SetTestAudioDevice([] { return std::unique_ptr<CPlatformAudio>(); });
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
