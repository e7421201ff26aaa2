#include "server/query.h"

#include "net/querylimit.h"
#include "net/serverquery.h"
#include "net/transport.h"
#include "platform/clock.h"
#include "server/serverstate.h"
#include "server/spectators.h"
#include "simulation/player.h"

#include <cstdio>

namespace {

// At most this many datagrams are taken between two ticks in one go.
constexpr int QUERIES_BETWEEN_TICKS_MAX = 64;

QueryLimit limit;
int64_t limitstart; // clockcounter at install

// Seconds since install for the budgets, read fresh because queries arrive
// between ticks too (game time belongs to the tick and stays as it is).
float querynow()
{
    return float(double(clockcounter() - limitstart) * 1e-9);
}

void fillanswer(uint32_t token, uint8_t version, QueryAnswer* a)
{
    a->version = version;
    a->token = token;
    a->maxplayers = server.maxplayers;
    a->caplimit = server.caplimit;
    a->score[0] = server.teamscore[0];
    a->score[1] = server.teamscore[1];
    snprintf(a->servername, sizeof a->servername, "%s", server.servername);
    snprintf(a->mapname, sizeof a->mapname, "%s", server.mapname);
    a->playercount = 0;
    for (int i = 0; i < MAX_PLAYERS && a->playercount < a->maxplayers; i++) {
        const PlayerState& p = players[i];
        if (!p.connected)
            continue;
        QueryPlayer& q = a->players[a->playercount++];
        q.slot = i;
        q.team = p.team < 0 ? QUERY_NO_TEAM : p.team;
        // A player that has not chosen a team has not sent its name yet.
        snprintf(q.name, sizeof q.name, "%s", p.team < 0 ? "" : p.name);
    }
    a->spectators = spectatorcount();
    a->spectatorlimit = spectatorlimit();
}

} // namespace

size_t serveranswerquery(uint32_t address, const uint8_t* bytes, size_t length, uint8_t* answer)
{
    uint32_t token;
    uint8_t version;
    if (!decodequeryrequest(bytes, length, &token, &version) || !querylimitallow(&limit, address, querynow()))
        return 0;
    QueryAnswer a;
    fillanswer(token, version, &a);
    return encodequeryanswer(a, answer);
}

void serverqueryinstall()
{
    querylimitreset(&limit);
    limitstart = clockcounter();
    nethostsetqueryhandler(&server.game, serveranswerquery);
}

void serveranswerwaiting()
{
    if (server.game.host)
        nethostanswerwaiting(&server.game, QUERIES_BETWEEN_TICKS_MAX);
}
