#include <gtest/gtest.h>

#include "engine/base/AppTimer.h"
#include "engine/platform/core/CPlatformClock.h"

namespace {

// A fake counter the test advances by hand.
class AppTimerOnFakeClock : public ::testing::TestWithParam<int64_t>
{
protected:
    int64_t m_iNow = 1000;   // never 0: a stop time of 0 means "running"

    void SetUp() override
    {
        CPlatformClock::SetTestSource([this] { return m_iNow; }, GetParam());
    }
    void TearDown() override { CPlatformClock::Reset(); }

    // Advances by seconds in the units of the source.
    void Advance(double seconds)
    {
        const int64_t frequency = GetParam();
        m_iNow += static_cast<int64_t>(seconds * (frequency != 0 ? double(frequency) : 1000.0));
    }
};


TEST_P(AppTimerOnFakeClock, StoppedTimeIsExcluded)
{
    CAppTimer timer;
    EXPECT_EQ(timer.Command(TIMER_RESET), 0.0);
    Advance(1.0);
    EXPECT_DOUBLE_EQ(timer.Command(TIMER_GETAPPTIME), 1.0);

    timer.Command(TIMER_STOP);
    Advance(2.0);
    EXPECT_DOUBLE_EQ(timer.Command(TIMER_GETAPPTIME), 1.0);
    EXPECT_EQ(timer.Command(TIMER_GETELAPSEDTIME), 0.0);
    timer.Command(TIMER_STOP);   // a second stop keeps the first stop time
    Advance(1.0);
    timer.Command(TIMER_START);
    EXPECT_DOUBLE_EQ(timer.Command(TIMER_GETAPPTIME), 1.0);

    Advance(0.5);
    EXPECT_DOUBLE_EQ(timer.Command(TIMER_GETAPPTIME), 1.5);
    EXPECT_DOUBLE_EQ(timer.Command(TIMER_GETELAPSEDTIME), 0.5);
    Advance(0.25);
    EXPECT_DOUBLE_EQ(timer.Command(TIMER_GETELAPSEDTIME), 0.25);
}

TEST_P(AppTimerOnFakeClock, FirstStartSetsTheBaseAndUnknownCommandsFail)
{
    CAppTimer timer;
    timer.Command(TIMER_START);
    Advance(3.0);
    EXPECT_DOUBLE_EQ(timer.Command(TIMER_GETAPPTIME), 3.0);
    EXPECT_EQ(timer.Command(3), -1.0);
    EXPECT_EQ(timer.Command(7), -1.0);
    EXPECT_DOUBLE_EQ(timer.Command(TIMER_GETAPPTIME), 3.0);
}

// A high-resolution counter, and the millisecond clock of a system without one.
INSTANTIATE_TEST_SUITE_P(Sources, AppTimerOnFakeClock, ::testing::Values(int64_t(1000000000), int64_t(0)));

}  // namespace
