// The cost of recording a demo for one tick of a full server: the tick's
// messages handed to the recorder and its end-of-tick work, with the writer
// thread's compression and writing counted too (process CPU time), and the
// 60 s snapshots amortised over the ticks between them. A tick of 32 players
// delivers about MESSAGES_PER_TICK messages (measured from a 32-bot game); a
// tick's budget is 16.7 ms, so 5 % is 833 us.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

#include "net/messages.h"
#include "server/demorecord.h"
#include "server/serverstate.h"
#include "simulation/player.h"
#include "world/mapfile.h"
#include "world/mapgen.h"

namespace {

// A generated world, 32 joined players and recording on, in a folder of its own.
void startrecording()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    mapgenerate(12345);
    mapload();
    char folder[] = "/tmp/brickfray-demobench-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0)
        abort();
    FILE* f = fopen("config.ini", "w");
    fputs("demos 1\ndemokeep 1\n", f);
    fclose(f);
    for (int i = 0; i < MAX_PLAYERS; i++) {
        playerinit(i, 2, 0, i & 1, 0, 0x808080, "Bench");
        players[i].pos[0] = float(100 + 8 * i);
        players[i].pos[1] = 256;
        players[i].pos[2] = 30;
    }
    snprintf(server.servername, sizeof server.servername, "Bench");
    snprintf(server.mapname, sizeof server.mapname, "gen");
    server.maxplayers = MAX_PLAYERS;
    server.caplimit = 3;
    server.now = 0;
    demosettingsread();
    demorecordstart();
}

void BM_DemoRecordingTick(benchmark::State& state)
{
    startrecording();
    const int messages = int(state.range(0));
    std::mt19937 random(28);
    std::uniform_real_distribution<float> look(-1.0f, 1.0f);
    uint8_t bytes[MESSAGE_MAX_BYTES];
    for (auto _ : state) {
        server.now += 1.0f / 60.0f;
        for (int k = 0; k < messages; k++) {
            int slot = int(random() % MAX_PLAYERS);
            // Looks and positions, relayed to everybody else, as most of a tick's messages are.
            VectorMessage m{slot, {look(random), look(random), look(random)}};
            size_t n = k % 4 ? encodeorientation(m, bytes) : encodeposition(m, bytes);
            demorecordmessage(~(1u << slot), bytes, int(n));
        }
        demorecordtick();
    }
    state.SetItemsProcessed(state.iterations() * messages);
}
BENCHMARK(BM_DemoRecordingTick)->Arg(20)->Arg(60)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

} // namespace
