#pragma once

class CPlayer;

// The menus on the way into and out of the game, by mouse.

// From the program's first frame (the intro) to a new game of a new player:
// the intro and the title splash clicked away, the name the new-player
// dialog offers taken, Play.
void StartNewGame(CPlayer& player);
// From the program's first frame to the saved game of the last player:
// the intro and the splash clicked away, Play in the main menu.
void ContinueSavedGame(CPlayer& player);
// From the game to the main menu by Escape and the pause menu's "main
// menu"; the game saves on the way.
void BackToTheMainMenu(CPlayer& player);
// After the game was left for the start-up menus: waits, clicking nothing,
// until the title splash has gone by itself and the main menu is up.
void WaitInTheMainMenu(CPlayer& player, int limit = 1500);
