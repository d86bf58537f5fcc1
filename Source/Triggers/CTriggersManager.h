#pragma once

// Stand-in for the triggers of a topic, reduced to the game logic's step of
// play; no trigger exists yet. The triggers work replaces this file.
class CTriggersManager
{
public:
    static CTriggersManager& Instance()
    {
        static CTriggersManager s_instance;
        return s_instance;
    }

    // Once per tick of play.
    void Update() {}
};
