#pragma once
#include <cstdint>

#include "client/view/view.h"

// One frame of the client: timing gate, input, network, simulation, keys,
// drawing and presentation; while the session joins, a joining frame
// (sessionjoinframe: the download, its progress screen and Esc) instead.
// A session that ends in it ends the frame after the network.
void clientframe();

// The frame in parts, for a client without a window or input devices (the
// bot fills the key and mouse tables itself between the gate and the rest).
// 1 when a frame is due: now, dt and clockms are then this frame's.
int clientframedue();
// Network, players, damage marks, particles, objects, falling chunks, keys:
// 1, or 0 after the network alone when the session ended there.
int clientsimulate();
// The simulation part of clientsimulate: players, damage marks, particles,
// objects, falling chunks (a recorded game runs it once a tick).
void clientadvanceworld();
// Draws the frame from chooseview(), with the HUD, and presents it.
void clientdrawframe();
// The world part of it into a frame buffer of xres x yres (pitch in bytes):
// the map, the other players, objects and particles seen from view, and the
// listener there. No HUD, no window: the demo tool's frames.
void clientdrawworld(const View& view, uint8_t* pixels, int pitch);
// What drawing does for the other players without drawing: the camera, and
// each player's range, screen box and body parts (the hit tests use them).
void clientplaceplayers();
