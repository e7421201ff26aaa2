// Fixed runs of the shared game code, each hashed to a value that every build
// must reproduce bit for bit: movement, grenade flights, aim and sight
// decisions, ray casts, build colours and generated maps. The test command runs these
// in a build for a newer instruction set too (fused multiply-adds, AVX2), so a
// compiler that rounds differently anywhere in the simulation shows up here.
// A deliberate change of the simulation changes the values; update them then.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "mapfixture.h"
#include "simulation/grenade.h"
#include "simulation/player.h"
#include "simulation/raycast.h"
#include "simulation/weapons.h"
#include "world/edit.h"
#include "world/mapfile.h"
#include "world/mapgen.h"
#include "world/random.h"
#include "world/voxelmap.h"

namespace {

// FNV-1a over the bytes of everything added.
struct Digest {
    uint64_t value = 0xcbf29ce484222325ull;
    void addbytes(const void* bytes, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(bytes);
        for (size_t i = 0; i < n; i++)
            value = (value ^ b[i]) * 0x100000001b3ull;
    }
    void add(int v) { addbytes(&v, sizeof v); }
    void add(const float* v, int n) { addbytes(v, sizeof(float) * size_t(n)); }
};

// The test's own random source, apart from the game's generator.
struct Draws {
    uint32_t state;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    float unit() { return float(next() & 0xFFFF) / 65536.0f; } // 0 <= u < 1
    int below(int n) { return int(next() % uint32_t(n)); }
};

// Hills with a pool of water at the bottom layer.
int walkheight(int x, int y)
{
    return x >= 205 && x < 225 && y >= 170 && y < 190 ? MAP_DEPTH - 1 : hillheight(x, y);
}

// Hills with a pool, a few towers and ledges, so walks climb, jump, wade, fall
// and land hard.
void loadwalkworld()
{
    // The colours a load or a build gives depend on the generators' states:
    // each test starts them as a program does.
    gamerandomseed(1);
    editreset();
    loadheightmap(walkheight);
    buildbox(200, 200, 30, 203, 203, 45);
    buildbox(230, 190, 20, 231, 215, 40);
    buildbox(180, 230, 34, 190, 231, 40);
}

// The look direction and the side vectors derived from it, as the programs
// store an orientation.
void look(PlayerState& p, float yaw, float pitch)
{
    float c = cosf(pitch);
    float f[3] = {cosf(yaw) * c, sinf(yaw) * c, sinf(pitch)};
    memcpy(p.forward, f, sizeof f);
    float l = sqrtf(f[0] * f[0] + f[1] * f[1]);
    p.right[0] = -f[1] / l;
    p.right[1] = f[0] / l;
    p.right[2] = 0;
    p.down[0] = -f[2] * f[0] / l;
    p.down[1] = -f[2] * f[1] / l;
    p.down[2] = l;
}

// Frame times around 60 a second, not exact in binary, as real ticks are.
float tickdelta(Draws& r)
{
    return 0.0160f + float(r.below(40)) * 0.0001f;
}

TEST(GoldenDigest, WalksWithJumpsClimbsAndFalls)
{
    loadwalkworld();
    Digest d;
    Draws r{7};
    int jumps = 0, hardlandings = 0, wading = 0;
    for (int walk = 0; walk < 48; walk++) {
        playerinit(0, TOOL_GUN, WEAPON_SEMI, walk & 1, 0, SPAWN_BLOCK_COLOR, "walker");
        playerspawn(0, 170 + r.below(60), 170 + r.below(60));
        PlayerState& p = players[0];
        float now = 1;
        float yaw = r.unit() * 6.2831853f;
        for (int tick = 0; tick < 600; tick++) { // ten seconds
            if (tick % 30 == 0) {
                p.moveforward = r.below(4) != 0;
                p.moveback = !p.moveforward && r.below(3) == 0;
                p.moveleft = r.below(4) == 0;
                p.moveright = !p.moveleft && r.below(4) == 0;
                p.walk = r.below(6) == 0;
                playersetcrouch(0, r.below(8) == 0);
                yaw += (r.unit() - 0.5f) * 2.0f;
                look(p, yaw, (r.unit() - 0.5f) * 1.2f);
            }
            p.jump = r.below(45) == 0;
            float dt = tickdelta(r);
            now += dt;
            jumps += p.jump && !p.airborne;
            int landing = playermove(0, dt, now);
            hardlandings += landing > 0;
            wading += p.wading;
            d.add(landing);
            d.add(p.pos, 3);
            d.add(p.vel, 3);
            d.add(p.eye, 3);
            d.add(p.airborne);
            d.add(p.wading);
        }
    }
    // The runs hold what they are meant to pin down.
    EXPECT_GT(jumps, 100);
    EXPECT_GT(hardlandings, 5);
    EXPECT_GT(wading, 100);
    EXPECT_EQ(d.value, 0x3212ded509c34beaull);
}

TEST(GoldenDigest, GrenadeFlightsWithBouncesDamageAndCraters)
{
    loadwalkworld();
    Digest d;
    Draws r{11};
    int bounces = 0, hurt = 0, craters = 0;
    // Targets around the landing area; the thrower's team-mates take nothing.
    for (int slot = 1; slot < 9; slot++) {
        playerinit(slot, TOOL_GUN, WEAPON_SMG, slot & 1, 0, SPAWN_BLOCK_COLOR, "target");
        playerspawn(slot, 185 + slot * 4, 200 + (slot & 3) * 5);
    }
    for (int flight = 0; flight < 500; flight++) {
        playerinit(0, TOOL_GRENADE, WEAPON_SEMI, 0, 0, SPAWN_BLOCK_COLOR, "thrower");
        playerspawn(0, 180 + r.below(50), 180 + r.below(50));
        look(players[0], r.unit() * 6.2831853f, (r.unit() - 0.7f) * 1.5f);
        players[0].vel[0] = (r.unit() - 0.5f) * 0.3f;
        players[0].vel[1] = (r.unit() - 0.5f) * 0.3f;
        float now = 2;
        Grenade g;
        ASSERT_EQ(grenadethrow(0, 1.0f + r.unit() * 2.0f, now, &g), 1);
        while (!grenadedue(&g, now)) {
            float dt = tickdelta(r);
            now += dt;
            int bounced = grenadestep(&g, dt);
            bounces += bounced;
            d.add(bounced);
            d.add(g.pos, 3);
            d.add(g.vel, 3);
        }
        for (int slot = 1; slot < 9; slot++) {
            int damage = grenadedamage(&g, slot);
            hurt += damage > 0;
            d.add(damage);
        }
        int voxel[3];
        int crater = grenadecrater(&g, voxel);
        craters += crater;
        d.add(crater);
        d.addbytes(voxel, sizeof voxel);
    }
    EXPECT_GT(bounces, 1000);
    EXPECT_GT(hurt, 20);
    EXPECT_GT(craters, 400);
    EXPECT_EQ(d.value, 0x9ccc6b21f1751b64ull);
}

TEST(GoldenDigest, AimFilterAndLineClearDecisions)
{
    loadwalkworld();
    Digest d;
    Draws r{13};
    playerinit(0, TOOL_GUN, WEAPON_SEMI, 0, 0, SPAWN_BLOCK_COLOR, "aimer");
    int inaim = 0, clear = 0;
    for (int i = 0; i < 20000; i++) {
        PlayerState& p = players[0];
        float eye[3] = {150 + r.unit() * 100, 150 + r.unit() * 100, 5 + r.unit() * 40};
        memcpy(p.eye, eye, sizeof eye);
        look(p, r.unit() * 6.2831853f, (r.unit() - 0.5f) * 2.8f);
        // Points near the line of sight, every other one within a few rounding
        // steps of the 1.2 voxel limit, where the last bit decides.
        float along = r.unit() * 60 - 5;
        float point[3];
        if (i & 1) {
            float side = 1.2f * (1.0f + (r.unit() - 0.5f) * 4e-6f) * (r.below(2) ? 1.0f : -1.0f);
            float other = (r.unit() - 0.5f) * 2.0f;
            const float* a = r.below(2) ? p.right : p.down;
            const float* b = a == p.right ? p.down : p.right;
            for (int k = 0; k < 3; k++)
                point[k] = eye[k] + p.forward[k] * along + a[k] * side + b[k] * other;
        } else {
            for (int k = 0; k < 3; k++)
                point[k] = eye[k] + p.forward[k] * along + (r.unit() - 0.5f) * 3.0f;
        }
        int aimed = playeraimfilter(0, point), seen = maplineclear(eye, point);
        inaim += aimed;
        clear += seen;
        d.add(aimed);
        d.add(seen);
        d.add(maplineclear(point, eye));
    }
    // Both answers of each test occur often.
    EXPECT_GT(inaim, 2000);
    EXPECT_LT(inaim, 18000);
    EXPECT_GT(clear, 2000);
    EXPECT_LT(clear, 18000);
    EXPECT_EQ(d.value, 0xf2079c09568fd4c4ull);
}

TEST(GoldenDigest, RayCastHits)
{
    loadwalkworld();
    Digest d;
    Draws r{19};
    int hits = 0;
    for (int i = 0; i < 20000; i++) {
        float origin[3] = {100 + r.unit() * 300, 100 + r.unit() * 300, 2 + r.unit() * 50};
        float direction[3] = {r.unit() - 0.5f, r.unit() - 0.5f, r.unit() - 0.3f};
        RayHit hit = mapraycast(origin, direction);
        hits += hit.slot != nullptr;
        d.add(hit.x);
        d.add(hit.y);
        d.add(hit.z);
        d.add(hit.face);
        d.add(hit.slot ? int(*hit.slot & 0xFFFFFF) : -1);
    }
    EXPECT_GT(hits, 5000);
    EXPECT_LT(hits, 19000);
    EXPECT_EQ(d.value, 0x07d3bbdfa98ba5a0ull);
}

TEST(GoldenDigest, BuildColoursOfARunOfBuilds)
{
    gamerandomseed(1);
    editreset();
    loadflatmap(40);
    Digest d;
    Draws r{17};
    for (int i = 0; i < 2000; i++) {
        int x = 100 + r.below(40), y = 100 + r.below(40), z = 20 + r.below(20);
        uint32_t rgb = r.next() & 0xFFFFFF;
        mapbuild(x, y, z, rgb);
        const uint32_t* slot = mapcolorslot(x, y, z);
        ASSERT_NE(slot, nullptr);
        d.add(int(*slot & 0xFFFFFF));
    }
    EXPECT_EQ(d.value, 0x5ed4697746548052ull);
}

TEST(GoldenDigest, GeneratedMaps)
{
    const struct {
        uint32_t seed;
        uint64_t digest;
    } cases[] = {{1, 0xfc9669390c685f9eull}, {1766016000u, 0x3086c16edc568082ull}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        mapgenerate(c.seed);
        mapload();
        std::vector<uint8_t> bytes = savedbytes();
        Digest d;
        d.addbytes(bytes.data(), bytes.size());
        EXPECT_EQ(d.value, c.digest);
    }
}

} // namespace
