// Shots against players and walls: which one a shot reports, and who reports.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "client/play/playerupdate.h"
#include "client/view/models.h"
#include "client/view/placeplayer.h"
#include "mapfixture.h"
#include "net/messages.h"
#include "playfixture.h"
#include "render/render.h"
#include "simulation/weapons.h"

namespace {

// A solid box model of xs x ys x zs voxels; only its box matters to the hit test.
KV6Model* boxmodel(int xs, int ys, int zs, float px, float py, float pz)
{
    // One zeroed block holds the model, then xs slice counts of 32 bits, then xs * ys column
    // counts of 16 bits, so a 6 x 6 x 6 box needs 24 + 72 bytes after the header. A single
    // std::free releases all of it, which freeparts relies on.
    size_t bytes = sizeof(KV6Model) + sizeof(int32_t) * size_t(xs) + sizeof(uint16_t) * size_t(xs * ys);
    auto* m = static_cast<KV6Model*>(std::calloc(1, bytes));
    m->xsize = xs;
    m->ysize = ys;
    m->zsize = zs;
    m->xpivot = px;
    m->ypivot = py;
    m->zpivot = pz;
    m->voxelcount = 0;
    // With no voxels, this pointer and slicecounts may share one address; nothing may be read
    // through voxels while voxelcount is 0.
    m->voxels = reinterpret_cast<KV6Voxel*>(m + 1);
    m->slicecounts = reinterpret_cast<int32_t*>(m + 1);
    m->columncounts = reinterpret_cast<uint16_t*>(m->slicecounts + xs);
    return m;
}

// Puts plain boxes in the player part slots, so that a hit depends on sizes and pivots known here.
// A test goes through four steps in order: addplayer, aimat, drawnframe, shoot. Skipping
// drawnframe would leave the parts unplaced for the shot.
class HitTest : public PlayFixture {
protected:
    void SetUp() override
    {
        PlayFixture::SetUp();
        // Tests call SetUp again for each case, so the boxes of the case before must be released
        // here; setpart would overwrite their pointers and leak them.
        freeparts();
        // Part boxes about the size of the real ones, placed by placeparts:
        // the head above the eye, the torso and arms below it, the legs lower.
        for (int green = 0; green < 2; green++) {
            // The distance between the two head slots is used for all four parts, so the green
            // part slots must keep the same order and spacing as the blue ones.
            int shift = green ? MODEL_PLAYERHEAD_G - MODEL_PLAYERHEAD_B : 0;
            // The last three numbers are the pivot. With z pointing down, the head's pivot at z 6
            // of 6 is its lower edge, so the box reaches up from there; the other parts have it at
            // 0 and hang down.
            setpart(MODEL_PLAYERHEAD_B + shift, boxmodel(6, 6, 6, 3, 3, 6));
            setpart(MODEL_PLAYERTORSO_B + shift, boxmodel(8, 4, 9, 4, 2, 0));
            setpart(MODEL_PLAYERARMS_B + shift, boxmodel(12, 8, 3, 6, 0, 0));
            setpart(MODEL_PLAYERLEG_B + shift, boxmodel(3, 3, 12, 1.5f, 1.5f, 0));
        }
        xres = 640;
        yres = 480;
        client.toolreadyat = 0;
        client.aiming = 1;
    }
    void TearDown() override
    {
        freeparts();
        PlayFixture::TearDown();
    }

    void freeparts()
    {
        // Only slots filled by setpart are freed. Clearing the pointers and the list makes a
        // second call do nothing instead of freeing twice.
        for (int slot : usedslots) {
            std::free(models[slot]);
            models[slot] = nullptr;
        }
        usedslots.clear();
    }

    // Takes ownership of m until freeparts. A model already in the slot is not freed.
    void setpart(int slot, KV6Model* m)
    {
        models[slot] = m;
        usedslots.push_back(slot);
    }

    // The camera of the frame before, which placed everyone.
    static void drawnframe()
    {
        const PlayerState& p = me();
        // The centre is (320, 240) and the focal length 320, half the width, which gives a view 90
        // degrees wide. The axes are the local player's, so aim first and call this afterwards.
        setview(Vec3{p.eye[0], p.eye[1], p.eye[2]}, Vec3{p.right[0], p.right[1], p.right[2]},
                Vec3{p.down[0], p.down[1], p.down[2]}, Vec3{p.forward[0], p.forward[1], p.forward[2]}, xres / 2,
                yres / 2, xres / 2);
        for (int i = 0; i < MAX_PLAYERS; i++)
            if (i != LOCAL && players[i].connected)
                placeparts(i);
    }

    // Passes the offset from the eye to the target, not a unit vector.
    static void aimat(PlayerState& shooter, const float target[3])
    {
        look(shooter, target[0] - shooter.eye[0], target[1] - shooter.eye[1], target[2] - shooter.eye[2]);
    }

    static void shoot(int slot)
    {
        // A remote shooter's tool is read from its player record, while the local one is also kept
        // in client.tool, so both are set for LOCAL. usetool stays 1 after the update.
        players[slot].tool = TOOL_GUN;
        players[slot].usetool = 1;
        if (slot == LOCAL)
            client.tool = TOOL_GUN;
        updateplayers();
    }

    std::vector<int> usedslots;
};

} // namespace

TEST_F(HitTest, AShotReportsThePlayerInFrontOfAWallAndTheWallInFrontOfAPlayer)
{
    struct Case {
        const char* name;
        int wallx; // 0: none
        int diesafterdrawing;
        int hit;
    } cases[] = {
        {"no wall", 0, 0, 1},
        {"wall behind the player", 115, 0, 1},
        {"wall before the player", 105, 0, 0},
        // Its standing parts are still where the last frame put them.
        {"player killed since the frame", 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once; running it again for each case drops the
        // players, walls, sounds and messages of the previous one.
        SetUp();
        PlayerState& target = addplayer(3, 0, 110, 100);
        if (c.wallx)
            buildbox(c.wallx, 95, GROUND_TOP - 8, c.wallx, 105, GROUND_TOP - 1);
        // z grows downwards, so 0.7 below the eye is in the torso box.
        const float chest[3] = {target.eye[0], target.eye[1], target.eye[2] + 0.7f};
        aimat(me(), chest);
        drawnframe();
        ASSERT_EQ(target.centred, 1);
        // Death comes after drawnframe on purpose: the parts remain placed and centred, and only
        // alive tells the shot to pass through and land on the ground.
        if (c.diesafterdrawing)
            target.alive = 0;
        shoot(LOCAL);
        auto hits = sentof(MSG_HIT);
        ASSERT_EQ(int(hits.size()), c.hit);
        if (c.hit) {
            uint8_t b[MESSAGE_MAX_BYTES];
            // The whole message is compared byte for byte, so both the part and the target number
            // 3 must match.
            size_t n = encodehit(HitMessage{HIT_TORSO, 3}, b);
            EXPECT_EQ(hits[0].bytes, std::vector<uint8_t>(b, b + n));
            EXPECT_TRUE(hits[0].reliable) << "a lost hit report would be damage never done";
            EXPECT_EQ(soundcount("wav/hitplayer.wav"), 1);
            EXPECT_EQ(soundcount("wav/hitground.wav"), 0);
        } else {
            EXPECT_EQ(soundcount("wav/hitground.wav"), 1);
            EXPECT_EQ(soundcount("wav/hitplayer.wav"), 0);
        }
    }
}

TEST_F(HitTest, TheFirstPartHitDecidesTheKind)
{
    struct Case {
        const char* name;
        float dy, dz; // aim point off the target's eye (z down)
        int kind;
    } cases[] = {{"head", 0, 0, HIT_HEAD}, {"chest", 0, 0.6f, HIT_TORSO}, {"left leg", -0.25f, 1.6f, HIT_LIMB}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        PlayerState& target = addplayer(3, 1, 110, 100);
        // The leg case aims a quarter voxel aside, because a point straight below the eye could
        // pass between the two legs.
        const float point[3] = {target.eye[0], target.eye[1] + c.dy, target.eye[2] + c.dz};
        aimat(me(), point);
        drawnframe();
        shoot(LOCAL);
        auto hits = sentof(MSG_HIT);
        ASSERT_EQ(hits.size(), 1u);
        HitMessage m;
        ASSERT_EQ(decodehit(hits[0].bytes.data(), hits[0].bytes.size(), &m), 1);
        EXPECT_EQ(m.part, c.kind);
        EXPECT_EQ(m.target, 3);
    }
}

TEST_F(HitTest, OnlyTheLocalShooterReportsHits)
{
    PlayerState& shooter = addplayer(4, 1, 110, 100);
    // The victim at x 106 stands on the line from the shooter at 110 towards the local player, and
    // is placed by the local player's camera, not the shooter's.
    PlayerState& victim = addplayer(5, 0, 106, 100);
    const float chest[3] = {victim.eye[0], victim.eye[1], victim.eye[2] + 0.7f};
    aimat(shooter, chest);
    drawnframe();
    ASSERT_EQ(victim.onscreen, 1);
    shoot(4);
    EXPECT_EQ(soundcount("wav/semishoot.wav"), 1);
    EXPECT_EQ(soundcount("wav/hitplayer.wav"), 1) << "the remote hit shows";
    EXPECT_TRUE(sent().empty()) << "but is not reported";

    // Aimed at the local player: never tested, never reported.
    victim.connected = 0;
    aimat(shooter, me().eye);
    // Moves the clock on so that the second shot is not held back by the delay after the first.
    settime(client.now + 1);
    shoot(4);
    // Sounds add up over the test, so the 1 is still the first shot's hit.
    EXPECT_EQ(soundcount("wav/hitplayer.wav"), 1);
    EXPECT_TRUE(sent().empty());
}

TEST_F(HitTest, AShotAtNothingLeavesAFullLengthTracer)
{
    look(me(), 0, 1, -0.2f); // up over open ground
    float f = std::fabs(me().forward[0]) + std::fabs(me().forward[1]) + std::fabs(me().forward[2]);
    shoot(LOCAL);
    ASSERT_EQ(client.objectcount, FIXED_OBJECTS + 1);
    const WorldObject& tracer = client.objects[FIXED_OBJECTS];
    EXPECT_EQ(tracer.kind, KIND_TRACER);
    // f is the sum of the absolute parts of the forward vector. For a unit vector along (0, 1,
    // -0.2) it is about 1.18, so the timer should be near 128 - 9.4 = 118.6.
    EXPECT_NEAR(tracer.timer, 128 - 8 * f, 0.2f);
    EXPECT_TRUE(sentof(MSG_BLOCKACTION).empty());
    EXPECT_EQ(client.particlecount, 0);
}

namespace {

// Repeats the wall test with the models GameModelFixture provides instead of boxes, so it installs
// and frees none itself.
class RealModelHitTest : public GameModelFixture {
protected:
    void SetUp() override
    {
        GameModelFixture::SetUp();
        xres = 640;
        yres = 480;
        client.toolreadyat = 0;
        client.aiming = 1;
    }
};

} // namespace

TEST_F(RealModelHitTest, AShotReportsThePlayerInFrontOfAWallAndTheWallInFrontOfAPlayer)
{
    struct Case {
        const char* name;
        int wallx;
        int hit;
    } cases[] = {{"wall behind the player", 116, 1}, {"wall before the player", 106, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        PlayerState& target = addplayer(9, 1, 110, 100);
        buildbox(c.wallx, 95, GROUND_TOP - 8, c.wallx, 105, GROUND_TOP - 1);
        look(target, -1, 0, 0); // facing the shooter
        const float chest[3] = {target.eye[0], target.eye[1], target.eye[2] + 0.8f};
        look(me(), chest[0] - me().eye[0], chest[1] - me().eye[1], chest[2] - me().eye[2]);
        const PlayerState& p = me();
        setview(Vec3{p.eye[0], p.eye[1], p.eye[2]}, Vec3{p.right[0], p.right[1], p.right[2]},
                Vec3{p.down[0], p.down[1], p.down[2]}, Vec3{p.forward[0], p.forward[1], p.forward[2]}, xres / 2,
                yres / 2, xres / 2);
        // Only player 9 needs placing; a result other than 1 would make the shot below
        // meaningless.
        ASSERT_EQ(placeparts(9), 1);
        ASSERT_EQ(target.centred, 1);
        me().usetool = 1;
        client.tool = TOOL_GUN;
        updateplayers();
        auto hits = sentof(MSG_HIT);
        ASSERT_EQ(int(hits.size()), c.hit);
        if (c.hit) {
            HitMessage m;
            ASSERT_EQ(decodehit(hits[0].bytes.data(), hits[0].bytes.size(), &m), 1);
            EXPECT_EQ(m.part, HIT_TORSO);
            EXPECT_EQ(m.target, 9);
        } else {
            EXPECT_EQ(soundcount("wav/hitground.wav"), 1);
        }
        // One tracer is expected whether the shot ends at the player or at the wall, in the first
        // slot after the fixed objects.
        ASSERT_EQ(client.objectcount, FIXED_OBJECTS + 1);
        EXPECT_EQ(client.objects[FIXED_OBJECTS].place.model, models[MODEL_TRACER]);
    }
}
