#pragma once
// The join sequence: the server queues the whole live map as 512 row
// messages, a record per joined player and the game state; the client decodes
// each with decodedownloadmessage and builds its world from them.
#include <cstddef>
#include <cstdint>

#include "net/messages.h"
#include "net/transport.h"
#include "simulation/player.h"

// A row message is built in a staging buffer of this size; its first byte is
// the id, the rest the column records of x = 0..511.
constexpr size_t MAP_ROW_STAGING_BYTES = 131072;

// Server: queues the rows y = 0..511 to peer reliably, held back from ENet
// (sendreliableheld) and handed on as the peer's window drains, so that
// ENet's queue stays short however many join at once; what is sent to the
// peer later follows them. Nothing is flushed here: a flush sends without
// reading what arrived, and a tick that admits many players at once would go
// seconds on a busy machine without taking the acknowledgements of those
// already downloading, which ENet then drops as timed out. 0 when all are
// queued; -1 when a row does not fit the staging buffer or a send fails: no
// later row is sent and the caller drops the peer.
int sendmap(NetPeer* peer);

// The records of every slot other than receiver that is connected and joined
// (team >= 0), in slot order; answers their number.
int collectplayerrecords(const PlayerState* slots, int receiver, PlayerRecordMessage* out);

// Server: queues the records, then the game state. 0 on success, -1 when a
// send fails.
int sendgamestate(NetPeer* peer, const PlayerRecordMessage* records, int count, const GameStateMessage& state);

// Fatal texts of the download; the client ends the session with them.
constexpr const char* DOWNLOAD_QUIT_TEXT = "Quit map transfer";
constexpr const char* DOWNLOAD_DISCONNECT_TEXT = "Server Disconnect: timeout, quit, or version mismatch";
constexpr const char* DOWNLOAD_TIMEOUT_TEXT = "Server Timeout: version mismatch or map transfer fail";
constexpr const char* DOWNLOAD_OVERFLOW_TEXT = "Map transfer fail: the map does not fit the map heap";
constexpr const char* DOWNLOAD_DAMAGED_TEXT = "Map transfer fail: the received map is damaged";

// What a message received during the join is. The client decides what to do
// with each; nothing here writes any state.
enum DownloadPart {
    DOWNLOAD_OTHER,  // no part of the join, or malformed
    DOWNLOAD_ROW,    // a map row: row points at its column records
    DOWNLOAD_RECORD, // a joined player's record
    DOWNLOAD_WEAPON, // a player changed weapon (the value is not checked here)
    DOWNLOAD_LEFT,   // a player left
    DOWNLOAD_STATE,  // the game state: the join's last message
};

struct DownloadMessage {
    int part; // DownloadPart
    const uint8_t* row; // DOWNLOAD_ROW: the bytes after the id, inside the message
    size_t rowbytes;    // DOWNLOAD_ROW: its whole 32-bit words (a stray tail byte is left out)
    PlayerRecordMessage record;
    WeaponChangeMessage weapon;
    PlayerLeftMessage left;
    GameStateMessage state;
};

// Decodes one message of the join; answers out->part. A 2-byte setup message
// is a weapon change, a longer one a record; id 12 with bit 4 set a departure,
// without it the game state.
int decodedownloadmessage(const uint8_t* bytes, size_t length, DownloadMessage* out);
