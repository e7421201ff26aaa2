// A join over a distant link: the server's own tick loop on a generated world
// serves joins through a proxy that delays every datagram by half the round
// trip each way; the time is from the connect to the world loaded on the
// client, as a player waits for it. The burst has several clients start their
// joins at the same instant, each through a proxy of its own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <vector>

#include "delayproxy.h"
#include "client/session/session.h"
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
            serveridle();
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
        if (connecttoserver(&client, LOOPBACK, RELEASE, proxyport) != 0 || sessiondownloadfrom(&client) != 0) {
            state.SkipWithError("join failed");
            break;
        }
        state.PauseTiming();
        mapbytes = double(session.download.mapbytes);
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

// A joining client in a process of its own (each needs its own world): for
// every proxy port read from go it joins through that port, writes the
// seconds from the port's arrival to the loaded world (negative on failure)
// to done, and leaves; port 0 ends it. Forked before any thread exists.
[[noreturn]] void joinonrequest(int go, int done)
{
    uint16_t port;
    if (netstartup() != 0)
        _exit(1);
    while (read(go, &port, sizeof port) == sizeof port && port != 0) {
        double start = double(clockcounter()) * 1e-9;
        NetHost client{};
        double seconds = -1;
        if (connecttoserver(&client, LOOPBACK, RELEASE, port) == 0 && sessiondownloadfrom(&client) == 0)
            seconds = double(clockcounter()) * 1e-9 - start;
        if (write(done, &seconds, sizeof seconds) != sizeof seconds)
            break;
        disconnectfromserver(&client);
        nethostdestroy(&client);
    }
    _exit(0);
}

void BM_JoinBurstThroughDelay(benchmark::State& state)
{
    const int count = int(state.range(1));
    int go[2], done[2];
    if (pipe(done) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    std::vector<int> gos;
    std::vector<pid_t> joiners;
    for (int i = 0; i < count; i++) {
        if (pipe(go) != 0)
            break;
        fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            close(go[1]);
            joinonrequest(go[0], done[1]);
        }
        close(go[0]);
        gos.push_back(go[1]);
        joiners.push_back(child);
    }
    uint16_t serverport = 0;
    pid_t server = startserver(&serverport);
    std::vector<DelayProxy*> proxies;
    std::vector<uint16_t> ports;
    for (int i = 0; server > 0 && i < count; i++) {
        uint16_t port;
        if (DelayProxy* proxy = delayproxystart(serverport, int(state.range(0)), &port)) {
            proxies.push_back(proxy);
            ports.push_back(port);
        }
    }
    if (server < 0 || int(gos.size()) != count || int(ports.size()) != count)
        state.SkipWithError("no server, joiner or proxy");
    double slowest = 0, total = 0, joins = 0;
    for (auto _ : state) {
        if (int(ports.size()) != count)
            break;
        for (int i = 0; i < count; i++)
            if (write(gos[size_t(i)], &ports[size_t(i)], sizeof(uint16_t)) != sizeof(uint16_t))
                state.SkipWithError("joiner gone");
        double last = 0;
        for (int i = 0; i < count; i++) {
            double seconds = -1;
            if (read(done[0], &seconds, sizeof seconds) != sizeof seconds || seconds < 0) {
                state.SkipWithError("join failed");
                break;
            }
            last = seconds > last ? seconds : last;
            total += seconds;
            joins++;
        }
        // The burst is over when its last client has the world.
        state.SetIterationTime(last);
        slowest = last > slowest ? last : slowest;
    }
    for (int fd : gos) {
        uint16_t stop = 0;
        // A joiner that has already ended needs no stop.
        [[maybe_unused]] ssize_t sent = write(fd, &stop, sizeof stop);
        close(fd);
    }
    for (pid_t child : joiners)
        waitpid(child, nullptr, 0);
    for (DelayProxy* proxy : proxies)
        delayproxystop(proxy);
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    close(done[0]);
    close(done[1]);
    state.counters["slowest_s"] = slowest;
    state.counters["mean_s"] = joins ? total / joins : 0;
    netshutdown();
}
BENCHMARK(BM_JoinBurstThroughDelay)
    ->ArgNames({"roundtrip_ms", "clients"})
    ->Args({50, 1})
    ->Args({50, 8})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

} // namespace
