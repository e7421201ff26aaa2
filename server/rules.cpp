/*
 * Applies the rules for placement, damage, death and objectives to the shared players array and
 * server record, and sends the outcome through the outbox. objectivecheck drives the objectives:
 * standing at the own base leads to capture or a restock, and then the enemy intel may be picked
 * up. capture either moves one intel or, at the cap limit, calls win, which starts a new round.
 * damageplayer leads to killplayer and on to dropintel. server.carrier and the player's hasintel
 * describe the same fact and are changed together in every one of these paths.
 */
#include "server/rules.h"

#include "net/messages.h"
#include "server/demorecord.h"
#include "server/outbox.h"
#include "server/serverstate.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "world/random.h"
#include "world/voxelmap.h"

#include <cstdio>

namespace {

constexpr int PLACEMENT_TRIES = 16;
constexpr int RESPAWN_SECONDS = 5;
constexpr int CAPTURE_AWARD = 10;

void drawspot(int team, int* x, int* y, int* z)
{
    // Team 0 draws x from 0..127, the other side from 384..511; y is 128..383 for both. If no try
    // finds a top at z 62 or less, the sixteenth column is kept, so the caller gets a spot in
    // every case.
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
    // z grows downward, so the centre has the smaller z: for an object at z 40 it is 37.75, and
    // the eye must lie between 35.75 and 39.75.
    float d[3] = {p.eye[0] - (float(o.x) + 0.5f), p.eye[1] - (float(o.y) + 0.5f), p.eye[2] - (float(o.z) - 2.25f)};
    // Written as a negated range test so that a NaN coordinate counts as not near.
    for (float v : d)
        if (!(v > -2.0f && v < 2.0f))
            return 0;
    return 1;
}

// To one slot, or to all for slot -1.
void sendobjective(const ObjectiveMessage& m, int slot)
{
    uint8_t out[MESSAGE_MAX_BYTES];
    int n = int(encodeobjective(m, out));
    if (slot >= 0)
        sendone(slot, out, n, SEND_RELIABLE);
    else
        sendset(TO_ALL, -1, out, n, SEND_RELIABLE);
}

void sendrestock(int slot)
{
    ObjectiveMessage m{};
    m.code = OBJ_RESTOCK;
    sendobjective(m, slot);
}

void spot(const GameObject& o, int* out)
{
    out[0] = o.x;
    out[1] = o.y;
}

// Being short of any one item is enough. A fully supplied player gets 0, which keeps
// objectivecheck from sending a reliable restock message every tick spent at the base.
int needsrestock(const PlayerState& p)
{
    return p.blocks < SPAWN_BLOCKS || p.clipammo < weaponvalue(p.weapon, WEAPON_CLIP) ||
           p.reserveammo < weaponvalue(p.weapon, WEAPON_RESERVE) || p.health < FULL_HEALTH;
}

void win(int capturer)
{
    demoroundwon();
    // Must come before the message is filled, which carries the new spots. It also clears scores
    // and carriers, so win needs no reset of its own.
    placeobjectives();
    ObjectiveMessage m{};
    m.code = OBJ_CAPTURE;
    m.slot = capturer;
    m.win = 1;
    spot(server.objects[OBJECT_BLUE_INTEL], m.blueintel);
    spot(server.objects[OBJECT_GREEN_INTEL], m.greenintel);
    spot(server.objects[OBJECT_BLUE_BASE], m.bluebase);
    spot(server.objects[OBJECT_GREEN_BASE], m.greenbase);
    sendobjective(m, -1);
    // Living team members are moved to new spawn columns; dead players are passed over here.
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const PlayerState& p = players[i];
        if (p.connected && p.alive && p.team >= 0) {
            spawnannounce(i, 0);
            sendflush();
        }
    }
}

void capture(int slot)
{
    PlayerState& p = players[slot];
    int team = p.team;
    p.score += CAPTURE_AWARD;
    // Tested before the score is raised: with a limit of 3 and a score of 2, 2 + 1 reaches it and
    // win resets the scores to 0, so the last point is never stored.
    if (server.teamscore[team] + 1 >= server.caplimit) {
        win(slot);
        return;
    }
    GameObject& intel = server.objects[team == 0 ? OBJECT_GREEN_INTEL : OBJECT_BLUE_INTEL];
    // The captured intel returns to a new spot on its own side: for team 0 that is the green
    // intel, drawn at x 384..511.
    drawspot(1 - team, &intel.x, &intel.y, &intel.z);
    server.teamscore[team]++;
    server.carrier[team] = -1;
    p.hasintel = 0;
    ObjectiveMessage m{};
    m.code = OBJ_CAPTURE;
    m.slot = slot;
    m.x = intel.x;
    m.y = intel.y;
    sendobjective(m, -1);
}

} // namespace

void spawnpoint(int team, int* x, int* y)
{
    int z;
    drawspot(team, x, y, &z);
}

// Resets a whole round, at start-up and after a win. The map must be loaded, since drawspot looks
// up the surface of its columns.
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
    // The same x and y go to the simulation and into the message, so server and clients start the
    // player in the same column.
    playerspawn(slot, x, y);
    SpawnMessage m{};
    m.slot = slot;
    m.x = x;
    m.y = y;
    m.weapon = p.weapon;
    m.hasname = withname;
    snprintf(m.name, sizeof m.name, "%s", p.name);
    uint8_t out[MESSAGE_MAX_BYTES];
    sendset(TO_ALL, -1, out, int(encodespawn(m, out)), SEND_RELIABLE);
}

void killplayer(int attacker, int target)
{
    PlayerState& t = players[target];
    // A negative attacker is no player and must not index the array. Killing a team mate or
    // oneself scores nothing, as the teams are equal.
    if (attacker >= 0 && players[attacker].team != t.team)
        players[attacker].score++;
    t.alive = 0;
    t.respawnat = serversecond() + RESPAWN_SECONDS;
    // Announces only the drop; damageplayer sends the kill message afterwards, so clients see the
    // drop first.
    dropintel(target);
}

void damageplayer(int target, int attacker, int amount)
{
    PlayerState& t = players[target];
    // A further hit on a player who is already dead must not score again or push back the respawn
    // time.
    if (!t.alive)
        return;
    t.health -= amount;
    uint8_t out[MESSAGE_MAX_BYTES];
    // Exactly 0 is death: health 30 less 30 kills, less 29 leaves 1 and sends a health message to
    // the target alone.
    if (t.health < 1) {
        killplayer(attacker, target);
        KillMessage m{target, attacker};
        sendset(TO_ALL, -1, out, int(encodekill(m, out)), SEND_RELIABLE);
        return;
    }
    HealthMessage m{attacker >= 0, t.health};
    sendone(target, out, int(encodehealth(m, out)), SEND_RELIABLE);
}

void dropintel(int slot)
{
    PlayerState& p = players[slot];
    // killplayer calls this for any target, so a player who carries nothing leaves here. The team
    // range is tested first because it indexes carrier.
    if (p.team < 0 || p.team > 1 || server.carrier[p.team] != slot)
        return;
    GameObject& intel = server.objects[p.team == 0 ? OBJECT_GREEN_INTEL : OBJECT_BLUE_INTEL];
    // A carrier is always on the map, but a damaged position must not index outside it.
    intel.x = int(p.pos[0]) & (MAP_SIZE - 1);
    intel.y = int(p.pos[1]) & (MAP_SIZE - 1);
    // Clamped before the conversion to int, so the search for the floor starts from -1..63
    // whatever the position holds.
    float z = p.pos[2] < -1.0f ? -1.0f : p.pos[2] > 63.0f ? 63.0f : p.pos[2];
    intel.z = mapfloorbelow(intel.x, intel.y, int(z));
    server.carrier[p.team] = -1;
    p.hasintel = 0;
    ObjectiveMessage m{};
    m.code = OBJ_DROP;
    m.slot = slot;
    m.x = intel.x;
    m.y = intel.y;
    m.z = intel.z;
    sendobjective(m, -1);
}

void objectivecheck(int slot)
{
    PlayerState& p = players[slot];
    int team = p.team;
    const GameObject& base = server.objects[team == 0 ? OBJECT_BLUE_BASE : OBJECT_GREEN_BASE];
    if (nearobject(p, base)) {
        // Capturing comes before restocking, so a carrier who is also short of supplies is
        // restocked on a later check at the base.
        if (server.carrier[team] == slot)
            capture(slot);
        else if (needsrestock(p)) {
            playerrestock(slot);
            sendrestock(slot);
        }
    }
    const GameObject& intel = server.objects[team == 0 ? OBJECT_GREEN_INTEL : OBJECT_BLUE_INTEL];
    // The -1 test gives the intel to one player at a time; later arrivals find the carrier taken.
    if (server.carrier[team] == -1 && nearobject(p, intel)) {
        server.carrier[team] = slot;
        p.hasintel = 1;
        ObjectiveMessage m{};
        m.code = OBJ_PICKUP;
        m.slot = slot;
        sendobjective(m, -1);
    }
}

void settleobjects()
{
    for (int i = 0; i < OBJECT_COUNT; i++) {
        GameObject& o = server.objects[i];
        int z = o.z;
        // First climb while the voxel above is solid, then sink to the first solid one. With the
        // object at 40 and blocks built at 39 and 38, it moves to 38; with 40 dug away and 41
        // solid, it moves to 41. The second loop stops at the bottom layer without testing it.
        while (z > 0 && mapsolidraw(o.x, o.y, z - 1))
            z--;
        while (z < MAP_DEPTH - 1 && !mapsolidraw(o.x, o.y, z))
            z++;
        // Clients hear only of a change, so a resting object costs no messages.
        if (z != o.z) {
            o.z = z;
            ObjectiveMessage m{};
            m.code = OBJ_HEIGHT;
            m.object = i;
            m.z = z;
            sendobjective(m, -1);
        }
    }
}

void ownhalfstamp(int slot, int x)
{
    PlayerState& p = players[slot];
    // The halves meet at 256: x 255 belongs to team 0, x 256 to team 1.
    if ((p.team == 0 && x < 256) || (p.team == 1 && x >= 256))
        p.ownsidedig = serversecond();
}
