#pragma once
// The transport both programs use: one host per link, channel 0 only,
// unlimited bandwidth, the range coder on every host. It runs over ENet, which
// stays behind this header: callers see hosts, peers and events, never the
// library's own records.
#include <cstddef>
#include <cstdint>

#include "net/protocol.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetPacket;
struct _ENetAddress;
using NetPeer = _ENetPeer;

// A host and, for the client and master links, the one peer it talks to.
struct NetHost {
    _ENetHost* host;
    NetPeer* peer;
};

enum NetEventType { NET_EVENT_NONE, NET_EVENT_CONNECT, NET_EVENT_DISCONNECT, NET_EVENT_RECEIVE };

// One event of a host. A received message's bytes stay valid until
// neteventdone, which every receive event must be given.
struct NetEvent {
    NetEventType type;
    NetPeer* peer;
    uint32_t data; // connect and disconnect: the peer's 32-bit data
    const uint8_t* bytes;
    size_t length;
    _ENetPacket* packet;
};

// Wait of the blocking services: connecting, downloading, disconnecting.
constexpr int NET_WAIT_MS = 2500;

// ENet start-up and shutdown, once per program. 0 on success, -1 on failure.
int netstartup();
void netshutdown();

// Creates a host bound to address (nullptr: any local port, no listening) with
// the given peer slots and switches the range coder on. 0 on success; -1 when
// the host or the coder cannot be made, leaving net empty.
int nethostcreate(NetHost* net, const _ENetAddress* address, int peers);
// The same bound to an IPv4 address in dotted form (nullptr: all local
// addresses) and port (0: any free port).
int nethostbind(NetHost* net, const char* ip, uint16_t port, int peers);
void nethostdestroy(NetHost* net);
// The server's game host: all local addresses, one peer slot per player and
// per spectator place.
int gamehostcreate(NetHost* game, int peers, uint16_t port = GAME_PORT);
// The UDP port the host is bound to (useful when it was asked for port 0).
uint16_t nethostport(const NetHost* net);

// Copies the bytes into a reliable or unsequenced packet and queues it on
// channel 0. 0 when queued; -1 for an empty message or when the peer refused
// it (the packet is freed).
int sendreliable(NetPeer* peer, const void* bytes, size_t length);
int sendunsequenced(NetPeer* peer, const void* bytes, size_t length);
// A reliable message held back from ENet for a bulk transfer: each service
// of the host (and netfeedheld) hands the peer's held messages to ENet as its
// window drains, and every
// reliable message sent to the peer meanwhile waits behind them, so the peer
// receives them all in the order they were sent. 0 when held or queued.
int sendreliableheld(NetPeer* peer, const void* bytes, size_t length);
// One packet of the bytes to each of count peers, reliable or unsequenced.
void sendmany(NetPeer* const* peers, int count, const void* bytes, size_t length, int reliable);

// A reliable copy of the bytes to every fully connected peer of the host on
// channel 0, peers still downloading the map included.
void broadcastreliable(NetHost* net, const void* bytes, size_t length);

// Waits up to timeoutms for one event of the host (0: only what is pending).
// 1 with an event, 0 when none came, -1 on a socket failure.
int netservice(NetHost* net, NetEvent* event, int timeoutms);
// Releases a received message.
void neteventdone(NetEvent* event);

// Connects the host to (address, port), IPv4 in network byte order, with the
// 32-bit connect data; the connect event comes from netservice. nullptr when
// the connect cannot be started.
NetPeer* netconnect(NetHost* net, uint32_t address, uint16_t port, uint32_t data);

// A peer's IPv4 address in network byte order.
uint32_t netpeeraddress(const NetPeer* peer);
// The peer slots of the peer's host.
int netpeerslots(const NetPeer* peer);
// The program's own reference kept with a peer (nullptr: none).
void netpeersetdata(NetPeer* peer, void* data);
void* netpeerdata(const NetPeer* peer);
// Bytes the host has received so far, for measurements.
uint32_t nethostreceived(const NetHost* net);

// The window of a peer: the reliable bytes it may have in flight. ENet's own
// 64 KiB makes a map transfer wait one round trip per 64 KiB (3.8 s for a
// generated map at 100 ms round trip). The server shares 2 MiB, what ENet's
// 64 KiB comes to over 32 peers, among the peers it is sending to, from 64 KiB
// up to 256 KiB each (1.2 s for that map), so that players joining at once
// never send more than a full server of ENet's would; up to eight joining
// together each have the most. ENet sets the window back when the other side
// reports its bandwidth, so the server sets its peers' windows every tick,
// and keeps ENet's throttle from shrinking a window below half of it.
constexpr uint32_t NET_PEER_WINDOW_MIN = 64u << 10;
constexpr uint32_t NET_PEER_WINDOW_MAX = 256u << 10;
constexpr uint32_t NET_HOST_WINDOW_BYTES = 2u << 20;
void netsharewindows(NetHost* net);
// Hands each peer's held messages to ENet while what ENet has for the peer,
// in flight and unsent, is less than its window. netservice does it first;
// called after a service it refills the windows its acknowledgements opened.
void netfeedheld(NetHost* net);
// Between services, while any peer has reliable data unacknowledged or held:
// reads the acknowledgements that arrived and sends what the windows then
// allow, so a transfer waits for the network rather than for the next tick.
// Events stay queued for the next netservice.
void netpump(NetHost* net);

// The server query (net/serverquery.h) on a host's socket: a datagram that
// begins with the query magic is given to the handler instead of to ENet, and
// the answer the handler writes (at most QUERY_ANSWER_MAX_BYTES; it returns
// the length, 0 for none) goes back to the sender at once. The address is in
// network byte order. nullptr drops such datagrams unanswered.
using NetQueryHandler = size_t (*)(uint32_t address, const uint8_t* bytes, size_t length, uint8_t* answer);
void nethostsetqueryhandler(NetHost* net, NetQueryHandler handler);

// Connects held back by their data: a connect request that carries the data
// of a limit is dropped before ENet gives it a peer while max peers of the
// host (connected, or with their own request under way) carry that data, as
// ENet drops every connect once all its peer slots are taken. So one host
// keeps a limit per kind of connection (players, spectators) and every other
// kind passes to ENet. 0 when set; -1 for too many limits.
struct NetConnectLimit {
    uint32_t data;
    int max;
};
constexpr int NET_CONNECT_LIMITS_MAX = 2;
int nethostlimitconnects(NetHost* net, const NetConnectLimit* limits, int count);
// 1 when datagrams wait unread on the host's socket. A service that yields no
// event reads at most 256 of them, so a caller that must keep up with its
// peers asks again.
int nethostwaiting(const NetHost* net);
// Between services: takes the queries waiting at the head of the host's
// socket, at most max datagrams, and stops at the first datagram of ENet's,
// which stays for netservice. Returns the query datagrams taken.
int nethostanswerwaiting(NetHost* net, int max);

void netflush(NetHost* net);
// Polite disconnect: the other side gets a disconnect event carrying data.
void netdisconnect(NetPeer* peer, uint32_t data = 0);
// Drops the peer at once without telling the other side.
void netreset(NetPeer* peer);

// Ends the link of a one-peer host: polite disconnect, then 2500 ms waits
// while events keep coming, until the disconnect is confirmed; received
// packets are dropped and a wait without events resets the peer. The host
// stays for nethostdestroy.
void netclose(NetHost* link);
