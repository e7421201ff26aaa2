// A join over a distant link: the server's own tick loop on a generated world
// serves joins through a proxy that delays every datagram by half the round
// trip each way; the time is from the connect to the world loaded on the
// client, as a player waits for it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

#include "delayproxy.h"
#include "net/connection.h"
#include "net/maptransfer.h"
#include "net/transport.h"
#include "platform/clock.h"
#include "server/loop.h"
#include "server/rules.h"
#include "server/serverstate.h"
#include "simulation/player.h"
#include "world/detach.h"
#include "world/edit.h"
#include "world/mapfile.h"
#include "world/mapgen.h"

namespace {

constexpr uint32_t RELEASE = 0x5EED1E55;
constexpr uint32_t LOOPBACK = 0x0100007F; // 127.0.0.1 in network byte order

// The server program from its main loop on: ticks at 60 a second.
[[noreturn]] void serveforever()
{
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    for (;;) {
        float now = clockseconds();
        float dt = fabsf(now - server.previoustick);
        if (dt < 1.0f / 60.0f) {
            sleepms(1);
            continue;
        }
        server.now = now;
        server.dt = dt;
        servertick();
    }
}

pid_t startserver(uint16_t* port)
{
    for (PlayerState& p : players)
        p.connected = 0;
    editreset();
    mapgenerate(12345);
    mapload();
    detachsweep();
    server.caplimit = 3;
    server.maxplayers = MAX_PLAYERS;
    server.releasevalue = RELEASE;
    server.votetarget = -1;
    server.previoustick = -1.0f;
    server.lastsecond = wallseconds();
    placeobjectives();
    clockreset();
    if (netstartup() != 0 || gamehostcreate(&server.game, MAX_PLAYERS, 0) != 0)
        return -1;
    *port = nethostport(&server.game);
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0)
        serveforever();
    nethostdestroy(&server.game);
    return child;
}

void BM_JoinThroughDelay(benchmark::State& state)
{
    uint16_t serverport = 0, proxyport = 0;
    pid_t child = startserver(&serverport);
    if (child < 0) {
        state.SkipWithError("no server");
        return;
    }
    DelayProxy* proxy = delayproxystart(serverport, int(state.range(0)), &proxyport);
    if (!proxy) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        state.SkipWithError("no proxy");
        return;
    }
    double mapbytes = 0, wirebytes = 0;
    for (auto _ : state) {
        NetHost client{};
        DownloadResult result;
        if (connecttoserver(&client, LOOPBACK, RELEASE, proxyport) != 0 || downloadmap(&client, {}, &result) != 0) {
            state.SkipWithError("join failed");
            break;
        }
        state.PauseTiming();
        mapbytes = double(result.mapbytes);
        wirebytes = double(nethostreceived(&client));
        disconnectfromserver(&client);
        nethostdestroy(&client);
        state.ResumeTiming();
    }
    delayproxystop(proxy);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    state.counters["map_bytes"] = mapbytes;
    state.counters["wire_bytes"] = wirebytes;
    netshutdown();
}
BENCHMARK(BM_JoinThroughDelay)
    ->ArgName("roundtrip_ms")
    ->Arg(0)
    ->Arg(50)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace
