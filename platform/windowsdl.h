#pragma once
// Inside the platform library and its tests: the SDL window behind window.h.
#include <SDL.h>

// The game window, or none before initvideo and after shutdownvideo.
SDL_Window* gamewindow();

// A point of the window (as mouse events give it) in frame pixels: the same
// point unless the frame is scaled to fit a larger window.
void windowtoframe(int* x, int* y);

// Stops SDL subsystems; once none runs, SDL's own state (its bus connection,
// hints) goes too.
void releasesdl(Uint32 subsystems);
