/*
 * Supplies the fixed local time that the trophy tests install as their clock.
 */
#pragma once
#include <ctime>

// 7 March 2009, 08:05:09 local time: stamped "07/03/09 08:05:09".
inline std::tm FixedMoment()
{
    std::tm moment{};
    moment.tm_mday = 7;
    // std::tm counts months from zero and years from 1900.
    moment.tm_mon  = 2;
    moment.tm_year = 109;
    moment.tm_hour = 8;
    moment.tm_min  = 5;
    moment.tm_sec  = 9;
    return moment;
}
