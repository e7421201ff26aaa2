#pragma once
#include <cstdint>

// Game time: seconds since clockreset, as a 32-bit float. Each program
// resets it once as it starts; the loops read it once a frame or tick and
// hand the time on.
void clockreset();
float clockseconds();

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
