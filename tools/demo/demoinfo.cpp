/*
 * Walks a demo once from start to end and fills a DemoSummary: demosummarize steps through the
 * chunks and the messages inside them, and passes each message to look. Player setups and spawns
 * tell look which team a slot is on, and that table, kept across the whole pass, turns the slot in
 * a later winning capture into a team.
 */
#include "demoinfo.h"

#include <algorithm>

#include "net/messages.h"
#include "world/voxelmap.h"

namespace {

struct Seen {
    int team[32];
};

void addname(DemoSummary* s, const char* name)
{
    if (name[0] && std::find(s->players.begin(), s->players.end(), name) == s->players.end())
        s->players.push_back(name);
}

void look(const DemoMessage& m, DemoSummary* s, Seen* seen)
{
    int id = messageid(m.bytes, m.length);
    PlayerRecordMessage record;
    SpawnMessage spawn;
    ObjectiveMessage objective;
    // Cleared for each message, so it stays 1 just when no message follows the winning capture.
    s->endedbywin = 0;
    if (id == MSG_PLAYERSETUP && decodeplayerrecord(m.bytes, m.length, &record)) {
        seen->team[record.slot] = record.team;
        addname(s, record.name);
    } else if (id == MSG_SPAWN && decodespawn(m.bytes, m.length, &spawn)) {
        seen->team[spawn.slot] = spawn.x >= MAP_SIZE / 2 ? 1 : 0;
        if (spawn.hasname)
            addname(s, spawn.name);
    } else if (id == MSG_OBJECTIVE && decodeobjective(m.bytes, m.length, &objective) &&
               objective.code == OBJ_CAPTURE && objective.win) {
        s->wins++;
        s->lastwinner = seen->team[objective.slot];
        s->endedbywin = 1;
    }
}

} // namespace

int demosummarize(const uint8_t* bytes, size_t length, DemoSummary* s)
{
    *s = {};
    s->lastwinner = -1;
    if (!demoopen(&s->reader, bytes, length))
        return 0;
    Seen seen;
    std::fill(std::begin(seen.team), std::end(seen.team), -1);
    DemoChunk chunk;
    while (demonext(&s->reader, &chunk)) {
        s->chunkcount[chunk.type]++;
        s->durationms = std::max(s->durationms, chunk.timems);
        size_t at = 0;
        DemoMessage m;
        while (demochunkmessage(chunk, &at, &m)) {
            // Messages from other chunk types still reach look, but are not counted.
            if (chunk.type == DEMO_CHUNK_MESSAGES)
                s->messages++;
            s->durationms = std::max(s->durationms, m.timems);
            look(m, s, &seen);
        }
    }
    return 1;
}
