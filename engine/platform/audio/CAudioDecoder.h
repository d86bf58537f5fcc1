#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/platform/audio/CPlatformAudio.h"

// Decodes a sound (WAV, Ogg Vorbis and the other formats libsndfile reads)
// into 16-bit interleaved frames. Sources are a file region, read through
// virtual I/O that never leaves the region, or a copy of bytes in memory.
// Only mono and stereo sounds are accepted. Internal to the audio platform.
class CAudioDecoder
{
public:
    // Null (and a log line naming the source) when the data is not a sound
    // we can play.
    static std::unique_ptr<CAudioDecoder> OpenRegion(const tAudioFileRegion& region);
    static std::unique_ptr<CAudioDecoder> OpenMemory(const void* data, size_t size);
    ~CAudioDecoder();
    CAudioDecoder(const CAudioDecoder&) = delete;
    CAudioDecoder& operator=(const CAudioDecoder&) = delete;

    int     GetChannels() const   { return m_iChannels; }
    int     GetSampleRate() const { return m_iRate; }
    int64_t GetFrames() const     { return m_iFrames; }

    // Frames read into `out` (room for frames × channels); 0 at the end or
    // on a decoding error.
    int64_t Read(int16_t* out, int64_t frames);
    bool    Seek(int64_t frame);
    // The whole sound from the start.
    bool    ReadAll(std::vector<int16_t>& samples);

    // The bytes behind the virtual I/O; defined in the .cpp.
    struct tSource;

private:
    CAudioDecoder();
    bool Open(const char* what);

    std::unique_ptr<tSource> m_source;
    void*   m_file     = nullptr;   // SNDFILE*
    int     m_iChannels = 0;
    int     m_iRate     = 0;
    int64_t m_iFrames   = 0;
};
