#pragma once
// What a frame is seen from: a player's eyes, or a free camera of its own
// (no local player: a spectator, a recorded game). Chosen once a frame and
// handed to the drawing of the world and the HUD.
#include "client/view/camera.h"

struct View {
    int slot;      // the player whose eyes these are, or -1 for the free camera
    Camera camera; // kept over the map
};

// The free camera's place and look: where a frame without a local player
// looks from.
extern Camera freecamera;

// The player a frame without a local player looks through (a watched game
// followed through a player's eyes), or -1 for the free camera.
extern int watchedslot;

// The local player's eyes while the session names a local player; else the
// watched player's eyes while that player is connected; else the free camera.
View chooseview();
