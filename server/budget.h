#pragma once
// Each client's message budget (MESSAGE_BUDGET_PER_SECOND, net/protocol.h): a
// bucket that fills at a steady rate and empties by one per received message.
// A client that drains it is flooding and is disconnected. A bucket is a
// player's slot, or MAX_PLAYERS + a spectator's place.
#include "net/protocol.h"

// A new occupant of slot starts with a full bucket.
void budgetreset(int slot);
// Per tick: every bucket gains dt seconds of budget, up to the burst.
void budgetrefill(float dt);
// One received message from slot: 1 while within budget, 0 once it is spent.
int budgetspend(int slot);
