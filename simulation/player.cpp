// Player slots: filling a fresh record, spawning, restocking, the models a
// player is drawn with, the look axes and crouch changes from input.
#include "simulation/player.h"

#include <cmath>
#include <cstring>

#include "simulation/modelslots.h"
#include "simulation/weapons.h"
#include "world/voxelmap.h"

PlayerState players[MAX_PLAYERS];

namespace {

bool validslot(int slot)
{
    // Seen as unsigned, a negative slot becomes a huge number, so this one comparison turns away
    // both -1 and 32.
    return unsigned(slot) < unsigned(MAX_PLAYERS);
}

void setvector(float* v, float x, float y, float z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

void clearinputs(PlayerState& p)
{
    p.moveforward = p.moveback = p.moveleft = p.moveright = 0;
    p.jump = p.crouch = p.walk = p.usetool = 0;
}

// Everything a spawn and a fresh record both give.
void fillstock(PlayerState& p)
{
    p.blocks = SPAWN_BLOCKS;
    // Looked up by p.weapon, which must already be set: weapon 0 gives 10 rounds and 50 in
    // reserve, weapon 1 gives 30 and 120.
    p.clipammo = weaponvalue(p.weapon, WEAPON_CLIP);
    p.reserveammo = weaponvalue(p.weapon, WEAPON_RESERVE);
    p.grenades = SPAWN_GRENADES;
    p.health = FULL_HEALTH;
}

void setstanding(PlayerState& p)
{
    // Only team 1 is green; team -1, not joined yet, gets the blue models like team 0.
    bool green = p.team == 1;
    p.parts[PART_TORSO].model = green ? MODEL_PLAYERTORSO_G : MODEL_PLAYERTORSO_B;
    p.parts[PART_LEG_LEFT].model = green ? MODEL_PLAYERLEG_G : MODEL_PLAYERLEG_B;
    p.parts[PART_LEG_RIGHT].model = green ? MODEL_PLAYERLEG_G : MODEL_PLAYERLEG_B;
}

} // namespace

void playerinit(int slot, int tool, int weapon, int team, int score, uint32_t buildcolor, const char* name)
{
    if (!validslot(slot))
        return;
    PlayerState& p = players[slot];
    _ENetPeer* peer = p.peer; // the connection outlives team and weapon changes
    p = PlayerState{};
    p.peer = peer;
    // Zeroing the record left model 0 in each part, but the mark for no model is -1.
    for (PlayerPart& part : p.parts)
        part.model = -1;
    p.weapon = weapon;
    p.tool = tool;
    p.score = score;
    p.buildcolor = int(buildcolor);
    p.playerid = slot;
    int n = 0;
    // Stops at 15 characters to leave room for the ending zero in name[16]; a null name gives an
    // empty one. The name passed in must not point into this slot's own record, which is already
    // wiped here.
    for (; name && n < 15 && name[n]; n++)
        p.name[n] = name[n];
    p.name[n] = 0;
    setvector(p.pos, 256, 256, 128); // off the map until spawned
    setvector(p.eye, 256, 256, 128);
    setvector(p.right, 1, 0, 0);
    setvector(p.down, 0, 0, 1);
    setvector(p.forward, 0, -1, 0);
    p.alive = 1;
    p.connected = 1;
    fillstock(p);
    playersetheldmodel(slot, tool);
    playersetteammodels(slot, team);
}

void playerspawn(int slot, int x, int y)
{
    if (!validslot(slot))
        return;
    PlayerState& p = players[slot];
    // z grows downwards. Standing soles lie 2.25 below pos.z, so 2.4 starts them 0.15 above the z
    // from maptopz: for 40, pos.z is 37.6 and the soles are at 39.85.
    setvector(p.pos, float(x) + 0.5f, float(y) + 0.5f, float(maptopz(x, y)) - 2.4f);
    setvector(p.eye, p.pos[0], p.pos[1], p.pos[2]);
    setvector(p.vel, 0, 0, 0);
    float side = p.team == 1 ? -1.0f : 1.0f; // Green faces -x, Blue +x
    setvector(p.right, 0, side, 0);
    setvector(p.down, 0, 0, 1);
    setvector(p.forward, side, 0, 0);
    // Zeroes crouch directly: playersetcrouch would also lift the body by 0.9, and pos is already
    // that of a standing player.
    clearinputs(p);
    p.tool = TOOL_GUN;
    p.buildcolor = int(SPAWN_BLOCK_COLOR);
    p.alive = 1;
    p.airborne = 0;
    p.wading = 0;
    p.hasintel = 0;
    p.toolbusyuntil = 0;
    p.nextfootstep = 0;
    p.lastclimb = 0;
    fillstock(p);
    playersetheldmodel(slot, TOOL_GUN);
    setstanding(p);
}

void playerrestock(int slot)
{
    if (validslot(slot))
        fillstock(players[slot]);
}

void playersetlook(int slot, const float forward[3])
{
    if (!validslot(slot))
        return;
    PlayerState& p = players[slot];
    const float* f = forward;
    setvector(p.forward, f[0], f[1], f[2]);
    float l = sqrtf(f[0] * f[0] + f[1] * f[1]);
    if (l > 0) {
        // For forward (0.6, 0, 0.8), l is 0.6, right becomes (0, 1, 0) and down (-0.8, 0, 0.6),
        // all at right angles. right[2] is not written here; playerinit and playerspawn set it to
        // 0.
        p.right[0] = -f[1] / l;
        p.right[1] = f[0] / l;
        p.down[0] = -f[2] * f[0] / l;
        p.down[1] = -f[2] * f[1] / l;
        p.down[2] = l;
    }
}

void playersetteammodels(int slot, int team)
{
    if (!validslot(slot))
        return;
    PlayerState& p = players[slot];
    p.team = team;
    bool green = team == 1;
    p.parts[PART_DEAD].model = green ? MODEL_PLAYERDEAD_G : MODEL_PLAYERDEAD_B;
    p.parts[PART_ARMS].model = green ? MODEL_PLAYERARMS_G : MODEL_PLAYERARMS_B;
    p.parts[PART_HEAD].model = green ? MODEL_PLAYERHEAD_G : MODEL_PLAYERHEAD_B;
    p.parts[PART_INTEL].model = green ? MODEL_INTEL_B : MODEL_INTEL_G; // the enemy's intel
    setstanding(p);
}

void playersetheldmodel(int slot, int tool)
{
    if (!validslot(slot))
        return;
    PlayerState& p = players[slot];
    int model = -1;
    switch (tool) {
    case TOOL_SPADE: model = MODEL_SPADE_3; break;
    case TOOL_PICKAXE: model = MODEL_PICKAXE_3; break;
    case TOOL_BLOCK: model = MODEL_BLOCK_3; break;
    case TOOL_GUN: model = weaponvalue(p.weapon, WEAPON_MODEL_THIRD_PERSON); break;
    case TOOL_GRENADE: model = MODEL_GRENADE_3; break;
    }
    p.parts[PART_HELD].model = model;
}

void playersetcrouch(int slot, int crouch)
{
    if (!validslot(slot))
        return;
    PlayerState& p = players[slot];
    // Reduces any non-zero value to 1, so that a repeated request matches the stored flag and does
    // not shift the body by 0.9 again.
    crouch = crouch ? 1 : 0;
    if (crouch == p.crouch)
        return;
    p.crouch = crouch;
    if (crouch) {
        // On the ground pos.z 37.75 becomes 38.65 and the soles stay at 40, as their distance from
        // pos.z shrinks from 2.25 to 1.35. In the air pos stays and the soles rise by 0.9 instead.
        if (!p.airborne)
            p.pos[2] += 0.9f; // the soles stay where they are
    } else {
        p.pos[2] -= 0.9f;
    }
}

void playersreset()
{
    // Unlike playerinit, this also clears the peer pointers.
    memset(players, 0, sizeof players);
}
