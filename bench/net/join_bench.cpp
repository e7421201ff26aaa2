// The join over loopback for a generated world: from the connect to the world
// loaded on the client. The server side is a forked child with its own copy
// of the world, serving one join after another.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "client/session/session.h"
#include "net/connection.h"
#include "net/maptransfer.h"
#include "world/mapgen.h"
#include "world/mapfile.h"
#include <enet/enet.h>

namespace {

// The client sends this value on connecting and the server child admits against it, so both must
// use the same one.
constexpr uint32_t RELEASE = 0x0BE7C4A1;

// Loops until a send fails, and the 1 it then returns becomes the child's exit status; normally
// the parent's SIGTERM ends it.
int servejoins(NetHost* server)
{
    static PlayerState slots[MAX_PLAYERS];
    for (;;) {
        NetEvent e;
        if (netservice(server, &e, 100) <= 0)
            continue;
        neteventdone(&e);
        // The host is created for one peer, so a disconnect means that nobody is left and all
        // slots can be cleared for the next join.
        if (e.type == NET_EVENT_DISCONNECT)
            memset(slots, 0, sizeof slots);
        if (e.type != NET_EVENT_CONNECT)
            continue;
        int slot = admitconnection(e, RELEASE, slots, 0);
        if (slot < 0)
            continue;
        slots[slot].connected = 1;
        slots[slot].team = -1;
        GameStateMessage state{};
        state.ownslot = slot;
        if (sendmap(server, e.peer) != 0 || sendgamestate(e.peer, nullptr, 0, state) != 0)
            return 1;
    }
}

void BM_JoinGeneratedWorld(benchmark::State& state)
{
    netstartup();
    // The world is built before the fork, so the child starts with its own copy; the fixed seed
    // gives each run the same world.
    mapgenerate(12345);
    mapload();
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    NetHost server;
    if (nethostcreate(&server, &address, 1) != 0) {
        state.SkipWithError("no server host");
        return;
    }
    uint16_t port = nethostport(&server);
    uint32_t loopback = address.host;
    // Empties the stdio buffers so that the child doesn't inherit pending text and print it again.
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0)
        _exit(servejoins(&server));
    // Drops just the parent's copy; the child's inherited descriptor keeps the socket and its port
    // open.
    nethostdestroy(&server);

    double wirebytes = 0, mapbytes = 0;
    for (auto _ : state) {
        NetHost client;
        if (connecttoserver(&client, loopback, RELEASE, port) != 0 || sessiondownloadfrom(&client) != 0) {
            state.SkipWithError("join failed");
            break;
        }
        state.PauseTiming();
        // Read before the host is destroyed. Each join overwrites these, so the counters describe
        // the last one.
        wirebytes = double(client.host->totalReceivedData);
        mapbytes = double(session.download.mapbytes);
        disconnectfromserver(&client);
        nethostdestroy(&client);
        state.ResumeTiming();
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    state.counters["map_bytes"] = mapbytes;
    state.counters["wire_bytes"] = wirebytes;
    state.counters["wire_per_map"] = mapbytes > 0 ? wirebytes / mapbytes : 0;
    netshutdown();
}
// Wall time is used because a join is largely waiting, which CPU time would miss.
BENCHMARK(BM_JoinGeneratedWorld)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
