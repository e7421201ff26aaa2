#pragma once
// Events pushed into SDL's queue as the X server or the keyboard would send
// them, then taken by the window's pump like any other.
#include <SDL.h>

#include <string>

void pushkey(SDL_Scancode code, bool down, bool repeat = false);
void pushtext(const std::string& utf8);
void pushmotion(int dx, int dy);
void pushwheel(int notches);
void pushbutton(int sdlbutton, bool down);
void pushwindowevent(SDL_WindowEventID what);
// Presses and releases a key, pumping in between.
void tapkey(SDL_Scancode code);
