#pragma once
// The connection phase: the map download with its progress screen, then the
// world loaded and the local player waiting to join with the camera parked.
#include "net/maptransfer.h"

// Downloads the map and enters the joining state: nullptr, or the text of
// the failure (the world is then not loaded). drawn: 1 draws the progress
// screen and gives up on Esc, 0 neither.
const char* downloadworld(int drawn);
// Takes the game state of the download into the client: the local slot,
// scores, capture limit, intel carriers and the four fixed objects; then
// the name, the send times, the intro sound and the team choice (beginjoin
// parks the camera). A spectator's session, or a game state that names no
// slot, has no local player and no team choice: the free camera watches.
void enterworld(const DownloadResult& result);
// Draws the progress screen for rows received and presents it.
void drawdownloadprogress(int rows);
