#pragma once
// Every model file the client loads, by the name its model list uses once
// the team and third-person suffixes are dropped.
constexpr const char* MODEL_NAMES[] = {
    "SPADE",     "PICKAXE",    "BLOCK",      "SEMI",  "SMG",  "GRENADE", "PLAYERHEAD", "PLAYERTORSO", "PLAYERTORSOC",
    "PLAYERARMS", "PLAYERLEG", "PLAYERLEGC", "PLAYERDEAD", "INTEL", "CP", "TEAM", "TRACER",
};
