#include "server/messages.h"

#include "server/blockaction.h"
#include "server/chat.h"
#include "server/grenades.h"
#include "server/rules.h"
#include "server/send.h"
#include "server/serverstate.h"
#include "simulation/player.h"
#include "simulation/raycast.h"
#include "simulation/weapons.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr float POSITION_TOLERANCE = 2.0f;
constexpr float ORIENTATION_RELAY_RANGE2 = 16384.0f; // 128 voxels horizontally

int finite3(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

void readvector(const unsigned char* data, float* v)
{
    for (int i = 0; i < 3; i++)
        v[i] = getfloat(data + 4 * i);
}

void relaybyte(int slot, unsigned char byte0)
{
    unsigned char m[2] = {byte0, (unsigned char)slot};
    sendset(TO_CONNECTED_OTHERS, slot, m, 2, SEND_RELIABLE);
}

void sendposition(int slot, int set)
{
    unsigned char m[14];
    m[0] = 0;
    m[1] = (unsigned char)slot;
    for (int i = 0; i < 3; i++)
        putfloat(m + 2 + 4 * i, players[slot].pos[i]);
    sendset(set, slot, m, 14, SEND_UNSEQUENCED);
}

void position(int slot, const unsigned char* data, int length)
{
    PlayerState& p = players[slot];
    float v[3];
    if (length != 13 || !p.alive)
        return;
    readvector(data + 1, v);
    if (!finite3(v))
        return;
    if (fabsf(v[0] - p.pos[0]) <= POSITION_TOLERANCE && fabsf(v[1] - p.pos[1]) <= POSITION_TOLERANCE) {
        memcpy(p.pos, v, sizeof v);
        return;
    }
    sendposition(slot, TO_JOINED);
}

void orientation(int slot, const unsigned char* data, int length)
{
    PlayerState& p = players[slot];
    float f[3];
    if (length != 13 || !p.alive)
        return;
    readvector(data + 1, f);
    if (!finite3(f))
        return;
    memcpy(p.forward, f, sizeof f);
    // Looking straight up or down leaves no horizontal direction to derive from.
    float l = sqrtf(f[0] * f[0] + f[1] * f[1]);
    if (l > 0) {
        p.right[0] = -f[1] / l;
        p.right[1] = f[0] / l;
        p.down[0] = -f[2] * f[0] / l;
        p.down[1] = -f[2] * f[1] / l;
        p.down[2] = l;
    }
    unsigned char m[14];
    m[0] = 1;
    m[1] = (unsigned char)slot;
    memcpy(m + 2, data + 1, 12);
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const PlayerState& o = players[i];
        if (i == slot || !o.connected || o.team < 0)
            continue;
        float dx = o.eye[0] - p.eye[0], dy = o.eye[1] - p.eye[1];
        if (dx * dx + dy * dy <= ORIENTATION_RELAY_RANGE2)
            sendone(i, m, 14, SEND_UNSEQUENCED);
    }
}

void movekeys(int slot, const unsigned char* data, int length)
{
    PlayerState& p = players[slot];
    if (length != 1 || !p.alive)
        return;
    p.moveforward = data[0] >> 4 & 1;
    p.moveback = data[0] >> 5 & 1;
    p.moveleft = data[0] >> 6 & 1;
    p.moveright = data[0] >> 7 & 1;
    relaybyte(slot, data[0]);
}

void actionkeys(int slot, const unsigned char* data, int length)
{
    PlayerState& p = players[slot];
    if (length != 1 || !p.alive)
        return;
    p.usetool = data[0] >> 4 & 1;
    p.jump = data[0] >> 5 & 1;
    p.walk = data[0] >> 7 & 1;
    playersetcrouch(slot, data[0] >> 6 & 1);
    if (p.usetool && p.tool == TOOL_GUN)
        p.clipammo = 0;
    relaybyte(slot, data[0]);
}

void hit(int slot, const unsigned char* data, int length)
{
    if (length != 2 || !players[slot].alive)
        return;
    int part = data[0] >> 4;
    int target = data[1];
    if (target >= MAX_PLAYERS || !players[target].alive || !players[target].connected)
        return;
    const PlayerState& s = players[slot];
    const PlayerState& t = players[target];
    if (s.team == t.team && serversecond() > t.ownsidedig + 1)
        return;
    float point[3] = {t.eye[0], t.eye[1], t.eye[2] + 1.0f};
    if (!playeraimfilter(slot, point))
        return;
    if (part < HIT_TORSO || part > HIT_LIMB)
        return;
    damageplayer(target, slot, weapondamage(s.weapon, part));
}

void grenade(int slot, const unsigned char* data, int length)
{
    if (length != 5)
        return;
    float fuse = getfloat(data + 1);
    // An honest client never sends more than the fuse length; a longer or
    // non-finite one would hold a grenade slot for ever.
    if (!(fuse >= 0.0f && fuse <= 3.0f))
        return;
    PlayerState& p = players[slot];
    if (p.grenades < 1 || server.grenadecount >= MAX_GRENADES)
        return;
    p.grenades--;
    unsigned char m[6];
    m[0] = 5;
    m[1] = (unsigned char)slot;
    memcpy(m + 2, data + 1, 4);
    sendset(TO_CONNECTED_OTHERS, slot, m, 6, SEND_RELIABLE);
    grenadeadd(slot, fuse);
}

void tool(int slot, const unsigned char* data, int length)
{
    PlayerState& p = players[slot];
    int t = data[0] >> 4;
    if (length != 1 || !p.alive || t >= TOOL_COUNT)
        return;
    p.tool = t;
    playersetheldmodel(slot, t);
    relaybyte(slot, data[0]);
}

void blockcolor(int slot, const unsigned char* data, int length)
{
    PlayerState& p = players[slot];
    if (length != 4 || !p.alive)
        return;
    p.blockcolor = int32_t(getword(data)) >> 4;
    unsigned char m[5];
    memcpy(m, data, 4);
    m[4] = (unsigned char)slot;
    sendset(TO_CONNECTED_OTHERS, slot, m, 5, SEND_RELIABLE);
}

void join(int slot, const unsigned char* data, int length)
{
    int team = data[0] >> 4 & 1;
    int weapon = data[0] >> 5;
    if (length < 2 || weapon >= WEAPON_COUNT)
        return;
    char name[16];
    int n = 0;
    while (n < 15 && 1 + n < length && data[1 + n])
        name[n] = char(data[1 + n]), n++;
    name[n] = 0;
    if (strcmp(name, "Ravav") == 0)
        snprintf(name, sizeof name, "Ravav%d", slot);
    _ENetPeer* peer = players[slot].peer;
    playerinit(slot, TOOL_GUN, weapon, team, 0, SPAWN_BLOCK_COLOR, name);
    players[slot].peer = peer;
    spawnannounce(slot, 1);
}

void playersetup(int slot, const unsigned char* data, int length)
{
    PlayerState& p = players[slot];
    if (p.team < 0) {
        join(slot, data, length);
        return;
    }
    int value = data[0] >> 5;
    if (length != 1 || value > 1)
        return;
    damageplayer(slot, NO_ATTACKER, 100);
    if (data[0] & 0x10) {
        p.weapon = value;
        unsigned char m[2] = {data[0], (unsigned char)slot};
        sendset(TO_ALL, -1, m, 2, SEND_RELIABLE);
    } else {
        p.team = value;
        playersetteammodels(slot, value);
    }
}

} // namespace

void handlemessage(int slot, const unsigned char* data, int length)
{
    if (length < 1 || slot < 0 || slot >= MAX_PLAYERS || !players[slot].connected)
        return;
    switch (data[0] & 15) {
    case 0: position(slot, data, length); break;
    case 1: orientation(slot, data, length); break;
    case 2: movekeys(slot, data, length); break;
    case 3: actionkeys(slot, data, length); break;
    case 4: hit(slot, data, length); break;
    case 5: grenade(slot, data, length); break;
    case 6: tool(slot, data, length); break;
    case 7: blockcolor(slot, data, length); break;
    case 8: playersetup(slot, data, length); break;
    case 11: blockaction(slot, data, length); break;
    case 14: chatmessage(slot, data, length); break;
    default: break;
    }
}
