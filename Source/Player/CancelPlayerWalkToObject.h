#pragma once

// The hero forgets everything that waits on `object`, which is going away:
// a trip through portals ending at it, a walk to it, a pick-up of it, and
// digging or chopping at it.
void CancelPlayerWalkToObject(const void* object);
