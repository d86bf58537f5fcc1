#pragma once
#include "engine/base/MathTypes.h"

// A 2D segment with what point distances need: a·x + b·y + k is the signed
// distance of a point from the segment's line. A plain record; the level's
// triggers and light sources use it too.
struct CSegment2D
{
    float dx = 0.0f, dy = 0.0f;   // end - start
    float ux = 0.0f, uy = 0.0f;   // unit direction; 0, 0 for a segment of no length
    float fLength = 0.0f;
    float x1 = 0.0f, y1 = 0.0f;   // start
    float x2 = 0.0f, y2 = 0.0f;   // end
    float a = 0.0f, b = 0.0f, k = 0.0f;

    CSegment2D() = default;
    CSegment2D(const CVector2& start, const CVector2& end) { Set(start, end); }
    void Set(const CVector2& start, const CVector2& end);
};
