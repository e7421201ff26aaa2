#include "server/rules.h"

#include "server/send.h"
#include "server/serverstate.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "world/random.h"
#include "world/voxelmap.h"

#include <cstring>
#include "net/transport.h"

namespace {

constexpr int PLACEMENT_TRIES = 16;
constexpr int RESPAWN_SECONDS = 5;
constexpr int CAPTURE_AWARD = 10;

void drawspot(int team, int* x, int* y, int* z)
{
    int base = team == 0 ? 0 : 384;
    for (int i = 0; i < PLACEMENT_TRIES; i++) {
        *x = base + (gamerandom() & 127);
        *y = 128 + (gamerandom() & 255);
        *z = maptopz(*x, *y);
        if (*z <= 62)
            return;
    }
}

// eye(p) - (object centre, 2.25 above its voxel) lies strictly within 2 per axis.
int nearobject(const PlayerState& p, const GameObject& o)
{
    float d[3] = {p.eye[0] - (float(o.x) + 0.5f), p.eye[1] - (float(o.y) + 0.5f), p.eye[2] - (float(o.z) - 2.25f)};
    for (float v : d)
        if (!(v > -2.0f && v < 2.0f))
            return 0;
    return 1;
}

void sendrestock(int slot)
{
    unsigned char message = 0x49;
    sendone(slot, &message, 1, SEND_RELIABLE);
}

int needsrestock(const PlayerState& p)
{
    return p.blocks < SPAWN_BLOCKS || p.clipammo < weaponvalue(p.weapon, WEAPON_CLIP) ||
           p.reserveammo < weaponvalue(p.weapon, WEAPON_RESERVE) || p.health < FULL_HEALTH;
}

void win(int capturer)
{
    placeobjectives();
    const GameObject* o = server.objects;
    unsigned char m[10];
    putword(m, 0x39u | unsigned(capturer) << 7 | 1u << 12 | unsigned(o[0].x) << 13 | unsigned(o[0].y - 128) << 20);
    putword(m + 4, unsigned(o[1].x - 384) | unsigned(o[1].y - 128) << 7 | unsigned(o[2].x) << 15 |
                       unsigned(o[2].y - 128) << 22);
    unsigned last = unsigned(o[3].x - 384) | unsigned(o[3].y - 128) << 7;
    m[8] = (unsigned char)last;
    m[9] = (unsigned char)(last >> 8);
    sendset(TO_ALL, -1, m, 10, SEND_RELIABLE);
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const PlayerState& p = players[i];
        if (p.connected && p.alive && p.team >= 0) {
            spawnannounce(i, 0);
            netflush(&server.game);
        }
    }
}

void capture(int slot)
{
    PlayerState& p = players[slot];
    int team = p.team;
    p.score += CAPTURE_AWARD;
    if (server.teamscore[team] + 1 >= server.caplimit) {
        win(slot);
        return;
    }
    GameObject& intel = server.objects[team == 0 ? OBJ_GREEN_INTEL : OBJ_BLUE_INTEL];
    drawspot(1 - team, &intel.x, &intel.y, &intel.z);
    server.teamscore[team]++;
    server.carrier[team] = -1;
    p.hasintel = 0;
    unsigned char m[4];
    putword(m, 0x39u | unsigned(slot) << 7 | unsigned(intel.x) << 13 | unsigned(intel.y) << 22);
    sendset(TO_ALL, -1, m, 4, SEND_RELIABLE);
}

} // namespace

void spawnpoint(int team, int* x, int* y)
{
    int z;
    drawspot(team, x, y, &z);
}

void placeobjectives()
{
    static const int sides[OBJECT_COUNT] = {0, 1, 0, 1};
    for (int i = 0; i < OBJECT_COUNT; i++)
        drawspot(sides[i], &server.objects[i].x, &server.objects[i].y, &server.objects[i].z);
    server.teamscore[0] = server.teamscore[1] = 0;
    server.carrier[0] = server.carrier[1] = -1;
    for (PlayerState& p : players)
        p.hasintel = 0;
}

void spawnannounce(int slot, int withname)
{
    PlayerState& p = players[slot];
    int x, y;
    spawnpoint(p.team, &x, &y);
    playerspawn(slot, x, y);
    unsigned char m[4 + 16];
    putword(m, 10u | unsigned(slot) << 4 | unsigned(x) << 9 | unsigned(y - 128) << 18 | unsigned(p.weapon & 63) << 26);
    int length = 4;
    if (withname) {
        size_t n = strnlen(p.name, 15);
        memcpy(m + 4, p.name, n);
        m[4 + n] = 0;
        length = int(n) + 5;
    }
    sendset(TO_ALL, -1, m, length, SEND_RELIABLE);
}

int killplayer(int attacker, int target)
{
    PlayerState& t = players[target];
    if (attacker >= 0 && players[attacker].team != t.team)
        players[attacker].score++;
    t.alive = 0;
    t.respawnat = serversecond() + RESPAWN_SECONDS;
    dropintel(target);
    if (attacker < 0)
        return 13 + 32 * target;
    return 29 + 32 * target + 1024 * attacker;
}

void damageplayer(int target, int attacker, int amount)
{
    PlayerState& t = players[target];
    if (!t.alive)
        return;
    t.health -= amount;
    if (t.health < 1) {
        int code = killplayer(attacker, target);
        unsigned char m[2] = {(unsigned char)code, (unsigned char)(code >> 8)};
        sendset(TO_ALL, -1, m, 2, SEND_RELIABLE);
        return;
    }
    unsigned char m[2] = {(unsigned char)(attacker >= 0 ? 20 : 4), (unsigned char)t.health};
    sendone(target, m, 2, SEND_RELIABLE);
}

void dropintel(int slot)
{
    PlayerState& p = players[slot];
    if (p.team < 0 || p.team > 1 || server.carrier[p.team] != slot)
        return;
    GameObject& intel = server.objects[p.team == 0 ? OBJ_GREEN_INTEL : OBJ_BLUE_INTEL];
    // A carrier is always on the map, but a damaged position must not index outside it.
    intel.x = int(p.pos[0]) & (MAP_SIZE - 1);
    intel.y = int(p.pos[1]) & (MAP_SIZE - 1);
    float z = p.pos[2] < -1.0f ? -1.0f : p.pos[2] > 63.0f ? 63.0f : p.pos[2];
    intel.z = mapfloorbelow(intel.x, intel.y, int(z));
    server.carrier[p.team] = -1;
    p.hasintel = 0;
    unsigned char m[5];
    putword(m, 0x29u | unsigned(slot) << 7 | unsigned(intel.x) << 12 | unsigned(intel.y) << 21);
    m[4] = (unsigned char)intel.z;
    sendset(TO_ALL, -1, m, 5, SEND_RELIABLE);
}

void objectivecheck(int slot)
{
    PlayerState& p = players[slot];
    int team = p.team;
    const GameObject& base = server.objects[team == 0 ? OBJ_BLUE_BASE : OBJ_GREEN_BASE];
    if (nearobject(p, base)) {
        if (server.carrier[team] == slot)
            capture(slot);
        else if (needsrestock(p)) {
            playerrestock(slot);
            sendrestock(slot);
        }
    }
    const GameObject& intel = server.objects[team == 0 ? OBJ_GREEN_INTEL : OBJ_BLUE_INTEL];
    if (server.carrier[team] == -1 && nearobject(p, intel)) {
        server.carrier[team] = slot;
        p.hasintel = 1;
        unsigned char m[2] = {0x19, (unsigned char)slot};
        sendset(TO_ALL, -1, m, 2, SEND_RELIABLE);
    }
}

void settleobjects()
{
    for (int i = 0; i < OBJECT_COUNT; i++) {
        GameObject& o = server.objects[i];
        int z = o.z;
        while (z > 0 && mapsolidraw(o.x, o.y, z - 1))
            z--;
        while (z < MAP_DEPTH - 1 && !mapsolidraw(o.x, o.y, z))
            z++;
        if (z != o.z) {
            o.z = z;
            unsigned char m[2] = {9, (unsigned char)(i | z << 2)};
            sendset(TO_ALL, -1, m, 2, SEND_RELIABLE);
        }
    }
}

void ownhalfstamp(int slot, int x)
{
    PlayerState& p = players[slot];
    if ((p.team == 0 && x < 256) || (p.team == 1 && x >= 256))
        p.ownsidedig = serversecond();
}
