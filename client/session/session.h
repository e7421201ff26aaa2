#pragma once
// A session: one connection to one server, from the connect through the map
// download to play, until it ends with its text (a failed connect, a failed
// download, the server lost). An ended session's world stays as it was until
// the next begins, which resets everything a session owns first, so that one
// process can play one session after another.
#include <cstdint>

enum SessionState { SESSION_NONE, SESSION_DOWNLOADING, SESSION_PLAYING, SESSION_ENDED };

// Where a session connects to and what it presents: address in network byte
// order, the server's game port and the client's release value.
struct SessionTarget {
    uint32_t address;
    uint16_t port;
    uint32_t release;
};

struct Session {
    int state;           // SessionState
    const char* endtext; // why it ended (SESSION_ENDED), else nullptr
};

extern Session session;

// The end text of a session the player left (Esc).
extern const char* const SESSION_LEFT_TEXT;

// Resets what the last session owned and connects to the target (waiting up
// to 2.5 s): 0 with the session downloading; -1 with it ended by
// CONNECT_FAILED_TEXT.
int sessionbegin(const SessionTarget& target);
// Runs the map download to its end and enters the world: 0 with the session
// playing; -1 with it ended by the download's text. drawn: 1 draws the
// progress screen and gives up on Esc (the client), 0 neither (the bot).
int sessiondownload(int drawn);
// Ends the session with text: the connection closes. A session that has
// ended already keeps its first text.
void sessionend(const char* text);
// Everything a session owns back to its state at program start: the map,
// the players, the client's record (objects, chat, particles, menus, clock;
// the volume and mouse setting stay), the damage marks and the ray buffer's
// contents.
void sessionreset();
