#pragma once
// Connections: acceptance of a new peer and removal of a player.
#include "net/disconnect.h"
#include "net/transport.h"

// Accepts or resets a newly connected peer; on acceptance the map and the
// game state are queued for it.
void playeraccept(const NetEvent& event);
// A kick with a reason disconnects politely, so that the player is shown it.
void removeplayer(int slot, int kicked, uint32_t reason = DISCONNECT_UNSPECIFIED);
// Drops a misbehaving client at once (its peer is reset, its address stays
// welcome) with a console line giving the reason.
void dropplayer(int slot, const char* reason);
// Slot of a peer from its user data, -1 when it has none.
int peerslot(const NetPeer* peer);
// After a console notice: the line typed so far, when there is one.
void consolereprint();
