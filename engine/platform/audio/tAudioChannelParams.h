#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/platform/audio/CPlatformAudio.h"
#include "engine/platform/core/CPlatformClock.h"

// Seconds on the monotonic clock that steps volume slides and, without an
// output device, the silent play positions.
inline double AudioClockSeconds()
{
    const int64_t frequency = CPlatformClock::Frequency();
    if (frequency > 0) {
        return static_cast<double>(CPlatformClock::Ticks()) / static_cast<double>(frequency);
    }
    return CPlatformClock::Milliseconds() * 0.001;
}

// The settings of one channel that every implementation keeps alike.
struct tAudioChannelParams
{
    float  fVolume      = 1.0f;
    float  fPan         = 0.0f;
    float  fPitch       = 0.0f;
    bool   bLoop        = false;
    bool   bSliding     = false;
    float  fSlideFrom   = 0.0f;
    float  fSlideTo     = 0.0f;
    double dSlideStart  = 0.0;
    double dSlideLength = 0.0;

    // Steps a running slide to `now`; the slide ends on reaching its target.
    float VolumeAt(double now)
    {
        if (bSliding) {
            const double t = dSlideLength > 0.0 ? (now - dSlideStart) / dSlideLength : 1.0;
            if (t >= 1.0) {
                fVolume = fSlideTo;
                bSliding = false;
            } else if (t > 0.0) {
                fVolume = fSlideFrom + static_cast<float>((fSlideTo - fSlideFrom) * t);
            }
        }
        return fVolume;
    }

    // Whether a slide still runs at `now` (stepped there first).
    bool SlidingAt(double now)
    {
        VolumeAt(now);
        return bSliding;
    }

    void SetVolume(float volume)
    {
        fVolume = volume > 0.0f ? volume : 0.0f;   // NaN too
        bSliding = false;
    }

    void StartSlide(float target, uint32_t milliseconds, double now)
    {
        target = target > 0.0f ? target : 0.0f;
        if (milliseconds == 0) {
            SetVolume(target);
            return;
        }
        fSlideFrom = VolumeAt(now);
        fSlideTo = target;
        dSlideStart = now;
        dSlideLength = milliseconds * 0.001;
        bSliding = true;
    }

    // Pitch exists only on tempo channels: false for it elsewhere.
    bool GetAttribute(eAudioAttribute attribute, bool hasTempo, double now, float& value)
    {
        switch (attribute) {
        case AUDIOATTR_VOLUME: value = VolumeAt(now); return true;
        case AUDIOATTR_PAN:    value = fPan; return true;
        case AUDIOATTR_PITCH:
            if (!hasTempo) {
                return false;
            }
            value = fPitch;
            return true;
        }
        return false;
    }

    // Stores the value clamped to the attribute's range (a new volume ends a
    // slide); false for pitch on a channel without tempo.
    bool SetAttribute(eAudioAttribute attribute, bool hasTempo, float value)
    {
        switch (attribute) {
        case AUDIOATTR_VOLUME: SetVolume(value); return true;
        case AUDIOATTR_PAN:    fPan = ClampPan(value); return true;
        case AUDIOATTR_PITCH:
            if (!hasTempo) {
                return false;
            }
            fPitch = ClampPitch(value);
            return true;
        }
        return false;
    }

    static float ClampPan(float pan)     { return pan == pan ? std::min(1.0f, std::max(-1.0f, pan)) : 0.0f; }
    static float ClampPitch(float pitch) { return pitch == pitch ? std::min(60.0f, std::max(-60.0f, pitch)) : 0.0f; }
};
