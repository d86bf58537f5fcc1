#pragma once

// The draw depth of whatever stands at level y: the lower on the screen (the
// greater y), the nearer. Loaded, placed and moving things all take it from
// here, so they overlap each other in one order.
inline float DepthFromGroundY(float y)
{
    return (100000.0f - y) * 0.000005f;
}
