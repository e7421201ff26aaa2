#pragma once
// The list as JSON: {"servers": [...], "players": N}, one object per listed
// server with its address, port, name, players, limit, map and score (blue,
// green) from its game port's latest answer ("" and [] before one),
// reachable and lastseen (seconds since its link was last heard).
#include <string>

#include "master/servertable.h"

std::string listingjson(const ServerTable* table);
