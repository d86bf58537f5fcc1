#pragma once
#include <cstdint>
#include <vector>

#include "Source/GameLogic/CAIGameLogic.h"
#include "engine/broker/CMessagesBroker.h"

// What the end-to-end tests of a game share: the frontend's way into the
// game scene and the game logic's state.

inline void PostAll(const std::vector<const char*>& messages)
{
    for (const char* text : messages) {
        CMessagesBroker::Instance().PostMessageText(text, -1);
    }
}

// The frontend's start sequence, one message a tick; a saved game continues.
inline void PostStartSequence(bool continueGame)
{
    PostAll({"ResetScene", "ClearLevel", "FrontendStop", "LoadScene(Game.xml)"});
    if (continueGame) {
        PostAll({"PendingLoadGame"});
    }
}

// The live game logic's state; -1 without one.
inline int32_t GameLogicState()
{
    const CAIGameLogic* logic = CAIGameLogic::GetLiveInstance();
    return logic ? logic->GetState() : -1;
}
