#pragma once
// MSG_BLOCKACTION from slot: rate limit, reach, stock, the edit and its relay.
#include "net/messages.h"

void blockaction(int slot, BlockActionMessage m);
