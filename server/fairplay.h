#pragma once
// Fair play: the server's checks of what a client claims (hits, block
// actions, positions) against its own map, clock and the player's recent
// positions. A claim that fails is refused: the caller ignores it. Repeated
// refusals kick the player with a reason. Every check passes when fair play
// is off (config.ini "fairplay 0"): the rules as written.
#include "net/messages.h"

enum FairKind {
    FAIR_HIT_WALL,
    FAIR_HIT_REACH,
    FAIR_FIRE_RATE,
    FAIR_ROUNDS,
    FAIR_BLOCK_REACH,
    FAIR_BLOCK_TOOL,
    FAIR_DIG_RATE,
    FAIR_MOVE,
    FAIR_KIND_COUNT
};

// On or off, and every count and record cleared; at start-up.
void fairplaysetup(int on);
// A spawn or a restock at the base: the rounds are full.
void fairplayrestock(int slot);
// Once a tick: every joined player's eye joins its trail; strikes fade.
void fairplaytick();
// A voxel was built: for a short time shots may pass it.
void fairplaybuilt(int x, int y, int z);

// 1 when the claim stands. A refused claim may have kicked the player.
int fairplayhit(int slot, int target);
int fairplayblock(int slot, const BlockActionMessage& m);
int fairplaymove(int slot, const float to[3]);

// The console's "fairplay": claims checked and refused by kind.
void fairplayreport();
