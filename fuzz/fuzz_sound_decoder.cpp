#include <cstddef>
#include <cstdint>

#include "engine/platform/audio/CPlatformAudio.h"

// Damaged sound files: decoding a whole sample from memory must fail or
// succeed cleanly, never read outside the bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<CPlatformAudio> audio = CreateNullAudio();
    const tAudioHandle sample = audio->LoadSampleMemory(data, size, 1);
    if (sample) {
        audio->FreeSample(sample);
    }
    return 0;
}
