#pragma once

// Stand-in for the magic, reduced to the game logic's step of play; no spell
// exists yet. The progression work replaces this file.
class CMagicManager
{
public:
    static CMagicManager& Instance()
    {
        static CMagicManager s_instance;
        return s_instance;
    }

    // Once per tick of play.
    void Update() {}
};
