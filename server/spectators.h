#pragma once
// Spectators: connections that take no player slot and are not counted as
// players. Each gets the join sequence a player gets, with a game state that
// names no slot of its own, and then every message the outbox delivers to any
// player, once, on the same packet the players get. A spectator cannot act:
// whatever it sends is ignored (a console line at most every 10 s), and one
// that floods is dropped as a player would be. Refused addresses (bans and
// kicks) are refused to spectators too.
#include <cstdint>

#include "net/transport.h"

constexpr int SPECTATORS_DEFAULT = 8;
constexpr int SPECTATORS_MAX = 32;

// The "spectators" key of config.ini in the current folder: 0..32 places (0
// turns spectating off), default 8; another value is reported and the
// default used.
void spectatorsread();
// The places, as read, and those taken now.
int spectatorlimit();
int spectatorcount();
// Every place free; at start-up.
void spectatorsreset();

// A connect event carrying the spectator connect data: a free place and an
// address that is not refused get the join sequence; anything else resets
// the peer.
void spectatoraccept(const NetEvent& event);
// The place of a spectator's peer, -1 for any other peer.
int peerspectator(const NetPeer* peer);
// The spectator's disconnect event: its place is free again.
void spectatorleft(int place);
// A message from a spectator: ignored, counted against its budget (bucket
// MAX_PLAYERS + place, server/budget.h).
void spectatorreceived(int place);

// The peers of every spectator, for a delivery to the players: their number.
int spectatorpeers(NetPeer** out);
// Drops every spectator at address (network byte order), which has just been
// refused, with a console line.
void spectatorsrefused(uint32_t address);
// Drops the spectator in place (kick): 1 when there was one.
int spectatorkick(int place);
// The spectator's address (network byte order), 0 when the place is free.
uint32_t spectatoraddress(int place);
// The console's "spectators": the count, the limit and one line each.
void spectatorslist();
