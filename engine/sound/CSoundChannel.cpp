/*
 * Thin wrappers that pass a channel or sample handle to the installed audio output. The output is
 * fetched anew on each call, so every call fails quietly (false, 0 or 0.0) while no output is
 * installed. Samples play on a fresh voice taken from the output, or, when pitched, through a
 * tempo stream asked of the music manager.
 */
#include "engine/sound/CSoundChannel.h"

#include <cmath>

#include "engine/base/MathTypes.h"
#include "engine/sound/CMusicManager.h"
#include "engine/sound/SoundEnvironment.h"

bool CSoundChannel::Play(bool restart) const
{
    CPlatformAudio* audio = CSoundDevice::Get();
    return audio && audio->Play(m_handle, restart);
}

bool CSoundChannel::Stop() const
{
    CPlatformAudio* audio = CSoundDevice::Get();
    return audio && audio->StopChannel(m_handle);
}

bool CSoundChannel::IsPlaying() const
{
    CPlatformAudio* audio = CSoundDevice::Get();
    return audio && audio->GetActivity(m_handle) == AUDIOACTIVITY_PLAYING;
}

bool CSoundChannel::Pause() const
{
    CPlatformAudio* audio = CSoundDevice::Get();
    return audio && audio->Pause(m_handle);
}

bool CSoundChannel::Resume() const
{
    return Play(false);
}

bool CSoundChannel::IsPaused() const
{
    CPlatformAudio* audio = CSoundDevice::Get();
    return audio && audio->GetActivity(m_handle) == AUDIOACTIVITY_PAUSED;
}

bool CSoundChannel::SetVolume(float volume) const
{
    CPlatformAudio* audio = CSoundDevice::Get();
    // Scales the 0..100 level to the output's 0..1 scale: 40 becomes 0.4.
    return audio && audio->SetAttribute(m_handle, AUDIOATTR_VOLUME, volume * 0.01f);
}

bool CSoundChannel::SetPan(int pan) const
{
    CPlatformAudio* audio = CSoundDevice::Get();
    // Pan 50 gives 0.5; pan 250 gives 1.0 after clamping.
    const float value = std::fmin(1.0f, std::fmax(-1.0f, static_cast<float>(pan) * 0.01f));
    return audio && audio->SetAttribute(m_handle, AUDIOATTR_PAN, value);
}

bool CSoundChannel::IsValid() const
{
    CPlatformAudio* audio = CSoundDevice::Get();
    float volume = 0.0f;
    // Liveness is judged by whether the output can still read the channel's volume; the value read
    // is discarded.
    return m_handle != 0 && audio && audio->GetAttribute(m_handle, AUDIOATTR_VOLUME, volume);
}

double CSoundChannel::GetPositionSeconds() const
{
    CPlatformAudio* audio = CSoundDevice::Get();
    if (!audio) {
        return 0.0;
    }
    const uint64_t bytes = audio->GetPosition(m_handle);
    if (bytes == kAudioBadBytes) {
        return 0.0;
    }
    const double seconds = audio->BytesToSeconds(m_handle, bytes);
    // A negative conversion is reported as 0, like a position that cannot be read.
    return seconds < 0.0 ? 0.0 : seconds;
}

bool CSoundChannel::SetLooped(bool loop) const
{
    CPlatformAudio* audio = CSoundDevice::Get();
    return audio && audio->SetLooping(m_handle, loop);
}

bool CSoundChannel::SlideVolume(float target, uint32_t milliseconds) const
{
    CPlatformAudio* audio = CSoundDevice::Get();
    return audio && audio->SlideVolume(m_handle, target, milliseconds);
}

bool CSoundChannel::IsSliding() const
{
    CPlatformAudio* audio = CSoundDevice::Get();
    return audio && audio->IsVolumeSliding(m_handle);
}

bool CSoundChannel::SyncPositionWith(const CSoundChannel& other) const
{
    CPlatformAudio* audio = CSoundDevice::Get();
    if (!audio) {
        return false;
    }
    const double position = other.GetPositionSeconds();
    const uint64_t lengthBytes = audio->GetLength(m_handle);
    double length = lengthBytes == kAudioBadBytes ? 0.0 : audio->BytesToSeconds(m_handle, lengthBytes);
    if (length < 0.0) {
        length = 0.0;
    }
    // Without a positive length there is no loop to map into, and the fmod below never divides by
    // zero.
    if (std::fabs(length) < kFloatEpsilon) {
        return false;
    }
    // The other channel's time is wrapped into this one's length: at 75 s against a 30 s channel
    // this seeks to 15 s.
    const uint64_t bytes = audio->SecondsToBytes(m_handle, std::fmod(position, length));
    if (bytes == kAudioBadBytes) {
        return false;
    }
    return audio->SetPosition(m_handle, bytes);
}

CSoundSample::CSoundSample(tAudioHandle handle, std::string name) : m_handle(handle), m_sName(std::move(name)) {}

CSoundSample::~CSoundSample()
{
    CPlatformAudio* audio = CSoundDevice::Get();
    // The handle is freed only while an output exists; once the output is released, nothing is
    // freed here.
    if (m_handle != 0 && audio) {
        audio->FreeSample(m_handle);
    }
}

CSoundChannel CSoundSample::PlayOnChannel(int volume, int pan, float pitch) const
{
    const tSoundOptions options = SoundOptions();
    // Pitching needs both a non-zero pitch and the option; the stream starts at once, not looped,
    // and CreateSoundStream applies volume, pan and pitch.
    if (std::fabs(pitch) > kFloatEpsilon && options.bEnableSoundPitching) {
        return CMusicManager::Instance().CreateSoundStream(m_sName, volume, pan, pitch, false, true);
    }
    CPlatformAudio* audio = CSoundDevice::Get();
    // With no output or no free voice the channel is handle 0, and the calls below do nothing.
    const CSoundChannel channel(audio ? audio->GetSampleVoice(m_handle) : 0);
    // Sound option 80 and volume 50 give 40, which SetVolume turns into 0.4 on the output.
    const float level = options.IsSilenced() ? 0.0f : options.iSoundVolume * volume * 0.01f;
    channel.SetVolume(level);
    // A pan of 0 leaves the voice's pan untouched.
    if (pan != 0) {
        channel.SetPan(pan);
    }
    channel.Play(false);
    return channel;
}

void CSoundSample::Play() const
{
    PlayOnChannel(100, 0, 0.0f);
}

void CSoundSample::Stop() const
{
    CPlatformAudio* audio = CSoundDevice::Get();
    if (audio) {
        audio->StopSample(m_handle);
    }
}
