/*
 * Keeps the per-weapon constants in one table and answers lookups of ammunition, damage, models,
 * sounds and timing. Each column has one fixed type, so weaponvalue serves the integer columns and
 * weaponfloat the float ones. Damage and the gun's interval are read through these two.
 */
#include "simulation/weapons.h"

#include "simulation/modelslots.h"

namespace {
const char* const SOUND_NAMES[] = {"wav/semishoot.wav", "wav/smgshoot.wav", "wav/gunreload.wav"};

constexpr WeaponEntry I(int32_t v)
{
    WeaponEntry e{};
    e.i = v;
    return e;
}
constexpr WeaponEntry F(float v)
{
    WeaponEntry e{};
    e.f = v;
    return e;
}
} // namespace

WeaponEntry WeaponTable[WEAPON_COUNT][WEAPON_COLUMNS] = {
    // model 1st, model 3rd, sight, torso, head, limb, fire sound, reload sound,
    // interval, reload time, spread, recoil v, recoil h, clip, reserve
    {I(MODEL_SEMI), I(MODEL_SEMI_3), I(0), I(49), I(100), I(33), I(0), I(2), F(0.5f), F(2.5f), F(0.005f), F(-0.05f), F(0.0001f), I(10),
     I(50)},
    {I(MODEL_SMG), I(MODEL_SMG_3), I(0), I(24), I(49), I(14), I(1), I(2), F(0.1f), F(2.5f), F(0.01f), F(-0.03f), F(0.0001f), I(30),
     I(120)},
};

int32_t weaponvalue(int weapon, int column)
{
    return WeaponTable[weapon ? 1 : 0][column].i;
}

float weaponfloat(int weapon, int column)
{
    return WeaponTable[weapon ? 1 : 0][column].f;
}

const char* weaponsoundname(int index)
{
    return SOUND_NAMES[unsigned(index) < 3 ? index : 0];
}

float toolinterval(int tool, int weapon)
{
    // The gun's 0.0f only fills its place in the order; the gun returns before the array is read.
    static const float INTERVALS[TOOL_COUNT] = {1.0f, 0.2f, 0.5f, 0.0f, 0.5f};
    if (tool == TOOL_GUN)
        return weaponfloat(weapon, WEAPON_FIRE_INTERVAL);
    return INTERVALS[unsigned(tool) < unsigned(TOOL_COUNT) ? tool : TOOL_SPADE];
}

int weapondamage(int weapon, int part)
{
    if (part < HIT_TORSO || part > HIT_LIMB)
        return 0;
    // HIT_HEAD (2) gives column 2 + 2 = 4, which is 100 for weapon 0.
    return weaponvalue(weapon, WEAPON_SIGHT_IMAGE + part);
}
