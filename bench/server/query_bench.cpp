// The server query's cost to the game server: the answer of a full server
// built and encoded in-process, and the whole way through the game host's
// socket (the asking side's send and receive included, so an upper bound).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <enet/enet.h>

#include "net/queryclient.h"
#include "net/transport.h"
#include "server/query.h"
#include "server/serverstate.h"
#include "simulation/player.h"

namespace {

// 32 players with names of 15 characters: the longest answer.
void fullserver()
{
    server.maxplayers = MAX_PLAYERS;
    server.caplimit = 3;
    snprintf(server.servername, sizeof server.servername, "%s", "A Server Name Of 31 Characters!");
    snprintf(server.mapname, sizeof server.mapname, "%s", "A map name of thirty-one chars.");
    for (int i = 0; i < MAX_PLAYERS; i++) {
        players[i].connected = 1;
        players[i].team = i & 1;
        snprintf(players[i].name, sizeof players[i].name, "Player%09d", i);
    }
}

// The answer budgets hold 8 queries an address and 32 in all at once: every
// 32 answers they start afresh, and each 8 come from another address.
uint32_t nextsender(int64_t n)
{
    if (n % 32 == 0)
        serverqueryinstall();
    return 0x0100007F + uint32_t((n % 32) / 8) * 0x01000000u;
}

void BM_QueryAnswerFullServer(benchmark::State& state)
{
    if (!server.game.host && (netstartup() != 0 || nethostbind(&server.game, "127.0.0.1", 0, MAX_PLAYERS) != 0)) {
        state.SkipWithError("no host");
        return;
    }
    fullserver();
    uint8_t request[QUERY_REQUEST_BYTES];
    encodequeryrequest(1, request);
    uint8_t answer[QUERY_ANSWER_MAX_BYTES];
    int64_t n = 0;
    size_t length = 0;
    for (auto _ : state) {
        length = serveranswerquery(nextsender(n++), request, sizeof request, answer);
        benchmark::DoNotOptimize(answer);
    }
    if (length != QUERY_ANSWER_MAX_BYTES)
        state.SkipWithError(("the answer is not the longest one: " + std::to_string(length)).c_str());
    state.counters["bytes"] = double(length);
}
BENCHMARK(BM_QueryAnswerFullServer)->Unit(benchmark::kMicrosecond);

void BM_QueryThroughGameSocket(benchmark::State& state)
{
    if (!server.game.host && (netstartup() != 0 || nethostbind(&server.game, "127.0.0.1", 0, MAX_PLAYERS) != 0)) {
        state.SkipWithError("no host");
        return;
    }
    fullserver();
    QueryLink link;
    if (querylinkopen(&link) != 0) {
        state.SkipWithError("no query socket");
        return;
    }
    const uint32_t loopback = 0x0100007F;
    uint16_t port = nethostport(&server.game);
    int64_t n = 0;
    for (auto _ : state) {
        // Every query comes from the one socket: its budget is renewed.
        if (n++ % 8 == 0)
            serverqueryinstall();
        querysend(&link, loopback, port);
        nethostanswerwaiting(&server.game, 1);
        QueryResult result;
        if (queryreceive(&link, 1000, &result) != 1) {
            state.SkipWithError("no answer");
            break;
        }
    }
    querylinkclose(&link);
}
BENCHMARK(BM_QueryThroughGameSocket)->Unit(benchmark::kMicrosecond);

} // namespace
