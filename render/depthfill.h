#pragma once
// The depth-tested fill shared by the model drawer and the point squares.
#include <cstdint>

// Columns x0 .. x1 - 1 of rows y0 .. y1 - 1 of the bound frame, already
// clipped to the screen: each pixel whose stored depth is greater than depth
// takes depth and color.
void filldepthrect(int x0, int x1, int y0, int y1, float depth, uint32_t color);
