// The server's hot paths in-process: one game tick with a full server, and
// the join sequence that queues a generated world for a new player.
#include <benchmark/benchmark.h>
#include <cstring>

#include "net/transport.h"
#include "platform/clock.h"
#include "server/joinsequence.h"
#include "server/loop.h"
#include "server/rules.h"
#include "server/serverstate.h"
#include "simulation/grenade.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "world/mapfile.h"
#include "world/mapgen.h"
#include <enet/enet.h>

namespace {

void generatedworld()
{
    static bool made = false;
    if (made)
        return;
    mapgenerate(12345);
    mapload();
    made = true;
}

// A game host on a free port, so that a running server is not disturbed; one
// peer slot more than the players, for the joining connection.
int openhost(int peers)
{
    if (server.game.host)
        return 1;
    if (netstartup() != 0)
        return 0;
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = 0;
    return nethostcreate(&server.game, &address, peers) == 0;
}

// 32 connections from one in-process client host, attached to the slots, so
// that the tick's sends reach real peers.
NetHost peers{};

int connectpeers()
{
    if (peers.host)
        return 1;
    if (nethostcreate(&peers, nullptr, MAX_PLAYERS) != 0)
        return 0;
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = nethostport(&server.game);
    for (int i = 0; i < MAX_PLAYERS; i++)
        enet_host_connect(peers.host, &address, 1, 0);
    int connected = 0;
    ENetEvent event;
    for (int round = 0; round < 2000 && connected < MAX_PLAYERS; round++) {
        while (enet_host_service(peers.host, &event, 0) > 0) {
        }
        while (enet_host_service(server.game.host, &event, 1) > 0)
            if (event.type == ENET_EVENT_TYPE_CONNECT)
                players[connected++].peer = event.peer;
    }
    return connected == MAX_PLAYERS;
}

// A full server: 32 joined players walking, 16 grenades in flight. With
// newsecond every tick also sends each player's position to the 31 others
// (the once-a-second tick, the heaviest one).
void tickfullserver(benchmark::State& state, int everytickanewsecond)
{
    generatedworld();
    if (!openhost(MAX_PLAYERS + 1) || !connectpeers()) {
        state.SkipWithError("no host");
        return;
    }
    server.caplimit = 3;
    server.votetarget = -1;
    placeobjectives();
    for (int i = 0; i < MAX_PLAYERS; i++) {
        // playerinit keeps the slot's peer.
        playerinit(i, TOOL_GUN, i & 1, i & 1, 0, SPAWN_BLOCK_COLOR, "Bench");
        spawnannounce(i, 1);
        players[i].moveforward = 1;
        players[i].moveleft = i & 2 ? 1 : 0;
    }
    server.grenadecount = 0;
    for (int g = 0; g < MAX_GRENADES; g++) {
        Grenade& n = server.grenades[server.grenadecount];
        if (grenadethrow(g, 1e9f, 0, &n))
            server.grenadecount++;
    }
    server.now = 0;
    server.dt = 1.0f / 60.0f;
    for (auto _ : state) {
        server.now += server.dt;
        if (everytickanewsecond)
            server.lastsecond = 0;
        servertick();
        // The clients take what was sent, outside the measured time.
        state.PauseTiming();
        ENetEvent event;
        while (enet_host_service(peers.host, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        state.ResumeTiming();
    }
    state.counters["grenades"] = server.grenadecount;
    int alive = 0;
    for (const PlayerState& p : players)
        alive += p.alive;
    state.counters["alive"] = alive;
}
void BM_TickFullServer(benchmark::State& state)
{
    tickfullserver(state, 0);
}
BENCHMARK(BM_TickFullServer)->Unit(benchmark::kMicrosecond);

void BM_TickFullServerNewSecond(benchmark::State& state)
{
    tickfullserver(state, 1);
}
BENCHMARK(BM_TickFullServerNewSecond)->Unit(benchmark::kMicrosecond);

void BM_JoinSequenceGeneratedWorld(benchmark::State& state)
{
    generatedworld();
    if (!openhost(MAX_PLAYERS + 1)) {
        state.SkipWithError("no host");
        return;
    }
    NetHost client{};
    if (nethostcreate(&client, nullptr, 1) != 0) {
        state.SkipWithError("no client host");
        return;
    }
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = nethostport(&server.game);
    server.caplimit = 3;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh connection each time, so that queued maps do not pile up.
        client.peer = enet_host_connect(client.host, &address, 1, 0);
        ENetPeer* peer = nullptr;
        ENetEvent event;
        for (int i = 0; i < 200 && !peer; i++) {
            enet_host_service(client.host, &event, 1);
            if (enet_host_service(server.game.host, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
                peer = event.peer;
        }
        if (!peer) {
            state.SkipWithError("no connection");
            break;
        }
        for (PlayerState& p : players)
            p.connected = 0;
        memset(&players[0], 0, sizeof players[0]);
        players[0].connected = 1;
        players[0].team = -1;
        players[0].peer = peer;
        state.ResumeTiming();
        benchmark::DoNotOptimize(sendjoinsequence(peer, 0));
        state.PauseTiming();
        netreset(peer);
        enet_peer_reset(client.peer);
        state.ResumeTiming();
    }
    nethostdestroy(&client);
}
BENCHMARK(BM_JoinSequenceGeneratedWorld)->Unit(benchmark::kMillisecond);

} // namespace
