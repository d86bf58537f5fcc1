#pragma once

// Stand-in for the game logic, reduced to the calls it makes into the
// sound classes. The game-flow work replaces this file.
namespace gaGameLogic
{
// One tick of play: the world sound sources update.
void TickOfPlay();
// After a level is loaded: the footstep sounds are loaded ahead of use.
void OnLevelLoaded();
// The autosave waits while the interactive music reports high danger.
bool CanAutosave();
}
