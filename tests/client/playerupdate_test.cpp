// The player update: body sounds, range, dead bodies, the local look and the
// render coarseness.
#include <cmath>

#include "client/play/playerupdate.h"
#include "client/view/placeplayer.h"
#include "mapfixture.h"
#include "platform/input.h"
#include "playfixture.h"
#include "render/render.h"
#include "world/voxelmap.h"

namespace {

using PlayerUpdateTest = PlayFixture;

// Moves the clock before each update, so 60 frames simulate one second. Sounds pile up in the
// fixture's log until a test clears it.
void runframes(int n)
{
    for (int i = 0; i < n; i++) {
        PlayFixture::nextframe();
        updateplayers();
    }
}

// Returns the first match in the log, or null. The pointer leads into the log's own storage, so it
// must not be kept across another recorded sound or a clear.
const PlayedSound* findsound(const std::string& name)
{
    for (const PlayedSound& s : PlayFixture::sounds())
        if (s.name == name)
            return &s;
    return nullptr;
}

} // namespace

TEST_F(PlayerUpdateTest, JumpAndLandingSoundsAreFlatForMeAndPlacedForOthers)
{
    PlayerState& other = addplayer(6, 1, 110, 100);
    me().jump = 1;
    other.jump = 1;
    updateplayers();
    ASSERT_EQ(soundcount("wav/jump.wav"), 2);
    // The log keeps the order of the calls, and the test relies on slot 0 being updated before
    // slot 6.
    EXPECT_EQ(sounds()[0].positional, 0);
    EXPECT_EQ(sounds()[0].volumeoffset, -500);
    EXPECT_EQ(sounds()[1].positional, 1);
    EXPECT_FLOAT_EQ(sounds()[1].at[0], other.eye[0]);
    EXPECT_EQ(me().airborne, 1);
    // 90 frames are 1.5 s, enough for both jumps to end; one landing from each player makes the
    // two sounds.
    runframes(90);
    EXPECT_EQ(soundcount("wav/land.wav"), 2);
    EXPECT_EQ(soundcount("wav/fallhurt.wav"), 0);
    EXPECT_EQ(me().airborne, 0);
}

TEST_F(PlayerUpdateTest, AHardLandingSoundsHurt)
{
    me().pos[2] -= 20; // 20 voxels above the ground
    me().airborne = 1;
    runframes(120);
    EXPECT_EQ(soundcount("wav/land.wav"), 1);
    EXPECT_EQ(soundcount("wav/fallhurt.wav"), 1);
}

TEST_F(PlayerUpdateTest, FootstepsComeEveryHalfSecondWhileRunning)
{
    me().moveforward = 1;
    // With the first step due after 0.256 s and half a second between steps, two seconds hold
    // steps near 0.256, 0.756, 1.256 and 1.756. The bounds of 3 and 4 leave room for one slipping
    // out.
    me().nextfootstep = client.now + 0.256f;
    runframes(120);
    int steps = 0;
    for (const PlayedSound& s : sounds()) {
        // rfind with position 0 can match only at the start, so this accepts whichever numbered
        // footstep was picked.
        if (s.name.rfind("wav/footstep", 0) == 0) {
            steps++;
            EXPECT_EQ(s.volumeoffset, -1000);
        }
    }
    EXPECT_GE(steps, 3);
    EXPECT_LE(steps, 4);

    // Drops the running steps so that the checks below see only the second spent walking.
    sounds().clear();
    me().walk = 1;
    runframes(60);
    EXPECT_EQ(findsound("wav/footstep1.wav"), nullptr);
    EXPECT_EQ(findsound("wav/footstep2.wav"), nullptr);
    EXPECT_EQ(findsound("wav/footstep3.wav"), nullptr);
    EXPECT_EQ(findsound("wav/footstep4.wav"), nullptr) << "walking slowly is silent";
}

TEST_F(PlayerUpdateTest, ARemotePlayerBeyondRangeIsNeitherUpdatedNorDrawn)
{
    xres = 640;
    yres = 480;
    PlayerState& other = addplayer(7, 1, 100, 100);
    setview(Vec3{me().eye[0], me().eye[1], me().eye[2]}, Vec3{0, 1, 0}, Vec3{0, 0, 1}, Vec3{1, 0, 0}, 320, 240,
            320);
    // Position and eye move together, to 130 voxels from the viewer. Later 120 voxels count as in
    // range again.
    other.pos[0] = other.eye[0] = me().eye[0] + 130;
    other.moveforward = 1;
    other.jump = 1;
    placeparts(7);
    EXPECT_EQ(other.inrange, 0);
    EXPECT_EQ(other.onscreen, 0);
    float x = other.pos[0];
    // jump and moveforward stay set during these frames, so an update that did run would show as
    // movement or sound. The pending jump is also what is heard once the player is back in range.
    runframes(10);
    EXPECT_EQ(other.pos[0], x) << "not moved";
    EXPECT_EQ(soundcount("wav/jump.wav"), 0) << "not heard";

    other.pos[0] = other.eye[0] = me().eye[0] + 120;
    EXPECT_EQ(placeparts(7), 1);
    EXPECT_EQ(other.inrange, 1);
    EXPECT_EQ(other.onscreen, 1);
    x = other.pos[0];
    runframes(1);
    EXPECT_GT(other.pos[0], x) << "updated again from the next frame";
    EXPECT_EQ(soundcount("wav/jump.wav"), 1);
}

TEST_F(PlayerUpdateTest, ACorpseBouncesOffAWallWithAQuarterOfItsSpeed)
{
    PlayerState& body = addplayer(8, 1, 100, 110);
    body.alive = 0;
    // The wall fills column 102, and the corpse starts 0.1 before its face, moving towards it. The
    // bounce turns 0.5 into -0.125, and the blocked move is undone.
    buildbox(102, 105, 30, 102, 115, GROUND_TOP - 1);
    body.eye[0] = 101.9f;
    body.vel[0] = 0.5f;
    body.vel[2] = -0.01f;
    updateplayers();
    EXPECT_FLOAT_EQ(body.vel[0], -0.125f);
    EXPECT_FLOAT_EQ(body.eye[0], 101.9f) << "back where it was";
}

TEST_F(PlayerUpdateTest, TheDeadCameraTumblesUntilAQuietBounce)
{
    me().alive = 0;
    client.tumbling = 1;
    client.tumbleaxis = Vec3{0, 1, 0};
    me().vel[0] = me().vel[1] = me().vel[2] = 0;
    float forward[3] = {me().forward[0], me().forward[1], me().forward[2]};
    int frames = 0;
    // The cap of 600 frames, ten seconds, ends the loop if the camera never rests; the check of
    // tumbling then fails.
    while (client.tumbling && frames < 600) {
        nextframe();
        updateplayers();
        frames++;
    }
    EXPECT_EQ(client.tumbling, 0);
    EXPECT_GE(soundcount("wav/bounce.wav"), 1);
    EXPECT_LT(std::fabs(me().vel[2]), 0.01f);
    EXPECT_NE(me().forward[2], forward[2]) << "the view turned";
    float eye[3] = {me().eye[0], me().eye[1], me().eye[2]};
    runframes(10);
    EXPECT_EQ(me().eye[2], eye[2]) << "a resting camera stays";
}

TEST_F(PlayerUpdateTest, MouseLookTurnsBySensitivityAndStopsAtStraightUp)
{
    struct Case {
        const char* name;
        int dx, dy, aiming, inverty;
        int sensitivity; // hundredths
        float yaw, pitch; // expected turn of forward: horizontal angle, z change sign
    } cases[] = {
        {"hip", 100, 0, 0, 0, 100, 0.4f, 0},
        {"sight", 100, 0, 1, 0, 100, 0.2f, 0},
        {"hip at sensitivity 2", 100, 0, 0, 0, 200, 0.8f, 0},
        {"sight at sensitivity 0.5", 100, 0, 1, 0, 50, 0.1f, 0},
        {"down", 0, 50, 0, 0, 100, 0, 1},
        {"down inverted", 0, 50, 0, 1, 100, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        client.aiming = c.aiming;
        client.inverty = c.inverty;
        setlooksensitivity(c.sensitivity);
        mousedx = c.dx;
        mousedy = c.dy;
        updateplayers();
        float yaw = std::atan2(me().forward[1], me().forward[0]);
        EXPECT_NEAR(std::fabs(yaw), c.yaw, 1e-3f);
        if (c.pitch == 0)
            EXPECT_NEAR(me().forward[2], 0, 1e-4f);
        else
            EXPECT_GT(me().forward[2] * c.pitch, 0.1f) << "turned the right way";
    }

    // Looking almost straight up, more upward motion is ignored.
    SetUp();
    look(me(), 0.03f, 0, -1);
    float up = me().forward[2];
    mousedy = -500;
    updateplayers();
    EXPECT_NEAR(me().forward[2], up, 1e-3f);
}

TEST_F(PlayerUpdateTest, SlowFramesDrawCoarserRaysWhileTurningOrMoving)
{
    struct Case {
        const char* name;
        float dt;
        int dx;
        float vx;
        int expected;
    } cases[] = {
        {"fast frame", 0.015f, 500, 0.2f, 1},
        {"slow and still", 0.05f, 0, 0, 1},
        {"slow and running", 0.05f, 0, 0.25f, 3},
        {"slow and turning hard", 0.05f, 400, 0, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        runframes(30); // settle onto the ground after the spawn
        // Sets the case's own frame time; nextframe would put it back to 1/60.
        settime(client.now + c.dt, c.dt);
        mousedx = c.dx;
        me().vel[0] = c.vx;
        updateplayers();
        if (c.expected != 3) {
            EXPECT_EQ(raystep, c.expected);
        } else {
            // The update may change the speed, so the expected value is worked out from the speed
            // it leaves. An unchanged 0.25 gives int(2.0) + 1 = 3, while anything slightly slower
            // gives 2. The 3 in the table only selects this branch.
            float v = me().vel[0];
            EXPECT_EQ(raystep, int(v * v * 32) + 1);
        }
    }
}
