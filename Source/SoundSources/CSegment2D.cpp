/*
 * Fills the segment's cached values from its two ends. A segment of zero length gets a zero
 * direction, which also makes a, b and k zero.
 */
#include "Source/SoundSources/CSegment2D.h"

#include <cmath>

void CSegment2D::Set(const CVector2& start, const CVector2& end)
{
    x1 = start.x;
    y1 = start.y;
    x2 = end.x;
    y2 = end.y;
    dx = x2 - x1;
    dy = y2 - y1;
    fLength = std::sqrt(dx * dx + dy * dy);
    if (fLength > kFloatEpsilon) {
        ux = dx / fLength;
        uy = dy / fLength;
    } else {
        ux = 0.0f;
        uy = 0.0f;
    }
    // (a, b) is the unit direction turned a quarter turn, so it is the line's unit normal.
    a = uy;
    b = -ux;
    k = -(a * x1 + b * y1);
}
