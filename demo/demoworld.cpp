// Rebuilding a demo's world: the snapshot before the moment, then the block
// changes the server sent, applied as a client applies them.
#include "demo/demoworld.h"

#include <cstdio>
#include <cstring>

#include "net/messages.h"
#include "simulation/weapons.h"
#include "world/detach.h"
#include "world/edit.h"
#include "world/mapfile.h"
#include "world/voxelmap.h"

namespace {

// What the block edits need to know of the players: who is there and the
// colour each builds with.
struct Builders {
    // Tells a player's first spawn from a later one, which must not reset the colour.
    int connected[32];
    uint32_t color[32];
};

// Drops an action whose z is outside the map before any edit runs. Only BLOCK_REMOVE_BOX3 may have
// a z of -1; an action outside the four cases changes nothing.
void applyblockaction(const BlockActionMessage& m, const Builders& b)
{
    int lowest = m.action == BLOCK_REMOVE_BOX3 ? -1 : 0;
    if (m.z < lowest || m.z >= MAP_DEPTH)
        return;
    switch (m.action) {
    case BLOCK_BUILD:
        // The mask keeps the index within the 32 slots, and the colour is cut to its low 24 bits.
        mapbuild(m.x, m.y, m.z, b.color[m.builder & 31] & 0xFFFFFF);
        break;
    case BLOCK_REMOVE_ONE:
        mapremoveone(m.x, m.y, m.z);
        break;
    case BLOCK_REMOVE_COLUMN3:
        mapremovecolumn3(m.x, m.y, m.z);
        break;
    case BLOCK_REMOVE_BOX3:
        mapremovebox3(m.x, m.y, m.z);
        break;
    }
}

// One message's effect on the world or on the builders; 1 when it changed blocks.
int applymessage(const DemoMessage& d, Builders* b)
{
    int id = messageid(d.bytes, d.length);
    BlockActionMessage action;
    SpawnMessage spawn;
    BlockColorMessage color;
    PlayerLeftMessage left;
    PlayerRecordMessage record;
    if (id == MSG_BLOCKACTION && decodeblockactionrelay(d.bytes, d.length, &action)) {
        applyblockaction(action, *b);
        return 1;
    }
    // Only a slot not yet connected gets the default colour. A player already known, from a player
    // record for instance, keeps the chosen colour through every respawn.
    if (id == MSG_SPAWN && decodespawn(d.bytes, d.length, &spawn) && !b->connected[spawn.slot]) {
        b->connected[spawn.slot] = 1;
        b->color[spawn.slot] = SPAWN_BLOCK_COLOR;
    } else if (id == MSG_BLOCKCOLOR && decodeblockcolorrelay(d.bytes, d.length, &color)) {
        b->color[color.slot] = uint32_t(color.color) & 0xFFFFFF;
    } else if (id == MSG_PLAYERLEFT && decodeplayerleft(d.bytes, d.length, &left)) {
        // The colour stays behind, but clearing connected makes the next spawn in this slot set it
        // anew.
        b->connected[left.slot] = 0;
    } else if (id == MSG_PLAYERSETUP && decodeplayerrecord(d.bytes, d.length, &record)) {
        b->connected[record.slot] = 1;
        b->color[record.slot] = record.buildcolor & 0xFFFFFF;
    }
    return 0;
}

// The server removes what floats at the end of each tick.
void endtick()
{
    // The scan comes first, and the handling follows from it. demoworldat calls this once per tick
    // with block messages, after the last of them.
    detachscan();
    detachserverhandle();
}

int loadsnapshot(const std::vector<uint8_t>& world, const DemoChunk& snapshot, char* why, size_t whysize)
{
    // The full map is put together in a separate buffer, so a world chunk that fails validation
    // returns before mapplace is called.
    std::vector<uint8_t> bytes;
    if (!demoapplysnapshot(world, snapshot, &bytes, why, whysize))
        return 0;
    MapProblem problem;
    if (!mapplace(bytes.data(), bytes.size(), &problem)) {
        snprintf(why, whysize, "the snapshot at %u ms is not a map: %s", snapshot.timems, problem.text);
        return 0;
    }
    mapload();
    editreset();
    detachclear();
    return 1;
}

} // namespace

// Writes the map in memory out in column index order, the order in which democolumnstarts walks
// it.
void demoworldbytes(std::vector<uint8_t>* out)
{
    out->clear();
    for (int i = 0; i < MAP_COLUMNS; i++) {
        uint32_t column = voxelmap.columntable[i];
        const uint8_t* at = reinterpret_cast<const uint8_t*>(&voxelmap.columnheap[column]);
        out->insert(out->end(), at, at + mapcolumnbytes(column));
    }
}

// Finds each column by measuring the one before it. The world must already be a valid map:
// demovxlcolumnbytes answers 0 for a broken column, and the offsets after it would then be wrong.
std::vector<size_t> democolumnstarts(const std::vector<uint8_t>& world)
{
    // The extra entry holds the end of the last column, so starts[i + 1] - starts[i] is a length
    // for every i.
    std::vector<size_t> starts(MAP_COLUMNS + 1);
    size_t at = 0;
    for (int i = 0; i < MAP_COLUMNS; i++) {
        starts[i] = at;
        at += demovxlcolumnbytes(world.data() + at, world.size() - at);
    }
    starts[MAP_COLUMNS] = at;
    return starts;
}

void demosnapshotcolumns(const std::vector<uint8_t>& start, const std::vector<size_t>& columns,
                         std::vector<uint8_t>* raw)
{
    // The count is known only after the loop, so a zero holds its place. Its position is kept as
    // an index because raw may reallocate while it grows.
    size_t countat = raw->size();
    demoput32(raw, 0);
    uint32_t changed = 0;
    for (int i = 0; i < MAP_COLUMNS; i++) {
        uint32_t column = voxelmap.columntable[i];
        const uint8_t* now = reinterpret_cast<const uint8_t*>(&voxelmap.columnheap[column]);
        size_t length = size_t(mapcolumnbytes(column));
        size_t was = columns[i + 1] - columns[i];
        // Lengths are compared first, so memcmp reads no further than the starting column reaches.
        if (length == was && memcmp(now, start.data() + columns[i], length) == 0)
            continue;
        demoappendcolumn(raw, uint32_t(i), now, length);
        changed++;
    }
    // Fills in the count, lowest byte first: 300 changed columns become 44, 1, 0, 0.
    for (int i = 0; i < 4; i++)
        (*raw)[countat + size_t(i)] = uint8_t(changed >> (8 * i));
}

int demoapplysnapshot(const std::vector<uint8_t>& world, const DemoChunk& snapshot, std::vector<uint8_t>* out,
                      char* why, size_t whysize)
{
    MapProblem problem;
    // Must precede democolumnstarts, which does not check the columns it measures.
    if (!mapvalidate(world.data(), world.size(), &problem)) {
        snprintf(why, whysize, "the world chunk is not a map: %s", problem.text);
        return 0;
    }
    std::vector<size_t> starts = democolumnstarts(world);
    out->clear();
    out->reserve(world.size() * 2);
    size_t at = 0;
    DemoColumn column;
    int have = demochunkcolumn(snapshot, &at, &column);
    for (int i = 0; i < MAP_COLUMNS; i++) {
        // A merge in one pass: the snapshot's columns come in ascending order, so only the next
        // one has to be compared. With columns 5 and 9 changed, 0 to 4 come from the world, 5 from
        // the snapshot, 6 to 8 from the world again.
        if (have && column.index == uint32_t(i)) {
            out->insert(out->end(), column.bytes, column.bytes + column.length);
            have = demochunkcolumn(snapshot, &at, &column);
        } else {
            out->insert(out->end(), world.begin() + long(starts[i]), world.begin() + long(starts[i + 1]));
        }
    }
    return 1;
}

// Leaves the rebuilt world in the map in memory, replacing what was there. It reads the file
// twice, as the right snapshot is known only once a later chunk or the end has been met. On
// success why is not written.
int demoworldat(const uint8_t* bytes, size_t length, uint32_t atms, DemoWorldReplay* replay, char* why,
                size_t whysize)
{
    // First pass: the latest snapshot at or before the moment.
    DemoReader& r = replay->reader;
    DemoChunk chunk;
    size_t snapshotat = 0;
    if (!demoopen(&r, bytes, length)) {
        snprintf(why, whysize, "%s", r.why);
        return 0;
    }
    // Chunk times do not decrease, so the first chunk past the moment ends the search. With
    // snapshots at 0, 60000 and 120000 ms, a moment of 90000 picks the one at 60000.
    while (demonext(&r, &chunk) && chunk.timems <= atms)
        if (chunk.type == DEMO_CHUNK_SNAPSHOT)
            snapshotat = chunk.offset;
    // 0 can stand for none because every chunk lies behind the file header.
    if (snapshotat == 0) {
        snprintf(why, whysize, "no snapshot at or before %u ms: %s", atms, r.why);
        return 0;
    }
    // Second pass: the world, that snapshot, and the messages after it.
    demoopen(&r, bytes, length);
    std::vector<uint8_t> world;
    Builders builders{};
    replay->blockmessages = 0;
    int loaded = 0, pending = 0, past = 0;
    uint32_t tick = 0;
    while (!past && demonext(&r, &chunk)) {
        if (chunk.type == DEMO_CHUNK_WORLD)
            world.swap(chunk.raw);
        // Earlier chunks are still inflated and checked by demonext, but their messages are not
        // applied: the snapshot already contains their effect.
        if (chunk.offset < snapshotat || chunk.type == DEMO_CHUNK_WORLD)
            continue;
        if (chunk.offset == snapshotat) {
            if (!loadsnapshot(world, chunk, why, whysize))
                return 0;
            loaded = 1;
            // No break follows, so the snapshot's own records go through the loop below and give
            // the builders their colours.
            tick = replay->reachedms = chunk.timems;
        }
        size_t at = 0;
        DemoMessage m;
        while (demochunkmessage(chunk, &at, &m)) {
            if (m.timems > atms) {
                past = 1;
                break;
            }
            // A new time means the previous tick is complete, so its floating blocks go before the
            // next edit. Block messages at 100, 100 and 150 ms run endtick once before the third
            // and once after the loops.
            if (m.timems != tick && pending) {
                endtick();
                pending = 0;
            }
            tick = replay->reachedms = m.timems;
            // applymessage is called for snapshot records too, but only block changes from message
            // chunks count and call for an endtick.
            if (applymessage(m, &builders) && chunk.type == DEMO_CHUNK_MESSAGES) {
                pending = 1;
                replay->blockmessages++;
            }
        }
    }
    // The last tick has no later message to close it, so it is closed here.
    if (pending)
        endtick();
    if (!loaded)
        snprintf(why, whysize, "the snapshot could not be read: %s", r.why);
    return loaded;
}
