#pragma once
#include <cstdint>

// Tools a player can hold.
enum Tool { TOOL_SPADE = 0, TOOL_PICKAXE = 1, TOOL_BLOCK = 2, TOOL_GUN = 3, TOOL_GRENADE = 4 };
constexpr int TOOL_COUNT = 5;

enum Weapon { WEAPON_SEMI = 0, WEAPON_SMG = 1 };
constexpr int WEAPON_COUNT = 2;

// Columns of the weapon table.
enum WeaponColumn {
    WEAPON_MODEL_FIRST_PERSON = 0, // model slot index
    WEAPON_MODEL_THIRD_PERSON = 1, // model slot index
    WEAPON_SIGHT_IMAGE = 2,        // filled by the client at start-up
    WEAPON_DAMAGE_TORSO = 3,
    WEAPON_DAMAGE_HEAD = 4,
    WEAPON_DAMAGE_LIMB = 5,
    WEAPON_FIRE_SOUND = 6,         // index into weaponsoundname
    WEAPON_RELOAD_SOUND = 7,       // index into weaponsoundname
    WEAPON_FIRE_INTERVAL = 8,      // float seconds
    WEAPON_RELOAD_TIME = 9,        // float seconds
    WEAPON_SPREAD = 10,            // float
    WEAPON_RECOIL_VERTICAL = 11,   // float
    WEAPON_RECOIL_HORIZONTAL = 12, // float
    WEAPON_CLIP = 13,
    WEAPON_RESERVE = 14,
    WEAPON_COLUMNS = 15
};

// One 32-bit entry: an integer or a float depending on the column.
union WeaponEntry {
    int32_t i;
    float f;
};

extern WeaponEntry WeaponTable[WEAPON_COUNT][WEAPON_COLUMNS];

// The entry as a raw 32-bit value; weapon is clamped to 0..1.
int32_t weaponvalue(int weapon, int column);
float weaponfloat(int weapon, int column);
// File name of a sound entry (columns 6 and 7).
const char* weaponsoundname(int index);

// Body parts a shooter reports; damage column = WEAPON_SIGHT_IMAGE + part.
enum HitPart { HIT_TORSO = 1, HIT_HEAD = 2, HIT_LIMB = 3 };
int weapondamage(int weapon, int part);

// Shortest time between two uses of a tool: a spade dig, a pickaxe blow, a
// build, a throw; the gun's is its weapon's fire interval.
float toolinterval(int tool, int weapon);

// Amounts given at spawn and restock.
constexpr int SPAWN_BLOCKS = 50;
constexpr int SPAWN_GRENADES = 2;
constexpr int FULL_HEALTH = 100;
constexpr uint32_t SPAWN_BLOCK_COLOR = 0x7F7F7F;
