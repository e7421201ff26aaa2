#pragma once
// Each client's message budget: a bucket that fills at a steady rate and
// empties by one per received message. An honest client in the busiest play
// (looking round ten times a second, firing the submachine gun, strafing,
// switching tools) sends under 40 messages a second; a client that drains
// the bucket is flooding and is disconnected.

constexpr int MESSAGE_BUDGET_PER_SECOND = 120;
constexpr int MESSAGE_BUDGET_BURST = 240;

// A new occupant of slot starts with a full bucket.
void budgetreset(int slot);
// Per tick: every bucket gains dt seconds of budget, up to the burst.
void budgetrefill(float dt);
// One received message from slot: 1 while within budget, 0 once it is spent.
int budgetspend(int slot);
