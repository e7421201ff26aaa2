// The client's recorder: records gathered in memory, a chunk written once a
// second (small: what one client receives), a snapshot once a minute.
#include "client/watch/recorder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "client/hud/hudchat.h"
#include "client/play/keys.h"
#include "client/play/localplayer.h"
#include "client/session/clientstate.h"
#include "client/session/session.h"
#include "demo/demosnapshot.h"
#include "demo/demoworld.h"
#include "net/messages.h"
#include "platform/clock.h"

namespace {

constexpr int KEY_F9 = 67;
constexpr int CHAT_KIND_SYSTEM = 4;
constexpr uint32_t CHUNK_MS = 1000;
constexpr uint32_t PLACE_MS = 100;
constexpr int ZLIB_LEVEL = 6;

// State of one recording. A null file means that nothing is being recorded, and the functions
// below test that before they act. recorderstart replaces the whole object, so no times, records
// or tool of an earlier recording carry over. The uint32_t times count milliseconds from
// startedat.
struct Recorder {
    FILE* file = nullptr;
    std::string path;
    float startedat;
    // The bytes written as the world chunk, kept in memory because later snapshots are built
    // against them.
    std::vector<uint8_t> startworld;
    std::vector<size_t> startcolumns;
    std::vector<uint8_t> messages; // the records of the chunk being gathered
    uint32_t chunkstart = 0, lastsnapshot = 0, lastplace = 0;
    // -1 stands for no tool written yet, so the first placed frame records the current one.
    int lasttool = -1;
} rec;

// Recording time comes from the frame clock client.now: started at 12.5 s, a message at 13.75 s
// gets 1250. A clock behind the start gives 0, since converting a negative float to unsigned is
// undefined.
uint32_t nowms()
{
    float t = client.now - rec.startedat;
    return t > 0 ? uint32_t(t * 1000.0f) : 0;
}

// Ends the recording at once, without an end chunk. The file must be open on entry and is closed
// on return, so a caller has to return without writing again. The chat line is built first, while
// the error text passed in is still current.
void fail(const char* what)
{
    char line[CHAT_LINE_BYTES];
    snprintf(line, sizeof line, "Recording stopped: %s: %s", rec.path.c_str(), what);
    addchatline(line, CHAT_KIND_SYSTEM);
    fclose(rec.file);
    rec.file = nullptr;
    setsessionobserver(nullptr);
}

// One chunk to the file; a write that fails stops the recording.
int writechunk(int type, uint32_t ms, const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> bytes;
    if (demoappendchunk(&bytes, type, ms, raw.data(), raw.size(), ZLIB_LEVEL) != 0) {
        fail("a chunk does not compress");
        return 0;
    }
    // Flushing after each chunk hands it to the system, so a game that dies later loses at most
    // the records still in memory. It also brings a full disk to light here and not at the close.
    if (fwrite(bytes.data(), 1, bytes.size(), rec.file) != bytes.size() || fflush(rec.file) != 0) {
        fail(strerror(errno));
        return 0;
    }
    return 1;
}

// The message holds whole voxels, so the fraction is cut off: 255.5 becomes 255.
void spot(int* out, const WorldObject& o)
{
    out[0] = int(o.place.pos.x);
    out[1] = int(o.place.pos.y);
    out[2] = int(o.place.pos.z);
}

// The game state as the client knows it.
GameStateMessage gamestate()
{
    GameStateMessage s{};
    s.ownslot = client.localplayer;
    s.bluescore = client.scores[0];
    s.greenscore = client.scores[1];
    s.caplimit = client.caplimit;
    for (int i = 0; i < MAX_PLAYERS; i++) {
        if (!players[i].connected || !players[i].hasintel)
            continue;
        // A team carries the other side's intel: a carrier on team 0, whose score is bluescore,
        // has the green one. The carried flags start at 0 from the initialiser and stay so without
        // a carrier.
        if (players[i].team == 0)
            s.greencarried = 1, s.greencarrier = i;
        else
            s.bluecarried = 1, s.bluecarrier = i;
    }
    spot(s.greenintel, client.objects[OBJECT_GREEN_INTEL]);
    spot(s.blueintel, client.objects[OBJECT_BLUE_INTEL]);
    spot(s.bluebase, client.objects[OBJECT_BLUE_BASE]);
    spot(s.greenbase, client.objects[OBJECT_GREEN_BASE]);
    return s;
}

int snapshot(uint32_t ms, int diff)
{
    std::vector<uint8_t> raw;
    demosnapshotpayload(&raw, rec.startworld, rec.startcolumns, diff, ms, players, gamestate());
    rec.lastsnapshot = ms;
    return writechunk(DEMO_CHUNK_SNAPSHOT, ms, raw);
}

// Appends one record to the chunk in memory. The first record gives the chunk its time. Calls must
// come with times that do not go back, because playback stops at the first record later than the
// moment it wants.
void add(uint32_t ms, uint32_t receivers, const uint8_t* bytes, size_t length)
{
    if (rec.messages.empty())
        rec.chunkstart = ms;
    demoappendmessage(&rec.messages, ms, receivers, bytes, length);
}

// Receivers are a bit mask: slot 3 gives 8, from which playback finds slot 3 again for messages
// that name no player, such as health. The range test also keeps the shift valid while no slot is
// known.
uint32_t ownslot()
{
    return client.localplayer >= 0 && client.localplayer < MAX_PLAYERS ? 1u << client.localplayer : DEMO_EVERYONE;
}

// The local player as the server relays a player to the others.
void placelocal(uint32_t ms)
{
    const PlayerState* me = localstate();
    if (!me || !me->connected || me->team < 0)
        return;
    uint8_t out[MESSAGE_MAX_BYTES];
    int slot = client.localplayer;
    // A lastplace of 0 means no place written yet, so the first one does not wait for the 100 ms
    // to pass.
    if (ms - rec.lastplace >= PLACE_MS || rec.lastplace == 0) {
        rec.lastplace = ms;
        add(ms, ownslot(), out, encodeposition(VectorMessage{slot, {me->pos[0], me->pos[1], me->pos[2]}}, out));
        add(ms, ownslot(), out,
            encodeorientation(VectorMessage{slot, {me->forward[0], me->forward[1], me->forward[2]}}, out));
    }
    if (client.tool != rec.lasttool) {
        rec.lasttool = client.tool;
        add(ms, ownslot(), out, encodetoolrelay(ToolMessage{slot, client.tool}, out));
    }
}

std::string pathbytime()
{
    char name[64];
    time_t now = time(nullptr);
    tm local;
    strftime(name, sizeof name, "demos/%Y%m%d-%H%M%S.demo", localtime_r(&now, &local));
    return name;
}

} // namespace

int recording()
{
    return rec.file != nullptr;
}

// The order here is the file's layout: header, world chunk, then a snapshot at 0 ms, without which
// playback refuses the file. The observer is set last, so no message is recorded ahead of that
// snapshot. Calling it while recording changes nothing and returns 1.
int recorderstart(const char* path)
{
    char line[CHAT_LINE_BYTES];
    if (rec.file)
        return 1;
    rec = Recorder{};
    rec.path = path;
    // An existing demos folder is fine, hence the EEXIST test.
    if ((mkdir("demos", 0777) != 0 && errno != EEXIST) || !(rec.file = fopen(path, "wb"))) {
        snprintf(line, sizeof line, "Cannot record into %s: %s", path, strerror(errno));
        addchatline(line, CHAT_KIND_SYSTEM);
        return 0;
    }
    DemoHeader h{};
    h.version = DEMO_VERSION;
    snprintf(h.servername, sizeof h.servername, "recorded by %s", client.name);
    h.starttime = wallseconds();
    h.maxplayers = MAX_PLAYERS;
    h.caplimit = client.caplimit;
    uint8_t header[DEMO_HEADER_BYTES];
    demoheaderbytes(h, header);
    rec.startedat = client.now;
    demoworldbytes(&rec.startworld);
    rec.startcolumns = democolumnstarts(rec.startworld);
    if (fwrite(header, 1, sizeof header, rec.file) != sizeof header) {
        fail(strerror(errno));
        return 0;
    }
    if (!writechunk(DEMO_CHUNK_WORLD, 0, rec.startworld) || !snapshot(0, 0))
        return 0;
    setsessionobserver(recordermessage);
    snprintf(line, sizeof line, "Recording into %s (F9 stops)", path);
    addchatline(line, CHAT_KIND_SYSTEM);
    return 1;
}

void recordermessage(const uint8_t* bytes, size_t length)
{
    if (rec.file && length > 0 && length <= MESSAGE_MAX_BYTES)
        add(nowms(), ownslot(), bytes, length);
}

void recorderframe()
{
    if (!rec.file)
        return;
    uint32_t ms = nowms();
    placelocal(ms);
    // The age counts from the chunk's first record, so a quiet spell writes no empty chunks.
    if (!rec.messages.empty() && ms - rec.chunkstart >= CHUNK_MS) {
        if (!writechunk(DEMO_CHUNK_MESSAGES, rec.chunkstart, rec.messages))
            return;
        rec.messages.clear();
    }
    // A snapshot waits until no records are pending. Playback starts reading after the snapshot
    // chunk, so older records written behind it would be applied on top of newer state. With a
    // chunk begun at 59400 ms, the snapshot due at 60000 comes at about 60400, just after that
    // chunk.
    if (ms - rec.lastsnapshot >= DEMO_SNAPSHOT_MS && rec.messages.empty())
        snapshot(ms, 1);
}

void recorderstop()
{
    if (!rec.file)
        return;
    uint32_t ms = nowms();
    // What is left of the last second goes out before the end chunk. When either write fails, fail
    // has already closed the file and told the player, so there is nothing more to do.
    if (!rec.messages.empty() && !writechunk(DEMO_CHUNK_MESSAGES, rec.chunkstart, rec.messages))
        return;
    if (!writechunk(DEMO_CHUNK_END, ms, {}))
        return;
    int closed = fclose(rec.file) == 0;
    // Cleared whether or not the close succeeded, as a stream may not be used again after fclose.
    rec.file = nullptr;
    setsessionobserver(nullptr);
    char line[CHAT_LINE_BYTES];
    snprintf(line, sizeof line, closed ? "Recording saved to %s" : "Recording %s could not be closed",
             rec.path.c_str());
    addchatline(line, CHAT_KIND_SYSTEM);
}

void checkrecordkey()
{
    if (!keytaken(KEY_F9))
        return;
    if (rec.file)
        recorderstop();
    else
        recorderstart(pathbytime().c_str());
}
