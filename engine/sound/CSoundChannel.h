#pragma once
#include <cstdint>
#include <string>

#include "engine/platform/audio/CPlatformAudio.h"

// One playing voice, stream or tempo stream of the audio output; handle 0
// means none. A plain value: copies name the same channel, and destroying
// one releases nothing. Whether the channel still lives is asked of the
// output, never tracked. Every operation on a dead channel fails quietly.
class CSoundChannel
{
public:
    CSoundChannel() = default;
    explicit CSoundChannel(tAudioHandle handle) : m_handle(handle) {}

    tAudioHandle GetHandle() const { return m_handle; }

    bool Play(bool restart) const;
    bool Stop() const;
    bool IsPlaying() const;
    bool Pause() const;
    bool Resume() const;
    bool IsPaused() const;
    // Volume 0..100 (not clamped: 150 gives the output 1.5).
    bool SetVolume(float volume) const;
    // Pan -100..100, clamped after scaling.
    bool SetPan(int pan) const;
    bool IsValid() const;
    // Never negative; 0 when the position cannot be read.
    double GetPositionSeconds() const;
    bool   SetLooped(bool loop) const;
    // The one volume on the output's 0..1 scale, passed on unchanged.
    bool SlideVolume(float target, uint32_t milliseconds) const;
    bool IsSliding() const;
    // Puts this channel at the point of its own loop that `other` has
    // reached; false when this channel's length is unknown or zero.
    bool SyncPositionWith(const CSoundChannel& other) const;

private:
    tAudioHandle m_handle = 0;
};

// A sound decoded into memory, made only by the music manager's loader and
// cached there by its sound-sample name.
class CSoundSample
{
public:
    CSoundSample(tAudioHandle handle, std::string name);
    ~CSoundSample();
    CSoundSample(const CSoundSample&) = delete;
    CSoundSample& operator=(const CSoundSample&) = delete;

    tAudioHandle       GetHandle() const { return m_handle; }
    const std::string& GetName() const   { return m_sName; }

    // Plays the sample once on a fresh voice: volume 0..100 (scaled by the
    // sound volume option, 0 while silenced), pan -100..100, pitch in
    // semitones (used only with the pitching option, through a stream).
    // Handle 0 when no voice is free.
    CSoundChannel PlayOnChannel(int volume, int pan, float pitch) const;
    void          Play() const;
    // Stops every voice of the sample.
    void          Stop() const;

private:
    tAudioHandle m_handle;
    std::string  m_sName;   // relative to the folder of the sound table
};

