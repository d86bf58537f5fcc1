/*
 * Reads 32-bit fields out of the per-frame device state records and turns raw joystick positions
 * into the -100..100 scale those records hold.
 */
#include "engine/platform/input/InputStates.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kDeadZone   = 0.15;
constexpr double kSaturation = 0.80;

}  // namespace

bool ReadStateInt32(const void* record, size_t recordSize, int bytePosition, int32_t& value)
{
    if (bytePosition < 0) {
        return false;
    }
    // Clearing the two low bits picks the aligned 32-bit field that contains the byte, so position
    // 13 reads bytes 12 to 15.
    const size_t start = static_cast<size_t>(bytePosition) & ~static_cast<size_t>(3);
    if (start + sizeof(int32_t) > recordSize) {
        return false;
    }
    std::memcpy(&value, static_cast<const uint8_t*>(record) + start, sizeof(int32_t));
    return true;
}

int32_t ScaleJoystickAxis(int rawValue)
{
    double position = rawValue / 32767.0;
    if (position > 1.0) position = 1.0;
    if (position < -1.0) position = -1.0;
    const double magnitude = std::fabs(position);
    if (magnitude <= kDeadZone) {
        return 0;
    }
    const int32_t sign = position < 0.0 ? -1 : 1;
    if (magnitude >= kSaturation) {
        return sign * 100;
    }
    // Linear between the two limits: raw 16384 is about 0.5, giving 100 * (0.5 - 0.15) / 0.65 =
    // 53.8, which rounds to 54.
    const double scaled = 100.0 * (magnitude - kDeadZone) / (kSaturation - kDeadZone);
    return sign * static_cast<int32_t>(std::lround(scaled));
}
