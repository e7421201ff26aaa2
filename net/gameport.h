#pragma once
// The UDP port of the game. The server listens on it and everything that
// connects to a server uses it: config.ini key "port", GAME_PORT when the key
// is absent, so that several servers can run on one machine.
#include <cstdint>

#include "net/protocol.h"

constexpr const char* GAME_PORT_KEY = "port";

// 1 and the port for a whole decimal number 1..65535 with nothing after it;
// 0 (port untouched) for anything else.
int parsegameport(const char* text, uint16_t* port);

struct GamePortSetting {
    uint16_t port; // the port to use
    int invalid;   // 1: the key holds something that is not a port; port is GAME_PORT
    char value[64]; // the value as written, when invalid
};

// The setting of the config file at path; readgameport reads "config.ini".
GamePortSetting readgameportfrom(const char* path);
GamePortSetting readgameport();
