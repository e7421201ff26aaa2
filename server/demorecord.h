#pragma once
// Server demos: with "demos 1" in config.ini every round is recorded into
// demos/YYYYMMDD-HHMMSS.demo in the server's folder (demo/demoformat.h): the
// world at the start, the players and objects, every message the outbox
// delivers with its receivers, and a snapshot every 60 s. Compressing and
// writing happen on a thread of their own, so a tick only copies bytes. A
// failed write stops the recording with one console line; the game goes on.
#include <cstdint>

constexpr int DEMO_KEEP_DEFAULT = 20;

// Reads "demos" (1 records) and "demokeep" (newest files kept, 1..10000)
// from config.ini in the current folder, as a server starting does.
void demosettingsread();
// Begins the file of the round now starting, in demos/ of the current
// folder, and removes the oldest recordings beyond demokeep. Nothing when
// recording is off or has failed.
void demorecordstart();
// A message as delivered: the slots it went to.
void demorecordmessage(uint32_t receivers, const uint8_t* bytes, int length);
// The round was won: the next tick's end begins a new file.
void demoroundwon();
// End of each tick: a second's messages go to the writer, a snapshot every
// 60 s, a new file after a win, and the one line of a failure.
void demorecordtick();
// Closes the file with its end chunk and waits for the writer.
void demorecordstop();
// The file being written, "" when none.
const char* demorecordpath();
