#pragma once
#include <cstdint>
#include <functional>

// The program's one monotonic clock. Game code reaches it through AppTimer;
// tests replace the source so that nothing waits on the wall clock.
class CPlatformClock
{
public:
    // Ticks of the monotonic counter and their frequency per second. A
    // frequency of 0 means "no high-resolution counter": callers then use
    // Milliseconds() instead, as on a system without one.
    static int64_t Ticks();
    static int64_t Frequency();
    static uint32_t Milliseconds();

    // Test hook: a source of ticks at the given frequency (0 selects the
    // millisecond path, whose value is then source() milliseconds).
    // Reset() returns to the real clock.
    static void SetTestSource(std::function<int64_t()> source, int64_t frequency);
    static void Reset();

    // Blocks the calling thread for about `milliseconds`. Every wait of the
    // frame loop goes through here, so a test can make it advance its fake
    // source instead (SetTestSleep); Reset() restores the real wait.
    static void Sleep(uint32_t milliseconds);
    static void SetTestSleep(std::function<void(uint32_t milliseconds)> sleep);
};
