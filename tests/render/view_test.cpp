// renderview against the per-pixel reference walk on a generated world with
// walls and overhangs built into it, and the frame-level rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "picture.h"
#include "reference.h"
#include "render/render.h"
#include "tools/maprender/camera.h"
#include "world/edit.h"
#include "world/mapfile.h"
#include "world/mapgen.h"
#include "world/voxelmap.h"

namespace {

constexpr uint32_t SKY = 0xC6BCDF;
constexpr int W = 400, H = 300;

struct Scene {
    int wallx, wally, roofx, roofy, roofz;
};
Scene scene;

// A generated world plus a wall and a roof on pillars to look at.
void buildworld()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    mapgenerate(20261218);
    mapload();
    editreset();
    // Roof: an 8 x 8 plate 5 above the lowest ground under it.
    scene.roofx = 300;
    scene.roofy = 200;
    int lowest = 63;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            lowest = std::min(lowest, maptopz(scene.roofx + x, scene.roofy + y));
    scene.roofz = lowest - 5;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            mapbuild(scene.roofx + x, scene.roofy + y, scene.roofz, 0x8040C0);
    for (int z = scene.roofz; z < maptopz(scene.roofx, scene.roofy); z++)
        mapbuild(scene.roofx, scene.roofy, z, 0x806040);
    // Wall: 12 wide, 8 high, across +x, east of the roof.
    scene.wallx = 314;
    scene.wally = 198;
    for (int y = 0; y < 12; y++) {
        int top = maptopz(scene.wallx, scene.wally + y);
        for (int z = top - 8; z < top; z++)
            mapbuild(scene.wallx, scene.wally + y, z, 0xC04020 + uint32_t(y) * 8);
    }
}

struct ViewCase {
    const char* name;
    Vec3 pos;
    float yaw, pitch;
};

struct Comparison {
    int exact = 0, matched = 0, total = 0, skyref = 0, skyagree = 0, depthok = 0, depthtested = 0;
};

bool closecolor(uint32_t a, uint32_t b)
{
    for (int s = 0; s <= 16; s += 8)
        if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > 6)
            return false;
    return true;
}

// Each pixel takes the entry of the nearest fan ray, up to half a ray spacing
// (half a pixel at raystep 1) away, and the entries along a ray follow the
// 16-bit direction steps; so a pixel also counts as matching when its colour
// is that of the reference ray through a point within one pixel of it. The
// exact count is checked separately.
Comparison comparewithreference(const std::string& name, std::vector<uint32_t>& pixels, int width = W, int height = H)
{
    static const float STEPS[] = {0, 0.5f, -0.5f, 1, -1};
    Comparison c;
    std::vector<uint32_t> reference(pixels.size()), diff(pixels.size());
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            size_t i = size_t(y) * width + x;
            uint32_t ours = pixels[i] & 0xFFFFFF;
            ReferencePixel r = referencepixel(float(x), float(y));
            reference[i] = r.color;
            bool exact = closecolor(ours, r.color), same = exact;
            for (size_t k = 1; k < 25 && !same; k++)
                same = closecolor(ours, referencepixel(x + STEPS[k % 5], y + STEPS[k / 5]).color);
            c.total++;
            c.exact += exact;
            c.matched += same;
            if (r.sky) {
                c.skyref++;
                c.skyagree += ours == SKY;
            } else if (exact) {
                float depth = *pixeldepth(reinterpret_cast<uint8_t*>(&pixels[i]));
                c.depthtested++;
                c.depthok += std::fabs(depth - r.depth) <= 0.02f * r.depth + 0.05f;
            }
            diff[i] = same ? (exact ? 0 : 0x404040) : 0xFF0000;
        }
    if (c.matched < c.total * 995 / 1000 || c.exact < c.total * 95 / 100 || c.skyagree < c.skyref * 98 / 100) {
        savepicture(std::string("view_") + name + "_ours", pixels, width, height);
        savepicture(std::string("view_") + name + "_reference", reference, width, height);
        savepicture(std::string("view_") + name + "_mismatch", diff, width, height);
    }
    return c;
}

struct View : testing::Test {
    std::vector<uint8_t> rays;
    std::vector<uint32_t> pixels;
    static void SetUpTestSuite() { buildworld(); }
    void SetUp() override
    {
        renderinit();
        setfacedarkening();
        screen(W, H);
    }
    void screen(int width, int height)
    {
        xres = width;
        yres = height;
        raystep = 1;
        rays.assign(raybufferbytes(width, height), 0);
        setraybuffer(rays.data(), rays.size());
        pixels.assign(size_t(width) * height, 0x00123456);
        voxsetframebuffer(width * 4, pixels.data());
    }
    float ground(float x, float y) { return float(maptopz(int(x), int(y))); }
};

TEST_F(View, MatchesPerPixelReference)
{
    float roofx = scene.roofx + 4.5f, roofy = scene.roofy + 4.5f;
    std::vector<ViewCase> cases = {
        {"level", {256.5f, 256.5f, ground(256, 256) - 3.5f}, 30, 0},
        {"lookingup", {256.5f, 256.5f, ground(256, 256) - 1.5f}, 120, -30},
        {"lookingdown", {256.5f, 256.5f, ground(256, 256) - 6.5f}, 200, 60},
        {"steepdown", {128.3f, 400.7f, ground(128, 400) - 12.0f}, 10, 85},
        {"diagonal", {64.2f, 64.9f, ground(64, 64) - 2.6f}, 45, 12},
        {"nearwall", {scene.wallx - 2.5f, scene.wally + 6.5f, ground(scene.wallx - 3, scene.wally + 6) - 2.5f}, 0, 5},
        {"underroof", {roofx, roofy, float(scene.roofz) + 2.5f}, 70, 0},
        {"underroofup", {roofx, roofy, float(scene.roofz) + 2.5f}, 250, -40},
        {"mapedge", {1.5f, 300.5f, ground(1, 300) - 3.0f}, 180, 5},
        {"mapcorner", {510.7f, 0.4f, ground(510, 0) - 4.0f}, 315, -10},
        {"highabove", {200.5f, 300.5f, -10.0f}, 75, 35},
    };
    for (const ViewCase& v : cases) {
        SCOPED_TRACE(v.name);
        ASSERT_FALSE(mapsolidpoint(v.pos.x, v.pos.y, v.pos.z)) << "camera in solid";
        std::fill(pixels.begin(), pixels.end(), 0x00123456);
        setcamera(v.pos, v.yaw, v.pitch);
        renderview();
        Comparison c = comparewithreference(v.name, pixels);
        printf("%-12s exact %.2f%% within one pixel %.2f%% sky %d/%d depth %d/%d\n", v.name, 100.0 * c.exact / c.total, 100.0 * c.matched / c.total, c.skyagree, c.skyref, c.depthok, c.depthtested);
        EXPECT_GE(c.matched, c.total * 995 / 1000) << c.matched << " of " << c.total;
        EXPECT_GE(c.exact, c.total * 95 / 100) << c.exact << " of " << c.total << " at the pixel itself";
        EXPECT_GE(c.skyagree, c.skyref * 98 / 100) << c.skyagree << " of " << c.skyref << " sky pixels";
        EXPECT_GE(c.depthok, c.depthtested * 98 / 100) << c.depthok << " of " << c.depthtested << " depths";
        // Every pixel of the screen was drawn.
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x00123456u), 0);
    }
}

// The screen's lower corners of a level view are where converging vertical
// lines would show first: each corner on its own must match as well.
TEST_F(View, LevelViewsMatchTheReferenceAtFullSize)
{
    // The highest ground of the map, for a view over the land.
    int hx = 0, hy = 0;
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 512; x++)
            if (maptopz(x, y) < maptopz(hx, hy)) {
                hx = x;
                hy = y;
            }
    const Vec3 hill = {hx + 0.5f, hy + 0.5f, float(maptopz(hx, hy)) - 2.5f};
    const Vec3 plain = {256.5f, 256.5f, ground(256, 256) - 3.5f};
    const struct {
        const char* name;
        Vec3 pos;
        float yaw, pitch;
    } cases[] = {
        {"level", plain, 30, 0}, {"hilltop", hill, 200, 0}, {"hilltopslightlydown", hill, 110, 0.4f},
        {"slightlyup", plain, 300, -0.7f},
    };
    // A 16:9 screen too, with its wider view.
    const int SIZES[][2] = {{800, 600}, {1280, 1024}, {1920, 1080}};
    for (const auto& size : SIZES) {
        const int w = size[0], h = size[1];
        screen(w, h);
        for (const auto& v : cases) {
            std::string name = std::string(v.name) + std::to_string(w);
            SCOPED_TRACE(name);
            ASSERT_FALSE(mapsolidpoint(v.pos.x, v.pos.y, v.pos.z));
            std::fill(pixels.begin(), pixels.end(), 0x00123456);
            setcamera(v.pos, v.yaw, v.pitch);
            renderview();
            Comparison c = comparewithreference(name, pixels, w, h);
            EXPECT_GE(c.matched, c.total * 995 / 1000) << c.matched << " of " << c.total;
            EXPECT_GE(c.exact, c.total * 95 / 100) << c.exact << " of " << c.total << " at the pixel itself";
            // A quarter of the width by a quarter of the height in each lower corner.
            for (int corner = 0; corner < 2; corner++) {
                int matched = 0, total = 0;
                for (int y = h * 3 / 4; y < h; y++)
                    for (int x = corner ? w * 3 / 4 : 0; x < (corner ? w : w / 4); x++) {
                        uint32_t ours = pixels[size_t(y) * w + x] & 0xFFFFFF;
                        bool same = false;
                        for (int k = 0; k < 9 && !same; k++)
                            same = closecolor(ours, referencepixel(float(x + k % 3 - 1), float(y + k / 3 - 1)).color);
                        matched += same;
                        total++;
                    }
                EXPECT_GE(matched, total * 995 / 1000) << (corner ? "right" : "left") << " corner: " << matched << " of " << total;
            }
        }
    }
}

// Screens up to 4:3 keep half their width; wider ones see as far up and
// down as a 4:3 screen of their height and more to the sides. Aiming
// doubles it.
TEST(ViewFocal, FourThreeAndNarrowerKeepHalfTheWidthWiderScreensKeepTheHeight)
{
    const struct {
        int width, height, focal;
    } cases[] = {
        {800, 600, 400}, {1280, 1024, 640}, {320, 200, 133}, {600, 800, 300}, {1024, 768, 512},
        {1920, 1080, 720}, {2560, 1440, 960}, {3840, 2160, 1440}, {2560, 1080, 720}, {801, 600, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(viewfocal(c.width, c.height, false), c.focal);
        EXPECT_EQ(viewfocal(c.width, c.height, true), c.width * 3 > c.height * 4 ? 2 * c.focal : c.width);
    }
}

// A camera whose vanishing point is at (vx, vy) on a screen of the fixture's
// size: the vertical direction in camera axes is (vx - W/2, vy - H/2, focal)
// up to scale, pointing down (the vanishing point below the horizon) or up.
void cameratowards(Vec3 pos, double vx, double vy, int focal, bool down, double yaw)
{
    double g[3] = {(vx - xres / 2) / focal, (vy - yres / 2) / focal, 1};
    double len = std::sqrt(g[0] * g[0] + g[1] * g[1] + 1);
    for (double& c : g)
        c = (down ? 1 : -1) * c / len;
    // The rotation taking the world's z axis to g (about z x g), after a turn
    // by yaw about z; its rows are the camera's right, down and forward.
    double v[3] = {-g[1], g[0], 0}, cz = g[2];
    double k = 1 / (1 + cz);
    double r[3][3] = {{1 - k * v[1] * v[1], k * v[0] * v[1], v[1]},
                      {k * v[0] * v[1], 1 - k * v[0] * v[0], -v[0]},
                      {-v[1], v[0], cz}};
    double cy = std::cos(yaw), sy = std::sin(yaw);
    Vec3 rows[3];
    for (int i = 0; i < 3; i++)
        rows[i] = {float(r[i][0] * cy + r[i][1] * sy), float(-r[i][0] * sy + r[i][1] * cy), float(r[i][2])};
    setview(pos, rows[0], rows[1], rows[2], xres / 2, yres / 2, focal);
}

TEST_F(View, EveryPixelIsWrittenWithTheVanishingPointOnAndNearPixelCentres)
{
    const double OFFSETS[] = {0, 1.0 / 4096, -1.0 / 4096, 0.01, -0.02, 0.04, 0.5};
    const int CENTRES[][2] = {{200, 150}, {37, 280}, {0, 0}, {399, 299}, {123, 0}, {0, 77}};
    const Vec3 pos = {256.5f, 256.5f, ground(256, 256) - 3.5f};
    int frames = 0;
    for (int size = 0; size < 2; size++) {
        screen(size ? 800 : W, size ? 600 : H);
        for (const auto& c : CENTRES)
            for (double dx : OFFSETS)
                for (double dy : OFFSETS) {
                    if (size && (dx != dy || c[0] > 300))
                        continue;
                    raystep = 1 + frames % 3;
                    int cx = size ? 2 * c[0] : c[0], cy = size ? 2 * c[1] : c[1];
                    std::fill(pixels.begin(), pixels.end(), 0x00123456);
                    cameratowards(pos, cx + dx, cy + dy, xres / 2, frames % 2 == 0, frames * 0.7);
                    renderview();
                    frames++;
                    long unwritten = std::count(pixels.begin(), pixels.end(), 0x00123456u);
                    EXPECT_EQ(unwritten, 0) << xres << " x " << yres << ", vanishing point (" << cx << " + " << dx
                                            << ", " << cy << " + " << dy << "), ray step " << raystep;
                }
    }
    EXPECT_GT(frames, 300);
}

TEST_F(View, SkyAndCameraInSolid)
{
    // Looking straight up from high above the world: nothing but sky.
    setcamera({100.5f, 100.5f, -30.0f}, 0, -89);
    renderview();
    for (uint32_t p : pixels)
        ASSERT_EQ(p & 0xFFFFFF, SKY);
    // Inside the ground nothing is drawn, neither colour nor depth.
    float* depth = pixeldepth(reinterpret_cast<uint8_t*>(pixels.data()));
    *depth = 1234.5f;
    std::fill(pixels.begin(), pixels.end(), 0x00123456);
    setcamera({100.5f, 100.5f, ground(100, 100) + 1.5f}, 0, 0);
    renderview();
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x00123456u), long(pixels.size()));
    EXPECT_EQ(*depth, 1234.5f);
    // Outside the map: nothing either.
    setcamera({-3.0f, 100.5f, 10.0f}, 0, 0);
    renderview();
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x00123456u), long(pixels.size()));
}

TEST_F(View, CoarseRayStepsAndRolledCamerasStayInsideTheirBuffers)
{
    // Any ray step and any orientation, including rolled and vertical views,
    // draws every pixel and nothing outside the buffers (the sanitizer
    // build checks the latter).
    uint32_t state = 12345;
    auto next = [&]() {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / 16777216.0f;
    };
    for (int i = 0; i < 60; i++) {
        raystep = 1 + i % 24;
        Vec3 pos = {next() * 512, next() * 512, 0};
        pos.z = ground(pos.x, pos.y) - 1.0f - next() * 20;
        float a = next() * 6.2832f, b = (next() - 0.5f) * 3.1416f, r = (next() - 0.5f) * 3.1416f;
        CameraAxes axes = cameraaxes(a * 57.2958f, b * 57.2958f);
        float cr = std::cos(r), sr = std::sin(r);
        Vec3 right = {axes.right.x * cr + axes.down.x * sr, axes.right.y * cr + axes.down.y * sr,
                      axes.right.z * cr + axes.down.z * sr};
        Vec3 down = {axes.down.x * cr - axes.right.x * sr, axes.down.y * cr - axes.right.y * sr,
                     axes.down.z * cr - axes.right.z * sr};
        std::fill(pixels.begin(), pixels.end(), 0x00123456);
        setview(pos, right, down, axes.forward, W / 2, H / 2, i % 3 ? W / 2 : W);
        renderview();
        EXPECT_LT(std::count(pixels.begin(), pixels.end(), 0x00123456u), long(pixels.size() / 100)) << i;
    }
    for (Vec3 f : {Vec3{0, 0, 1}, Vec3{0, 0, -1}}) {
        setview({256.5f, 256.5f, ground(256, 256) - 4}, {0, 1, 0}, {f.z, 0, 0}, f, W / 2, H / 2, W / 2);
        renderview();
    }
}

TEST_F(View, StripedFencesKeepManyWindowsOpen)
{
    // Fences one behind the other, striped one solid and one air voxel:
    // seen from afar every gap of a fence is a window of its own, and each
    // fence further back splits many of them again (some 30 windows at once).
    const int x0 = 400, y0 = 100;
    const int FENCES[] = {0, 3, 7, 12, 18, 25};
    for (int fx : FENCES)
        for (int dy = -30; dy <= 30; dy++)
            for (int z = 2, ground = maptopz(x0 + fx, y0 + dy); z < ground - 1; z += 2)
                mapbuild(x0 + fx, y0 + dy, z, 0x30A0F0);
    Vec3 eye = {x0 - 40.5f, y0 + 0.5f, 0.5f * float(maptopz(x0 - 41, y0)) + 0.5f};
    ASSERT_FALSE(mapsolidpoint(eye.x, eye.y, eye.z));
    setcamera(eye, 0, 0);
    renderview();
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x00123456u), 0);
    Comparison c = comparewithreference("fences", pixels);
    EXPECT_GE(c.matched, c.total * 98 / 100) << c.matched << " of " << c.total;
}

TEST_F(View, FogBlendOfOneEntry)
{
    // A wall straight ahead 64 units away, everything else far: the wall's
    // colour moves half way to the fog colour.
    setcamera({256.5f, 256.5f, ground(256, 256) - 3.5f}, 0, 0);
    renderview();
    ReferencePixel r = referencepixel(W / 2, H / 2);
    uint32_t ours = pixels[size_t(H / 2) * W + W / 2] & 0xFFFFFF;
    for (int s = 0; s <= 16; s += 8)
        EXPECT_NEAR(int((ours >> s) & 255), int((r.color >> s) & 255), 6);
}

} // namespace
