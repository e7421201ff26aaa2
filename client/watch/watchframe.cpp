/*
 * Runs one frame in a fixed order: input moves the camera, watchcameraview settles the view, and
 * only then is watchhud filled, ahead of clientdrawframe.
 */
#include "client/watch/watchframe.h"

#include "client/frame.h"
#include "client/hud/hudwatch.h"
#include "client/hud/screenshot.h"
#include "client/watch/watchcamera.h"

void watchdrawframe(float seconds)
{
    watchcamerainput(seconds);
    watchcameraview();
    watchhud.active = 1;
    watchhud.followed = watchcamerafollowed();
    watchhud.behind = watchcamera.mode == WATCH_BEHIND;
    watchhud.map = watchcamera.map;
    checkscreenshotkey();
    clientdrawframe();
}

void watchreset()
{
    watchcamerareset();
    watchhud = WatchHud{};
}
