// Player records: fresh and spawned values, stock from the weapon table and
// the models chosen per team and tool.
#include <gtest/gtest.h>

#include <cstring>

#include "mapfixture.h"
#include "simulation/modelslots.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "world/edit.h"

namespace {

TEST(PlayerRecord, InitFillsAFreshRecord)
{
    // Dirty the slot first, so the checks can tell fields that init overwrites (score, health,
    // respawnat) from the one it must keep (peer).
    players[5].score = 9;
    players[5].health = 3;
    players[5].respawnat = 77;
    // The address serves only as a recognisable non-null value; this test compares it and never
    // follows it.
    players[5].peer = reinterpret_cast<_ENetPeer*>(&players[6]);
    playerinit(5, TOOL_SPADE, WEAPON_SMG, 1, 4, 0x123456, "a name longer than fifteen");
    const PlayerState& p = players[5];
    // Fifteen characters survive, the space after "longer" and one "t" included.
    EXPECT_STREQ(p.name, "a name longer t");
    EXPECT_EQ(p.playerid, 5);
    EXPECT_EQ(p.score, 4);
    EXPECT_EQ(p.team, 1);
    EXPECT_EQ(p.buildcolor, 0x123456);
    EXPECT_EQ(p.respawnat, 0);
    EXPECT_EQ(p.peer, reinterpret_cast<_ENetPeer*>(&players[6])); // the connection stays
    EXPECT_EQ(p.alive, 1);
    EXPECT_EQ(p.connected, 1);
    EXPECT_EQ(p.pos[2], 128.0f);
    EXPECT_EQ(p.forward[1], -1.0f);
    EXPECT_EQ(p.clipammo, 30);
    EXPECT_EQ(p.reserveammo, 120);
    EXPECT_EQ(p.grenades, 2);
    EXPECT_EQ(p.blocks, 50);
    EXPECT_EQ(p.health, 100);
    EXPECT_EQ(p.parts[PART_HELD].model, MODEL_SPADE_3);
    EXPECT_EQ(p.parts[PART_TORSO].model, MODEL_PLAYERTORSO_G);
    // The intel part takes the other team's model: team 1 has the _G body but the _B intel.
    EXPECT_EQ(p.parts[PART_INTEL].model, MODEL_INTEL_B);
}

TEST(PlayerRecord, SpawnStandsOnTheColumnWithFullStock)
{
    loadflatmap(40);
    // One voxel on top of the flat floor makes this column's top 39 instead of 40, so a spawn
    // height taken from the general floor level would show as 37.6 instead of 36.6.
    mapbuild(300, 200, 39, 0xFFFFFF);
    playerinit(2, TOOL_BLOCK, WEAPON_SMG, 1, 0, SPAWN_BLOCK_COLOR, "g");
    PlayerState& p = players[2];
    // Spoil stock, health and stance, so the values checked below can only come from the spawn.
    p.clipammo = 0;
    p.reserveammo = 0;
    p.health = 1;
    p.crouch = 1;
    playerspawn(2, 300, 200);
    EXPECT_FLOAT_EQ(p.pos[0], 300.5f);
    EXPECT_FLOAT_EQ(p.pos[1], 200.5f);
    EXPECT_FLOAT_EQ(p.pos[2], 39 - 2.4f);
    EXPECT_EQ(p.forward[0], -1.0f); // Green faces Blue's side
    EXPECT_EQ(p.right[1], -1.0f);
    EXPECT_EQ(p.crouch, 0);
    // The slot was set up holding TOOL_BLOCK; spawning switches to the gun, which is why the held
    // model below is the submachine gun.
    EXPECT_EQ(p.tool, TOOL_GUN);
    EXPECT_EQ(p.clipammo, 30); // a fresh submachine gunner
    EXPECT_EQ(p.reserveammo, 120);
    EXPECT_EQ(p.health, 100);
    EXPECT_EQ(p.parts[PART_HELD].model, MODEL_SMG_3);
    EXPECT_EQ(p.parts[PART_LEG_RIGHT].model, MODEL_PLAYERLEG_G);
}

TEST(PlayerRecord, RestockAndModels)
{
    playerinit(0, TOOL_GUN, WEAPON_SEMI, 0, 0, SPAWN_BLOCK_COLOR, "b");
    PlayerState& p = players[0];
    EXPECT_EQ(p.clipammo, 10);
    EXPECT_EQ(p.reserveammo, 50);
    // Empty everything, so that restocking has to refill each amount, with ammunition according to
    // the slot's weapon.
    p.blocks = p.clipammo = p.reserveammo = p.grenades = 0;
    p.health = 7;
    playerrestock(0);
    EXPECT_EQ(p.blocks, 50);
    EXPECT_EQ(p.clipammo, 10);
    EXPECT_EQ(p.reserveammo, 50);
    EXPECT_EQ(p.grenades, 2);
    EXPECT_EQ(p.health, 100);

    // Indexed by tool number, so the entries must keep the order of the tool constants. The gun
    // entry is the semi model because this slot carries WEAPON_SEMI.
    const int held[TOOL_COUNT] = {MODEL_SPADE_3, MODEL_PICKAXE_3, MODEL_BLOCK_3, MODEL_SEMI_3, MODEL_GRENADE_3};
    for (int tool = 0; tool < TOOL_COUNT; tool++) {
        playersetheldmodel(0, tool);
        EXPECT_EQ(p.parts[PART_HELD].model, held[tool]);
    }
    playersetteammodels(0, 1);
    EXPECT_EQ(p.team, 1);
    EXPECT_EQ(p.parts[PART_DEAD].model, MODEL_PLAYERDEAD_G);
    EXPECT_EQ(p.parts[PART_ARMS].model, MODEL_PLAYERARMS_G);
    EXPECT_EQ(p.parts[PART_HEAD].model, MODEL_PLAYERHEAD_G);
    EXPECT_EQ(p.parts[PART_LEG_LEFT].model, MODEL_PLAYERLEG_G);
    EXPECT_EQ(p.parts[PART_INTEL].model, MODEL_INTEL_B);
    // Going back to team 0 must swap body and intel models in opposite directions again.
    playersetteammodels(0, 0);
    EXPECT_EQ(p.parts[PART_TORSO].model, MODEL_PLAYERTORSO_B);
    EXPECT_EQ(p.parts[PART_INTEL].model, MODEL_INTEL_G);
}

TEST(PlayerRecord, SlotsOutsideTheTableAreIgnored)
{
    playerinit(0, TOOL_GUN, WEAPON_SEMI, 0, 0, SPAWN_BLOCK_COLOR, "b");
    // Slot 0 is the witness: the calls below use indices on both sides of the table, and a byte
    // comparison of the whole record shows a stray write to any of its fields.
    PlayerState before = players[0];
    playerinit(32, TOOL_GUN, WEAPON_SEMI, 0, 0, SPAWN_BLOCK_COLOR, "x");
    playerspawn(-1, 0, 0);
    playerrestock(40);
    EXPECT_EQ(playermove(-5, 1.0f / 60, 1), 0);
    EXPECT_EQ(memcmp(&before, &players[0], sizeof before), 0);
}

TEST(WeaponTable, DamageAndAmmunition)
{
    EXPECT_EQ(weapondamage(WEAPON_SEMI, HIT_HEAD), 100);
    EXPECT_LT(FULL_HEALTH - weapondamage(WEAPON_SEMI, HIT_HEAD), 1); // one rifle head shot kills
    // From 100 health two of these leave 2, so a third is needed to kill.
    EXPECT_EQ(weapondamage(WEAPON_SMG, HIT_HEAD), 49);
    EXPECT_EQ(weapondamage(WEAPON_SEMI, HIT_TORSO), 49);
    EXPECT_EQ(weapondamage(WEAPON_SMG, HIT_LIMB), 14);
    // Hit values 0 and 4 must give no damage.
    EXPECT_EQ(weapondamage(WEAPON_SMG, 0), 0);
    EXPECT_EQ(weapondamage(WEAPON_SMG, 4), 0);
    EXPECT_EQ(weaponvalue(WEAPON_SMG, WEAPON_CLIP), 30);
    EXPECT_EQ(weaponvalue(WEAPON_SMG, WEAPON_RESERVE), 120);
    EXPECT_FLOAT_EQ(weaponfloat(WEAPON_SEMI, WEAPON_FIRE_INTERVAL), 0.5f);
    // The table holds the sound as a number, which weaponsoundname turns into the file name.
    EXPECT_STREQ(weaponsoundname(weaponvalue(WEAPON_SMG, WEAPON_FIRE_SOUND)), "wav/smgshoot.wav");
}

} // namespace
