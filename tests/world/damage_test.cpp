// Block damage marks on a flat world: darkening, the third hit, recovery,
// eviction from the full ring and marks outliving their block.
#include <gtest/gtest.h>

#include "mapfixture.h"
#include "world/voxelmap.h"
#include "world/damage.h"
#include "world/edit.h"

namespace {

constexpr int GROUND = 50;

uint32_t colorat(int x, int y, int z)
{
    return *mapcolorslot(x, y, z);
}

uint32_t darkened(uint32_t word, int times)
{
    for (int t = 0; t < times; t++) {
        uint32_t out = word & 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8) {
            uint32_t c = (word >> shift) & 255;
            out |= (c - c / 4) << shift;
        }
        word = out;
    }
    return word;
}

class Damage : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadflatmap(GROUND);
        damagering = {};
    }
    float now = 100;
};

TEST_F(Damage, TheThirdHitAsksForRemovalAndEachHitDarkens)
{
    uint32_t before = colorat(10, 10, GROUND);
    EXPECT_EQ(damagehit(10, 10, GROUND, now), 0);
    EXPECT_EQ(colorat(10, 10, GROUND), darkened(before, 1));
    now += 9;
    EXPECT_EQ(damagehit(10, 10, GROUND, now), 0);
    now += 9;
    EXPECT_EQ(damagehit(10, 10, GROUND, now), 1);
    EXPECT_EQ(colorat(10, 10, GROUND), darkened(before, 3));
    EXPECT_EQ(colorat(10, 10, GROUND) >> 24, before >> 24);
    EXPECT_EQ(damagehit(10, 10, GROUND, now), 0);
    EXPECT_EQ(damagering.count, 1);
}

TEST_F(Damage, TheLowestTwoLayersTakeNoDamage)
{
    // Dig down to z = 62 so that it has a colour word to change.
    for (int z = GROUND; z < 62; z++)
        mapremoveone(20, 20, z);
    uint32_t before = colorat(20, 20, 62);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(damagehit(20, 20, 62, now), 0);
    EXPECT_EQ(colorat(20, 20, 62), before);
    EXPECT_EQ(damagering.count, 0);
}

TEST_F(Damage, MarksRecoverTenSecondsAfterTheLastHit)
{
    uint32_t before = colorat(30, 30, GROUND);
    damagehit(30, 30, GROUND, now);
    now += 6;
    damagehit(30, 30, GROUND, now);
    now += 9;
    damageexpire(now);
    EXPECT_EQ(colorat(30, 30, GROUND), darkened(before, 2));
    now += 2;
    damageexpire(now);
    EXPECT_EQ(colorat(30, 30, GROUND), before);
    EXPECT_EQ(damagering.count, 0);
}

// A burst of shots leaves a full ring of marks expiring together: all
// recover at the first check after their time, oldest and newest alike.
TEST_F(Damage, AFullRingOfExpiredMarksRecoversInOneCheck)
{
    uint32_t before[DAMAGE_MARK_SLOTS];
    for (int i = 0; i < DAMAGE_MARK_SLOTS; i++) {
        before[i] = colorat(i, 5, GROUND);
        damagehit(i, 5, GROUND, now);
        now += 0.01f;
    }
    constexpr int HIT_AGAIN = 15; // its mark, in the middle of the ring, stays
    damagehit(HIT_AGAIN, 5, GROUND, now);
    now += 10;
    damageexpire(now);
    EXPECT_EQ(damagering.count, 1);
    for (int i = 0; i < DAMAGE_MARK_SLOTS; i++)
        EXPECT_EQ(colorat(i, 5, GROUND), i == HIT_AGAIN ? darkened(before[i], 2) : before[i]) << "block " << i;
    now += 1;
    damageexpire(now);
    EXPECT_EQ(damagering.count, 0);
    EXPECT_EQ(colorat(HIT_AGAIN, 5, GROUND), before[HIT_AGAIN]);
}

TEST_F(Damage, The33rdBlockRestoresTheOldest)
{
    uint32_t first = colorat(0, 0, GROUND), second = colorat(1, 0, GROUND);
    for (int i = 0; i < DAMAGE_MARK_SLOTS; i++)
        damagehit(i, 0, GROUND, now);
    EXPECT_EQ(colorat(0, 0, GROUND), darkened(first, 1));
    EXPECT_EQ(damagehit(0, 1, GROUND, now), 0);
    EXPECT_EQ(damagering.count, DAMAGE_MARK_SLOTS);
    EXPECT_EQ(colorat(0, 0, GROUND), first);
    EXPECT_EQ(colorat(1, 0, GROUND), darkened(second, 1)) << "the next oldest stays dark";
    // The evicted block starts over: two more hits do not remove it.
    EXPECT_EQ(damagehit(0, 0, GROUND, now), 0);
    EXPECT_EQ(damagehit(0, 0, GROUND, now), 0);
    EXPECT_EQ(damagehit(0, 0, GROUND, now), 1);
}

TEST_F(Damage, ARebuiltBlockIsNotRecolouredByItsOldMark)
{
    damagehit(40, 40, GROUND, now);
    damagehit(40, 40, GROUND, now);
    mapremoveone(40, 40, GROUND);
    mapbuild(40, 40, GROUND, 0x123456);
    uint32_t rebuilt = colorat(40, 40, GROUND);
    now += 20;
    damageexpire(now);
    EXPECT_EQ(colorat(40, 40, GROUND), rebuilt);
    // Nor does a new first hit continue the old count.
    EXPECT_EQ(damagehit(40, 40, GROUND, now), 0);
    EXPECT_EQ(damagehit(40, 40, GROUND, now), 0);
    EXPECT_EQ(damagehit(40, 40, GROUND, now), 1);
}

TEST_F(Damage, ADugBlockLeavesItsNeighboursAlone)
{
    // Dug away and never rebuilt: expiry finds no colour word and changes nothing.
    damagehit(50, 50, GROUND, now);
    mapremoveone(50, 50, GROUND);
    uint32_t below = colorat(50, 50, GROUND + 1);
    now += 20;
    damageexpire(now);
    EXPECT_EQ(mapsolidraw(50, 50, GROUND), 0);
    EXPECT_EQ(colorat(50, 50, GROUND + 1), below);
    EXPECT_EQ(damagering.count, 0);
}

} // namespace
