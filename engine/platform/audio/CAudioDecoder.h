#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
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
    // on a decoding error. Reading may run on the streaming thread, so it
    // does not log: a sound that stops before its length keeps the line for
    // TakeDamageReport.
    int64_t Read(int16_t* out, int64_t frames);
    bool    Seek(int64_t frame);
    // The whole sound from the start; a damaged tail is logged and left out.
    bool    ReadAll(std::vector<int16_t>& samples);
    // The line saying that the sound stopped early, once per decoder (a file
    // cut short is logged when opened); "" when there is nothing (more) to
    // say.
    std::string TakeDamageReport();

    // The bytes behind the virtual I/O; defined in the .cpp.
    struct tSource;

private:
    CAudioDecoder();
    bool Open(const char* what);
    // Decodes from the current position to the end; the frames read.
    int64_t CountFramesToTheEnd();

    std::unique_ptr<tSource> m_source;
    void*   m_file     = nullptr;   // SNDFILE*
    int     m_iChannels = 0;
    int     m_iRate     = 0;
    int64_t m_iFrames   = 0;
    int64_t m_iPosition = 0;   // the next frame Read gives
    std::string m_sWhat;       // the source, for the log
    std::string m_sDamage;     // not yet taken
    bool        m_bDamageReported = false;
};
