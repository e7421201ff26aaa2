#pragma once
// One frame of the client: timing gate, input, network, simulation, keys,
// drawing and presentation.
void clientframe();

// The frame in parts, for a client without a window or input devices (the
// bot fills the key and mouse tables itself between the gate and the rest).
// 1 when a frame is due: now, dt and clockms are then this frame's.
int clientframedue();
// Network, players, damage marks, particles, objects, falling chunks, keys.
void clientsimulate();
// What drawing does for the other players without drawing: the camera, and
// each player's range, screen box and body parts (the hit tests use them).
void clientplaceplayers();
