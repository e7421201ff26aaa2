// Fuzz entry point for the client's handling of server messages: a joined
// client (the local player and three others on a hilly map, the two intels
// and the two bases placed) receives the input as a stream of messages in
// play, each followed by a frame of its simulation (players, objects,
// grenades, falling chunks); then the same stream goes through the session's
// one way in from the start of a join (rows, records, the game state that
// loads the world, then play). Nothing may crash or read outside a message,
// and after every message the state stays one the game can hold: slots and
// counts in range, positions finite, the object table whole.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "client/frame.h"
#include "client/session/apply.h"
#include "client/session/clientstate.h"
#include "client/session/session.h"
#include "mapfixture.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "world/edit.h"
#include "world/voxelmap.h"

namespace {

constexpr int PLAYERS = 4; // slot 0 is the local player
constexpr float FRAME = 1.0f / 60;

void settime(float now)
{
    client.now = now;
    client.dt = FRAME;
    client.clockms = int(now * 1000);
}

void placefixed(int index, int x, int y)
{
    WorldObject& o = client.objects[index];
    o = WorldObject{};
    o.kind = KIND_FIXED;
    o.place.pos = {float(x) + 0.5f, float(y) + 0.5f, float(maptopz(x, y))};
}

void joinedclient()
{
    loadheightmap(hillheight);
    editreset();
    clientstatereset();
    playersreset();
    settime(10);
    client.localplayer = 0;
    client.caplimit = 3;
    client.nextposition = client.nextorientation = 1e9f; // nothing to send
    for (int slot = 0; slot < PLAYERS; slot++) {
        playerinit(slot, TOOL_GUN, slot & 1, slot & 1, 0, 0x7F7F7F, slot ? "other" : "me");
        playerspawn(slot, 100 + 300 * (slot & 1), 200 + 10 * slot);
    }
    client.tool = players[0].tool;
    placefixed(OBJECT_BLUE_INTEL, 120, 256);
    placefixed(OBJECT_GREEN_INTEL, 390, 256);
    placefixed(OBJECT_BLUE_BASE, 100, 250);
    placefixed(OBJECT_GREEN_BASE, 410, 250);
    client.objectcount = FIXED_OBJECTS;
}

bool finite3(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

bool finite3(Vec3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void check()
{
    if (client.localplayer < -1 || client.localplayer >= MAX_PLAYERS)
        abort();
    if (client.objectcount < FIXED_OBJECTS || client.objectcount > MAX_OBJECTS)
        abort();
    if (client.particlecount < 0 || client.particlecount > MAX_PARTICLES || client.particlestart < 0 ||
        client.particlestart >= MAX_PARTICLES)
        abort();
    for (int i = 0; i < client.objectcount; i++) {
        const WorldObject& o = client.objects[i];
        bool intel = i == OBJECT_BLUE_INTEL || i == OBJECT_GREEN_INTEL;
        bool kind = i < FIXED_OBJECTS ? o.kind == KIND_FIXED || (intel && o.kind == KIND_CARRIED_INTEL)
                                      : o.kind == KIND_TRACER || o.kind == KIND_CHUNK ||
                                            (o.kind >= 0 && o.kind < MAX_PLAYERS);
        if (!kind || !finite3(o.place.pos))
            abort();
    }
    for (const PlayerState& p : players) {
        if (!p.connected)
            continue;
        if (p.team < -1 || p.team > 1 || p.weapon < 0 || p.weapon >= WEAPON_COUNT || p.tool < 0 ||
            p.tool >= TOOL_COUNT || p.health < 0 || p.health > FULL_HEALTH)
            abort();
        if (!finite3(p.pos) || !finite3(p.eye) || !finite3(p.forward) || !finite3(p.vel))
            abort();
    }
}

} // namespace

// The input's next message as an exactly sized copy (so that a read past
// the end is caught): records of [length byte][that many message bytes],
// the last one taking what is left.
std::unique_ptr<uint8_t[]> nextmessage(const uint8_t* data, size_t size, size_t* at, size_t* length)
{
    *length = data[(*at)++];
    if (*length > size - *at)
        *length = size - *at;
    std::unique_ptr<uint8_t[]> message(new uint8_t[*length ? *length : 1]);
    memcpy(message.get(), data + *at, *length);
    *at += *length;
    return message;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    joinedclient();
    size_t at = 0, length;
    while (at < size) {
        std::unique_ptr<uint8_t[]> message = nextmessage(data, size, &at, &length);
        applyservermessage(message.get(), length);
        check();
        settime(client.now + FRAME);
        clientsimulate();
        check();
    }
    // A join: the simulation runs once play begins, as in the client's
    // frames; a join that fails ends the session and what follows is not
    // taken.
    joinedclient();
    sessionjoin(sourcerecorded());
    at = 0;
    while (at < size && session.state != SESSION_ENDED) {
        std::unique_ptr<uint8_t[]> message = nextmessage(data, size, &at, &length);
        sessionapply(message.get(), length);
        check();
        if (session.state == SESSION_PLAYING) {
            settime(client.now + FRAME);
            clientsimulate();
            check();
        }
    }
    return 0;
}
