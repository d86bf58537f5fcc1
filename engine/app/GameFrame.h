#pragma once

// What the application shell fixes for the whole game: the virtual screen
// its 2D is laid out on (scaled to the window), and the rate of the
// fixed-step frame driver. Durations in data are seconds and become ticks
// by this rate.
constexpr int kVirtualScreenWidth  = 1024;
constexpr int kVirtualScreenHeight = 768;
constexpr float kVirtualScreenAspect = float(kVirtualScreenWidth) / kVirtualScreenHeight;
constexpr int kTicksPerSecond      = 60;
// One game tick in seconds, in single precision as the frame step adds it up.
constexpr float kTickInterval = 1.0f / kTicksPerSecond;
