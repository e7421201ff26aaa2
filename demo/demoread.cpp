// The demo reader: header, chunks and records, checked before use.
#include "demo/demoread.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <zlib.h>

#include "net/protocol.h"
#include "world/voxelmap.h"

namespace {

// Records why reading ends and makes it final, as demonext returns 0 at once when stopped is set.
// The constant 0 returned lets a check report and fail in one return statement. A reason longer
// than why is cut by vsnprintf.
int stop(DemoReader* r, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(r->why, sizeof r->why, format, args);
    va_end(args);
    r->stopped = 1;
    r->whole = 0;
    return 0;
}

// The records from at to the end of raw: each whole, of a message length the
// game allows, with times that do not go back.
int checkmessages(DemoReader* r, const DemoChunk& c, size_t at, int chunk)
{
    // Starting from the chunk's own time means that no record may be older than its chunk.
    uint32_t last = c.timems;
    for (int n = 1; at < c.raw.size(); n++) {
        // at stays within raw, so the unsigned subtractions here and below cannot wrap.
        if (c.raw.size() - at < DEMO_MESSAGE_HEADER_BYTES)
            return stop(r, "chunk %d at byte %zu: message %d is cut short", chunk, c.offset, n);
        const uint8_t* p = c.raw.data() + at;
        uint32_t time = demoget32(p);
        size_t length = demoget16(p + 8);
        if (length == 0 || length > MESSAGE_MAX_BYTES)
            return stop(r, "chunk %d at byte %zu: message %d has length %zu", chunk, c.offset, n, length);
        if (c.raw.size() - at - DEMO_MESSAGE_HEADER_BYTES < length)
            return stop(r, "chunk %d at byte %zu: message %d runs past the chunk", chunk, c.offset, n);
        if (time < last)
            return stop(r, "chunk %d at byte %zu: message %d goes back in time", chunk, c.offset, n);
        last = time;
        at += DEMO_MESSAGE_HEADER_BYTES + length;
    }
    // Carries the last record's time over to the next chunk's check: after records at 1000 and
    // 1040 ms, a chunk stamped 1020 is refused.
    r->lasttime = last;
    return 1;
}

int checkcolumns(DemoReader* r, DemoChunk* c, int chunk)
{
    if (c->raw.size() < 4)
        return stop(r, "chunk %d at byte %zu: the snapshot has no column count", chunk, c->offset);
    c->columncount = demoget32(c->raw.data());
    if (c->columncount > uint32_t(MAP_COLUMNS))
        return stop(r, "chunk %d at byte %zu: the snapshot has %u columns", chunk, c->offset, c->columncount);
    size_t at = 4;
    // A signed 64-bit -1 lets column 0 come first. The strict comparison below refuses duplicates
    // as well as disorder, which the single merge pass of demoapplysnapshot relies on.
    int64_t previous = -1;
    for (uint32_t n = 0; n < c->columncount; n++) {
        if (c->raw.size() - at < 8)
            return stop(r, "chunk %d at byte %zu: column %u is cut short", chunk, c->offset, n + 1);
        uint32_t index = demoget32(c->raw.data() + at);
        uint32_t length = demoget32(c->raw.data() + at + 4);
        if (index >= uint32_t(MAP_COLUMNS) || int64_t(index) <= previous)
            return stop(r, "chunk %d at byte %zu: column %u has index %u out of order", chunk, c->offset, n + 1,
                        index);
        if (c->raw.size() - at - 8 < length ||
            demovxlcolumnbytes(c->raw.data() + at + 8, length) != length)
            return stop(r, "chunk %d at byte %zu: column %u is damaged", chunk, c->offset, n + 1);
        previous = index;
        at += 8 + size_t(length);
    }
    // The boundary inside a snapshot: demochunkcolumn stops here and demochunkmessage starts here.
    c->recordsat = at;
    return 1;
}

int checkpayload(DemoReader* r, DemoChunk* c, int chunk)
{
    // A caller may reuse one DemoChunk, and a recordsat left from an earlier snapshot would make
    // demochunkmessage skip records of a message chunk.
    c->recordsat = 0;
    c->columncount = 0;
    switch (c->type) {
    case DEMO_CHUNK_WORLD:
        if (chunk != 1)
            return stop(r, "chunk %d at byte %zu: a second world", chunk, c->offset);
        return 1;
    case DEMO_CHUNK_SNAPSHOT:
        return checkcolumns(r, c, chunk) && checkmessages(r, *c, c->recordsat, chunk);
    case DEMO_CHUNK_MESSAGES:
        return checkmessages(r, *c, 0, chunk);
    case DEMO_CHUNK_END:
        if (!c->raw.empty())
            return stop(r, "chunk %d at byte %zu: the end chunk is not empty", chunk, c->offset);
        return 1;
    }
    // A type outside the four cases stops the reader; it is not skipped.
    return stop(r, "chunk %d at byte %zu: unknown chunk type %d", chunk, c->offset, c->type);
}

} // namespace

// Walks the column slab by slab. The first byte of a slab is its length in 4-byte words, so 5
// leads 20 bytes on; 0 marks the last slab, whose size follows from its colour range instead.
size_t demovxlcolumnbytes(const uint8_t* bytes, size_t length)
{
    size_t at = 0;
    for (;;) {
        if (length - at < 4)
            return 0;
        const uint8_t* h = bytes + at;
        if (h[0] == 0) {
            if (h[2] + 1 < h[1]) // a slab may have no top colour
                return 0;
            // A 4-byte header and one 4-byte colour for each z from h[1] to h[2]: 10 to 12 gives 4
            // * (12 - 10 + 2) = 16 bytes. With h[1] one above h[2] only the header's 4 bytes
            // remain.
            size_t end = at + 4 * (size_t(h[2]) - h[1] + 2);
            return end <= length ? end : 0;
        }
        // h[0] is at least 1 here, so each round advances by 4 bytes or more and the loop must
        // end.
        at += 4 * size_t(h[0]);
        if (at > length)
            return 0;
    }
}

// The reader keeps the pointer and copies no chunk data, so the buffer must outlive every demonext
// call made with it.
int demoopen(DemoReader* r, const uint8_t* bytes, size_t length)
{
    *r = {};
    r->bytes = bytes;
    r->length = length;
    if (length < sizeof DEMO_MAGIC || memcmp(bytes, DEMO_MAGIC, sizeof DEMO_MAGIC) != 0)
        return stop(r, "not a demo file (no demo magic at its start)");
    if (length < 10)
        return stop(r, "the header is cut short");
    // The version is judged before the full header length and the CRC, so a file of another
    // version is named as such even if its header is laid out differently.
    int version = demoget16(bytes + 8);
    if (version != DEMO_VERSION)
        return stop(r, "demo format version %d; this program reads version %d", version, DEMO_VERSION);
    if (length < DEMO_HEADER_BYTES)
        return stop(r, "the header is cut short");
    if (crc32(0, bytes, 92) != demoget32(bytes + 92))
        return stop(r, "the header is damaged (CRC mismatch)");
    DemoHeader& h = r->header;
    h.version = version;
    memcpy(h.servername, bytes + 12, 31);
    memcpy(h.mapname, bytes + 44, 31);
    h.servername[31] = h.mapname[31] = 0;
    uint64_t start = 0;
    // Goes from the highest byte down, since the file stores the lowest first.
    for (int i = 7; i >= 0; i--)
        start = start << 8 | bytes[76 + i];
    h.starttime = int64_t(start);
    h.maxplayers = bytes[84];
    h.caplimit = bytes[85];
    r->offset = DEMO_HEADER_BYTES;
    snprintf(r->why, sizeof r->why, "reading");
    return 1;
}

// Checks run from the outside in: the chunk fits the file, its CRC matches, its header is sane, it
// inflates, its records hold. Only then do offset and chunks move on, so after a failure offset
// still points at the chunk refused.
int demonext(DemoReader* r, DemoChunk* c)
{
    if (r->stopped)
        return 0;
    int n = r->chunks + 1;
    size_t left = r->length - r->offset;
    if (left == 0) {
        if (r->ended) {
            r->stopped = r->whole = 1;
            snprintf(r->why, sizeof r->why, "whole");
            return 0;
        }
        return stop(r, "the file ends after chunk %d without its end chunk (the recording was cut off)", r->chunks);
    }
    if (r->ended)
        return stop(r, "%zu bytes after the end chunk, at byte %zu", left, r->offset);
    if (left < DEMO_CHUNK_HEADER_BYTES)
        return stop(r, "chunk %d at byte %zu is cut short in its header", n, r->offset);
    const uint8_t* h = r->bytes + r->offset;
    uint32_t stored = demoget32(h + 8);
    uint32_t rawlength = demoget32(h + 12);
    // Has to come before the CRC, which reads stored bytes from the buffer.
    if (left - DEMO_CHUNK_HEADER_BYTES < stored)
        return stop(r, "chunk %d at byte %zu is cut short (%u bytes stored, %zu in the file)", n, r->offset, stored,
                    left - DEMO_CHUNK_HEADER_BYTES);
    // The two calls chain into one CRC that steps over the 4 bytes at h + 16, where the expected
    // value itself lies.
    uLong crc = crc32(crc32(0, h, 16), h + DEMO_CHUNK_HEADER_BYTES, uInt(stored));
    if (crc != demoget32(h + 16))
        return stop(r, "chunk %d at byte %zu is damaged (CRC mismatch)", n, r->offset);
    // The limit is tested before raw is resized, so a header cannot ask for more than 20 MiB.
    if (h[1] || h[2] || h[3] || rawlength > DEMO_CHUNK_RAW_MAX)
        return stop(r, "chunk %d at byte %zu has a malformed header", n, r->offset);
    c->type = h[0];
    c->timems = demoget32(h + 4);
    c->offset = r->offset;
    if (n == 1 && c->type != DEMO_CHUNK_WORLD)
        return stop(r, "chunk 1 at byte %zu is not the world", r->offset);
    if (c->timems < r->lasttime)
        return stop(r, "chunk %d at byte %zu goes back in time", n, r->offset);
    c->raw.resize(rawlength);
    uLongf inflated = rawlength;
    int z = uncompress(c->raw.data(), &inflated, h + DEMO_CHUNK_HEADER_BYTES, stored);
    // With an empty payload there is no output room, and zlib may answer Z_BUF_ERROR; that is
    // accepted for a raw length of 0 only.
    if ((z != Z_OK && !(z == Z_BUF_ERROR && rawlength == 0)) || inflated != rawlength)
        return stop(r, "chunk %d at byte %zu does not inflate to its length", n, r->offset);
    // Set before checkpayload, because checkmessages moves it further, to the time of the last
    // record.
    r->lasttime = c->timems;
    if (!checkpayload(r, c, n))
        return 0;
    r->offset += DEMO_CHUNK_HEADER_BYTES + stored;
    r->chunks = n;
    r->ended = c->type == DEMO_CHUNK_END;
    return 1;
}

int demochunkmessage(const DemoChunk& c, size_t* at, DemoMessage* m)
{
    // An offset of 0 is lifted to recordsat, which jumps over a snapshot's columns; in a message
    // chunk recordsat is 0 and nothing is skipped.
    size_t p = *at < c.recordsat ? c.recordsat : *at;
    if (c.type != DEMO_CHUNK_MESSAGES && c.type != DEMO_CHUNK_SNAPSHOT)
        return 0;
    if (c.raw.size() < p + DEMO_MESSAGE_HEADER_BYTES)
        return 0;
    const uint8_t* b = c.raw.data() + p;
    m->timems = demoget32(b);
    m->receivers = demoget32(b + 4);
    m->length = demoget16(b + 8);
    if (c.raw.size() - p - DEMO_MESSAGE_HEADER_BYTES < m->length)
        return 0;
    // Points into the chunk's raw, so it is valid only until the chunk is read into again, swapped
    // out or destroyed.
    m->bytes = b + DEMO_MESSAGE_HEADER_BYTES;
    *at = p + DEMO_MESSAGE_HEADER_BYTES + m->length;
    return 1;
}

int demochunkcolumn(const DemoChunk& c, size_t* at, DemoColumn* column)
{
    // The first 4 bytes are the column count, so a walk started at 0 begins behind them.
    size_t p = *at < 4 ? 4 : *at;
    if (c.type != DEMO_CHUNK_SNAPSHOT || p >= c.recordsat || c.recordsat - p < 8)
        return 0;
    column->index = demoget32(c.raw.data() + p);
    column->length = demoget32(c.raw.data() + p + 4);
    if (c.recordsat - p - 8 < column->length)
        return 0;
    column->bytes = c.raw.data() + p + 8;
    *at = p + 8 + column->length;
    return 1;
}
