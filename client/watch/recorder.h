#pragma once
// Client recording: F9 starts and stops recording what this client receives
// into demos/YYYYMMDD-HHMMSS.demo in the game folder, in the server's demo
// format, so that client.exe --demo plays it as it plays a server's: the
// world at the start from the client's own map, the players and objects as
// the client knows them, then every message received with its time and this
// player's slot as its receiver, a snapshot every 60 s, and the end chunk at
// the stop. The local player, whose own moves the server does not send back,
// is written as the server relays others: its position and look ten times a
// second, its tool when it changes. A recording that cannot be written stops
// with a chat line; the game goes on.
#include <cstddef>
#include <cstdint>

// Takes an F9 press of this frame: starts or stops the recording.
void checkrecordkey();
// Starts recording into path (the F9 key names it by the time); 1, or 0 with
// a chat line saying why not.
int recorderstart(const char* path);
// Closes the file with its end chunk and says so in the chat.
void recorderstop();
// 1 while recording.
int recording();
// Every message the client applies, as it arrives (while recording, the
// session hands each message of the connection here).
void recordermessage(const uint8_t* bytes, size_t length);
// Once a frame: the local player's place, the chunk of the second, the
// snapshot of the minute.
void recorderframe();
