#pragma once
// A session: one game followed from one source (a connection to one server,
// or a recorded stream), from the join (the map download) to play, until it
// ends with its text (a failed connect, a failed download, the server lost).
// An ended session's world stays as it was until the next begins, which
// resets everything a session owns first, so that one process can play one
// session after another.
#include <cstddef>
#include <cstdint>

#include "client/session/download.h"
#include "client/session/source.h"

enum SessionState { SESSION_NONE, SESSION_DOWNLOADING, SESSION_PLAYING, SESSION_ENDED };

// Where a session connects to and what it presents: address in network byte
// order, the server's game port and the client's release value.
struct SessionTarget {
    uint32_t address;
    uint16_t port;
    uint32_t release;
};

struct Session {
    int state;            // SessionState
    const char* endtext;  // why it ended (SESSION_ENDED), else nullptr
    MessageSource source; // where its messages come from
    Download download;    // the join, while SESSION_DOWNLOADING
};

// Before any session the source is the client's connection (clienthost).
extern Session session;

// Milliseconds a joining frame gives the network, waiting for each message.
constexpr int SESSION_JOIN_SLICE_MS = 16;

// Resets what the last session owned and connects to the target (waiting up
// to 2.5 s): 0 with the session downloading from the connection; -1 with it
// ended by CONNECT_FAILED_TEXT.
int sessionbegin(const SessionTarget& target);
// Starts a join from source as it is, without a reset or a connect (a tool
// or test with a host of its own): the session downloading.
void sessionjoin(const MessageSource& source);
// Resets what the last session owned and loads a recorded world (a whole
// map's bytes): 0 with the session joining from an empty recorded source
// (source.h says how to feed it); -1 with it ended by DOWNLOAD_DAMAGED_TEXT.
int sessionbeginrecorded(const uint8_t* world, size_t length);

// Takes what the source has: every message that has arrived or is due, each
// given to sessionapply; a connection waits up to waitms for each next one,
// for at most waitms in all (0: only what is there). A lost connection ends
// the session (the download's text while joining, the server's reason in
// play), and so does a join that has heard nothing for NET_WAIT_MS. 0 when
// the session ended in it, else 1.
int sessionservice(int waitms);
// A recorder can watch every message that sessionservice takes from a
// connection, before it is applied; nullptr none.
using SessionObserver = void (*)(const uint8_t* bytes, size_t length);
void setsessionobserver(SessionObserver observer);
// The one way in for a server message: while joining it goes to the
// download (whose failure ends the session, and whose game state enters the
// world and starts play), otherwise to play (apply.h); an ended session
// takes nothing.
void sessionapply(const uint8_t* bytes, size_t length);

// One frame of the join: the source for SESSION_JOIN_SLICE_MS, then with
// drawn (the client) the progress screen when due and Esc, which ends the
// session with DOWNLOAD_QUIT_TEXT.
void sessionjoinframe(int drawn);
// Joining frames until the join ends: 0 with the session playing; -1 with it
// ended by the download's text. drawn as for sessionjoinframe.
int sessiondownload(int drawn);
// The join over a host of the caller's own (a tool, a test or a benchmark),
// connected already, run as sessiondownload(0) runs it: 0 with the world
// loaded; -1 with the session ended by the download's text.
int sessiondownloadfrom(NetHost* host);
// Ends the session with text: the connection closes. A session that has
// ended already keeps its first text.
void sessionend(const char* text);
// Everything a session owns back to its state at program start: the map,
// the players, the client's record (objects, chat, particles, menus, clock;
// the volume, mouse and HUD scale settings stay), the damage marks and the ray buffer's
// contents.
void sessionreset();
