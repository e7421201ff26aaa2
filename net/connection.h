#pragma once
// Making and ending the game connection: the client's connect and disconnect,
// and the server's admission test for a new peer.
#include <cstdint>

#include "net/transport.h"
#include "simulation/player.h"

// The client's fatal texts for a connect that failed and for a connection
// lost during play.
constexpr const char* CONNECT_FAILED_TEXT = "Server Connection Failed: It's either full or misconfigured";
constexpr const char* SERVER_LOST_TEXT = "Server disconnect or kick: also check latest game version";

// Client: creates the client host, connects to (address, port) with the
// connect data (the release value, or spectatorconnectdata of it) and waits
// up to 2500 ms for the connection.
// address is an IPv4 address in network byte order. 0 when connected; 1 when
// the host, the coder or the connect could not be set up or no connection came
// within the wait (the host is then destroyed again).
int connecttoserver(NetHost* client, uint32_t address, uint32_t connectdata, uint16_t port = GAME_PORT);

// Client: ends the game connection politely (netclose); the host stays for
// nethostdestroy.
void disconnectfromserver(NetHost* client);

// Server: the slot a new connection gets, or -1 when it must be refused: its
// connect data differs from the release value, no slot below maxplayers is free
// (slots[i].connected), or its address is refused (banned or lately kicked;
// the server decides). A refused address gets the same answer as a full
// server.
int admitslot(uint32_t connectdata, uint32_t release, const PlayerState* slots, int maxplayers, int refused);

// Server, on a connect event: the admitted slot below maxplayers, or -1 after
// resetting the peer.
int admitconnection(const NetEvent& event, uint32_t release, const PlayerState* slots, int maxplayers, int refused);

// The connect data of a spectator: a connection that takes no player slot and
// watches the game. It differs from the release value, so a server that has
// no spectators refuses it as it refuses another build, and a player's
// client never presents it.
constexpr uint32_t SPECTATOR_CONNECT_MARK = 0x57415443; // "WATC"
inline uint32_t spectatorconnectdata(uint32_t release)
{
    return release ^ SPECTATOR_CONNECT_MARK;
}
