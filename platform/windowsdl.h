#pragma once
// Inside the platform library and its tests: the SDL window behind window.h.
#include <SDL.h>

// The game window, or none before initvideo and after shutdownvideo.
SDL_Window* gamewindow();

// Stops SDL subsystems; once none runs, SDL's own state (its bus connection,
// hints) goes too.
void releasesdl(Uint32 subsystems);
