#pragma once

// The hero forgets a walk whose callback context is `object`, which is going
// away. Today that is the trip through portals; the hero's own walks to
// objects join it with the hero's actions.
void CancelPlayerWalkToObject(const void* object);
