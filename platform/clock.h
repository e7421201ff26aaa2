#pragma once
#include <cstdint>

// Game time: seconds since the last clockreset, as a 32-bit float. The map
// loader resets the clock, so game time restarts at 0 with every map.
extern int64_t clockstart;   // counter value at the last reset
extern float clockperiod;    // seconds per counter tick
extern float gametime;       // set by clocknow
extern float framedelta;     // seconds covered by the current frame or tick

void clockreset();
void clocknow();

// Monotonic counter in nanoseconds; the counter behind game time.
int64_t clockcounter();

void sleepms(int milliseconds);

// The wait of a loop that runs at most 60 times a second: 1 ms, or less when
// the next turn is due sooner. Whole-millisecond sleeps alone overshoot every
// deadline and hold such a loop near 58 turns a second.
void sleepbefore(float dueinseconds);

// Calendar time in whole seconds (the server's wall clock).
int64_t wallseconds();

// Wrapping millisecond counter of the system.
uint32_t millisecondcounter();
