#pragma once
// The placement and drawing of the part models of the players other than the
// viewed one (view.h), within the draw range of the view.

// Positions a visible player's part models and draws them.
void placeplayer(int slot);
// The range, screen and part placement of placeplayer without the drawing:
// 1 when the player is to be drawn.
int placeparts(int slot);
