#pragma once
#include <cstdint>

// Generates a world of rolling hills, rock and a lowland sea from a seed into
// the heap at word 1 (VXL layout), sets the allocator; the caller runs mapload.
void mapgenerate(uint32_t seed);

// Improved gradient noise with lattice mask m (repeats every m + 1 units).
float noise3(int m, float x, float y, float z);

// Builds one-slab columns from top z (bits 24-31) and colour (bits 0-23) per
// column in index order, back to back from heap word 1; returns the end word.
uint32_t mapfromheights(const uint32_t* columns);
