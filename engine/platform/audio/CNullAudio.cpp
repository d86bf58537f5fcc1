/*
 * A CPlatformAudio with no output device. Samples, voices and streams exist as entries in a handle
 * table, carrying their format and length, and play positions come from the audio clock rather
 * than from mixing. Each playing channel keeps an anchor, a frame at a time, and Freeze moves it
 * to the present, wrapping when looping or stopping at the end; FindChannel applies it on every
 * lookup. Most calls begin with Refresh, which removes auto-free streams that have reached their
 * end so that callers never see them.
 */
#include <cmath>
#include <vector>

#include "engine/platform/audio/CAudioDecoder.h"
#include "engine/platform/audio/CPlatformAudio.h"
#include "engine/platform/audio/tAudioChannelParams.h"
#include "engine/platform/audio/tAudioObject.h"
#include "engine/platform/audio/tmAudioHandleTable.h"

namespace {

// One sample, voice or stream. Sounds are decoded only far enough to know
// their format and length; play positions follow the clock.
struct tNullObject : tAudioObject
{
    tAudioHandle   sample   = 0;   // voices: their sample
    // Set when a decode stream becomes a tempo stream; passed to the attribute calls on params.
    bool           bTempo   = false;
    eAudioActivity activity = AUDIOACTIVITY_STOPPED;
    // Set by Freeze when a non-looping channel reaches its end. Play then starts again from frame
    // 0, and Refresh frees an auto-free stream that has it set.
    bool                bEnded   = false;
    // While playing, the position is dAnchorFrame + (now − dAnchorTime) × iRate.
    double              dAnchorFrame = 0.0;   // position at dAnchorTime while playing
    double              dAnchorTime  = 0.0;
};

class CNullAudio : public CPlatformAudio
{
public:
    bool HasOutput() const override { return false; }
    void Start() override {}
    void Stop() override
    {
        // Refresh runs first so that ended auto-free streams are already gone before the channels
        // are stopped.
        Refresh();
        for (tAudioHandle handle : AudioChannelHandles(m_objects)) {
            StopChannel(handle);
        }
    }

    void SetGlobalVolume(eAudioGlobalVolume which, float factor) override
    {
        // Slot 1 holds the stream volume and slot 0 all others. Negative values and NaN fail the
        // comparison and become 0.
        m_fGlobal[which == AUDIOGLOBAL_STREAMS ? 1 : 0] = factor > 0.0f ? factor : 0.0f;
    }

    tAudioHandle LoadSampleFile(const std::string& diskPath, int maxVoices) override
    {
        // Offset 0 and length 0 select the whole file.
        return AddSample(CAudioDecoder::OpenRegion({diskPath, 0, 0}), maxVoices);
    }

    tAudioHandle LoadSampleMemory(const void* data, size_t size, int maxVoices) override
    {
        return AddSample(CAudioDecoder::OpenMemory(data, size), maxVoices);
    }

    tAudioHandle GetSampleVoice(tAudioHandle sampleHandle) override
    {
        Refresh();
        tNullObject* sample = Find(sampleHandle, AUDIOOBJECT_SAMPLE);
        if (!sample) {
            return 0;
        }
        for (tAudioHandle& voiceHandle : sample->voices) {
            tNullObject* voice = m_objects.Find(voiceHandle);
            if (voice) {
                // Frozen first, so a voice whose play time has run past its end counts as stopped
                // and can be reused.
                Freeze(*voice, AudioClockSeconds());
            }
            if (voice && !voice->bHeld && voice->activity == AUDIOACTIVITY_STOPPED) {
                // The slot in the sample's voice list takes the handle that Reissue returns, and
                // that handle goes back to the caller.
                voiceHandle = m_objects.Reissue(voiceHandle);
                ResetVoice(*voice);
                return voiceHandle;
            }
        }
        // A new voice is created only below iMaxVoices; at the limit the call returns 0.
        if (static_cast<int>(sample->voices.size()) >= sample->iMaxVoices) {
            return 0;
        }
        std::unique_ptr<tNullObject> voice(new tNullObject);
        voice->BecomeVoiceOf(*sample);
        voice->sample = sampleHandle;
        // ResetVoice leaves the voice held, so it is not handed out again before Play clears
        // bHeld.
        ResetVoice(*voice);
        return AddAudioVoice(m_objects, *sample, std::move(voice));
    }

    bool StopSample(tAudioHandle sampleHandle) override
    {
        tNullObject* sample = Find(sampleHandle, AUDIOOBJECT_SAMPLE);
        if (!sample) {
            return false;
        }
        // The loop runs over a copy of the voice list; handles that StopChannel no longer finds
        // return false and are skipped.
        const std::vector<tAudioHandle> voices = sample->voices;
        for (tAudioHandle voice : voices) {
            StopChannel(voice);
        }
        return true;
    }

    bool FreeSample(tAudioHandle sampleHandle) override
    {
        return RemoveAudioSample(m_objects, sampleHandle);
    }

    tAudioHandle CreateStream(const tAudioFileRegion& source, uint32_t flags) override
    {
        // The decoder only checks that the source is a sound; its format and length go into the
        // entry through BecomeStreamOf.
        std::unique_ptr<CAudioDecoder> decoder = CAudioDecoder::OpenRegion(source);
        if (!decoder) {
            return 0;
        }
        std::unique_ptr<tNullObject> stream(new tNullObject);
        stream->BecomeStreamOf(*decoder, flags);
        return Track(m_objects.Add(std::move(stream)), flags);
    }

    tAudioHandle CreateTempoStream(tAudioHandle decodeStream, uint32_t flags) override
    {
        tNullObject* source = Find(decodeStream, AUDIOOBJECT_STREAM);
        if (!source || !(source->iFlags & AUDIOSTREAM_DECODE)) {
            return 0;
        }
        // The entry is removed and added again, so the old decodeStream handle no longer refers to
        // it and the new handle is returned. If the old handle was in m_autoFree, Refresh drops it
        // once it is not found.
        std::unique_ptr<tNullObject> stream = m_objects.Remove(decodeStream);
        // Only the source's LOOP bit and the caller's AUTOFREE bit are kept; clearing DECODE makes
        // the stream playable.
        stream->iFlags = (stream->iFlags & AUDIOSTREAM_LOOP) | (flags & AUDIOSTREAM_AUTOFREE);
        stream->bTempo = true;
        return Track(m_objects.Add(std::move(stream)), flags);
    }

    bool FreeStream(tAudioHandle stream) override
    {
        // The kind is checked first, so a sample or voice handle is never removed here.
        return Find(stream, AUDIOOBJECT_STREAM) && m_objects.Remove(stream);
    }

    bool Play(tAudioHandle handle, bool restart) override
    {
        Refresh();
        tNullObject* channel = FindPlayable(handle);
        if (!channel) {
            return false;
        }
        const double now = AudioClockSeconds();
        const bool stoppedVoice = channel->kind == AUDIOOBJECT_VOICE && channel->activity == AUDIOACTIVITY_STOPPED;
        // Otherwise a paused or stopped stream resumes from its anchor. Re-anchoring at `now`
        // starts the clock from this call.
        if (restart || channel->bEnded || stoppedVoice) {
            channel->dAnchorFrame = 0.0;
            channel->bEnded = false;
        }
        channel->dAnchorTime = now;
        channel->activity = AUDIOACTIVITY_PLAYING;
        channel->bHeld = false;
        return true;
    }

    bool StopChannel(tAudioHandle handle) override
    {
        Refresh();
        tNullObject* channel = FindPlayable(handle);
        if (!channel) {
            return false;
        }
        // Frozen before stopping so the frame reached is kept; a stream that is played again
        // without restart resumes there.
        Freeze(*channel, AudioClockSeconds());
        channel->activity = AUDIOACTIVITY_STOPPED;
        channel->bHeld = false;
        // Auto-free streams are removed as soon as they are stopped.
        if (channel->kind == AUDIOOBJECT_STREAM && (channel->iFlags & AUDIOSTREAM_AUTOFREE)) {
            m_objects.Remove(handle);
        }
        return true;
    }

    bool Pause(tAudioHandle handle) override
    {
        Refresh();
        tNullObject* channel = FindPlayable(handle);
        // Only a playing channel can be paused; pausing twice returns false.
        if (!channel || channel->activity != AUDIOACTIVITY_PLAYING) {
            return false;
        }
        Freeze(*channel, AudioClockSeconds());
        channel->activity = AUDIOACTIVITY_PAUSED;
        return true;
    }

    eAudioActivity GetActivity(tAudioHandle handle) override
    {
        Refresh();
        tNullObject* channel = FindChannel(handle);
        return channel ? channel->activity : AUDIOACTIVITY_STOPPED;
    }

    bool SetAttribute(tAudioHandle handle, eAudioAttribute attribute, float value) override
    {
        Refresh();
        tNullObject* channel = FindChannel(handle);
        if (!channel) {
            return false;
        }
        return channel->params.SetAttribute(attribute, channel->bTempo, value);
    }

    bool GetAttribute(tAudioHandle handle, eAudioAttribute attribute, float& value) override
    {
        Refresh();
        tNullObject* channel = FindChannel(handle);
        if (!channel) {
            return false;
        }
        // The clock time is passed so that a sliding volume reports its current value.
        return channel->params.GetAttribute(attribute, channel->bTempo, AudioClockSeconds(), value);
    }

    bool SlideVolume(tAudioHandle handle, float target, uint32_t milliseconds) override
    {
        Refresh();
        tNullObject* channel = FindChannel(handle);
        if (!channel) {
            return false;
        }
        channel->params.StartSlide(target, milliseconds, AudioClockSeconds());
        return true;
    }

    bool IsVolumeSliding(tAudioHandle handle) override
    {
        Refresh();
        tNullObject* channel = FindChannel(handle);
        if (!channel) {
            return false;
        }
        return channel->params.SlidingAt(AudioClockSeconds());
    }

    bool SetLooping(tAudioHandle handle, bool loop) override
    {
        Refresh();
        tNullObject* channel = FindChannel(handle);
        if (!channel) {
            return false;
        }
        // Frozen under the old loop setting first. Example: 1000 frames at 1000 Hz, 1.5 s played
        // while looping, gives frame 500; without the freeze, turning looping off would instead
        // stop the channel at its end.
        Freeze(*channel, AudioClockSeconds());
        channel->params.bLoop = loop;
        return true;
    }

    uint64_t GetPosition(tAudioHandle handle) override
    {
        Refresh();
        tNullObject* channel = FindChannel(handle);
        if (!channel) {
            return kAudioBadBytes;
        }
        Freeze(*channel, AudioClockSeconds());
        // Bytes assume 16-bit samples: the frame is truncated, then multiplied by channels × 2.
        // Example: stereo at frame 1234.7 gives 1234 × 4 = 4936.
        return static_cast<uint64_t>(channel->dAnchorFrame) * BytesPerFrame(*channel);
    }

    uint64_t GetLength(tAudioHandle handle) override
    {
        Refresh();
        tNullObject* channel = FindChannel(handle);
        return channel ? static_cast<uint64_t>(channel->iFrames) * BytesPerFrame(*channel) : kAudioBadBytes;
    }

    bool SetPosition(tAudioHandle handle, uint64_t bytes) override
    {
        Refresh();
        tNullObject* channel = FindChannel(handle);
        if (!channel) {
            return false;
        }
        // Rounded down to a whole frame. Example: stereo, 4003 bytes gives frame 1000. A frame
        // equal to the length is refused. The activity is unchanged; a playing channel continues
        // from this frame, re-anchored at now.
        const uint64_t frame = bytes / BytesPerFrame(*channel);
        if (frame >= static_cast<uint64_t>(channel->iFrames)) {
            return false;
        }
        channel->dAnchorFrame = static_cast<double>(frame);
        channel->dAnchorTime = AudioClockSeconds();
        channel->bEnded = false;
        return true;
    }

    double BytesToSeconds(tAudioHandle handle, uint64_t bytes) override
    {
        Refresh();
        tNullObject* channel = FindChannel(handle);
        if (!channel) {
            return -1.0;
        }
        // Whole frames only. Example: mono at 44100 Hz, 88201 bytes gives 44100 frames, so 1.0 s.
        return static_cast<double>(bytes / BytesPerFrame(*channel)) / channel->iRate;
    }

    uint64_t SecondsToBytes(tAudioHandle handle, double seconds) override
    {
        Refresh();
        tNullObject* channel = FindChannel(handle);
        // The negated comparison also rejects NaN.
        if (!channel || !(seconds >= 0.0) || seconds > 1e9) {
            return kAudioBadBytes;
        }
        // Example: 0.5 s of stereo at 48000 Hz gives 24000 frames, so 96000 bytes.
        return static_cast<uint64_t>(seconds * channel->iRate) * BytesPerFrame(*channel);
    }

private:
    tmAudioHandleTable<tNullObject> m_objects;
    float                           m_fGlobal[2] = {1.0f, 1.0f};
    // May hold handles whose entry is already gone; Refresh drops them.
    std::vector<tAudioHandle>       m_autoFree;   // streams that free themselves at their end

    tAudioHandle Track(tAudioHandle stream, uint32_t flags)
    {
        // A failed Add returns 0, and 0 is never tracked.
        if (stream && (flags & AUDIOSTREAM_AUTOFREE)) {
            m_autoFree.push_back(stream);
        }
        return stream;
    }

    static uint64_t BytesPerFrame(const tNullObject& object) { return static_cast<uint64_t>(object.iChannels) * 2; }

    tAudioHandle AddSample(std::unique_ptr<CAudioDecoder> decoder, int maxVoices)
    {
        if (!decoder || maxVoices < 1) {
            return 0;
        }
        // The whole sound is decoded, then discarded on return; only the format and the frame
        // count are kept. The frame count comes from the samples actually read, so a damaged tail
        // shortens the length.
        std::vector<int16_t> samples;
        if (!decoder->ReadAll(samples)) {
            return 0;
        }
        std::unique_ptr<tNullObject> sample(new tNullObject);
        sample->iChannels = decoder->GetChannels();
        sample->iRate = decoder->GetSampleRate();
        sample->iFrames = static_cast<int64_t>(samples.size()) / decoder->GetChannels();
        sample->iMaxVoices = maxVoices;
        return m_objects.Add(std::move(sample));
    }

    static void ResetVoice(tNullObject& voice)
    {
        voice.params = tAudioChannelParams();
        voice.activity = AUDIOACTIVITY_STOPPED;
        voice.bEnded = false;
        voice.bHeld = true;
        voice.dAnchorFrame = 0.0;
    }

    tNullObject* Find(tAudioHandle handle, eAudioObjectKind kind) { return FindAudioObject(m_objects, handle, kind); }

    // A channel brought to the clock's time.
    tNullObject* FindChannel(tAudioHandle handle)
    {
        tNullObject* object = m_objects.Find(handle);
        // Samples have no play position, so every channel call refuses them.
        if (!object || object->kind == AUDIOOBJECT_SAMPLE) {
            return nullptr;
        }
        Freeze(*object, AudioClockSeconds());
        return object;
    }

    // Channels that can be played: not samples, not decode-only streams.
    tNullObject* FindPlayable(tAudioHandle handle)
    {
        tNullObject* object = FindChannel(handle);
        // Decode-only streams can still be looked up for attributes and positions, but cannot be
        // played, stopped or paused.
        if (object && object->kind == AUDIOOBJECT_STREAM && (object->iFlags & AUDIOSTREAM_DECODE)) {
            return nullptr;
        }
        return object;
    }

    // Moves a playing channel's anchor to `now`; a channel past its end
    // either wraps (looping) or stops there.
    static void Freeze(tNullObject& channel, double now)
    {
        // Paused and stopped channels keep their anchor.
        if (channel.activity != AUDIOACTIVITY_PLAYING) {
            return;
        }
        // Example: 44100 Hz, anchor 0, 2 s elapsed gives 88200. With 66150 frames, looping wraps
        // to 22050; without looping the channel stops at 66150 with bEnded set.
        double frame = channel.dAnchorFrame + (now - channel.dAnchorTime) * channel.iRate;
        if (frame >= static_cast<double>(channel.iFrames)) {
            if (channel.params.bLoop) {
                frame = std::fmod(frame, static_cast<double>(channel.iFrames));
            } else {
                frame = static_cast<double>(channel.iFrames);
                channel.activity = AUDIOACTIVITY_STOPPED;
                channel.bEnded = true;
            }
        }
        channel.dAnchorFrame = frame;
        channel.dAnchorTime = now;
    }

    // Streams that ended by the clock's time and free themselves go here,
    // before any call can see them.
    void Refresh()
    {
        const double now = AudioClockSeconds();
        size_t kept = 0;
        // Compacts m_autoFree in place, keeping order. Handles whose entry is gone or has ended
        // are dropped.
        for (const tAudioHandle handle : m_autoFree) {
            tNullObject* stream = m_objects.Find(handle);
            if (!stream) {
                continue;
            }
            Freeze(*stream, now);
            if (stream->bEnded) {
                m_objects.Remove(handle);
                continue;
            }
            m_autoFree[kept++] = handle;
        }
        m_autoFree.resize(kept);
    }
};

}  // namespace

// The caller owns the returned object.
std::unique_ptr<CPlatformAudio> CreateNullAudio()
{
    return std::unique_ptr<CPlatformAudio>(new CNullAudio);
}
