#include "client/watch/demowatch.h"

#include <cstdio>

#include "client/hud/hudwatch.h"
#include "client/play/keys.h"
#include "client/watch/playback.h"
#include "client/watch/watchcamera.h"
#include "client/watch/watchclock.h"
#include "client/watch/watchframe.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/window.h"

namespace {

constexpr float FRAME_SECONDS = 0.016666668f;
constexpr int KEY_LEFTBRACKET = 26, KEY_RIGHTBRACKET = 27;
constexpr int64_t SHORT_SEEK_MS = 10000, LONG_SEEK_MS = 60000;

WatchClock clock;
char seekproblem[sizeof watchhud.status]; // why the latest seek failed, "" when it did not

void seek(int64_t deltams)
{
    uint32_t target = watchclockseektarget(clock, deltams);
    char why[200];
    seekproblem[0] = 0;
    if (!playbackseek(target, why, sizeof why)) {
        snprintf(seekproblem, sizeof seekproblem, "Cannot seek: %.170s", why);
        return;
    }
    watchclockseeked(&clock, playbackms());
}

void timekeys()
{
    if (keytaken(KEY_ESCAPE))
        requestquit();
    if (keytaken(KEY_SPACE)) {
        int restart = clock.paused && playbackatend();
        watchclockpause(&clock);
        if (restart)
            seek(-int64_t(clock.endms));
    }
    if (keytaken(KEY_LEFTBRACKET))
        watchclockspeed(&clock, -1);
    if (keytaken(KEY_RIGHTBRACKET))
        watchclockspeed(&clock, 1);
    // One seek a frame: the others pressed in the same frame stay latched
    // for the frames after, in this order.
    int64_t delta = keytaken(KEY_LEFT)    ? -SHORT_SEEK_MS
                    : keytaken(KEY_RIGHT) ? SHORT_SEEK_MS
                    : keytaken(KEY_DOWN)  ? -LONG_SEEK_MS
                    : keytaken(KEY_UP)    ? LONG_SEEK_MS
                                          : 0;
    if (delta)
        seek(delta);
}

// The clock line and the status (where and why a damaged recording stops,
// once there) for the HUD.
void fillclock()
{
    watchhud.recording = 1;
    watchhud.ms = playbackms();
    watchhud.endms = playback.timeline.endms;
    watchhud.speed = WATCH_SPEEDS[clock.speed];
    watchhud.paused = clock.paused;
    if (playbackatend())
        playbackendtext(watchhud.status, sizeof watchhud.status);
    else
        snprintf(watchhud.status, sizeof watchhud.status, "%s", seekproblem);
}

} // namespace

int demowatchopen(const uint8_t* bytes, size_t length, char* why, size_t whysize)
{
    if (!playbackopen(bytes, length, why, whysize))
        return 0;
    clock = watchclockstart(playback.timeline.endms);
    watchcamerafollow(watchnextplayer(-1, 1), 1); // the first player on a team, once there is one
    return 1;
}

void demowatchrun()
{
    float last = clockseconds();
    while (!quitrequested) {
        float now = clockseconds();
        float d = now - last;
        if (d < FRAME_SECONDS) {
            sleepbefore(FRAME_SECONDS - d);
            continue;
        }
        last = now;
        pollkeyboard();
        pollmouse();
        timekeys();
        playbackrun(watchclockadvance(&clock, d));
        fillclock();
        watchdrawframe(d);
        pumpmessages();
    }
}
