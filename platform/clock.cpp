/*
 * Game time is the monotonic counter minus the start that clockreset stores; sleeps and wall time
 * don't use that start.
 */
#include "platform/clock.h"

#include <ctime>

namespace {

int64_t clockstart = 0;
float clockperiod = 1e-9f;

} // namespace

int64_t clockcounter()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void clockreset()
{
    clockperiod = 1.0f / 1e9f;
    clockstart = clockcounter();
}

float clockseconds()
{
    // Subtracted as integers, so no nanoseconds are lost before the float, which past 8192 s steps
    // by about 1 ms.
    return float(double(clockcounter() - clockstart) * clockperiod);
}

void sleepms(int milliseconds)
{
    timespec ts{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep leaves the remaining time in ts, so the next turn sleeps only the
    // rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void sleepbefore(float dueinseconds)
{
    long nanoseconds = 1000000L;
    if (dueinseconds < 0.001f)
        nanoseconds = dueinseconds > 0 ? long(dueinseconds * 1e9f) : 0;
    timespec ts{0, nanoseconds};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

int64_t wallseconds()
{
    return int64_t(time(nullptr));
}

uint32_t millisecondcounter()
{
    // The cast wraps every 2^32 ms, about 49.7 days.
    return uint32_t(clockcounter() / 1000000);
}
