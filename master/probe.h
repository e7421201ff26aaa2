#pragma once
// Reachability: each listed server is asked at its game port with the server
// query (net/queryclient.h), which a game server answers without giving the
// asker a slot, when it is listed and every PROBE_INTERVAL_MS after. A server
// is reachable while it answers; a probe that got no answer by the next one
// marks it unreachable. The answer also gives the list its map and score.
#include <cstdint>

#include "master/servertable.h"
#include "net/queryclient.h"

constexpr int64_t PROBE_INTERVAL_MS = 30000;
// Bounded work per turn of the master loop: at most this many requests sent
// and answers taken.
constexpr int PROBES_PER_TURN = 64;

// Sends the probes that are due and takes the answers that have come.
void probeturn(ServerTable* table, QueryLink* link, int64_t nowms);
