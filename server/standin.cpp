// Temporary stand-ins, see standin.h.
#include "server/standin.h"

#include "simulation/player.h"
#include "simulation/weapons.h"
#include "world/mapgen.h"
#include "world/voxelmap.h"

#include <cmath>
#include <cstring>
#include <enet/enet.h>

PlayerState players[MAX_PLAYERS];

namespace {
// The weapon must be set before, since both ammunition amounts are looked up by it.
void stock(PlayerState& p)
{
    p.blocks = SPAWN_BLOCKS;
    p.clipammo = weaponvalue(p.weapon, WEAPON_CLIP);
    p.reserveammo = weaponvalue(p.weapon, WEAPON_RESERVE);
    p.grenades = SPAWN_GRENADES;
    p.health = FULL_HEALTH;
}
} // namespace

void playerinit(int slot, int tool, int weapon, int team, int score, uint32_t blockcolor, const char* name)
{
    PlayerState& p = players[slot];
    memset(&p, 0, sizeof p);
    p.tool = tool;
    p.weapon = weapon;
    p.team = team;
    p.score = score;
    p.blockcolor = int(blockcolor);
    p.playerid = slot;
    // strncpy adds no terminator when the name fills all 15 characters, so the next line does; a
    // 20-character name keeps its first 15.
    strncpy(p.name, name, 15);
    p.name[15] = 0;
    p.pos[0] = p.eye[0] = 256;
    p.pos[1] = p.eye[1] = 256;
    p.pos[2] = p.eye[2] = 128;
    p.right[0] = 1;
    p.down[2] = 1;
    p.forward[1] = -1;
    p.alive = 1;
    p.connected = 1;
    stock(p);
}

// With a column top at 40 the eye ends up at 37.6, over the middle of the column. Team 0 looks
// along +x and the other team along -x, each towards the other's side, so the team must be set
// first.
void playerspawn(int slot, int x, int y)
{
    PlayerState& p = players[slot];
    p.pos[0] = float(x) + 0.5f;
    p.pos[1] = float(y) + 0.5f;
    p.pos[2] = float(maptopz(x, y)) - 2.4f;
    memcpy(p.eye, p.pos, sizeof p.pos);
    memset(p.vel, 0, sizeof p.vel);
    float side = p.team == 0 ? 1.0f : -1.0f;
    p.right[0] = 0, p.right[1] = side, p.right[2] = 0;
    p.down[0] = 0, p.down[1] = 0, p.down[2] = 1;
    p.forward[0] = side, p.forward[1] = 0, p.forward[2] = 0;
    p.moveforward = p.moveback = p.moveleft = p.moveright = p.jump = p.crouch = p.walk = p.usetool = 0;
    p.tool = 3;
    p.blockcolor = int(SPAWN_BLOCK_COLOR);
    p.alive = 1;
    p.airborne = p.wading = p.hasintel = 0;
    stock(p);
}

void playerrestock(int slot)
{
    stock(players[slot]);
}

void playersetteammodels(int slot, int team)
{
    players[slot].team = team;
}

void playersetheldmodel(int, int)
{
}

int playermove(int slot)
{
    PlayerState& p = players[slot];
    memcpy(p.eye, p.pos, sizeof p.pos);
    return 0;
}

void playersetcrouch(int slot, int crouch)
{
    players[slot].crouch = crouch;
}

// explodeat is a point in time, not a duration: now 100 with fuse 2.5 gives 102.5. The thrower's
// own velocity is added to the throw direction.
void grenadethrow(Grenade* g, int player, float now, float fuse)
{
    const PlayerState& p = players[player];
    for (int i = 0; i < 3; i++) {
        g->pos[i] = p.eye[i];
        g->vel[i] = p.forward[i] + p.vel[i];
    }
    g->explodeat = now + fuse;
    g->owner = player;
}

// Velocity changes before position: with dt 0.1 a grenade at rest gets a z velocity of 0.1 and
// sinks by 0.1 * 0.1 * 32 = 0.32.
int grenadestep(Grenade* g, float dt)
{
    g->vel[2] += dt;
    for (int i = 0; i < 3; i++)
        g->pos[i] += g->vel[i] * dt * 32;
    return 0;
}

int maplineclear(const float*, const float*)
{
    return 1;
}

int playeraimfilter(int player, const float* point)
{
    const PlayerState& p = players[player];
    float v[3] = {point[0] - p.eye[0], point[1] - p.eye[1], point[2] - p.eye[2]};
    // Offsets are divided by the depth along forward, and so is the 1.2 limit. At depth 10 an
    // offset of 0.5 to the side gives 0.05 against 0.12 and passes, 1.5 gives 0.15 and fails. For
    // a point behind the player b is negative, and no value meets both comparisons.
    float w = 1.0f / (p.forward[0] * v[0] + p.forward[1] * v[1] + p.forward[2] * v[2]);
    float a = (p.right[0] * v[0] + p.right[1] * v[1] + p.right[2] * v[2]) * w;
    float b = 1.2f * w;
    if (!(a - b < 0 && a + b > 0))
        return 0;
    float c = (p.down[0] * v[0] + p.down[1] * v[1] + p.down[2] * v[2]) * w;
    return c - b < 0 && c + b > 0;
}

void detachupdate()
{
}

void detachsweep()
{
}

void mapgenerate(uint32_t)
{
    // Two words are written per column from index 1 on, so the heap needs room for 1 + 2 *
    // MAP_COLUMNS words. The argument is not used, and the columns are all alike.
    uint32_t* w = &voxelmap.columnheap[1];
    for (int i = 0; i < MAP_COLUMNS; i++) {
        *w++ = 0u | 40u << 8 | 40u << 16;
        *w++ = 0x7F306020u;
    }
}

uint32_t releasevalue(const void* bytes, size_t length)
{
    ENetBuffer buffer;
    // ENetBuffer holds a non-const pointer, hence the cast; enet_crc32 only reads the bytes. Its
    // result is in network byte order.
    buffer.data = const_cast<void*>(bytes);
    buffer.dataLength = length;
    return enet_crc32(&buffer, 1);
}
