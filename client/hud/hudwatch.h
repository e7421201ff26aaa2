#pragma once
// What the HUD shows while a game is watched rather than played (a recording,
// a live spectator): the moment and the speed of a recording, a status line,
// the score, the players by team, the camera, and the overhead map. The watch
// (client/watch/) fills it each frame; drawhud draws it while active.
#include <cstdint>

struct WatchHud {
    int active;
    int recording;     // 1: a recording, with its moment, length and speed
    uint32_t ms, endms;
    double speed;
    int paused;
    int followed;      // the slot the camera follows, or -1 for the free camera
    int behind;        // followed from behind rather than through its eyes
    int map;           // the overhead map
    char status[200];  // a line under the clock (why the recording stops), or ""
};

extern WatchHud watchhud;

// Draws the watch's HUD (nothing while inactive).
void drawwatchhud();
// The text of a moment: M:SS, or H:MM:SS from an hour on.
void watchtimetext(uint32_t ms, char* out, int size);
