// The playback engine: snapshots into the client's state, records into the
// client's message path, ticks into its simulation.
#include "client/watch/playback.h"

#include <cstdio>

#include "client/frame.h"
#include "client/hud/hudmap.h"
#include "client/hud/hudwatch.h"
#include "client/session/apply.h"
#include "client/session/clientstate.h"
#include "client/session/session.h"
#include "demo/demoworld.h"
#include "net/messages.h"
#include "platform/sound.h"
#include "simulation/player.h"
#include "simulation/weapons.h"

Playback playback;

namespace {

constexpr int TICKS_PER_SECOND = 60;

int64_t firsttickat(uint32_t ms)
{
    return (int64_t(ms) * TICKS_PER_SECOND + 999) / 1000;
}

void placefixed(int index, const int* spot)
{
    client.objects[index].kind = KIND_FIXED;
    client.objects[index].place.pos = {float(spot[0]) + 0.5f, float(spot[1]) + 0.5f, float(spot[2])};
}

// The game state of a snapshot: scores, the capture limit, the intels (or
// their carriers) and the bases.
void takegamestate(const GameStateMessage& s)
{
    client.scores[0] = s.bluescore;
    client.scores[1] = s.greenscore;
    client.caplimit = s.caplimit;
    if (s.greencarried) {
        players[s.greencarrier].hasintel = 1;
        client.objects[OBJECT_GREEN_INTEL].kind = KIND_CARRIED_INTEL;
    } else {
        placefixed(OBJECT_GREEN_INTEL, s.greenintel);
    }
    if (s.bluecarried) {
        players[s.bluecarrier].hasintel = 1;
        client.objects[OBJECT_BLUE_INTEL].kind = KIND_CARRIED_INTEL;
    } else {
        placefixed(OBJECT_BLUE_INTEL, s.blueintel);
    }
    placefixed(OBJECT_BLUE_BASE, s.bluebase);
    placefixed(OBJECT_GREEN_BASE, s.greenbase);
}

// A snapshot's records: the players as a joining client learns them, the
// game state, then positions, looks and deaths as ordinary messages.
void takesnapshotrecord(const DemoMessage& m)
{
    PlayerRecordMessage record;
    GameStateMessage state;
    int id = messageid(m.bytes, m.length);
    if (id == MSG_PLAYERSETUP && decodeplayerrecord(m.bytes, m.length, &record))
        playerinit(record.slot, record.tool, record.weapon, record.team, record.score, record.buildcolor, record.name);
    else if (id == MSG_GAMESTATE && !(m.bytes[0] & 16) && decodegamestate(m.bytes, m.length, &state))
        takegamestate(state);
    else
        applyservermessage(m.bytes, m.length);
}

// The one slot of a record that went to one player only, or -1.
int onlyreceiver(uint32_t receivers)
{
    if (receivers == 0 || (receivers & (receivers - 1)) != 0)
        return -1;
    return __builtin_ctz(receivers);
}

// Applies a record once. The messages that name no player are taken for the
// one they went to.
void takerecord(const DemoMessage& m)
{
    int slot = onlyreceiver(m.receivers);
    int id = messageid(m.bytes, m.length);
    HealthMessage health;
    ObjectiveMessage objective;
    if (id == MSG_HEALTH && decodehealth(m.bytes, m.length, &health)) {
        if (slot >= 0 && health.health <= FULL_HEALTH)
            players[slot].health = health.health;
        return;
    }
    if (id == MSG_OBJECTIVE && decodeobjective(m.bytes, m.length, &objective) && objective.code == OBJ_RESTOCK) {
        if (slot >= 0 && players[slot].connected)
            playerrestock(slot);
        return;
    }
    applyservermessage(m.bytes, m.length);
}

void runtick()
{
    int64_t next = playback.tick + 1;
    uint32_t ms = playbacktickms(next);
    DemoMessage m;
    while (timelinenext(playback.timeline, &playback.cursor, ms, &m))
        takerecord(m);
    client.now = float(ms) / 1000.0f;
    client.dt = 1.0f / TICKS_PER_SECOND;
    client.clockms = int(ms);
    clientadvanceworld();
    playback.tick = next;
}

int loadsnapshot(int index, char* why, size_t whysize)
{
    const WatchTimeline& t = playback.timeline;
    const DemoChunk& snapshot = t.chunks[size_t(index)];
    sessionreset();
    if (!demoloadsnapshot(t.chunks[0].raw, snapshot, why, whysize))
        return 0;
    uint32_t ms = snapshot.timems;
    client.now = float(ms) / 1000.0f;
    client.clockms = int(ms);
    size_t at = 0;
    DemoMessage m;
    while (demochunkmessage(snapshot, &at, &m))
        takesnapshotrecord(m);
    buildmapimage();
    playback.snapshot = index;
    playback.cursor = timelineafter(index);
    playback.tick = firsttickat(ms) - 1;
    return 1;
}

} // namespace

uint32_t playbacktickms(int64_t tick)
{
    return uint32_t(tick * 1000 / TICKS_PER_SECOND);
}

int playbackopen(const uint8_t* bytes, size_t length, char* why, size_t whysize)
{
    if (!timelineload(&playback.timeline, bytes, length, why, whysize))
        return 0;
    return playbackseek(0, why, whysize);
}

int playbackseek(uint32_t ms, char* why, size_t whysize)
{
    const WatchTimeline& t = playback.timeline;
    if (ms > t.endms)
        ms = t.endms;
    if (!loadsnapshot(timelinesnapshotat(t, ms), why, whysize))
        return 0;
    soundhold(1);
    playbackrun(ms);
    soundhold(0);
    return 1;
}

void playbackrun(uint32_t ms)
{
    if (ms > playback.timeline.endms)
        ms = playback.timeline.endms;
    while (playbacktickms(playback.tick + 1) <= ms)
        runtick();
}

uint32_t playbackms()
{
    int64_t tick = playback.tick < 0 ? 0 : playback.tick;
    return playbacktickms(tick);
}

int playbackatend()
{
    return playbacktickms(playback.tick + 1) > playback.timeline.endms;
}

void playbackendtext(char* out, size_t size)
{
    const WatchTimeline& t = playback.timeline;
    char at[16];
    watchtimetext(t.endms, at, sizeof at);
    if (t.whole)
        snprintf(out, size, "End of the recording at %s (Space plays it again)", at);
    else
        snprintf(out, size, "The recording stops at %s: %s", at, t.stopwhy);
}
