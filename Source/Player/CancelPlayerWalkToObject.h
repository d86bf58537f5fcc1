#pragma once

// Stand-in: the hero forgets a walk (or a pick-up) whose callback context is
// `object`, which is going away. The stand-in hero never walks, so there is
// nothing to forget yet. The hero-actions work replaces this file.
void CancelPlayerWalkToObject(const void* object);
