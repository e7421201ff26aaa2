#pragma once
// The bot program's command line.
#include <cstdint>

constexpr int BOT_MAX_COUNT = 32;
constexpr int BOT_MAX_SKILL = 2;

struct BotOptions {
    int count = 1;        // bot processes, named Bot1 .. BotN
    int skill = 1;        // 0 careless .. 2 sharp and set on the intel
    uint32_t seed = 1;    // decisions of bot k draw from seed + k
    double seconds = 0;   // play time, 0 = until stopped
    int port = 0;         // the server's game port, 0 = config.ini or 32887
    const char* dump = nullptr; // map file written on SIGUSR1 and at exit
    int spectate = 0;     // 1: watch as a spectator (no slot, no actions)
    const char* host = nullptr; // HOST[:PORT], net/joinaddress.h
};

extern const char* const BOT_USAGE;

// 1 with options filled, 0 when --help was asked, -1 with error set (a line
// to print before the usage).
int parsebotoptions(int argc, char** argv, BotOptions* options, char* error, int errorsize);

// The dump file of bot number (1..count): the path itself for a single bot,
// else the number put before the extension ("map.vxl" -> "map-3.vxl").
void dumppath(const char* path, int count, int number, char* out, int size);
