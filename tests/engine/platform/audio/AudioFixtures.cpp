/*
 * Writes a test sound file through libsndfile: a sine tone with the same sample copied into each
 * channel, encoded as 16-bit PCM WAV or Ogg Vorbis. All frames are written in one call.
 */
#include "tests/engine/platform/audio/AudioFixtures.h"

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <vector>

bool WriteToneFile(const std::string& path, eToneFormat format, int channels, int rate, int frames,
                   double frequency, double amplitude)
{
    SF_INFO info;
    memset(&info, 0, sizeof(info));
    info.channels = channels;
    info.samplerate = rate;
    info.format = format == TONE_WAV ? (SF_FORMAT_WAV | SF_FORMAT_PCM_16) : (SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        return false;
    }
    std::vector<float> samples(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        // Frame i holds amplitude × sin(2π × frequency × i / rate). At 440 Hz and 8000 Hz, one
        // cycle spans about 18 frames.
        const float value = static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequency * i / rate));
        for (int c = 0; c < channels; ++c) {
            samples[static_cast<size_t>(i) * channels + c] = value;
        }
    }
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    // The file is closed even when the write came up short. Success needs both a full write and a
    // clean close.
    return sf_close(file) == 0 && written;
}
