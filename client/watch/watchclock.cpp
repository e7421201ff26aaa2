/*
 * Moves a playback position along a recording at a chosen speed, held within its length; a seek
 * takes two steps, watchclockseektarget computing the goal and watchclockseeked storing the moment
 * shown.
 */
#include "client/watch/watchclock.h"

WatchClock watchclockstart(uint32_t endms)
{
    return {0.0, endms, WATCH_NORMAL_SPEED, endms == 0};
}

uint32_t watchclockadvance(WatchClock* c, double realseconds)
{
    // The moment keeps its fractions, so short frames add up: at 0.25x, 0.002 s adds 0.5 ms.
    if (!c->paused && realseconds > 0)
        c->ms += realseconds * 1000.0 * WATCH_SPEEDS[c->speed];
    if (c->ms >= double(c->endms)) {
        c->ms = double(c->endms);
        c->paused = 1;
    }
    return uint32_t(c->ms);
}

void watchclockspeed(WatchClock* c, int step)
{
    int s = c->speed + step;
    c->speed = s < 0 ? 0 : s >= WATCH_SPEED_COUNT ? WATCH_SPEED_COUNT - 1 : s;
}

void watchclockpause(WatchClock* c)
{
    // At the end there is nothing to run: unpausing starts over from the beginning.
    if (c->paused && uint32_t(c->ms) >= c->endms)
        c->ms = 0;
    c->paused = !c->paused;
}

uint32_t watchclockseektarget(const WatchClock& c, int64_t deltams)
{
    int64_t t = int64_t(c.ms) + deltams;
    return t < 0 ? 0 : t > int64_t(c.endms) ? c.endms : uint32_t(t);
}

void watchclockseeked(WatchClock* c, uint32_t ms)
{
    c->ms = double(ms > c->endms ? c->endms : ms);
    // Seeking to the end pauses, but seeking back does not resume.
    c->paused = c->paused || uint32_t(c->ms) >= c->endms;
}
