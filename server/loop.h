#pragma once
// The main loop: console keys between ticks, at most 60 ticks a second.

// Runs until "quit"; returns 0.
int serverloop();
// One tick at server.now with server.dt: every pending network event, timers, players,
// objects, grenades and floating chunks.
void servertick();
// Between ticks: queries waiting at the game host's socket, and the network
// side of transfers under way (netpump).
void serveridle();
// Game host, master link and the rest at the end of the program.
void servershutdown();
