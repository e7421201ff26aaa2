#pragma once
// A UDP proxy on loopback that holds every datagram for half a round trip in
// each direction, as a distant server would: clients send to its port, it
// forwards to the server's port and back. It runs on a thread of its own.
#include <cstdint>

struct DelayProxy;

// Starts forwarding to 127.0.0.1:serverport with the round trip given;
// nullptr when its sockets cannot be made. *port is the port to connect to.
DelayProxy* delayproxystart(uint16_t serverport, int roundtripms, uint16_t* port);
void delayproxystop(DelayProxy* proxy);
