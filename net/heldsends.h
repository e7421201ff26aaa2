#pragma once
// Reliable packets held back from ENet for a peer, oldest first. ENet walks
// all of a peer's unsent commands for every datagram any peer of the host
// sends while that peer's window is full, so eight maps queued whole cost the
// server's tick thread hundreds of milliseconds a tick. The map is therefore
// held here and handed to ENet as the window drains; whatever else is sent
// reliably to that peer meanwhile waits behind it, so the peer receives the
// same messages in the same order. Internal to the transport.
#include <cstddef>

struct _ENetHost;
struct _ENetPeer;
struct _ENetPacket;

// Packets a peer can have held; beyond it everything goes on to ENet at once.
constexpr int HELD_PACKETS_MAX = 2048;

// Packets held for the peer (0 for a host that has never held any).
int heldcount(const _ENetPeer* peer);
// Holds the packet behind the peer's others (the queue takes it over). When
// the queue is full, or no room for the host's queues can be made, the held
// packets and then this one go to ENet in order. 0 when held or sent; -1 when
// ENet refused one (it is freed).
int heldpush(_ENetPeer* peer, _ENetPacket* packet);
// Hands each peer's held packets to ENet while what ENet has for it, in
// flight and unsent, is less than the peer's window.
void heldfeed(_ENetHost* host);
// Frees the peer's held packets (the peer was reset or disconnected).
void heldclear(_ENetPeer* peer);
// Frees every queue of the host (before it is destroyed).
void helddestroy(_ENetHost* host);
