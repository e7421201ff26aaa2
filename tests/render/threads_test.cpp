// renderview on several threads against the same frame on one: colour and
// depth bit for bit, over cameras of every pitch, roll, ray step and focal
// length at three screen sizes (one of them 16:9) and two ray buffer sizes,
// near the map's edges too. The ThreadSanitizer build runs these tests as well.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "render/render.h"
#include "render/workers.h"
#include "tools/maprender/camera.h"
#include "world/mapfile.h"
#include "world/mapgen.h"
#include "world/voxelmap.h"

namespace {

#if defined(__SANITIZE_THREAD__)
constexpr int CAMERAS_PER_SIZE = 16; // the sanitizer is many times slower
#else
constexpr int CAMERAS_PER_SIZE = 160;
#endif

constexpr uint32_t MARKER = 0x00123456;
constexpr uint32_t DEPTH_MARKER = 0x7FC01234; // a NaN no drawing produces

struct Camera {
    Vec3 pos, right, down, forward;
    int focal;
    int raystep;
};

struct Picture {
    std::vector<uint32_t> color, depth;
};

struct RenderThreads : testing::Test {
    static void SetUpTestSuite()
    {
        mapgenerate(20261218);
        mapload();
    }
    void SetUp() override
    {
        renderinit();
        setfacedarkening();
    }
    void TearDown() override { setrenderthreads(1); }

    std::vector<uint8_t> rays;
    std::vector<uint32_t> pixels;

    void screen(int width, int height, size_t raybytes)
    {
        xres = width;
        yres = height;
        rays.assign(raybytes, 0);
        setraybuffer(rays.data(), rays.size());
        pixels.assign(size_t(width) * height, MARKER);
        voxsetframebuffer(width * 4, pixels.data());
    }

    // One frame from a known start: marked colour and depth, and the same
    // ray buffer contents (entries a scan leaves unwritten show them).
    Picture draw(const Camera& c, int threads)
    {
        setrenderthreads(threads);
        raystep = c.raystep;
        std::fill(pixels.begin(), pixels.end(), MARKER);
        for (uint32_t& p : pixels)
            memcpy(pixeldepth(reinterpret_cast<uint8_t*>(&p)), &DEPTH_MARKER, 4);
        std::fill(rays.begin(), rays.end(), uint8_t(0xA5));
        setview(c.pos, c.right, c.down, c.forward, xres / 2, yres / 2, c.focal);
        renderview();
        Picture p;
        p.color = pixels;
        p.depth.resize(pixels.size());
        for (size_t i = 0; i < pixels.size(); i++)
            memcpy(&p.depth[i], pixeldepth(reinterpret_cast<uint8_t*>(&pixels[i])), 4);
        return p;
    }
};

// Cameras in air all over the map, a quarter of them beside its edges, with
// level, near-level, vertical and random pitches, rolled or not.
std::vector<Camera> cameras(int count, uint32_t seed)
{
    uint32_t state = seed;
    auto next = [&]() {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / 16777216.0f;
    };
    const float PITCHES[] = {0, 0.3f, -0.6f, 1.0f, 90, -90, 60, -45};
    std::vector<Camera> out;
    for (int i = 0; i < count; i++) {
        Vec3 pos = {next() * 512, next() * 512, 0};
        if (i % 4 == 0)
            (i % 8 ? pos.x : pos.y) = i % 3 ? 0.2f + next() : 511.8f - next();
        pos.z = float(maptopz(int(pos.x), int(pos.y))) - 0.5f - next() * 24;
        float pitch = i % 3 == 0 ? PITCHES[(i / 3) % 8] : (next() - 0.5f) * 180;
        CameraAxes a = cameraaxes(next() * 360, pitch);
        Camera c{pos, a.right, a.down, a.forward, 0, 1 + (i * 7) % 24};
        if (i % 5 < 2) {
            float r = (next() - 0.5f) * 6.2832f, cr = std::cos(r), sr = std::sin(r);
            c.right = {a.right.x * cr + a.down.x * sr, a.right.y * cr + a.down.y * sr, a.right.z * cr + a.down.z * sr};
            c.down = {a.down.x * cr - a.right.x * sr, a.down.y * cr - a.right.y * sr, a.down.z * cr - a.right.z * sr};
        }
        if (i % 6 < 3)
            c.raystep = 1;
        out.push_back(c);
    }
    return out;
}

TEST_F(RenderThreads, EveryThreadCountDrawsTheSingleThreadedPicture)
{
    // The client's buffer holds the rays of any one region; a third of it
    // leaves rays without room and makes the threads cut the regions into
    // more wedges, to fit their smaller parts of it.
    // The wide screen costs more a frame: it gets fewer cameras.
    struct Screen {
        int width, height;
        bool smallbuffer;
        int cameras;
    };
    const Screen SCREENS[] = {{800, 600, false, CAMERAS_PER_SIZE},
                              {1280, 1024, false, CAMERAS_PER_SIZE},
                              {1280, 1024, true, CAMERAS_PER_SIZE},
                              {1920, 1080, false, CAMERAS_PER_SIZE / 4}};
    const int THREADS[] = {2, 4, 3, 8};
    int compared = 0;
    for (const Screen& size : SCREENS) {
        screen(size.width, size.height,
               size.smallbuffer ? rayregionentries(size.width, size.height) / 3 * sizeof(RayEntry)
                                : raybufferbytes(size.width, size.height));
        std::vector<Camera> list = cameras(size.cameras, uint32_t(size.width) + size.smallbuffer);
        for (size_t i = 0; i < list.size(); i++) {
            Camera c = list[i];
            c.focal = viewfocal(xres, yres, i % 4 == 3);
            if (mapsolidpoint(c.pos.x, c.pos.y, c.pos.z))
                continue;
            SCOPED_TRACE(std::to_string(xres) + " x " + std::to_string(yres) + " camera " + std::to_string(i));
            Picture one = draw(c, 1);
            Picture many = draw(c, THREADS[i % 4]);
            ASSERT_EQ(renderthreads(), THREADS[i % 4]);
            size_t colors = 0, depths = 0;
            for (size_t p = 0; p < one.color.size(); p++) {
                colors += (one.color[p] & 0xFFFFFF) != (many.color[p] & 0xFFFFFF);
                depths += one.depth[p] != many.depth[p];
            }
            ASSERT_EQ(colors, 0u) << "pixels of another colour";
            ASSERT_EQ(depths, 0u) << "pixels of another depth";
            // The frame is complete when renderview returns.
            ASSERT_LT(std::count(many.color.begin(), many.color.end(), MARKER), long(many.color.size() / 100));
            compared++;
        }
    }
    EXPECT_GT(compared, 3 * CAMERAS_PER_SIZE / 2); // most cameras are in air
}

TEST(RenderWorkers, EveryChunkRunsOnceAndTheCountIsASetting)
{
    for (int n : {3, 1, 4, 16, 2}) {
        setrenderthreads(n);
        EXPECT_EQ(renderthreads(), n);
        // Jobs of many sizes back to back, as a frame hands them out, and
        // one of more chunks than a share counts.
        for (int chunks : {1, 2, 7, 64, 1000, 70000}) {
            std::vector<std::atomic<int>> runs(static_cast<size_t>(chunks));
            parallelchunks(chunks, [&](int chunk) { runs[size_t(chunk)].fetch_add(1, std::memory_order_relaxed); });
            for (int k = 0; k < chunks; k++)
                ASSERT_EQ(runs[size_t(k)].load(), 1) << n << " threads, chunk " << k << " of " << chunks;
        }
    }
    setrenderthreads(0);
    EXPECT_EQ(renderthreads(), 1);
    setrenderthreads(MAX_RENDER_THREADS + 5);
    EXPECT_EQ(renderthreads(), MAX_RENDER_THREADS);
    setrenderthreads(1);
    EXPECT_EQ(renderthreads(), 1);
    EXPECT_GE(defaultrenderthreads(), 1);
    EXPECT_LE(defaultrenderthreads(), 4);
}

} // namespace
