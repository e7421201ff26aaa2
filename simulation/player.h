#pragma once
// The per-player record shared by simulation, client and server: 32 slots per
// program, indexed by player id.
#include <cstdint>

struct _ENetPeer;

constexpr int MAX_PLAYERS = 32;

// The parts a player is drawn with, in this order.
enum PlayerPartIndex {
    PART_HELD, PART_DEAD, PART_TORSO, PART_ARMS, PART_LEG_LEFT, PART_LEG_RIGHT, PART_HEAD, PART_INTEL,
    PLAYER_PART_COUNT
};

// A placed model part; model is a ModelSlot number (-1 none). The client
// positions and draws the parts; the simulation only chooses their models.
struct PlayerPart {
    float pos[3];
    float xaxis[3];
    float yaxis[3];
    float zaxis[3];
    int model;
};

struct PlayerState {
    PlayerPart parts[PLAYER_PART_COUNT];
    float pos[3];     // body reference point; the box spans x, y +-0.45, z from pos.z - 0.45 to the soles
    float eye[3];     // camera point
    float vel[3];     // voxels per 1/32 s
    float right[3];
    float down[3];
    float forward[3]; // unit look direction; z > 0 looks down
    int weapon;
    int moveforward, moveback, moveleft, moveright;
    int jump;
    int crouch;
    int walk;
    int usetool;
    int tool;
    int buildcolor; // 0xRRGGBB, the colour of the blocks this player builds
    int team;       // 0 Blue, 1 Green, -1 connected but not joined (server)
    int hasintel;
    int alive;
    int connected;
    int airborne;
    int wading;
    int score;
    int blocks;
    int clipammo;
    int reserveammo;
    int grenades;
    int health;
    float toolbusyuntil;
    float nextfootstep;
    float lastclimb;
    int64_t respawnat;  // server: wall-clock second after which a dead player respawns
    int64_t ownsidedig; // server: wall-clock second of the last removal on the own half
    int onscreen;       // client
    int centred;        // client
    int inrange;        // client
    int playerid;
    int blockrate;      // server: block-action counter
    _ENetPeer* peer;    // server: the player's connection
    char name[16];
};

extern PlayerState players[MAX_PLAYERS];

// Every slot empty again, as at program start.
void playersreset();

// Fills a fresh record for slot (alive, connected, full stock, off the map);
// the server's peer of the slot is kept.
void playerinit(int slot, int tool, int weapon, int team, int score, uint32_t buildcolor, const char* name);
// Puts a living player on top of column (x, y).
void playerspawn(int slot, int x, int y);
void playerrestock(int slot);
// Sets the look direction and derives right and down from it; looking
// straight up or down leaves no horizontal direction, so they stay.
void playersetlook(int slot, const float forward[3]);
void playersetteammodels(int slot, int team);
void playersetheldmodel(int slot, int tool);
// One physics step of dt seconds ending at game time now: 0 nothing, -1
// landed (sound only), n >= 1 landed hard with n fall damage.
int playermove(int slot, float dt, float now);
void playerclipmove(int slot, float dt, float now);
// 1 if the player may stand up (and does), 0 without head room.
int playertryuncrouch(int slot);
// Crouch flag changes from input: turning on lowers the body unless airborne;
// turning off raises it (remote players and the server).
void playersetcrouch(int slot, int crouch);
