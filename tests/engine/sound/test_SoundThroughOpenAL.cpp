#include "tests/engine/sound/SoundTestWorld.h"

#include <cmath>

namespace {

// The sound classes over real mixing: OpenAL's loopback device, rendered a
// tick at a time.
class SoundThroughOpenAL : public SoundTestWorld
{
protected:
    CPlatformAudioLoopback* m_output = nullptr;   // owned by CSoundDevice

    void SetUp() override
    {
        SoundTestWorld::SetUp();
        std::unique_ptr<CPlatformAudioLoopback> output = CreateOpenALLoopbackAudio(44100);
        ASSERT_NE(output, nullptr);
        m_output = output.get();
        CSoundDevice::Install(std::move(output));
    }

    // Ticks and renders the tick's 1/60 s; the RMS of what came out.
    double TickAndListen(int ticks)
    {
        std::vector<float> pcm(735 * 2);
        double sum = 0.0;
        for (int i = 0; i < ticks; ++i) {
            Tick();
            m_output->Render(pcm.data(), 735);
            for (float value : pcm) {
                sum += double(value) * value;
            }
        }
        return std::sqrt(sum / (735.0 * 2 * ticks));
    }
};


TEST_F(SoundThroughOpenAL, MusicAndSoundEventsAreHeard)
{
    WriteTone("Music/Theme.ogg", 3.0, TONE_OGG);
    WriteTone("Sound/click.wav", 0.2);
    UseEvents({Event("click", "click.wav")});
    Manager().Init();
    EXPECT_LT(TickAndListen(10), 1e-4);

    m_messages = {{kMessageMusicStart, "Theme.ogg,CrossFade"}};
    TickAndListen(1);
    m_messages.clear();
    const double rising = TickAndListen(20);
    TickAndListen(50);
    const double full = TickAndListen(20);
    EXPECT_GT(rising, 0.01);
    EXPECT_GT(full, 2.0 * rising);   // the fade-in is heard

    m_messages = {{kMessageMusicStop, "FadeOut"}};
    TickAndListen(1);
    m_messages.clear();
    TickAndListen(80);
    EXPECT_LT(TickAndListen(10), 1e-4);
    EXPECT_EQ(Manager().GetSlot(0).stream, 0u);

    const tSoundPlaybackPtr click = Manager().PlaySoundByName("click");
    EXPECT_TRUE(click->IsActive());
    EXPECT_GT(TickAndListen(6), 0.05);
    TickAndListen(12);
    EXPECT_FALSE(click->IsActive());   // the playback ends with its file
    EXPECT_LT(TickAndListen(6), 1e-4);
}

}  // namespace
