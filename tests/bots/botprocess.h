#pragma once
// The real bot program run from a game folder, its output read like the
// server's (serverwaitfor, serverwaitexit, serverkill), and the watching side:
// what a scripted client learns about the players from the server.
#include <csignal>
#include <string>
#include <vector>

#include "serverprocess.h"
#include "testclient.h"

struct BotProcess : ServerProcess {
    BotProcess() = default;
    BotProcess(const BotProcess&) = delete;
    BotProcess& operator=(const BotProcess&) = delete;
    ~BotProcess() { serverkill(*this); }
};

// Copies the bot program into dir (beside its client.exe and assets) and
// starts it there with the arguments, against the local server on the port
// of server.
int startbots(BotProcess& b, const std::string& dir, const ServerProcess& server,
              const std::vector<std::string>& arguments);
// The same with the arguments exactly as given (the host among them).
int startbotwith(BotProcess& b, const std::string& dir, const std::vector<std::string>& arguments);
void signalbots(const BotProcess& b, int signal);

// What the watcher saw: per slot, the name of its spawn, the positions it
// was reported at, the last look direction relayed (only players within 128
// voxels of the watcher's get them), whether it lives, its tool, and the
// actions it took.
struct PlayerLog {
    std::string name;
    int team = -1;
    std::vector<std::vector<float>> positions;
    std::vector<float> look;
    int alive = 0;
    int spawncolumn[2] = {-1, -1}; // x, y of its last spawn
    int tool = 3; // TOOL_GUN: a spawn hands out the gun
    int relayedtool = -1; // the last tool change relayed, -1 none
    int blockcolor = -1;  // the last block colour relayed, -1 none
    int shots = 0; // trigger presses while holding the gun
    int builds = 0;
    int buildtool = -1, buildcolor = -1; // tool and colour known at its last build
    int grenades = 0;  // grenades thrown (their relays)
    int grenadetool = -1; // tool known at its last grenade
    int killedby = -1; // slot credited with its last death, -1 none
};
struct Crater {
    int x, y, z; // the voxel a grenade went off in
};
struct GameLog {
    PlayerLog players[32];
    int digs = 0;   // dig relays carry no slot
    std::vector<Crater> craters; // in the order they came
    int kills = 0;
    int wins = 0;
    int winnerteam = -1;
};
// Reads every message in c's inbox into the log and empties the inbox.
void readgamelog(TestClient& c, GameLog& log);

// The map a client joining now receives.
std::vector<uint8_t> freshmap(unsigned release);
// Two maps hold the same world: every column has the same slabs (the same
// voxels solid and the same ones coloured), and each colour, shade aside,
// within the noise that the server and each client add on their own to
// newly dug earth and built blocks (the low three bits of each channel).
// Empty when they agree, else where they first differ.
std::string worlddifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
// The release value the server expects: that of the game folder's client.exe.
unsigned gamerelease(const std::string& dir);
