#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/platform/audio/CAudioDecoder.h"
#include "engine/platform/audio/CPlatformAudio.h"
#include "engine/platform/audio/tAudioChannelParams.h"
#include "engine/platform/audio/tmAudioHandleTable.h"

enum eAudioObjectKind { AUDIOOBJECT_SAMPLE, AUDIOOBJECT_VOICE, AUDIOOBJECT_STREAM };

// What every implementation keeps of a sample, a voice or a stream; each
// adds what its mixing needs. Internal to the audio platform.
struct tAudioObject
{
    eAudioObjectKind kind      = AUDIOOBJECT_SAMPLE;
    int              iChannels = 0;
    int              iRate     = 0;
    int64_t          iFrames   = 0;

    // Samples.
    std::vector<tAudioHandle> voices;
    int                       iMaxVoices = 0;
    // Voices.
    bool bHeld = false;   // handed out, not yet played
    // Voices and streams.
    tAudioChannelParams params;
    // Streams.
    uint32_t iFlags = 0;

    // A voice playing `sample`.
    void BecomeVoiceOf(const tAudioObject& sample)
    {
        kind = AUDIOOBJECT_VOICE;
        iChannels = sample.iChannels;
        iRate = sample.iRate;
        iFrames = sample.iFrames;
    }

    // A stream of what `decoder` gives, created with these flags.
    void BecomeStreamOf(const CAudioDecoder& decoder, uint32_t flags)
    {
        kind = AUDIOOBJECT_STREAM;
        iChannels = decoder.GetChannels();
        iRate = decoder.GetSampleRate();
        iFrames = decoder.GetFrames();
        iFlags = flags;
        params.bLoop = (flags & AUDIOSTREAM_LOOP) != 0;
    }
};

// The object behind `handle` when it is of that kind.
template <class T>
T* FindAudioObject(const tmAudioHandleTable<T>& objects, tAudioHandle handle, eAudioObjectKind kind)
{
    T* object = objects.Find(handle);
    return object && object->kind == kind ? object : nullptr;
}

// Removes a sample with its voices; the voices go first, as a mixer cannot
// let go of a sound still attached to a voice.
template <class T>
bool RemoveAudioSample(tmAudioHandleTable<T>& objects, tAudioHandle sampleHandle)
{
    const T* sample = FindAudioObject(objects, sampleHandle, AUDIOOBJECT_SAMPLE);
    if (!sample) {
        return false;
    }
    for (tAudioHandle voice : sample->voices) {
        objects.Remove(voice);
    }
    objects.Remove(sampleHandle);
    return true;
}

// A new voice of `sample`, kept among its voices; 0 when the table is full.
template <class T>
tAudioHandle AddAudioVoice(tmAudioHandleTable<T>& objects, T& sample, std::unique_ptr<T> voice)
{
    const tAudioHandle handle = objects.Add(std::move(voice));
    if (handle) {
        sample.voices.push_back(handle);
    }
    return handle;
}

// The handles of every voice and stream.
template <class T>
std::vector<tAudioHandle> AudioChannelHandles(tmAudioHandleTable<T>& objects)
{
    std::vector<tAudioHandle> channels;
    objects.ForEach([&](tAudioHandle handle, const T& object) {
        if (object.kind != AUDIOOBJECT_SAMPLE) {
            channels.push_back(handle);
        }
    });
    return channels;
}
