#pragma once

// Stand-in for the in-game menu, reduced to the question other code asks of
// it; no in-game menu exists yet, so it is never open. The game-shell work
// replaces this file.
class CAIPauseDialog
{
public:
    // True when no pause dialog exists or its menu is closed.
    static bool IsClosed() { return true; }
};
