#pragma once
// Tables of the map generator's gradient noise (noise3 in world/mapgen.h).

// Builds the permutation and gradient tables from the program's generator
// (world/random.h): 255 draws shuffle 0..255. The caller seeds the generator.
void noisetables();
