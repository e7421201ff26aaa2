// Other players' bodies: where their eight part models go this frame, and drawing them.
#include "client/view/placeplayer.h"

#include <cmath>

#include "client/session/clientstate.h"
#include "client/view/models.h"
#include "client/view/view.h"
#include "render/kv6.h"
#include "simulation/weapons.h"
#include "world/voxelmap.h"

namespace {

constexpr float DRAW_RANGE_SQUARED = 128 * 128;
constexpr int NEUTRAL_TINT = 0x7F7F7F;
// Light of a player whose eye is buried where no floor colour can be read.
constexpr int BURIED_LIGHT = 0x40;

void set(float out[3], float x, float y, float z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void scaled(float out[3], const float v[3], float k)
{
    set(out, v[0] * k, v[1] * k, v[2] * k);
}

// Copies the orientation and scale; position and model stay the part's own.
void copyaxes(PlayerPart& to, const PlayerPart& from)
{
    for (int a = 0; a < 3; a++) {
        to.xaxis[a] = from.xaxis[a];
        to.yaxis[a] = from.yaxis[a];
        to.zaxis[a] = from.zaxis[a];
    }
}

ModelInstance instance(const PlayerPart& part)
{
    ModelInstance m;
    m.pos = Vec3{part.pos[0], part.pos[1], part.pos[2]};
    m.xaxis = Vec3{part.xaxis[0], part.xaxis[1], part.xaxis[2]};
    m.yaxis = Vec3{part.yaxis[0], part.yaxis[1], part.yaxis[2]};
    m.zaxis = Vec3{part.zaxis[0], part.zaxis[1], part.zaxis[2]};
    // A part whose model number lies outside the table gets a null model, which drawpart skips.
    m.model = part.model >= 0 && part.model < MODEL_SLOT_COUNT ? models[part.model] : nullptr;
    return m;
}

void drawpart(const PlayerPart& part)
{
    ModelInstance m = instance(part);
    if (m.model)
        drawmodel(m, 1, nullptr);
}

// Shade of the floor under the eye.
int floorlight(const float eye[3])
{
    int x = int(eye[0]), y = int(eye[1]), z = int(eye[2]);
    if (unsigned(x) >= unsigned(MAP_SIZE) || unsigned(y) >= unsigned(MAP_SIZE))
        return BURIED_LIGHT;
    // An eye below the map starts the floor search in the lowest layer, keeping the lookup inside
    // the column.
    if (z > MAP_DEPTH - 1)
        z = MAP_DEPTH - 1;
    // The top byte of a map colour word is its shade; a missing word falls back to the buried
    // light.
    const uint32_t* word = mapcolorslot(x, y, mapfloorbelow(x, y, z));
    return word ? int(*word >> 24) : BURIED_LIGHT;
}

// The horizontal facing: perpendicular to right, towards the look direction.
void facing(const PlayerState& p, float g[2])
{
    // Both branches turn right by a quarter, in opposite senses, and the signs choose between
    // them. Right (1, 0) with forward y = -1 has differing signs and gives (0, -1), the look
    // direction.
    if (std::signbit(p.right[0]) != std::signbit(p.forward[1])) {
        g[0] = p.right[1];
        g[1] = -p.right[0];
    } else {
        g[0] = -p.right[1];
        g[1] = p.right[0];
    }
}

// d is minus the seconds until the tool is free, so it climbs to 0 during the action. The spade
// goes from 0 at d = -1 to -1 at the end; the pickaxe, block and gun come to rest at 0.
float toolswing(int tool, float d)
{
    switch (tool) {
    case TOOL_SPADE:
        return -d - 1;
    case TOOL_PICKAXE:
        return 3 * d;
    case TOOL_BLOCK:
        return d;
    case TOOL_GUN:
        return -0.5f * d;
    case TOOL_GRENADE:
        return (d + 3) * 0.5f;
    }
    return 0;
}

void swinglegs(PlayerState& p)
{
    // A player standing still keeps the leg axes copied from the torso.
    if (!(std::fabs(p.vel[0]) > 0.01f || std::fabs(p.vel[1]) > 0.01f))
        return;
    // a runs from -255.5 to 255.5 in 512 ms, and sign flips each time it starts over. The product
    // is thus continuous, 255.5 * -1 being followed by -255.5 * 1, and a full stride takes 1024
    // ms.
    float a = float(client.clockms % 512) - 255.5f;
    float c = p.crouch ? 0.028f : 0.016f;
    // The velocity is split into its parts along right and forward, so the legs swing the way the
    // player moves, sideways too, and wider the faster he goes.
    float q = (p.right[0] * p.vel[0] + p.right[1] * p.vel[1]) * c * a;
    float f = (p.forward[0] * p.vel[0] + p.forward[1] * p.vel[1]) * c * a;
    float sign = (client.clockms & 512) ? 1.0f : -1.0f;
    PlayerPart& first = p.parts[PART_LEG_LEFT];
    PlayerPart& second = p.parts[PART_LEG_RIGHT];
    rotateaxes(first.xaxis, first.yaxis, first.zaxis, 0, sign * f, -sign * q);
    rotateaxes(second.xaxis, second.yaxis, second.zaxis, 0, -sign * f, sign * q);
}

// The order of steps carries the pose from part to part. The arms copy the head's axes and the
// legs the torso's, so those two come first; the legs swing only after their copy, and the arms
// take the tool's swing before the held item copies them.
void placebody(PlayerState& p)
{
    const float* e = p.eye;
    float g[2];
    facing(p, g);
    // The model's x axis runs against the player's right, at 0.1 world voxels per model voxel.
    // Leaving out z keeps it horizontal.
    float S[3] = {-0.1f * p.right[0], -0.1f * p.right[1], 0};
    float k = p.crouch ? 0.4f : 0.5f;

    PlayerPart& head = p.parts[PART_HEAD];
    set(head.pos, e[0], e[1], e[2] + 0.3f);
    set(head.xaxis, S[0], S[1], S[2]);
    // The head takes the full look direction and tilts with it, while the torso uses the
    // horizontal facing and stays upright.
    scaled(head.yaxis, p.forward, 0.1f);
    scaled(head.zaxis, p.down, 0.1f);

    PlayerPart& torso = p.parts[PART_TORSO];
    set(torso.pos, e[0], e[1], e[2] + 0.3f);
    set(torso.xaxis, S[0], S[1], S[2]);
    set(torso.yaxis, 0.1f * g[0], 0.1f * g[1], 0);
    set(torso.zaxis, 0, 0, 0.1f);

    PlayerPart& arms = p.parts[PART_ARMS];
    set(arms.pos, e[0], e[1], e[2] + k);
    copyaxes(arms, head);
    set(p.parts[PART_HELD].pos, e[0], e[1], e[2] + k);

    float legz = e[2] + (p.crouch ? 0.7f : 1.1f);
    // Crouching moves the legs 0.3 behind the eye and, through legz, raises them from 1.1 to 0.7
    // below it.
    float back[2] = {p.crouch ? -0.3f * g[0] : 0, p.crouch ? -0.3f * g[1] : 0};
    for (int leg = 0; leg < 2; leg++) {
        PlayerPart& part = p.parts[leg == 0 ? PART_LEG_LEFT : PART_LEG_RIGHT];
        float side = leg == 0 ? -0.25f : 0.25f;
        set(part.pos, e[0] + side * p.right[0] + back[0], e[1] + side * p.right[1] + back[1], legz);
        copyaxes(part, torso);
    }
    swinglegs(p);

    int tool = p.tool;
    if (p.toolbusyuntil > client.now)
        rotateaxes(arms.xaxis, arms.yaxis, arms.zaxis, 0, toolswing(tool, client.now - p.toolbusyuntil), 0);
    PlayerPart& held = p.parts[PART_HELD];
    // The held item is drawn at 0.65 of the arms' scale, 0.065 world voxels per model voxel.
    scaled(held.xaxis, arms.xaxis, 0.65f);
    scaled(held.yaxis, arms.yaxis, 0.65f);
    scaled(held.zaxis, arms.zaxis, 0.65f);

    if (p.hasintel) {
        // The intel is carried on the back: 0.3 behind the eye, turned with the torso.
        PlayerPart& intel = p.parts[PART_INTEL];
        set(intel.pos, e[0] - 0.3f * g[0], e[1] - 0.3f * g[1], e[2] + (p.crouch ? 0.5f : 1.0f));
        copyaxes(intel, torso);
    }
}

// The dead body turns with the horizontal facing only, so it lies level whatever the pitch of the
// look.
void placedead(PlayerState& p)
{
    float g[2];
    facing(p, g);
    PlayerPart& body = p.parts[PART_DEAD];
    set(body.pos, p.eye[0], p.eye[1], p.eye[2]);
    set(body.xaxis, -0.1f * p.right[0], -0.1f * p.right[1], 0);
    set(body.yaxis, 0.1f * g[0], 0.1f * g[1], 0);
    set(body.zaxis, 0, 0, 0.1f);
}

// The held block shows the builder's colour in the floor light.
uint32_t blocktint(int color, int light)
{
    // Each colour byte is scaled on its own by light / 127: a channel of 100 in light 64 becomes
    // 6400 / 127 = 50, and light 127 leaves it unchanged.
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= uint32_t((color >> shift & 255) * light / 127) << shift;
    return out;
}

void drawbody(const PlayerState& p, int light)
{
    if (!p.alive) {
        drawpart(p.parts[PART_DEAD]);
        return;
    }
    if (p.hasintel)
        drawpart(p.parts[PART_INTEL]);
    drawpart(p.parts[PART_HEAD]);
    drawpart(p.parts[PART_TORSO]);
    drawpart(p.parts[PART_ARMS]);
    drawpart(p.parts[PART_LEG_LEFT]);
    drawpart(p.parts[PART_LEG_RIGHT]);
    // This replaces the floor tint the other parts are drawn with, so the held item has to be
    // drawn last.
    if (p.tool == TOOL_BLOCK)
        tint = blocktint(p.buildcolor, light);
    drawpart(p.parts[PART_HELD]);
}

} // namespace

// Answers 1 only when the parts have been placed for drawing. Each way out sets inrange, onscreen
// and centred, so no flag survives from an earlier frame.
int placeparts(int slot)
{
    PlayerState& p = players[slot];
    // The range is the view's: from the viewed player's eye, or the free camera.
    View view = chooseview();
    // For the free camera this points into the local view, which must therefore outlive the
    // distance test.
    const float* from = view.slot >= 0 ? players[view.slot].eye : &view.camera.pos.x;
    float dx = p.eye[0] - from[0], dy = p.eye[1] - from[1];
    // Only horizontal distance counts, so height never hides a player. Negating the test also puts
    // a NaN position out of range.
    if (!(dx * dx + dy * dy <= DRAW_RANGE_SQUARED)) {
        p.inrange = p.onscreen = p.centred = 0;
        return 0;
    }
    p.inrange = 1;
    int x0, y0, x1, y1;
    // The test square is centred one voxel below the eye, since z grows downward.
    projectsquare(Vec3{p.eye[0], p.eye[1], p.eye[2] + 1}, &x0, &y0, &x1, &y1);
    if (x0 >= xres || x1 < 0 || y0 >= yres || y1 < 0) {
        p.onscreen = p.centred = 0;
        return 0;
    }
    p.onscreen = 1;
    // Centred means that the square strictly encloses the middle of the screen; touching it with
    // an edge is not enough.
    p.centred = x0 < xres / 2 && xres / 2 < x1 && y0 < yres / 2 && yres / 2 < y1;
    if (p.alive)
        placebody(p);
    else
        placedead(p);
    return 1;
}

void placeplayer(int slot)
{
    // The player whose eyes the view uses is not drawn, as his body would surround the camera.
    // Slots skipped here keep their earlier flags.
    if (slot < 0 || slot >= MAX_PLAYERS || slot == chooseview().slot || !players[slot].connected)
        return;
    if (!placeparts(slot))
        return;
    const PlayerState& p = players[slot];
    int light = floorlight(p.eye);
    // Repeats the light in all three colour bytes: 0x40 becomes 0x404040.
    tint = uint32_t(light) * 0x010101;
    drawbody(p, light);
    // tint is shared with other drawing, so it is put back or later models would take on this
    // player's floor light.
    tint = NEUTRAL_TINT;
}
