#pragma once
// A demo file read for playback: every whole chunk inflated and checked once
// at the start, the snapshots indexed by time, and a cursor that walks the
// recorded messages in time order. Knows nothing of the client: the demo tool
// and the tests read demos with it too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "demo/demoread.h"

struct WatchTimeline {
    DemoHeader header;
    std::vector<DemoChunk> chunks; // every whole chunk in file order; chunks[0] is the world
    std::vector<int> snapshots;    // indices into chunks of the snapshots, in time order
    uint32_t endms;                // time of the last whole chunk or message
    int whole;                     // the file was whole to its end chunk
    char stopwhy[160];             // "whole", or where and why reading stopped
};

// Reads a demo. 1 when it can be played: a demo of this format version whose
// world and first snapshot are whole (later damage only shortens it: endms
// and stopwhy say where it stops). 0 with the reason in why.
int timelineload(WatchTimeline* timeline, const uint8_t* bytes, size_t length, char* why, size_t whysize);

// The chunk index of the latest snapshot at or before ms (the first snapshot
// for an earlier time).
int timelinesnapshotat(const WatchTimeline& timeline, uint32_t ms);

// A place among the recorded messages: the chunk and the byte in its payload.
// The records of snapshot chunks are state, not messages: a cursor passes
// over them (playback takes a snapshot's state only where it starts).
struct TimelineCursor {
    size_t chunk;
    size_t at;
};

// The first message after the snapshot chunk.
TimelineCursor timelineafter(int snapshotchunk);
// The next message if its time is at or before uptoms: 1 with it and the
// cursor moved past it; 0 when there is none that early (the cursor stays).
int timelinenext(const WatchTimeline& timeline, TimelineCursor* cursor, uint32_t uptoms, DemoMessage* message);
