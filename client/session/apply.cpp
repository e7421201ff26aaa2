// What the client does with each message the server sends during play. Every
// packet is checked whole first: its exact length, its slots and its values
// must be ones the server can send, or it is dropped and changes nothing.
#include "client/session/apply.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "client/hud/combat.h"
#include "client/hud/hudchat.h"
#include "client/hud/hudmap.h"
#include "client/play/buildsinflight.h"
#include "client/play/locallife.h"
#include "client/play/localplayer.h"
#include "client/session/clientstate.h"
#include "client/session/init.h"
#include "client/view/effects.h"
#include "client/view/particles.h"
#include "net/messages.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "simulation/grenade.h"
#include "simulation/modelslots.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "world/edit.h"
#include "world/voxelmap.h"

namespace {

constexpr int CHAT_KIND_SYSTEM = 4;
constexpr int REVEAL_SECONDS = 60;

// Generous bounds around the world: a player stands at most a few voxels
// above z = 0 and never leaves the map horizontally, so anything far outside
// is a damaged or hostile packet.
constexpr float POSITION_MARGIN = 64.0f;

bool plausibleposition(const float* v)
{
    for (int i = 0; i < 3; i++)
        if (!std::isfinite(v[i]))
            return false;
    float horizontal[2] = {v[0], v[1]};
    for (float h : horizontal)
        if (h < -POSITION_MARGIN || h > MAP_SIZE + POSITION_MARGIN)
            return false;
    return v[2] >= -POSITION_MARGIN && v[2] <= MAP_DEPTH + POSITION_MARGIN;
}

// A look direction is a unit vector; a little slack for rounding.
bool plausibledirection(const float* v)
{
    for (int i = 0; i < 3; i++)
        if (!std::isfinite(v[i]))
            return false;
    float length2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    return length2 >= 0.25f && length2 <= 4.0f;
}

void setobject(int index, int kind, float x, float y, float z)
{
    WorldObject& o = client.objects[index];
    o.kind = kind;
    o.place.pos = {x, y, z};
}

// The intel a player of team carries or captures is the other team's.
int enemyintel(int team)
{
    return team == 0 ? OBJECT_GREEN_INTEL : OBJECT_BLUE_INTEL;
}

void chatline(int kind, const char* format, const char* a, const char* b = "")
{
    char line[CHAT_LINE_BYTES];
    snprintf(line, sizeof line, format, a, b);
    addchatline(line, kind);
}

void position(const uint8_t* bytes, size_t length)
{
    VectorMessage m;
    if (!decodeposition(bytes, length, &m) || !plausibleposition(m.v))
        return;
    PlayerState& p = players[m.slot];
    memcpy(p.pos, m.v, sizeof m.v);
    memcpy(p.eye, m.v, sizeof m.v);
    // A recent step up still lifts the camera smoothly.
    float d = p.lastclimb - client.now;
    if (d > -0.25f)
        p.eye[2] += (d + 0.25f) * 4;
}

void orientation(const uint8_t* bytes, size_t length)
{
    VectorMessage m;
    if (!decodeorientation(bytes, length, &m) || !plausibledirection(m.v))
        return;
    playersetlook(m.slot, m.v);
}

void movekeys(const uint8_t* bytes, size_t length)
{
    MoveKeysMessage m;
    if (!decodemovekeysrelay(bytes, length, &m))
        return;
    PlayerState& p = players[m.slot];
    bool wasstill = !(p.moveforward | p.moveback | p.moveleft | p.moveright);
    p.moveforward = m.forward;
    p.moveback = m.back;
    p.moveleft = m.left;
    p.moveright = m.right;
    if (wasstill && (m.forward | m.back | m.left | m.right))
        p.nextfootstep = client.now + 0.256f;
}

void setcrouchmodels(PlayerState& p, int crouch)
{
    bool green = p.team == 1;
    int torso = crouch ? (green ? MODEL_PLAYERTORSOC_G : MODEL_PLAYERTORSOC_B)
                       : (green ? MODEL_PLAYERTORSO_G : MODEL_PLAYERTORSO_B);
    int leg = crouch ? (green ? MODEL_PLAYERLEGC_G : MODEL_PLAYERLEGC_B)
                     : (green ? MODEL_PLAYERLEG_G : MODEL_PLAYERLEG_B);
    p.parts[PART_TORSO].model = torso;
    p.parts[PART_LEG_LEFT].model = leg;
    p.parts[PART_LEG_RIGHT].model = leg;
}

void actionkeys(const uint8_t* bytes, size_t length)
{
    ActionKeysMessage m;
    if (!decodeactionkeysrelay(bytes, length, &m))
        return;
    PlayerState& p = players[m.slot];
    p.usetool = m.usetool;
    p.jump = m.jump;
    int crouch = m.crouch ? 1 : 0;
    if (crouch != p.crouch) {
        playersetcrouch(m.slot, crouch);
        setcrouchmodels(p, crouch);
    }
    p.walk = m.walk;
}

void health(const uint8_t* bytes, size_t length)
{
    HealthMessage m;
    PlayerState* me = localstate();
    if (!decodehealth(bytes, length, &m) || m.health > FULL_HEALTH || !me)
        return;
    me->health = m.health;
    if (m.fromplayer) {
        playsound2d("wav/hitplayer.wav", -500);
        notedamage();
    }
}

void grenade(const uint8_t* bytes, size_t length)
{
    GrenadeMessage m;
    if (!decodegrenade(bytes, length, &m) || !(m.fuse >= 0.0f && m.fuse <= GRENADE_FUSE))
        return;
    spawngrenade(m.slot, client.now + m.fuse);
}

void tool(const uint8_t* bytes, size_t length)
{
    ToolMessage m;
    if (!decodetoolrelay(bytes, length, &m) || m.tool >= TOOL_COUNT)
        return;
    PlayerState& p = players[m.slot];
    p.tool = m.tool;
    playersetheldmodel(m.slot, m.tool);
    p.toolbusyuntil = 0;
}

void blockcolor(const uint8_t* bytes, size_t length)
{
    BlockColorMessage m;
    if (!decodeblockcolorrelay(bytes, length, &m))
        return;
    players[m.slot].buildcolor = m.color & 0xFFFFFF;
}

void weaponchange(const uint8_t* bytes, size_t length)
{
    WeaponChangeMessage m;
    if (!decodeweaponchange(bytes, length, &m) || m.weapon >= WEAPON_COUNT)
        return;
    applyweaponchange(m);
    noteweaponchange(m.slot);
}

void intelpickup(const ObjectiveMessage& m)
{
    PlayerState& p = players[m.slot];
    if (islocal(m.slot))
        playsound2d("wav/pickup.wav", -700);
    chatline(CHAT_KIND_SYSTEM, p.team == 0 ? "%s has Green Intel!" : "%s has Blue Intel!", p.name);
    p.hasintel = 1;
    client.objects[enemyintel(p.team)].kind = KIND_CARRIED_INTEL;
    buildmapimage();
}

void inteldrop(const ObjectiveMessage& m)
{
    const PlayerState& p = players[m.slot];
    chatline(CHAT_KIND_SYSTEM, p.team == 0 ? "%s has dropped Green Intel!" : "%s has dropped Blue Intel!", p.name);
    setobject(enemyintel(p.team), KIND_FIXED, float(m.x) + 0.5f, float(m.y) + 0.5f, float(m.z));
    buildmapimage();
}

// An object placed on top of the column (x, y).
void setonground(int index, int x, int y)
{
    setobject(index, KIND_FIXED, float(x) + 0.5f, float(y) + 0.5f, float(maptopz(x, y)));
}

void intelcapture(const ObjectiveMessage& m)
{
    PlayerState& p = players[m.slot];
    playsound2d("wav/pickup.wav", -700);
    chatline(CHAT_KIND_SYSTEM, p.team == 0 ? "%s has captured Green Intel!" : "%s has captured Blue Intel!", p.name);
    p.score += 10;
    if (m.win) {
        // The next round starts from nothing: the winning capture is never counted.
        client.scores[0] = client.scores[1] = 0;
        addchatline(p.team == 0 ? "BLUE TEAM WINS" : "GREEN TEAM WINS", CHAT_KIND_SYSTEM);
        setonground(OBJECT_BLUE_INTEL, m.blueintel[0], m.blueintel[1]);
        setonground(OBJECT_GREEN_INTEL, m.greenintel[0], m.greenintel[1]);
        setonground(OBJECT_BLUE_BASE, m.bluebase[0], m.bluebase[1]);
        setonground(OBJECT_GREEN_BASE, m.greenbase[0], m.greenbase[1]);
    } else {
        p.hasintel = 0;
        if (localstate() && p.team == localstate()->team)
            client.revealuntil = wallseconds() + REVEAL_SECONDS;
        client.scores[p.team & 1] += 1;
        setonground(enemyintel(p.team), m.x, m.y);
    }
    buildmapimage();
}

void objective(const uint8_t* bytes, size_t length)
{
    ObjectiveMessage m;
    // A dropped intel lies on a column of the map, never below it.
    if (!decodeobjective(bytes, length, &m) || (m.code == OBJ_DROP && m.z >= MAP_DEPTH))
        return;
    switch (m.code) {
    case OBJ_HEIGHT:
        client.objects[m.object].place.pos.z = float(m.z);
        break;
    case OBJ_PICKUP:
        intelpickup(m);
        break;
    case OBJ_DROP:
        inteldrop(m);
        break;
    case OBJ_CAPTURE:
        intelcapture(m);
        break;
    case OBJ_RESTOCK:
        if (client.localplayer >= 0)
            playerrestock(client.localplayer);
        playsound2d("wav/switch.wav", -300);
        break;
    }
}

// The default name takes the slot number so that players can be told apart;
// the record shows it as the server does.
void namelocal(int slot)
{
    if (strcmp(client.name, DEFAULT_PLAYER_NAME) == 0)
        snprintf(client.name, sizeof client.name, "%s%d", DEFAULT_PLAYER_NAME, slot);
    snprintf(players[slot].name, sizeof players[slot].name, "%s", client.name);
}

void spawn(const uint8_t* bytes, size_t length)
{
    SpawnMessage m;
    if (!decodespawn(bytes, length, &m) || m.weapon >= WEAPON_COUNT)
        return;
    int team = m.x >= MAP_SIZE / 2 ? 1 : 0;
    PlayerState& p = players[m.slot];
    if (islocal(m.slot) && client.joining) {
        playerinit(m.slot, TOOL_GUN, m.weapon, team, 0, SPAWN_BLOCK_COLOR, client.name);
        client.joining = 0;
        namelocal(m.slot);
    } else if (!p.connected) {
        playerinit(m.slot, TOOL_GUN, m.weapon, team, 0, SPAWN_BLOCK_COLOR, m.name);
    } else if (p.team != team) {
        playersetteammodels(m.slot, team);
        noteteamchange(m.slot);
    }
    if (islocal(m.slot)) {
        notelocalspawn();
        playsound2d("wav/switch.wav", -300);
        resettools();
    }
    playerspawn(m.slot, m.x, m.y);
}

void blockaction(const uint8_t* bytes, size_t length)
{
    BlockActionMessage m;
    if (!decodeblockactionrelay(bytes, length, &m))
        return;
    // A crater may sit one layer above the map (z = -1), as the server cut it.
    int lowest = m.action == BLOCK_REMOVE_BOX3 ? -1 : 0;
    if (m.z < lowest || m.z >= MAP_DEPTH)
        return;
    switch (m.action) {
    case BLOCK_BUILD: {
        int colour = players[m.builder].buildcolor;
        if (islocal(m.builder))
            colour = echoedbuildcolour(m.x, m.y, m.z, colour);
        mapbuild(m.x, m.y, m.z, uint32_t(colour) & 0xFFFFFF);
        float at[3] = {float(m.x) + 0.5f, float(m.y) + 0.5f, float(m.z) + 0.5f};
        playsound3d("wav/build.wav", -700, at);
        break;
    }
    case BLOCK_REMOVE_ONE:
        mapremoveone(m.x, m.y, m.z);
        break;
    case BLOCK_REMOVE_COLUMN3: {
        const uint32_t* slot = mapcolorslot(m.x, m.y, m.z);
        if (!slot)
            return;
        uint32_t color = *slot & 0xFFFFFF;
        mapremovecolumn3(m.x, m.y, m.z);
        Vec3 centre = {float(m.x) + 0.5f, float(m.y) + 0.5f, float(m.z) + 0.5f};
        spawnparticles(centre, 0.25f, color, 6);
        float at[3] = {centre.x, centre.y, centre.z};
        playsound3d("wav/hitground.wav", 0, at);
        break;
    }
    case BLOCK_REMOVE_BOX3:
        mapremovebox3(m.x, m.y, m.z);
        break;
    }
}

void playerleft(const uint8_t* bytes, size_t length)
{
    // During play any id-12 message of two bytes is a departure, bit 4 set or
    // not: the decoder reads a copy with it set, made once the length is right.
    uint8_t departure[2];
    if (length != sizeof departure)
        return;
    departure[0] = uint8_t(bytes[0] | 16);
    departure[1] = bytes[1];
    PlayerLeftMessage m;
    if (decodeplayerleft(departure, sizeof departure, &m))
        players[m.slot].connected = 0;
}

void kill(const uint8_t* bytes, size_t length)
{
    KillMessage m;
    if (!decodekill(bytes, length, &m))
        return;
    int v = m.victim, k = m.killer;
    PlayerState& victim = players[v];
    int cause = notekill(v, k);
    if (k < 0) {
        if (islocal(v) && victim.alive)
            killlocalplayer(v, cause);
        else
            victim.alive = 0;
        return;
    }
    PlayerState& killer = players[k];
    if (victim.team != killer.team)
        killer.score += 1;
    else if (v != k)
        chatline(CHAT_KIND_SYSTEM, "%s teamkilled %s", killer.name, victim.name);
    if (islocal(v)) {
        if (victim.alive)
            killlocalplayer(k, cause);
        playsound2d("wav/hitplayer.wav", 0);
        return;
    }
    if (islocal(k))
        chatline(CHAT_KIND_SYSTEM, "You've killed %s", victim.name);
    victim.alive = 0;
}

void chat(const uint8_t* bytes, size_t length)
{
    ChatMessage m;
    if (!decodeserverchat(bytes, length, &m))
        return;
    if (m.mode == CHAT_SERVER) {
        addchatline(m.text, CHAT_KIND_SYSTEM);
        return;
    }
    const PlayerState& p = players[m.slot];
    if (p.team != 0 && p.team != 1)
        return; // a sender without a team has no colour to be shown in
    // The sender's name and the text, the whole line cut to the chat limit.
    std::string line = std::string(p.name) + ":" + m.text;
    line.resize(std::min(line.size(), size_t(CHAT_MAX_CHARS)));
    addchatline(line.c_str(), m.mode == CHAT_ALL ? p.team : p.team + 2);
}

} // namespace

void applyweaponchange(const WeaponChangeMessage& m)
{
    if (m.weapon >= WEAPON_COUNT)
        return;
    players[m.slot].weapon = m.weapon;
    playersetheldmodel(m.slot, players[m.slot].tool);
}

void applyservermessage(const uint8_t* bytes, size_t length)
{
    // Each decoder refuses a message of the wrong length or with a text that
    // does not end with it.
    if (!bytes || length == 0)
        return;
    switch (bytes[0] & 15) {
    case MSG_POSITION: position(bytes, length); break;
    case MSG_ORIENTATION: orientation(bytes, length); break;
    case MSG_MOVEKEYS: movekeys(bytes, length); break;
    case MSG_ACTIONKEYS: actionkeys(bytes, length); break;
    case MSG_HEALTH: health(bytes, length); break;
    case MSG_GRENADE: grenade(bytes, length); break;
    case MSG_TOOL: tool(bytes, length); break;
    case MSG_BLOCKCOLOR: blockcolor(bytes, length); break;
    case MSG_PLAYERSETUP: weaponchange(bytes, length); break;
    case MSG_OBJECTIVE: objective(bytes, length); break;
    case MSG_SPAWN: spawn(bytes, length); break;
    case MSG_BLOCKACTION: blockaction(bytes, length); break;
    case MSG_PLAYERLEFT: playerleft(bytes, length); break;
    case MSG_KILL: kill(bytes, length); break;
    case MSG_CHAT: chat(bytes, length); break;
    default: break; // map rows belong to the download
    }
}
