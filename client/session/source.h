#pragma once
// Where the server's messages come from: the network connection to a server,
// or a recorded stream (what a demo file holds). Whatever the source, each
// message reaches the client's state the same way (sessionservice in
// session.h hands it to the download while joining, then to play).
//
// Feeding a recorded stream: begin the session with sessionbeginrecorded
// (session.h), which loads the recorded world (a whole map's bytes) and
// leaves the session joining with session.source recorded and empty; then
// point the source at an array of messages in time order (sourcefeed, for
// example one demo chunk's message records, the snapshot's player records and
// game state first) and move its clock on (sourceplayto) as playback runs.
// Each sessionservice then applies every message whose time has come; when
// the array is used up (sourcedrained) feed the next. The arrays stay the
// caller's and must live until they are used up or replaced.
#include <cstddef>
#include <cstdint>

#include "net/transport.h"

enum SourceKind { SOURCE_NONE, SOURCE_CONNECTION, SOURCE_RECORDED };

// One recorded server message: its time in milliseconds since the stream
// began and its bytes as the server sent them.
struct RecordedMessage {
    uint32_t timems;
    const uint8_t* bytes;
    size_t length;
};

struct MessageSource {
    int kind;      // SourceKind
    NetHost* host; // SOURCE_CONNECTION: the connected host
    // SOURCE_RECORDED: the messages fed, the next one due, and the stream's
    // time now (messages up to it are due).
    const RecordedMessage* recorded;
    int count, next;
    uint32_t playedms;
};

enum SourceStatus {
    SOURCE_LOST = -1,   // the connection is gone (SourceMessage.reason says why)
    SOURCE_QUIET = 0,   // nothing due now
    SOURCE_MESSAGE = 1, // a message: give it to sourcedone after use
};

// One message taken from a source. Its bytes stay valid until sourcedone.
struct SourceMessage {
    const uint8_t* bytes;
    size_t length;
    uint32_t reason;    // SOURCE_LOST: the disconnect's data (net/disconnect.h)
    NetEvent event;     // the connection's event behind the bytes
};

MessageSource sourceconnection(NetHost* host);
MessageSource sourcerecorded();
// The next messages of a recorded source: count records from messages, in
// time order; the first becomes the next due.
void sourcefeed(MessageSource* source, const RecordedMessage* messages, int count);
// Recorded messages up to timems are due from now on.
void sourceplayto(MessageSource* source, uint32_t timems);
// 1 when a recorded source has given every message fed to it.
int sourcedrained(const MessageSource& source);

// The next message. A connection waits up to waitms for one (0: only what has
// arrived); a recorded source never waits. SourceStatus.
int sourcepoll(MessageSource* source, int waitms, SourceMessage* out);
// Releases a message taken with SOURCE_MESSAGE.
void sourcedone(SourceMessage* message);
