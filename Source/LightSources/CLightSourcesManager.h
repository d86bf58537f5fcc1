#pragma once

// Stand-in for the light sources of a topic, reduced to the game logic's
// step of play; no light source exists yet. The light-sources work replaces
// this file.
class CLightSourcesManager
{
public:
    static CLightSourcesManager& Instance()
    {
        static CLightSourcesManager s_instance;
        return s_instance;
    }

    // Once per tick of play.
    void Update() {}
};
