// Watching recordings: a seek anywhere in an hour of 32 players, and demo
// frames at 1280 x 720 on four render threads, drawn only and drawn and
// written as PNG files. The recordings are made with the demo writer: a
// generated world, 32 players walking and looking about near the middle
// (four messages a tick, as a 32-bot game delivers once identical deliveries
// are merged), a block built every second, a snapshot every 60 s.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "client/view/models.h"
#include "client/watch/playback.h"
#include "demo/demoworld.h"
#include "frames.h"
#include "gamemodels.h"
#include "net/messages.h"
#include "simulation/player.h"
#include "world/edit.h"
#include "world/mapfile.h"
#include "world/mapgen.h"
#include "world/voxelmap.h"

namespace {

constexpr int PLAYERS = 32;
constexpr int MESSAGES_PER_TICK = 4;

struct Writer {
    std::vector<uint8_t> file;
    std::vector<uint8_t> start;
    std::vector<size_t> columns;
    uint8_t out[MESSAGE_MAX_BYTES];
    void chunk(int type, uint32_t ms, const std::vector<uint8_t>& raw)
    {
        demoappendchunk(&file, type, ms, raw.data(), raw.size(), 6);
    }
    void message(std::vector<uint8_t>* raw, uint32_t ms, size_t length)
    {
        demoappendmessage(raw, ms, DEMO_EVERYONE, out, length);
    }
};

void placeof(int slot, uint32_t ms, float* v)
{
    float a = float(ms) / 4000.0f + float(slot);
    v[0] = 240.0f + float(slot % 8) * 4 + 3 * std::cos(a);
    v[1] = 250.0f + float(slot / 8) * 4 + 3 * std::sin(a);
    v[2] = float(maptopz(int(v[0]), int(v[1]))) - 2.5f;
}

void snapshot(Writer* w, uint32_t ms)
{
    std::vector<uint8_t> raw;
    demosnapshotcolumns(w->start, w->columns, &raw);
    for (int slot = 0; slot < PLAYERS; slot++) {
        PlayerRecordMessage r{slot, slot % 2, slot % 2, 3, 0, 0x808080, ""};
        snprintf(r.name, sizeof r.name, "Bot%d", slot + 1);
        w->message(&raw, ms, encodeplayerrecord(r, w->out));
    }
    GameStateMessage state{};
    state.caplimit = 3;
    int blue[3] = {100, 256, 40}, green[3] = {412, 256, 40};
    memcpy(state.blueintel, blue, sizeof blue);
    memcpy(state.bluebase, blue, sizeof blue);
    memcpy(state.greenintel, green, sizeof green);
    memcpy(state.greenbase, green, sizeof green);
    w->message(&raw, ms, encodegamestate(state, w->out));
    for (int slot = 0; slot < PLAYERS; slot++) {
        VectorMessage p{slot, {0, 0, 0}};
        placeof(slot, ms, p.v);
        w->message(&raw, ms, encodeposition(p, w->out));
    }
    w->chunk(DEMO_CHUNK_SNAPSHOT, ms, raw);
}

// A block on top of a column near the middle, in the world and in the file.
void buildone(Writer* w, uint32_t ms, int builder, uint32_t* seed, std::vector<uint8_t>* raw)
{
    *seed = *seed * 1103515245u + 12345u;
    int x = 150 + int(*seed >> 8) % 200, y = 150 + int(*seed >> 16) % 200;
    int z = maptopz(x, y) - 1;
    if (z < 1)
        return;
    mapbuild(x, y, z, 0x808080);
    BlockActionMessage b{BLOCK_BUILD, x, y, z, builder};
    w->message(raw, ms, encodeblockactionrelay(b, w->out));
}

std::vector<uint8_t> syntheticdemo(int seconds)
{
    Writer w;
    w.file.resize(DEMO_HEADER_BYTES);
    DemoHeader h{};
    h.version = DEMO_VERSION;
    strcpy(h.servername, "Bench");
    strcpy(h.mapname, "gen");
    h.maxplayers = PLAYERS;
    h.caplimit = 3;
    demoheaderbytes(h, w.file.data());
    mapgenerate(77);
    mapload();
    demoworldbytes(&w.start);
    w.columns = democolumnstarts(w.start);
    w.chunk(DEMO_CHUNK_WORLD, 0, w.start);
    snapshot(&w, 0);
    uint32_t seed = 1;
    for (int s = 0; s < seconds; s++) {
        std::vector<uint8_t> raw;
        for (int tick = 0; tick < 60; tick++) {
            uint32_t ms = uint32_t(s * 1000 + tick * 1000 / 60);
            for (int k = 0; k < MESSAGES_PER_TICK; k++) {
                int slot = (tick * MESSAGES_PER_TICK + k) % PLAYERS;
                VectorMessage v{slot, {0, 0, 0}};
                placeof(slot, ms, v.v);
                if (k % 2 == 0) {
                    w.message(&raw, ms, encodeposition(v, w.out));
                } else {
                    float a = float(ms) / 1000.0f;
                    VectorMessage look{slot, {std::cos(a), std::sin(a), 0}};
                    w.message(&raw, ms, encodeorientation(look, w.out));
                }
            }
            if (tick == 30)
                buildone(&w, ms, s % PLAYERS, &seed, &raw);
        }
        w.chunk(DEMO_CHUNK_MESSAGES, uint32_t(s * 1000), raw);
        if ((s + 1) % 60 == 0)
            snapshot(&w, uint32_t((s + 1) * 1000));
    }
    w.chunk(DEMO_CHUNK_END, uint32_t(seconds * 1000), {});
    return w.file;
}

const std::vector<uint8_t>& hourdemo()
{
    static std::vector<uint8_t> demo = syntheticdemo(3600);
    return demo;
}

// A seek just before a snapshot runs forward the longest: 59.9 s.
void BM_PlaybackSeekInAnHour(benchmark::State& state)
{
    if (!gamemodels()) {
        state.SkipWithError("the game's models are not built");
        return;
    }
    const std::vector<uint8_t>& demo = hourdemo();
    char why[200];
    if (!playbackopen(demo.data(), demo.size(), why, sizeof why) || playback.timeline.endms != 3600000) {
        state.SkipWithError(why);
        return;
    }
    uint32_t seed = 7;
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        uint32_t minute = (seed >> 8) % 60;
        if (!playbackseek(minute * 60000 + 59900, why, sizeof why))
            state.SkipWithError(why);
    }
    state.counters["file_MB"] = double(demo.size()) / 1e6;
}
BENCHMARK(BM_PlaybackSeekInAnHour)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening the hour: every chunk inflated and checked once.
void BM_PlaybackOpenAnHour(benchmark::State& state)
{
    const std::vector<uint8_t>& demo = hourdemo();
    static WatchTimeline timeline;
    char why[200];
    for (auto _ : state)
        if (!timelineload(&timeline, demo.data(), demo.size(), why, sizeof why))
            state.SkipWithError(why);
}
BENCHMARK(BM_PlaybackOpenAnHour)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten seconds of a minute's recording at 30 frames a second, following a
// player in the middle of the others; the frames go to the sink (kept) or to
// PNG files (written).
void framesbench(benchmark::State& state, bool written)
{
    static std::vector<uint8_t> demo = syntheticdemo(60);
    FramesOptions o;
    o.width = 1280;
    o.height = 720;
    o.from = 20;
    o.to = 30;
    o.follow = 0;
    o.threads = int(state.range(0));
    char why[200];
    if (!framesinit(GAME_DIR, o, why, sizeof why)) {
        state.SkipWithError(why);
        return;
    }
    std::string dir = "/tmp/brickfray-frames-bench-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0777);
    long frames = 0;
    for (auto _ : state) {
        int n = written ? writeframes(demo.data(), demo.size(), o, dir, why, sizeof why)
                        : drawframes(demo.data(), demo.size(), o, [](int, const uint32_t*, void*) {}, nullptr, why,
                                     sizeof why);
        if (n < 0)
            state.SkipWithError(why);
        frames += n;
    }
    std::string clear = "rm -rf '" + dir + "'";
    if (system(clear.c_str()) != 0)
        state.SkipWithError("cannot remove the frames");
    state.counters["frames_per_s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

void BM_DemoFramesDrawn(benchmark::State& state)
{
    framesbench(state, false);
}
BENCHMARK(BM_DemoFramesDrawn)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DemoFramesWritten(benchmark::State& state)
{
    framesbench(state, true);
}
BENCHMARK(BM_DemoFramesWritten)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
