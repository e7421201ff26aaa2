#pragma once
// The game rules: placement, damage and death, intel and bases.

constexpr int NO_ATTACKER = -1;

void placeobjectives();
// A spawn column on the team's side (x then y drawn, up to 16 tries).
void spawnpoint(int team, int* x, int* y);
void damageplayer(int target, int attacker, int amount);
// Marks target dead (the attacker scores an enemy) and drops its intel.
void killplayer(int attacker, int target);
void dropintel(int slot);
// Spawns a joined player at a new spot of its team and announces it;
// withname adds the name (first spawn after joining).
void spawnannounce(int slot, int withname);
// Per tick for an alive joined player: the base check, then the intel pick-up.
void objectivecheck(int slot);
// Per tick: intels and bases rest on the surface of their columns.
void settleobjects();
// Own-half stamp of a removal at column x by slot.
void ownhalfstamp(int slot, int x);
