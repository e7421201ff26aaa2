// Reading a demo for playback and walking its messages.
#include "client/watch/timeline.h"

#include <algorithm>
#include <cstdio>

namespace {

// The time of the last record of a message chunk, or of the chunk itself.
uint32_t lasttime(const DemoChunk& chunk)
{
    // Starting from the chunk's own time gives an answer for a chunk without records too.
    uint32_t last = chunk.timems;
    size_t at = 0;
    DemoMessage m;
    while (demochunkmessage(chunk, &at, &m))
        last = m.timems;
    return last;
}

} // namespace

int timelineload(WatchTimeline* t, const uint8_t* bytes, size_t length, char* why, size_t whysize)
{
    t->chunks.clear();
    t->snapshots.clear();
    t->endms = 0;
    t->whole = 0;
    DemoReader reader;
    if (!demoopen(&reader, bytes, length)) {
        snprintf(why, whysize, "%s", reader.why);
        return 0;
    }
    t->header = reader.header;
    DemoChunk chunk;
    while (demonext(&reader, &chunk)) {
        // The index is taken before the push below, so it is the place this chunk is about to get.
        if (chunk.type == DEMO_CHUNK_SNAPSHOT)
            t->snapshots.push_back(int(t->chunks.size()));
        // A message chunk carries the time of its first record, so its end has to be read from the
        // records: a chunk at 5000 ms may run to 5980.
        t->endms = std::max(t->endms, chunk.type == DEMO_CHUNK_MESSAGES ? lasttime(chunk) : chunk.timems);
        t->chunks.push_back(std::move(chunk));
        // The moved-from chunk is made fresh before the reader fills it again.
        chunk = DemoChunk{};
    }
    t->whole = reader.whole;
    snprintf(t->stopwhy, sizeof t->stopwhy, "%s", reader.why);
    if (t->chunks.empty() || t->snapshots.empty()) {
        snprintf(why, whysize, "%s: %s", t->chunks.empty() ? "no world" : "no snapshot to start from", reader.why);
        return 0;
    }
    return 1;
}

int timelinesnapshotat(const WatchTimeline& t, uint32_t ms)
{
    // Finds the first snapshot later than ms and steps back one. With snapshots at 0, 60000 and
    // 120000, a time of 60000 finds 120000 and returns the one at 60000.
    auto later = std::upper_bound(t.snapshots.begin(), t.snapshots.end(), ms,
                                  [&t](uint32_t time, int index) { return time < t.chunks[size_t(index)].timems; });
    return later == t.snapshots.begin() ? t.snapshots.front() : *(later - 1);
}

TimelineCursor timelineafter(int snapshotchunk)
{
    return {size_t(snapshotchunk) + 1, 0};
}

int timelinenext(const WatchTimeline& t, TimelineCursor* c, uint32_t uptoms, DemoMessage* m)
{
    while (c->chunk < t.chunks.size()) {
        const DemoChunk& chunk = t.chunks[c->chunk];
        if (chunk.type == DEMO_CHUNK_MESSAGES) {
            // Read through a copy of the offset, so that a record still too late leaves the cursor
            // in place to be read again next time.
            size_t at = c->at;
            if (demochunkmessage(chunk, &at, m)) {
                if (m->timems > uptoms)
                    return 0;
                c->at = at;
                return 1;
            }
        } else if (chunk.timems > uptoms) {
            return 0; // a later snapshot or the end: nothing before it is left
        }
        c->chunk++;
        c->at = 0;
    }
    return 0;
}
