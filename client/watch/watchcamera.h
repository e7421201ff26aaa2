#pragma once
// The cameras of watching a game without a player of one's own (a recorded
// game, a live spectator): a free camera (mouse look, W A S D along the look,
// Shift faster, through walls), a player followed through its own eyes (its
// held tool shown) or from behind, and the overhead map. They decide what
// chooseview() gives (client/view/view.h) and where the listener is; the
// messages that move the players arrive from elsewhere.
enum WatchCameraMode { WATCH_FREE, WATCH_EYES, WATCH_BEHIND };

struct WatchCamera {
    int mode;       // WatchCameraMode
    int slot;       // the player followed (eyes, behind), -1 none
    float yaw;      // free camera: degrees, 0 along +x, 90 along +y
    float pitch;    // free camera: degrees, positive looks down
    int map;        // 1 shows the overhead map
};

extern WatchCamera watchcamera;

// The camera as a watch starts: free, over the middle of the map, looking
// north and a little down; nobody followed, no map.
void watchcamerareset();
// The free camera at a place and look, as the demo tool's --camera names it.
void watchcameraplace(float x, float y, float z, float yawdegrees, float pitchdegrees);
// Follows slot through its eyes (eyes 1) or from behind.
void watchcamerafollow(int slot, int eyes);
// The keys and the mouse of one frame (seconds of wall-clock time since the
// last): 1 free, 2 eyes, 3 behind, Q and E the previous and next player, M
// the map; W A S D, Shift and the mouse move the free camera.
void watchcamerainput(float seconds);
// Sets this frame's view: the followed player's eyes, the camera behind it
// (kept out of the ground), or the free camera; a followed player who left
// gives way to the next one, and while there is none the free camera shows.
// The tool shown in the hand is the followed player's.
void watchcameraview();
// The player the camera follows now, or -1 (the free camera).
int watchcamerafollowed();
// The next connected player on a team after slot (step 1) or before it (-1),
// or -1 when there is none.
int watchnextplayer(int slot, int step);
