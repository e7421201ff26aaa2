#pragma once
// Shared set-up of the server tests: small worlds written with the world's
// own map saving, and a server started on one of them.
#include "serverprocess.h"
#include "testclient.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int FLAT_TOP = 40; // top voxel of the flat test world

// Flat ground with its top at z = top in every column, in the world in memory.
void makeflatworld(int top);
// Loads downloaded map bytes into the world in memory.
int loadworld(const std::vector<uint8_t>& bytes);
// Span lists of every column of the world in memory.
std::vector<int32_t> worldspans();

struct GameServer {
    ServerProcess process;
    unsigned release = 0;
    // A test that stopped early must not leave its server holding the port.
    ~GameServer();
};

// A server on the flat world "flat" with the config given, answered
// with max players 32, a name and no advertising; 1 once set up. The tests
// of the rules as written (players that walk two voxels a message, shoot
// from anywhere) run them without the fair-play checks.
int startgame(GameServer& g, const std::string& config = "caplimit 3\nfairplay 0\n", int maxplayers = 32);
// The same in a folder made by makeserverfolder (g.release set by the caller).
int startgamein(GameServer& g, const std::string& dir, int maxplayers = 32);
// "quit", the exit and the folder removed; returns the exit status.
int stopgame(GameServer& g);

// A joined player: its client, slot and spawn column.
struct Player {
    TestClient client;
    int slot = -1;
    float pos[3] = {};
};

// Connects from source, joins the team with the weapon and name, waits for the
// own spawn message. 1 on success.
int joinplayer(GameServer& g, Player& p, int team, int weapon, const std::string& name, const char* source,
               std::vector<TestClient*>& all);
// Sends positions within the tolerance until the server holds (x, y, z).
void walkto(Player& p, float x, float y, float z, std::vector<TestClient*>& all);
// The spawn of a slot in a MSG_SPAWN message: x, y of the column.
void spawncolumn(const std::vector<uint8_t>& m, int* slot, int* x, int* y, int* weapon);
