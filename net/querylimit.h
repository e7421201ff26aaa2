#pragma once
// How often a server answers queries: per sender address a bucket that fills
// at QUERY_ADDRESS_RATE a second up to QUERY_ADDRESS_BURST, and one bucket for
// all senders together, so that neither one address (perhaps forged, to point
// the answers at a third party) nor many make the server send much, and the
// work of one tick stays small. The table of addresses is fixed: an address
// takes a free entry or one whose bucket has filled again; when every entry of
// its set is busy the query is refused.
#include <cstdint>

constexpr float QUERY_ADDRESS_RATE = 4.0f;
constexpr float QUERY_ADDRESS_BURST = 8.0f;
constexpr float QUERY_TOTAL_RATE = 1000.0f;
constexpr float QUERY_TOTAL_BURST = 32.0f;
constexpr int QUERY_LIMIT_SETS = 128;
constexpr int QUERY_LIMIT_WAYS = 4;

struct QueryBucket {
    uint32_t address; // network byte order; 0 with used 0: free
    int used;
    float tokens;
    float last; // seconds of the last refill
};

struct QueryLimit {
    QueryBucket buckets[QUERY_LIMIT_SETS][QUERY_LIMIT_WAYS];
    QueryBucket total;
};

// Every bucket free and the total one full.
void querylimitreset(QueryLimit* limit);
// 1 when a query from address may be answered at now (seconds, never going
// back), taking one token from its bucket and the total; 0 otherwise.
int querylimitallow(QueryLimit* limit, uint32_t address, float now);
