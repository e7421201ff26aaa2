// The helpers on placed models and points: rotations against rotation
// matrices, the view-volume test, the ray-box hit test and point squares.
#include <gtest/gtest.h>

#include <cmath>

#include "kv6build.h"
#include "render/kv6.h"

namespace {

using M3 = std::array<std::array<double, 3>, 3>;

M3 multiply(const M3& a, const M3& b)
{
    M3 r{};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 3; k++)
                r[i][j] += a[i][k] * b[k][j];
    return r;
}

// A turn by angle t in the plane of vectors i and j of (A, B, C): i moves towards j.
M3 planeturn(int i, int j, double t)
{
    M3 r{};
    for (int k = 0; k < 3; k++)
        r[k][k] = 1;
    r[i][i] = std::cos(t);
    r[i][j] = -std::sin(t);
    r[j][i] = std::sin(t);
    r[j][j] = std::cos(t);
    return r;
}

TEST(ModelMath, RotateAxesIsThreePlaneTurns)
{
    // a turns A and B about C, b turns B and C about A, c turns C and A
    // about B; together the turns by a, then b, then c applied to the rows.
    const float angles[][3] = {{0.3f, 0, 0}, {0, -0.7f, 0}, {0, 0, 1.1f}, {0.4f, 0.9f, -1.3f}, {3.0f, -2.0f, 0.5f}};
    for (const auto& t : angles) {
        float A[3] = {1, 0, 0}, B[3] = {0, 0.6f, 0.8f}, C[3] = {0, -0.8f, 0.6f};
        const float in[3][3] = {{A[0], A[1], A[2]}, {B[0], B[1], B[2]}, {C[0], C[1], C[2]}};
        rotateaxes(A, B, C, t[0], t[1], t[2]);
        M3 m = multiply(multiply(planeturn(0, 1, t[0]), planeturn(1, 2, t[1])), planeturn(2, 0, -t[2]));
        const float* out[3] = {A, B, C};
        for (int r = 0; r < 3; r++)
            for (int k = 0; k < 3; k++) {
                double want = m[r][0] * in[0][k] + m[r][1] * in[1][k] + m[r][2] * in[2][k];
                EXPECT_NEAR(out[r][k], want, 1e-5) << t[0] << " " << t[1] << " " << t[2] << " row " << r;
            }
    }
}

TEST(ModelMath, RotateAboutAxisTurnsByTheAngle)
{
    struct Case {
        float axis[3], v[3];
    } cases[] = {
        {{0, 0, 1}, {1, 0, 0}},
        {{0, 0, 7}, {1, 2, 3}},
        {{1, 1, 0}, {0, 0, 1}},
        {{-0.3f, 0.5f, 2}, {4, -1, 0.5f}},
    };
    for (const Case& c : cases) {
        double n[3], len = std::sqrt(double(c.axis[0]) * c.axis[0] + double(c.axis[1]) * c.axis[1] + double(c.axis[2]) * c.axis[2]);
        for (int k = 0; k < 3; k++)
            n[k] = c.axis[k] / len;
        // Rodrigues: v cos + (n x v) sin + n (n . v)(1 - cos).
        double v[3] = {c.v[0], c.v[1], c.v[2]};
        double nv = n[0] * v[0] + n[1] * v[1] + n[2] * v[2];
        double cr[3] = {n[1] * v[2] - n[2] * v[1], n[2] * v[0] - n[0] * v[2], n[0] * v[1] - n[1] * v[0]};
        double co = std::cos(0.25), si = std::sin(0.25);
        float out[3] = {c.v[0], c.v[1], c.v[2]};
        rotateaboutaxis(c.axis, 0.25f, out);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(out[k], v[k] * co + cr[k] * si + n[k] * nv * (1 - co), 1e-5);
    }
    // Right-handed: x turns towards y about z.
    float x[3] = {1, 0, 0};
    const float z[3] = {0, 0, 2};
    rotateaboutaxis(z, 0.25f, x);
    EXPECT_GT(x[1], 0.2f);
    // A zero axis changes nothing.
    const float zero[3] = {0, 0, 0};
    float v[3] = {1, 2, 3};
    rotateaboutaxis(zero, 0.25f, v);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[2], 3);
}

struct Placed : testing::Test {
    KV6Model* model = nullptr;
    ModelInstance in{};
    void SetUp() override
    {
        renderinit();
        xres = 400;
        yres = 300;
        // A 4 x 2 x 6 box, pivot at its corner (1, 1, 3), scale 0.5.
        model = kv6model(solidbox(4, 2, 6), 1, 1, 3);
        in.model = model;
        in.xaxis.x = in.yaxis.y = in.zaxis.z = 0.5f;
        // Camera at the origin looking along +x.
        setview({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 200, 150, 200);
    }
    void TearDown() override { freekv6(model); }
    void at(float x, float y, float z)
    {
        in.pos = {x, y, z};
    }
};

TEST_F(Placed, Visibility)
{
    // The box spans x from pos.x - 0.5 to pos.x + 1.5 and y from pos.y - 0.5 to pos.y + 0.5.
    struct Case {
        float x, y, z;
        int visible;
        const char* name;
    } cases[] = {
        {10, 0, 0, 1, "ahead"},
        {-10, 0, 0, 0, "straight behind"},
        {0, 0, 0, 1, "around the camera"},
        {10, 10.3f, 0, 1, "straddling the right edge"},
        {10, 14, 0, 0, "beyond the right edge"},
        {10, -14, 0, 0, "beyond the left edge"},
        {10, 0, -9, 1, "straddling the top edge"},
        {10, 0, 12, 0, "below the bottom edge"},
        {1000, 0, 0, 1, "far ahead (no far limit)"},
    };
    for (const Case& c : cases) {
        at(c.x, c.y, c.z);
        EXPECT_EQ(modelvisible(in), c.visible) << c.name;
    }
    in.model = nullptr;
    EXPECT_EQ(modelvisible(in), 0);
}

TEST_F(Placed, BoxHits)
{
    // Box in world space: x 9.5 .. 11.5, y -0.5 .. 0.5, z -1.5 .. 1.5.
    at(10, 0, 0);
    struct Case {
        float origin[3], dir[3];
        int hit;
        float point[3];
        const char* name;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, 1, {9.5f, 0, 0}, "from -x"},
        {{20, 0.1f, 0.2f}, {-1, 0, 0}, 1, {11.5f, 0.1f, 0.2f}, "from +x"},
        {{10, -5, 1}, {0, 2, 0}, 1, {10, -0.5f, 1}, "from -y"},
        {{11, 5, -1}, {0, -1, 0}, 1, {11, 0.5f, -1}, "from +y"},
        {{10.5f, 0, -9}, {0, 0, 3}, 1, {10.5f, 0, -1.5f}, "from -z"},
        {{10.5f, 0.25f, 9}, {0, 0, -1}, 1, {10.5f, 0.25f, 1.5f}, "from +z"},
        {{0, 0, 0}, {10, 0.25f, 1}, 1, {9.5f, 0.2375f, 0.95f}, "slanted"},
        {{10.2f, 0.1f, -0.3f}, {0, 1, 0}, 1, {10.2f, 0.1f, -0.3f}, "from inside"},
        {{0, 2, 0}, {1, 0, 0}, 0, {}, "parallel beside"},
        {{10, 0, 5}, {1, 0, 0}, 0, {}, "parallel above"},
        {{0, 0, 0}, {-1, 0, 0}, 0, {}, "pointing away"},
        {{0, 0, 0}, {10, 3, 0}, 0, {}, "passing by"},
        {{0, 0, 0}, {0, 0, 0}, 0, {}, "no direction"},
    };
    for (const Case& c : cases) {
        float out[3] = {-99, -99, -99};
        ASSERT_EQ(modelboxhit(c.dir, in, out, c.origin), c.hit) << c.name;
        for (int k = 0; c.hit && k < 3; k++)
            EXPECT_NEAR(out[k], c.point[k], 1e-5) << c.name << " " << k;
    }
    // Inside answers the origin itself, bit for bit.
    const float inside[3] = {10.123f, -0.377f, 1.2345f}, dir[3] = {0.3f, 0.1f, 0.2f};
    float out[3];
    ASSERT_EQ(modelboxhit(dir, in, out, inside), 1);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(out[k], inside[k]);
    // A flattened model has no box.
    in.zaxis.z = 0;
    const float origin[3] = {0, 0, 0}, ahead[3] = {1, 0, 0};
    EXPECT_EQ(modelboxhit(ahead, in, out, origin), 0);
}

struct Points : testing::Test {
    std::vector<uint32_t> pixels;
    void SetUp() override
    {
        renderinit();
        xres = 200;
        yres = 150;
        pixels.assign(size_t(xres) * yres, 0);
        voxsetframebuffer(xres * 4, pixels.data());
        for (uint32_t& p : pixels)
            *pixeldepth(reinterpret_cast<uint8_t*>(&p)) = 1e30f;
        setview({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 100, 75, 100);
    }
    // The bounding box of pixels of colour c: columns and rows covered.
    void extent(uint32_t c, int* columns, int* rows, int* count)
    {
        int x0 = xres, x1 = -1, y0 = yres, y1 = -1;
        *count = 0;
        for (int y = 0; y < yres; y++)
            for (int x = 0; x < xres; x++)
                if (pixels[size_t(y) * xres + x] == c) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                    ++*count;
                }
        *columns = x1 - x0 + 1;
        *rows = y1 - y0 + 1;
    }
};

TEST_F(Points, SquareShapeDepthAndFog)
{
    drawpointsquare(0.5f, 0, 0, 0.2f, 0x00FF00);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x00FF00u), 0) << "half a unit ahead";
    drawpointsquare(-3, 0, 0, 0.2f, 0x00FF00);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x00FF00u), 0) << "behind";

    // 2 units ahead at focal 100: half size 0.2 * 100 / 2 = 10 pixels.
    // Horizontal distance 2 is fog entry 24, weight 512: a little fog.
    drawpointsquare(2, 0, 0, 0.2f, 0x000000);
    uint32_t fogged = 0x030203; // each channel + floor((f - channel) * 512 / 32768)
    int columns, rows, count;
    extent(fogged, &columns, &rows, &count);
    EXPECT_EQ(rows, 20);
    EXPECT_EQ(columns, 21) << "one more column than rows";
    EXPECT_EQ(count, rows * columns);
    EXPECT_EQ(*pixeldepth(reinterpret_cast<uint8_t*>(&pixels[size_t(75) * xres + 100])), 2.0f);

    // A farther square behind it stays hidden; a nearer one covers it.
    drawpointsquare(3, 0, 0, 0.2f, 0xFFFFFF);
    extent(fogged, &columns, &rows, &count);
    EXPECT_EQ(count, 20 * 21);
    // Distance 1.5 is fog entry 18, weight 384; blue 255 falls by one.
    drawpointsquare(1.5f, 0, 0, 0.05f, 0x0000FF);
    EXPECT_EQ(pixels[size_t(75) * xres + 100], 0x0202FEu);

    // At 130 units the colour is all fog.
    drawpointsquare(130, 0, 40, 1, 0x102030);
    EXPECT_EQ(pixels[size_t(75 + 31) * xres + 100], FOG_COLOR - 0x010101u);
}

TEST_F(Points, ClippedToTheScreen)
{
    // A huge square right in front covers the screen but the last row and
    // writes nothing outside it (the sanitizer build checks).
    drawpointsquare(1, 0, 0, 5, 0x00FF00);
    int columns, rows, count;
    extent(0x01FE01, &columns, &rows, &count); // fog entry 12, weight 256
    EXPECT_EQ(columns, xres);
    EXPECT_EQ(rows, yres - 1);
    drawpointsquare(1, 1e30f, 0, 1, 0x0000FF);
    drawpointsquare(NAN, 0, 0, 1, 0x0000FF);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x01FE01u), long(pixels.size()) - xres);
}

} // namespace
