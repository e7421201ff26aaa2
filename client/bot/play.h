#pragma once
// One bot's life in its own process: start-up without window or sound,
// the map download, frames until told to stop, the map dump, leaving.
#include "client/bot/options.h"

// Set from signal handlers: leave at once (SIGTERM, SIGINT), dump the map
// (SIGUSR1), or stop playing, follow the game a few seconds more so that
// everything under way reaches the map, dump and leave (SIGUSR2, and the end
// of --seconds).
void botrequeststop();
void botrequestdump();
void botrequestsettle();

// Plays as bot number (1..count) of the bot program at exepath, beside which
// client.exe lies, in the folder enterplayerfolder (platform/gamefolder.h)
// chooses for it: the game folder of a build, the player folder installed. start is the wall-clock time (CLOCK_MONOTONIC seconds)
// --seconds counts from. Answers the process exit status.
int runbot(const BotOptions& options, int number, const char* exepath, double start);
