#pragma once
#include <cstdint>

// The program's one random generator: 15-bit results (0 to 32767), state 1
// at start. The program never seeds it; scripts may through math.randomseed,
// and math.random draws from it too, so every draw is reproducible.
class CRandom
{
public:
    static int  Next();
    static void Seed(uint32_t seed);
    static constexpr int kMax = 0x7fff;
};
