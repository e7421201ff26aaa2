#pragma once
// A bot's decisions: each frame it looks at the client's copy of the game and
// sets the key, button and mouse tables the client's controls read, as a
// player's hands would.
#include <cstdint>

#include "client/bot/throwing.h"

enum BotTask { TASK_NONE, TASK_DIG, TASK_BUILD, TASK_GRENADE };

struct BotMind {
    int number;    // 1..N, the name's number
    int skill;     // 0..2
    uint32_t rng;  // the bot's own random sequence
    int passive;   // 1: hands off (settling before leaving)
    int mayjoin;   // 1 once it is this bot's turn to choose a team

    // Moving.
    float checkat;       // time of the next progress check
    float checkpos[2];   // where the bot stood at the last check
    int stuck;           // progress checks in a row without progress
    float wanderheading; // heading while wandering off (radians)
    float wanderuntil;
    float wetsince;      // game time the bot started wading, 0 when dry
    float strafeuntil;
    int strafe;          // -1 left, 0 none, 1 right

    // Fighting.
    int target;         // slot, -1 none
    float seenat;       // time the target was first seen
    float looknext;     // time of the next look around (line-of-sight casts)
    float aimerror[2];  // yaw and pitch error of this sighting (radians)

    // Tool jobs.
    int task;
    float taskuntil;
    float taskstep;     // task-dependent time mark
    int swing;          // digging: the swing under way
    float digheading;   // digging: where this swing aims
    float nextbuild;
    int grouped;        // grenades: one in hand and the target stands in a group
    float nextthrow;    // grenades: the next look for a group
    ThrowPlan plan;     // grenades: the throw under way
    float planat;       // grenades: when the plan was made
    int pinning;        // grenades: the button is down for the pin

    // What the bot did, for tests and the log.
    int digs, builds, shots, throws;
    int lastclip;
};

void botmindinit(BotMind& m, int number, int skill, uint32_t seed);
// One frame's decisions, after the frame gate and before the simulation.
void botthink(BotMind& m);
