// drawmodel against the per-voxel reference rasteriser over small models at
// many placements, and the rules of its traversal order and depth test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "kv6build.h"
#include "modelreference.h"
#include "picture.h"
#include "render/kv6.h"
#include "tools/maprender/camera.h"

namespace {

constexpr int W = 320, H = 240;
constexpr uint32_t BACKGROUND = 0x00123456;
constexpr float FAR = 1e30f;

bool close(uint32_t a, uint32_t b, int tolerance)
{
    for (int s = 0; s <= 16; s += 8)
        if (std::abs(int(a >> s & 255) - int(b >> s & 255)) > tolerance)
            return false;
    return true;
}

struct Frame {
    std::vector<uint32_t> pixels;
    void reset()
    {
        pixels.assign(size_t(W) * H, BACKGROUND);
        voxsetframebuffer(W * 4, pixels.data());
        for (uint32_t& p : pixels)
            *pixeldepth(reinterpret_cast<uint8_t*>(&p)) = FAR;
    }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * W + x] & 0xFFFFFF; }
    float depth(int x, int y) { return *pixeldepth(reinterpret_cast<uint8_t*>(&pixels[size_t(y) * W + x])); }
};

struct ModelDraw : testing::Test {
    Frame frame;
    void SetUp() override
    {
        renderinit();
        xres = W;
        yres = H;
        tint = 0x7F7F7F;
        frame.reset();
    }
};

// A pixel agrees when its colour is one the reference allows at it or at a
// pixel next to it (rectangle edges land within a pixel of the exact ones).
struct Agreement {
    int mismatched = 0, covered = 0, depthwrong = 0;
};

Agreement compare(const std::string& name, Frame& frame, const ModelReference& ref)
{
    Agreement a;
    std::vector<uint32_t> reference(size_t(W) * H), diff(size_t(W) * H, 0);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            size_t i = size_t(y) * W + x;
            reference[i] = ref.colors[i].empty() ? BACKGROUND : ref.colors[i][0];
            uint32_t ours = frame.at(x, y);
            a.covered += !ref.colors[i].empty();
            bool own = false, near = false;
            for (uint32_t c : ref.colors[i])
                own = own || close(ours, c, 2);
            if (ref.colors[i].empty())
                own = ours == BACKGROUND;
            for (int dy = -1; dy <= 1 && !near; dy++)
                for (int dx = -1; dx <= 1 && !near; dx++) {
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= W || ny >= H)
                        continue;
                    const std::vector<uint32_t>& allowed = ref.colors[size_t(ny) * W + nx];
                    near = allowed.empty() && ours == BACKGROUND;
                    for (uint32_t c : allowed)
                        near = near || close(ours, c, 2);
                }
            if (!own && !near) {
                a.mismatched++;
                diff[i] = 0xFF0000;
            } else if (!own) {
                diff[i] = 0x404040;
            }
            if (own && !ref.colors[i].empty()) {
                double d = frame.depth(x, y);
                if (std::fabs(d - ref.depth[i]) > 1e-3 * ref.depth[i] + 1e-4)
                    a.depthwrong++;
            }
        }
    if (a.mismatched || a.depthwrong) {
        savepicture("model_" + name + "_ours", frame.pixels, W, H);
        savepicture("model_" + name + "_reference", reference, W, H);
        savepicture("model_" + name + "_mismatch", diff, W, H);
    }
    return a;
}

struct Rng {
    uint32_t state;
    float next()
    {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / 16777216.0f;
    }
    float range(float a, float b) { return a + (b - a) * next(); }
};

// A random rotation from a random unit quaternion, its columns scaled.
void randomaxes(Rng& rng, float scale, ModelInstance* in)
{
    float q[4], len = 0;
    for (float& c : q) {
        c = rng.range(-1, 1);
        len += c * c;
    }
    len = std::sqrt(len);
    float w = q[0] / len, x = q[1] / len, y = q[2] / len, z = q[3] / len;
    float m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                     {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                     {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    in->xaxis = {m[0][0] * scale, m[1][0] * scale, m[2][0] * scale};
    in->yaxis = {m[0][1] * scale, m[1][1] * scale, m[2][1] * scale};
    in->zaxis = {m[0][2] * scale, m[1][2] * scale, m[2][2] * scale};
}

// Puts the model's box centre at the camera-space point (across, updown,
// depth), across and updown in screen fractions of the half width and height.
void place(const KV6Model* m, float across, float updown, float depth, ModelInstance* in)
{
    const ViewCamera& v = viewcamera;
    float sx = across * v.halfwidth / v.focal * depth, sy = updown * v.halfheight / v.focal * depth;
    float du = m->xsize * 0.5f - m->xpivot, dv = m->ysize * 0.5f - m->ypivot, dw = m->zsize * 0.5f - m->zpivot;
    in->pos = {v.pos.x + v.forward.x * depth + v.right.x * sx + v.down.x * sy -
                   (du * in->xaxis.x + dv * in->yaxis.x + dw * in->zaxis.x),
               v.pos.y + v.forward.y * depth + v.right.y * sx + v.down.y * sy -
                   (du * in->xaxis.y + dv * in->yaxis.y + dw * in->zaxis.y),
               v.pos.z + v.forward.z * depth + v.right.z * sx + v.down.z * sy -
                   (du * in->xaxis.z + dv * in->yaxis.z + dw * in->zaxis.z)};
}

struct Shape {
    const char* name;
    VoxelGrid grid;
};

TEST_F(ModelDraw, MatchesPerVoxelReference)
{
    Shape shapes[] = {
        {"single", singlevoxel(0x80A0C0)},
        {"hollowbox", hollowbox(6)},
        {"mushroom", mushroom()},
        {"plate", plate(8, 6)},
    };
    const float light[3] = {0.3f, -0.8f, 0.5f};
    Rng rng{2026};
    int cases = 0, drawn = 0;
    for (Shape& s : shapes) {
        const VoxelGrid& g = s.grid;
        float xp = g.xsize * 0.5f, yp = g.ysize * 0.3f, zp = float(g.zsize);
        KV6Model* m = kv6model(g, xp, yp, zp);
        float extent = float(std::max(g.xsize, std::max(g.ysize, g.zsize)));
        for (int n = 0; n < 60; n++) {
            CameraAxes cam = cameraaxes(rng.range(0, 360), rng.range(-80, 80));
            Vec3 campos = {rng.range(100, 400), rng.range(100, 400), rng.range(0, 60)};
            setview(campos, cam.right, cam.down, cam.forward, W / 2, H / 2, n % 5 == 4 ? W : W / 2);
            ModelInstance in{};
            in.model = m;
            const float SCALES[] = {0.1f, 0.35f, 1.0f, 2.5f};
            float scale = SCALES[n % 4];
            randomaxes(rng, scale, &in);
            float size = extent * scale * 1.8f;
            // Mostly well in front; every sixth close to the near limit, every
            // fifth half off the screen.
            float depth = n % 6 == 5 ? rng.range(0.2f, 0.9f) * size : rng.range(1.2f, 25.0f) * size;
            float across = n % 5 == 3 ? (n & 1 ? 1.0f : -1.0f) : rng.range(-0.6f, 0.6f);
            float updown = n % 5 == 3 ? rng.range(-1.0f, 1.0f) : rng.range(-0.6f, 0.6f);
            place(m, across, updown, depth, &in);
            int fogged = n % 3 != 0;
            const float* l = n % 2 ? light : nullptr;
            tint = n % 7 == 6 ? 0x406090 : 0x7F7F7F;
            frame.reset();
            drawmodel(in, fogged, l);
            ModelReference ref = referencemodel(g, in, xp, yp, zp, fogged, l);
            std::string name = std::string(s.name) + "_" + std::to_string(n);
            Agreement a = compare(name, frame, ref);
            EXPECT_EQ(a.mismatched, 0) << name << ": " << a.mismatched << " of " << a.covered << " covered pixels";
            EXPECT_EQ(a.depthwrong, 0) << name;
            cases++;
            drawn += a.covered > 0;
        }
        freekv6(m);
    }
    // Most placements show the model (the rest are off or behind the camera).
    EXPECT_GT(drawn, cases * 3 / 4);
}

} // namespace

namespace {

// A one-voxel model of the given colour and normal, scale s, identity axes,
// pivot at its centre.
struct OneVoxel {
    KV6Model* model;
    ModelInstance in{};
    OneVoxel(uint32_t rgb, uint8_t normal, float s, Vec3 at)
    {
        VoxelGrid g(1, 1, 1);
        g.set(0, 0, 0, rgb, normal);
        model = kv6model(g, 0.5f, 0.5f, 0.5f);
        in = {at, {s, 0, 0}, {0, s, 0}, {0, 0, s}, model};
    }
    ~OneVoxel() { freekv6(model); }
};

// The normal whose direction has the largest y component, so that a light
// paired straight instead of crosswise misses it.
int mostlyy()
{
    int best = 0;
    for (int n = 1; n < 255; n++)
        if (NormalDirections[n][1] > NormalDirections[best][1])
            best = n;
    return best;
}

TEST_F(ModelDraw, LightingValues)
{
    setview({100, 100, 30}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, W / 2, H / 2, W / 2);
    const int n = mostlyy();
    const float* d = NormalDirections[n];
    ASSERT_GT(d[1], 0.9f);
    // With identity axes the light's second and third components meet the
    // model's z and y: this light points along the normal.
    const float toward[3] = {d[0], d[2], d[1]}, away[3] = {-d[0], -d[2], -d[1]};
    const float perpendicular[3] = {-d[1], d[2], d[0]}; // (-ny, nx, nz) in model axes
    struct Case {
        const char* name;
        const float* light;
        uint32_t rgb;
        int lo, hi; // every channel
    } cases[] = {
        {"facing the light", toward, 0x404040, 94, 96},     // about 1.48 times
        {"limited to 255", toward, 0xC8C8C8, 255, 255},
        {"facing away", away, 0x404040, 31, 32},            // about half
        {"perpendicular", perpendicular, 0x404040, 62, 64}, // about once
    };
    for (const Case& c : cases) {
        OneVoxel v(c.rgb, uint8_t(n), 1, {110, 100, 30});
        frame.reset();
        drawmodel(v.in, 0, c.light);
        uint32_t got = frame.at(W / 2, H / 2);
        for (int s = 0; s <= 16; s += 8) {
            EXPECT_GE(int(got >> s & 255), c.lo) << c.name << std::hex << " " << got;
            EXPECT_LE(int(got >> s & 255), c.hi) << c.name << std::hex << " " << got;
        }
    }
    // The tint scales each channel: blue 0x7F of 0x7F, green half, red none.
    tint = 0x00407F;
    OneVoxel v(0x404040, uint8_t(n), 1, {110, 100, 30});
    frame.reset();
    drawmodel(v.in, 0, toward);
    uint32_t got = frame.at(W / 2, H / 2);
    EXPECT_NEAR(int(got & 255), 95, 1);
    EXPECT_NEAR(int(got >> 8 & 255), 47, 1);
    EXPECT_EQ(int(got >> 16 & 255), 0);
}

TEST_F(ModelDraw, FogValues)
{
    setview({100, 100, 30}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, W / 2, H / 2, W / 2);
    // A voxel of grey 200 without a normal (light = A / 16) at a horizontal
    // distance: its colour falls as the fog addend grows.
    struct Case {
        float distance;
        int fogged;
        uint32_t color;
    } cases[] = {
        {0.5f, 1, 0xC5C5C5},  // no fog: 197 per channel
        {32, 1, 0xC5C3CB},    // weight 8191: 148 plus 49, 47, 55
        {64, 1, 0xC6C1D2},    // weight 16383: 99 plus 99, 94, 111
        {64, 0, 0xC5C5C5},    // an overlay model is not fogged
        {130, 1, 0xC6BCDF},   // full fog: the addend alone
        {1000, 1, 0xC6BCDF},
    };
    for (const Case& c : cases) {
        float s = c.distance / 16 + 0.5f;
        // The first case sits 0.5 units off to the side, in front of the camera.
        Vec3 at = c.distance < 1 ? Vec3{100 + 4 * s, 100.5f, 30} : Vec3{100 + c.distance, 100, 30};
        OneVoxel v(0xC8C8C8, 255, s, at);
        frame.reset();
        drawmodel(v.in, c.fogged, nullptr);
        int x = c.distance < 1 ? W / 2 + int(0.5f / (4 * s) * (W / 2)) : W / 2;
        EXPECT_EQ(frame.at(x, H / 2), c.color) << c.distance << (c.fogged ? " fogged" : "") << std::hex << " "
                                               << frame.at(x, H / 2);
    }
}

TEST_F(ModelDraw, RefusalsAndLimits)
{
    setview({100, 100, 30}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, W / 2, H / 2, W / 2);
    // zsize 1024 is beyond the per-z table: nothing drawn. 1023 is drawn.
    for (int zsize : {1023, 1024}) {
        KV6Model* m = kv6allocate(1, 1, zsize, 1);
        m->voxels[0] = {0xFFFFFF, 0, 63, 255};
        m->slicecounts[0] = 1;
        m->columncounts[0] = 1;
        ModelInstance in{{110, 100, 30}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, m};
        frame.reset();
        drawmodel(in, 0, nullptr);
        EXPECT_EQ(frame.at(W / 2, H / 2) != BACKGROUND, zsize < 1024) << zsize;
        kv6free(m);
    }
    // No model, or a model without voxels: nothing drawn, nothing read.
    frame.reset();
    drawmodel(ModelInstance{{110, 100, 30}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, nullptr}, 1, nullptr);
    // A voxel with a corner behind the camera is not drawn at all, even
    // though most of it is in front.
    OneVoxel v(0xFFFFFF, 255, 1, {100.4f, 100, 30});
    drawmodel(v.in, 0, nullptr);
    EXPECT_EQ(std::count(frame.pixels.begin(), frame.pixels.end(), BACKGROUND), long(frame.pixels.size()));
    OneVoxel w(0xFFFFFF, 255, 1, {100.51f, 100, 30});
    drawmodel(w.in, 0, nullptr);
    EXPECT_EQ(std::count(frame.pixels.begin(), frame.pixels.end(), BACKGROUND), 0) << "fills the screen";
}

TEST_F(ModelDraw, BrokenModelsInMemoryStayInsideTheirTables)
{
    // Models made in memory (not by the loader) with counts that do not add
    // up, voxels below zsize and any face bits: the drawer reads only its
    // arrays (the sanitizer build checks) and draws what it likes.
    setview({100, 100, 30}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, W / 2, H / 2, W / 2);
    Rng rng{77};
    for (int i = 0; i < 200; i++) {
        int xs = 1 + int(rng.next() * 5), ys = 1 + int(rng.next() * 5), zs = 1 + int(rng.next() * 8);
        int count = int(rng.next() * 20);
        KV6Model* m = kv6allocate(xs, ys, zs, count);
        for (int k = 0; k < count; k++)
            m->voxels[k] = {0x808080, uint16_t(rng.next() * 20), uint8_t(rng.next() * 256), uint8_t(rng.next() * 256)};
        for (int x = 0; x < xs; x++)
            m->slicecounts[x] = int32_t(rng.next() * 40) - 10;
        for (int c = 0; c < xs * ys; c++)
            m->columncounts[c] = uint16_t(rng.next() < 0.1f ? 65535 : rng.next() * 10);
        m->xpivot = xs * 0.5f;
        m->ypivot = ys * 0.5f;
        m->zpivot = zs * 0.5f;
        ModelInstance in{{100 + rng.range(-3, 8), 100 + rng.range(-4, 4), 30 + rng.range(-4, 4)}, {}, {}, {}, m};
        randomaxes(rng, rng.range(0.2f, 2), &in);
        drawmodel(in, i & 1, nullptr);
        kv6free(m);
    }
}

// Two voxels side by side along one model axis whose rectangles overlap at
// one depth: the one the traversal meets first keeps the overlap. Parts are
// visited from the far side: with the camera beyond the second voxel the
// first wins, from the other side the second.
TEST_F(ModelDraw, TraversalOrderDecidesEqualDepths)
{
    const uint32_t FIRST = 0x2040A0, SECOND = 0xA04020;
    struct Axis {
        const char* name;
        int along;      // 0 x (slices), 1 y (columns), 2 z (within a column)
        int look;       // model axis the camera looks along
    } axes[] = {{"slices", 0, 1}, {"columns", 1, 0}, {"voxels in a column", 2, 0}};
    const int lookface[3] = {KV6_XMINUS, KV6_YMINUS, KV6_ZMINUS};
    const int plusface[3] = {KV6_XPLUS, KV6_YPLUS, KV6_ZPLUS};
    const int minusface[3] = {KV6_XMINUS, KV6_YMINUS, KV6_ZMINUS};
    for (const Axis& a : axes)
        for (float beyond : {3.0f, -1.0f}) {
            SCOPED_TRACE(std::string(a.name) + (beyond > 0 ? " from beyond the second" : " from before the first"));
            int size[3] = {1, 1, 1};
            size[a.along] = 2;
            // Both voxels show the face towards the camera; each also
            // claims the face it shares with the other, so that its
            // rectangle reaches over the other's.
            auto make = [&](bool first, bool second) {
                int count = int(first) + int(second);
                KV6Model* m = kv6allocate(size[0], size[1], size[2], count);
                int k = 0;
                for (int i = 0; i < 2; i++) {
                    if (!(i == 0 ? first : second))
                        continue;
                    m->voxels[k++] = {i == 0 ? FIRST : SECOND, uint16_t(a.along == 2 ? i : 0),
                                      uint8_t(lookface[a.look] | (i == 0 ? plusface[a.along] : minusface[a.along])),
                                      255};
                }
                for (int x = 0; x < size[0]; x++)
                    m->slicecounts[x] = 0;
                for (int c = 0; c < size[0] * size[1]; c++)
                    m->columncounts[c] = 0;
                for (int i = 0; i < 2; i++) {
                    if (!(i == 0 ? first : second))
                        continue;
                    int x = a.along == 0 ? i : 0, y = a.along == 1 ? i : 0;
                    m->slicecounts[x]++;
                    m->columncounts[x * size[1] + y]++;
                }
                return m;
            };
            // Camera 10 units before the pair along the look axis, offset
            // along the pair's axis; model point (0, 0, 0) at the world origin.
            float cam[3] = {0.5f, 0.5f, 0.5f};
            cam[a.look] = -10;
            cam[a.along] = beyond;
            Vec3 forward = {a.look == 0 ? 1.0f : 0, a.look == 1 ? 1.0f : 0, 0};
            Vec3 right = {a.look == 1 ? -1.0f : 0, a.look == 0 ? 1.0f : 0, 0};
            setview({cam[0], cam[1], cam[2]}, right, {0, 0, 1}, forward, W / 2, H / 2, W / 2);
            auto drawn = [&](bool first, bool second) {
                KV6Model* m = make(first, second);
                ModelInstance in{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, m};
                frame.reset();
                drawmodel(in, 0, nullptr);
                kv6free(m);
                return frame.pixels;
            };
            std::vector<uint32_t> alone1 = drawn(true, false), alone2 = drawn(false, true), both = drawn(true, true);
            uint32_t c1 = alone1[size_t(H / 2) * W], c2 = 0;
            int overlap = 0, winner1 = 0;
            for (size_t i = 0; i < both.size(); i++)
                if (alone1[i] != BACKGROUND && alone2[i] != BACKGROUND) {
                    c1 = alone1[i];
                    c2 = alone2[i];
                    overlap++;
                    winner1 += both[i] == alone1[i];
                    EXPECT_TRUE(both[i] == alone1[i] || both[i] == alone2[i]);
                }
            ASSERT_GT(overlap, 10);
            ASSERT_NE(c1, c2);
            EXPECT_EQ(winner1, beyond > 0 ? overlap : 0);
        }
}

TEST_F(ModelDraw, StrictDepthTestKeepsTheFirstOfEqualDepths)
{
    setview({100, 100, 30}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, W / 2, H / 2, W / 2);
    KV6Model* m = kv6model(hollowbox(4), 2, 2, 2);
    ModelInstance in{{108, 100.3f, 29.6f}, {0.8f, 0.2f, 0}, {-0.2f, 0.8f, 0}, {0, 0, 0.8f}, m};
    drawmodel(in, 1, nullptr);
    std::vector<uint32_t> first = frame.pixels;
    ASSERT_GT(std::count_if(first.begin(), first.end(), [](uint32_t p) { return p != BACKGROUND; }), 1000);
    // The same voxels again in another tint: equal depths, nothing changes.
    tint = 0x102030;
    drawmodel(in, 1, nullptr);
    EXPECT_EQ(frame.pixels, first);
    // Farther away nothing shows through; nearer, it covers.
    in.pos.x += 0.01f;
    drawmodel(in, 1, nullptr);
    EXPECT_EQ(frame.pixels, first);
    in.pos.x -= 0.02f;
    drawmodel(in, 1, nullptr);
    EXPECT_LT(std::count(frame.pixels.begin(), frame.pixels.end(), first[size_t(H / 2) * W + W / 2]), 10);
    freekv6(m);
}

} // namespace
