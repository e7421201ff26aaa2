#pragma once
// Game messages as plain records, with an encoder and a decoder for each,
// made from the one description of every message (net/messagelayout.h, filled
// in by net/clienttoserver.cpp and net/servertoclient.cpp).
//
// Encoders write into a buffer of at least MESSAGE_MAX_BYTES and return the
// exact message length; fields are masked to their widths and texts are cut
// to their limits. Decoders return 1 and fill the record, or 0 and leave it
// undefined for a packet the receiver must ignore: not of its exact length, a
// byte-wide slot above 31, or a text that does not end as it must. A server
// message's text ends with the packet, at its one NUL, within its limit; a
// client's name or chat line ends at its NUL or with the packet, cut to its
// limit, and bytes past its NUL are not read.
#include <cstddef>
#include <cstdint>

#include "net/protocol.h"

// MSG_POSITION and MSG_ORIENTATION: a point or a look direction. The client
// sends its own (no slot); the server names the player.
struct VectorMessage {
    int slot;
    float v[3];
};

struct MoveKeysMessage {
    int slot; // relayed form only
    int forward, back, left, right;
};

struct ActionKeysMessage {
    int slot; // relayed form only
    int usetool, jump, crouch, walk;
};

struct ToolMessage {
    int slot; // relayed form only
    int tool; // 0..15 on the wire, 0..4 in use
};

struct HitMessage {
    int part;   // 1 torso, 2 head, 3 arms or legs
    int target; // slot
};

struct HealthMessage {
    int fromplayer; // 1 when a player caused the damage
    int health;
};

struct GrenadeMessage {
    int slot; // relayed form only
    float fuse;
};

struct BlockColorMessage {
    int slot;  // relayed form only
    int color; // 0xRRGGBB; taken from the signed word, so stray top bits make it negative
};

// MSG_PLAYERSETUP as a join request.
struct JoinMessage {
    int team;   // 0..1
    int weapon; // 0..7 on the wire
    char name[NAME_MAX_CHARS + 1];
};

// MSG_PLAYERSETUP from a joined player: a weapon change (bit 4 set) or a team
// change (bit 4 clear), value in bits 5..7.
struct SetupChangeMessage {
    int weaponchange;
    int value;
};

// MSG_PLAYERSETUP relayed weapon change.
struct WeaponChangeMessage {
    int slot;
    int weapon;
};

// MSG_PLAYERSETUP player record, sent during a join.
struct PlayerRecordMessage {
    int slot;
    int team;   // 1 bit
    int weapon; // 1 bit
    int tool;   // 3 bits
    int score;  // lowest 10 bits travel
    uint32_t buildcolor;
    char name[NAME_MAX_CHARS + 1];
};

struct ObjectiveMessage {
    int code;    // OBJ_*
    int slot;    // pickup, drop, capture
    int object;  // height: OBJECT_*
    int x, y, z; // height: z; drop: the intel's spot; capture: the captured intel's new spot
    int win;     // capture: the capture limit was reached
    // Win form: new spots of all four objects, absolute map columns.
    int blueintel[2], greenintel[2], bluebase[2], greenbase[2];
};

struct SpawnMessage {
    int slot;
    int x, y;   // spawn column; x >= 256 means team Green
    int weapon; // 6 bits
    int hasname; // the first spawn after a join carries the name
    char name[NAME_MAX_CHARS + 1];
};

struct BlockActionMessage {
    int action;  // BLOCK_*
    int x, y, z; // z from the signed top byte: -1 marks a crater above the top layer
    int builder; // slot, server's build form only
};

struct GameStateMessage {
    int ownslot; // -1: a spectator's, no slot of its own
    int bluescore, greenscore, caplimit;
    int greencarried, greencarrier; // carrier slot when carried
    int bluecarried, bluecarrier;
    int greenintel[3], blueintel[3]; // when not carried
    int bluebase[3], greenbase[3];
};

struct PlayerLeftMessage {
    int slot;
};

struct KillMessage {
    int victim;
    int killer; // -1: no killer
};

struct ChatMessage {
    int mode; // CHAT_*; CHAT_SERVER for server texts
    int slot; // sender, relayed chat only; -1 otherwise
    char text[CHAT_MAX_CHARS + 1];
};

// Positions packed into 24 bits: x + y * 512 + z * 262144.
uint32_t packposition(int x, int y, int z);

// Client to server.
size_t encodeclientposition(const VectorMessage& m, uint8_t* out);
int decodeclientposition(const uint8_t* bytes, size_t length, VectorMessage* m);
size_t encodeclientorientation(const VectorMessage& m, uint8_t* out);
int decodeclientorientation(const uint8_t* bytes, size_t length, VectorMessage* m);
size_t encodemovekeys(const MoveKeysMessage& m, uint8_t* out);
int decodemovekeys(const uint8_t* bytes, size_t length, MoveKeysMessage* m);
size_t encodeactionkeys(const ActionKeysMessage& m, uint8_t* out);
int decodeactionkeys(const uint8_t* bytes, size_t length, ActionKeysMessage* m);
size_t encodehit(const HitMessage& m, uint8_t* out);
int decodehit(const uint8_t* bytes, size_t length, HitMessage* m);
size_t encodeclientgrenade(const GrenadeMessage& m, uint8_t* out);
int decodeclientgrenade(const uint8_t* bytes, size_t length, GrenadeMessage* m);
size_t encodetool(const ToolMessage& m, uint8_t* out);
int decodetool(const uint8_t* bytes, size_t length, ToolMessage* m);
size_t encodeblockcolor(const BlockColorMessage& m, uint8_t* out);
int decodeblockcolor(const uint8_t* bytes, size_t length, BlockColorMessage* m);
size_t encodejoin(const JoinMessage& m, uint8_t* out);
int decodejoin(const uint8_t* bytes, size_t length, JoinMessage* m);
size_t encodesetupchange(const SetupChangeMessage& m, uint8_t* out);
int decodesetupchange(const uint8_t* bytes, size_t length, SetupChangeMessage* m);
size_t encodeblockaction(const BlockActionMessage& m, uint8_t* out);
int decodeblockaction(const uint8_t* bytes, size_t length, BlockActionMessage* m);
size_t encodechat(const ChatMessage& m, uint8_t* out);
int decodechat(const uint8_t* bytes, size_t length, ChatMessage* m);

// Server to client.
size_t encodeposition(const VectorMessage& m, uint8_t* out);
int decodeposition(const uint8_t* bytes, size_t length, VectorMessage* m);
size_t encodeorientation(const VectorMessage& m, uint8_t* out);
int decodeorientation(const uint8_t* bytes, size_t length, VectorMessage* m);
size_t encodemovekeysrelay(const MoveKeysMessage& m, uint8_t* out);
int decodemovekeysrelay(const uint8_t* bytes, size_t length, MoveKeysMessage* m);
size_t encodeactionkeysrelay(const ActionKeysMessage& m, uint8_t* out);
int decodeactionkeysrelay(const uint8_t* bytes, size_t length, ActionKeysMessage* m);
size_t encodetoolrelay(const ToolMessage& m, uint8_t* out);
int decodetoolrelay(const uint8_t* bytes, size_t length, ToolMessage* m);
size_t encodehealth(const HealthMessage& m, uint8_t* out);
int decodehealth(const uint8_t* bytes, size_t length, HealthMessage* m);
size_t encodegrenade(const GrenadeMessage& m, uint8_t* out);
int decodegrenade(const uint8_t* bytes, size_t length, GrenadeMessage* m);
size_t encodeblockcolorrelay(const BlockColorMessage& m, uint8_t* out);
int decodeblockcolorrelay(const uint8_t* bytes, size_t length, BlockColorMessage* m);
size_t encodeweaponchange(const WeaponChangeMessage& m, uint8_t* out);
int decodeweaponchange(const uint8_t* bytes, size_t length, WeaponChangeMessage* m);
size_t encodeplayerrecord(const PlayerRecordMessage& m, uint8_t* out);
int decodeplayerrecord(const uint8_t* bytes, size_t length, PlayerRecordMessage* m);
size_t encodeobjective(const ObjectiveMessage& m, uint8_t* out);
int decodeobjective(const uint8_t* bytes, size_t length, ObjectiveMessage* m);
size_t encodespawn(const SpawnMessage& m, uint8_t* out);
int decodespawn(const uint8_t* bytes, size_t length, SpawnMessage* m);
size_t encodeblockactionrelay(const BlockActionMessage& m, uint8_t* out);
int decodeblockactionrelay(const uint8_t* bytes, size_t length, BlockActionMessage* m);
size_t encodegamestate(const GameStateMessage& m, uint8_t* out);
int decodegamestate(const uint8_t* bytes, size_t length, GameStateMessage* m);
size_t encodeplayerleft(const PlayerLeftMessage& m, uint8_t* out);
int decodeplayerleft(const uint8_t* bytes, size_t length, PlayerLeftMessage* m);
size_t encodekill(const KillMessage& m, uint8_t* out);
int decodekill(const uint8_t* bytes, size_t length, KillMessage* m);
// Server texts (mode CHAT_SERVER) and relayed chat lines.
size_t encodeserverchat(const ChatMessage& m, uint8_t* out);
int decodeserverchat(const uint8_t* bytes, size_t length, ChatMessage* m);
