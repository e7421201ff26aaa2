#pragma once
// The server's game-wide state: one record for the whole program.
#include <cstdint>

#include "net/protocol.h"
#include "net/transport.h"
#include "server/bans.h"
#include "simulation/grenade.h"

constexpr int CONSOLE_LINE_SIZE = 64;
constexpr int VOTE_SECONDS = 30;
constexpr int MAX_VOTERS = 8;


// A column and the z of the solid voxel the object rests on.
struct GameObject {
    int x, y, z;
};


struct ServerState {
    NetHost game;   // the game host on port
    NetHost master; // the master link; no host when not advertising
    int maxplayers;
    char servername[32];
    char mapname[32]; // as asked for at start-up; "gen" for a generated world
    int caplimit;
    uint16_t port; // the game port, config.ini key "port"
    uint32_t releasevalue;
    float now;
    float dt;
    float previoustick;
    int64_t lastsecond;
    int newsecond;
    int playercount;
    int masterpending;
    int64_t nextmasterupdate;
    GameObject objects[OBJECT_COUNT];
    int carrier[2]; // per team: slot carrying the other team's intel, -1 none
    int teamscore[2];
    Grenade grenades[MAX_GRENADES];
    int grenadecount;
    int votetarget;
    int64_t voteend;
    int voters[MAX_VOTERS];
    int votercount;
    BanList bans; // refused addresses, kept in bans.txt
    char consoleline[CONSOLE_LINE_SIZE];
    // Tick rate, for the operator's "ticks" command: ticks run, ticks in the
    // last whole wall-clock second, and the fewest in any whole second since
    // the last report (fewestknown 0: no whole second since then).
    int64_t ticks;
    int64_t ticksatsecond;
    int secondticks;
    int fewestticks, fewestknown;
    int secondsseen;
};

extern ServerState server;

// Wall-clock second used by every rule.
int64_t serversecond();
