#pragma once
#include <ctime>
#include <functional>

// The wall clock's local date and time, for the stamps a player reads
// (trophy levels got). One seam, so tests give a fixed moment instead of
// depending on when they run.
class CPlatformLocalTime
{
public:
    // The local time now, broken down as localtime_r gives it (tm_year counts
    // from 1900, tm_mon from 0). False, with `out` zeroed, when the system
    // cannot convert the time.
    static bool Now(std::tm& out);

    // Test hook: Now() answers from `source`; Reset() returns to the system.
    static void SetTestSource(std::function<std::tm()> source);
    static void Reset();
};
