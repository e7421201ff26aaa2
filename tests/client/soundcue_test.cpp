// Every sound cue at its trigger, heard through the sound observer: the file,
// the volume offset, flat or at its point. Each event runs the client's own
// code path (message application, keys, player update, object update, frame).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/frame.h"
#include "client/play/chattyping.h"
#include "client/play/locallife.h"
#include "client/play/playerupdate.h"
#include "client/play/toolchoice.h"
#include "client/session/apply.h"
#include "client/session/clientstate.h"
#include "client/session/download.h"
#include "client/view/effects.h"
#include "client/view/models.h"
#include "mapfixture.h"
#include "net/messages.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "world/voxelmap.h"

namespace {

// z grows downwards: GROUND - 1 is the free voxel on top of the land, and a look along +z meets
// the ground.
constexpr int GROUND = 40;           // top voxel of the dry land
constexpr int WATER_FROM_X = 400;    // columns from here on are the sea floor
// Player slots. ME and MATE are set up on one side, FOE and FAR on the other.
constexpr int ME = 0, MATE = 1, FOE = 2, FAR = 3;
// Far outside the map and only ever assigned, not computed, so comparing it with == is exact.
constexpr float FLAT = -1e9f; // marks a 2D cue in the expectations

// One sound as the observer reported it, or as a test expects it.
struct Cue {
    std::string name;
    int offset;
    float at[3]; // at[0] == FLAT: played flat
    // Orders by name and then offset, leaving the place out. Cues alike in both may end up in
    // either order after sorting, so an expectation should hold at most one cue for each name and
    // offset.
    bool operator<(const Cue& o) const { return name < o.name || (name == o.name && offset < o.offset); }
};
// Filled by record while the observer is set. Tests clear it to drop the sounds of their own
// preparation.
std::vector<Cue> heard;

// The observer. A null place means the sound was played flat; otherwise the three floats are
// copied at once, so the cue keeps its place when the player or object moves on.
void record(const char* name, int offset, const float* at)
{
    Cue c{name, offset, {FLAT, 0, 0}};
    if (at)
        memcpy(c.at, at, sizeof c.at);
    heard.push_back(c);
}

Cue flat(const char* name, int offset)
{
    return {name, offset, {FLAT, 0, 0}};
}

// Reads the three floats when called. For a moving point such as a player's eye it therefore
// matters whether the call comes before or after the step.
Cue at(const char* name, int offset, const float* p)
{
    return {name, offset, {p[0], p[1], p[2]}};
}

Cue at(const char* name, int offset, float x, float y, float z)
{
    return {name, offset, {x, y, z}};
}

// Height function for loadheightmap: the top voxel of column x, the same for all y. Column 399 is
// land at 40 and column 400 is sea floor at 63.
int seafloor(int x, int)
{
    return x >= WATER_FROM_X ? 63 : GROUND;
}

// Encodes the message and hands the bytes to the client's own message handling, so an event takes
// the path of a received packet rather than setting state directly.
template <class M>
void apply(size_t (*encoder)(const M&, uint8_t*), const M& m)
{
    uint8_t out[MESSAGE_MAX_BYTES];
    size_t n = encoder(m, out);
    applyservermessage(out, n);
}

// Points the player along (x, y, z), scaled to length one: (0.6, 0, 1) becomes about (0.51, 0,
// 0.86). At least one part must be non-zero, or the division has no meaning.
void look(int slot, float x, float y, float z)
{
    PlayerState& p = players[slot];
    float n = std::sqrt(x * x + y * y + z * z);
    p.forward[0] = x / n, p.forward[1] = y / n, p.forward[2] = z / n;
}

// Runs one player update of a frame at the fixture's time step.
void step()
{
    // This updates the players together, not just the one under test. A flag such as usetool or
    // moveforward left set on another slot would add its sound to the next event.
    updateplayers();
}

// Spawns the player on column (x, y) and lets it come to rest on the ground.
void settle(int slot, int x, int y)
{
    playerspawn(slot, x, y);
    for (int i = 0; i < 30; i++)
        step();
    // The fall to the ground may have sounded; what follows should hear just its own event.
    heard.clear();
}

// Gives each test the same world: fresh map, cleared input, four spawned players and fixed clocks.
// A test then passes events to expect, which clears the record, runs the event and compares.
// Events within one test share state and run in order, so many of them build on what the last one
// left.
class SoundCues : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadheightmap(seafloor); }

    void SetUp() override
    {
        // Tests dig, build and blow up parts of the map, so it is loaded anew for each.
        loadheightmap(seafloor);
        playersreset();
        // A latch left set by one test would act as a key press in the next.
        memset(KeyLatch, 0, sizeof KeyLatch);
        memset(MouseLatch, 0, sizeof MouseLatch);
        mousedx = mousedy = mousewheel = mousebuttons = 0;
        // Has to come before the client fields are set below, since it would wipe them.
        clientstatereset();
        placefixedobjects();
        // Not zero, so that times set to 0 in the tests, such as toolbusyuntil, already lie in the
        // past. The tests move this clock and clockms by hand where time has to pass.
        client.now = 10;
        client.dt = 1.0f / 60;
        client.clockms = 10000;
        client.localplayer = ME;
        playerinit(ME, TOOL_GUN, WEAPON_SEMI, 0, 0, 0x7F7F7F, "Me");
        playerinit(MATE, TOOL_GUN, WEAPON_SEMI, 0, 0, 0x112233, "Mate");
        playerinit(FOE, TOOL_GUN, WEAPON_SMG, 1, 0, 0x445566, "Foe");
        playerinit(FAR, TOOL_GUN, WEAPON_SMG, 1, 0, 0x445566, "Far");
        playerspawn(ME, 100, 100);
        playerspawn(MATE, 104, 100);
        playerspawn(FOE, 100, 106);
        playerspawn(FAR, 300, 100);
        players[MATE].inrange = players[FOE].inrange = 1; // FAR is beyond 128 voxels
        client.tool = TOOL_GUN;
        heard.clear();
        // Set last, after the record is cleared, so that nothing from the preparation is heard.
        setsoundobserver(record);
    }
    // Without this, sounds of later tests would still be written into heard.
    void TearDown() override { setsoundobserver(nullptr); }

    // Runs the event and compares what was heard with what it should play,
    // in any order.
    void expect(const char* event, const std::function<std::vector<Cue>()>& run)
    {
        heard.clear();
        // The event returns its expectation, so it can build it from state before or after the
        // action. It may also clear heard midway to drop sounds of its own preparation.
        std::vector<Cue> want = run();
        std::vector<Cue> got = heard;
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        // Must be fatal, as the loop below indexes got by the size of want. It leaves only this
        // function; the test goes on with its next event.
        ASSERT_EQ(got.size(), want.size()) << event << ": " << describe(got);
        for (size_t i = 0; i < want.size(); i++) {
            EXPECT_EQ(got[i].name, want[i].name) << event;
            EXPECT_EQ(got[i].offset, want[i].offset) << event << " " << want[i].name;
            for (int a = 0; a < 3; a++)
                EXPECT_NEAR(got[i].at[a], want[i].at[a], 1e-3f) << event << " " << want[i].name << " axis " << a;
        }
    }
    static std::string describe(const std::vector<Cue>& cues)
    {
        std::string s;
        for (const Cue& c : cues)
            s += c.name + "(" + std::to_string(c.offset) + (c.at[0] == FLAT ? ", flat) " : ", at) ");
        return s.empty() ? "nothing" : s;
    }
};

TEST_F(SoundCues, MessagesFromTheServer)
{
    expect("damage to the local player", [] {
        apply(encodehealth, HealthMessage{1, 60});
        return std::vector<Cue>{flat("wav/hitplayer.wav", -500)};
    });
    // The health message of a fall is silent. Its hurt sound comes from the player update, as the
    // hard landing in the body sounds test shows.
    expect("fall damage", [] {
        apply(encodehealth, HealthMessage{0, 50});
        return std::vector<Cue>{};
    });
    // The sound sits at the centre of the named voxel: (120, 130, 40) gives (120.5, 130.5, 40.5).
    expect("a dig", [] {
        apply(encodeblockactionrelay, BlockActionMessage{BLOCK_REMOVE_COLUMN3, 120, 130, GROUND, -1});
        return std::vector<Cue>{at("wav/hitground.wav", 0, 120.5f, 130.5f, GROUND + 0.5f)};
    });
    // The voxel on top of the land is z 39, so its centre is 39.5, written GROUND - 0.5.
    expect("a build", [] {
        apply(encodeblockactionrelay, BlockActionMessage{BLOCK_BUILD, 121, 131, GROUND - 1, FOE});
        return std::vector<Cue>{at("wav/build.wav", -700, 121.5f, 131.5f, GROUND - 0.5f)};
    });
    expect("a restock", [] {
        apply(encodeobjective, ObjectiveMessage{OBJ_RESTOCK});
        return std::vector<Cue>{flat("wav/switch.wav", -300)};
    });
    expect("a remote spawn", [] {
        apply(encodespawn, SpawnMessage{MATE, 110, 110, WEAPON_SEMI, 0, {}});
        return std::vector<Cue>{};
    });
    expect("the local spawn", [] {
        apply(encodespawn, SpawnMessage{ME, 100, 100, WEAPON_SEMI, 0, {}});
        return std::vector<Cue>{flat("wav/switch.wav", -300)};
    });
    // Taking the intel is heard just by the one who takes it, unlike a capture.
    expect("a team-mate takes the intel", [] {
        apply(encodeobjective, ObjectiveMessage{OBJ_PICKUP, MATE});
        return std::vector<Cue>{};
    });
    expect("the local player takes the intel", [] {
        apply(encodeobjective, ObjectiveMessage{OBJ_PICKUP, ME});
        return std::vector<Cue>{flat("wav/pickup.wav", -700)};
    });
    // A capture is heard by everyone, winner or not.
    expect("an enemy captures", [] {
        apply(encodeobjective, ObjectiveMessage{OBJ_CAPTURE, FOE, 0, 50, 60, 0, 0});
        return std::vector<Cue>{flat("wav/pickup.wav", -700)};
    });
    expect("the local player captures", [] {
        apply(encodeobjective, ObjectiveMessage{OBJ_CAPTURE, ME, 0, 50, 60, 0, 0});
        return std::vector<Cue>{flat("wav/pickup.wav", -700)};
    });
    expect("a remote death", [] {
        apply(encodekill, KillMessage{MATE, FOE});
        return std::vector<Cue>{};
    });
    // A killer adds the hit sound to the death sound; the next event, with killer -1, has the
    // death sound alone.
    expect("killed by an enemy", [] {
        apply(encodekill, KillMessage{ME, FOE});
        return std::vector<Cue>{flat("wav/hitplayer.wav", 0), flat("wav/death.wav", -400)};
    });
    expect("killed without a killer", [] {
        // The local player died in the event before and must live again to be killed. The spawn
        // plays its own switch sound, which the clear removes.
        apply(encodespawn, SpawnMessage{ME, 100, 100, WEAPON_SEMI, 0, {}});
        heard.clear();
        apply(encodekill, KillMessage{ME, -1});
        return std::vector<Cue>{flat("wav/death.wav", -400)};
    });
}

TEST_F(SoundCues, MapDownloadFinished)
{
    expect("entering the world", [] {
        // The braces zero the whole message; only the player's own slot and the capture limit are
        // filled in.
        GameStateMessage state{};
        state.ownslot = ME;
        state.caplimit = 10;
        enterworld(state);
        return std::vector<Cue>{flat("wav/intro.wav", 0)};
    });
}

// Calls the control handlers directly, with latches and client fields written by hand in place of
// real input.
TEST_F(SoundCues, LocalControls)
{
    expect("a tool change", [] {
        KeyLatch[3] = 3; // key 2: the pickaxe
        choosetool();
        return std::vector<Cue>{flat("wav/switch.wav", -300)};
    });
    expect("a reload", [] {
        client.tool = TOOL_GUN;
        players[ME].clipammo = 5;
        // Drops the key of the tool change, so that the reload key is the one key set.
        memset(KeyLatch, 0, sizeof KeyLatch);
        KeyLatch[19] = 3; // R
        handlereload();
        return std::vector<Cue>{flat("wav/gunreload.wav", -300)};
    });
    expect("a palette move", [] {
        memset(KeyLatch, 0, sizeof KeyLatch);
        client.tool = TOOL_BLOCK;
        // Lets the palette act at once, whatever wait the earlier events left.
        client.toolreadyat = 0;
        client.paletteindex = 3;
        KeyLatch[205] = 3; // right arrow
        choosecolour();
        return std::vector<Cue>{flat("wav/switch.wav", -300)};
    });
    expect("a colour sample", [] {
        memset(KeyLatch, 0, sizeof KeyLatch);
        client.toolreadyat = 0;
        // Looks down and slightly ahead, so that the sample finds ground to take a colour from.
        look(ME, 0.3f, 0, 1);
        MouseLatch[1] = 3;
        mousebuttons = 2;
        choosecolour();
        return std::vector<Cue>{flat("wav/switch.wav", -300)};
    });
    expect("a chat line sent", [] {
        client.chatmode = 1;
        // The typed text ends in an underscore that is not part of the message: "hi_" sends a
        // line, while "_" alone counts as empty and stays silent. 13 is the carriage return that
        // ends the input.
        strcpy(client.chatinput, "hi_");
        handlechat(13);
        return std::vector<Cue>{flat("wav/chat.wav", -700)};
    });
    expect("an empty chat line", [] {
        client.chatmode = 1;
        strcpy(client.chatinput, "_");
        handlechat(13);
        return std::vector<Cue>{};
    });
    expect("the local death", [] {
        // Called directly, this gives the death sound alone; the hit sound heard with a kill
        // message is not part of it.
        killlocalplayer(FOE);
        return std::vector<Cue>{flat("wav/death.wav", -400)};
    });
}

// Runs the same events for the local player and a remote one in range. Names and offsets must
// match; the difference is that the local sound is flat and the remote one sits at that player's
// eye.
TEST_F(SoundCues, BodySoundsLocalFlatOthersAtTheirEye)
{
    for (int slot : {ME, FOE}) {
        // Reads the eye at the moment of the call, so each event chooses whether the place before
        // or after the step is expected.
        auto cue = [slot](const char* name, int offset) {
            return slot == ME ? flat(name, offset) : at(name, offset, players[slot].eye);
        };
        expect("a jump", [&] {
            players[slot].jump = 1;
            // Built before the step: the jump sounds at the eye as it was before the player moved.
            std::vector<Cue> want{cue("wav/jump.wav", -500)};
            step();
            return want;
        });
        expect("a landing", [&] {
            playerspawn(slot, 100, slot == ME ? 100 : 106);
            // Downward speed at the moment of contact. At 0.3 the landing is harmless, at 0.7 the
            // hurt sound joins it, so the limit lies between the two.
            players[slot].vel[2] = 0.3f;
            step();
            return std::vector<Cue>{cue("wav/land.wav", -500)};
        });
        expect("a hard landing", [&] {
            playerspawn(slot, 100, slot == ME ? 100 : 106);
            players[slot].vel[2] = 0.7f;
            step();
            return std::vector<Cue>{cue("wav/land.wav", -500), cue("wav/fallhurt.wav", -500)};
        });
        // The step sound is chosen by the millisecond clock.
        for (int k = 0; k < 4; k++) {
            expect("a footstep", [&] {
                settle(slot, 100, slot == ME ? 100 : 106);
                PlayerState& p = players[slot];
                p.moveforward = 1;
                p.vel[0] = p.forward[0] * 0.5f, p.vel[1] = p.forward[1] * 0.5f;
                // 10000 is a multiple of four, so k is the remainder that picks the file: 10002
                // gives wav/footstep3.wav.
                client.clockms = 10000 + k;
                step();
                std::string name = "wav/footstep" + std::to_string(k + 1) + ".wav";
                return std::vector<Cue>{cue(name.c_str(), -1000)};
            });
            // Continues from the step just heard, still walking and with client.now unmoved, so
            // the wait between footsteps must keep it silent.
            expect("a footstep too soon", [&] {
                client.clockms = 10000 + k;
                step();
                return std::vector<Cue>{};
            });
        }
        // Stops the local player before the remote one's turn, since step would go on moving both.
        players[slot].moveforward = 0;
    }
}

TEST_F(SoundCues, WadingSounds)
{
    // Column 450 lies beyond WATER_FROM_X, so the player comes to rest on the floor at 63.
    settle(ME, 450, 100);
    PlayerState& p = players[ME];
    ASSERT_TRUE(p.wading) << "standing on the sea floor";
    expect("a jump in the water", [&] {
        p.jump = 1;
        step();
        return std::vector<Cue>{flat("wav/waterjump.wav", -500)};
    });
    expect("a landing in the water", [&] {
        // Follows the jump of the event before until the player is down, with 300 steps as the
        // limit. Clearing before each step leaves just the sounds of the step that landed.
        for (int i = 0; i < 300 && p.airborne; i++) {
            heard.clear();
            step();
        }
        return std::vector<Cue>{flat("wav/waterland.wav", -500)};
    });
    for (int k = 0; k < 4; k++)
        expect("a wade", [&] {
            settle(ME, 450, 100);
            p.moveforward = 1;
            p.vel[0] = 0.5f;
            // Makes the next step sound due at once, so each of the four rounds gets its wade.
            p.nextfootstep = 0;
            client.clockms = 20000 + k;
            step();
            std::string name = "wav/wade" + std::to_string(k + 1) + ".wav";
            return std::vector<Cue>{flat(name.c_str(), -1000)};
        });
}

// The tools are used in sequence on one pair of players. A use flag set in one event often stays
// set for the next: the pin is pulled with the usetool left on by placing the block.
TEST_F(SoundCues, ToolActions)
{
    PlayerState& me = players[ME];
    expect("a spade swing", [&] {
        client.tool = TOOL_SPADE;
        me.usetool = 1;
        step();
        return std::vector<Cue>{flat("wav/woosh.wav", -2000)};
    });
    // A remote spade swing is silent, while the remote pickaxe below is heard where it strikes.
    expect("a remote spade swing", [&] {
        me.usetool = 0;
        players[FOE].tool = TOOL_SPADE;
        players[FOE].usetool = 1;
        step();
        return std::vector<Cue>{};
    });
    players[FOE].usetool = 0;
    expect("a pickaxe strike at the sky", [&] {
        client.tool = TOOL_PICKAXE;
        me.usetool = 1;
        // The swing before leaves the player busy; clearing this lets the next strike start in
        // this very step.
        me.toolbusyuntil = 0;
        look(ME, 0, 0, -1);
        step();
        return std::vector<Cue>{flat("wav/woosh.wav", -2000)};
    });
    expect("a pickaxe strike at the ground", [&] {
        me.toolbusyuntil = 0;
        look(ME, 0, 0, 1);
        step();
        // The strike meets the top face of the voxel under the player.
        return std::vector<Cue>{at("wav/hitground.wav", -300, 100.5f, 100.5f, GROUND - 0.1f)};
    });
    expect("a remote pickaxe strike at the ground", [&] {
        me.usetool = 0;
        PlayerState& foe = players[FOE];
        foe.tool = TOOL_PICKAXE;
        foe.usetool = 1;
        look(FOE, 0, 0, 1);
        step();
        return std::vector<Cue>{at("wav/hitground.wav", -300, 100.5f, 106.5f, GROUND - 0.1f)};
    });
    players[FOE].usetool = 0;
    expect("a block placed", [&] {
        client.tool = TOOL_BLOCK;
        client.toolreadyat = 0;
        me.usetool = 1;
        // A slanted look aims at ground ahead, not straight down under the player's own feet.
        look(ME, 0.6f, 0, 1);
        step();
        return std::vector<Cue>{flat("wav/switch.wav", -300)};
    });
    expect("the grenade pin pulled", [&] {
        client.tool = TOOL_GRENADE;
        me.toolbusyuntil = 0;
        step();
        return std::vector<Cue>{flat("wav/pin.wav", -300)};
    });
    expect("a grenade thrown", [&] {
        // Letting go of the use flag is what throws the grenade whose pin was pulled in the last
        // event.
        me.usetool = 0;
        step();
        return std::vector<Cue>{flat("wav/woosh.wav", -1000)};
    });
    expect("a grenade held too long", [&] {
        me.usetool = 1;
        step();
        // Removes the sound of the pin, leaving the explosion. Moving the clock on by 3.5 seconds
        // outlasts the fuse while the grenade is still in hand, so it goes off at the holder's own
        // eye.
        heard.clear();
        client.now += 3.5f;
        step();
        return std::vector<Cue>{at("wav/explode.wav", 0, me.eye)};
    });
    expect("a remote pin pulled", [&] {
        me.usetool = 0;
        PlayerState& foe = players[FOE];
        foe.tool = TOOL_GRENADE;
        foe.toolbusyuntil = 0;
        foe.usetool = 1;
        step();
        return std::vector<Cue>{at("wav/pin.wav", -300, foe.eye)};
    });
}

// One shot gives two sounds, both placed: the gun at the shooter's eye and the hit on the ground.
// The hit is expected exactly under the shooter.
TEST_F(SoundCues, RemoteShotIsHeardAtTheShooter)
{
    expect("a remote shot into the ground", [&] {
        PlayerState& foe = players[FOE];
        foe.usetool = 1;
        look(FOE, 0, 0, 1);
        step();
        return std::vector<Cue>{at("wav/smgshoot.wav", -1000, foe.eye),
                                at("wav/hitground.wav", 0, 100.5f, 106.5f, GROUND - 0.1f)};
    });
}

// The local shot has its spread, so the hit is checked for where it can land.
TEST_F(SoundCues, LocalShotIsFlatAndHitsTheGroundBelow)
{
    PlayerState& me = players[ME];
    client.tool = TOOL_GUN;
    me.usetool = 1;
    look(ME, 0, 0, 1);
    step();
    ASSERT_EQ(heard.size(), 2u) << describe(heard);
    // The two sounds may come in either order, so each is picked by name. The count checked above
    // makes both indexes valid.
    const Cue& shot = heard[0].name == "wav/hitground.wav" ? heard[1] : heard[0];
    EXPECT_EQ(shot.name, "wav/semishoot.wav");
    EXPECT_EQ(shot.offset, -1000);
    EXPECT_EQ(shot.at[0], FLAT);
    const Cue& hit = heard[0].name == "wav/hitground.wav" ? heard[0] : heard[1];
    EXPECT_EQ(hit.name, "wav/hitground.wav");
    EXPECT_EQ(hit.offset, 0);
    // The height is exact whatever the spread, because a downward shot meets the same flat top
    // face; x and y are given two voxels of room.
    EXPECT_NEAR(hit.at[2], GROUND - 0.1f, 1e-3f) << "on the top face of the ground";
    EXPECT_LT(std::fabs(hit.at[0] - 100.5f), 2.0f);
    EXPECT_LT(std::fabs(hit.at[1] - 100.5f), 2.0f);
}

// FAR stands 200 columns away and was not marked in range. It does in two steps what would be
// heard from FOE: jump, walk, shoot and then pull a pin.
TEST_F(SoundCues, NothingFromAPlayerOutOfRange)
{
    PlayerState& far = players[FAR];
    expect("a jump, steps and a shot 200 voxels away", [&] {
        far.jump = 1;
        far.moveforward = 1;
        far.vel[0] = 0.5f;
        far.usetool = 1;
        look(FAR, 0, 0, 1);
        step();
        far.tool = TOOL_GRENADE;
        far.toolbusyuntil = 0;
        step();
        return std::vector<Cue>{};
    });
}

TEST_F(SoundCues, DeadCameraBounces)
{
    expect("the dead camera hits the ground", [] {
        PlayerState& me = players[ME];
        me.alive = 0;
        client.tumbling = 1;
        // Just above the top face at 40 and moving down, so a single step brings the camera to the
        // ground.
        me.eye[2] = GROUND - 0.05f;
        me.vel[2] = 0.5f;
        step();
        return std::vector<Cue>{flat("wav/bounce.wav", -300)};
    });
}

TEST_F(SoundCues, GrenadesAndChunks)
{
    // Spawns a grenade the usual way, then overrides its place and speed so that it rests where
    // the test wants it. Answers its index, which is the last one because new objects go to the
    // end.
    auto grenade = [](int thrower, float x, float y, float z, float explodes) {
        spawngrenade(thrower, explodes);
        WorldObject& o = client.objects[client.objectcount - 1];
        o.place.pos = {x, y, z};
        o.vel = {0, 0, 0};
        return client.objectcount - 1;
    };
    struct Case {
        const char* event;
        int thrower;
        float x, y, z;
        const char* sound;
        bool hurts; // the local player hears the hit
    };
    // The local player stands at column (100, 100). An explosion three voxels away hurts if it is
    // an enemy's or the player's own, not a team-mate's. At 30 voxels, or with ground in between,
    // there is no hit sound.
    const Case cases[] = {
        {"an enemy grenade nearby", FOE, 100.5f, 103.5f, GROUND - 1.0f, "wav/explode.wav", true},
        {"an own grenade nearby", ME, 100.5f, 103.5f, GROUND - 1.0f, "wav/explode.wav", true},
        {"a team-mate's grenade nearby", MATE, 100.5f, 103.5f, GROUND - 1.0f, "wav/explode.wav", false},
        {"an enemy grenade far off", FOE, 100.5f, 130.5f, GROUND - 1.0f, "wav/explode.wav", false},
        {"an enemy grenade under the ground", FOE, 100.5f, 103.5f, GROUND + 3.5f, "wav/explode.wav", false},
        {"a grenade in the water", FOE, 450.5f, 100.5f, 63.2f, "wav/waterexplode.wav", false},
    };
    for (const Case& c : cases)
        expect(c.event, [&] {
            // The fuse ended 0.01 seconds ago, so the single update below sets it off.
            int i = grenade(c.thrower, c.x, c.y, c.z, client.now - 0.01f);
            float pos[3] = {c.x, c.y, c.z};
            updateobject(i);
            std::vector<Cue> want{at(c.sound, 0, pos)};
            if (c.hurts)
                want.push_back(flat("wav/hitplayer.wav", 0));
            return want;
        });
    expect("a grenade bouncing on the ground", [&] {
        int i = grenade(FOE, 120.5f, 120.5f, GROUND - 3.0f, client.now + 100);
        client.objects[i].vel = {0.3f, 0.2f, 0.5f};
        // 120 frames of 1/60 are two seconds, far short of the 100 second fuse, so any sound would
        // have to come from the bouncing, which is silent.
        for (int k = 0; k < 120; k++) {
            client.now += client.dt;
            updateobject(i);
        }
        // A grenade's kind is the slot of its thrower; other objects use constants such as
        // KIND_CHUNK.
        EXPECT_EQ(client.objects[i].kind, FOE) << "still a grenade";
        return std::vector<Cue>{};
    });
    auto chunk = [](float x, float y, float z, float ends) {
        WorldObject& o = client.objects[client.objectcount++];
        // Wipes whatever an earlier object left in this place of the array.
        o = WorldObject{};
        o.place.pos = {x, y, z};
        o.place.xaxis = {1, 0, 0}, o.place.yaxis = {0, 1, 0}, o.place.zaxis = {0, 0, 1};
        o.kind = KIND_CHUNK;
        o.timer = ends;
        o.vel = {0, 0, 0.8f};
        o.spin = {0, 0, 1};
        return client.objectcount - 1;
    };
    expect("a chunk bouncing", [&] {
        int i = chunk(140.5f, 140.5f, GROUND - 1.2f, client.now + 5);
        std::vector<Cue> want;
        // Stops at the first sound and takes the chunk's place right after that update. The
        // pointer to x is read as three floats in a row, x, y and z.
        for (int k = 0; k < 30 && heard.empty(); k++) {
            updateobject(i);
            if (!heard.empty())
                want.push_back(at("wav/bounce.wav", -300, &client.objects[i].place.pos.x));
        }
        // Without this check a chunk that met nothing would leave both lists empty, and the
        // comparison would pass.
        EXPECT_FALSE(want.empty()) << "the chunk reached the ground";
        return want;
    });
    expect("a chunk's end", [&] {
        int i = chunk(150.5f, 150.5f, GROUND - 5.0f, client.now - 0.01f);
        // Kept apart from the object, whose entry may change when its time ends.
        float pos[3] = {150.5f, 150.5f, GROUND - 5.0f};
        updateobject(i);
        return std::vector<Cue>{at("wav/bounce.wav", -300, pos)};
    });
}

TEST_F(SoundCues, FloatingBlockStartsToFall)
{
    // A block built on a one-voxel stalk falls once the stalk is taken away.
    apply(encodeblockactionrelay, BlockActionMessage{BLOCK_BUILD, 200, 200, GROUND - 1, MATE});
    // The upper block rests on the first one, at z 38 over z 39. Removing the lower leaves it with
    // nothing beneath.
    apply(encodeblockactionrelay, BlockActionMessage{BLOCK_BUILD, 200, 200, GROUND - 2, MATE});
    apply(encodeblockactionrelay, BlockActionMessage{BLOCK_REMOVE_ONE, 200, 200, GROUND - 1, -1});
    heard.clear();
    int before = client.objectcount;
    // A whole frame and not just step, because the loosened block is turned into a chunk by the
    // frame's work.
    clientframe();
    ASSERT_EQ(client.objectcount, before + 1) << describe(heard);
    const WorldObject& o = client.objects[before];
    EXPECT_EQ(o.kind, KIND_CHUNK);
    std::vector<Cue> debris;
    // A frame may play other sounds as well, so the debris is picked out by name before counting.
    for (const Cue& c : heard)
        if (c.name == "wav/debris.wav")
            debris.push_back(c);
    ASSERT_EQ(debris.size(), 1u) << describe(heard);
    EXPECT_EQ(debris[0].offset, -300);
    EXPECT_NE(debris[0].at[0], FLAT);
    EXPECT_LT(std::fabs(debris[0].at[0] - 200.5f), 1.0f);
    EXPECT_LT(std::fabs(debris[0].at[1] - 200.5f), 1.0f);
}

} // namespace
