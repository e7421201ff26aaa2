#pragma once
// The client's messages to the server, each encoded with the shared message
// layouts and handed to sendtoserver. Position and orientation travel
// unsequenced, everything else reliable.
#include "simulation/player.h"

void sendposition(const float pos[3]);
void sendorientation(const float forward[3]);
void sendmovekeys(const PlayerState& p);
// Action keys as given (the chat start sends a reduced set).
void sendactionkeys(int usetool, int jump, int crouch, int walk);
void sendtool(int tool);
void sendblockcolor(int color);
void sendblockaction(int action, int x, int y, int z);
void sendhit(int part, int target);
void sendgrenade(float fuse);
void sendjoin(int team, int weapon, const char* name);
// A team change (weaponchange 0) or a weapon change (1) of a joined player.
void sendsetupchange(int weaponchange, int value);
void sendchat(int mode, const char* text);
