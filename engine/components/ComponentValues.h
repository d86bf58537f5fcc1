#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/app/GameFrame.h"
#include "engine/base/MathTypes.h"
#include "engine/log/CDebugLog.h"

// Conversions the behaviour components share: data values (floats from
// entity files and saved games) turned into ticks, alphas and matrix slots
// without the undefined conversions a damaged value would otherwise reach.

constexpr float kTwoPi            = 6.2831855f;
constexpr double kDegreesPerRadian = 57.29577951308232;

// Degrees of the data as stored radians, and back for saved states; the
// factors are the ones saved games were always written with.
inline float ToRadians(float degrees) { return degrees * (1.0f / 180.0f) * kPi; }
inline float ToDegrees(float radians) { return float(double(radians) * kDegreesPerRadian); }

// One step of a turning angle: a full turn is taken off once (only) when
// the sum passes it, so an angle of exactly 2 pi stays.
inline float StepAngle(float angle, float angleSpeed)
{
    angle += angleSpeed;
    if (angle > kTwoPi) {
        angle -= kTwoPi;
    }
    return angle;
}

// Towards zero; NaN gives 0 and values past the int range stop at its ends.
inline int32_t TruncateToInt(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= -2147483648.0) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// -1, 0 or +1.
inline int SignOf(float value)
{
    return (value > 0.0f) - (value < 0.0f);
}

// Seconds of an entity file as whole ticks: rate x value, towards zero.
inline int32_t SecondsToTicks(float seconds)
{
    return TruncateToInt(kTicksPerSecond * seconds);
}

// A float alpha as the byte SetAlphaFactor takes: clamped to 0..255, then
// truncated.
inline uint32_t AlphaByte(float alpha)
{
    if (!(alpha > 0.0f)) {
        return 0;
    }
    return alpha >= 255.0f ? 255u : static_cast<uint32_t>(alpha);
}

// A model has two texture matrices. Any other channel a file or a saved game
// names is logged once, where it is read, and taken as 0.
inline int32_t CheckedTextureChannel(int32_t channel, const char* className)
{
    if (channel == 0 || channel == 1) {
        return channel;
    }
    CDebugLog::Instance().LogLevel(1, "%s: texture channel %d does not exist (0 or 1); channel 0 is used.", className,
                                   channel);
    return 0;
}
