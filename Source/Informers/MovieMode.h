#pragma once

// Movie mode: the story plays and the player's interface is hidden. The state
// is the broker value "Game\bMovieModeOn", so it is saved with the game.
// While it is on, informers and item flyers are suppressed and saving is not
// allowed; the heads-up display, windows, hero and creatures read it too.

bool IsMovieModeOn();
// Once on: open game windows start closing, the value becomes true,
// "story_mode_appear" plays, shown help balloons are hidden for good and the
// informer queue is emptied. Nothing when already on.
void EnterMovieMode();
// The value becomes false and "story_mode_disappear" plays; nothing when off.
void LeaveMovieMode();
