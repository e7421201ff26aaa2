#pragma once
#include <cstdint>

// The program's one pseudo-random generator: state = state * 214013 + 2531011,
// each draw (state >> 16) & 0x7FFF. The state starts at 1; only the map
// generator reseeds it.
int gamerandom();
void gamerandomseed(uint32_t seed);
uint32_t gamerandomstate();
