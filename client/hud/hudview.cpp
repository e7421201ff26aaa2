// The first-person layer: gun sight or crosshair, the carried intel, the tool
// bar while switching, and the held tool with its bob, light and animation.
#include <cmath>

#include "client/hud/hudparts.h"
#include "client/view/models.h"
#include "platform/input.h"
#include "render/draw2d.h"
#include "render/kv6.h"
#include "render/render.h"
#include "simulation/grenade.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "world/voxelmap.h"

namespace {

constexpr uint32_t NEUTRAL_TINT = 0x7F7F7F;
constexpr int SIGHT_WIDTH = 800, SIGHT_HEIGHT = 600;
// Shade of the held tool when no floor colour is under the camera (inside
// solid or hidden voxels): the full, neutral light.
constexpr int DEFAULT_LIGHT = 127;
// How far the hand holding a cooked grenade rises each second of the fuse.
constexpr float COOKED_RISE = 0.005f;

struct ToolBarEntry {
    int tool;
    Vec3 normal, selected;
};
constexpr ToolBarEntry TOOL_BAR[TOOL_COUNT] = {
    {TOOL_SPADE, {-0.09f, -0.06f, 0}, {-0.045f, -0.025f, -0.05f}},
    {TOOL_PICKAXE, {-0.08f, -0.06f, 0}, {-0.04f, -0.025f, -0.05f}},
    {TOOL_BLOCK, {-0.07f, -0.06f, 0}, {-0.035f, -0.025f, -0.05f}},
    {TOOL_GUN, {-0.05f, -0.06f, 0}, {-0.025f, -0.025f, -0.05f}},
    {TOOL_GRENADE, {-0.03f, -0.06f, 0}, {-0.015f, -0.025f, -0.05f}},
};

float* asarray(Vec3& v)
{
    return &v.x;
}

int firstpersongun(const PlayerState& self)
{
    return weaponvalue(self.weapon, WEAPON_MODEL_FIRST_PERSON);
}

// First-person model of a tool, or -1 for a tool number no tool has.
int toolmodel(const PlayerState& self, int tool)
{
    static constexpr int MODELS[TOOL_COUNT] = {MODEL_SPADE, MODEL_PICKAXE, MODEL_BLOCK, -1, MODEL_GRENADE};
    if (tool == TOOL_GUN)
        return firstpersongun(self);
    return tool >= 0 && tool < TOOL_COUNT ? MODELS[tool] : -1;
}

// Draws an image with its own alpha, its centre on the screen's centre.
void drawcentred(const Image& image, int32_t xscale, int32_t yscale)
{
    if (!image.pixels)
        return;
    drawimage(int32_t(xres) << 15, image.height, image.pixels, image.width * 4, image.width,
              int32_t(image.width) << 15, int32_t(image.height) << 15, int32_t(yres) << 15, xscale, yscale,
              0xFFFFFFFFu);
}

void drawsight(const PlayerState& self)
{
    if (!client.aiming) {
        int32_t scale = int32_t(hudunit()) << 16;
        drawcentred(hudimages.crosshair, scale, scale);
        return;
    }
    // Right after a shot the sight jumps to 1.25 and settles back to 1 by the next.
    float k = 1.0f;
    if (self.toolbusyuntil >= client.now) {
        float interval = weaponfloat(self.weapon, WEAPON_FIRE_INTERVAL);
        k = 0.75f + 0.25f * (self.toolbusyuntil + interval - client.now) / interval;
    }
    // Scales rounded up, so that the picture still reaches every screen edge.
    int32_t xscale = int32_t(std::ceil(float(xres) / SIGHT_WIDTH * k * 65536.0f));
    int32_t yscale = int32_t(std::ceil(float(yres) / SIGHT_HEIGHT * k * 65536.0f));
    drawcentred(hudimages.sight[self.weapon ? 1 : 0], xscale, yscale);
}

void drawcarriedintel(const PlayerState& self)
{
    if (!self.hasintel)
        return;
    int model = self.team == 0 ? MODEL_INTEL_G : MODEL_INTEL_B;
    drawhudmodel(model, {-0.02f, 0, -0.075f}, {-0.0005f, 0, 0}, {0, 0, 0.0005f}, {0, 0.0005f, 0}, nullptr);
}

void drawtoolbar(const PlayerState& self)
{
    Vec3 x, y, z;
    spinningaxes(client.now, &x, &y, &z);
    for (const ToolBarEntry& entry : TOOL_BAR) {
        if (!toolusable(self, entry.tool))
            continue;
        if (entry.tool == TOOL_BLOCK)
            tint = uint32_t(client.chosencolour) & 0xFFFFFF;
        drawhudmodel(toolmodel(self, entry.tool), entry.tool == client.tool ? entry.selected : entry.normal, x, y, z,
                     nullptr);
        tint = NEUTRAL_TINT;
    }
}

// Shade byte of the floor colour under the camera.
int floorlight(const float eye[3])
{
    int x = int(eye[0]), y = int(eye[1]), z = int(eye[2]);
    const uint32_t* slot = mapcolorslotfast(x, y, mapfloorbelow(x, y, z));
    return slot ? int(*slot >> 24) : DEFAULT_LIGHT;
}

uint32_t scaledcolour(uint32_t colour, int light)
{
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= uint32_t(float((colour >> shift) & 255) * float(light) / 127.5f) << shift;
    return out;
}

void drawheldtool(const PlayerState& self, Vec3 base)
{
    int ms = client.clockms;
    float speed = self.vel[0] < 0 ? -self.vel[0] : self.vel[0];
    float vy = self.vel[1] < 0 ? -self.vel[1] : self.vel[1];
    speed = vy > speed ? vy : speed;
    float bob = (float(ms % 512) - 255.5f) * speed / 6000.0f;
    if (!(ms & 512))
        bob = -bob;
    Vec3 pos = {base.x + 0.05f - float(mousedx) * 0.0004f, base.y + 0.05f - float(mousedy) * 0.0004f, base.z + bob};
    if (self.airborne)
        pos.y -= self.vel[2] * 0.03f;
    Vec3 xaxis = {-0.005f, 0, 0}, yaxis = {0, 0, 0.005f}, zaxis = {0, 0.005f, 0};
    int light = floorlight(self.eye);
    tint = uint32_t(light) * 0x010101u;
    float t = self.toolbusyuntil, now = client.now;
    int model = toolmodel(self, client.tool);
    switch (client.tool) {
    case TOOL_SPADE:
        if (t != 0) {
            float a = t - now, X, W;
            if (a >= 0.6f)
                X = 0, W = 1 - a;
            else if (a >= 0.3f)
                X = 0.6f - a, W = 0.4f;
            else if (a >= 0.1f)
                X = 0.3f, W = 0.4f;
            else
                X = 3 * a, W = 4 * a;
            pos.x -= X * 0.0625f;
            pos.y += W * 0.03125f;
            pos.z += X * 0.25f;
            rotateaxes(asarray(xaxis), asarray(yaxis), asarray(zaxis), 0, -W / 0.32f, -W);
        }
        break;
    case TOOL_PICKAXE:
        if (t - now > 0) {
            float a = t - now;
            pos.x -= a * 0.0625f;
            pos.z += a * 0.25f;
            rotateaxes(asarray(xaxis), asarray(yaxis), asarray(zaxis), 0, -a, 0);
        }
        break;
    case TOOL_BLOCK:
        tint = scaledcolour(uint32_t(client.chosencolour), light);
        break;
    case TOOL_GUN:
        if (client.aiming)
            model = -1;
        else if (t - now > 0) {
            float a = t - now;
            pos.x += a * 0.03125f;
            pos.y += a * 0.03125f;
            pos.z -= a * 0.03125f;
            rotateaxes(asarray(xaxis), asarray(yaxis), asarray(zaxis), 0, a * 0.25f, 0);
        }
        break;
    case TOOL_GRENADE:
        if (t != 0) {
            // The hand rises while the fuse burns, slowly enough that the
            // grenade stays in view until it is thrown or goes off.
            float burnt = now + GRENADE_FUSE - t;
            float rise = (burnt < 0 ? 0 : burnt > GRENADE_FUSE ? GRENADE_FUSE : burnt) * COOKED_RISE;
            pos.x += rise;
            pos.y -= rise;
        }
        break;
    default:
        break;
    }
    drawhudmodel(model, pos, xaxis, yaxis, zaxis, self.forward);
    tint = NEUTRAL_TINT;
}

} // namespace

void spinningaxes(float angle, Vec3* xaxis, Vec3* yaxis, Vec3* zaxis)
{
    *xaxis = {-0.0005f, 0, 0};
    *yaxis = {0, 0, 0.0005f};
    *zaxis = {0, 0.0005f, 0};
    rotateaxes(asarray(*xaxis), asarray(*yaxis), asarray(*zaxis), angle, 0, 0);
}

void drawhudmodel(int slot, Vec3 pos, Vec3 xaxis, Vec3 yaxis, Vec3 zaxis, const float* light)
{
    if (slot < 0 || slot >= MODEL_SLOT_COUNT || !models[slot])
        return;
    ModelInstance instance = {pos, xaxis, yaxis, zaxis, models[slot]};
    drawmodel(instance, 0, light);
}

void drawfirstperson(const PlayerState& self)
{
    drawsight(self);
    drawcarriedintel(self);
    Vec3 base = {0, 0, 0};
    if (client.now < client.toolreadyat) {
        drawtoolbar(self);
        float w = (client.toolreadyat - client.now) * 0.5f;
        base = {w, w, 0};
    }
    drawheldtool(self, base);
}
