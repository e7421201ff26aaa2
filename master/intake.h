#pragma once
// Advertisement intake: the events of the master's links applied to the
// server table. A link must connect with MASTER_CONNECT_DATA, and its first
// message must be a well-formed MASTER_INFO; anything else ends the link. A
// server listed again at the same address and game port ends its old link.
#include <cstdint>

#include "master/servertable.h"
#include "net/transport.h"

// One event of a master host. timeoutms: the silence after which ENet drops
// a link.
void intakeevent(ServerTable* table, NetEvent* event, int64_t nowms, uint32_t timeoutms);
// Ends the links whose info is overdue. Answers how many it ended.
int intakeexpire(ServerTable* table, int64_t nowms);
