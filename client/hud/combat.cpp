// Combat feedback gathered from the messages and the shots: the kill feed's
// lines and their causes, the hit marker, where damage came from, the time of
// the local player's death and the first spawn's help.
#include "client/hud/combat.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "client/play/localplayer.h"
#include "client/session/clientstate.h"
#include "platform/sound.h"

namespace {

constexpr float HIT_MARKER_SECONDS = 0.3f;
constexpr float HELP_SECONDS = 8.0f;
// How far apart in time the client's and the server's view of one event may
// lie: a grenade going off, a shot and the damage it did.
constexpr float GRENADE_SLACK = 0.5f;
constexpr float SHOT_SLACK = 0.5f;
// The weapon message of a weapon change follows its kill at once; a setup
// change of the local player is answered within a round trip.
constexpr float CHANGE_SLACK = 2.0f;

CombatFeedback& state()
{
    return client.combat;
}

int teamof(int slot)
{
    int team = players[slot].team;
    return team == 0 || team == 1 ? team : -1;
}

void copyname(char* out, int slot)
{
    memcpy(out, players[slot].name, sizeof players[slot].name);
    out[sizeof players[slot].name - 1] = 0;
}

// A grenade of the thrower went off or is about to, within the slack of now.
int grenadenow(int thrower)
{
    const CombatFeedback& c = state();
    float went = c.lastexplosion[thrower];
    if (went != 0 && client.now - went <= GRENADE_SLACK)
        return 1;
    for (int i = FIXED_OBJECTS; i < client.objectcount; i++) {
        const WorldObject& o = client.objects[i];
        if (o.kind == thrower && std::fabs(o.timer - client.now) <= GRENADE_SLACK)
            return 1;
    }
    return 0;
}

// The newest feed line of a kill of slot without a killer, still shown.
KillFeedLine* lastfall(int slot)
{
    for (KillFeedLine& line : state().feed)
        if (line.expiry > client.now && line.victimslot == slot && line.cause == CAUSE_FALL)
            return &line;
    return nullptr;
}

void setdamagesource(const float at[3])
{
    CombatFeedback& c = state();
    memcpy(c.damagefrom, at, sizeof c.damagefrom);
    c.damageuntil = client.now + DAMAGE_SECONDS;
}

} // namespace

int killcause(int victim, int killer)
{
    if (killer >= 0) {
        if (grenadenow(killer))
            return CAUSE_GRENADE;
        return players[killer].weapon == 1 ? CAUSE_SMG : CAUSE_RIFLE;
    }
    const CombatFeedback& c = state();
    if (islocal(victim) && c.setupchange && client.now - c.setupchangeat <= CHANGE_SLACK)
        return c.setupchange == 1 ? CAUSE_TEAM_CHANGE : CAUSE_WEAPON_CHANGE;
    return CAUSE_FALL;
}

int notekill(int victim, int killer)
{
    CombatFeedback& c = state();
    int cause = killcause(victim, killer);
    if (islocal(victim)) {
        c.setupchange = 0;
        if (players[victim].alive)
            c.deathat = client.now;
    }
    memmove(&c.feed[1], &c.feed[0], sizeof c.feed[0] * (KILL_FEED_LINES - 1));
    KillFeedLine& line = c.feed[0];
    memset(&line, 0, sizeof line);
    copyname(line.victim, victim);
    line.victimteam = teamof(victim);
    line.killerteam = -1;
    if (killer >= 0 && killer != victim) {
        copyname(line.killer, killer);
        line.killerteam = teamof(killer);
    }
    line.victimslot = victim;
    line.cause = cause;
    line.expiry = client.now + KILL_FEED_SECONDS;
    return cause;
}

void deathline(char* out, int size, int killer, int cause)
{
    switch (cause) {
    case CAUSE_TEAM_CHANGE:
        snprintf(out, size_t(size), "You changed team");
        return;
    case CAUSE_WEAPON_CHANGE:
        snprintf(out, size_t(size), "You changed weapon");
        return;
    case CAUSE_FALL:
        snprintf(out, size_t(size), "You fell to your death");
        return;
    default:
        break;
    }
    const char* name = killer >= 0 && killer < MAX_PLAYERS ? players[killer].name : "";
    snprintf(out, size_t(size), "You've been killed by %.15s", name);
}

void noteweaponchange(int slot)
{
    KillFeedLine* line = lastfall(slot);
    if (line && line->expiry - KILL_FEED_SECONDS >= client.now - CHANGE_SLACK)
        line->cause = CAUSE_WEAPON_CHANGE;
}

void noteteamchange(int slot)
{
    // The team changed while the player was away: the kill that took it
    // off the map was the change, not a fall.
    if (KillFeedLine* line = lastfall(slot))
        line->cause = CAUSE_TEAM_CHANGE;
}

void notesetupchange(int weaponchange)
{
    state().setupchange = weaponchange ? 2 : 1;
    state().setupchangeat = client.now;
}

void notelocalspawn()
{
    CombatFeedback& c = state();
    if (!c.spawned)
        c.helpuntil = client.now + HELP_SECONDS;
    c.spawned = 1;
}

void noteshot(int shooter)
{
    state().lastshot[shooter] = client.now;
}

void notelocalhit(int target)
{
    const PlayerState* me = localstate();
    // A team-mate's body stops the shot but is not hurt by it.
    if (!me || players[target].team == me->team)
        return;
    state().hitmarkeruntil = client.now + HIT_MARKER_SECONDS;
    playsound2d("wav/hitmark.wav", -200);
}

void noteexplosion(int thrower, const float at[3])
{
    CombatFeedback& c = state();
    c.lastexplosion[thrower] = client.now;
    memcpy(c.explosionat[thrower], at, sizeof c.explosionat[thrower]);
}

void notedamage()
{
    const PlayerState* me = localstate();
    if (!me)
        return;
    CombatFeedback& c = state();
    int shooter = -1, thrower = -1;
    float newest = -1;
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const PlayerState& p = players[i];
        if (islocal(i) || !p.connected || p.team == me->team)
            continue;
        if (c.lastshot[i] != 0 && client.now - c.lastshot[i] <= SHOT_SLACK && c.lastshot[i] > newest)
            newest = c.lastshot[i], shooter = i, thrower = -1;
        if (c.lastexplosion[i] != 0 && client.now - c.lastexplosion[i] <= GRENADE_SLACK && c.lastexplosion[i] > newest)
            newest = c.lastexplosion[i], thrower = i, shooter = -1;
    }
    // Hurt by someone the client did not see: no direction to show.
    if (shooter >= 0)
        setdamagesource(players[shooter].eye);
    else if (thrower >= 0)
        setdamagesource(c.explosionat[thrower]);
}
