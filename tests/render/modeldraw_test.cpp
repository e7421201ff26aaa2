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
