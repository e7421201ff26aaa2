#pragma once
// The client's window and its frame buffer: a plain 32-bit (0x00RRGGBB)
// buffer in system memory at least xres pixels wide, shown with
// presentframe. It is the window's own surface when that has the frame's
// size and format (nothing is copied to show it), otherwise a buffer of
// (xres | 1) pixels a row that presenting copies or scales into the window.
// Only the client links this (SDL2); the server never does.
#include <cstdint>

// Set by pumpmessages when the window was closed or requestquit was answered.
extern int quitrequested;
// 1 while the window has the focus.
extern int appactive;

// Window mode the player chose (config key "windowed"): 0 full screen at
// xres x yres (a scaled desktop full screen when the display cannot switch),
// 1 a window of xres x yres.
extern int windowed;

// The desktop's size in pixels (of the first display): 1 with it in width
// and height, 0 when there is no display to ask. Call before initvideo.
int desktopsize(int* width, int* height);

// Opens the window at width x height (the renderer's xres x yres) and creates
// the frame buffer: 1 on success, 0 on failure (a message has been shown), -1
// if only the frame buffer failed. From here on fatalerror shows its box and
// releases input, sound and video before the program ends.
int initvideo(int width, int height);
// Locks the frame buffer: 1 with its address and pitch in bytes, 0 if the
// frame must be skipped, -1 if it is busy. The address can change from one
// lock to the next (when the window's surface is made anew).
int lockframe(uint8_t** pixels, int* pitch);
void unlockframe();
// Shows the frame buffer.
void presentframe();
// Handles every pending window event without waiting: input, focus, close.
void pumpmessages();
// Asks the window to close; the loop then ends (Esc).
void requestquit();
void shutdownvideo();

// Runs when the window closes and on a fatal error, after input, sound and
// video have been released: the client's network shutdown.
void setshutdownhook(void (*hook)());

// A message box over the window when a display exists (the window leaves
// full screen and lets the mouse go first); the text always goes to standard
// error too.
void showmessage(const char* title, const char* text);

// Processor feature word from cpuid: bit 0 FPU, bit 4 time-stamp counter,
// bit 23 MMX, bit 25 SSE, bit 26 SSE2.
uint32_t cpufeatures();
