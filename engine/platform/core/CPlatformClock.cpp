/*
 * Serves every time query and wait from one shared source record. When a test source is installed,
 * Ticks, Frequency and Milliseconds all answer from it; otherwise they use the steady clock in
 * nanoseconds. Sleep likewise calls an installed test sleep, or else makes the thread wait for
 * real. Reset clears the source, the frequency and the sleep together.
 */
#include "engine/platform/core/CPlatformClock.h"

#include <chrono>
#include <thread>

namespace {

struct tClockSource
{
    std::function<int64_t()> source;   // empty: the real steady clock
    int64_t                  frequency = 0;
    std::function<void(uint32_t)> sleep;   // empty: a real wait
};

tClockSource& Source()
{
    static tClockSource s_source;
    return s_source;
}

int64_t SteadyNanoseconds()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int64_t CPlatformClock::Ticks()
{
    const tClockSource& s = Source();
    return s.source ? s.source() : SteadyNanoseconds();
}

int64_t CPlatformClock::Frequency()
{
    const tClockSource& s = Source();
    // The steady-clock path counts nanoseconds, so its ticks run at 10^9 per second.
    return s.source ? s.frequency : 1000000000;
}

uint32_t CPlatformClock::Milliseconds()
{
    const tClockSource& s = Source();
    if (s.source) {
        // With a test source, the raw source value is taken as milliseconds and cut to 32 bits,
        // whatever frequency was set.
        return static_cast<uint32_t>(s.source());
    }
    return static_cast<uint32_t>(SteadyNanoseconds() / 1000000);
}

void CPlatformClock::SetTestSource(std::function<int64_t()> source, int64_t frequency)
{
    Source().source    = std::move(source);
    Source().frequency = frequency;
}

void CPlatformClock::Reset()
{
    Source() = tClockSource{};
}

void CPlatformClock::Sleep(uint32_t milliseconds)
{
    const tClockSource& s = Source();
    if (s.sleep) {
        s.sleep(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void CPlatformClock::SetTestSleep(std::function<void(uint32_t milliseconds)> sleep)
{
    Source().sleep = std::move(sleep);
}
