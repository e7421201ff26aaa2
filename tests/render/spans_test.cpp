// The span drawers on geometry at and past a fan's limits: whatever ray or
// selector the fan arithmetic produces, a pixel takes an entry of a ray in
// its slot range, and of that ray's own entries the nearer end.
#include <gtest/gtest.h>

#include <vector>

#include "render/render.h"
#include "render/view.h"

namespace {

TEST(Spans, CoordinatesAndSelectorsPastTheLimitsTakeTheNearestRayAndEntry)
{
    renderinit();
    xres = 64;
    yres = 4;
    std::vector<uint32_t> pixels(64 * 4, 0x00123456);
    voxsetframebuffer(64 * 4, pixels.data());
    // Three rays of 41, 20 and 38 entries; the colour tells the ray and
    // which end (+1 first, +2 last). The last entry of ray 2 is white at a
    // distance far past the end of the fog ramp: the fog colour exactly.
    constexpr uint32_t RAY_COLOR[3] = {0x0000A0, 0x00B000, 0xC00000};
    const int FIRST[3] = {0, 41, 61}, COUNT[3] = {40, 19, 37};
    std::vector<uint8_t> rays(8 * 100 + 3);
    setraybuffer(rays.data() + 3, rays.size() - 3);
    for (int j = 0; j < 3; j++)
        for (int k = 0; k <= COUNT[j]; k++)
            raybuffer[FIRST[j] + k] = {RAY_COLOR[j] + (k == 0 ? 1u : (k == COUNT[j] ? 2u : 0u)), 0};
    raybuffer[FIRST[2] + COUNT[2]] = {0xFFFFFF, 0xFFFF0000u};
    static Fan fan;
    fan.nrays = 2;
    fan.slots[0] = {FIRST[0], 10, int16_t(COUNT[0])};
    fan.slots[1] = {FIRST[1], -30000, int16_t(COUNT[1])};
    fan.slots[2] = {FIRST[2], 30000, int16_t(COUNT[2])};
    view.ax = 1;
    view.ay = 0;
    view.bx = view.by = view.cx0 = view.cy0 = 0;
    const SlotRange all = {0, 2};
    // Row 0: past the last ray, a selector past its end: ray 2's last entry.
    // Row 1: before the first ray, a selector before its first entry.
    drawacrossrays(fan, all, 0, 0, 64, 100 * 65536, 65536, 5, 8);
    drawacrossrays(fan, all, 0, 1, 64, -100 * 65536, 65536, -2000000000, -8);
    // Row 2: the columns' coordinates sweep from before the first ray to
    // past the last (a large step per row, wrapping). Row 3: a range of one
    // slot, from pixel 5 on.
    for (int x = 0; x < 64; x++) {
        fan.ducol[x] = 0x7000000;
        fan.ucol[x] = int32_t(uint32_t((x - 8) * 0x2000) - 2u * 0x7000000u);
    }
    drawalongrays(fan, all, 0, 2, 64, 1999999990, 1);
    drawalongrays(fan, {1, 1}, 5, 3, 64, -5, -1000);
    for (int x = 0; x < 64; x++) {
        SCOPED_TRACE(x);
        EXPECT_EQ(pixels[x] & 0xFFFFFF, FOG_COLOR);
        EXPECT_EQ(pixels[64 + x] & 0xFFFFFF, RAY_COLOR[0] + 1);
        int slot = int32_t(uint32_t(fan.ucol[x]) + 2u * uint32_t(fan.ducol[x]) + 0x8000u) >> 16;
        slot = slot < 0 ? 0 : (slot > 2 ? 2 : slot);
        if (slot < 2)
            EXPECT_EQ(pixels[128 + x] & 0xFFFFFF, RAY_COLOR[slot] + 2);
        else
            EXPECT_EQ(pixels[128 + x] & 0xFFFFFF, FOG_COLOR);
        EXPECT_EQ(pixels[192 + x] & 0xFFFFFF, x < 5 ? 0x123456u : RAY_COLOR[1] + 1);
    }
}

} // namespace
