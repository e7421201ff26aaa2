#pragma once
// The playback engine: a recorded game fed to the client's own message path
// (the session's recorded source, client/session/source.h) and simulation,
// tick by tick, with no window of its own (client.exe --demo
// draws it; the demo tool draws its frames offline).
//
// Time runs in simulation ticks of 1/60 s of the recording: tick n shows the
// moment n * 1000 / 60 ms, with every message recorded up to that moment
// applied and the client's simulation of players, particles, objects and
// falling chunks run once. The same ticks from the same snapshot give the
// same game, so a picture at a moment does not depend on the speed it was
// watched at.
//
// A server's demo holds one record per message with the slots it went to.
// A viewer is no one of them: each record is applied once, whoever got it.
// A health message names no player (it went to the one it concerns only),
// and neither does a restock: they are taken for the slot the record went
// to. Everything the client does only for its own player (the local sounds,
// the reveal of the enemy on the map) stays off, as there is none.
#include <cstddef>
#include <cstdint>

#include "client/watch/timeline.h"

struct Playback {
    WatchTimeline timeline;
    TimelineCursor cursor;
    int64_t tick;     // the latest tick run
    int snapshot;     // chunk index of the snapshot the state started from
};

extern Playback playback;

// The moment of tick n in milliseconds of the recording.
uint32_t playbacktickms(int64_t tick);

// Reads a demo and shows its start. 1 when it plays; 0 with the reason in
// why (not a demo, another format version, no whole world and snapshot).
int playbackopen(const uint8_t* bytes, size_t length, char* why, size_t whysize);
// Shows the moment ms (kept within the recording): the game is rebuilt from
// the latest snapshot at or before it and run forward, quietly (no sounds),
// to there. Everything of the previous moment goes (objects, particles,
// chat). 1, or 0 when the snapshot's world cannot be loaded (why says so).
int playbackseek(uint32_t ms, char* why, size_t whysize);
// Runs the ticks up to the moment ms (not past the recording's end): the
// messages due, then a step of the client's simulation each.
void playbackrun(uint32_t ms);
// The moment shown.
uint32_t playbackms();
// 1 once the moment shown is the last of the recording.
int playbackatend();
// What is said at the end: that the recording is over, or where it stops
// and why (a file cut short or damaged).
void playbackendtext(char* out, size_t size);
