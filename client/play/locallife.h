#pragma once
// The local player's life: death, the tools of a new life, and the wait to join.

void killlocalplayer(int killer);
void resettools();
// Entry into the joining state at the end of the map download.
void beginjoin();
