#pragma once
// The map generator's gradient noise and its tables.

// Improved gradient noise with lattice mask m (repeats every m + 1 units; only
// the low 8 bits of m count). Its tables come from mapgenerate or noisetables.
float noise3(int m, float x, float y, float z);

// Builds the permutation and gradient tables from the program's generator
// (world/random.h): 255 draws shuffle 0..255. The caller seeds the generator.
void noisetables();
