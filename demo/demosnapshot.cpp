/*
 * Writes a snapshot payload in the order the reader expects: columns first, then message records,
 * all stamped with the same time. Each message is encoded into one shared buffer and copied into
 * raw before the next overwrites it.
 */
#include "demo/demosnapshot.h"

#include "demo/demoformat.h"
#include "demo/demoworld.h"
#include "net/maptransfer.h"

void demosnapshotpayload(std::vector<uint8_t>* raw, const std::vector<uint8_t>& start,
                         const std::vector<size_t>& columns, int diff, uint32_t timems, const PlayerState* slots,
                         const GameStateMessage& state)
{
    // Without diff a column count of 0 is still written, because checkcolumns refuses a snapshot
    // that lacks one.
    if (diff)
        demosnapshotcolumns(start, columns, raw);
    else
        demoput32(raw, 0);
    uint8_t out[MESSAGE_MAX_BYTES];
    PlayerRecordMessage records[MAX_PLAYERS];
    int count = collectplayerrecords(slots, -1, records);
    for (int i = 0; i < count; i++)
        demoappendmessage(raw, timems, DEMO_EVERYONE, out, encodeplayerrecord(records[i], out));
    demoappendmessage(raw, timems, DEMO_EVERYONE, out, encodegamestate(state, out));
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const PlayerState& p = slots[i];
        // Slots not connected or with a negative team get no position, look or kill record.
        if (!p.connected || p.team < 0)
            continue;
        VectorMessage v{i, {p.pos[0], p.pos[1], p.pos[2]}};
        demoappendmessage(raw, timems, DEMO_EVERYONE, out, encodeposition(v, out));
        v = {i, {p.forward[0], p.forward[1], p.forward[2]}};
        demoappendmessage(raw, timems, DEMO_EVERYONE, out, encodeorientation(v, out));
        if (!p.alive)
            demoappendmessage(raw, timems, DEMO_EVERYONE, out, encodekill(KillMessage{i, -1}, out));
    }
}
