#pragma once
// The time control of watching a recorded game: the moment shown, paused or
// running at one of six speeds, and the targets of seeks. Plain arithmetic
// on milliseconds of the recording; the playback engine follows it.
#include <cstdint>

constexpr int WATCH_SPEED_COUNT = 6;
// 0.25x, 0.5x, 1x, 2x, 4x, 8x; playback starts at 1x.
constexpr double WATCH_SPEEDS[WATCH_SPEED_COUNT] = {0.25, 0.5, 1.0, 2.0, 4.0, 8.0};
constexpr int WATCH_NORMAL_SPEED = 2;

struct WatchClock {
    double ms;     // the moment shown, 0..endms
    uint32_t endms; // where the recording stops
    int speed;     // index into WATCH_SPEEDS
    int paused;
};

WatchClock watchclockstart(uint32_t endms);
// Moves the moment on by realseconds of wall-clock time at the speed, unless
// paused; at the end it stops there and pauses. Answers the moment in whole
// milliseconds.
uint32_t watchclockadvance(WatchClock* clock, double realseconds);
// One speed step up (+1) or down (-1), kept within 0.25x..8x.
void watchclockspeed(WatchClock* clock, int step);
void watchclockpause(WatchClock* clock);
// The moment deltams (negative: back) from the one shown, within 0..endms.
uint32_t watchclockseektarget(const WatchClock& clock, int64_t deltams);
// Shows ms from now on (a seek done); a paused clock stays paused, and the
// end pauses it.
void watchclockseeked(WatchClock* clock, uint32_t ms);
