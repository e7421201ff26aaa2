#pragma once
// Screenshots of the drawn frame: the F12 key writes
// screenshots/YYYYMMDD-HHMMSS.png in the game folder and says so in the chat;
// tests ask for one named file after a number of drawn frames, then the
// client quits.
#include <cstdint>

// After frames more drawn frames, the next frame goes to path and the client quits.
void screenshotafter(int frames, const char* path);
// Notes an F12 press of this frame (the key's latch is taken).
void checkscreenshotkey();
// Called with every drawn frame once it is complete.
void screenshotframe(const uint8_t* pixels, int pitch);
// Writes the frame to path; 1 on success.
int savescreenshot(const char* path, const uint8_t* pixels, int pitch);
