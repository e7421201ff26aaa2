#pragma once
// Block damage marks (client): hit blocks are darkened and recover their
// colour 10 seconds after their last hit; the third hit on the same block
// within that time asks for its removal.

constexpr int DAMAGE_MARK_SLOTS = 32;
constexpr float DAMAGE_RECOVERY_SECONDS = 10;

struct DamageMark {
    int x, y, z;
    int savedcolor; // colour word before the first hit (low 24 bits used)
    int hits;
    float expires;  // game time after which the colour comes back
};

// The ring of marks, oldest first: slots start .. start + count - 1 (mod 32).
struct DamageRing {
    DamageMark marks[DAMAGE_MARK_SLOTS];
    int start;
    int count;
};

extern DamageRing damagering;

// No marks, as at program start.
void damagereset();

// Records one hit at game time now; 1 exactly when it is the block's third.
int damagehit(int x, int y, int z, float now);
// Restores and drops the marks whose time is up; called about once a second.
void damageexpire(float now);
// Drops the mark of a voxel without restoring its colour (a block is built there).
void damageforget(int x, int y, int z);
