// Particles, grenades in flight, tracers and falling chunks.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "client/play/playerupdate.h"
#include "client/view/effects.h"
#include "client/view/particles.h"
#include "mapfixture.h"
#include "playfixture.h"
#include "simulation/weapons.h"
#include "world/voxelmap.h"

namespace {

using EffectsTest = PlayFixture;

// Counts from the oldest particle, k = 0, and wraps round the end of the ring, so tests needn't
// know where it starts.
const Particle& particle(int k)
{
    return client.particles[(client.particlestart + k) % MAX_PARTICLES];
}

// A chunk-sized model of n voxels in one column, allocated as the floating
// block scan allocates (one block, released with free).
KV6Model* columnmodel(int n)
{
    // One block holds the header, n voxels, one slice count and one column count, in that order.
    // The larger alignments come first, so each array starts aligned, and a single free releases
    // everything.
    size_t bytes = sizeof(KV6Model) + sizeof(KV6Voxel) * size_t(n) + sizeof(int32_t) + sizeof(uint16_t);
    auto* m = static_cast<KV6Model*>(std::calloc(1, bytes));
    m->xsize = m->ysize = 1;
    m->zsize = n;
    m->voxelcount = n;
    m->voxels = reinterpret_cast<KV6Voxel*>(m + 1);
    m->slicecounts = reinterpret_cast<int32_t*>(m->voxels + n);
    m->columncounts = reinterpret_cast<uint16_t*>(m->slicecounts + 1);
    m->slicecounts[0] = n;
    m->columncounts[0] = uint16_t(n);
    for (int z = 0; z < n; z++)
        m->voxels[z] = KV6Voxel{0x00336699u + uint32_t(z), uint16_t(z), 0x3F, 0};
    return m;
}

// Appends a record with unit axes. The first one added after SetUp lands at FIXED_OBJECTS, the
// index the tests pass to updateobject. The reference names a slot, not an object: once the object
// is removed, the slot may hold another or stale data.
WorldObject& addobject(int kind, Vec3 pos)
{
    WorldObject& o = client.objects[client.objectcount++];
    // Clears whatever an earlier object left in the slot.
    o = WorldObject{};
    o.kind = kind;
    o.place.pos = pos;
    o.place.xaxis = Vec3{1, 0, 0};
    o.place.yaxis = Vec3{0, 1, 0};
    o.place.zaxis = Vec3{0, 0, 1};
    return o;
}

// Runs the object step of frames until object FIXED_OBJECTS is gone or the
// time runs out; answers the game time it went.
float rununtilgone(float limit)
{
    int count = client.objectcount;
    float start = client.now;
    // Removal shows only as a change of the count, so nothing else may be added or removed
    // meanwhile. On a time-out the answer is at least start + limit, which the caller's check of
    // the time catches.
    while (client.objectcount == count && client.now < start + limit) {
        PlayFixture::nextframe();
        updateobject(FIXED_OBJECTS);
    }
    return client.now;
}

} // namespace

TEST_F(EffectsTest, TheRingKeepsTheNewestParticles)
{
    // The 130 spawns overfill the ring by two, so colours 0 and 1 are overwritten and the oldest
    // left is 2, hence k + 2.
    for (int i = 0; i < 130; i++)
        spawnparticles(Vec3{100, 100, 40}, 0.25f, uint32_t(i), 1);
    ASSERT_EQ(client.particlecount, MAX_PARTICLES);
    for (int k = 0; k < MAX_PARTICLES; k++)
        EXPECT_EQ(particle(k).color, uint32_t(k + 2));
    spawnparticles(Vec3{100, 100, 40}, 0.25f, 7, 0);
    EXPECT_EQ(particle(MAX_PARTICLES - 1).color, 7u) << "at least one is always added";
}

TEST_F(EffectsTest, ParticlesBounceOnTheGroundAndExpire)
{
    spawnparticles(Vec3{100.5f, 100.5f, GROUND_TOP - 0.5f}, 0.25f, 1, 1);
    Particle& q = client.particles[0];
    q.vel = Vec3{0, 0, 0.5f};
    float before = 0;
    int bounced = 0;
    for (int frame = 0; frame < 20 && !bounced; frame++) {
        nextframe();
        // The step adds dt to the fall speed before it tests for the ground, so the impact speed
        // is worked out here, after nextframe and before the update. An impact at 0.6 must leave
        // -0.3.
        before = q.vel.z + client.dt;
        updateparticles();
        bounced = q.vel.z < 0;
    }
    ASSERT_TRUE(bounced);
    EXPECT_FLOAT_EQ(q.vel.z, -before * 0.5f);
    EXPECT_LT(q.pos.z, float(GROUND_TOP)) << "it stays above the ground voxel";

    settime(client.now + 0.6f);
    updateparticles();
    EXPECT_EQ(client.particlecount, 0);
}

TEST_F(EffectsTest, ExpiryTakesTheOldestIntoTheGap)
{
    for (uint32_t color = 1; color <= 3; color++)
        spawnparticles(Vec3{100, 100, 20}, 0, color, 1);
    // Of colours 1, 2, 3 the middle one expires. The oldest is moved into its record and the start
    // of the ring advances, which leaves 1, 3 in their order of age without shifting the rest.
    client.particles[1].endtime = client.now - 1; // the middle one is done
    updateparticles();
    ASSERT_EQ(client.particlecount, 2);
    EXPECT_EQ(particle(0).color, 1u) << "the oldest fills the gap";
    EXPECT_GT(particle(0).pos.z, 20) << "and has moved";
    EXPECT_EQ(particle(1).color, 3u);
    EXPECT_EQ(particle(1).pos.z, 20) << "the one after the gap waits a frame";
}

TEST_F(EffectsTest, ATracerVanishesTwoVoxelsPastTheWall)
{
    // The eye at x 100 and z 47.6: the wall's face point (119.9, 100.5,
    // 47.5) is 20 voxels away.
    buildbox(120, 90, 30, 120, 110, GROUND_TOP - 1);
    me().pos[0] = 100;
    look(me(), 1, 0, 0);
    me().tool = client.tool = TOOL_GUN;
    me().usetool = 1;
    client.toolreadyat = 0;
    client.aiming = 1;
    updateplayers();
    ASSERT_EQ(client.objectcount, FIXED_OBJECTS + 1);
    WorldObject& tracer = client.objects[FIXED_OBJECTS];
    float eye = me().eye[0];
    ASSERT_EQ(eye, 100);
    EXPECT_NEAR(tracer.place.pos.x - eye, 10, 0.01f);
    // The tracer starts 10 voxels ahead of the eye, and its timer is a distance still to go, not a
    // time: 10 + 12 gives 22, two past the wall at 20.
    EXPECT_NEAR(tracer.timer, 20 - 8, 0.01f);
    float last = tracer.place.pos.x;
    for (int frame = 0; frame < 60 && client.objectcount > FIXED_OBJECTS; frame++) {
        // The position is saved before each step because the record no longer counts once the
        // tracer is removed.
        last = tracer.place.pos.x;
        nextframe();
        updateobject(FIXED_OBJECTS);
    }
    EXPECT_EQ(client.objectcount, FIXED_OBJECTS);
    float step = 256 * client.dt;
    EXPECT_GE(last - eye, 22 - 0.2f) << "2 voxels past the wall";
    // Movement goes in steps of 256 * dt, so the last position may overshoot 22 by less than one
    // step.
    EXPECT_LT(last - eye, 22 + step);
}

TEST_F(EffectsTest, AGrenadeThrownStraightUpKeepsItsModelStill)
{
    look(me(), 0, 0, -1);
    // The loop below holds a reference to this record, so the explosion is set ten seconds off to
    // keep it from being removed in flight.
    spawngrenade(LOCAL, client.now + 10);
    ASSERT_EQ(client.objectcount, FIXED_OBJECTS + 1);
    WorldObject& g = client.objects[FIXED_OBJECTS];
    EXPECT_FLOAT_EQ(g.place.xaxis.x, 0.05f);
    int landed = 0;
    for (int frame = 0; frame < 200 && !landed; frame++) {
        nextframe();
        updateobject(FIXED_OBJECTS);
        EXPECT_FLOAT_EQ(g.place.xaxis.x, 0.05f);
        EXPECT_FLOAT_EQ(g.place.zaxis.z, 0.05f);
        // Negative z is upwards. Just after the throw the grenade rises too, but above the eye;
        // rising while below the eye means it has bounced off the ground.
        landed = g.vel.z < 0 && g.place.pos.z > me().eye[2];
    }
    EXPECT_TRUE(landed);
}

TEST_F(EffectsTest, AGrenadeExplodesWithTheHitCueOnlyForThoseItHurts)
{
    struct Case {
        const char* name;
        int thrower, throwerteam;
        float dx; // from the local eye
        int wall, cue;
    } cases[] = {
        {"own grenade nearby", LOCAL, 0, 5, 0, 1},
        {"enemy grenade nearby", 2, 1, 5, 0, 1},
        {"team-mate's grenade", 2, 0, 5, 0, 0},
        {"enemy grenade far", 2, 1, 17, 0, 0},
        {"enemy grenade behind a wall", 2, 1, 5, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh fixture, as the counts of sounds, particles and objects
        // are expected from zero.
        SetUp();
        if (c.thrower != LOCAL)
            addplayer(c.thrower, c.throwerteam, 140, 140);
        if (c.wall)
            buildbox(103, 95, 30, 103, 105, GROUND_TOP - 1);
        // A grenade's kind is the slot of its thrower, which is how the explosion can tell own,
        // enemy and team-mate's grenades apart.
        WorldObject& g = addobject(c.thrower, Vec3{me().eye[0] + c.dx, me().eye[1], me().eye[2]});
        // An end time already past makes the first update explode it, with no frame of flight to
        // move it from the chosen distance.
        g.timer = client.now - 0.01f;
        updateobject(FIXED_OBJECTS);
        EXPECT_EQ(client.objectcount, FIXED_OBJECTS);
        EXPECT_EQ(soundcount("wav/explode.wav"), 1);
        EXPECT_EQ(client.particlecount, 24);
        EXPECT_EQ(soundcount("wav/hitplayer.wav"), c.cue);
    }
}

TEST_F(EffectsTest, AGrenadeInTheWaterLayerSplashes)
{
    // Replaces the fixture's map with one whose ground is the layer at z 63, so that z 63.5 lies
    // inside it.
    loadflatmap(63);
    WorldObject& g = addobject(LOCAL, Vec3{100.5f, 100.5f, 63.5f});
    g.timer = client.now - 0.01f;
    updateobject(FIXED_OBJECTS);
    EXPECT_EQ(soundcount("wav/waterexplode.wav"), 1);
    EXPECT_EQ(soundcount("wav/explode.wav"), 0);
    EXPECT_EQ(particle(0).color, 0x7F99CCFFu);
}

TEST_F(EffectsTest, EachBounceTakesTwoSecondsOffAChunksLife)
{
    WorldObject& chunk = addobject(KIND_CHUNK, Vec3{100.5f, 100.5f, GROUND_TOP - 30});
    chunk.place.model = columnmodel(3);
    chunk.timer = client.now + 5;
    chunk.spin = Vec3{0, 0, 1};
    float created = client.now;
    int bounces = 0;
    float timer = chunk.timer;
    for (int frame = 0; frame < 600 && client.objectcount > FIXED_OBJECTS; frame++) {
        // Kept from before the step, because the record is gone after the step that shatters the
        // chunk.
        timer = chunk.timer;
        nextframe();
        updateobject(FIXED_OBJECTS);
        if (client.objectcount > FIXED_OBJECTS) {
            EXPECT_GE(timer, client.now) << "alive only before its end";
            bounces = soundcount("wav/bounce.wav");
            // The end time is checked against the sounds heard: created + 5 at first, created + 3
            // after one bounce, created + 1 after two. A second bounce can therefore put the end
            // in the past and finish the chunk on the next step.
            EXPECT_FLOAT_EQ(chunk.timer, created + 5 - 2 * float(bounces));
        }
    }
    ASSERT_EQ(client.objectcount, FIXED_OBJECTS);
    EXPECT_GE(bounces, 1);
    EXPECT_LT(timer, client.now) << "shattered at its end";
    // Shattering plays the bounce sound as well, so the total is one more than the bounces counted
    // while it lived.
    EXPECT_EQ(soundcount("wav/bounce.wav"), bounces + 1) << "and heard shattering";
}

TEST_F(EffectsTest, AChunkThatNeverBouncesShattersAfterFiveSeconds)
{
    // High above the world with an upward push: still falling after 5 s.
    WorldObject& chunk = addobject(KIND_CHUNK, Vec3{100.5f, 100.5f, -300});
    chunk.place.model = columnmodel(4);
    chunk.vel = Vec3{0, 0, -1};
    chunk.timer = client.now + 5;
    chunk.spin = randomaxis();
    float created = client.now;
    float gone = rununtilgone(10);
    EXPECT_NEAR(gone - created, 5, 0.02f);
    // The one sound is the shattering itself; a bounce on the way would have made it two and
    // brought the end forward.
    EXPECT_EQ(soundcount("wav/bounce.wav"), 1);
    EXPECT_EQ(client.particlecount, 8) << "two for each voxel in the open";
}

TEST_F(EffectsTest, ShatteringSkipsPiecesInsideTheGround)
{
    WorldObject& chunk = addobject(KIND_CHUNK, Vec3{100.5f, 100.5f, GROUND_TOP - 1.5f});
    chunk.place.model = columnmodel(4); // points at z 48.5 .. 51.5: two in the air
    shattermodel(FIXED_OBJECTS);
    EXPECT_EQ(client.particlecount, 4) << "two voxels above the ground, two inside";
    // shattermodel, called directly, leaves the object and its model in place, so the test
    // releases the block itself.
    std::free(const_cast<KV6Model*>(chunk.place.model));
}

TEST_F(EffectsTest, RemovingAnObjectMovesTheLastIntoItsRecord)
{
    for (int i = 0; i < 6; i++)
        addobject(KIND_TRACER, Vec3{float(i), 0, 0}).timer = 100;
    // The six tracers have x 0 to 5. Removing the second puts the last, x 5, in its place, so
    // indices after a removal don't keep the order of creation.
    removeobject(FIXED_OBJECTS + 1);
    EXPECT_EQ(client.objectcount, FIXED_OBJECTS + 5);
    EXPECT_EQ(client.objects[FIXED_OBJECTS + 1].place.pos.x, 5);
}

TEST_F(EffectsTest, RandomAxesSpreadOverTheUnitCylinder)
{
    float zmin = 1, zmax = -1;
    for (int i = 0; i < 200; i++) {
        Vec3 a = randomaxis();
        EXPECT_NEAR(a.x * a.x + a.y * a.y, 1, 1e-5f);
        zmin = std::min(zmin, a.z);
        zmax = std::max(zmax, a.z);
    }
    // If z is uniform over -1 to 1, the chance that 200 draws all miss the lowest tenth is 0.9 to
    // the power 200, less than one in a billion, so the check doesn't fail by bad luck.
    EXPECT_LT(zmin, -0.8f);
    EXPECT_GT(zmax, 0.8f);
}
