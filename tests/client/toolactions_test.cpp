// Tool actions in the player update: spade, pickaxe, block, gun, grenade.
#include <cmath>
#include <cstdio>

#include "client/play/control.h"
#include "client/play/locallife.h"
#include "client/play/outgoing.h"
#include "client/play/playerupdate.h"
#include "client/session/apply.h"
#include "mapfixture.h"
#include "net/messages.h"
#include "platform/input.h"
#include "playfixture.h"
#include "simulation/weapons.h"
#include "world/voxelmap.h"

namespace {

// Drives the tool code through the shared globals: usewith() holds a tool down, settime() or
// nextframe() moves the clock, and updateplayers() acts on both. Results are read back from the
// messages sent, the sounds counted and the player's own fields.
class ToolTest : public PlayFixture {
protected:
    // Tests with a table of cases call this again per case, since counts such as sounds and sent
    // messages must start from zero each time.
    void SetUp() override
    {
        PlayFixture::SetUp();
        // A wall two voxels in front of the local player, who looks at it.
        buildbox(WALL_X, 95, GROUND_TOP - 6, WALL_X, 105, GROUND_TOP - 1);
        // With the ready time at zero, the first update of a test may use the tool at once.
        client.toolreadyat = 0;
    }

    static constexpr int WALL_X = 102;

    // The choice is kept twice, in the client state and in the player record, so both are set. The
    // use flag stays up until a test lowers it, which amounts to holding the button.
    static void usewith(int tool)
    {
        client.tool = tool;
        me().tool = tool;
        me().usetool = 1;
    }

    // Checks with EXPECT because a function returning a value cannot use ASSERT. On a wrong count
    // it returns the -1 fields, which then fail the caller's comparisons instead of reading past
    // the list.
    static BlockActionMessage onlyblockaction()
    {
        auto actions = sentof(MSG_BLOCKACTION);
        BlockActionMessage m{-1, -1, -1, -1, -1};
        EXPECT_EQ(actions.size(), 1u);
        if (actions.size() == 1) {
            EXPECT_EQ(decodeblockaction(actions[0].bytes.data(), actions[0].bytes.size(), &m), 1);
        }
        return m;
    }
};

} // namespace

TEST_F(ToolTest, SpadeSwingsThenDigsASecondLater)
{
    usewith(TOOL_SPADE);
    updateplayers();
    EXPECT_EQ(soundcount("wav/woosh.wav"), 1);
    float swing = client.now;
    EXPECT_FLOAT_EQ(me().toolbusyuntil, swing + 1);

    // The two times bracket the end of the swing by a hundredth of a second, so rounding in float
    // cannot decide the result.
    settime(swing + 0.99f);
    updateplayers();
    EXPECT_TRUE(sentof(MSG_BLOCKACTION).empty());

    settime(swing + 1.01f);
    updateplayers();
    BlockActionMessage m = onlyblockaction();
    EXPECT_EQ(m.action, BLOCK_REMOVE_COLUMN3);
    EXPECT_EQ(m.x, WALL_X);
    EXPECT_EQ(m.y, 100);
    EXPECT_EQ(m.z, int(me().eye[2]));
    // Zero means no swing is under way, which lets the next update start one.
    EXPECT_EQ(me().toolbusyuntil, 0);

    nextframe();
    updateplayers();
    EXPECT_EQ(soundcount("wav/woosh.wav"), 2) << "the next swing starts at once";
    // Still the first dig: the second swing has begun but its second has not passed.
    EXPECT_EQ(sentof(MSG_BLOCKACTION).size(), 1u);

    me().usetool = 0;
    nextframe();
    updateplayers();
    EXPECT_EQ(me().toolbusyuntil, 0) << "letting go ends the swing";
}

TEST_F(ToolTest, SpadeOutOfReachDigsNothing)
{
    look(me(), -1, 0, 0); // nothing near behind
    usewith(TOOL_SPADE);
    updateplayers();
    // Past the one second a swing takes, so the dig would have happened had there been a voxel in
    // reach.
    settime(client.now + 1.1f);
    updateplayers();
    EXPECT_TRUE(sentof(MSG_BLOCKACTION).empty());
}

// A removed block is added to the stock up to a cap of 50: 10 becomes 11, 49 becomes 50, and 50
// stays.
TEST_F(ToolTest, PickaxeRemovesOnTheThirdHit)
{
    struct Case {
        int blocks, after;
    } cases[] = {{50, 50}, {49, 50}, {10, 11}};
    for (const Case& c : cases) {
        SetUp();
        me().blocks = c.blocks;
        usewith(TOOL_PICKAXE);
        float first = client.now;
        int z = int(me().eye[2]);
        uint32_t before = *mapcolorslot(WALL_X, 100, z);
        for (int hit = 0; hit < 3; hit++) {
            // Hits fall at 0, 0.21 and 0.42 s, each just over the fifth of a second between
            // strikes, so every update lands one.
            settime(first + 0.21f * float(hit));
            updateplayers();
            EXPECT_EQ(sentof(MSG_BLOCKACTION).size(), hit == 2 ? 1u : 0u) << "hit " << hit;
        }
        BlockActionMessage m = onlyblockaction();
        EXPECT_EQ(m.action, BLOCK_REMOVE_ONE);
        EXPECT_EQ(m.x, WALL_X);
        EXPECT_EQ(m.z, z);
        EXPECT_EQ(me().blocks, c.after);
        EXPECT_EQ(soundcount("wav/hitground.wav"), 3);
        EXPECT_EQ(client.particlecount, 6);
        // The slot can still be read after the third hit because that hit only sends the removal;
        // the voxel stays in the local map. The lowest colour byte stands for the brightness here.
        EXPECT_LT(*mapcolorslot(WALL_X, 100, z) & 0xFF, before & 0xFF) << "the marks darken it";
    }
}

TEST_F(ToolTest, PickaxeStrikesFiveTimesASecond)
{
    usewith(TOOL_PICKAXE);
    float start = client.now;
    for (int frame = 0; frame < 60; frame++) {
        // Time is worked out from the start, not summed, so rounding does not build up. The frames
        // run from 0 to 59/60 s, which fits strikes at 0, 0.2, 0.4, 0.6 and 0.8 s; a sixth would
        // fall at 1 s.
        settime(start + float(frame) / 60);
        updateplayers();
    }
    EXPECT_EQ(soundcount("wav/hitground.wav"), 5);
}

// Z grows downward, so a look with fz 1 faces the ground and a block built on a floor with top z
// 63 would fill z 62, which is refused. A floor at 62 gives z 61, which is allowed.
TEST_F(ToolTest, BuildingRefusesTheBodyAndTheBottomLayers)
{
    struct Case {
        const char* name;
        int floor;         // top z of the flat world
        float fx, fy, fz;  // look direction
        int built;
    } cases[] = {
        {"at the wall", GROUND_TOP, 1, 0, 0, 1},
        {"into the own cell", GROUND_TOP, 0, 0, 1, 0},
        {"beside the feet", GROUND_TOP, 0.6f, 0, 1, 1},
        {"at z 62", 63, 0.6f, 0, 1, 0},
        {"at z 61", 62, 0.6f, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.floor != GROUND_TOP) {
            // The player is spawned again after the map changes, as SetUp() placed it on the old
            // ground.
            loadflatmap(c.floor);
            playerspawn(LOCAL, 100, 100);
        }
        look(me(), c.fx, c.fy, c.fz);
        me().blocks = 7;
        usewith(TOOL_BLOCK);
        updateplayers();
        auto actions = sentof(MSG_BLOCKACTION);
        ASSERT_EQ(int(actions.size()), c.built);
        if (c.built) {
            BlockActionMessage m;
            ASSERT_EQ(decodeblockaction(actions[0].bytes.data(), actions[0].bytes.size(), &m), 1);
            EXPECT_EQ(m.action, BLOCK_BUILD);
            // The build is only a request at this point: the cell stays empty locally until the
            // server's relay arrives.
            EXPECT_FALSE(mapsolid(m.x, m.y, m.z)) << "an empty cell";
            EXPECT_EQ(me().blocks, 6);
            EXPECT_FLOAT_EQ(client.toolreadyat, client.now + 0.5f);
            EXPECT_EQ(soundcount("wav/switch.wav"), 1);
        } else {
            EXPECT_EQ(me().blocks, 7);
        }
    }
}

// The server builds with the colour it holds when a build arrives: the one
// sent before it. A slow echo of one's own build must be drawn in that colour,
// not in one picked and sent while it was on its way, or the builder's world
// differs from everyone's. A build the server refuses never comes back.
TEST_F(ToolTest, AnEchoedBuildIsDrawnInTheColourItWasSentWith)
{
    constexpr int FIRST = 0x7F7F7F, SECOND = 0x204080, THIRD = 0x40A020;
    // The mask drops the low three bits of each channel, where a new block's colour may vary:
    // 0x7F7F7F compares as 0x787878. A cell without a colour slot gives -1, which no masked colour
    // can equal.
    auto colourat = [](const BlockActionMessage& m) {
        const uint32_t* slot = mapcolorslot(m.x, m.y, m.z);
        return slot ? int(*slot & 0xF8F8F8) : -1;
    };
    auto echo = [](const BlockActionMessage& m) {
        uint8_t bytes[MESSAGE_MAX_BYTES];
        size_t n = encodeblockactionrelay(BlockActionMessage{m.action, m.x, m.y, m.z, LOCAL}, bytes);
        applyservermessage(bytes, n);
    };
    // Builds looking along (fx, 0, fz) with colour picked and sent first.
    auto buildwith = [this](int colour, float fx, float fz) {
        client.chosencolour = colour;
        settime(client.now + 0.6f); // the tool is ready again
        // Cleared so that the counts below see this build alone.
        sent().clear();
        // Must run before updateplayers(): it sends the picked colour and makes it the held one,
        // which the build then goes out with.
        handlekeys();
        EXPECT_EQ(sentof(MSG_BLOCKCOLOR).size(), 1u) << "a new colour goes at once, builds in flight or not";
        EXPECT_EQ(me().buildcolor, colour);
        look(me(), fx, 0, fz);
        usewith(TOOL_BLOCK);
        updateplayers();
        return onlyblockaction();
    };
    me().blocks = 7;
    me().buildcolor = client.chosencolour = FIRST;
    look(me(), 1, 0, 0);
    usewith(TOOL_BLOCK);
    updateplayers();
    BlockActionMessage first = onlyblockaction();
    BlockActionMessage refused = buildwith(SECOND, 0.6f, 1);
    BlockActionMessage third = buildwith(THIRD, -0.6f, 1);
    ASSERT_NE(first.x, third.x);

    // By now the player holds THIRD, so drawing with the held colour would show 0x40A020 here and
    // fail.
    echo(first);
    EXPECT_EQ(colourat(first), FIRST & 0xF8F8F8) << "drawn in the colour the server built with";
    echo(third);
    EXPECT_EQ(colourat(third), THIRD & 0xF8F8F8) << "the refused build before it is passed over";
    // Matching the third build also discards the refused one ahead of it; otherwise one entry
    // would be left waiting for good.
    EXPECT_EQ(client.buildsinflightcount, 0);

    // A build of the local player that is not in flight takes the colour held.
    ASSERT_EQ(colourat(refused), -1);
    // Its entry is gone, so the echo is drawn in THIRD, the colour held, and not in SECOND, which
    // it was sent with.
    echo(refused);
    EXPECT_EQ(colourat(refused), THIRD & 0xF8F8F8);
}

TEST_F(ToolTest, TheLastBlockTurnsTheToolChoiceAway)
{
    me().blocks = 1;
    usewith(TOOL_BLOCK);
    updateplayers();
    EXPECT_EQ(me().blocks, 0);
    EXPECT_EQ(mousewheel, 0) << "the tool actions leave the platform's input alone";
    // Leaving the empty tool is the job of the key handling, which runs after the update has used
    // up the last block.
    handlekeys();
    EXPECT_NE(client.tool, TOOL_BLOCK);
}

TEST_F(ToolTest, TheLastCartridgeSwitchesToolsInTheSameFrame)
{
    me().clipammo = 1;
    // With no reserve either, the one shot leaves nothing to reload.
    me().reserveammo = 0;
    usewith(TOOL_GUN);
    updateplayers();
    EXPECT_EQ(me().clipammo, 0);
    EXPECT_EQ(soundcount("wav/semishoot.wav"), 1);
    EXPECT_EQ(mousewheel, 0) << "the shot leaves the platform's input alone";
    handlekeys();
    EXPECT_EQ(client.tool, TOOL_BLOCK) << "the choice turned back from the gun";
    nextframe();
    handlekeys();
    EXPECT_EQ(client.tool, TOOL_BLOCK) << "the turn belongs to the frame of the last shot";
}

// A shot can only fall on a frame. At an even spacing, nine SMG shots in 60 frames mean one every
// seventh frame: 0, 7, and so on to 56, with the next at 63. The semi's two need a gap of 30 to 59
// frames.
TEST_F(ToolTest, GunFiresAtItsIntervalWithRecoil)
{
    struct Case {
        int weapon;
        const char* sound;
        int shots; // in one second of holding, frames of 1/60 s
    } cases[] = {{WEAPON_SEMI, "wav/semishoot.wav", 2}, {WEAPON_SMG, "wav/smgshoot.wav", 9}};
    for (const Case& c : cases) {
        SetUp();
        playerinit(LOCAL, TOOL_GUN, c.weapon, 0, 0, 0x7F7F7F, "me");
        playerspawn(LOCAL, 100, 100);
        usewith(TOOL_GUN);
        float start = client.now;
        float pitch = 0;
        for (int frame = 0; frame < 60; frame++) {
            settime(start + float(frame) / 60);
            // Only the change made inside the update is summed, so the total is the recoil alone.
            // Up is negative z.
            float before = me().forward[2];
            updateplayers();
            pitch += me().forward[2] - before;
            // Raised again after each update, so the trigger counts as held whatever the update
            // did to the flag.
            me().usetool = 1;
        }
        EXPECT_EQ(soundcount(c.sound), c.shots);
        EXPECT_LT(pitch, 0) << "recoil lifts the view";
        EXPECT_EQ(me().clipammo, weaponvalue(c.weapon, WEAPON_CLIP) - c.shots);
        EXPECT_EQ(client.objectcount, FIXED_OBJECTS + c.shots) << "a tracer per shot";
    }
}

TEST_F(ToolTest, GrenadeHeldPastItsFuseGoesOffInTheHand)
{
    usewith(TOOL_GRENADE);
    updateplayers();
    float pulled = client.now;
    EXPECT_FLOAT_EQ(me().toolbusyuntil, pulled + 3);
    EXPECT_EQ(soundcount("wav/pin.wav"), 1);

    settime(pulled + 2.9f);
    updateplayers();
    EXPECT_TRUE(sentof(MSG_GRENADE).empty());

    settime(pulled + 3.05f);
    updateplayers();
    auto grenades = sentof(MSG_GRENADE);
    ASSERT_EQ(grenades.size(), 1u);
    GrenadeMessage m;
    ASSERT_EQ(decodeclientgrenade(grenades[0].bytes.data(), grenades[0].bytes.size(), &m), 1);
    // The fuse in the message is the time left, and none is left once the three seconds have run
    // out in the hand.
    EXPECT_EQ(m.fuse, 0);
    EXPECT_EQ(me().grenades, 1);
    EXPECT_EQ(me().toolbusyuntil, 0);
    EXPECT_EQ(soundcount("wav/explode.wav"), 1);
    EXPECT_EQ(client.particlecount, 24);
    EXPECT_EQ(client.objectcount, FIXED_OBJECTS) << "nothing flies";
}

TEST_F(ToolTest, ReleasingAPulledGrenadeThrowsIt)
{
    usewith(TOOL_GRENADE);
    updateplayers();
    // Read before the release, since this is the absolute time of the explosion. The message
    // carries what remains of it, 3 - 1 = 2 s, while the flying object keeps the absolute time in
    // its timer.
    float fuse = me().toolbusyuntil;
    settime(client.now + 1);
    me().usetool = 0;
    updateplayers();
    auto grenades = sentof(MSG_GRENADE);
    ASSERT_EQ(grenades.size(), 1u);
    GrenadeMessage m;
    ASSERT_EQ(decodeclientgrenade(grenades[0].bytes.data(), grenades[0].bytes.size(), &m), 1);
    EXPECT_FLOAT_EQ(m.fuse, fuse - client.now);
    EXPECT_EQ(me().grenades, 1);
    ASSERT_EQ(client.objectcount, FIXED_OBJECTS + 1);
    // The new object goes right after the fixed ones, and for a grenade its kind holds the
    // thrower's slot.
    EXPECT_EQ(client.objects[FIXED_OBJECTS].kind, LOCAL);
    EXPECT_FLOAT_EQ(client.objects[FIXED_OBJECTS].timer, fuse);
    EXPECT_FLOAT_EQ(client.toolreadyat, client.now + 0.5f);
}

TEST_F(ToolTest, AThrowWithNoFreeObjectStillReachesTheServer)
{
    // Fills the object list, so the throw cannot add a flying grenade. The message and the spent
    // grenade must not depend on that.
    client.objectcount = MAX_OBJECTS;
    usewith(TOOL_GRENADE);
    updateplayers();
    nextframe();
    me().usetool = 0;
    updateplayers();
    EXPECT_EQ(sentof(MSG_GRENADE).size(), 1u);
    EXPECT_EQ(me().grenades, 1);
    EXPECT_EQ(client.objectcount, MAX_OBJECTS);
}

TEST_F(ToolTest, DyingWithAPulledGrenadeDropsIt)
{
    usewith(TOOL_GRENADE);
    updateplayers();
    float fuse = me().toolbusyuntil;
    // The killer needs a connected slot with a name, because the chat line checked below is built
    // from it.
    players[5].connected = 1;
    std::snprintf(players[5].name, sizeof players[5].name, "%s", "killer");
    settime(client.now + 0.5f);
    killlocalplayer(5, CAUSE_RIFLE);
    auto grenades = sentof(MSG_GRENADE);
    ASSERT_EQ(grenades.size(), 1u);
    GrenadeMessage m;
    ASSERT_EQ(decodeclientgrenade(grenades[0].bytes.data(), grenades[0].bytes.size(), &m), 1);
    // Death half a second after the pull leaves 2.5 s on the fuse; dropping the grenade does not
    // restart it.
    EXPECT_FLOAT_EQ(m.fuse, fuse - client.now);
    EXPECT_EQ(client.objectcount, FIXED_OBJECTS + 1);
    EXPECT_EQ(me().alive, 0);
    EXPECT_EQ(client.tumbling, 1);
    EXPECT_STREQ(client.chatlines[0].text, "You've been killed by killer");
    EXPECT_EQ(soundcount("wav/death.wav"), 1);
}
