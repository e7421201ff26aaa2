#pragma once
// Wire constants of the game protocol: ports, message ids, objective
// sub-codes, text limits. Every game message is one packet whose id is the
// low four bits of byte 0.
#include <cstddef>
#include <cstdint>

constexpr uint16_t GAME_PORT = 32887;
constexpr uint16_t MASTER_PORT = 32886;
constexpr uint32_t MASTER_CONNECT_DATA = 16;

enum MessageId {
    MSG_POSITION = 0,
    MSG_ORIENTATION = 1,
    MSG_MOVEKEYS = 2,
    MSG_ACTIONKEYS = 3,
    MSG_HIT = 4, // client to server
    MSG_HEALTH = 4, // server to client
    MSG_GRENADE = 5,
    MSG_TOOL = 6,
    MSG_BLOCKCOLOR = 7,
    MSG_PLAYERSETUP = 8,
    MSG_OBJECTIVE = 9,
    MSG_SPAWN = 10,
    MSG_BLOCKACTION = 11,
    MSG_GAMESTATE = 12,  // bit 4 of byte 0 clear
    MSG_PLAYERLEFT = 12, // bit 4 of byte 0 set
    MSG_KILL = 13,
    MSG_CHAT = 14,
    MSG_MAPDATA = 15,
};

// Sub-codes of MSG_OBJECTIVE, bits 4..6 of byte 0.
enum ObjectiveCode {
    OBJ_HEIGHT = 0,
    OBJ_PICKUP = 1,
    OBJ_DROP = 2,
    OBJ_CAPTURE = 3,
    OBJ_RESTOCK = 4,
};

// The two intels and the two bases, numbered as OBJ_HEIGHT and the server's
// object table number them.
enum ObjectiveObject { OBJECT_BLUE_INTEL, OBJECT_GREEN_INTEL, OBJECT_BLUE_BASE, OBJECT_GREEN_BASE, OBJECT_COUNT };

enum BlockActionKind { BLOCK_BUILD = 0, BLOCK_REMOVE_ONE = 1, BLOCK_REMOVE_COLUMN3 = 2, BLOCK_REMOVE_BOX3 = 3 };

enum ChatMode { CHAT_SERVER = 0, CHAT_ALL = 1, CHAT_TEAM = 2 };

constexpr int NAME_MAX_CHARS = 15;        // player names
constexpr int CHAT_MAX_CHARS = 95;        // chat lines and server texts
constexpr int SERVER_NAME_MAX_CHARS = 31; // name advertised to the master server

// The most messages a second a server takes from one client: its budget fills
// at this rate up to the burst and a client that empties it is disconnected.
// The busiest honest client sends under a third of the rate (measured by the
// client's send-rate test).
constexpr int MESSAGE_BUDGET_PER_SECOND = 120;
constexpr int MESSAGE_BUDGET_BURST = 240;

// No game message other than MSG_MAPDATA is longer than this.
constexpr size_t MESSAGE_MAX_BYTES = 128;

// The id of a received packet, or -1 for an empty one.
inline int messageid(const uint8_t* bytes, size_t length)
{
    return length ? bytes[0] & 15 : -1;
}
