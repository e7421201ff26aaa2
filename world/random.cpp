/*
 * Linear congruential generator: each draw advances the shared state, then returns bits 16-30.
 */
#include "world/random.h"

namespace {
uint32_t state = 1;
}

int gamerandom()
{
    state = state * 214013u + 2531011u;
    return int((state >> 16) & 0x7FFF);
}

void gamerandomseed(uint32_t seed)
{
    state = seed;
}

uint32_t gamerandomstate()
{
    return state;
}
