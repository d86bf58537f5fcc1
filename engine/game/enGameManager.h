#pragma once
#include <cstdint>

#include "engine/base/tmSingleton.h"

// The engine's game manager: the pause flag that the entity update reads and
// the topic of the game under way. The game registers its own class
// (gaGameManager) through tmSingletonGD, which adds the profiles and saves.
class enGameManager : public tmSingletonGI<enGameManager>
{
public:
    enGameManager() = default;
    ~enGameManager() override = default;

    // Clears the pause flag and sets the current topic to 0; returns 0.
    virtual int Reset()
    {
        bGamePaused   = false;
        iCurrentTopic = 0;
        return 0;
    }
    // Once per game tick: acts on this tick's commands on the message board.
    virtual void ProcessCommands() {}

    // True while the game is paused: pausable entities are not updated and
    // the autosave countdown stands still.
    bool    bGamePaused   = false;
    // The topic of the game under way; 0 when none.
    int32_t iCurrentTopic = 0;
};
