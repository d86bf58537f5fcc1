#pragma once
#include "engine/base/MathTypes.h"

class CEntity;

// What the hero's files read of the mouse and the view each tick (defined in
// CAIPlayerCharacter.cpp).

// The cursor in logical screen pixels ("Mouse\fXPosition", "fYPosition").
CVector2 PlayerMousePosition();
// The topmost entity under the cursor this tick, or null.
const CEntity* PlayerTopmostMouseHit();
// "ViewPort\p3Origin" as a ground point.
CVector2 PlayerViewOrigin();
// The mouse button (0 left, 1 right) went down this frame.
bool PlayerButtonPressed(int button);
// Sets "Mouse\sCursor"; unless forced, only when no cursor is set yet.
void SetPlayerMouseCursor(const char* name, bool force);
