// The asking side of the server query, over ENet's socket calls.
#include "net/queryclient.h"

#include "platform/clock.h"

#include <enet/enet.h>

// The socket field is -1 from the start and takes a value only after the last step, so each
// failure leaves a closed link that querylinkclose accepts.
int querylinkopen(QueryLink* link)
{
    link->socket = -1;
    ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (s == ENET_SOCKET_NULL)
        return -1;
    ENetAddress any;
    any.host = ENET_HOST_ANY;
    any.port = 0;
    // Reads must not block: queryreceive reads until the socket is empty and only then waits, for
    // the time it has left.
    if (enet_socket_bind(s, &any) != 0 || enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1) != 0) {
        enet_socket_destroy(s);
        return -1;
    }
    link->socket = s;
    return 0;
}

void querylinkclose(QueryLink* link)
{
    if (link->socket != -1)
        enet_socket_destroy(link->socket);
    // Back to -1, so that a second close does nothing.
    link->socket = -1;
}

int querysend(QueryLink* link, uint32_t address, uint16_t port, uint8_t version)
{
    uint8_t request[QUERY_REQUEST_BYTES];
    ENetBuffer buffer;
    buffer.data = request;
    // The token is the clock at sending, which queryreceive subtracts on arrival, so no list of
    // pending requests is needed.
    buffer.dataLength = encodequeryrequest(millisecondcounter(), request, version);
    ENetAddress to;
    to.host = address;
    to.port = port;
    return enet_socket_send(link->socket, &to, &buffer, 1) == int(buffer.dataLength) ? 0 : -1;
}

int queryreceive(QueryLink* link, int timeoutms, QueryResult* result)
{
    uint32_t start = millisecondcounter();
    for (;;) {
        // One byte more than the longest answer, so that a longer datagram shows as such.
        uint8_t bytes[QUERY_ANSWER_MAX_BYTES + 1];
        ENetBuffer buffer;
        buffer.data = bytes;
        buffer.dataLength = sizeof bytes;
        ENetAddress from;
        int n = enet_socket_receive(link->socket, &from, &buffer, 1);
        if (n < 0)
            return -1;
        if (n > 0 && decodequeryanswer(bytes, size_t(n), &result->answer)) {
            result->address = from.host;
            result->port = from.port;
            // The difference stays right when the 32-bit counter wraps: sent at 0xFFFFFFF0 and
            // answered at 0x10 gives 32 ms.
            result->roundtripms = int(millisecondcounter() - result->answer.token);
            return 1;
        }
        if (n > 0)
            continue;
        // Reached only with the socket empty, so even a timeoutms of 0 takes an answer that is
        // already queued.
        int waited = int(millisecondcounter() - start);
        if (waited >= timeoutms)
            return 0;
        enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
        if (enet_socket_wait(link->socket, &wait, enet_uint32(timeoutms - waited)) != 0)
            return -1;
    }
}

QueryStatus queryserver(uint32_t address, uint16_t port, int timeoutms, QueryResult* result)
{
    QueryLink link;
    if (querylinkopen(&link) != 0)
        return QUERY_FAILED;
    QueryStatus status = QUERY_NO_ANSWER;
    uint32_t start = millisecondcounter();
    for (int tries = 0; tries < 2 && status == QUERY_NO_ANSWER; tries++) {
        // The repeat asks in the first version, which older servers answer too.
        if (querysend(&link, address, port, tries == 0 ? QUERY_VERSION : QUERY_VERSION_FIRST) != 0) {
            status = QUERY_FAILED;
            break;
        }
        // Both limits count from the same start: with timeoutms 1000 the first try ends at 500 and
        // the second at 1000. A late answer to the first request still counts during the second,
        // as the socket is the same.
        int until = tries == 0 ? timeoutms / 2 : timeoutms;
        for (;;) {
            int left = until - int(millisecondcounter() - start);
            int r = left > 0 ? queryreceive(&link, left, result) : 0;
            if (r < 0)
                status = QUERY_FAILED;
            if (r <= 0)
                break;
            // An answer from another sender is dropped, and the loop goes on with the time left
            // rather than a fresh time-out.
            if (result->address == address && result->port == port) {
                status = QUERY_ANSWERED;
                break;
            }
        }
    }
    querylinkclose(&link);
    return status;
}
