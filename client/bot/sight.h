#pragma once
// What a bot can tell of the client's copy of the game: who is an enemy and
// whether a line through the map is clear.
#include "simulation/player.h"

float distance2(const float a[3], const float b[3]);
// A clear line from the eye to the point: the first solid voxel on the way
// lies beyond it.
int cansee(const float eye[3], const float point[3]);
// Slot i holds a living player of the other team (never the local player).
int isenemy(const PlayerState& me, int i);
