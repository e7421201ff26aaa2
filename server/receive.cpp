/*
 * Turns one client message into a change of the sender's state and, for many kinds, a relay to
 * other players. handlemessage picks the decoder by message id, fills the matching member of one
 * union and calls the handler for that kind. The handlers here drop a message that fails their
 * checks, write to the player's record directly, leave damage and spawning to the rules, and send
 * through the outbox.
 */
#include "server/receive.h"

#include "net/messages.h"
#include "server/blockaction.h"
#include "server/chat.h"
#include "server/grenades.h"
#include "server/rules.h"
#include "server/outbox.h"
#include "server/serverstate.h"
#include "simulation/grenade.h"
#include "simulation/player.h"
#include "simulation/raycast.h"
#include "simulation/weapons.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr float POSITION_TOLERANCE = 2.0f;
constexpr float ORIENTATION_RELAY_RANGE2 = 16384.0f; // 128 voxels horizontally

// Height depends on this check: the tolerance test in position does not look at it, so a NaN there
// would be copied into pos.
int finite3(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

template <typename M>
void relay(int slot, M m, size_t (*encode)(const M&, uint8_t*))
{
    // The slot comes from the connection and replaces whatever the decoded message held, so a
    // relay names its real sender.
    m.slot = slot;
    uint8_t out[MESSAGE_MAX_BYTES];
    sendset(TO_CONNECTED_OTHERS, slot, out, int(encode(m, out)), SEND_RELIABLE);
}

void position(int slot, const VectorMessage& m)
{
    PlayerState& p = players[slot];
    if (!p.alive || !finite3(m.v))
        return;
    // Horizontal axes only: with the server at x 100, a claim of 102 is taken and 102.5 is not. A
    // claim that is taken replaces all three coordinates, height included.
    if (fabsf(m.v[0] - p.pos[0]) <= POSITION_TOLERANCE && fabsf(m.v[1] - p.pos[1]) <= POSITION_TOLERANCE) {
        memcpy(p.pos, m.v, sizeof m.v);
        return;
    }
    // The server's own position goes to the sender too, unlike in the regular once-a-second
    // update, so that it learns its claim was not taken.
    sendposition(slot, TO_JOINED);
}

void orientation(int slot, VectorMessage m)
{
    PlayerState& p = players[slot];
    if (!p.alive || !finite3(m.v))
        return;
    playersetlook(slot, m.v);
    m.slot = slot;
    uint8_t out[MESSAGE_MAX_BYTES];
    int n = int(encodeorientation(m, out));
    uint32_t near = 0;
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const PlayerState& o = players[i];
        if (i == slot || !o.connected || o.team < 0)
            continue;
        float dx = o.eye[0] - p.eye[0], dy = o.eye[1] - p.eye[1];
        // Squares are compared, so no root is needed: 90 voxels apart on both axes gives 16200 and
        // is relayed, 91 on both gives 16562 and is not.
        if (dx * dx + dy * dy <= ORIENTATION_RELAY_RANGE2)
            near |= 1u << i;
    }
    sendto(near, out, n, SEND_UNSEQUENCED);
}

void movekeys(int slot, const MoveKeysMessage& m)
{
    PlayerState& p = players[slot];
    if (!p.alive)
        return;
    p.moveforward = m.forward;
    p.moveback = m.back;
    p.moveleft = m.left;
    p.moveright = m.right;
    relay(slot, m, encodemovekeysrelay);
}

void actionkeys(int slot, const ActionKeysMessage& m)
{
    PlayerState& p = players[slot];
    if (!p.alive)
        return;
    p.usetool = m.usetool;
    p.jump = m.jump;
    p.walk = m.walk;
    playersetcrouch(slot, m.crouch);
    // The server does not count rounds: an emptied clip makes the next base visit restock.
    if (p.usetool && p.tool == TOOL_GUN)
        p.clipammo = 0;
    relay(slot, m, encodeactionkeysrelay);
}

// Team-mates are judged by whole seconds: with ownsidedig at 40, a team-mate's hit counts up to
// second 41 and is ignored from 42 on.
void hit(int slot, const HitMessage& m)
{
    const PlayerState& s = players[slot];
    const PlayerState& t = players[m.target];
    if (!s.alive || !t.alive || !t.connected)
        return;
    // A team-mate can be hurt only right after it removed voxels on its own half.
    if (s.team == t.team && serversecond() > t.ownsidedig + 1)
        return;
    float point[3] = {t.eye[0], t.eye[1], t.eye[2] + 1.0f};
    if (!playeraimfilter(slot, point) || m.part < HIT_TORSO || m.part > HIT_LIMB)
        return;
    // The weapon is the one in the shooter's record; the message supplies the target and the body
    // part.
    damageplayer(m.target, slot, weapondamage(s.weapon, m.part));
}

// The fuse test is a negated range because a NaN fails both comparisons and is thereby refused as
// well.
void grenade(int slot, const GrenadeMessage& m)
{
    // A fuse an honest client never sends (not finite, negative, too long)
    // would hold a grenade slot for ever.
    if (!(m.fuse >= 0.0f && m.fuse <= GRENADE_FUSE))
        return;
    PlayerState& p = players[slot];
    // Checked before the grenade is spent and relayed: grenadeadd ignores a throw when the array
    // is full, and the clients would then show a grenade that the server does not have.
    if (p.grenades < 1 || server.grenadecount >= MAX_GRENADES)
        return;
    p.grenades--;
    relay(slot, m, encodegrenade);
    grenadeadd(slot, m.fuse);
}

void tool(int slot, const ToolMessage& m)
{
    PlayerState& p = players[slot];
    if (!p.alive || m.tool >= TOOL_COUNT)
        return;
    p.tool = m.tool;
    playersetheldmodel(slot, m.tool);
    relay(slot, m, encodetoolrelay);
}

void blockcolor(int slot, const BlockColorMessage& m)
{
    PlayerState& p = players[slot];
    if (!p.alive)
        return;
    p.buildcolor = m.color;
    relay(slot, m, encodeblockcolorrelay);
}

void join(int slot, JoinMessage& m)
{
    if (m.weapon >= WEAPON_COUNT)
        return;
    // Only this exact name gets the slot appended, so in slot 3 it becomes Ravav3 and several
    // players using it can be told apart.
    if (strcmp(m.name, "Ravav") == 0)
        snprintf(m.name, sizeof m.name, "Ravav%d", slot);
    playerinit(slot, TOOL_GUN, m.weapon, m.team, 0, SPAWN_BLOCK_COLOR, m.name);
    spawnannounce(slot, 1);
}

void setupchange(int slot, const SetupChangeMessage& m)
{
    PlayerState& p = players[slot];
    // Only the weapons of the table and teams Blue and Green exist.
    if (m.value >= (m.weaponchange ? WEAPON_COUNT : 2))
        return;
    // A change of weapon or team costs full health, with no attacker. It is dealt while the record
    // still holds the old weapon and team, and after the range check, so a refused value costs
    // nothing.
    damageplayer(slot, NO_ATTACKER, FULL_HEALTH);
    if (m.weaponchange) {
        p.weapon = m.value;
        uint8_t out[MESSAGE_MAX_BYTES];
        sendset(TO_ALL, -1, out, int(encodeweaponchange(WeaponChangeMessage{slot, m.value}, out)), SEND_RELIABLE);
    } else {
        p.team = m.value;
        playersetteammodels(slot, m.value);
    }
}

// Every message the server takes, decoded into its record; a packet its
// decoder refuses is ignored.
union Received {
    VectorMessage vector;
    MoveKeysMessage movekeys;
    ActionKeysMessage actionkeys;
    HitMessage hit;
    GrenadeMessage grenade;
    ToolMessage tool;
    BlockColorMessage blockcolor;
    JoinMessage join;
    SetupChangeMessage setupchange;
    BlockActionMessage blockaction;
    ChatMessage chat;
};

} // namespace

void handlemessage(int slot, const unsigned char* data, int length)
{
    // The length must be at least 1 before the id can be read, and the slot must be in range
    // before its record is looked at.
    if (length < 1 || slot < 0 || slot >= MAX_PLAYERS || !players[slot].connected)
        return;
    const size_t n = size_t(length);
    // Holds nothing until a decoder succeeds, so each case may read only the member it has just
    // decoded.
    Received m;
    switch (messageid(data, n)) {
    case MSG_POSITION:
        if (decodeclientposition(data, n, &m.vector))
            position(slot, m.vector);
        break;
    case MSG_ORIENTATION:
        if (decodeclientorientation(data, n, &m.vector))
            orientation(slot, m.vector);
        break;
    case MSG_MOVEKEYS:
        if (decodemovekeys(data, n, &m.movekeys))
            movekeys(slot, m.movekeys);
        break;
    case MSG_ACTIONKEYS:
        if (decodeactionkeys(data, n, &m.actionkeys))
            actionkeys(slot, m.actionkeys);
        break;
    case MSG_HIT:
        if (decodehit(data, n, &m.hit))
            hit(slot, m.hit);
        break;
    case MSG_GRENADE:
        if (decodeclientgrenade(data, n, &m.grenade))
            grenade(slot, m.grenade);
        break;
    case MSG_TOOL:
        if (decodetool(data, n, &m.tool))
            tool(slot, m.tool);
        break;
    case MSG_BLOCKCOLOR:
        if (decodeblockcolor(data, n, &m.blockcolor))
            blockcolor(slot, m.blockcolor);
        break;
    // The team is -1 from acceptance until the join, so this id is read first as a join and later
    // as a change of weapon or team.
    case MSG_PLAYERSETUP:
        // The sender's state tells a join from a change.
        if (players[slot].team < 0) {
            if (decodejoin(data, n, &m.join))
                join(slot, m.join);
        } else if (decodesetupchange(data, n, &m.setupchange)) {
            setupchange(slot, m.setupchange);
        }
        break;
    case MSG_BLOCKACTION:
        if (decodeblockaction(data, n, &m.blockaction))
            blockaction(slot, m.blockaction);
        break;
    case MSG_CHAT:
        if (decodechat(data, n, &m.chat))
            chatmessage(slot, m.chat);
        break;
    default:
        break; // ids the server does not take from clients
    }
}
