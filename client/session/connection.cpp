/*
 * Passes each outgoing message first to the observer, if one is set, and then to the connected
 * peer as a reliable or unsequenced send.
 */
#include "client/session/connection.h"

NetHost clienthost;

namespace {
SendObserver sendobserver = nullptr;
}

void setsendobserver(SendObserver observer)
{
    sendobserver = observer;
}

void sendtoserver(const uint8_t* bytes, size_t length, int reliable)
{
    if (sendobserver)
        sendobserver(bytes, length, reliable);
    if (!clienthost.peer)
        return;
    if (reliable)
        sendreliable(clienthost.peer, bytes, length);
    else
        sendunsequenced(clienthost.peer, bytes, length);
}
