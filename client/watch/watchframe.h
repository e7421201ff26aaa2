#pragma once
// The part of a frame that every way of watching a game shares (a recording,
// a live spectator): the watch cameras' keys and mouse, the view, the watch
// HUD's camera and players, the frame drawn and presented. Where the
// messages come from and what moves time on is the caller's; a recording
// fills watchhud's clock line (client/hud/hudwatch.h) before.
//
// A live spectator's loop, for example: pollkeyboard, pollmouse, its
// messages into applyservermessage, clientadvanceworld, then
// watchdrawframe(seconds since the last frame).
void watchdrawframe(float seconds);
// A new watch starts afresh: the free camera over the middle of the map, no
// player followed, no map, and the watch's HUD off until its first frame.
void watchreset();
