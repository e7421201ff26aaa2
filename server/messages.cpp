/*
 * Checks client messages and applies them to the sender's player state. handlemessage tests slot
 * and length, then picks a handler by the id in byte 0. Handlers decode the rest, drop what does
 * not fit the player's present state, store the result and queue relays through the outbox. Relays
 * carry the slot the message came in on, so a client cannot speak for another. The first setup
 * message joins the player; later ones change team or weapon.
 */
#include "server/messages.h"

#include "net/messages.h"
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
constexpr float GRENADE_FUSE_MAX = 3.0f;             // seconds, the longest fuse a client holds

// Every message a client sends has one exact length, except the join and
// chat texts; anything else is malformed and ignored.
constexpr int EXACT_LENGTH[16] = {13, 13, 1, 1, 2, 5, 1, 4, -1, 0, 0, 4, 0, 0, -1, 0};

// Infinities and NaN are stopped here, before they can enter player state and the arithmetic built
// on it.
int finite3(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// The client's byte 0 and the sender's slot, to the other connected players.
void relaybyte(int slot, uint8_t byte0)
{
    uint8_t m[2] = {byte0, uint8_t(slot)};
    sendset(TO_CONNECTED_OTHERS, slot, m, 2, SEND_RELIABLE);
}

void position(int slot, const uint8_t* data, int length)
{
    PlayerState& p = players[slot];
    VectorMessage m;
    if (!p.alive || !decodeclientposition(data, size_t(length), &m) || !finite3(m.v))
        return;
    // x and y are each compared with the server's own position: from 100.0, a report of 102.0 is
    // taken and 102.5 is not. z is stored as sent once it is finite.
    if (fabsf(m.v[0] - p.pos[0]) <= POSITION_TOLERANCE && fabsf(m.v[1] - p.pos[1]) <= POSITION_TOLERANCE) {
        memcpy(p.pos, m.v, sizeof m.v);
        return;
    }
    // The report is discarded and the server's position goes to all joined players. That includes
    // the sender, whose client thereby learns where the server has it.
    sendposition(slot, TO_JOINED);
}

void orientation(int slot, const uint8_t* data, int length)
{
    PlayerState& p = players[slot];
    VectorMessage m;
    if (!p.alive || !decodeclientorientation(data, size_t(length), &m) || !finite3(m.v))
        return;
    const float* f = m.v;
    memcpy(p.forward, f, sizeof m.v);
    // Looking straight up or down leaves no horizontal direction to derive from.
    float l = sqrtf(f[0] * f[0] + f[1] * f[1]);
    // Builds the other two axes from forward. Forward (0.6, 0, 0.8) gives l = 0.6, right (0, 1)
    // and down (-0.8, 0, 0.6). With l = 0 the division is impossible, so both keep their previous
    // values.
    if (l > 0) {
        p.right[0] = -f[1] / l;
        p.right[1] = f[0] / l;
        p.down[0] = -f[2] * f[0] / l;
        p.down[1] = -f[2] * f[1] / l;
        p.down[2] = l;
    }
    // The outgoing message needs the sender's slot, which is set from the connection.
    m.slot = slot;
    uint8_t out[MESSAGE_MAX_BYTES];
    int n = int(encodeorientation(m, out));
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const PlayerState& o = players[i];
        if (i == slot || !o.connected || o.team < 0)
            continue;
        // Squared distances avoid a root: a player exactly 128 away gives 16384 and still receives
        // the turn. Height plays no part. Delivery is unsequenced, as a later turn replaces a lost
        // one.
        float dx = o.eye[0] - p.eye[0], dy = o.eye[1] - p.eye[1];
        if (dx * dx + dy * dy <= ORIENTATION_RELAY_RANGE2)
            sendone(i, out, n, SEND_UNSEQUENCED);
    }
}

void movekeys(int slot, const uint8_t* data, int length)
{
    PlayerState& p = players[slot];
    MoveKeysMessage m;
    if (!p.alive || !decodemovekeys(data, size_t(length), &m))
        return;
    // Only the key states are stored here; moving the player is left to the server tick.
    p.moveforward = m.forward;
    p.moveback = m.back;
    p.moveleft = m.left;
    p.moveright = m.right;
    relaybyte(slot, data[0]);
}

void actionkeys(int slot, const uint8_t* data, int length)
{
    PlayerState& p = players[slot];
    ActionKeysMessage m;
    if (!p.alive || !decodeactionkeys(data, size_t(length), &m))
        return;
    p.usetool = m.usetool;
    p.jump = m.jump;
    p.walk = m.walk;
    // Crouching goes through a function, unlike the plain flags above.
    playersetcrouch(slot, m.crouch);
    // The server does not count rounds: an emptied clip makes the next base visit restock.
    if (p.usetool && p.tool == TOOL_GUN)
        p.clipammo = 0;
    relaybyte(slot, data[0]);
}

void hit(int slot, const uint8_t* data, int length)
{
    HitMessage m;
    if (!players[slot].alive || !decodehit(data, size_t(length), &m))
        return;
    // The client names the victim and the body part; the server checks that both players are
    // alive, the team rule and the aim before it works out the damage itself.
    const PlayerState& s = players[slot];
    const PlayerState& t = players[m.target];
    if (!t.alive || !t.connected)
        return;
    // A team-mate can be hurt only right after it removed voxels on its own half.
    if (s.team == t.team && serversecond() > t.ownsidedig + 1)
        return;
    // Aims one unit along z from the victim's eye. Since z grows downward, this point lies below
    // the eye.
    float point[3] = {t.eye[0], t.eye[1], t.eye[2] + 1.0f};
    // The part is checked before it reaches weapondamage, so values outside torso to limb do no
    // damage.
    if (!playeraimfilter(slot, point) || m.part < HIT_TORSO || m.part > HIT_LIMB)
        return;
    damageplayer(m.target, slot, weapondamage(s.weapon, m.part));
}

void grenade(int slot, const uint8_t* data, int length)
{
    // The fuse test is written as a negated range so that NaN, which fails both comparisons, is
    // refused too.
    GrenadeMessage m;
    // A fuse an honest client never sends (not finite, negative, too long)
    // would hold a grenade slot for ever.
    if (!decodeclientgrenade(data, size_t(length), &m) || !(m.fuse >= 0.0f && m.fuse <= GRENADE_FUSE_MAX))
        return;
    PlayerState& p = players[slot];
    // Room is checked before the stock is reduced, so a full grenade list does not cost the player
    // one.
    if (p.grenades < 1 || server.grenadecount >= MAX_GRENADES)
        return;
    p.grenades--;
    m.slot = slot;
    uint8_t out[MESSAGE_MAX_BYTES];
    // The thrower is left out of the relay.
    sendset(TO_CONNECTED_OTHERS, slot, out, int(encodegrenade(m, out)), SEND_RELIABLE);
    grenadeadd(slot, m.fuse);
}

void tool(int slot, const uint8_t* data, int length)
{
    PlayerState& p = players[slot];
    ToolMessage m;
    // The bound is checked before the value becomes p.tool, which later selects reach and stock
    // rules in blockaction.
    if (!p.alive || !decodetool(data, size_t(length), &m) || m.tool >= TOOL_COUNT)
        return;
    p.tool = m.tool;
    playersetheldmodel(slot, m.tool);
    relaybyte(slot, data[0]);
}

void blockcolor(int slot, const uint8_t* data, int length)
{
    PlayerState& p = players[slot];
    BlockColorMessage m;
    if (!p.alive || !decodeblockcolor(data, size_t(length), &m))
        return;
    // Remembered for later: blockaction builds with this stored colour, not with one sent along
    // with the block.
    p.blockcolor = m.color;
    m.slot = slot;
    uint8_t out[MESSAGE_MAX_BYTES];
    sendset(TO_CONNECTED_OTHERS, slot, out, int(encodeblockcolorrelay(m, out)), SEND_RELIABLE);
}

// The name runs to its NUL or to the end of the message, at most 15 characters.
void join(int slot, const uint8_t* data, int length)
{
    // Byte 0 holds more than the id: bit 4 is the team and bits 5 to 7 the weapon. An upper half
    // of 0011 means team 1, weapon 1.
    int team = data[0] >> 4 & 1;
    int weapon = data[0] >> 5;
    // A refused join leaves the team negative, so the client can send another.
    if (length < 2 || weapon >= WEAPON_COUNT)
        return;
    char name[NAME_MAX_CHARS + 1];
    int n = 0;
    // The length is tested before the byte is read, so a name without a NUL ends with the message.
    while (n < NAME_MAX_CHARS && 1 + n < length && data[1 + n])
        name[n] = char(data[1 + n]), n++;
    name[n] = 0;
    // This name gets the slot appended, so players who share it stay distinct: slot 7 becomes
    // Ravav7.
    if (strcmp(name, "Ravav") == 0)
        snprintf(name, sizeof name, "Ravav%d", slot);
    // The state is filled in before the spawn is announced. The 1 marks a first spawn, where
    // updateplayers passes 0 for a respawn.
    playerinit(slot, TOOL_GUN, weapon, team, 0, SPAWN_BLOCK_COLOR, name);
    spawnannounce(slot, 1);
}

void playersetup(int slot, const uint8_t* data, int length)
{
    PlayerState& p = players[slot];
    // A negative team means not joined yet, so the same message id serves as the join.
    if (p.team < 0) {
        join(slot, data, length);
        return;
    }
    SetupChangeMessage m;
    // Only teams and weapons 0 and 1 exist.
    if (length != 1 || !decodesetupchange(data, size_t(length), &m) || m.value > 1)
        return;
    // Changing team or weapon costs full health, dealt without an attacker and before the old team
    // or weapon is replaced.
    damageplayer(slot, NO_ATTACKER, FULL_HEALTH);
    if (m.weaponchange) {
        p.weapon = m.value;
        uint8_t out[MESSAGE_MAX_BYTES];
        // Goes to everyone connected, the sender included.
        sendset(TO_ALL, -1, out, int(encodeweaponchange(WeaponChangeMessage{slot, m.value}, out)), SEND_RELIABLE);
    } else {
        p.team = m.value;
        playersetteammodels(slot, m.value);
    }
}

} // namespace

void handlemessage(int slot, const unsigned char* data, int length)
{
    // The slot range must be tested before players is indexed, and the length before byte 0 is
    // read.
    if (length < 1 || slot < 0 || slot >= MAX_PLAYERS || !players[slot].connected)
        return;
    int id = data[0] & 15;
    // Entries of 0 or below are not checked here; such messages reach their handler, if they have
    // one, at any length.
    if (EXACT_LENGTH[id] > 0 && length != EXACT_LENGTH[id])
        return;
    switch (id) {
    case MSG_POSITION: position(slot, data, length); break;
    case MSG_ORIENTATION: orientation(slot, data, length); break;
    case MSG_MOVEKEYS: movekeys(slot, data, length); break;
    case MSG_ACTIONKEYS: actionkeys(slot, data, length); break;
    case MSG_HIT: hit(slot, data, length); break;
    case MSG_GRENADE: grenade(slot, data, length); break;
    case MSG_TOOL: tool(slot, data, length); break;
    case MSG_BLOCKCOLOR: blockcolor(slot, data, length); break;
    case MSG_PLAYERSETUP: playersetup(slot, data, length); break;
    case MSG_BLOCKACTION: blockaction(slot, data, length); break;
    case MSG_CHAT: chatmessage(slot, data, length); break;
    default: break; // ids the server does not take from clients
    }
}
