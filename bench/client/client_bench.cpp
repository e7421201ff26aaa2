// The client's frame and join costs, measured in process with the real
// assets of the game folder: SDL's dummy video driver takes the presentation
// and OpenAL's null backend the sound.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <unistd.h>

#include "client/frame.h"
#include "client/hud/hudpalette.h"
#include "client/hud/images.h"
#include "client/session/clientstate.h"
#include "client/session/session.h"
#include "client/view/models.h"
#include "net/connection.h"
#include "net/release.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "render/kv6.h"
#include "render/render.h"
#include "serverprocess.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "testfiles.h"
#include "world/mapfile.h"
#include "world/mapgen.h"
#include "world/voxelmap.h"

namespace {

// Times a frame of a fixed scene, and a join to a separately started server up to the first drawn
// frame. Both benchmarks call setupclient, which loads the assets once per process and opens video
// and input at the asked size. The frame benchmark then fills the global map, players and client
// objects through placeplayers, while the join gets its world from the download. All of this is
// shared global state, so the set-up has to be finished before clientframe runs.
constexpr int LOCAL = 0;
constexpr int OBJECTS_IN_VIEW = 16;

// Everything clientinit sets up but the connection, at width x height.
bool setupclient(int width, int height)
{
    static bool loaded = false;
    static std::vector<uint8_t> rays;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    if (!loaded) {
        if (chdir(GAME_DIR) != 0)
            return false;
        renderinit();
        setfacedarkening();
        loadmodels();
        loadimages();
        buildpalette();
        tint = 0x7F7F7F;
        initsound();
        loaded = true;
    }
    xres = width;
    yres = height;
    // A window of the frame's size, as full screen is on a display of that
    // size (the dummy driver's desktop is 1024 x 768).
    windowed = 1;
    rays.assign(raybufferbytes(width, height) & ~size_t(7), 0);
    setraybuffer(rays.data(), rays.size());
    return initvideo(width, height) == 1 && initinput() == 1;
}

void placeplayers()
{
    mapgenerate(4242);
    mapload();
    playersreset();
    // The local player stands at the west side looking east over the others.
    playerinit(LOCAL, TOOL_GUN, WEAPON_SEMI, 0, 0, 0x7F7F7F, "Bench");
    playerspawn(LOCAL, 180, 256);
    for (int slot = 1; slot < MAX_PLAYERS; slot++) {
        playerinit(slot, slot % TOOL_COUNT, slot % 2, slot % 2, 0, 0x7F7F7F, "Other");
        playerspawn(slot, 204 + (slot % 8) * 4, 248 + (slot / 8) * 4);
    }
    players[LOCAL].forward[0] = 1, players[LOCAL].forward[1] = 0, players[LOCAL].forward[2] = 0.15f;
    players[LOCAL].right[0] = 0, players[LOCAL].right[1] = 1, players[LOCAL].right[2] = 0;
    players[LOCAL].down[0] = -0.15f, players[LOCAL].down[1] = 0, players[LOCAL].down[2] = 1;
    client.localplayer = LOCAL;
    client.joining = 0;
    client.teammenu = client.weaponmenu = 0;
    client.tool = TOOL_GUN;
    client.objectcount = OBJECTS_IN_VIEW;
    for (int i = 0; i < OBJECTS_IN_VIEW; i++) {
        WorldObject& o = client.objects[i];
        float x = 212 + float(i % 4) * 6, y = 251 + float(i / 4) * 3;
        o.place.pos = {x, y, float(maptopz(int(x), int(y))) - 1};
        if (i >= FIXED_OBJECTS) {
            // Grenades resting on the ground, far from exploding.
            o.place.model = models[MODEL_GRENADE];
            o.place.xaxis = {0.05f, 0, 0};
            o.place.yaxis = {0, 0.05f, 0};
            o.place.zaxis = {0, 0, 0.05f};
            o.kind = 1 + i;
            o.timer = 1e9f;
            o.vel = {0, 0, 0};
        }
    }
}

double processorseconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Frames are spaced as the frame gate spaces them in play, 60 a second, so
// that the workers fall asleep between frames and each frame wakes them.
// cpu_ms is the processor time of the whole process per frame, the time
// between frames included: what idle workers burn shows there.
void BM_ClientFrame(benchmark::State& state)
{
    int width = int(state.range(0)), height = int(state.range(1)), threads = int(state.range(2));
    if (!setupclient(width, height)) {
        state.SkipWithError("no dummy video");
        return;
    }
    placeplayers();
    setrenderthreads(threads);
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(16667);
    auto due = clock::now();
    const double cpustart = processorseconds();
    for (auto _ : state) {
        state.PauseTiming();
        due += period;
        if (due < clock::now())
            due = clock::now();
        std::this_thread::sleep_until(due);
        state.ResumeTiming();
        client.lastframe = clockseconds() - 0.02f; // a frame is due
        clientframe();
    }
    state.counters["cpu_ms"] = (processorseconds() - cpustart) * 1000 / double(state.iterations());
    setrenderthreads(1);
    // What the last frame had in view (seen from the local eye again: the HUD
    // moved the camera).
    const PlayerState& me = players[LOCAL];
    setview({me.eye[0], me.eye[1], me.eye[2]}, {me.right[0], me.right[1], me.right[2]},
            {me.down[0], me.down[1], me.down[2]}, {me.forward[0], me.forward[1], me.forward[2]}, xres / 2, yres / 2,
            viewfocal(xres, yres, false));
    int shown = 0, visible = 0;
    for (int slot = 1; slot < MAX_PLAYERS; slot++)
        shown += players[slot].onscreen;
    for (int i = 0; i < client.objectcount; i++)
        visible += modelvisible(client.objects[i].place);
    state.counters["players_in_view"] = shown;
    state.counters["objects_in_view"] = visible;
    state.counters["rss_MiB"] = double(residentkib(getpid())) / 1024;
    shutdowninput();
    shutdownvideo();
}
// The goals: 1920 x 1080 within 4 ms and 2560 x 1440 within 6 ms on four
// threads, 3840 x 2160 within 12 ms on eight; on four threads at most 1.15
// times the processor time of one.
BENCHMARK(BM_ClientFrame)
    ->ArgNames({"w", "h", "threads"})
    ->Args({800, 600, 1})
    ->Args({1280, 1024, 1})
    ->Args({1280, 1024, 4})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 4})
    ->Args({2560, 1440, 4})
    ->Args({3840, 2160, 8})
    ->Unit(benchmark::kMillisecond);

// Connect, download the generated map, enter the world and draw the first frame.
void BM_JoinToFirstFrame(benchmark::State& state)
{
    ServerFolder folder;
    std::vector<uint8_t> bytes = readfile(CLIENT_BINARY);
    folder.client.assign(bytes.begin(), bytes.end());
    std::string dir = makeserverfolder(folder);
    ServerProcess server;
    if (!serverstart(server, dir)) {
        state.SkipWithError("no server");
        return;
    }
    serverinput(server, "gen\n4\nBench\nn\n");
    if (!serverwaitfor(server, "\"quit\" to quit\n", 30000) || !setupclient(800, 600)) {
        state.SkipWithError("server or video did not start");
        serverkill(server);
        return;
    }
    netstartup();
    uint32_t release = releasevalue(bytes.data(), bytes.size());
    uint32_t loopback = 16777343;
    for (auto _ : state) {
        // The client's own joining frames, progress screen included.
        if (sessionbegin({loopback, server.port, release}) != 0) {
            state.SkipWithError("no connection");
            break;
        }
        while (session.state == SESSION_DOWNLOADING)
            clientframe();
        if (session.state != SESSION_PLAYING) {
            state.SkipWithError(session.endtext);
            break;
        }
        client.lastframe = -1;
        clientframe();
        state.PauseTiming();
        sessionend("done");
        state.ResumeTiming();
    }
    state.counters["rss_MiB"] = double(residentkib(getpid())) / 1024;
    serverinput(server, "quit\n");
    serverwaitexit(server, 5000);
    serverkill(server);
    (void)!system(("rm -rf '" + dir + "'").c_str());
}
BENCHMARK(BM_JoinToFirstFrame)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
