#pragma once
// Connections: acceptance of a new peer and removal of a player.
#include "net/disconnect.h"
#include "net/transport.h"

#include <cstdint>

// Accepts or resets a newly connected peer; on acceptance the map and the
// game state are queued for it.
void playeraccept(const NetEvent& event);
// A kick refuses the address for KICK_REFUSAL_SECONDS; with a reason it
// disconnects politely, so that the player is shown it.
void removeplayer(int slot, int kicked, uint32_t reason = DISCONNECT_UNSPECIFIED);
// Refuses address (network byte order) until then (BAN_FOREVER: for ever) and
// writes bans.txt.
void refuseaddress(uint32_t address, int64_t until, const char* reason);
// Drops a misbehaving client at once (its peer is reset, its address stays
// welcome) with a console line giving the reason.
void dropplayer(int slot, const char* reason);
// Slot of a peer from its user data, -1 when it has none.
int peerslot(const NetPeer* peer);
// After a console notice: the line typed so far, when there is one.
void consolereprint();
