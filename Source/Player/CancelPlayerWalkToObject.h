#pragma once

// The hero forgets a walk whose callback context is `object`, which is going
// away: the trip through portals, and his own walk to the object (he stops).
// The hero's actions that hold an object join it with their work.
void CancelPlayerWalkToObject(const void* object);
