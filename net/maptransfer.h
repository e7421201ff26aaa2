#pragma once
// The join sequence: the server queues the whole live map as 512 row
// messages, a record per joined player and the game state; the client's
// download loop writes the rows straight into its map heap and loads the world
// when the game state arrives.
#include <cstddef>
#include <cstdint>

#include "net/messages.h"
#include "net/transport.h"
#include "simulation/player.h"

// A row message is built in a staging buffer of this size; its first byte is
// the id, the rest the column records of x = 0..511.
constexpr size_t MAP_ROW_STAGING_BYTES = 131072;

// Server: queues the rows y = 0..511 to peer reliably; they leave with the
// host's next service, as its windows allow. Nothing is flushed here: a flush
// sends without reading what arrived, and a tick that admits many players at
// once would go seconds on a busy machine without taking the acknowledgements
// of those already downloading, which ENet then drops as timed out. 0 when all
// are queued; -1 when a row does not fit the staging buffer or a send fails: no
// later row is sent and the caller drops the peer.
int sendmap(NetPeer* peer);

// The records of every slot other than receiver that is connected and joined
// (team >= 0), in slot order; answers their number.
int collectplayerrecords(const PlayerState* slots, int receiver, PlayerRecordMessage* out);

// Server: queues the records, then the game state. 0 on success, -1 when a
// send fails.
int sendgamestate(NetPeer* peer, const PlayerRecordMessage* records, int count, const GameStateMessage& state);

// Fatal texts of the download; the caller ends the program with them.
constexpr const char* DOWNLOAD_QUIT_TEXT = "Quit map transfer";
constexpr const char* DOWNLOAD_DISCONNECT_TEXT = "Server Disconnect: timeout, quit, or version mismatch";
constexpr const char* DOWNLOAD_TIMEOUT_TEXT = "Server Timeout: version mismatch or map transfer fail";
constexpr const char* DOWNLOAD_OVERFLOW_TEXT = "Map transfer fail: the map does not fit the map heap";
constexpr const char* DOWNLOAD_DAMAGED_TEXT = "Map transfer fail: the received map is damaged";

// Milliseconds between redraws of the progress screen.
constexpr uint32_t DOWNLOAD_REDRAW_MS = 250;

// What the download loop asks of the client around it.
struct DownloadHooks {
    void (*progress)(int rows); // redraws the progress screen; nullptr draws nothing
    int (*escapeheld)();        // polls the keyboard: 1 while Esc is held; nullptr never
};

struct DownloadResult {
    GameStateMessage state; // localplayer is state.ownslot
    int rows;               // row messages received
    size_t mapbytes;        // map bytes placed at heap word 1
    const char* fatal;      // nullptr when the world is loaded, else the fatal text
};

// Client: services the host with 2500 ms waits, writes rows to the map heap,
// fills player slots from the records (playerinit), follows weapon changes and
// departures, and stops at the game state; then validates the received bytes
// and runs mapload. 0 with the world loaded, -1 with result->fatal set (the
// world is then not loaded).
int downloadmap(NetHost* client, const DownloadHooks& hooks, DownloadResult* result);

// The two halves of downloadmap: receiving until the game state (the rows are
// then at heap word 1, unchecked), and checking and loading them.
int downloadreceive(NetHost* client, const DownloadHooks& hooks, DownloadResult* result);
int downloadload(DownloadResult* result);
