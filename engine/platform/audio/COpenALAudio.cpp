/*
 * Plays game audio through OpenAL. A sample is decoded whole into one AL buffer and sounds through
 * a pool of voices, each with its own AL source. A stream decodes in chunks into four AL buffers
 * queued on one source, and can pass through a SoundTouch pitch effect first. All objects share
 * one handle table, and a single mutex guards that table and the AL calls made by the public
 * methods and the servicing step. A background thread calls Service every 10 ms or sooner; on a
 * loopback device Render calls it instead. Service moves volume slides on, recycles and refills
 * stream buffers, restarts starved sources and removes ended auto-free streams.
 */
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/log/CDebugLog.h"
#include "engine/platform/audio/CAudioDecoder.h"
#include "engine/platform/audio/CPlatformAudio.h"
#include "engine/platform/audio/tAudioChannelParams.h"
#include "engine/platform/audio/tAudioObject.h"
#include "engine/platform/audio/tmAudioHandleTable.h"

namespace {

// Streams keep this much decoded ahead: 4 × 4096 frames, about 0.37 s at
// 44.1 kHz, so a blocked game thread never starves them. Volume and pan act
// at once (they are source settings); a pitch change is heard after the
// queued audio.
constexpr int    kStreamBuffers      = 4;
constexpr int    kStreamBufferFrames = 4096;
// Render runs Service between chunks of this size, so a long render still refills the stream
// queues. For example, a request for 1024 frames is rendered as four 256-frame chunks, with a
// Service call before each one.
constexpr int    kRenderChunkFrames  = 256;
// The streaming thread sleeps at most this long between passes; m_wake wakes it sooner.
constexpr auto   kServicePeriod      = std::chrono::milliseconds(10);
// π/2. A mono pan of 1 turns the source 90 degrees to one side.
constexpr double kHalfPi             = 1.5707963267948966;

// The engine keeps this state itself instead of reading it from the source. A source that runs out
// of queued buffers stops while its stream is still meant to play, and Service starts such a
// PLAYING stream again.
enum eStreamState { STREAM_STOPPED, STREAM_PLAYING, STREAM_PAUSED };

// One record for samples, voices and streams; kind says which of the fields below are in use.
struct tALObject : tAudioObject
{
    // Samples.
    ALuint buffer = 0;
    // Voices and playable streams.
    ALuint source       = 0;
    // ApplyGain skips the AL call when the new gain equals this value, and the -1 start makes the
    // first call send one.
    float  fAppliedGain = -1.0f;   // last gain handed to the mixer

    // Streams.
    std::unique_ptr<CAudioDecoder>        decoder;
    // Present only after CreateTempoStream; it switches Refill to DecodeTempo and lets the pitch
    // attribute be set.
    std::unique_ptr<soundtouch::SoundTouch> tempo;
    ALuint                                buffers[kStreamBuffers] = {};
    // For a playable stream, freeBuffers.size() + queued.size() equals kStreamBuffers.
    // MakePlayable and Rewind put all four buffers back here, Refill moves one buffer into the
    // queue, and Service moves processed buffers back.
    std::vector<ALuint>                   freeBuffers;
    // Each queued buffer: the source frame it starts at, and its frames.
    std::deque<std::pair<int64_t, int64_t>> queued;
    eStreamState                          state        = STREAM_STOPPED;
    bool                                  bDecoderDone = false;   // nothing more to queue
    bool                                  bEnded       = false;   // played to its end
    int64_t                               iDecodePos   = 0;       // next frame the decoder gives
    int64_t                               iTempoOut    = 0;       // frames taken out of the tempo effect

    // Stops the source and detaches its buffers before deleting anything, because AL will not
    // delete a buffer that is still queued or attached. A voice's buffer field stays 0, so the
    // buffer a voice shares with its sample is deleted only with the sample. buffers[0] stays 0
    // when MakePlayable failed.
    ~tALObject()
    {
        if (source) {
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
            alDeleteSources(1, &source);
        }
        if (kind == AUDIOOBJECT_STREAM && buffers[0]) {
            alDeleteBuffers(kStreamBuffers, buffers);
        }
        if (buffer) {
            alDeleteBuffers(1, &buffer);
        }
    }
};

// Audio is uploaded as 16-bit PCM, and any channel count other than 2 is sent as mono.
ALenum FormatOf(int channels)
{
    return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

// Owns the device and context, the handle table of all audio objects and the optional streaming
// thread.
class COpenALAudio : public CPlatformAudioLoopback
{
public:
    // Uses alcSetThreadContext when the device offers thread-local contexts, and looks up the
    // render entry point only for a loopback device.
    COpenALAudio(ALCdevice* device, ALCcontext* context, bool loopback, int rate)
        : m_device(device), m_context(context), m_bLoopback(loopback), m_iRate(rate)
    {
        if (alcIsExtensionPresent(m_device, "ALC_EXT_thread_local_context")) {
            m_setThreadContext =
                reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(m_device, "alcSetThreadContext"));
        }
        MakeCurrent();
        // Removes distance attenuation, so a source's position sets only its direction, which is
        // how panning is done.
        alDistanceModel(AL_NONE);
        m_bStereoAngles = alIsExtensionPresent("AL_EXT_STEREO_ANGLES") == AL_TRUE;
        if (m_bLoopback) {
            m_render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(m_device, "alcRenderSamplesSOFT"));
        }
    }

    // Stops the thread first, so no Service pass can run while objects are destroyed. The objects
    // are cleared with the context current because their destructors delete AL names. The context
    // is detached from this thread and from the process before it is destroyed.
    ~COpenALAudio() override
    {
        StopThread();
        std::lock_guard<std::mutex> lock(m_lock);
        MakeCurrent();
        m_objects.Clear();
        if (m_setThreadContext) {
            m_setThreadContext(nullptr);
        }
        if (alcGetCurrentContext() == m_context) {
            alcMakeContextCurrent(nullptr);
        }
        alcDestroyContext(m_context);
        alcCloseDevice(m_device);
    }

    bool HasOutput() const override { return true; }

    void Start() override
    {
        // Calling this twice does nothing; a loopback device never gets a thread.
        if (m_bLoopback || m_thread.joinable()) {
            return;   // loopback output is stepped by Render
        }
        // Reset here so Start can run again after Stop.
        m_bQuit = false;
        m_thread = std::thread([this] { ThreadMain(); });
    }

    // Copies the handles under the lock and calls StopChannel outside it, because StopChannel
    // takes the same non-recursive mutex. Auto-free streams are removed along the way.
    void Stop() override
    {
        std::vector<tAudioHandle> channels;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            channels = AudioChannelHandles(m_objects);
        }
        for (tAudioHandle handle : channels) {
            StopChannel(handle);
        }
        StopThread();
    }

    void SetGlobalVolume(eAudioGlobalVolume which, float factor) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        MakeCurrent();
        // Index 0 scales voices and index 1 scales streams. A negative factor, or NaN, becomes 0.
        m_fGlobal[which == AUDIOGLOBAL_STREAMS ? 1 : 0] = factor > 0.0f ? factor : 0.0f;
        const double now = AudioClockSeconds();
        // The new level is heard at once; ApplyGain ignores samples, which have no source.
        m_objects.ForEach([&](tAudioHandle, tALObject& object) { ApplyGain(object, now); });
    }

    tAudioHandle LoadSampleFile(const std::string& diskPath, int maxVoices) override
    {
        return AddSample(CAudioDecoder::OpenRegion({diskPath, 0, 0}), maxVoices);
    }

    tAudioHandle LoadSampleMemory(const void* data, size_t size, int maxVoices) override
    {
        return AddSample(CAudioDecoder::OpenMemory(data, size), maxVoices);
    }

    // Hands out a stopped, unheld voice of the sample, or a new voice if the sample is below its
    // voice limit, or 0.
    tAudioHandle GetSampleVoice(tAudioHandle sampleHandle) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        MakeCurrent();
        tALObject* sample = Find(sampleHandle, AUDIOOBJECT_SAMPLE);
        if (!sample) {
            return 0;
        }
        for (tAudioHandle& voiceHandle : sample->voices) {
            tALObject* voice = m_objects.Find(voiceHandle);
            // bHeld is set by ResetVoice and cleared by Play and the stop calls. A voice that was
            // handed out but not played yet keeps its stopped source and is not given away twice.
            if (voice && !voice->bHeld && VoiceActivity(*voice) == AUDIOACTIVITY_STOPPED) {
                // voiceHandle is a reference, so the sample's list keeps the reissued handle.
                voiceHandle = m_objects.Reissue(voiceHandle);
                alSourceStop(voice->source);
                // Rewinding returns the source to AL_INITIAL at offset 0, so the next Play starts
                // from the beginning.
                alSourceRewind(voice->source);
                ResetVoice(*voice);
                return voiceHandle;
            }
        }
        // For example, with iMaxVoices 3 and three voices all busy or held, the call returns 0.
        if (static_cast<int>(sample->voices.size()) >= sample->iMaxVoices) {
            return 0;
        }
        // Clears any pending error so that the check below sees only what alGenSources reported.
        alGetError();
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR || source == 0) {
            return 0;   // the mixer has no source left: no voice, as when all are busy
        }
        std::unique_ptr<tALObject> voice(new tALObject);
        voice->BecomeVoiceOf(*sample);
        voice->source = source;
        SetUpSource(source);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(sample->buffer));
        ResetVoice(*voice);
        return AddAudioVoice(m_objects, *sample, std::move(voice));
    }

    // Every voice is stopped but kept; clearing bHeld makes each one available to GetSampleVoice
    // again.
    bool StopSample(tAudioHandle sampleHandle) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        MakeCurrent();
        tALObject* sample = Find(sampleHandle, AUDIOOBJECT_SAMPLE);
        if (!sample) {
            return false;
        }
        for (tAudioHandle voiceHandle : sample->voices) {
            if (tALObject* voice = m_objects.Find(voiceHandle)) {
                alSourceStop(voice->source);
                voice->bHeld = false;
            }
        }
        return true;
    }

    bool FreeSample(tAudioHandle sampleHandle) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        MakeCurrent();
        return RemoveAudioSample(m_objects, sampleHandle);
    }

    // The decoder is opened before the lock is taken, so opening a file does not hold up the
    // streaming thread.
    tAudioHandle CreateStream(const tAudioFileRegion& region, uint32_t flags) override
    {
        std::unique_ptr<CAudioDecoder> decoder = CAudioDecoder::OpenRegion(region);
        if (!decoder) {
            return 0;
        }
        std::lock_guard<std::mutex> lock(m_lock);
        MakeCurrent();
        std::unique_ptr<tALObject> stream(new tALObject);
        stream->BecomeStreamOf(*decoder, flags);
        stream->decoder = std::move(decoder);
        // A stream flagged AUDIOSTREAM_DECODE gets no source; it can only be turned into a tempo
        // stream. On failure the local unique_ptr frees the object and its decoder.
        if (!(flags & AUDIOSTREAM_DECODE) && !MakePlayable(*stream)) {
            return 0;
        }
        const tAudioHandle handle = m_objects.Add(std::move(stream));
        m_wake.notify_one();
        return handle;
    }

    // Turns a decode-only stream into a playable one that runs through SoundTouch. The object
    // moves to a new handle, and the old handle is removed.
    tAudioHandle CreateTempoStream(tAudioHandle decodeStream, uint32_t flags) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        MakeCurrent();
        tALObject* source = Find(decodeStream, AUDIOOBJECT_STREAM);
        if (!source || !(source->iFlags & AUDIOSTREAM_DECODE)) {
            return 0;
        }
        std::unique_ptr<soundtouch::SoundTouch> tempo(new soundtouch::SoundTouch);
        // SoundTouch needs the rate and channel count before it takes samples; tempo is left
        // unchanged, so output length follows input length.
        tempo->setSampleRate(static_cast<unsigned>(source->iRate));
        tempo->setChannels(static_cast<unsigned>(source->iChannels));
        tempo->setPitchSemiTones(0.0);
        source->tempo = std::move(tempo);
        // On failure the effect is dropped, and the stream stays decode-only under its old handle.
        if (!MakePlayable(*source)) {
            source->tempo.reset();
            return 0;
        }
        std::unique_ptr<tALObject> stream = m_objects.Remove(decodeStream);
        // Keeps the loop bit and takes the auto-free bit from the caller. AUDIOSTREAM_DECODE is
        // dropped, so a second CreateTempoStream on this stream is refused.
        stream->iFlags = (stream->iFlags & AUDIOSTREAM_LOOP) | (flags & AUDIOSTREAM_AUTOFREE);
        const tAudioHandle handle = m_objects.Add(std::move(stream));
        m_wake.notify_one();
        return handle;
    }

    bool FreeStream(tAudioHandle stream) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        MakeCurrent();
        // The kind check keeps voices out; the unique_ptr from Remove converts to true when
        // something was removed and is destroyed right away.
        return Find(stream, AUDIOOBJECT_STREAM) && m_objects.Remove(stream);
    }

    // Sets the gain before starting, so a slide or volume set while the channel was silent is
    // heard from the first sample.
    bool Play(tAudioHandle handle, bool restart) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        MakeCurrent();
        tALObject* channel = FindPlayable(handle);
        if (!channel) {
            return false;
        }
        ApplyGain(*channel, AudioClockSeconds());
        if (channel->kind == AUDIOOBJECT_VOICE) {
            ALint state = AL_STOPPED;
            alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
            // Without restart, a paused voice resumes where it was.
            if (restart && state != AL_INITIAL) {
                alSourceRewind(channel->source);
            }
            alSourcePlay(channel->source);
            channel->bHeld = false;
            return true;
        }
        // A stream that ended starts again from frame 0 even without restart; otherwise it resumes
        // from the paused source.
        if (restart || channel->bEnded) {
            Rewind(*channel, 0);
        }
        channel->state = STREAM_PLAYING;
        // If nothing could be queued, Service sees an idle source with an empty queue and marks
        // the stream ended.
        if (!channel->queued.empty()) {
            alSourcePlay(channel->source);
        }
        m_wake.notify_one();
        return true;
    }

    // On an auto-free stream this removes the object, so channel must not be used after that
    // point.
    bool StopChannel(tAudioHandle handle) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        MakeCurrent();
        tALObject* channel = FindPlayable(handle);
        if (!channel) {
            return false;
        }
        if (channel->kind == AUDIOOBJECT_VOICE) {
            alSourceStop(channel->source);
            channel->bHeld = false;
            return true;
        }
        // Paused underneath, so that playing again goes on from here.
        alSourcePause(channel->source);
        channel->state = STREAM_STOPPED;
        if (channel->iFlags & AUDIOSTREAM_AUTOFREE) {
            m_objects.Remove(handle);
        }
        return true;
    }

    // Only a playing channel can pause. The PAUSED state keeps Service from refilling the stream
    // or starting its source again.
    bool Pause(tAudioHandle handle) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        MakeCurrent();
        tALObject* channel = FindPlayable(handle);
        if (!channel || Activity(*channel) != AUDIOACTIVITY_PLAYING) {
            return false;
        }
        alSourcePause(channel->source);
        if (channel->kind == AUDIOOBJECT_STREAM) {
            channel->state = STREAM_PAUSED;
        }
        return true;
    }

    eAudioActivity GetActivity(tAudioHandle handle) override
    {
        std::string    damage;
        eAudioActivity activity = AUDIOACTIVITY_STOPPED;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            MakeCurrent();
            tALObject* channel = FindChannel(handle);
            if (channel) {
                activity = Activity(*channel);
                // The streaming thread does not log; a stream that stopped
                // before its length is reported to the thread asking after it.
                if (channel->decoder) {
                    damage = channel->decoder->TakeDamageReport();
                }
            }
        }
        // Logging happens after the lock is released, so the log call does not hold up the
        // streaming thread.
        if (!damage.empty()) {
            CDebugLog::Instance().LogLevel(1, "%s", damage.c_str());
        }
        return activity;
    }

    // params checks and stores the value; the flag passed in tells it whether this channel has a
    // pitch effect. The cases below then carry the stored value to the source or to the effect.
    bool SetAttribute(tAudioHandle handle, eAudioAttribute attribute, float value) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        MakeCurrent();
        tALObject* channel = FindChannel(handle);
        if (!channel) {
            return false;
        }
        if (!channel->params.SetAttribute(attribute, channel->tempo != nullptr, value)) {
            return false;
        }
        switch (attribute) {
        case AUDIOATTR_VOLUME: ApplyGain(*channel, AudioClockSeconds()); break;
        case AUDIOATTR_PAN:    ApplyPan(*channel); break;
        case AUDIOATTR_PITCH:
            channel->tempo->setPitchSemiTones(static_cast<double>(channel->params.fPitch));
            break;
        }
        return true;
    }

    // No AL call is made here, so the context is not made current.
    bool GetAttribute(tAudioHandle handle, eAudioAttribute attribute, float& value) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        tALObject* channel = FindChannel(handle);
        if (!channel) {
            return false;
        }
        return channel->params.GetAttribute(attribute, channel->tempo != nullptr, AudioClockSeconds(), value);
    }

    // Applies the first step of the slide at once; each Service pass after that moves the gain on.
    // That is every 10 ms, or every 256 rendered frames on a loopback device.
    bool SlideVolume(tAudioHandle handle, float target, uint32_t milliseconds) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        MakeCurrent();
        tALObject* channel = FindChannel(handle);
        if (!channel) {
            return false;
        }
        const double now = AudioClockSeconds();
        channel->params.StartSlide(target, milliseconds, now);
        ApplyGain(*channel, now);
        return true;
    }

    bool IsVolumeSliding(tAudioHandle handle) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        tALObject* channel = FindChannel(handle);
        if (!channel) {
            return false;
        }
        return channel->params.SlidingAt(AudioClockSeconds());
    }

    // Voices loop natively in AL. For a stream, bLoop is read by DecodeDirect when the decoder
    // reaches the end of the data.
    bool SetLooping(tAudioHandle handle, bool loop) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        MakeCurrent();
        tALObject* channel = FindChannel(handle);
        if (!channel) {
            return false;
        }
        channel->params.bLoop = loop;
        if (channel->kind == AUDIOOBJECT_VOICE) {
            alSourcei(channel->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        } else if (loop && channel->bDecoderDone && !channel->bEnded) {
            // The decoder already reached the end; the next pass is queued
            // after what is still playing.
            channel->bDecoderDone = false;
            if (channel->tempo) {
                channel->tempo->clear();
            }
            channel->decoder->Seek(0);
            channel->iDecodePos = 0;
        }
        return true;
    }

    // Bytes of 16-bit PCM. For example, a stereo channel at frame 1000 reports 4000 bytes.
    uint64_t GetPosition(tAudioHandle handle) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        MakeCurrent();
        tALObject* channel = FindChannel(handle);
        if (!channel) {
            return kAudioBadBytes;
        }
        return static_cast<uint64_t>(PositionFrames(*channel)) * BytesPerFrame(*channel);
    }

    uint64_t GetLength(tAudioHandle handle) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        tALObject* channel = FindChannel(handle);
        return channel ? static_cast<uint64_t>(channel->iFrames) * BytesPerFrame(*channel) : kAudioBadBytes;
    }

    // Refuses positions at or past the end. For a playing stream, the source is started again
    // after the rewind.
    bool SetPosition(tAudioHandle handle, uint64_t bytes) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        MakeCurrent();
        tALObject* channel = FindPlayable(handle);
        if (!channel) {
            return false;
        }
        // A partial frame is dropped; for example, 4002 bytes of stereo audio gives frame 1000.
        const uint64_t frame = bytes / BytesPerFrame(*channel);
        if (frame >= static_cast<uint64_t>(channel->iFrames)) {
            return false;
        }
        if (channel->kind == AUDIOOBJECT_VOICE) {
            alSourcei(channel->source, AL_SAMPLE_OFFSET, static_cast<ALint>(frame));
            return true;
        }
        // Rewind stops the source, empties its queue and queues audio from the new frame.
        Rewind(*channel, static_cast<int64_t>(frame));
        if (channel->state == STREAM_PLAYING) {
            alSourcePlay(channel->source);
        }
        return true;
    }

    // Drops any partial frame first. For example, 176400 bytes of stereo audio at 44100 Hz gives
    // 44100 frames, which is 1.0 s.
    double BytesToSeconds(tAudioHandle handle, uint64_t bytes) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        tALObject* channel = FindChannel(handle);
        if (!channel) {
            return -1.0;
        }
        return static_cast<double>(bytes / BytesPerFrame(*channel)) / channel->iRate;
    }

    uint64_t SecondsToBytes(tAudioHandle handle, double seconds) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        tALObject* channel = FindChannel(handle);
        // !(seconds >= 0.0) also rejects NaN, and the 1e9 limit keeps the product within uint64_t.
        // For example, 0.5 s at 44100 Hz in stereo gives 22050 frames, which is 88200 bytes.
        if (!channel || !(seconds >= 0.0) || seconds > 1e9) {
            return kAudioBadBytes;
        }
        return static_cast<uint64_t>(seconds * channel->iRate) * BytesPerFrame(*channel);
    }

    // Fills interleaved stereo float frames, the format the loopback context was created with, so
    // each frame takes two floats. The lock is held for the whole call.
    void Render(float* interleaved, int frames) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        MakeCurrent();
        while (frames > 0) {
            const int chunk = std::min(frames, kRenderChunkFrames);
            Service();
            if (m_render) {
                m_render(m_device, interleaved, chunk);
            } else {
                // Without the render entry point the output is silence, but Service still runs.
                std::fill(interleaved, interleaved + chunk * 2, 0.0f);
            }
            interleaved += chunk * 2;
            frames -= chunk;
        }
    }

    int GetSampleRate() const override { return m_iRate; }

private:
    ALCdevice*              m_device;
    ALCcontext*             m_context;
    bool                    m_bLoopback;
    int                     m_iRate;
    bool                    m_bStereoAngles = false;
    LPALCRENDERSAMPLESSOFT  m_render        = nullptr;
    PFNALCSETTHREADCONTEXTPROC m_setThreadContext = nullptr;
    float                   m_fGlobal[2]    = {1.0f, 1.0f};

    // Guards everything below and every AL call: the game thread and the
    // streaming thread both come here.
    std::mutex                     m_lock;
    std::condition_variable        m_wake;
    std::thread                    m_thread;
    bool                           m_bQuit = false;
    tmAudioHandleTable<tALObject>  m_objects;

    // 2 bytes per sample per channel, matching the 16-bit formats chosen by FormatOf.
    static uint64_t BytesPerFrame(const tALObject& object) { return static_cast<uint64_t>(object.iChannels) * 2; }

    // AL calls go to the calling thread's current context. With thread-local
    // contexts a second output (a test's loopback device) cannot take the
    // streaming thread's context away.
    void MakeCurrent()
    {
        if (m_setThreadContext) {
            m_setThreadContext(m_context);
        } else {
            alcMakeContextCurrent(m_context);
        }
    }

    // Holds the lock for each whole pass; wait_for releases it while the thread sleeps.
    void ThreadMain()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        while (!m_bQuit) {
            // Made current on every pass: without thread-local contexts the current context
            // belongs to the process, and another device may have replaced it.
            MakeCurrent();
            Service();
            m_wake.wait_for(lock, kServicePeriod);
        }
        // A thread that ends with its own context current keeps a reference
        // to it, which OpenAL reports as a possible leak.
        if (m_setThreadContext) {
            m_setThreadContext(nullptr);
        }
    }

    // The flag is set under the lock, so the thread sees it before its next pass. notify_all ends
    // the wait at once instead of after up to 10 ms.
    void StopThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bQuit = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) {
            // The thread is joined outside the lock, because it needs the lock to leave its loop.
            // A second call finds the thread no longer joinable and returns.
            m_thread.join();
        }
    }

    // Decodes the whole sound before taking the lock. A maxVoices below 1 is refused.
    tAudioHandle AddSample(std::unique_ptr<CAudioDecoder> decoder, int maxVoices)
    {
        if (!decoder || maxVoices < 1) {
            return 0;
        }
        std::vector<int16_t> samples;
        if (!decoder->ReadAll(samples)) {
            return 0;
        }
        std::lock_guard<std::mutex> lock(m_lock);
        MakeCurrent();
        std::unique_ptr<tALObject> sample(new tALObject);
        sample->iChannels = decoder->GetChannels();
        sample->iRate = decoder->GetSampleRate();
        // For example, 88200 int16 values in stereo give 44100 frames.
        sample->iFrames = static_cast<int64_t>(samples.size()) / sample->iChannels;
        sample->iMaxVoices = maxVoices;
        alGetError();
        alGenBuffers(1, &sample->buffer);
        alBufferData(sample->buffer, FormatOf(sample->iChannels), samples.data(),
                     static_cast<ALsizei>(samples.size() * sizeof(int16_t)), sample->iRate);
        // Returning drops the object; if alGenBuffers succeeded, the destructor deletes that
        // buffer.
        if (alGetError() != AL_NO_ERROR) {
            CDebugLog::Instance().LogLevel(1, "Audio: the mixer refused a sample of %lld frames",
                                           static_cast<long long>(sample->iFrames));
            return 0;
        }
        return m_objects.Add(std::move(sample));
    }

    // The source is placed relative to the listener with no rolloff, so its position gives only a
    // direction. The default position is straight ahead.
    static void SetUpSource(ALuint source)
    {
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, -1.0f);
        // Raises the gain ceiling above AL's default of 1, so volumes or global factors above 1
        // are not clipped at the source.
        alSourcef(source, AL_MAX_GAIN, 16.0f);
    }

    // A source and its buffers; false (nothing kept) when the mixer has none.
    bool MakePlayable(tALObject& stream)
    {
        alGetError();
        alGenSources(1, &stream.source);
        if (alGetError() != AL_NO_ERROR) {
            stream.source = 0;
            CDebugLog::Instance().LogLevel(1, "Audio: the mixer has no source left for a stream");
            return false;
        }
        // If this fails, buffers are set back to 0 so the destructor does not delete names it
        // never got, and the source is released.
        alGenBuffers(kStreamBuffers, stream.buffers);
        if (alGetError() != AL_NO_ERROR) {
            std::fill(stream.buffers, stream.buffers + kStreamBuffers, 0u);
            alDeleteSources(1, &stream.source);
            stream.source = 0;
            return false;
        }
        SetUpSource(stream.source);
        stream.freeBuffers.assign(stream.buffers, stream.buffers + kStreamBuffers);
        ApplyGain(stream, AudioClockSeconds());
        ApplyPan(stream);
        // Audio is queued right away, so Play can start the source without waiting for a Service
        // pass.
        Refill(stream);
        return true;
    }

    // Gives a reused voice default parameters, no looping and the held mark, so nothing from its
    // last user carries over.
    void ResetVoice(tALObject& voice)
    {
        voice.params = tAudioChannelParams();
        voice.bHeld = true;
        alSourcei(voice.source, AL_LOOPING, AL_FALSE);
        ApplyGain(voice, AudioClockSeconds());
        ApplyPan(voice);
    }

    // Volume, which may be partway through a slide, times the global factor for the channel's
    // kind. An unchanged value is not sent again.
    void ApplyGain(tALObject& channel, double now)
    {
        if (!channel.source) {
            return;
        }
        const float global = m_fGlobal[channel.kind == AUDIOOBJECT_STREAM ? 1 : 0];
        const float gain = channel.params.VolumeAt(now) * global;
        if (gain != channel.fAppliedGain) {
            alSourcef(channel.source, AL_GAIN, gain);
            channel.fAppliedGain = gain;
        }
    }

    // Mono sounds are placed on a half circle in front of the listener;
    // stereo ones turn both channels towards the side.
    void ApplyPan(tALObject& channel)
    {
        if (!channel.source) {
            return;
        }
        const double pan = channel.params.fPan;
        // Position (sin a, 0, -cos a): pan 0 gives (0, 0, -1), straight ahead; pan 1 gives (1, 0,
        // 0), full right; pan -1 gives full left.
        if (channel.iChannels == 1) {
            const double angle = pan * kHalfPi;
            alSource3f(channel.source, AL_POSITION, static_cast<float>(std::sin(angle)), 0.0f,
                       static_cast<float>(-std::cos(angle)));
        } else if (m_bStereoAngles) {
            const double side = pan >= 0.0 ? -kHalfPi : kHalfPi;
            const double amount = std::fabs(pan);
            // At pan 0 the angles are π/6 and -π/6. At pan 0.5 they are -π/6 and -π/3. At pan 1
            // both are -π/2; at pan -1 both are π/2.
            const float angles[2] = {
                static_cast<float>(kHalfPi / 3.0 + (side - kHalfPi / 3.0) * amount),
                static_cast<float>(-kHalfPi / 3.0 + (side + kHalfPi / 3.0) * amount),
            };
            alSourcefv(channel.source, AL_STEREO_ANGLES, angles);
        }
    }

    tALObject* Find(tAudioHandle handle, eAudioObjectKind kind) { return FindAudioObject(m_objects, handle, kind); }

    // Voices and streams, including decode-only streams that have no source.
    tALObject* FindChannel(tAudioHandle handle)
    {
        tALObject* object = m_objects.Find(handle);
        return object && object->kind != AUDIOOBJECT_SAMPLE ? object : nullptr;
    }

    // Only channels with a source; a decode-only stream is excluded.
    tALObject* FindPlayable(tAudioHandle handle)
    {
        tALObject* object = FindChannel(handle);
        return object && object->source ? object : nullptr;
    }

    // AL_INITIAL and AL_STOPPED both count as stopped.
    static eAudioActivity VoiceActivity(const tALObject& voice)
    {
        ALint state = AL_STOPPED;
        alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) {
            return AUDIOACTIVITY_PLAYING;
        }
        return state == AL_PAUSED ? AUDIOACTIVITY_PAUSED : AUDIOACTIVITY_STOPPED;
    }

    static eAudioActivity Activity(const tALObject& channel)
    {
        if (channel.kind == AUDIOOBJECT_VOICE) {
            return VoiceActivity(channel);
        }
        switch (channel.state) {
        case STREAM_PLAYING: return AUDIOACTIVITY_PLAYING;
        case STREAM_PAUSED:  return AUDIOACTIVITY_PAUSED;
        default:             return AUDIOACTIVITY_STOPPED;
        }
    }

    // A voice reports AL's sample offset. A stream maps that offset onto the source frames
    // recorded for each queued buffer.
    int64_t PositionFrames(const tALObject& channel) const
    {
        ALint offset = 0;
        if (channel.source) {
            alGetSourcei(channel.source, AL_SAMPLE_OFFSET, &offset);
        }
        if (channel.kind == AUDIOOBJECT_VOICE) {
            return offset;
        }
        if (channel.bEnded) {
            return channel.iFrames;
        }
        if (channel.queued.empty()) {
            return channel.iDecodePos;
        }
        // The offset counts from the first buffer still queued, processed
        // ones included.
        int64_t skipped = 0;
        // For example, with queued (8192, 4096) and (12288, 4096) and an offset of 5000, the
        // second buffer matches and the position is 12288 + 904 = 13192.
        for (const auto& buffer : channel.queued) {
            if (offset < skipped + buffer.second) {
                return buffer.first + (offset - skipped);
            }
            skipped += buffer.second;
        }
        // An offset past all queued frames reports the end of the last buffer, capped at the
        // length.
        return std::min(channel.queued.back().first + channel.queued.back().second, channel.iFrames);
    }

    // Empties the queue and decodes again from `frame`.
    void Rewind(tALObject& stream, int64_t frame)
    {
        // Setting AL_BUFFER to 0 is allowed only on a stopped source, so the stop must come first.
        alSourceStop(stream.source);
        alSourcei(stream.source, AL_BUFFER, 0);   // unqueues everything
        stream.queued.clear();
        stream.freeBuffers.assign(stream.buffers, stream.buffers + kStreamBuffers);
        if (stream.tempo) {
            stream.tempo->clear();
        }
        stream.decoder->Seek(frame);
        stream.iDecodePos = frame;
        // Tempo output positions count from the new frame.
        stream.iTempoOut = frame;
        stream.bDecoderDone = false;
        stream.bEnded = false;
        Refill(stream);
    }

    // Decodes up to `frames` frames, wrapping at the end when looping. A
    // buffer stops at the end of the sound so positions stay exact.
    int64_t DecodeDirect(tALObject& stream, int16_t* out, int64_t frames, int64_t& firstFrame)
    {
        // firstFrame is set again while nothing has been read, because a wrap before the first
        // frame makes the buffer start at 0. For example, with 1000 frames left of a looping
        // sound, the call returns those 1000, and the next call starts at frame 0.
        int64_t done = 0;
        firstFrame = stream.iDecodePos;
        while (done < frames) {
            if (done == 0) {
                firstFrame = stream.iDecodePos;
            }
            const int64_t got = stream.decoder->Read(out + done * stream.iChannels, frames - done);
            done += got;
            stream.iDecodePos += got;
            if (got > 0 && done < frames) {
                continue;
            }
            if (got == 0) {
                // The iDecodePos > 0 check ends the loop on a sound that yields no frames at all;
                // without looping the decoder is marked done.
                if (stream.params.bLoop && stream.iDecodePos > 0) {
                    stream.decoder->Seek(0);
                    stream.iDecodePos = 0;
                    if (done > 0) {
                        break;
                    }
                    continue;
                }
                stream.bDecoderDone = true;
                break;
            }
        }
        return done;
    }

    // Feeds the effect in 1024-frame blocks until it holds enough output or the decoder is done,
    // then takes up to frames from it. The result can be shorter than frames, or 0.
    int64_t DecodeTempo(tALObject& stream, int16_t* out, int64_t frames)
    {
        soundtouch::SoundTouch& tempo = *stream.tempo;
        const int channels = stream.iChannels;
        std::vector<int16_t> input(static_cast<size_t>(1024 * channels));
        std::vector<float>   floats(input.size());
        // A looping stream never sets bDecoderDone, so its input keeps running across the wrap.
        while (static_cast<int64_t>(tempo.numSamples()) < frames && !stream.bDecoderDone) {
            int64_t first = 0;
            const int64_t got = DecodeDirect(stream, input.data(), 1024, first);
            if (got == 0) {
                // flush makes SoundTouch output the tail it still holds, so the end of the sound
                // is not lost.
                tempo.flush();
                break;
            }
            for (int64_t i = 0; i < got * channels; ++i) {
                floats[static_cast<size_t>(i)] = input[static_cast<size_t>(i)] * (1.0f / 32768.0f);
            }
            tempo.putSamples(floats.data(), static_cast<unsigned>(got));
            if (stream.bDecoderDone) {
                tempo.flush();
            }
        }
        std::vector<float> result(static_cast<size_t>(frames * channels));
        // Samples are converted from int16 to float by dividing by 32768. Output is clamped to
        // [-1, 1] and scaled by 32767, so a full-scale peak cannot wrap around in int16.
        const int64_t got = tempo.receiveSamples(result.data(), static_cast<unsigned>(frames));
        for (int64_t i = 0; i < got * channels; ++i) {
            const float value = std::max(-1.0f, std::min(1.0f, result[static_cast<size_t>(i)]));
            out[i] = static_cast<int16_t>(std::lrint(value * 32767.0f));
        }
        return got;
    }

    // Queues decoded audio into every free buffer.
    void Refill(tALObject& stream)
    {
        // Stops at the first empty decode and leaves the remaining buffers free; Service calls
        // again on its next pass.
        std::vector<int16_t> pcm(static_cast<size_t>(kStreamBufferFrames * stream.iChannels));
        while (!stream.freeBuffers.empty()) {
            int64_t start = stream.iDecodePos;
            int64_t got = 0;
            if (stream.tempo) {
                got = DecodeTempo(stream, pcm.data(), kStreamBufferFrames);
                // The effect keeps speed, so output frames count source frames.
                start = stream.iFrames > 0 ? stream.iTempoOut % stream.iFrames : 0;
                stream.iTempoOut += got;
            } else {
                got = DecodeDirect(stream, pcm.data(), kStreamBufferFrames, start);
            }
            // Nothing is queued for an empty decode.
            if (got == 0) {
                return;
            }
            const ALuint buffer = stream.freeBuffers.back();
            stream.freeBuffers.pop_back();
            alBufferData(buffer, FormatOf(stream.iChannels), pcm.data(),
                         static_cast<ALsizei>(got * stream.iChannels * sizeof(int16_t)), stream.iRate);
            alSourceQueueBuffers(stream.source, 1, &buffer);
            stream.queued.emplace_back(start, got);
        }
    }

    // One step of the streaming thread (or of Render): slides, buffers,
    // streams that starved or ended.
    void Service()
    {
        // Voices only get their gain updated. Paused and stopped streams are not refilled and not
        // restarted.
        const double now = AudioClockSeconds();
        std::vector<tAudioHandle> finished;
        m_objects.ForEach([&](tAudioHandle handle, tALObject& object) {
            if (object.kind == AUDIOOBJECT_SAMPLE || !object.source) {
                return;
            }
            ApplyGain(object, now);   // also the last step of a slide that just ended
            if (object.kind != AUDIOOBJECT_STREAM || object.state != STREAM_PLAYING) {
                return;
            }
            ALint processed = 0;
            alGetSourcei(object.source, AL_BUFFERS_PROCESSED, &processed);
            // The queue check caps the unqueueing at the number of buffers this code queued.
            while (processed-- > 0 && !object.queued.empty()) {
                ALuint buffer = 0;
                alSourceUnqueueBuffers(object.source, 1, &buffer);
                object.queued.pop_front();
                object.freeBuffers.push_back(buffer);
            }
            Refill(object);
            ALint state = AL_STOPPED;
            alGetSourcei(object.source, AL_SOURCE_STATE, &state);
            if (state == AL_PLAYING) {
                return;
            }
            if (!object.queued.empty()) {
                alSourcePlay(object.source);   // starved, or queued while starting
                return;
            }
            // An idle source with nothing left to queue means the stream played to its end.
            object.state = STREAM_STOPPED;
            object.bEnded = true;
            if (object.iFlags & AUDIOSTREAM_AUTOFREE) {
                finished.push_back(handle);
            }
        });
        // Removal waits until the walk is over, so the table is not changed while ForEach runs.
        for (tAudioHandle handle : finished) {
            m_objects.Remove(handle);
        }
    }
};

// More sources than OpenAL's default 256: every sample may sound on up to
// 100 voices at once. No effect sends: nothing is sent to an effect, and
// each voice of the mixer's pool would carry room for two (0.75 MB).
const ALCint g_contextAttributes[] = {ALC_MONO_SOURCES, 1024, ALC_STEREO_SOURCES, 256, ALC_MAX_AUXILIARY_SENDS, 0, 0};

}  // namespace

// Opens the default output device with the source limits below; on failure it logs and returns
// null, closing the device if the context could not be made.
std::unique_ptr<CPlatformAudio> CreateOpenALAudio()
{
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        CDebugLog::Instance().LogLevel(1, "Audio: no output device");
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, g_contextAttributes);
    if (!context) {
        CDebugLog::Instance().LogLevel(1, "Audio: the output device \"%s\" refused a mixing context",
                                       alcGetString(device, ALC_DEVICE_SPECIFIER));
        alcCloseDevice(device);
        return nullptr;
    }
    CDebugLog::Instance().LogLevel(3, "Audio: output on \"%s\"", alcGetString(device, ALC_DEVICE_SPECIFIER));
    // A regular device reports a sample rate of 0.
    return std::unique_ptr<CPlatformAudio>(new COpenALAudio(device, context, false, 0));
}

// Creates a device that mixes into memory through Render. It needs the ALC_SOFT_loopback entry
// points, and stereo float output must be supported at sampleRate.
std::unique_ptr<CPlatformAudioLoopback> CreateOpenALLoopbackAudio(int sampleRate)
{
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        CDebugLog::Instance().LogLevel(1, "Audio: OpenAL has no loopback device");
        return nullptr;
    }
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto isSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    if (!openLoopback || !isSupported) {
        return nullptr;
    }
    ALCdevice* device = openLoopback(nullptr);
    if (!device) {
        return nullptr;
    }
    // The device is closed if it cannot render this format.
    if (!isSupported(device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        alcCloseDevice(device);
        return nullptr;
    }
    std::vector<ALCint> attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                      ALC_FLOAT_SOFT, ALC_FREQUENCY, sampleRate,
                                      ALC_MONO_SOURCES, 1024, ALC_STEREO_SOURCES, 256,
                                      ALC_MAX_AUXILIARY_SENDS, 0};
    // Plain stereo panning and no limiter, so levels come out as mixed.
    if (alcIsExtensionPresent(device, "ALC_SOFT_HRTF")) {
        attributes.insert(attributes.end(), {ALC_HRTF_SOFT, ALC_FALSE});
    }
    if (alcIsExtensionPresent(device, "ALC_SOFT_output_limiter")) {
        attributes.insert(attributes.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
    }
    // AL attribute lists end with 0.
    attributes.push_back(0);
    ALCcontext* context = alcCreateContext(device, attributes.data());
    if (!context) {
        alcCloseDevice(device);
        return nullptr;
    }
    return std::unique_ptr<CPlatformAudioLoopback>(new COpenALAudio(device, context, true, sampleRate));
}

namespace {
// A function-local static, so the hook exists on first use whatever the order of static
// initialisation.
std::function<std::unique_ptr<CPlatformAudio>()>& TestAudioDevice()
{
    static std::function<std::unique_ptr<CPlatformAudio>()> open;
    return open;
}
}  // namespace

// An empty function clears the hook, and CreatePlatformAudio goes back to OpenAL.
void SetTestAudioDevice(std::function<std::unique_ptr<CPlatformAudio>()> open)
{
    TestAudioDevice() = std::move(open);
}

// The test hook, if set, takes the place of OpenAL. Whichever device fails, the null backend is
// used, so the caller never receives null.
std::unique_ptr<CPlatformAudio> CreatePlatformAudio()
{
    std::unique_ptr<CPlatformAudio> audio;
    if (TestAudioDevice()) {
        audio = TestAudioDevice()();
        if (!audio) {
            CDebugLog::Instance().LogLevel(1, "Audio: no output device");
        }
    } else {
        audio = CreateOpenALAudio();
    }
    if (!audio) {
        CDebugLog::Instance().LogLevel(1, "Audio: running without sound output");
        audio = CreateNullAudio();
    }
    // Starts the streaming thread of a regular OpenAL device; a loopback device ignores the call.
    audio->Start();
    return audio;
}
