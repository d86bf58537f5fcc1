#pragma once

// The hero forgets `object`, which is going away: a trip through portals or
// a walk whose callbacks' context it is, and a pick-up, digging or chopping
// done for it, all without calling back into it.
void CancelPlayerWalkToObject(const void* object);
