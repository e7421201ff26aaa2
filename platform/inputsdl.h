#pragma once
// Inside the platform library only: the window's event pump hands keyboard
// and mouse events to the input tables and the text queue.
#include <SDL.h>

#include <cstdint>

// The game's key number (set-1 scan code, 0x80 added for extended keys) of an
// SDL scan code; 0 for keys the game does not know.
uint8_t gamescancode(SDL_Scancode code);

// Takes a keyboard, text or mouse event; 0 when the event is not one of those.
int inputevent(const SDL_Event& event);
// Focus gained (1) or lost (0): held keys and buttons are forgotten, the mouse
// is taken or let go.
void inputfocus(int active);
