#pragma once
// The server's answer to the server query (net/serverquery.h): its name,
// limit, map, score, connected players and spectators, from its own state,
// within the answer budgets of net/querylimit.h, in the version it was asked
// in. A query takes no player slot and is not a connection: playercount does
// not change.
#include <cstddef>
#include <cstdint>

// Makes the game host answer queries (during its services and, through
// serveranswerwaiting, between ticks) with fresh budgets.
void serverqueryinstall();
// Between ticks: the queries waiting at the head of the socket, a bounded
// number of them, so that a flood cannot hold the loop from its next tick.
void serveranswerwaiting();
// The handler itself, for benchmarks: the answer to a request from address
// (network byte order), its length in answer, 0 for none.
size_t serveranswerquery(uint32_t address, const uint8_t* bytes, size_t length, uint8_t* answer);
