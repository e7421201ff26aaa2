#pragma once
// The join: the map rows gathered into the map heap, the players' records,
// their weapon changes and departures, until the game state; then the world
// loaded and the local player waiting to join with the camera parked. The
// messages come one by one from the session's source (session.h); nothing
// here waits or reads the network.
#include <cstddef>
#include <cstdint>

#include "net/maptransfer.h"

struct Download {
    int rows;               // row messages taken
    size_t mapbytes;        // map bytes gathered at heap word 1
    int worldgiven;         // the world came whole (a recorded stream): rows are not taken
    uint32_t quietms;       // milliseconds the source was waited on since the last message
    int drawnrows;          // rows the progress screen showed last, -1 before the first
    uint32_t drawnms;       // millisecond counter at that drawing
    GameStateMessage state; // once finished
    const char* fatal;      // why the join failed
};

enum DownloadStatus { DOWNLOAD_FAILED = -1, DOWNLOAD_GOING = 0, DOWNLOAD_FINISHED = 1 };

// A join that has heard nothing yet.
void downloadstart(Download* d);
// Takes one message: rows into the heap, records into the
// player slots (playerinit), weapon changes of connected players and
// departures; the game state marks the intel carriers and loads the gathered
// world. DownloadStatus; FAILED with d->fatal (a map too big for the heap, or
// damaged).
int downloadtake(Download* d, const uint8_t* bytes, size_t length);
// A connection waited on for NET_WAIT_MS in all without a message has
// failed: 1. Only the time spent waiting counts, not the frames' drawing or
// the start-up of the window before the first.
int downloadsilent(const Download& d);

// The one way from map bytes to the world, for the download's gathered rows
// (which lie at heap word 1 already) and a recorded world alike: checks the
// bytes whole, places them and loads the world. nullptr, or
// DOWNLOAD_DAMAGED_TEXT with the world not loaded.
const char* worldfrommap(const uint8_t* bytes, size_t length);

// Takes the game state into the client: scores, capture limit, the intels
// (placed or carried) and the two bases.
void takegamestate(const GameStateMessage& s);
// The connection's entry: the local slot and the game state; then the name,
// the send times, the intro sound, the team choice (beginjoin parks the
// camera) and the map image.
void enterworld(const GameStateMessage& s);

// The progress screen, drawn when rows arrived since it was last drawn and
// DOWNLOAD_REDRAW_MS have passed (at once for the first).
void downloadprogress(Download* d, uint32_t nowms);
// Draws the progress screen for rows received and presents it.
void drawdownloadprogress(int rows);
// Takes the window's events and the keyboard: 1 when Esc is held or the
// window was closed.
int downloadescape();
