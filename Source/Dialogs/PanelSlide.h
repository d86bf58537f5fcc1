#pragma once
#include <cmath>
#include <cstdint>

class CEntity;

// The slides of the in-game panels. Lengths of 3 ticks or fewer would put a
// logarithm of 1 (or less) under a division, so those slides are linear.

// How far an ease-in slide of `length` ticks has come at tick `n` (1 at the
// end): ln(n) / ln(length), or n / length for a linear slide.
inline float SlideIn(int32_t n, int32_t length, bool linear)
{
    if (linear || length <= 1) {
        return float(n) / float(length);
    }
    return float(std::log(double(n)) / std::log(double(length)));
}

// The S-shaped ease of a switch between two panels: 0.5 at half the length,
// 0.5 x (1 + sign(d) x ln|d| / ln(length / 2)) with d = n - length / 2.
inline float SlideAcross(int32_t n, int32_t length, bool linear)
{
    const int32_t half = length / 2;
    if (linear || half <= 1) {
        return float(n) / float(length);
    }
    const int32_t d = n - half;
    if (d == 0) {
        return 0.5f;
    }
    const double sign = d > 0 ? 1.0 : -1.0;
    return float(0.5 * (1.0 + sign * std::log(std::fabs(double(d))) / std::log(double(half))));
}

// start + (end - start) x n / length in whole numbers, truncated.
inline int32_t FadeAlpha(int32_t start, int32_t end, int32_t n, int32_t length)
{
    return int32_t(start + int64_t(end - start) * n / length);
}

// The y of the entity's local translation.
void SetPanelY(CEntity* entity, float y);
// The alpha of the entity alone (not its subtree), clamped to 0..255.
void SetPanelAlpha(CEntity* entity, int32_t alpha);
// bVisible, then the inherited visibility below it.
void ShowEntity(CEntity* entity, bool visible);
