#pragma once
// The local player's life: death, the tools of a new life, and the wait to join.

// The local player's death; cause (KillCause) chooses the line it reads.
void killlocalplayer(int killer, int cause);
void resettools();
// Entry into the joining state at the end of the map download.
void beginjoin();
