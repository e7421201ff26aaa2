// The client in play: the player update of a full server, the placing and
// drawing of 31 visible players at 1280 x 1024, and the particle and object
// steps with full tables.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "client/play/playerupdate.h"
#include "client/session/clientstate.h"
#include "client/view/effects.h"
#include "client/view/particles.h"
#include "client/view/placeplayer.h"
#include "gamemodels.h"
#include "mapfixture.h"
#include "platform/clock.h"
#include "render/kv6.h"
#include "render/render.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "world/voxelmap.h"

namespace {

constexpr int GROUND = 40;

void settime(float now)
{
    client.now = now;
    client.dt = 1.0f / 60;
    client.clockms = int(now * 1000);
}

void face(PlayerState& p, float angle)
{
    p.forward[0] = std::cos(angle);
    p.forward[1] = std::sin(angle);
    p.forward[2] = 0;
    p.right[0] = -p.forward[1];
    p.right[1] = p.forward[0];
    p.right[2] = 0;
    p.down[0] = p.down[1] = 0;
    p.down[2] = 1;
}

// Slot 0 is the local player in the middle; the others stand around it
// within 40 voxels, facing it, every one of them running and a quarter of
// them digging or shooting.
void fullserver()
{
    loadflatmap(GROUND);
    settime(10);
    client.localplayer = 0;
    client.objectcount = FIXED_OBJECTS;
    for (int i = 0; i < MAX_PLAYERS; i++) {
        float angle = float(i) * 0.7f, distance = i ? 5 + float(i) : 0;
        int x = 256 + int(std::cos(angle) * distance), y = 256 + int(std::sin(angle) * distance);
        playerinit(i, TOOL_GUN, i & 1, i & 1, 0, SPAWN_BLOCK_COLOR, "bench");
        playerspawn(i, x, y);
        PlayerState& p = players[i];
        face(p, angle + float(M_PI));
        p.inrange = p.onscreen = 1;
        p.moveforward = 1;
        p.tool = i % 8 == 1 ? TOOL_PICKAXE : TOOL_GUN;
        p.usetool = i % 4 == 1;
    }
    client.tool = TOOL_GUN;
}

void BM_updateplayers_32(benchmark::State& state)
{
    fullserver();
    float now = client.now;
    for (auto _ : state) {
        now += 1.0f / 60;
        settime(now);
        updateplayers();
        // Everyone keeps running on the same ground; tracers do not pile up.
        for (PlayerState& p : players) {
            if (std::fabs(p.pos[0] - 256) > 60 || std::fabs(p.pos[1] - 256) > 60)
                playerspawn(p.playerid, 256, 256);
            p.clipammo = 10;
        }
        client.objectcount = FIXED_OBJECTS;
    }
}
BENCHMARK(BM_updateplayers_32);

struct Screen {
    std::vector<uint8_t> rays;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> depth; // the world's depth, restored before each pass
};

void BM_placeplayer_31(benchmark::State& state)
{
    if (!gamemodels()) {
        state.SkipWithError("the game's models are not built");
        return;
    }
    fullserver();
    static Screen screen;
    renderinit();
    setfacedarkening();
    xres = 1280;
    yres = 1024;
    raystep = 1;
    screen.rays.assign(raybufferbytes(xres, yres), 0);
    setraybuffer(screen.rays.data(), screen.rays.size());
    screen.pixels.assign(size_t(xres) * size_t(yres), 0);
    voxsetframebuffer(xres * 4, screen.pixels.data());
    // The others in a fan before the camera, 6 to 36 voxels away.
    PlayerState& me = players[0];
    face(me, 0);
    for (int i = 1; i < MAX_PLAYERS; i++) {
        float a = (float(i) - 16) * 0.04f, d = 6 + float(i);
        playerspawn(i, int(me.pos[0] + std::cos(a) * d), int(me.pos[1] + std::sin(a) * d));
        face(players[i], float(i));
        players[i].vel[0] = 0.2f;
        players[i].tool = i % 5;
        players[i].toolbusyuntil = client.now + 0.3f;
    }
    setview(Vec3{me.eye[0], me.eye[1], me.eye[2]}, Vec3{me.right[0], me.right[1], me.right[2]},
            Vec3{me.down[0], me.down[1], me.down[2]}, Vec3{me.forward[0], me.forward[1], me.forward[2]}, xres / 2,
            yres / 2, xres / 2);
    renderview();
    uint8_t* depth = reinterpret_cast<uint8_t*>(pixeldepth(frametarget.pixels));
    size_t depthbytes = size_t(yres) * size_t(frametarget.pitch);
    screen.depth.assign(depth, depth + depthbytes);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(depth, screen.depth.data(), depthbytes);
        state.ResumeTiming();
        for (int i = 1; i < MAX_PLAYERS; i++)
            placeplayer(i);
        benchmark::ClobberMemory();
    }
    int drawn = 0;
    for (int i = 1; i < MAX_PLAYERS; i++)
        drawn += players[i].onscreen;
    state.counters["onscreen"] = drawn;
}
BENCHMARK(BM_placeplayer_31)->Unit(benchmark::kMillisecond);

// A column model for the falling chunks, allocated like the scan's.
KV6Model* chunkmodel()
{
    static KV6Model* m = nullptr;
    if (!m) {
        size_t bytes = sizeof(KV6Model) + sizeof(KV6Voxel) * 4 + sizeof(int32_t) + sizeof(uint16_t);
        m = static_cast<KV6Model*>(std::calloc(1, bytes));
        m->xsize = m->ysize = 1;
        m->zsize = m->voxelcount = 4;
        m->voxels = reinterpret_cast<KV6Voxel*>(m + 1);
        m->slicecounts = reinterpret_cast<int32_t*>(m->voxels + 4);
        m->columncounts = reinterpret_cast<uint16_t*>(m->slicecounts + 1);
        m->slicecounts[0] = 4;
        m->columncounts[0] = 4;
    }
    return m;
}

// 128 particles and 128 objects (grenades, tracers and chunks in turn)
// falling, flying and bouncing over the ground; none ends during the run.
void BM_particles_and_objects_128(benchmark::State& state)
{
    loadflatmap(GROUND);
    settime(10);
    client.particlecount = client.particlestart = 0;
    for (int i = 0; i < MAX_PARTICLES; i++) {
        spawnparticles(Vec3{200 + float(i % 16), 200 + float(i / 16), GROUND - 3}, 0.5f, 0x7F808080, 1);
        client.particles[i].endtime = 1e9f;
    }
    client.objectcount = FIXED_OBJECTS;
    for (int i = FIXED_OBJECTS; i < MAX_OBJECTS; i++) {
        WorldObject& o = client.objects[i];
        o = WorldObject{};
        o.place.pos = Vec3{200 + float(i % 16), 200 + float(i / 16), GROUND - 5};
        o.place.xaxis = Vec3{0.05f, 0, 0};
        o.place.yaxis = Vec3{0, 0.05f, 0};
        o.place.zaxis = Vec3{0, 0, 0.05f};
        o.vel = Vec3{0.2f, 0.1f, 0};
        o.timer = 1e9f;
        switch (i % 3) {
        case 0:
            o.kind = i % MAX_PLAYERS; // a grenade
            break;
        case 1:
            o.kind = KIND_TRACER;
            o.vel = Vec3{0, 0, 0}; // hangs in the air: no end to its flight
            break;
        default:
            o.kind = KIND_CHUNK;
            o.place.model = chunkmodel();
            o.spin = Vec3{0.3f, 0.6f, 0.7f};
        }
        client.objectcount++;
    }
    float now = client.now;
    for (auto _ : state) {
        now += 1.0f / 60;
        settime(now);
        updateparticles();
        for (int i = FIXED_OBJECTS; i < client.objectcount; i++)
            updateobject(i);
    }
    if (client.objectcount != MAX_OBJECTS || client.particlecount != MAX_PARTICLES)
        state.SkipWithError("something ended during the run");
}
BENCHMARK(BM_particles_and_objects_128);

} // namespace
