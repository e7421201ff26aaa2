// One frame of the client, in its fixed order: the 60 Hz gate, input, the
// network, the simulation of players, marks, particles and objects, falling
// chunks, the keys, then drawing and presentation.
#include "client/frame.h"

#include <initializer_list>

#include "client/hud/hud.h"
#include "client/hud/screenshot.h"
#include "client/play/control.h"
#include "client/play/localplayer.h"
#include "client/play/playerupdate.h"
#include "client/session/clientstate.h"
#include "client/session/session.h"
#include "client/view/camera.h"
#include "client/view/effects.h"
#include "client/view/particles.h"
#include "client/view/placeplayer.h"
#include "client/view/view.h"
#include "client/watch/watchframe.h"
#include "client/watch/recorder.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "render/kv6.h"
#include "simulation/player.h"
#include "world/damage.h"
#include "world/detach.h"
#include "world/voxelmap.h"

namespace {

constexpr float FRAME_SECONDS = 0.016666668f; // at most 60 frames a second
constexpr float DRAW_RANGE2 = 16384.0f;       // objects within 128 voxels horizontally
constexpr float CHUNK_FALL_SECONDS = 5.0f;

float* components(Vec3& v)
{
    return &v.x;
}

// 1 when a frame is due; then now, dt and the clock fields are this frame's.
int framegate()
{
    float now = clockseconds();
    float d = now - client.lastframe;
    if (d < 0)
        d = -d;
    if (d < FRAME_SECONDS) {
        sleepbefore(FRAME_SECONDS - d);
        return 0;
    }
    client.lastframe = now;
    client.now = now;
    client.dt = d;
    client.clockms = int(client.now * 1000);
    return 1;
}

void readinput()
{
    pollkeyboard();
    client.previousbuttons = mousebuttons;
    pollmouse();
}

void expiredamage()
{
    if (float(client.nextdamagecheck) < client.now) {
        damageexpire(client.now);
        client.nextdamagecheck = int(client.now + 1);
    }
}

// The intels turn about their own vertical axis, one radian a second.
void turnintels()
{
    for (int i : {OBJECT_BLUE_INTEL, OBJECT_GREEN_INTEL}) {
        ModelInstance& m = client.objects[i].place;
        rotateaxes(components(m.xaxis), components(m.yaxis), components(m.zaxis), client.dt, 0, 0);
    }
}

// An object removed by its update takes the last one into its record; that
// one waits for the next frame.
void updateobjects()
{
    for (int i = FIXED_OBJECTS; i < client.objectcount; i++)
        updateobject(i);
}

// Newly cut-off pieces of the world fall as debris while there is room.
void dropchunks()
{
    detachscan();
    ModelInstance made[DETACH_MAX_CHUNKS];
    int n = detachclienthandle(client.objectcount, made);
    for (int k = 0; k < n; k++) {
        WorldObject& o = client.objects[client.objectcount];
        o.place = made[k];
        playsound3d("wav/debris.wav", -300, components(o.place.pos));
        o.kind = KIND_CHUNK;
        o.timer = client.now + CHUNK_FALL_SECONDS;
        o.vel = {0, 0, 0};
        o.spin = randomaxis();
        client.objectcount++;
    }
}

void drawobjects(Vec3 eye)
{
    tint = 0x7F7F7F;
    for (int i = client.objectcount - 1; i >= 0; i--) {
        const WorldObject& o = client.objects[i];
        if (o.kind <= KIND_CARRIED_INTEL)
            continue;
        float dx = o.place.pos.x - eye.x, dy = o.place.pos.y - eye.y;
        if (dx * dx + dy * dy <= DRAW_RANGE2 && modelvisible(o.place))
            drawmodel(o.place, 1, nullptr);
    }
}

} // namespace

void clientdrawworld(const View& view, uint8_t* pixels, int pitch)
{
    const Camera& c = view.camera;
    voxsetframebuffer(pitch, pixels);
    setcamera(c, view.slot >= 0 && client.aiming);
    if (view.slot >= 0) {
        const PlayerState& me = players[view.slot];
        setlistener(me.eye, me.down, me.forward);
    } else {
        setlistener(&c.pos.x, &c.down.x, &c.forward.x);
    }
    renderview();
    client.reshadecounter++;
    mapreshadestrip(client.reshadecounter % 32 - 16, c.pos.x, c.pos.y, c.forward.x, c.forward.y);
    for (int i = 0; i < MAX_PLAYERS; i++)
        if (i != view.slot && players[i].connected)
            placeplayer(i);
    drawobjects(c.pos);
    drawparticles();
}

void clientdrawframe()
{
    uint8_t* pixels;
    int pitch;
    if (lockframe(&pixels, &pitch) != 1)
        return;
    View view = chooseview();
    clientdrawworld(view, pixels, pitch);
    drawhud(view);
    screenshotframe(pixels, pitch);
}

int clientframedue()
{
    return framegate();
}

void clientadvanceworld()
{
    updateplayers();
    expiredamage();
    updateparticles();
    turnintels();
    updateobjects();
    dropchunks();
}

int clientsimulate()
{
    // Everything that arrived is applied in order; losing the server ends
    // the session.
    if (!sessionservice(0))
        return 0;
    clientadvanceworld();
    handlekeys();
    return 1;
}

void clientplaceplayers()
{
    View view = chooseview();
    setcamera(view.camera, view.slot >= 0 && client.aiming);
    for (int i = 0; i < MAX_PLAYERS; i++)
        if (i != view.slot && players[i].connected)
            placeparts(i);
}

void clientframe()
{
    // The join waits on the network instead of the frame gate.
    if (session.state == SESSION_DOWNLOADING) {
        sessionjoinframe(1);
        return;
    }
    if (!clientframedue())
        return;
    readinput();
    if (!clientsimulate()) {
        recorderstop(); // the session ended: what was recorded stays whole
        return;
    }
    checkrecordkey();
    recorderframe();
    // A spectator watches with the watch cameras and the watch's HUD.
    if (session.spectating) {
        watchdrawframe(client.dt);
        return;
    }
    checkscreenshotkey();
    clientdrawframe();
}
