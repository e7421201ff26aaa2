// The bot's hands: team and weapon choice, walking to the intel or home,
// turning to and shooting at enemies it can see, digging through what blocks
// its way, building now and then, grenades at groups, reloading.
#include "client/bot/brain.h"

#include <cmath>
#include <initializer_list>

#include "client/bot/sight.h"
#include "client/bot/throwing.h"
#include "client/play/keys.h"
#include "client/play/localplayer.h"
#include "client/session/clientstate.h"
#include "simulation/grenade.h"
#include "simulation/weapons.h"

namespace {

constexpr float PI = 3.14159265f;
constexpr float SIGHT_RANGE = 128;   // voxels, as far as players are followed
constexpr float LOOK_INTERVAL = 0.1f; // seconds between line-of-sight casts
constexpr float MOUSE_COUNT = 0.004f; // radians per count, sight down
constexpr float AIM_COUNT = 0.002f;   // with the sight up
constexpr float THROW_LOOK = 0.25f;   // seconds between looks for a group to throw at
constexpr float THROW_PAUSE = 5;      // seconds from a throw to the next look
constexpr float THROW_AIM = 0.03f;    // radians off the plan at which the pin comes out
// The plan is kept for this long before the throw, so that the view settles
// on it and the server has the final look direction.
constexpr float THROW_SETTLE = 0.3f;
constexpr float CLOSE_IN = 40;        // voxels: farther targets are walked at
constexpr float GROUP_CLOSE_IN = 28;  // with a grenade for a group, within its throw
// The longest a throw takes: the tool change, the aim and the pin's fuse.
constexpr float THROW_TASK = GRENADE_FUSE + 3;

// Per skill: seconds from sighting to the first shot, the aim error's size
// (radians), the fastest turn (radians a second) and the seconds between builds.
constexpr float REACTION[3] = {0.7f, 0.45f, 0.25f};
constexpr float AIM_ERROR[3] = {0.12f, 0.06f, 0.025f};
constexpr float TURN_RATE[3] = {4, 6, 9};
constexpr float BUILD_EVERY[3] = {30, 20, 12};

float randomunit(BotMind& m) // 0..1
{
    m.rng = m.rng * 1664525u + 1013904223u;
    return float(m.rng >> 8) / 16777216.0f;
}

float randomspread(BotMind& m) // -1..1
{
    return randomunit(m) * 2 - 1;
}

float wrapangle(float a)
{
    while (a > PI)
        a -= 2 * PI;
    while (a < -PI)
        a += 2 * PI;
    return a;
}

void hold(int key, int down)
{
    KeyLatch[key] = down ? 1 : 0;
    KeyDown[key] = uint8_t(down ? 1 : 0);
}

// Pressed and let go within the frame: the key step sees one press.
void tap(int key)
{
    KeyLatch[key] = 2;
}

void button(int b, int down)
{
    int was = mousebuttons >> b & 1;
    if (down) {
        mousebuttons |= 1 << b;
        MouseLatch[b] = was ? 1 : 3;
    } else {
        mousebuttons &= ~(1 << b);
        MouseLatch[b] = 0;
    }
}

void handsoff()
{
    for (int key : {KEY_W, KEY_A, KEY_S, KEY_D, KEY_LCTRL, KEY_LSHIFT, KEY_SPACE})
        hold(key, 0);
    button(MOUSE_LEFT, 0);
    button(MOUSE_RIGHT, 0);
    mousedx = mousedy = mousewheel = 0;
}

float headingof(const PlayerState& p)
{
    return std::atan2(p.forward[1], p.forward[0]);
}

// Positive looking down.
float pitchof(const PlayerState& p)
{
    return std::asin(p.forward[2] < -1 ? -1 : p.forward[2] > 1 ? 1 : p.forward[2]);
}

// Turns the view towards heading (radians, atan2 of y and x) and pitch
// (radians, positive looking down) no faster than the bot's hand.
void lookat(const BotMind& m, const PlayerState& p, float heading, float pitch)
{
    float most = TURN_RATE[m.skill] * client.dt;
    float yaw = wrapangle(heading - headingof(p)), tilt = pitch - pitchof(p);
    yaw = yaw > most ? most : yaw < -most ? -most : yaw;
    tilt = tilt > most ? most : tilt < -most ? -most : tilt;
    float count = client.aiming ? AIM_COUNT : MOUSE_COUNT;
    mousedx = int(std::lround(yaw / count));
    mousedy = int(std::lround((client.inverty ? -tilt : tilt) / count));
}

void choosetoolkey(const PlayerState& p, int tool)
{
    if (client.tool != tool && toolusable(p, tool))
        tap(KEY_1 + tool);
}

// Team with fewer joined players; a tie goes by the bot's number, so bots
// starting together split evenly.
int pickteam(const BotMind& m)
{
    int count[2] = {0, 0};
    for (int i = 0; i < MAX_PLAYERS; i++)
        if (i != client.localplayer && players[i].connected && (players[i].team == 0 || players[i].team == 1))
            count[players[i].team]++;
    if (count[0] != count[1])
        return count[0] < count[1] ? 0 : 1;
    return (m.number + 1) % 2;
}

// Bots started together take their turns choosing (mayjoin), so that each
// sees the choices made before it.
void join(BotMind& m)
{
    if (client.teammenu) {
        if (m.mayjoin)
            tap(pickteam(m) == 0 ? KEY_1 : KEY_2);
    } else if (client.weaponmenu) {
        tap(randomunit(m) < 0.5f ? KEY_1 : KEY_2);
    }
}

// The nearest enemy in sight within range, -1 for none.
int findtarget(const PlayerState& me)
{
    int best = -1;
    float bestd = SIGHT_RANGE * SIGHT_RANGE;
    for (int i = 0; i < MAX_PLAYERS; i++) {
        if (!isenemy(me, i))
            continue;
        float d = distance2(me.eye, players[i].eye);
        if (d < bestd && cansee(me.eye, players[i].eye)) {
            best = i;
            bestd = d;
        }
    }
    return best;
}

// Home for supplies: out of rounds, or (below skill 2) badly hurt.
int needsrestock(const BotMind& m, const PlayerState& p)
{
    return (p.clipammo == 0 && p.reserveammo == 0) || (m.skill < 2 && p.health < 40);
}

const float* objectpos(int index)
{
    return &client.objects[index].place.pos.x;
}

// Where the bot is heading: the enemy intel, or home with it or for supplies.
const float* goal(const BotMind& m, const PlayerState& p)
{
    int team = p.team == 1 ? 1 : 0;
    int enemyintel = team == 0 ? OBJECT_GREEN_INTEL : OBJECT_BLUE_INTEL;
    int ownbase = team == 0 ? OBJECT_BLUE_BASE : OBJECT_GREEN_BASE;
    if (p.hasintel || needsrestock(m, p) || client.objects[enemyintel].kind == KIND_CARRIED_INTEL)
        return objectpos(ownbase);
    return objectpos(enemyintel);
}

void reload(const PlayerState& p, int fighting)
{
    int clip = weaponvalue(p.weapon, WEAPON_CLIP);
    if (client.tool == TOOL_GUN && client.reloaddoneat == 0 && p.reserveammo > 0 &&
        (p.clipammo == 0 || (!fighting && p.clipammo < clip / 2)))
        tap(KEY_R);
}

void starttask(BotMind& m, int task, float seconds)
{
    m.swing = -1;
    m.pinning = 0;
    m.task = task;
    m.taskuntil = client.now + seconds;
    m.taskstep = client.now;
}

// Walks towards the point: faces it, runs, jumps onto ledges, digs when
// stuck, and leaves water it has waded in for long.
void walkto(BotMind& m, const PlayerState& p, const float* to, int turn)
{
    float heading = std::atan2(to[1] - p.eye[1], to[0] - p.eye[0]);
    if (p.wading) {
        if (m.wetsince == 0)
            m.wetsince = client.now;
    } else {
        m.wetsince = 0;
    }
    if (m.wetsince != 0 && client.now - m.wetsince > 4 && m.wanderuntil < client.now) {
        m.wanderheading = heading + randomspread(m) * 1.5f;
        m.wanderuntil = client.now + 3;
        m.wetsince = client.now;
    }
    if (m.wanderuntil > client.now)
        heading = m.wanderheading;
    if (turn)
        lookat(m, p, heading, 0);
    int facing = std::fabs(wrapangle(heading - headingof(p))) < 0.8f;
    hold(KEY_W, facing || !turn);

    if (client.now >= m.checkat) {
        float dx = p.pos[0] - m.checkpos[0], dy = p.pos[1] - m.checkpos[1];
        m.stuck = dx * dx + dy * dy < 0.5f ? m.stuck + 1 : 0;
        m.checkpos[0] = p.pos[0];
        m.checkpos[1] = p.pos[1];
        m.checkat = client.now + 0.6f;
        if (m.stuck == 1)
            tap(KEY_SPACE);
        else if (m.stuck >= 2 && m.task == TASK_NONE) {
            starttask(m, TASK_DIG, 3.5f);
            m.stuck = 0;
        }
    }
}

// Digging: the spade at what is ahead, at eye height, then lower.
void dig(BotMind& m, const PlayerState& p)
{
    choosetoolkey(p, TOOL_SPADE);
    // Each swing a little to one side or the other, so that a body wider
    // than the hole dug so far widens it.
    int swing = int((client.now - m.taskstep) / 1.0f);
    if (swing != m.swing) {
        m.swing = swing;
        m.digheading = headingof(p) + randomspread(m) * 0.35f;
    }
    lookat(m, p, m.digheading, swing % 2 ? 0.5f : 0.0f);
    hold(KEY_W, 1);
    button(MOUSE_LEFT, client.tool == TOOL_SPADE);
    if (client.tool == TOOL_SPADE && p.toolbusyuntil != 0 && client.now > p.toolbusyuntil)
        m.digs++;
}

// Building: one block on the ground ahead.
void build(BotMind& m, const PlayerState& p)
{
    choosetoolkey(p, TOOL_BLOCK);
    lookat(m, p, headingof(p), 0.9f);
    int ready = client.tool == TOOL_BLOCK && client.now >= client.toolreadyat && p.forward[2] > 0.7f;
    button(MOUSE_LEFT, ready);
    if (ready) {
        m.builds++;
        m.task = TASK_NONE;
    }
}

// A grenade at a group: the grenade in hand, standing still with the view on
// the plan, the pin pulled once on aim, the plan renewed while the fuse burns
// (the group moves), and the throw when the fuse left is the plan's.
void throwgrenade(BotMind& m, const PlayerState& p)
{
    hold(KEY_W, 0);
    button(MOUSE_RIGHT, 0);
    choosetoolkey(p, TOOL_GRENADE);
    // The fuse a throw now would carry: the release reaches the tool in the
    // next frame.
    float left = p.toolbusyuntil != 0 ? p.toolbusyuntil - client.now - client.dt : GRENADE_FUSE;
    if (m.target >= 0 && client.now >= m.planat + LOOK_INTERVAL && left > m.plan.fuse + THROW_SETTLE) {
        m.planat = client.now;
        ThrowPlan fresh;
        if (planthrow(p, m.target, &fresh))
            m.plan = fresh;
    }
    lookat(m, p, m.plan.heading, m.plan.pitch);
    if (client.tool != TOOL_GRENADE || client.now < client.toolreadyat) {
        button(MOUSE_LEFT, 0);
        return;
    }
    if (p.toolbusyuntil == 0) {
        // The pin comes out in the frame after the press: the button stays down.
        m.pinning = m.pinning || (std::fabs(wrapangle(m.plan.heading - headingof(p))) < THROW_AIM &&
                                  std::fabs(m.plan.pitch - pitchof(p)) < THROW_AIM);
        button(MOUSE_LEFT, m.pinning);
        return;
    }
    if (left > m.plan.fuse) {
        button(MOUSE_LEFT, 1);
        return;
    }
    button(MOUSE_LEFT, 0);
    m.throws++;
    m.pinning = 0;
    m.task = TASK_NONE;
    m.nextthrow = client.now + THROW_PAUSE;
}

// Turns to the target with this sighting's error and fires once the
// reaction time is over and the aim is close.
void fight(BotMind& m, const PlayerState& p)
{
    int ready = client.now - m.seenat > REACTION[m.skill];
    if (ready && p.grenades > 0 && client.now >= m.nextthrow) {
        m.nextthrow = client.now + THROW_LOOK;
        if (planthrow(p, m.target, &m.plan)) {
            m.planat = client.now;
            starttask(m, TASK_GRENADE, THROW_TASK);
            throwgrenade(m, p);
            return;
        }
    }
    const PlayerState& q = players[m.target];
    float aimpoint[3] = {q.eye[0], q.eye[1], q.eye[2] + 0.6f};
    float dx = aimpoint[0] - p.eye[0], dy = aimpoint[1] - p.eye[1], dz = aimpoint[2] - p.eye[2];
    float flat = std::sqrt(dx * dx + dy * dy);
    float heading = std::atan2(dy, dx) + m.aimerror[0];
    float pitch = std::atan2(dz, flat) + m.aimerror[1];
    lookat(m, p, heading, pitch);
    // The error shrinks as the bot settles on the target.
    float settle = 1 - client.dt * 1.5f;
    m.aimerror[0] *= settle;
    m.aimerror[1] *= settle;

    choosetoolkey(p, TOOL_GUN);
    reload(p, 1);
    int ontarget = std::fabs(wrapangle(heading - headingof(p))) < 0.05f + 1.0f / (flat + 1);
    if (m.skill > 0 && client.tool == TOOL_GUN && !client.aiming && flat > 15 && ready)
        button(MOUSE_RIGHT, 1);
    else
        button(MOUSE_RIGHT, 0);
    int firing = client.tool == TOOL_GUN && ready && ontarget && p.clipammo > 0;
    button(MOUSE_LEFT, firing);

    // Side steps, and closing in on far targets.
    if (client.now > m.strafeuntil) {
        m.strafe = int(randomunit(m) * 3) - 1;
        m.strafeuntil = client.now + 0.5f + randomunit(m);
    }
    hold(KEY_A, m.strafe < 0);
    hold(KEY_D, m.strafe > 0);
    hold(KEY_W, flat > (m.grouped ? GROUP_CLOSE_IN : CLOSE_IN));
}

void sight(BotMind& m, const PlayerState& p)
{
    if (client.now < m.looknext)
        return;
    m.looknext = client.now + LOOK_INTERVAL;
    int seen = findtarget(p);
    if (seen != m.target) {
        m.target = seen;
        m.seenat = client.now;
        m.aimerror[0] = randomspread(m) * AIM_ERROR[m.skill] * 3;
        m.aimerror[1] = randomspread(m) * AIM_ERROR[m.skill] * 2;
    }
    m.grouped = p.grenades > 0 && groupsize(p, m.target) >= 2;
}

void play(BotMind& m, const PlayerState& p)
{
    if (p.clipammo < m.lastclip && client.tool == TOOL_GUN)
        m.shots += m.lastclip - p.clipammo;
    m.lastclip = p.clipammo;
    mousedx = mousedy = mousewheel = 0;
    hold(KEY_A, 0);
    hold(KEY_D, 0);
    hold(KEY_S, 0);
    sight(m, p);
    if (m.task != TASK_NONE && client.now > m.taskuntil)
        m.task = TASK_NONE;
    if (m.target >= 0 && !isenemy(p, m.target))
        m.target = -1;

    // At skill 2 the intel comes first: only close enemies are worth a stop.
    int fighting = m.target >= 0 && m.task != TASK_DIG;
    if (fighting && m.skill == 2 && distance2(p.eye, players[m.target].eye) > (p.hasintel ? 400 : 900))
        fighting = 0;

    // A grenade whose pin is out is thrown even when the group went out of sight.
    if (m.task == TASK_GRENADE && (m.target >= 0 || (client.tool == TOOL_GRENADE && p.toolbusyuntil != 0))) {
        throwgrenade(m, p);
        return;
    }
    if (m.task == TASK_GRENADE)
        m.task = TASK_NONE;
    if (fighting) {
        button(MOUSE_RIGHT, 0);
        fight(m, p);
        return;
    }
    button(MOUSE_RIGHT, client.aiming ? 1 : 0); // puts the sight down
    if (m.task == TASK_DIG) {
        walkto(m, p, goal(m, p), 0);
        dig(m, p);
        return;
    }
    if (m.task == TASK_BUILD) {
        build(m, p);
        return;
    }
    if (client.now > m.nextbuild && p.blocks > 0) {
        m.nextbuild = client.now + BUILD_EVERY[m.skill] * (0.5f + randomunit(m));
        starttask(m, TASK_BUILD, 2);
        return;
    }
    button(MOUSE_LEFT, 0);
    choosetoolkey(p, TOOL_GUN);
    reload(p, 0);
    walkto(m, p, goal(m, p), 1);
}

} // namespace

void botmindinit(BotMind& m, int number, int skill, uint32_t seed)
{
    m = BotMind{};
    m.number = number;
    m.skill = skill < 0 ? 0 : skill > 2 ? 2 : skill;
    m.rng = seed * 2654435761u + uint32_t(number) * 40503u + 1;
    m.target = -1;
    m.nextbuild = 5 + 10 * randomunit(m);
}

void botthink(BotMind& m)
{
    PlayerState* p = localstate();
    if (!p || m.passive) {
        handsoff();
        return;
    }
    if (client.joining) {
        handsoff();
        join(m);
        return;
    }
    if (!p->alive) {
        handsoff();
        m.task = TASK_NONE;
        m.target = -1;
        return;
    }
    play(m, *p);
}
