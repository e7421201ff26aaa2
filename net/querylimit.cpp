// The per-address and total answer budgets of the server query.
#include "net/querylimit.h"

namespace {

void refill(QueryBucket& b, float now, float rate, float burst)
{
    float gained = (now - b.last) * rate;
    if (gained > 0)
        b.tokens = b.tokens + gained > burst ? burst : b.tokens + gained;
    b.last = now;
}

// The bucket of address, or a free or refilled one taken for it; nullptr when
// all of its set are busy.
QueryBucket* bucketof(QueryLimit* limit, uint32_t address, float now)
{
    uint32_t hash = address * 2654435761u;
    QueryBucket* set = limit->buckets[(hash >> 16) % QUERY_LIMIT_SETS];
    QueryBucket* spare = nullptr;
    for (int i = 0; i < QUERY_LIMIT_WAYS; i++) {
        QueryBucket& b = set[i];
        if (b.used && b.address == address)
            return &b;
        if (!spare && (!b.used || (now - b.last) * QUERY_ADDRESS_RATE + b.tokens >= QUERY_ADDRESS_BURST))
            spare = &b;
    }
    if (spare)
        *spare = {address, 1, QUERY_ADDRESS_BURST, now};
    return spare;
}

} // namespace

void querylimitreset(QueryLimit* limit)
{
    *limit = {};
    limit->total = {0, 1, QUERY_TOTAL_BURST, 0};
}

int querylimitallow(QueryLimit* limit, uint32_t address, float now)
{
    QueryBucket* own = bucketof(limit, address, now);
    if (!own)
        return 0;
    refill(*own, now, QUERY_ADDRESS_RATE, QUERY_ADDRESS_BURST);
    refill(limit->total, now, QUERY_TOTAL_RATE, QUERY_TOTAL_BURST);
    if (own->tokens < 1 || limit->total.tokens < 1)
        return 0;
    own->tokens -= 1;
    limit->total.tokens -= 1;
    return 1;
}
