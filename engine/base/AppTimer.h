#pragma once
#include <cstdint>

// Commands of AppTimer; values are fixed, callers pass them as numbers too.
enum eTimerCommand
{
    TIMER_RESET          = 0,
    TIMER_START          = 1,
    TIMER_STOP           = 2,
    TIMER_GETAPPTIME     = 5,
    TIMER_GETELAPSEDTIME = 6,
};

// One application timer over CPlatformClock. The source (high-resolution
// counter, or milliseconds when the counter reports no frequency) is chosen
// on the first command. Tests make their own instance over a fake clock.
class CAppTimer
{
public:
    // Seconds as the command defines them; -1.0 for an unknown command.
    double Command(int command);

private:
    bool    m_bSourceChosen = false;
    bool    m_bUseCounter   = false;
    int64_t m_iFrequency    = 0;
    // Counter ticks (counter source) or milliseconds (millisecond source).
    int64_t m_iBaseTime        = 0;
    int64_t m_iLastElapsedTime = 0;
    int64_t m_iStopTime        = 0;
    bool    m_bStopped         = true;

    int64_t Now() const;
    double  ToSeconds(int64_t units) const;
};

// The framework's clock: the process-wide CAppTimer.
double AppTimer(int command);
