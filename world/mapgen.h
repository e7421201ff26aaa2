#pragma once
#include <cstdint>

// Generates a world of rolling hills, rock and a lowland sea from a seed into
// the heap at word 1 (VXL layout), sets the allocator; the caller runs mapload.
void mapgenerate(uint32_t seed);

// Builds one-slab columns from top z 0..63 (bits 24-31) and colour (bits 0-23)
// per column in index order, back to back from heap word 1, and points the
// column table at them; returns the end word. Each column is coloured down to
// the lowest voxel a lower in-map neighbour exposes; a field too rough for the
// heap gets shorter side colour lists instead of overrunning it or the room
// loading needs behind it (maprepairwordsbound).
uint32_t mapfromheights(const uint32_t* columns);
