// One bot's frame without drawing: its decisions, the client's simulation
// and keys, and the placement of the other players, on a full server where
// enemies stand in sight. The frame budget of a bot is 100 us, so that 32
// bots keep 60 frames a second on one core with room to spare.
#include <benchmark/benchmark.h>

#include <cmath>

#include "client/bot/brain.h"
#include "client/frame.h"
#include "client/session/clientstate.h"
#include "gamemodels.h"
#include "mapfixture.h"
#include "platform/clock.h"
#include "render/render.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "world/voxelmap.h"

namespace {

void settime(float now)
{
    client.now = now;
    client.dt = 1.0f / 60;
    client.clockms = int(now * 1000);
}

// Slot 0 is the bot, on Blue; 15 Green players stand 20 to 80 voxels ahead
// of it, 16 Blue ones around it; everyone runs.
void fullgame()
{
    loadheightmap(hillheight);
    renderinit();
    xres = 800;
    yres = 600;
    settime(10);
    client.localplayer = 0;
    client.joining = 0;
    client.teammenu = client.weaponmenu = 0;
    client.objectcount = FIXED_OBJECTS;
    for (int i = 0; i < MAX_PLAYERS; i++) {
        int team = i == 0 ? 0 : i % 2;
        int x = team ? 300 + (i * 7) % 60 : 240 + (i * 3) % 20;
        int y = 256 + (i * 13) % 40 - 20;
        playerinit(i, TOOL_GUN, i & 1, team, 0, SPAWN_BLOCK_COLOR, "bench");
        playerspawn(i, x, y);
        players[i].moveforward = i != 0;
    }
    client.tool = TOOL_GUN;
    client.toolreadyat = 0;
    client.objects[OBJECT_GREEN_INTEL].place.pos = {450, 256, float(maptopz(450, 256))};
    client.objects[OBJECT_BLUE_BASE].place.pos = {30, 256, float(maptopz(30, 256))};
}

void BM_botframe(benchmark::State& state)
{
    if (!gamemodels()) {
        state.SkipWithError("the game's models are not built");
        return;
    }
    fullgame();
    BotMind mind;
    botmindinit(mind, 1, 2, 7);
    float place[MAX_PLAYERS][9];
    for (int i = 0; i < MAX_PLAYERS; i++)
        for (int a = 0; a < 3; a++) {
            place[i][a] = players[i].pos[a];
            place[i][3 + a] = players[i].eye[a];
            place[i][6 + a] = players[i].vel[a];
        }
    float now = client.now;
    for (auto _ : state) {
        now += 1.0f / 60;
        settime(now);
        botthink(mind);
        clientsimulate();
        clientplaceplayers();
        // Nobody runs out of rounds, dies for good or runs out of sight: every
        // few seconds all are put back where they started.
        if ((int(now * 60) % 300) == 0)
            for (int i = 0; i < MAX_PLAYERS; i++)
                for (int a = 0; a < 3; a++) {
                    players[i].pos[a] = place[i][a];
                    players[i].eye[a] = place[i][3 + a];
                    players[i].vel[a] = place[i][6 + a];
                }
        PlayerState& me = players[0];
        me.clipammo = me.clipammo ? me.clipammo : 10;
        me.health = 100;
        me.alive = 1;
        for (int i = 1; i < MAX_PLAYERS; i++) {
            players[i].alive = 1;
            players[i].connected = 1;
        }
        client.objectcount = FIXED_OBJECTS;
    }
    int inrange = 0;
    for (const PlayerState& p : players)
        inrange += p.inrange;
    state.counters["shots"] = mind.shots;
    state.counters["followed"] = inrange;
    state.counters["target"] = mind.target;
}
BENCHMARK(BM_botframe)->Unit(benchmark::kMicrosecond);

} // namespace
