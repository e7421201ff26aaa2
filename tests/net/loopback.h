#pragma once
// Real ENet links on loopback for tests: a host pair pumped in one process,
// and a server host handed to a forked child (which then has its own world
// and player slots, as a separate server program would).
#include <sys/types.h>

#include <cstdint>
#include <functional>

#include "net/transport.h"
#include <enet/enet.h>

// 127.0.0.1 in network byte order.
uint32_t loopbackaddress();

// Creates a game host as the server does, on a free port instead of 32887.
void makeserverhost(NetHost* server, int peers);

// Services both hosts with 0 ms waits until done() holds or the time runs out;
// every event goes to onevent with the host it came from. Answers done().
using EventSink = std::function<void(NetHost* host, ENetEvent& event)>;
bool pumppair(NetHost* a, NetHost* b, const EventSink& onevent, const std::function<bool()>& done, int ms);

// Connects a fresh client host to server within one process; on success
// *serverpeer is the server's side of the link.
bool connectpair(NetHost* server, NetHost* client, uint32_t connectdata, ENetPeer** serverpeer);

// Forks; the child runs body on the server host and exits with its answer.
// The parent's copy of the host is closed; *port is where the child listens.
// Answers the child's pid.
pid_t runserverchild(NetHost* server, const std::function<int(NetHost*)>& body, uint16_t* port);
// The child's exit status, or -1 if it did not exit normally.
int waitchild(pid_t child);
