#pragma once
// Floating-block detection: pieces of the world that lost every connection to
// the ground are found after removals and taken out of the map.
#include "world/edit.h"

// Adds the non-bottom runs touching the removed box (or its six neighbours)
// as candidates for the next scan.
void detachseeds(const MapBox& box);
// Forgets every pending candidate and chunk (after a map load).
void detachclear();
