#pragma once
// client.exe --demo FILE: a recorded game in the window, with the watch
// cameras and the time control, until Esc or the window closes.
//
// Keys: Space pauses and runs on (at the end: from the start); [ and ] step
// the speed down and up (0.25x .. 8x); Left and Right seek 10 s back and on,
// Down and Up 60 s; the camera keys of client/watch/watchcamera.h; Tab the
// scoreboard; F12 a screenshot; Esc quits.
#include <cstddef>
#include <cstdint>

// Reads the recording before the window opens: 1 when it can be played; 0
// with the reason in why.
int demowatchopen(const uint8_t* bytes, size_t length, char* why, size_t whysize);
// Plays the recording opened until the window closes or Esc.
void demowatchrun();
