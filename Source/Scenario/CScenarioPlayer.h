#pragma once

// Stand-in for the scenario player, reduced to its busy flag: true while a
// scripted scene plays, which the game flow reads before saving. The story
// work replaces this file.
class CScenarioPlayer
{
public:
    static bool IsBusy() { return Busy(); }
    // Set by the scene that starts and ends playing.
    static void SetBusy(bool busy) { Busy() = busy; }

private:
    static bool& Busy()
    {
        static bool s_bBusy = false;
        return s_bBusy;
    }
};
