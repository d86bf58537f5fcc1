#pragma once

class CPlayer;
struct tPlayState;

// The play-through in four stages, each a program run of its own over the
// per-user folder the one before left. Each queues its steps on the player;
// the stages that stop mid-game capture what the player sees into `atStop`
// just before they stop.

// The intro, a new player and game; topics 1 and 2; topic 3 begun. Stops
// through the pause menu's way back to the main menu.
void PlayStage1(CPlayer& player, tPlayState& atStop);
// Continued from the main menu: topic 3 ended, topic 4, topic 5 begun. Stops
// by closing the window.
void PlayStage2(CPlayer& player, const tPlayState& before, tPlayState& atStop);
// Continued: topic 5 ended, topic 6 begun. Stops by closing the window.
void PlayStage3(CPlayer& player, const tPlayState& before, tPlayState& atStop);
// Continued: topics 6 and 7, the victory, the credits and the main menu.
void PlayStage4(CPlayer& player, const tPlayState& before);

// The first steps of a continuing stage: the menus' way into the saved
// game, and what the player finds there checked against the stop.
void ContinueAndCompare(CPlayer& player, const tPlayState& before);
