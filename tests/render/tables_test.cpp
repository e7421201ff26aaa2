// Start-up tables, the frame target's depth block and projectsquare.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/render.h"

namespace {

// Rebuilds the tables before each test; if renderinit fails, the fatal assertion keeps the test
// body from running.
struct Tables : testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(renderinit(), 0);
        setfacedarkening();
    }
};

TEST_F(Tables, FogRampIsLinearAndCompleteAt128Units)
{
    // One index adds 32767 / 1536, about 21.33, so entry 1535 is 32745.67 rounded to 32746, and
    // the entries from 1536 on stay at full weight.
    struct { int index, weight; } cases[] = {{0, 0}, {1, 21}, {1535, 32746}, {1536, 32767}, {2047, 32767}};
    for (auto c : cases)
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(fogramp[c.index][k], c.weight) << c.index;
    for (int i = 1; i < 2048; i++)
        EXPECT_GE(fogramp[i][0], fogramp[i - 1][0]);
    // 64 map units: half way.
    EXPECT_EQ(fogramp[(64u * DEPTH_SCALE) >> 20][0], 16383);
}

TEST_F(Tables, NormalDirectionsFixedCopyAndUnitLength)
{
    // The fixed copy is the float times 4096, cut toward zero: the first z is -254/255, or
    // -4079.9, stored as -4079. The fourth lane is 4096 even in entry 255, which has no direction.
    const int16_t first[4] = {362, 0, -4079, 4096}, last[4] = {359, 44, 4079, 4096}, none[4] = {0, 0, 0, 4096};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(NormalDirectionsFixed[0][k], first[k]);
        EXPECT_EQ(NormalDirectionsFixed[254][k], last[k]);
        EXPECT_EQ(NormalDirectionsFixed[255][k], none[k]);
    }
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(NormalDirections[255][k], 0.0f);
    for (int i = 0; i < 255; i++) {
        const float* n = NormalDirections[i];
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f);
        EXPECT_NEAR(n[2], (2.0f * i + 1) / 255.0f - 1, 1e-6f);
    }
}

TEST_F(Tables, ReciprocalsAndFaceDarkening)
{
    // Entry n holds 2^20 / n, and entry 0 holds 0 in place of an infinity.
    EXPECT_EQ(reciprocals[0], 0.0f);
    EXPECT_EQ(reciprocals[1], 1048576.0f);
    EXPECT_FLOAT_EQ(reciprocals[1311], 1048576.0f / 1311);
    const int expected[5] = {0, 64, 32, 16, 48};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(facedarkening[i], expected[i]);
    EXPECT_EQ(FOG_COLOR, 0xC7BDE0u);
}

TEST(FrameTarget, DepthBlockKeptForSamePitchAndZoffsetCongruentTo128)
{
    xres = 320;
    yres = 200;
    const int pitch = 320 * 4 + 64;
    std::vector<uint8_t> first(size_t(pitch) * 200 + 16), second(size_t(pitch) * 200 + 16);
    // Moves the frame's start through four 4-byte offsets, which the 16 spare bytes of each buffer
    // allow for.
    for (int shift = 0; shift < 16; shift += 4) {
        voxsetframebuffer(pitch, first.data() + shift);
        // The remainder of a negative number is negative in C++, so 256 is added before the second
        // one: -128 becomes 128.
        EXPECT_EQ(((frametarget.zoffset % 256) + 256) % 256, 128);
        uint8_t* block = frametarget.depthblock;
        voxsetframebuffer(pitch, second.data() + shift);
        // A new frame address at the same pitch may change zoffset but must not replace the block.
        EXPECT_EQ(frametarget.depthblock, block);
        EXPECT_EQ(((frametarget.zoffset % 256) + 256) % 256, 128);
        EXPECT_EQ(frametarget.rowoffset[200], 200 * pitch);
        // The depth of the first and the last pixel lies inside the block.
        uint8_t* firstdepth = reinterpret_cast<uint8_t*>(pixeldepth(second.data() + shift));
        uint8_t* lastdepth = reinterpret_cast<uint8_t*>(pixeldepth(second.data() + shift + 199 * pitch + 319 * 4));
        EXPECT_GE(firstdepth, block);
        EXPECT_LE(lastdepth + 4, block + frametarget.depthsize);
    }
    // A wider pitch needs a bigger block.
    size_t before = frametarget.depthsize;
    std::vector<uint8_t> wide(size_t(pitch * 2) * 200);
    voxsetframebuffer(pitch * 2, wide.data());
    // The 256 bytes beyond the rows leave room to shift the depth start to the required remainder,
    // which takes at most 255.
    EXPECT_GE(frametarget.depthsize, size_t(pitch * 2) * 200 + 256);
    EXPECT_GT(frametarget.depthsize, before);
}

TEST(ProjectSquare, BehindNearAndAhead)
{
    xres = 800;
    yres = 600;
    setview({100, 100, 30}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 400, 300, 400);
    int x0, y0, x1, y1;
    // Half a unit ahead is too near to project, and all four outputs become -1.
    projectsquare({100.5f, 100, 30}, &x0, &y0, &x1, &y1);
    EXPECT_EQ(x0, -1);
    EXPECT_EQ(y0, -1);
    EXPECT_EQ(x1, -1);
    EXPECT_EQ(y1, -1);
    projectsquare({90, 100, 30}, &x0, &y0, &x1, &y1);
    // The AND of the four is -1 only if each of them is -1, since that value has every bit set.
    EXPECT_EQ(x0 & y0 & x1 & y1, -1);
    projectsquare({110, 100, 30}, &x0, &y0, &x1, &y1);
    // At 10 units ahead one map unit covers 400 / 10 = 40 pixels, so the square reaches 60 pixels,
    // or 1.5 units, each way from the centre (400, 300).
    EXPECT_EQ(x0, 340);
    EXPECT_EQ(x1, 460);
    EXPECT_EQ(y0, 240);
    EXPECT_EQ(y1, 360);
    // Off-axis: 10 ahead, 2 right, 1 down -> centre (480, 340).
    projectsquare({110, 102, 31}, &x0, &y0, &x1, &y1);
    EXPECT_EQ((x0 + x1) / 2, 480);
    EXPECT_EQ((y0 + y1) / 2, 340);
}

TEST(SetView, CornerRaysAndPlanes)
{
    xres = 800;
    yres = 600;
    setview({10, 20, 30}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 400, 300, 400);
    const ViewCamera& v = viewcamera;
    // Corner 0 is forward * 400 - right * 400 - down * 300, the unnormalised ray through screen
    // point (0, 0). Corner 2 is the opposite one, at (800, 600).
    EXPECT_FLOAT_EQ(v.corner[0].x, 400);
    EXPECT_FLOAT_EQ(v.corner[0].y, -400);
    EXPECT_FLOAT_EQ(v.corner[0].z, -300);
    EXPECT_FLOAT_EQ(v.corner[2].y, 400);
    EXPECT_FLOAT_EQ(v.corner[2].z, 300);
    // The world's origin seen from the camera, along right, down and forward: the negated dot
    // products of the position (10, 20, 30) with those axes.
    EXPECT_FLOAT_EQ(v.origin.x, -20);
    EXPECT_FLOAT_EQ(v.origin.y, -30);
    EXPECT_FLOAT_EQ(v.origin.z, -10);
    // Every plane normal points into the view: the forward axis is inside.
    for (const Vec3& p : v.plane)
        EXPECT_GT(p.x * 1 + p.y * 0 + p.z * 0, 0) << p.x << " " << p.y << " " << p.z;
}

} // namespace
