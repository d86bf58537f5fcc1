#include <gtest/gtest.h>

#include "engine/platform/audio/CPlatformAudio.h"
#include "tests/engine/platform/audio/AudioFixtures.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

// Run with OpenAL told to use a driver that does not exist (see
// CMakeLists.txt): no device opens, and the game must run on silently.
TEST(NoOutputDevice, RunsSilentAndSaysSo)
{
    CLogCapture log;
    std::unique_ptr<CPlatformAudio> audio = CreatePlatformAudio();
    ASSERT_NE(audio, nullptr);
    EXPECT_FALSE(audio->HasOutput());
    EXPECT_TRUE(log.Contains("Audio: no output device"));
    EXPECT_TRUE(log.Contains("Audio: running without sound output"));

    CTempFolder folder;
    const std::string path = folder.Path() + "/a.wav";
    ASSERT_TRUE(WriteToneFile(path, TONE_WAV, 1, 8000, 8000, 440.0, 0.5));
    const tAudioHandle sample = audio->LoadSampleFile(path, 100);
    const tAudioHandle voice = audio->GetSampleVoice(sample);
    EXPECT_TRUE(audio->Play(voice, false));
    EXPECT_EQ(audio->GetActivity(voice), AUDIOACTIVITY_PLAYING);
}
