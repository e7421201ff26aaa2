#pragma once
// The master server's side of the advertisement link: the hosts that take
// game servers' links on one UDP port. One ENet host holds at most 4095
// peers, so several hosts share the port (SO_REUSEPORT; the kernel keeps each
// sender on one of them), each refusing more than a few links from one
// address already at the handshake.
#include <cstdint>

#include "net/transport.h"

constexpr int MASTER_LISTEN_HOSTS = 4;
constexpr int MASTER_PEERS_PER_HOST = 4095;

struct MasterListen {
    NetHost hosts[MASTER_LISTEN_HOSTS];
    uint16_t port;
    int next; // the host serviced first by the next masterlistenservice
};

// Binds the hosts to port on all local addresses (0: any free port, the same
// for all), each taking at most peraddress links from one IPv4 address.
// 0 on success; -1 leaves nothing open.
int masterlistenopen(MasterListen* listen, uint16_t port, int peraddress);
void masterlistenclose(MasterListen* listen);
// Waits up to timeoutms for a datagram on any host.
void masterlistenwait(MasterListen* listen, int timeoutms);
// One pending event of any host (servicing each in turn); 1 with an event.
int masterlistenservice(MasterListen* listen, NetEvent* event);
// A peer that acknowledges nothing for timeoutms is dropped by ENet (a
// disconnect event follows).
void masterpeertimeout(NetPeer* peer, uint32_t timeoutms);
// Milliseconds since anything arrived from the peer.
uint32_t masterpeersilence(const NetPeer* peer);
