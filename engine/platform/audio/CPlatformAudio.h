#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The program's sound output: samples decoded into memory and played on a
// bounded pool of voices, streams decoded while they play (from a whole file
// or from a region of one, such as a member of the group file), and tempo
// streams that change pitch without changing speed. No header of an audio
// library is included here; engine code sees only this interface.
//
// Handles name samples, sample voices and streams; 0 is none. A handle
// carries a generation: once its object is freed (a stream freed, a voice
// reused for a later play) every call on the old handle fails, so a value
// kept too long never reaches someone else's sound.
//
// Every call comes from the game thread. Implementations may mix and stream
// on threads of their own and never call back into the program.

using tAudioHandle = uint32_t;

enum eAudioStreamFlags : uint32_t
{
    AUDIOSTREAM_LOOP     = 1u << 0,   // start again at the end (changeable while playing)
    AUDIOSTREAM_AUTOFREE = 1u << 1,   // freed when it ends or is stopped
    AUDIOSTREAM_DECODE   = 1u << 2,   // decode only: the source of a tempo stream, never played
};

// What a channel is doing. Numbers as callers compare them.
enum eAudioActivity
{
    AUDIOACTIVITY_STOPPED = 0,
    AUDIOACTIVITY_PLAYING = 1,
    AUDIOACTIVITY_PAUSED  = 3,
};

enum eAudioAttribute
{
    AUDIOATTR_VOLUME = 0,   // 0..1 (more amplifies; negative reads as 0)
    AUDIOATTR_PAN    = 1,   // -1 left .. 1 right, clamped
    AUDIOATTR_PITCH  = 2,   // semitones -60..60, tempo streams only
};

enum eAudioGlobalVolume
{
    AUDIOGLOBAL_SAMPLES = 0,
    AUDIOGLOBAL_STREAMS = 1,
};

// The failure value of byte positions and lengths.
constexpr uint64_t kAudioBadBytes = ~0ull;

// A file, or a region of it: `iLength` bytes from `iOffset`; a length of 0
// means up to the end of the file. A stream over a region never reads
// outside it, so a member of an archive plays alone.
struct tAudioFileRegion
{
    std::string sPath;   // disk path
    uint64_t    iOffset = 0;
    uint64_t    iLength = 0;
    std::string sName = {};   // what the log calls it (an archive member's name); the disk path when empty
};

class CPlatformAudio
{
public:
    virtual ~CPlatformAudio() = default;

    // False when the output is silent (no device): everything still works,
    // positions advance in real time, nothing is heard.
    virtual bool HasOutput() const = 0;

    // Start begins mixing. Stop stops every channel; samples and streams stay
    // loaded until they are freed or the object dies.
    virtual void Start() = 0;
    virtual void Stop()  = 0;

    // Scales every sample voice or every stream; 0..1.
    virtual void SetGlobalVolume(eAudioGlobalVolume which, float factor) = 0;

    // Samples. Decoded once; `maxVoices` (1..100) voices may sound at once.
    // 0 when the data cannot be decoded.
    virtual tAudioHandle LoadSampleFile(const std::string& diskPath, int maxVoices) = 0;
    virtual tAudioHandle LoadSampleMemory(const void* data, size_t size, int maxVoices) = 0;
    // A fresh voice of the sample, stopped, volume 1, pan 0, not looping; 0
    // when all its voices are busy (a playing voice is never taken away).
    virtual tAudioHandle GetSampleVoice(tAudioHandle sample) = 0;
    // Stops every voice of the sample.
    virtual bool StopSample(tAudioHandle sample) = 0;
    virtual bool FreeSample(tAudioHandle sample) = 0;

    // Streams, created stopped; 0 when the file or region cannot be decoded.
    virtual tAudioHandle CreateStream(const tAudioFileRegion& source, uint32_t flags) = 0;
    // A playable stream over a decode-only stream, whose pitch can change
    // without changing its speed. It takes the source over (the source's
    // handle stops working) and frees it with itself. `flags` may hold
    // AUDIOSTREAM_AUTOFREE. 0 on failure, the source left as it was.
    virtual tAudioHandle CreateTempoStream(tAudioHandle decodeStream, uint32_t flags) = 0;
    virtual bool         FreeStream(tAudioHandle stream) = 0;

    // Channels: sample voices and streams. `restart` plays from the start;
    // otherwise a paused channel resumes, a stopped stream goes on from where
    // it stopped, and a stopped voice or a channel that reached its end
    // starts again.
    virtual bool           Play(tAudioHandle channel, bool restart) = 0;
    virtual bool           StopChannel(tAudioHandle channel) = 0;
    virtual bool           Pause(tAudioHandle channel) = 0;
    virtual eAudioActivity GetActivity(tAudioHandle channel) = 0;

    virtual bool SetAttribute(tAudioHandle channel, eAudioAttribute attribute, float value) = 0;
    // The value now in effect, a running slide included. False for a dead
    // handle, or for pitch on a channel that has none.
    virtual bool GetAttribute(tAudioHandle channel, eAudioAttribute attribute, float& value) = 0;
    // Moves the volume to `target` over `milliseconds`, stepped from the
    // monotonic clock (CPlatformClock); 0 ms sets it at once. A new slide
    // replaces a running one; setting the volume ends it.
    virtual bool SlideVolume(tAudioHandle channel, float target, uint32_t milliseconds) = 0;
    virtual bool IsVolumeSliding(tAudioHandle channel) = 0;
    virtual bool SetLooping(tAudioHandle channel, bool loop) = 0;

    // Positions and lengths count bytes of the decoded sound as 16-bit
    // samples: frames × channels × 2. kAudioBadBytes on failure.
    virtual uint64_t GetPosition(tAudioHandle channel) = 0;
    virtual uint64_t GetLength(tAudioHandle channel) = 0;
    virtual bool     SetPosition(tAudioHandle channel, uint64_t bytes) = 0;
    // Negative on failure.
    virtual double   BytesToSeconds(tAudioHandle channel, uint64_t bytes) = 0;
    // kAudioBadBytes on failure; rounded down to a whole frame.
    virtual uint64_t SecondsToBytes(tAudioHandle channel, double seconds) = 0;
};

// An OpenAL output rendered on demand instead of to a device, for tests:
// the mixing and streaming steps run inside Render, so results are exact.
class CPlatformAudioLoopback : public CPlatformAudio
{
public:
    // Fills `frames` stereo frames (interleaved left, right) of float samples.
    virtual void Render(float* interleaved, int frames) = 0;
    virtual int  GetSampleRate() const = 0;
};

// The default device through OpenAL with its own streaming thread, so music
// keeps playing while the game thread blocks. Without an output device it
// logs that and returns the silent implementation. Never null.
std::unique_ptr<CPlatformAudio> CreatePlatformAudio();
// Test-only: CreatePlatformAudio takes its output from `open` instead of the
// default device, so a test can run the program on the loopback device it
// renders, or on a machine without a device (`open` returns null; the usual
// lines are logged and the output is silent). An empty function restores the
// default device. The program itself never calls it.
void SetTestAudioDevice(std::function<std::unique_ptr<CPlatformAudio>()> open);
// OpenAL on the default device; null (and a log line) when there is none.
std::unique_ptr<CPlatformAudio> CreateOpenALAudio();
// OpenAL's loopback device; null when the extension is missing.
std::unique_ptr<CPlatformAudioLoopback> CreateOpenALLoopbackAudio(int sampleRate);
// No output: channels play silently on the monotonic clock (CPlatformClock),
// which tests replace with a virtual one.
std::unique_ptr<CPlatformAudio> CreateNullAudio();
