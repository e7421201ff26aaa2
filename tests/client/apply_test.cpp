// The client's reaction to every server message, in process: scripted
// messages built with the shared encoders against a small flat world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "client/hud/combat.h"
#include "client/session/apply.h"
#include "client/session/clientstate.h"
#include "client/view/models.h"
#include "mapfixture.h"
#include "net/messages.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "simulation/modelslots.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "world/voxelmap.h"

namespace {

// z grows downwards: GROUND - 1 is the first air voxel on top of the surface, GROUND + 1 the solid
// one beneath it.
constexpr int GROUND = 40; // top voxel of the flat world
// Me and Bob carry the semi and Gus the SMG, so the kill feed tests can tell whose gun a cause
// came from.
constexpr int ME = 2, BOB = 5, GUS = 9; // local Blue, remote Blue, remote Green

// One sound as it was asked for. The coordinates mean something only when positional is set;
// otherwise they stay zero.
struct Sound {
    std::string name;
    int offset;
    bool positional;
    float at[3];
};
// In the order played. It is global because the observer is a plain function with no access to the
// fixture; SetUp empties it.
std::vector<Sound> sounds;

void recordsound(const char* name, int offset, const float* at)
{
    // A null position marks a sound that has no place in the world. Coordinates are copied, so the
    // record does not depend on the caller's array lasting.
    Sound s{name, offset, at != nullptr, {0, 0, 0}};
    if (at)
        memcpy(s.at, at, sizeof s.at);
    sounds.push_back(s);
}

using Bytes = std::vector<uint8_t>;

// Runs any of the shared encoders into a buffer of the largest message size and keeps just the
// bytes it reports as written. M is deduced from the encoder and the message together, so a
// mismatched pair does not compile.
template <class M>
Bytes encoded(size_t (*encoder)(const M&, uint8_t*), const M& m)
{
    uint8_t out[MESSAGE_MAX_BYTES];
    size_t n = encoder(m, out);
    return Bytes(out, out + n);
}

// The message in a buffer of exactly its length, as a packet arrives, so that
// AddressSanitizer sees a read past its end (a vector may hold more).
void apply(const Bytes& m)
{
    std::unique_ptr<uint8_t[]> packet(new uint8_t[m.size()]);
    std::copy(m.begin(), m.end(), packet.get());
    // An array of zero bytes still has a non-null address, so the empty message is turned into a
    // null pointer explicitly.
    applyservermessage(m.empty() ? nullptr : packet.get(), m.size());
}

Bytes position(int slot, float x, float y, float z)
{
    return encoded(encodeposition, VectorMessage{slot, {x, y, z}});
}
Bytes orientation(int slot, float x, float y, float z)
{
    return encoded(encodeorientation, VectorMessage{slot, {x, y, z}});
}
// Without a name this makes the short form of the message, 4 bytes long; with one, the flag is set
// and the text follows. A name too long for its field is cut by snprintf and still terminated.
Bytes spawn(int slot, int x, int y, int weapon, const char* name = nullptr)
{
    SpawnMessage m{slot, x, y, weapon, name != nullptr, {}};
    if (name)
        snprintf(m.name, sizeof m.name, "%s", name);
    return encoded(encodespawn, m);
}
// A killer of -1 means that nobody did it, as in a fall.
Bytes kill(int victim, int killer)
{
    return encoded(encodekill, KillMessage{victim, killer});
}
// Builds pass a builder, whose colour the new voxel takes; removals leave it at -1.
Bytes block(int action, int x, int y, int z, int builder = -1)
{
    return encoded(encodeblockactionrelay, BlockActionMessage{action, x, y, z, builder});
}
Bytes chat(int mode, int slot, const std::string& text)
{
    ChatMessage m{mode, slot, {}};
    snprintf(m.text, sizeof m.text, "%s", text.c_str());
    return encoded(encodeserverchat, m);
}
// Taken by value so that callers can write the message in braces: type, slot, object, x, y, z,
// with the trailing fields left out where a type has no use for them.
Bytes objective(ObjectiveMessage m)
{
    return encoded(encodeobjective, m);
}

// A picture of everything a message may change.
struct Snapshot {
    std::vector<uint8_t> state;
    Snapshot()
    {
        // The players, the client state and the map's column table are laid end to end as raw
        // bytes. Comparing bytes catches a change in any field, even one nobody thought to test.
        // Sounds are not part of it, so tests that expect silence check them separately.
        state.resize(sizeof players + sizeof client + sizeof voxelmap.columntable);
        uint8_t* at = state.data();
        memcpy(at, players, sizeof players);
        memcpy(at + sizeof players, &client, sizeof client);
        memcpy(at + sizeof players + sizeof client, voxelmap.columntable, sizeof voxelmap.columntable);
    }
    bool operator==(const Snapshot& o) const { return state == o.state; }
};

// Each test starts from three living players on a flat map, feeds messages through apply() and
// looks at the global state they leave. Players, client and sounds are made anew for each test,
// but the map is not.
class Apply : public ::testing::Test {
protected:
    // Loaded once for the whole suite. A test that edits voxels has to load the map again before
    // it ends, or later tests see its holes.
    static void SetUpTestSuite() { loadflatmap(GROUND); }

    void SetUp() override
    {
        // The resets come first, as everything below writes into the state they wipe.
        playersreset();
        clientstatereset();
        placefixedobjects();
        // Not zero, so that a test can set times a little in the past, and a timer left at zero
        // cannot be mistaken for one just started.
        client.now = 10;
        client.localplayer = ME;
        snprintf(client.name, sizeof client.name, "Me");
        playerinit(ME, TOOL_GUN, WEAPON_SEMI, 0, 0, 0x7F7F7F, "Me");
        playerinit(BOB, TOOL_GUN, WEAPON_SEMI, 0, 0, 0x112233, "Bob");
        playerinit(GUS, TOOL_GUN, WEAPON_SMG, 1, 0, 0x445566, "Gus");
        // They stand at x 20, 50 and 90. Gus keeps team 1 from playerinit there, although a spawn
        // message for such a column would put him on team 0.
        for (int slot : {ME, BOB, GUS})
            playerspawn(slot, slot * 10, 200);
        // A spawn hands out the starting block colour; Gus has picked his own since.
        players[GUS].buildcolor = 0x445566;
        // Comes after the spawns, because the kill feed test calls SetUp again while the observer
        // is already in place, and setup sounds must not count.
        sounds.clear();
        setsoundobserver(recordsound);
    }
    // Stops the recording once the test is over, so nothing played between tests lands in the
    // list.
    void TearDown() override { setsoundobserver(nullptr); }

    static std::string line(int k = 0) { return client.chatlines[k].text; }
    static int kind(int k = 0) { return client.chatlines[k].kind; }
    static int soundcount(const std::string& name)
    {
        int n = 0;
        for (const Sound& s : sounds)
            n += s.name == name;
        return n;
    }
};

TEST_F(Apply, PositionSetsBodyAndEyeAndSmoothsARecentStep)
{
    apply(position(BOB, 100.5f, 200.25f, 37.5f));
    EXPECT_FLOAT_EQ(players[BOB].pos[0], 100.5f);
    EXPECT_FLOAT_EQ(players[BOB].eye[1], 200.25f);
    EXPECT_FLOAT_EQ(players[BOB].eye[2], 37.5f);

    // Lowering the eye means a larger z: 37.5 + 0.6 = 38.1. The body must not follow, so pos stays
    // at 37.5.
    players[BOB].lastclimb = client.now - 0.1f; // a step 0.1 s ago: eye lowered by (0.15 * 4)
    apply(position(BOB, 100.5f, 200.25f, 37.5f));
    EXPECT_NEAR(players[BOB].eye[2], 37.5f + 0.6f, 1e-4);
    EXPECT_FLOAT_EQ(players[BOB].pos[2], 37.5f);

    // The highest columns put a standing player's reference a little above z = 0.
    apply(position(GUS, 300.5f, 200.5f, -2.4f));
    EXPECT_FLOAT_EQ(players[GUS].pos[2], -2.4f);
}

TEST_F(Apply, OrientationDerivesRightAndDownAndKeepsThemStraightUp)
{
    // The direction has length 1 (0.36 + 0.64). Its level part points along x, so right is (0, 1,
    // 0), and down, square to both, is (-0.8, 0, 0.6).
    apply(orientation(GUS, 0.6f, 0, 0.8f));
    const PlayerState& p = players[GUS];
    EXPECT_FLOAT_EQ(p.forward[2], 0.8f);
    EXPECT_NEAR(p.right[0], 0, 1e-6);
    EXPECT_NEAR(p.right[1], 1, 1e-6);
    EXPECT_NEAR(p.down[0], -0.8f, 1e-6);
    EXPECT_NEAR(p.down[2], 0.6f, 1e-6);

    // A look straight up has no level part to take right from; normalising it would divide by
    // zero. The old axes must therefore survive, and they are compared bit for bit.
    float right[3], down[3];
    memcpy(right, p.right, sizeof right);
    memcpy(down, p.down, sizeof down);
    apply(orientation(GUS, 0, 0, -1));
    EXPECT_FLOAT_EQ(p.forward[2], -1);
    EXPECT_EQ(0, memcmp(right, p.right, sizeof right));
    EXPECT_EQ(0, memcmp(down, p.down, sizeof down));
}

TEST_F(Apply, MoveKeysStartTheFootstepClockOnlyFromStandingStill)
{
    // The fields after the slot start with forward, and the third is left. The first step is due
    // at 10 + 0.256.
    apply(encoded(encodemovekeysrelay, MoveKeysMessage{BOB, 1, 0, 0, 0}));
    EXPECT_EQ(players[BOB].moveforward, 1);
    EXPECT_FLOAT_EQ(players[BOB].nextfootstep, client.now + 0.256f);
    // A marker no fresh start could produce, since that would give 10.256. Seeing 3 again proves
    // the clock was left alone, both when a key is added and when all are released.
    players[BOB].nextfootstep = 3;
    apply(encoded(encodemovekeysrelay, MoveKeysMessage{BOB, 1, 0, 1, 0}));
    EXPECT_EQ(players[BOB].moveleft, 1);
    EXPECT_FLOAT_EQ(players[BOB].nextfootstep, 3); // already walking
    apply(encoded(encodemovekeysrelay, MoveKeysMessage{BOB, 0, 0, 0, 0}));
    EXPECT_EQ(players[BOB].moveforward + players[BOB].moveleft, 0);
    EXPECT_FLOAT_EQ(players[BOB].nextfootstep, 3);
}

TEST_F(Apply, CrouchLowersTheBodyAndSwapsToTheTeamsCrouchedModels)
{
    struct Case {
        int slot, airborne;
        int torso, leg, standingtorso, standingleg;
    } cases[] = {
        {BOB, 0, MODEL_PLAYERTORSOC_B, MODEL_PLAYERLEGC_B, MODEL_PLAYERTORSO_B, MODEL_PLAYERLEG_B},
        {GUS, 0, MODEL_PLAYERTORSOC_G, MODEL_PLAYERLEGC_G, MODEL_PLAYERTORSO_G, MODEL_PLAYERLEG_G},
        {GUS, 1, MODEL_PLAYERTORSOC_G, MODEL_PLAYERLEGC_G, MODEL_PLAYERTORSO_G, MODEL_PLAYERLEG_G},
    };
    // One player goes through crouching, a repeated crouch and standing up. Gus comes twice, on
    // the ground and in the air, and the second pass starts from the height the first returned him
    // to.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot * 10 + c.airborne);
        PlayerState& p = players[c.slot];
        // Set by hand, as the message does not carry it but its effect on the height depends on
        // it.
        p.airborne = c.airborne;
        float z = p.pos[2];
        // The keys are use tool, jump, crouch and walk, in that order.
        apply(encoded(encodeactionkeysrelay, ActionKeysMessage{c.slot, 1, 0, 1, 1}));
        EXPECT_EQ(p.usetool, 1);
        EXPECT_EQ(p.walk, 1);
        EXPECT_EQ(p.crouch, 1);
        // On the ground the body sinks by 0.9, which is a larger z. In the air the height stays
        // and just the models change.
        EXPECT_FLOAT_EQ(p.pos[2], c.airborne ? z : z + 0.9f);
        EXPECT_EQ(p.parts[PART_TORSO].model, c.torso);
        EXPECT_EQ(p.parts[PART_LEG_LEFT].model, c.leg);
        EXPECT_EQ(p.parts[PART_LEG_RIGHT].model, c.leg);
        float crouched = p.pos[2];
        // The relay repeats all keys whenever one changes. Only a change of crouch may move the
        // body, or this jump would sink it by another 0.9.
        apply(encoded(encodeactionkeysrelay, ActionKeysMessage{c.slot, 0, 1, 1, 0})); // unchanged crouch
        EXPECT_FLOAT_EQ(p.pos[2], crouched);
        EXPECT_EQ(p.jump, 1);
        apply(encoded(encodeactionkeysrelay, ActionKeysMessage{c.slot, 0, 0, 0, 0}));
        EXPECT_EQ(p.crouch, 0);
        // Standing up raises the body by 0.9 in the air too, so the airborne case ends 0.9 higher
        // than it began: z, z, then z - 0.9.
        EXPECT_FLOAT_EQ(p.pos[2], crouched - 0.9f);
        EXPECT_EQ(p.parts[PART_TORSO].model, c.standingtorso);
        EXPECT_EQ(p.parts[PART_LEG_RIGHT].model, c.standingleg);
    }
}

TEST_F(Apply, HealthIsTheLocalPlayersAndAHitByAPlayerIsHeard)
{
    // The first field tells the cause: 0 changes the health silently, 1 is a hit by a player and
    // is heard.
    apply(encoded(encodehealth, HealthMessage{0, 70}));
    EXPECT_EQ(players[ME].health, 70);
    EXPECT_TRUE(sounds.empty());
    apply(encoded(encodehealth, HealthMessage{1, 45}));
    EXPECT_EQ(players[ME].health, 45);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].name, "wav/hitplayer.wav");
    EXPECT_EQ(sounds[0].offset, -500);
    EXPECT_FALSE(sounds[0].positional);
    // The message names no slot, so nobody but the local player may be touched.
    EXPECT_EQ(players[BOB].health, FULL_HEALTH);
}

TEST_F(Apply, GrenadeToolColourAndWeaponChangeFollowThePlayer)
{
    apply(encoded(encodegrenade, GrenadeMessage{GUS, 2.5f}));
    // A grenade joins the list behind the fixed objects. Its kind is the thrower's slot, and its
    // timer is the moment it goes off, 10 + 2.5 = 12.5, not the time left.
    ASSERT_EQ(client.objectcount, FIXED_OBJECTS + 1);
    EXPECT_EQ(client.objects[FIXED_OBJECTS].kind, GUS);
    EXPECT_FLOAT_EQ(client.objects[FIXED_OBJECTS].timer, client.now + 2.5f);

    // Still in the future at time 10, so the tool change has to clear it rather than find it run
    // out.
    players[GUS].toolbusyuntil = 12;
    apply(encoded(encodetoolrelay, ToolMessage{GUS, TOOL_SPADE}));
    EXPECT_EQ(players[GUS].tool, TOOL_SPADE);
    EXPECT_EQ(players[GUS].parts[PART_HELD].model, MODEL_SPADE_3);
    EXPECT_EQ(players[GUS].toolbusyuntil, 0);

    apply(encoded(encodeblockcolorrelay, BlockColorMessage{GUS, 0xA0B0C0}));
    EXPECT_EQ(players[GUS].buildcolor, 0xA0B0C0);

    // The spade is in hand at this point. The gun is taken out first, so that the held model shows
    // the weapon and has to follow its change from SMG to semi.
    apply(encoded(encodetoolrelay, ToolMessage{GUS, TOOL_GUN}));
    apply(encoded(encodeweaponchange, WeaponChangeMessage{GUS, WEAPON_SEMI}));
    EXPECT_EQ(players[GUS].weapon, WEAPON_SEMI);
    EXPECT_EQ(players[GUS].parts[PART_HELD].model, MODEL_SEMI_3);
}

TEST_F(Apply, SpawnColumnsGiveTheTeamAndFirstSpawnsInitialise)
{
    // The columns lie at both ends of each half and at the border: 255 is the last of team 0, 256
    // the first of team 1.
    struct Case {
        int x, team;
    } cases[] = {{0, 0}, {127, 0}, {255, 0}, {256, 1}, {384, 1}, {511, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // Makes each round a first spawn again; otherwise the slot would be a known player from
        // the round before.
        players[20].connected = 0;
        apply(spawn(20, c.x, 300, WEAPON_SMG, "Newcomer"));
        const PlayerState& p = players[20];
        EXPECT_EQ(p.connected, 1);
        EXPECT_EQ(p.alive, 1);
        EXPECT_EQ(p.team, c.team);
        EXPECT_EQ(p.weapon, WEAPON_SMG);
        EXPECT_STREQ(p.name, "Newcomer");
        // Spawns are sent as whole columns and the player stands in the middle of one.
        EXPECT_FLOAT_EQ(p.pos[0], c.x + 0.5f);
        EXPECT_FLOAT_EQ(p.pos[1], 300.5f);
        EXPECT_EQ(p.parts[PART_HEAD].model, c.team ? MODEL_PLAYERHEAD_G : MODEL_PLAYERHEAD_B);
    }
    EXPECT_TRUE(sounds.empty()); // not the local player
}

TEST_F(Apply, ATeamChangeOfAConnectedPlayerSwapsItsModels)
{
    // Bob stays connected, so the spawn at x 400 moves him to team 1 without starting him afresh.
    // The short form brings no name, and the old one has to last.
    players[BOB].alive = 0;
    players[BOB].score = 7;
    apply(spawn(BOB, 400, 200, WEAPON_SEMI));
    const PlayerState& p = players[BOB];
    EXPECT_EQ(p.team, 1);
    EXPECT_EQ(p.score, 7); // not a new player
    EXPECT_STREQ(p.name, "Bob");
    EXPECT_EQ(p.parts[PART_ARMS].model, MODEL_PLAYERARMS_G);
    EXPECT_EQ(p.parts[PART_TORSO].model, MODEL_PLAYERTORSO_G);
    EXPECT_EQ(p.alive, 1);
}

TEST_F(Apply, TheLocalFirstSpawnEndsJoiningAndNamesTheDefaultName)
{
    // The slot number is appended just when the name is exactly the default: "Ravavx" merely
    // begins with it and stays as it is. Slot 12 checks a number of two digits.
    struct Case {
        const char* name;
        int slot;
        const char* shown;
    } cases[] = {{"Ravav", 7, "Ravav7"}, {"Ravav", 12, "Ravav12"}, {"Ravavx", 7, "Ravavx"}, {"Zed", 3, "Zed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        client.localplayer = c.slot;
        client.joining = 1;
        // A blank slot is not connected, so the message counts as the first spawn, even for slots
        // the fixture or an earlier case has used.
        players[c.slot] = PlayerState{};
        snprintf(client.name, sizeof client.name, "%s", c.name);
        sounds.clear();
        apply(spawn(c.slot, 400, 250, WEAPON_SMG, c.name));
        const PlayerState& p = players[c.slot];
        EXPECT_EQ(client.joining, 0);
        EXPECT_EQ(p.team, 1);
        EXPECT_EQ(p.tool, TOOL_GUN);
        EXPECT_EQ(p.weapon, WEAPON_SMG);
        EXPECT_STREQ(client.name, c.shown);
        EXPECT_STREQ(p.name, c.shown);
        EXPECT_EQ(client.tool, TOOL_GUN); // the local tools are reset
        // An ASSERT, because the next line reads the first sound and must not run on an empty
        // list.
        ASSERT_EQ(soundcount("wav/switch.wav"), 1);
        EXPECT_EQ(sounds[0].offset, -300);
    }
}

TEST_F(Apply, BlockActionsEditTheWorldAsTheServerDid)
{
    // The test counts on untouched ground, whatever ran before it in the same process.
    loadflatmap(GROUND);
    players[GUS].buildcolor = 0x445566;
    apply(block(BLOCK_BUILD, 100, 100, GROUND - 1, GUS));
    EXPECT_TRUE(mapsolidraw(100, 100, GROUND - 1));
    ASSERT_NE(mapcolorslot(100, 100, GROUND - 1), nullptr);
    // Compared without the lowest three bits of each channel, which the stored colour need not
    // keep: 0x445566 becomes 0x405060 on both sides.
    EXPECT_EQ(*mapcolorslot(100, 100, GROUND - 1) & 0xF8F8F8, 0x445566u & 0xF8F8F8);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].name, "wav/build.wav");
    EXPECT_EQ(sounds[0].offset, -700);
    EXPECT_TRUE(sounds[0].positional);
    // The sound comes from the middle of the voxel: 39 + 0.5.
    EXPECT_FLOAT_EQ(sounds[0].at[2], GROUND - 0.5f);

    apply(block(BLOCK_REMOVE_ONE, 100, 100, GROUND - 1));
    EXPECT_FALSE(mapsolidraw(100, 100, GROUND - 1));

    // A dig takes the voxel and its two neighbours in z, throws six particles
    // of the voxel's colour and is heard.
    sounds.clear();
    // Read before the dig, since the voxel and its colour are gone afterwards. The top byte is
    // masked off because it is not part of the colour.
    uint32_t top = *mapcolorslot(120, 100, GROUND) & 0xFFFFFF;
    // Covers z 39 to 41. The first is air already, 40 and 41 go, and 42 has to remain.
    apply(block(BLOCK_REMOVE_COLUMN3, 120, 100, GROUND));
    EXPECT_FALSE(mapsolidraw(120, 100, GROUND));
    EXPECT_FALSE(mapsolidraw(120, 100, GROUND + 1));
    EXPECT_TRUE(mapsolidraw(120, 100, GROUND + 2));
    EXPECT_EQ(client.particlecount, 6);
    EXPECT_EQ(client.particles[0].color, top);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].name, "wav/hitground.wav");
    EXPECT_EQ(sounds[0].offset, 0);

    // A dig of air or of a buried voxel does nothing at all.
    for (int z : {GROUND - 5, GROUND + 10}) {
        // Taken anew for each z: 35 is air, 50 lies deep under the surface. The sound count is
        // compared with the one before, as the earlier dig is still in the list.
        Snapshot before;
        size_t heard = sounds.size();
        apply(block(BLOCK_REMOVE_COLUMN3, 140, 100, z));
        EXPECT_TRUE(Snapshot() == before) << z;
        EXPECT_EQ(sounds.size(), heard);
    }

    // The centre is one voxel down, so the box spans z 40 to 42 and x 159 to 161; the row at the
    // centre's height is checked.
    apply(block(BLOCK_REMOVE_BOX3, 160, 100, GROUND + 1));
    for (int x = 159; x <= 161; x++)
        EXPECT_FALSE(mapsolidraw(x, 100, GROUND + 1)) << x;
    // A crater above the top layer (z -1) takes layer 0, as the server's did.
    buildbox(180, 100, 0, 180, 100, GROUND);
    // The box spans z -2 to 0, and just layer 0 lies within the map. The centre itself is outside,
    // so a check that refuses such a centre would lose the crater.
    apply(block(BLOCK_REMOVE_BOX3, 180, 100, -1));
    EXPECT_FALSE(mapsolidraw(180, 100, 0));
    EXPECT_TRUE(mapsolidraw(180, 100, 1));
    // The other tests share this map and expect it flat.
    loadflatmap(GROUND);
}

TEST_F(Apply, PickupDropAndCaptureMoveTheIntelAndTellEveryone)
{
    // The message says who, not which intel: it follows from the player's team that Blue Bob takes
    // the green one.
    apply(objective({OBJ_PICKUP, BOB}));
    EXPECT_EQ(line(), "Bob has Green Intel!");
    EXPECT_EQ(kind(), 4);
    EXPECT_EQ(players[BOB].hasintel, 1);
    EXPECT_EQ(client.objects[OBJECT_GREEN_INTEL].kind, KIND_CARRIED_INTEL);
    EXPECT_EQ(client.objects[OBJECT_BLUE_INTEL].kind, KIND_FIXED);
    EXPECT_TRUE(sounds.empty()); // not the local player

    // The column is moved to its middle, 300.5 and 201.5, while z is used as sent.
    apply(objective({OBJ_DROP, BOB, 0, 300, 201, 30}));
    EXPECT_EQ(line(), "Bob has dropped Green Intel!");
    EXPECT_EQ(client.objects[OBJECT_GREEN_INTEL].kind, KIND_FIXED);
    EXPECT_FLOAT_EQ(client.objects[OBJECT_GREEN_INTEL].place.pos.x, 300.5f);
    EXPECT_FLOAT_EQ(client.objects[OBJECT_GREEN_INTEL].place.pos.y, 201.5f);
    EXPECT_FLOAT_EQ(client.objects[OBJECT_GREEN_INTEL].place.pos.z, 30);
    EXPECT_EQ(players[BOB].hasintel, 1); // cleared by the next spawn

    apply(objective({OBJ_PICKUP, ME}));
    EXPECT_EQ(soundcount("wav/pickup.wav"), 1);
    apply(objective({OBJ_PICKUP, GUS}));
    EXPECT_EQ(line(), "Gus has Blue Intel!");
    EXPECT_EQ(client.objects[OBJECT_BLUE_INTEL].kind, KIND_CARRIED_INTEL);

    // Starts above zero so that the expected 2 shows an increase and not a fixed value.
    client.scores[0] = 1;
    // Read before the message, so the reveal must end at least 60 seconds after it even if the
    // clock ticks over in between.
    int64_t before = wallseconds();
    apply(objective({OBJ_CAPTURE, BOB, 0, 450, 222}));
    EXPECT_EQ(line(), "Bob has captured Green Intel!");
    // One from the local player's own pickup above, one from this capture.
    EXPECT_EQ(soundcount("wav/pickup.wav"), 2);
    EXPECT_EQ(players[BOB].score, 10);
    EXPECT_EQ(players[BOB].hasintel, 0);
    EXPECT_EQ(client.scores[0], 2);
    EXPECT_GE(client.revealuntil, before + 60); // a team-mate captured
    const WorldObject& intel = client.objects[OBJECT_GREEN_INTEL];
    EXPECT_EQ(intel.kind, KIND_FIXED);
    EXPECT_FLOAT_EQ(intel.place.pos.x, 450.5f);
    EXPECT_FLOAT_EQ(intel.place.pos.y, 222.5f);
    // The capture carries just a column, no height; the intel comes to rest on the ground found
    // there.
    EXPECT_FLOAT_EQ(intel.place.pos.z, GROUND);

    // Cleared so that a reveal wrongly given for the enemy's capture would show.
    client.revealuntil = 0;
    apply(objective({OBJ_CAPTURE, GUS, 0, 20, 140}));
    EXPECT_EQ(line(), "Gus has captured Blue Intel!");
    EXPECT_EQ(client.scores[1], 1);
    EXPECT_EQ(client.revealuntil, 0); // the enemy captured
    EXPECT_FLOAT_EQ(client.objects[OBJECT_BLUE_INTEL].place.pos.x, 20.5f);
}

TEST_F(Apply, TheWinningCaptureResetsTheScoresBeforeTheWinLine)
{
    client.scores[0] = 2;
    client.scores[1] = 1;
    // The green intel starts out carried although Gus captures the blue one: a win has to put both
    // back.
    for (int i = 0; i < FIXED_OBJECTS; i++)
        client.objects[i].kind = i == OBJECT_GREEN_INTEL ? KIND_CARRIED_INTEL : KIND_FIXED;
    ObjectiveMessage m{OBJ_CAPTURE, GUS};
    m.win = 1;
    // A winning capture brings new columns for both intels and both bases, not just for the intel
    // captured.
    m.blueintel[0] = 10, m.blueintel[1] = 130;
    m.greenintel[0] = 500, m.greenintel[1] = 380;
    m.bluebase[0] = 127, m.bluebase[1] = 383;
    m.greenbase[0] = 384, m.greenbase[1] = 128;
    apply(objective(m));
    EXPECT_EQ(client.scores[0], 0);
    EXPECT_EQ(client.scores[1], 0);
    // The capture line is written first and the win line after it, so the win ends up newest.
    EXPECT_EQ(line(0), "GREEN TEAM WINS");
    EXPECT_EQ(line(1), "Gus has captured Blue Intel!");
    // The team scores go back to zero, but the player keeps his points for the capture.
    EXPECT_EQ(players[GUS].score, 10);
    struct Spot {
        int object;
        float x, y;
    } spots[] = {{OBJECT_BLUE_INTEL, 10.5f, 130.5f},
                 {OBJECT_GREEN_INTEL, 500.5f, 380.5f},
                 {OBJECT_BLUE_BASE, 127.5f, 383.5f},
                 {OBJECT_GREEN_BASE, 384.5f, 128.5f}};
    for (const Spot& s : spots) {
        const WorldObject& o = client.objects[s.object];
        EXPECT_EQ(o.kind, KIND_FIXED) << s.object;
        EXPECT_FLOAT_EQ(o.place.pos.x, s.x) << s.object;
        EXPECT_FLOAT_EQ(o.place.pos.y, s.y) << s.object;
        EXPECT_FLOAT_EQ(o.place.pos.z, GROUND) << s.object;
    }
    // Blue wins from a score of 0: the flag in the message decides, not a count the client keeps.
    client.scores[0] = 0;
    m.slot = BOB;
    apply(objective(m));
    EXPECT_EQ(line(0), "BLUE TEAM WINS");
}

TEST_F(Apply, HeightAndRestockObjectives)
{
    // The slot, x and y are fillers; the object's z alone changes.
    apply(objective({OBJ_HEIGHT, 0, OBJECT_GREEN_BASE, 0, 0, 33}));
    EXPECT_FLOAT_EQ(client.objects[OBJECT_GREEN_BASE].place.pos.z, 33);
    // Both stocks are put below what a spawn gives, so the restock has something to fill.
    players[ME].blocks = 3;
    players[ME].grenades = 0;
    apply(objective({OBJ_RESTOCK}));
    EXPECT_EQ(players[ME].blocks, SPAWN_BLOCKS);
    EXPECT_EQ(players[ME].grenades, SPAWN_GRENADES);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].name, "wav/switch.wav");
    EXPECT_EQ(sounds[0].offset, -300);
}

TEST_F(Apply, KillsScoreAndTellTeamKills)
{
    apply(kill(GUS, BOB));
    EXPECT_EQ(players[BOB].score, 1);
    EXPECT_EQ(players[GUS].alive, 0);

    // Blanked so that a line written for the next kill could not be missed.
    client.chatlines[0].text[0] = 0;
    apply(kill(BOB, BOB)); // own grenade: no score, no line
    EXPECT_EQ(players[BOB].score, 1);
    EXPECT_EQ(line(), "");
    EXPECT_EQ(players[BOB].alive, 0);

    // The local player killing a team-mate hears of both.
    players[BOB].alive = 1;
    apply(kill(BOB, ME));
    // The general line comes first and the personal one after it, so the personal line is the
    // newest. A team kill earns no point.
    EXPECT_EQ(line(1), "Me teamkilled Bob");
    EXPECT_EQ(line(0), "You've killed Bob");
    EXPECT_EQ(players[ME].score, 0);

    players[GUS].alive = 1;
    apply(kill(GUS, -1)); // a fall
    EXPECT_EQ(players[GUS].alive, 0);
}

TEST_F(Apply, TwoKillsOfTheLocalPlayerInOneFrameKillOnce)
{
    apply(kill(ME, GUS));
    EXPECT_EQ(players[ME].alive, 0);
    EXPECT_EQ(client.tumbling, 1);
    EXPECT_EQ(line(), "You've been killed by Gus");
    EXPECT_EQ(players[GUS].score, 1);
    EXPECT_EQ(soundcount("wav/hitplayer.wav"), 1);
    EXPECT_EQ(soundcount("wav/death.wav"), 1);

    // The killer's score and the hit sound count again, but dying happens once: no second death
    // sound or line.
    apply(kill(ME, GUS));
    EXPECT_EQ(players[GUS].score, 2);
    EXPECT_EQ(soundcount("wav/hitplayer.wav"), 2);
    EXPECT_EQ(soundcount("wav/death.wav"), 1);
    EXPECT_EQ(line(1), ""); // no second death line
}

TEST_F(Apply, AFallOfTheLocalPlayerKillsIt)
{
    apply(kill(ME, -1));
    EXPECT_EQ(players[ME].alive, 0);
    EXPECT_EQ(line(), "You fell to your death");
    // Without a killer there is no hit to hear.
    EXPECT_EQ(soundcount("wav/hitplayer.wav"), 0);
}

// The kill message names only the victim and the killer (or none); the feed
// reads the cause from what the client saw around it, and the local
// player's own team or weapon change reads as such.
TEST_F(Apply, KillFeedCausesAndTheLocalDeathLine)
{
    // Stands for no message in the table; the loop skips empty ones.
    const Bytes none;
    struct Case {
        const char* what;
        Bytes before; // a message the kill follows
        int setupchange; // the local player asked for: -1 nothing, 0 team, 1 weapon
        int victim, killer;
        Bytes after; // a message that follows the kill
        int cause;
        const char *killername, *victimname, *deathline;
    };
    // The two grenade cases differ only in the fuse: with 0.2 s left the grenade is blamed, with
    // 2.5 s left the gun is. The killer's name stays empty when players kill themselves or nobody
    // did it.
    const Case cases[] = {
        {"rifle", none, -1, GUS, ME, none, CAUSE_RIFLE, "Me", "Gus", nullptr},
        {"submachine gun", none, -1, ME, GUS, none, CAUSE_SMG, "Gus", "Me", "You've been killed by Gus"},
        {"grenade about to go off", encoded(encodegrenade, GrenadeMessage{GUS, 0.2f}), -1, BOB, GUS, none,
         CAUSE_GRENADE, "Gus", "Bob", nullptr},
        {"grenade long to go", encoded(encodegrenade, GrenadeMessage{GUS, 2.5f}), -1, BOB, GUS, none, CAUSE_SMG,
         "Gus", "Bob", nullptr},
        {"own grenade", encoded(encodegrenade, GrenadeMessage{BOB, 0.1f}), -1, BOB, BOB, none, CAUSE_GRENADE, "",
         "Bob", nullptr},
        {"fall", none, -1, BOB, -1, none, CAUSE_FALL, "", "Bob", nullptr},
        {"own fall", none, -1, ME, -1, none, CAUSE_FALL, "", "Me", "You fell to your death"},
        {"own team change", none, 0, ME, -1, none, CAUSE_TEAM_CHANGE, "", "Me", "You changed team"},
        {"own weapon change", none, 1, ME, -1, encoded(encodeweaponchange, WeaponChangeMessage{ME, WEAPON_SMG}),
         CAUSE_WEAPON_CHANGE, "", "Me", "You changed weapon"},
        {"weapon change", none, -1, GUS, -1, encoded(encodeweaponchange, WeaponChangeMessage{GUS, WEAPON_SEMI}),
         CAUSE_WEAPON_CHANGE, "", "Gus", nullptr},
        {"team change, seen at the next spawn", none, -1, GUS, -1, spawn(GUS, 100, 200, WEAPON_SMG),
         CAUSE_TEAM_CHANGE, "", "Gus", nullptr},
        {"a spawn on the same team", none, -1, GUS, -1, spawn(GUS, 300, 200, WEAPON_SMG), CAUSE_FALL, "", "Gus",
         nullptr},
    };
    for (const Case& c : cases) {
        // Each case needs the players alive again and earlier grenades, setup changes and feed
        // lines gone.
        SetUp();
        if (!c.before.empty())
            apply(c.before);
        // Noted before the kill, because the server answers such a request by killing the player,
        // and the death line is written when that kill arrives.
        if (c.setupchange >= 0)
            notesetupchange(c.setupchange);
        apply(kill(c.victim, c.killer));
        // The following message comes a moment later and may still correct the feed line: a death
        // without a killer first reads as a fall, then becomes a weapon or team change.
        client.now += 0.1f;
        if (!c.after.empty())
            apply(c.after);
        const KillFeedLine& feed = client.combat.feed[0];
        EXPECT_EQ(feed.cause, c.cause) << c.what;
        EXPECT_STREQ(feed.killer, c.killername) << c.what;
        EXPECT_STREQ(feed.victim, c.victimname) << c.what;
        // The line keeps the team the victim died on. Gus stays 1 even in the case where he spawns
        // at x 100 and so joins team 0.
        EXPECT_EQ(feed.victimteam, c.victim == GUS ? 1 : 0) << c.what;
        if (c.deathline)
            EXPECT_EQ(line(), c.deathline) << c.what;
        else
            EXPECT_EQ(line().find("You've been killed"), std::string::npos) << c.what;
    }
}

TEST_F(Apply, KillFeedKeepsTheLastFive)
{
    // Odd kills are Gus shot by the local player, even ones Bob falling, so neighbouring lines
    // differ in victim and cause.
    const int victims[] = {BOB, GUS, BOB, GUS, BOB, GUS, BOB};
    for (int i = 0; i < 7; i++) {
        // Both are revived each round, so that every message kills a living player.
        players[BOB].alive = players[GUS].alive = 1;
        apply(kill(victims[i], i % 2 ? ME : -1));
    }
    for (int k = 0; k < KILL_FEED_LINES; k++) {
        int i = 6 - k;
        EXPECT_STREQ(client.combat.feed[k].victim, players[victims[i]].name) << k;
        EXPECT_EQ(client.combat.feed[k].cause, i % 2 ? CAUSE_RIFLE : CAUSE_FALL) << k;
    }
}

TEST_F(Apply, ChatKindsFollowTheModeAndTheSendersTeam)
{
    // For players the kind is the sender's team, plus 2 for team chat: Gus on team 1 gives 1 and
    // 3. Server text is 4 and gets no name in front.
    struct Case {
        int mode, slot;
        const char* text;
        const char* shown;
        int kind;
    } cases[] = {
        {CHAT_SERVER, -1, "Bob kicked", "Bob kicked", 4},
        {CHAT_ALL, BOB, "hello", "Bob:hello", 0},
        {CHAT_TEAM, BOB, "go left", "Bob:go left", 2},
        {CHAT_ALL, GUS, "hi", "Gus:hi", 1},
        {CHAT_TEAM, GUS, "push", "Gus:push", 3},
    };
    for (const Case& c : cases) {
        apply(chat(c.mode, c.slot, c.text));
        EXPECT_EQ(line(), c.shown);
        EXPECT_EQ(kind(), c.kind) << c.shown;
    }
    // The whole line is cut to 95 characters.
    std::string longtext(95, 'x');
    // With "Gus:" in front the line would have 99 characters; cut to 95 it keeps 91 of the text.
    apply(chat(CHAT_ALL, GUS, longtext));
    EXPECT_EQ(line(), "Gus:" + std::string(91, 'x'));
}

TEST_F(Apply, APlayerWhoLeftIsNoLongerConnected)
{
    apply(encoded(encodeplayerleft, PlayerLeftMessage{GUS}));
    EXPECT_EQ(players[GUS].connected, 0);
    EXPECT_EQ(players[BOB].connected, 1);
}

// Every message the server sends, in each of its forms.
std::vector<std::pair<std::string, Bytes>> everyform()
{
    ObjectiveMessage win{OBJ_CAPTURE, GUS};
    win.win = 1;
    win.blueintel[1] = win.greenintel[1] = win.bluebase[1] = win.greenbase[1] = 200;
    win.greenintel[0] = win.greenbase[0] = 400;
    // The names are more than labels: the two tests below match some of them to find exceptions
    // and slot bytes, so a renamed entry would drop out there.
    return {
        {"position", position(BOB, 10, 20, 30)},
        {"orientation", orientation(BOB, 1, 0, 0)},
        {"move keys", encoded(encodemovekeysrelay, MoveKeysMessage{BOB, 1, 0, 0, 1})},
        {"action keys", encoded(encodeactionkeysrelay, ActionKeysMessage{BOB, 1, 1, 1, 1})},
        {"health", encoded(encodehealth, HealthMessage{1, 20})},
        {"grenade", encoded(encodegrenade, GrenadeMessage{BOB, 1})},
        {"tool", encoded(encodetoolrelay, ToolMessage{BOB, TOOL_SPADE})},
        {"block colour", encoded(encodeblockcolorrelay, BlockColorMessage{BOB, 0x123456})},
        {"weapon change", encoded(encodeweaponchange, WeaponChangeMessage{BOB, WEAPON_SMG})},
        {"height", objective({OBJ_HEIGHT, 0, OBJECT_BLUE_BASE, 0, 0, 20})},
        {"pickup", objective({OBJ_PICKUP, BOB})},
        {"drop", objective({OBJ_DROP, BOB, 0, 100, 100, 20})},
        {"capture", objective({OBJ_CAPTURE, BOB, 0, 400, 200})},
        {"win", objective(win)},
        {"restock", objective({OBJ_RESTOCK})},
        {"spawn", spawn(BOB, 100, 200, WEAPON_SMG)},
        {"named spawn", spawn(20, 100, 200, WEAPON_SMG, "Newcomer")},
        {"build", block(BLOCK_BUILD, 100, 100, GROUND - 1, BOB)},
        {"remove one", block(BLOCK_REMOVE_ONE, 100, 100, GROUND)},
        {"dig", block(BLOCK_REMOVE_COLUMN3, 100, 100, GROUND)},
        {"blast", block(BLOCK_REMOVE_BOX3, 100, 100, GROUND)},
        {"player left", encoded(encodeplayerleft, PlayerLeftMessage{BOB})},
        {"kill", kill(BOB, GUS)},
        {"server text", chat(CHAT_SERVER, -1, "Votecast Over")},
        {"chat", chat(CHAT_ALL, GUS, "hello")},
    };
}

TEST_F(Apply, EveryMessageAtEveryOtherLengthChangesNothing)
{
    for (const auto& [name, good] : everyform()) {
        // Runs from the empty message to three bytes too many.
        for (size_t length = 0; length <= good.size() + 3; length++) {
            // Cut to 4 bytes, the named spawn is a valid message and would rightly change the
            // state.
            if (length == good.size() || (name == "named spawn" && length == 4))
                continue; // its own length, or the name-less spawn it starts with
            Bytes m = good;
            m.resize(length, 0xAB); // padding that is no text end
            // Taken again for each length, so one failure does not make all later ones fail too.
            Snapshot before;
            apply(m);
            EXPECT_TRUE(Snapshot() == before) << name << " at " << length << " bytes";
            EXPECT_TRUE(sounds.empty()) << name << " at " << length << " bytes";
        }
    }
}

TEST_F(Apply, SlotsAbove31AndImpossibleValuesChangeNothing)
{
    struct Case {
        const char* name;
        Bytes m;
    };
    std::vector<Case> cases;
    // Byte-wide slots.
    for (const auto& [name, good] : everyform()) {
        // The index of the slot's byte, or -1 for forms left out of this check.
        int at = -1;
        if (name == "position" || name == "orientation" || name == "move keys" || name == "action keys" ||
            name == "grenade" || name == "tool" || name == "weapon change" || name == "pickup" ||
            name == "player left" || name == "chat")
            at = 1;
        // In these two the slot comes after three other bytes.
        if (name == "block colour" || name == "build")
            at = 4;
        if (at < 0)
            continue;
        // 32 is the first number past the last slot, 255 the largest a byte holds.
        for (uint8_t slot : {32, 200, 255}) {
            Bytes m = good;
            m[size_t(at)] = slot;
            cases.push_back({name.c_str(), m});
        }
    }
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so a range check written as "too small or too large" would
    // let it through.
    for (float bad : {inf, -inf, nan}) {
        cases.push_back({"position", position(BOB, bad, 20, 30)});
        cases.push_back({"position", position(BOB, 20, 20, bad)});
        cases.push_back({"orientation", orientation(BOB, 1, bad, 0)});
        cases.push_back({"grenade", encoded(encodegrenade, GrenadeMessage{BOB, bad})});
    }
    cases.push_back({"far position", position(BOB, 5000, 200, 30)});
    cases.push_back({"far position", position(BOB, 200, -3000, 30)});
    cases.push_back({"deep position", position(BOB, 200, 200, 4000)});
    cases.push_back({"high position", position(BOB, 200, 200, -4000)});
    // A zero vector cannot be scaled to length 1.
    cases.push_back({"no direction", orientation(BOB, 0, 0, 0)});
    // Finite in itself, but its square, 1e40, overflows a float and makes the length infinite.
    cases.push_back({"huge direction", orientation(BOB, 1e20f, 0, 0)});
    cases.push_back({"negative fuse", encoded(encodegrenade, GrenadeMessage{BOB, -1})});
    cases.push_back({"endless fuse", encoded(encodegrenade, GrenadeMessage{BOB, 1e9f})});
    cases.push_back({"unknown tool", encoded(encodetoolrelay, ToolMessage{BOB, 9})});
    cases.push_back({"unknown weapon", encoded(encodeweaponchange, WeaponChangeMessage{BOB, 5})});
    cases.push_back({"unknown spawn weapon", spawn(BOB, 100, 200, 40)});
    cases.push_back({"health over full", encoded(encodehealth, HealthMessage{1, 200})});
    // The lowest layer is 63, so 64 is the first height outside; the dropped intel below tests the
    // same edge.
    cases.push_back({"build below the map", block(BLOCK_BUILD, 100, 100, 64, BOB)});
    // Unlike a blast, which may be centred at -1, a dig has to name a voxel of the map.
    cases.push_back({"dig above the map", block(BLOCK_REMOVE_COLUMN3, 100, 100, -1)});
    // Written as raw bytes: the low four bits hold the message type, the high four the kind of
    // objective.
    cases.push_back({"unknown objective", Bytes{uint8_t(MSG_OBJECTIVE | 6 << 4), 0}});
    cases.push_back({"intel dropped below the map", objective({OBJ_DROP, BOB, 0, 100, 100, 64})});
    cases.push_back({"map row during play", Bytes{MSG_MAPDATA, 1, 2, 3, 4}});
    // Round brackets make sixteen bytes of this value; braces would make just two bytes.
    cases.push_back({"game state during play", Bytes(16, MSG_GAMESTATE)});
    cases.push_back({"empty", Bytes{}});
    for (const Case& c : cases) {
        Snapshot before;
        apply(c.m);
        EXPECT_TRUE(Snapshot() == before) << c.name;
        EXPECT_TRUE(sounds.empty()) << c.name;
    }
}

} // namespace
