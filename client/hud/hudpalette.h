#pragma once
// The block colour palette and the pictures of its frames and arrows.
#include <cstdint>

extern uint32_t ColourPalette[64];

void buildpalette();
