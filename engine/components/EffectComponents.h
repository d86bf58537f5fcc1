#pragma once

class CAIBoot;

// The factory's registrar of the spawners (particles, clouds, sparks,
// stars), the motion trail and the full-screen mesh effects.
void RegisterEffectComponentClasses(CAIBoot& boot);
