#pragma once
// The ENet transport both programs use: one host per link, channel 0 only,
// unlimited bandwidth, the range coder on every host.
#include <cstddef>
#include <cstdint>

#include <enet/enet.h>

#include "net/protocol.h"

// A host and, for the client and master links, the one peer it talks to.
struct NetHost {
    ENetHost* host;
    ENetPeer* peer;
};

// Wait of the blocking services: connecting, downloading, disconnecting.
constexpr int NET_WAIT_MS = 2500;

// ENet start-up and shutdown, once per program. 0 on success, -1 on failure.
int netstartup();
void netshutdown();

// Creates a host bound to address (nullptr: any local port, no listening) with
// the given peer slots and switches the range coder on. 0 on success; -1 when
// the host or the coder cannot be made, leaving net empty.
int nethostcreate(NetHost* net, const ENetAddress* address, int peers);
void nethostdestroy(NetHost* net);
// The server's game host: all local addresses, one peer slot per player.
int gamehostcreate(NetHost* game, int maxplayers, uint16_t port = GAME_PORT);
// The UDP port the host is bound to (useful when it was asked for port 0).
uint16_t nethostport(const NetHost* net);

// Copies the bytes into a reliable or unsequenced packet and queues it on
// channel 0. 0 when queued; -1 for an empty message or when the peer refused
// it (the packet is freed).
int sendreliable(ENetPeer* peer, const void* bytes, size_t length);
int sendunsequenced(ENetPeer* peer, const void* bytes, size_t length);

// Hands the packet to every fully connected peer of the host on channel 0,
// peers still downloading the map included; a packet nobody took is freed.
void broadcast(NetHost* net, ENetPacket* packet);
// The same for a reliable copy of the bytes.
void broadcastreliable(NetHost* net, const void* bytes, size_t length);

void netflush(NetHost* net);
// Polite disconnect (data 0): the other side gets a disconnect event.
void netdisconnect(ENetPeer* peer);
// Drops the peer at once without telling the other side.
void netreset(ENetPeer* peer);

// Ends the link of a one-peer host: polite disconnect, then 2500 ms waits
// while events keep coming, until the disconnect is confirmed; received
// packets are dropped and a wait without events resets the peer. The host
// stays for nethostdestroy.
void netclose(NetHost* link);
