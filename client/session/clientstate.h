#pragma once
// The client's copy of the game: one ClientState beside the 32 PlayerState
// slots of the simulation. Program-lifetime globals, zero at start; only the
// client's frame loop touches them.
#include <cstdint>

#include "client/hud/combat.h"
#include "net/protocol.h"
#include "render/kv6.h"

constexpr int MAX_OBJECTS = 128;
constexpr int MAX_PARTICLES = 128;
constexpr int CHAT_LINES = 6;
constexpr int CHAT_LINE_BYTES = 96;
constexpr int CHAT_INPUT_CHARS = 79;                  // characters a player can type
constexpr int CHAT_INPUT_BYTES = CHAT_INPUT_CHARS + 2; // with the cursor "_" and the NUL

// Objects 0..3 are fixed: the two intels and the two bases, numbered as the
// objective messages name them (OBJECT_BLUE_INTEL .. OBJECT_GREEN_BASE).
constexpr int FIXED_OBJECTS = OBJECT_GREEN_BASE + 1;

// WorldObject.kind: a thrower's slot 0..31 marks a grenade.
enum ObjectKind { KIND_FIXED = -1, KIND_TRACER = -2, KIND_CHUNK = -3, KIND_CARRIED_INTEL = -4 };

// A free model in the world. place is what drawmodel, modelvisible and the
// rotations take; a falling chunk owns its model and frees it with the object.
struct WorldObject {
    ModelInstance place;
    Vec3 vel;    // velocity or direction
    Vec3 spin;   // spin axis (falling chunks)
    float timer; // explode time, remaining flight distance or end time
    int kind;    // ObjectKind, or the thrower's slot for a grenade
};

struct Particle {
    Vec3 pos;
    Vec3 vel; // voxels per 1/32 s
    float endtime;
    uint32_t color;
};

// Chat kinds and their colours: 0 light blue, 1 light green, 2 blue, 3 green, 4 red.
struct ChatLine {
    char text[CHAT_LINE_BYTES];
    int kind;
    float expiry;
};

// A build sent to the server and the colour it was sent with.
struct BuildInFlight {
    int x, y, z;
    int colour;
};
// More than a second of building at the tool's fastest.
constexpr int BUILDS_IN_FLIGHT = 32;

struct ClientState {
    float now;       // game time of this frame
    float dt;        // time since the previous frame that ran
    float lastframe; // starts at -1
    int clockms;     // now * 1000, truncated
    int localplayer; // -1 until the download names it
    int joining;
    int teammenu, weaponmenu;
    int tool;
    float toolreadyat;
    int usedlast; // the last round, block or grenade went this frame: the tool choice turns back
    float reloaddoneat;
    int aiming;
    int chosencolour; // 0xRRGGBB, the colour picked in the palette or the world
    // Builds sent whose echo has not come back, oldest first (see
    // client/play/buildsinflight.h).
    BuildInFlight buildsinflight[BUILDS_IN_FLIGHT];
    int buildsinflightcount;
    int paletteindex; // 0..63, -1 when sampled from the world
    int tumbling;
    Vec3 tumbleaxis;
    int chatmode; // 0 none, 1 all, 2 team
    char chatinput[CHAT_INPUT_BYTES];
    ChatLine chatlines[CHAT_LINES]; // newest first
    int scores[2];
    int caplimit;
    int64_t revealuntil; // wall-clock seconds
    int mapview;
    int volume;
    int inverty;
    int hudscale; // the "hudscale" key: 0 chooses it from the screen height (hudscale in render/draw2d.h)
    float nextposition, nextorientation;
    int nextdamagecheck;
    int reshadecounter;
    WorldObject objects[MAX_OBJECTS];
    int objectcount;
    Particle particles[MAX_PARTICLES];
    int particlestart, particlecount;
    int previousbuttons; // mouse buttons of the previous frame
    CombatFeedback combat; // what the HUD shows of hits and kills

    // Start-up and the connection phase.
    char name[16]; // the local player's name (config key "name")
};

extern ClientState client;

// The record as at program start: no local player, no objects (the fixed
// four get their models from placefixedobjects), chat, particles, menus or
// clock, and the start-up volume and mouse setting.
void clientstatereset();
