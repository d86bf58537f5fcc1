/*
 * Advances one file-wide linear congruential state and returns bits 16 to 30.
 */
#include "engine/base/CRandom.h"

namespace {
uint32_t s_state = 1;
}

int CRandom::Next()
{
    s_state = s_state * 214013u + 2531011u;
    return static_cast<int>((s_state >> 16) & 0x7fff);
}

void CRandom::Seed(uint32_t seed)
{
    s_state = seed;
}
