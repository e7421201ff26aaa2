#pragma once
// Asking servers for their state with the server query (net/serverquery.h):
// one UDP socket that sends requests and takes answers, for many servers at
// once (the master's probes, a list of servers), and one blocking call for a
// single server. The token of each request is the sender's millisecond
// counter, so an answer alone gives its round trip.
#include <cstdint>

#include "net/serverquery.h"

struct QueryLink {
    int socket; // -1: closed
};

// 0 with an open socket on any local port; -1 when none can be made.
int querylinkopen(QueryLink* link);
void querylinkclose(QueryLink* link);
// Sends a request of the version to (address, port), IPv4 in network byte
// order. 0 when sent.
int querysend(QueryLink* link, uint32_t address, uint16_t port, uint8_t version = QUERY_VERSION);

struct QueryResult {
    uint32_t address; // network byte order
    uint16_t port;
    int roundtripms;
    QueryAnswer answer;
};

// Waits up to timeoutms for one well-formed answer (other datagrams are
// dropped). 1 with the result, 0 on time-out, -1 on a socket failure.
int queryreceive(QueryLink* link, int timeoutms, QueryResult* result);

enum QueryStatus { QUERY_ANSWERED, QUERY_NO_ANSWER, QUERY_FAILED };
// Asks one server and waits up to timeoutms for its answer, asking once more
// half way through in case a datagram was lost (in the first version, which
// a server older than the spectators answers too).
QueryStatus queryserver(uint32_t address, uint16_t port, int timeoutms, QueryResult* result);
