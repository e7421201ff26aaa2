/*
 * Assembles a complete demo file in memory, chunk by chunk, while making the same edits on the one
 * global map. Block edits travel twice: as relayed messages for the reader to replay, and as
 * direct map calls whose result the second snapshot captures. The two must stay in step, or a
 * replay from the start and one from the snapshot would disagree. Building the sample replaces
 * whatever map was loaded.
 */
#include "demobuild.h"

#include <cstring>

#include "demo/demoworld.h"
#include "world/mapfile.h"
#include "world/mapgen.h"
#include "world/voxelmap.h"
#include "net/messages.h"
#include "world/detach.h"
#include "world/edit.h"

namespace {

void chunk(SampleDemo* d, int type, uint32_t time, const std::vector<uint8_t>& raw)
{
    demoappendchunk(&d->bytes, type, time, raw.data(), raw.size(), 6);
    // The end of one chunk is the start of the next: chunkends[2] is where chunk 4 begins.
    d->chunkends.push_back(d->bytes.size());
}

void message(std::vector<uint8_t>* raw, uint32_t time, const std::vector<uint8_t>& m)
{
    demoappendmessage(raw, time, 0x7, m.data(), m.size());
}

} // namespace

std::vector<uint8_t> sampleheader(int version)
{
    DemoHeader h{};
    h.version = version;
    strcpy(h.servername, "Sample Server");
    strcpy(h.mapname, "flat");
    h.starttime = 1800000000;
    h.maxplayers = 16;
    h.caplimit = 3;
    std::vector<uint8_t> out(DEMO_HEADER_BYTES);
    demoheaderbytes(h, out.data());
    return out;
}

std::vector<uint8_t> blockmessage(int action, int x, int y, int z, int builder)
{
    uint8_t out[MESSAGE_MAX_BYTES];
    BlockActionMessage m{action, x, y, z, builder};
    return std::vector<uint8_t>(out, out + encodeblockactionrelay(m, out));
}

SampleDemo sampledemo()
{
    SampleDemo d;
    d.bytes = sampleheader(DEMO_VERSION);
    // One colour everywhere: the world chunk compresses to a few kilobytes.
    std::vector<uint32_t> columns(MAP_COLUMNS, 40u << 24 | 0x5A7A3Au);
    mapfromheights(columns.data());
    mapload();
    detachclear();
    std::vector<uint8_t> start;
    demoworldbytes(&start);
    chunk(&d, DEMO_CHUNK_WORLD, 0, start);

    uint8_t out[MESSAGE_MAX_BYTES];
    std::vector<uint8_t> raw;
    // A snapshot payload opens with its column count; zero here, as nothing has been edited yet.
    demoput32(&raw, 0);
    PlayerRecordMessage record{BUILDER_SLOT, 0, 0, 2, 0, BUILDER_COLOR, "Builder"};
    demoappendmessage(&raw, 0, DEMO_EVERYONE, out, encodeplayerrecord(record, out));
    GameStateMessage state{};
    state.caplimit = 3;
    demoappendmessage(&raw, 0, DEMO_EVERYONE, out, encodegamestate(state, out));
    chunk(&d, DEMO_CHUNK_SNAPSHOT, 0, raw);

    raw.clear();
    message(&raw, 1000, blockmessage(BLOCK_BUILD, 100, 100, 39, BUILDER_SLOT));
    // z grows downwards, so 39 rests on the ground at 40 and each later block stands on the one
    // before.
    for (int z = 39; z >= 37; z--)
        message(&raw, 1000, blockmessage(BLOCK_BUILD, 200, 200, z, BUILDER_SLOT));
    chunk(&d, DEMO_CHUNK_MESSAGES, 1000, raw);
    raw.clear();
    // Only the foot's removal is sent; the reader has to drop 38 and 37 by itself.
    message(&raw, 2000, blockmessage(BLOCK_REMOVE_ONE, 200, 200, 39, -1));
    chunk(&d, DEMO_CHUNK_MESSAGES, 2000, raw);

    // The world at 3000 as the server has it, for the second snapshot.
    mapbuild(100, 100, 39, BUILDER_COLOR);
    for (int z = 39; z >= 37; z--)
        mapbuild(200, 200, z, BUILDER_COLOR);
    detachscan();
    detachserverhandle();
    mapremoveone(200, 200, 39);
    detachscan();
    detachserverhandle();
    raw.clear();
    demosnapshotcolumns(start, democolumnstarts(start), &raw);
    demoappendmessage(&raw, 3000, DEMO_EVERYONE, out, encodeplayerrecord(record, out));
    demoappendmessage(&raw, 3000, DEMO_EVERYONE, out, encodegamestate(state, out));
    chunk(&d, DEMO_CHUNK_SNAPSHOT, 3000, raw);

    raw.clear();
    // The map is left unedited here, since no later snapshot is taken from it.
    message(&raw, 4000, blockmessage(BLOCK_REMOVE_BOX3, 100, 100, 39, -1));
    chunk(&d, DEMO_CHUNK_MESSAGES, 4000, raw);
    chunk(&d, DEMO_CHUNK_END, 5000, {});
    return d;
}
