#pragma once
// Combat feedback: what the HUD shows of hits, damage and kills, gathered
// from the messages and the shots as they come. It changes nothing in the
// game; a zeroed record (the client state's start) shows nothing.
#include "simulation/player.h"

enum KillCause {
    CAUSE_RIFLE,
    CAUSE_SMG,
    CAUSE_GRENADE,
    CAUSE_FALL,
    CAUSE_TEAM_CHANGE,
    CAUSE_WEAPON_CHANGE,
    CAUSE_COUNT
};

constexpr int KILL_FEED_LINES = 5;
constexpr float KILL_FEED_SECONDS = 10.0f;
constexpr float DAMAGE_SECONDS = 1.5f; // the damage indicator fades out over them
// The longest wait for a new life: the server revives a player once a whole
// second has passed after the fifth since its death.
constexpr float RESPAWN_WAIT = 6.0f;

struct KillFeedLine {
    char killer[16], victim[16]; // empty killer: no one else took part
    int killerteam, victimteam;  // 0 Blue, 1 Green, else no team colour
    int victimslot;
    int cause;
    float expiry; // 0: an empty line
};

struct CombatFeedback {
    KillFeedLine feed[KILL_FEED_LINES]; // newest first
    float hitmarkeruntil;               // the local player's shot hit a player
    float damageuntil;                  // the local player was hurt by a player
    float damagefrom[3];                // from there
    float deathat;      // the local player's latest death
    float helpuntil;    // the controls shown after the session's first spawn
    int spawned;        // the local player has spawned in this session
    int setupchange;    // the local player's change on its way: 0 none, 1 team, 2 weapon
    float setupchangeat;
    float lastshot[MAX_PLAYERS];      // each player's latest shot
    float lastexplosion[MAX_PLAYERS]; // each thrower's latest grenade going off
    float explosionat[MAX_PLAYERS][3];
};

// The cause of a kill the client is told of (killer -1: no killer), read
// from what the client saw: a grenade of the killer going off about now, the
// killer's gun; without a killer, the local player's own team or weapon
// change, else a fall.
int killcause(int victim, int killer);
// A kill message: the kill feed's new line. Answers the cause.
int notekill(int victim, int killer);
// The text the local player's death shows in the chat.
void deathline(char* out, int size, int killer, int cause);
// A kill without a killer may have been a change of the victim's weapon
// (its weapon message follows the kill) or team (seen at its next spawn).
void noteweaponchange(int slot);
void noteteamchange(int slot);
// The local player asked the server for a team (0) or weapon (1) change.
void notesetupchange(int weaponchange);
// A spawn of the local player: the first of the session shows the controls.
void notelocalspawn();
void noteshot(int shooter);
// The local player's shot hit another player: the hit marker and its sound.
void notelocalhit(int target);
void noteexplosion(int thrower, const float at[3]);
// A health message with the damage flag: the direction of the most likely
// source, the latest enemy shot or grenade the client saw.
void notedamage();
