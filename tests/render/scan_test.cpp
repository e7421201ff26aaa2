// The ray caster's buffer discipline: a scan writes every entry of its ray
// (each written entry carries a distance with zero low bits) and nothing on
// either side of it, whatever the ray's length, including the short rays
// that end inside one group of the fills.
#include <gtest/gtest.h>

#include <vector>

#include "render/scan.h"
#include "tools/maprender/camera.h"
#include "world/edit.h"
#include "world/mapfile.h"
#include "world/mapgen.h"
#include "world/voxelmap.h"

namespace {

constexpr int GUARD = 16;
constexpr RayEntry UNWRITTEN = {0xDEADBEEF, 0xFFFFFFFF};

bool unwritten(const RayEntry& e)
{
    return e.color == UNWRITTEN.color && e.distance == UNWRITTEN.distance;
}

// A generated world with a striped fence and a roof to look through and
// under, so that windows split and ceilings fill too.
void buildworld()
{
    mapgenerate(4242);
    mapload();
    editreset();
    for (int dy = -20; dy <= 20; dy++)
        for (int z = 2, top = maptopz(300, 300 + dy); z < top - 1; z += 2)
            mapbuild(300, 300 + dy, z, 0x30A0F0);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++)
            mapbuild(280 + x, 280 + y, maptopz(280, 280) - 6, 0x8040C0);
}

TEST(Scan, WritesEveryEntryOfItsRayAndNothingBeyond)
{
    buildworld();
    xres = 640;
    yres = 480;
    struct Camera {
        Vec3 pos;
        float yaw, pitch;
    };
    const float underroof = float(maptopz(280, 280) - 6) + 2.5f;
    const Camera cameras[] = {
        {{256.5f, 256.5f, float(maptopz(256, 256)) - 3.5f}, 30, 0},
        {{256.5f, 256.5f, float(maptopz(256, 256)) - 3.5f}, 200, 60},
        {{256.5f, 256.5f, float(maptopz(256, 256)) - 1.5f}, 120, -30},
        {{260.5f, 300.5f, float(maptopz(260, 300)) - 2.5f}, 0, 5},
        {{284.5f, 284.5f, underroof}, 70, -40},
    };
    uint32_t state = 7;
    auto next = [&](int range) {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % uint32_t(range));
    };
    std::vector<RayEntry> buffer;
    for (const Camera& camera : cameras) {
        setcamera(camera.pos, camera.yaw, camera.pitch);
        ASSERT_TRUE(scanprepare());
        for (int ray = 0; ray < 400; ray++) {
            // Every length up to two groups past the first, then any length.
            int n = ray < 24 ? ray : next(1200);
            float x0 = float(next(640)), y0 = float(next(480));
            float x1 = float(next(640)), y1 = ray % 2 ? 0.0f : 479.0f;
            buffer.assign(size_t(n) + 1 + 2 * GUARD, UNWRITTEN);
            RayEntry* entries = buffer.data() + GUARD;
            scanray(n, x0, y0, x1, y1, entries);
            for (int k = -GUARD; k < 0; k++)
                ASSERT_TRUE(unwritten(entries[k])) << "before ray of " << n << " at " << k;
            for (int k = n + 1; k <= n + GUARD; k++)
                ASSERT_TRUE(unwritten(entries[k])) << "after ray of " << n << " at " << k;
            for (int k = 0; k <= n; k++)
                ASSERT_EQ(entries[k].distance & 0xFFFF, 0u) << "entry " << k << " of " << n << " unwritten";
        }
    }
}

} // namespace
