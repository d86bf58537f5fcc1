/*
 * Measures application time and per-frame elapsed time in seconds from counter ticks or
 * milliseconds. Stop freezes the reading, and start moves the base past the pause. AppTimer sends
 * every command to one instance created on its first call.
 */
#include "engine/base/AppTimer.h"

#include "engine/platform/core/CPlatformClock.h"

int64_t CAppTimer::Now() const
{
    return m_bUseCounter ? CPlatformClock::Ticks()
                         : static_cast<int64_t>(CPlatformClock::Milliseconds());
}

double CAppTimer::ToSeconds(int64_t units) const
{
    // With a frequency of 10,000,000, 25,000,000 ticks are 2.5 seconds; on the millisecond source,
    // 2500 units are 2.5 seconds.
    return m_bUseCounter ? static_cast<double>(units) / static_cast<double>(m_iFrequency)
                         : static_cast<double>(units) * 0.001;
}

double CAppTimer::Command(int command)
{
    if (!m_bSourceChosen) {
        m_bSourceChosen = true;
        m_iFrequency    = CPlatformClock::Frequency();
        m_bUseCounter   = m_iFrequency != 0;
    }

    // A stopped timer reads its stop time, so time stands still until start.
    const int64_t now = (m_iStopTime != 0 && command != TIMER_START) ? m_iStopTime : Now();

    switch (command) {
    case TIMER_RESET:
        m_iBaseTime        = now;
        m_iLastElapsedTime = now;
        m_iStopTime        = 0;
        m_bStopped         = false;
        return 0.0;
    case TIMER_START:
        // A fresh timer counts as stopped with a stop time of 0, so a start before any reset sets
        // the base to now.
        if (m_bStopped) {
            // Stopped at 1000 and started at 1500, the base grows by 500, so app time leaves the
            // pause out.
            m_iBaseTime += now - m_iStopTime;
        }
        m_iStopTime        = 0;
        m_iLastElapsedTime = now;
        m_bStopped         = false;
        return 0.0;
    case TIMER_STOP:
        if (!m_bStopped) {
            m_iStopTime        = now;
            m_iLastElapsedTime = now;
            m_bStopped         = true;
        }
        return 0.0;
    case TIMER_GETAPPTIME:
        return ToSeconds(now - m_iBaseTime);
    case TIMER_GETELAPSEDTIME: {
        const double elapsed = ToSeconds(now - m_iLastElapsedTime);
        m_iLastElapsedTime   = now;
        return elapsed;
    }
    default:
        return -1.0;
    }
}

double AppTimer(int command)
{
    static CAppTimer s_timer;
    return s_timer.Command(command);
}
