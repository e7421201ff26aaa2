// drawhud at the largest screen, in its two common forms (mini-map with
// counts, health and a full chat; the full map with markers) and with every
// element at once, and the map image rebuild. The game's own models and pictures are used when the baked
// assets are in the game folder; otherwise stand-ins of the same sizes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "client/hud/combat.h"
#include "client/hud/hud.h"
#include "client/hud/hudchat.h"
#include "client/hud/hudmap.h"
#include "client/hud/hudpalette.h"
#include "client/hud/images.h"
#include "client/play/keys.h"
#include "client/session/clientstate.h"
#include "client/view/models.h"
#include "mapfixture.h"
#include "platform/clock.h"
#include "render/kv6.h"
#include "render/png.h"
#include "render/render.h"
#include "simulation/player.h"
#include "simulation/weapons.h"

namespace {

// The pixels that setup hands to the renderer by raw pointer. It is sized once there and must not
// be resized afterwards, or the later drawing would go through a stale address.
std::vector<uint32_t> screen;
// Backing store for pictures that could not be loaded, one vector per index passed to
// loadorstandin. The returned Image points straight into it, so an index may be reused only for
// the same size, which keeps the storage in place.
std::vector<uint32_t> standins[6];

Image loadorstandin(const char* name, int width, int height, int index)
{
    std::string path = std::string(GAME_DIR) + "/png/" + name;
    if (FILE* f = fopen(path.c_str(), "rb"))
        if (uint32_t* pixels = loadpng(f, width, height))
            return {pixels, width, height};
    standins[index].assign(size_t(width) * size_t(height), 0x80FFFFFF);
    return {standins[index].data(), width, height};
}

void loadmodel(int slot, const char* name)
{
    std::string path = std::string(GAME_DIR) + "/kv6/" + name + ".kv6";
    char problem[128];
    models[slot] = loadkv6(path.c_str(), problem, sizeof problem);
}

// Runs its body once per process; later benchmarks inherit whatever state the earlier ones left.
// That is why each sets its own mapview and puts back what it changed.
void setup()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    loadheightmap(hillheight);
    renderinit();
    xres = MAX_XRES;
    yres = MAX_YRES;
    screen.assign(size_t(xres) * size_t(yres), 0x405060);
    // The pitch is in bytes, four per pixel. xres and yres must be final before the buffer is
    // sized and handed over.
    voxsetframebuffer(xres * 4, screen.data());
    hudimages.digits = loadorstandin("knumb.png", 24, 352, 0);
    hudimages.sight[0] = loadorstandin("semi.png", 800, 600, 1);
    hudimages.sight[1] = loadorstandin("smg.png", 800, 600, 2);
    hudimages.crosshair = loadorstandin("target.png", 16, 16, 3);
    for (int m = 0; m < MARKER_COUNT; m++)
        hudimages.marker[m] = loadorstandin("icon.png", 7, 7, 4 + (m > 0));
    // The order must match the consecutive model slots from MODEL_SPADE: SEMI, at index 3, lands
    // in MODEL_SPADE + 3.
    const char* names[] = {"SPADE", "PICKAXE", "BLOCK", "SEMI", "SMG", "GRENADE"};
    for (int i = 0; i < 6; i++)
        loadmodel(MODEL_SPADE + i, names[i]);
    buildpalette();

    client.localplayer = 0;
    client.caplimit = 10;
    client.tool = TOOL_GUN;
    // No benchmark here advances this clock, so whatever is timed against it stays equally old in
    // every iteration.
    client.now = 10.0f;
    client.clockms = 10000;
    for (int i = 0; i < FIXED_OBJECTS; i++) {
        client.objects[i].kind = KIND_FIXED;
        client.objects[i].place.pos = {float(100 + 80 * i), float(300 - 50 * i), 30};
    }
    client.objectcount = FIXED_OBJECTS;
    for (int i = 0; i < MAX_PLAYERS; i++) {
        PlayerState& p = players[i];
        p.connected = p.alive = p.inrange = 1;
        p.team = i % 2;
        p.health = 100;
        p.eye[0] = float(200 + 3 * i), p.eye[1] = float(220 + 2 * i), p.eye[2] = 20;
        snprintf(p.name, sizeof p.name, "player%d", i);
    }
    PlayerState& self = players[0];
    self.tool = TOOL_GUN;
    self.weapon = WEAPON_SEMI;
    self.health = 73;
    self.clipammo = 7, self.reserveammo = 40, self.blocks = 50, self.grenades = 2;
    // Looking toward smaller y, with z growing downwards.
    self.right[0] = 1, self.down[2] = 1, self.forward[1] = -1;
    for (int k = 0; k < CHAT_LINES; k++) {
        client.now = 10.0f;
        addchatline("Somebody: a chat line of a fair length to draw on the screen", k % 5);
    }
    // Measured on the wall clock, unlike client.now, so it needs an hour's margin to outlast the
    // run.
    client.revealuntil = wallseconds() + 3600;
    buildmapimage();
}

void BM_DrawHudMiniMap(benchmark::State& state)
{
    setup();
    client.mapview = 0;
    for (auto _ : state) {
        drawhud(chooseview());
        benchmark::DoNotOptimize(screen.data());
    }
}
BENCHMARK(BM_DrawHudMiniMap)->Unit(benchmark::kMicrosecond);

void BM_DrawHudFullMap(benchmark::State& state)
{
    setup();
    client.mapview = 1;
    for (auto _ : state) {
        drawhud(chooseview());
        benchmark::DoNotOptimize(screen.data());
    }
    client.mapview = 0;
}
BENCHMARK(BM_DrawHudFullMap)->Unit(benchmark::kMicrosecond);

// The busiest screen in play: the mini-map, a full kill feed, the hit marker,
// the damage indicator, the scoreboard of 32 players held open and the
// controls shown.
void BM_DrawHudEverything(benchmark::State& state)
{
    setup();
    client.mapview = 0;
    // Pairs 1 and 2, 3 and 4 and so on: always players of opposite teams, never the local slot 0.
    for (int k = 0; k < KILL_FEED_LINES; k++)
        notekill(1 + 2 * k, 2 + 2 * k);
    notelocalhit(1);
    noteshot(1);
    notedamage();
    // With the clock standing at 10 this ends at 70, which is never reached.
    client.combat.helpuntil = client.now + 60;
    KeyLatch[KEY_TAB] = 1;
    for (auto _ : state) {
        drawhud(chooseview());
        benchmark::DoNotOptimize(screen.data());
    }
    // The latch and the combat state are global, so both are cleared for whichever benchmark runs
    // next.
    KeyLatch[KEY_TAB] = 0;
    client.combat = CombatFeedback{};
}
BENCHMARK(BM_DrawHudEverything)->Unit(benchmark::kMicrosecond);

void BM_BuildMapImage(benchmark::State& state)
{
    // Setup has already built the image once, so the loop times rebuilding it from an unchanged
    // map.
    setup();
    for (auto _ : state)
        buildmapimage();
}
BENCHMARK(BM_BuildMapImage)->Unit(benchmark::kMicrosecond);

} // namespace
