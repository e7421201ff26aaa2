// The playback engine: snapshots into the client's state, records into the
// client's message path, ticks into its simulation.
#include "client/watch/playback.h"

#include <cstdio>
#include <vector>

#include "client/frame.h"
#include "client/hud/hudwatch.h"
#include "client/session/clientstate.h"
#include "client/session/source.h"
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

// The one slot of a record that went to one player only, or -1.
int onlyreceiver(uint32_t receivers)
{
    if (receivers == 0 || (receivers & (receivers - 1)) != 0)
        return -1;
    return __builtin_ctz(receivers);
}

// Records on their way to the session's recorded source, a tick's at a time.
constexpr int FEED_MAX = 1024;
RecordedMessage feed[FEED_MAX];
int feeding;

// What is gathered goes through the session's one way in for messages.
void deliver(uint32_t ms)
{
    sourcefeed(&session.source, feed, feeding);
    sourceplayto(&session.source, ms);
    sessionservice(0);
    feeding = 0;
}

void gather(const DemoMessage& m, uint32_t ms)
{
    feed[feeding++] = {m.timems, m.bytes, m.length};
    if (feeding == FEED_MAX)
        deliver(ms);
}

// A record the session would give to nobody (it names no player and no
// viewer is its receiver) is taken here for the slot it went to: 1 then.
int takenforslot(const DemoMessage& m)
{
    int slot = onlyreceiver(m.receivers);
    int id = messageid(m.bytes, m.length);
    HealthMessage health;
    ObjectiveMessage objective;
    if (id == MSG_HEALTH && decodehealth(m.bytes, m.length, &health)) {
        if (slot >= 0 && health.health <= FULL_HEALTH)
            players[slot].health = health.health;
        return 1;
    }
    if (id == MSG_OBJECTIVE && decodeobjective(m.bytes, m.length, &objective) && objective.code == OBJ_RESTOCK) {
        if (slot >= 0 && players[slot].connected)
            playerrestock(slot);
        return 1;
    }
    return 0;
}

void runtick()
{
    int64_t next = playback.tick + 1;
    uint32_t ms = playbacktickms(next);
    DemoMessage m;
    while (timelinenext(playback.timeline, &playback.cursor, ms, &m))
        if (!takenforslot(m))
            gather(m, ms);
    deliver(ms);
    client.now = float(ms) / 1000.0f;
    client.dt = 1.0f / TICKS_PER_SECOND;
    client.clockms = int(ms);
    clientadvanceworld();
    playback.tick = next;
}

// The session begun afresh from the world chunk with the snapshot's columns,
// then the snapshot's records: the players and the game state as a joining
// client learns them, which start play, then the positions, looks and deaths.
int loadsnapshot(int index, char* why, size_t whysize)
{
    const WatchTimeline& t = playback.timeline;
    const DemoChunk& snapshot = t.chunks[size_t(index)];
    std::vector<uint8_t> world;
    if (!demoapplysnapshot(t.chunks[0].raw, snapshot, &world, why, whysize))
        return 0;
    if (sessionbeginrecorded(world.data(), world.size()) != 0) {
        snprintf(why, whysize, "the snapshot at %u ms: %s", snapshot.timems, session.endtext);
        return 0;
    }
    uint32_t ms = snapshot.timems;
    client.now = float(ms) / 1000.0f;
    client.clockms = int(ms);
    size_t at = 0;
    DemoMessage m;
    while (demochunkmessage(snapshot, &at, &m))
        gather(m, ms);
    deliver(ms);
    if (session.state != SESSION_PLAYING) {
        snprintf(why, whysize, "the snapshot at %u ms holds no game state", snapshot.timems);
        return 0;
    }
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
