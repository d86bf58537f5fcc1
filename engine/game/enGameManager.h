#pragma once
#include "engine/base/tmSingleton.h"

// Stand-in for the game manager, reduced to the pause flag that the entity
// update reads. The game-flow work replaces this file (and registers its
// gaGameManager through tmSingletonGD).
class enGameManager : public tmSingletonGI<enGameManager>
{
public:
    enGameManager() = default;
    ~enGameManager() override = default;

    // True while the game is paused: pausable entities are not updated.
    bool bGamePaused = false;
};
