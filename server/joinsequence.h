#pragma once
// The join sequence of a newly accepted player: the whole map, one message per
// row, then a record per joined player and the game state. 0 when queued.
#include "net/messages.h"

int sendjoinsequence(int slot);
// The game state as the player in slot learns it on joining.
GameStateMessage joingamestate(int slot);
