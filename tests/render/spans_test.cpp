// The span drawers on ray entries that no scan wrote: whatever the buffer
// holds and whatever ray or selector the fan arithmetic produces, they read
// inside the ray buffer and the fog table.
#include <gtest/gtest.h>

#include <vector>

#include "render/render.h"
#include "render/view.h"

namespace {

TEST(Spans, UnwrittenEntriesAndWildSelectorsStayInsideTheTables)
{
    renderinit();
    xres = 64;
    yres = 4;
    std::vector<uint32_t> pixels(64 * 4, 0x00123456);
    voxsetframebuffer(64 * 4, pixels.data());
    // A small buffer full of bytes no scan writes: distance 0xFFFFFFFF is far
    // past the end of the fog table.
    std::vector<uint8_t> rays(8 * 100 + 3, 0xFF);
    setraybuffer(rays.data() + 3, rays.size() - 3);
    static Fan fan;
    fan.nrays = 2;
    fan.raytable[0] = 10;
    fan.raytable[1] = -1000000;
    view.ax = 1;
    view.ay = 0;
    view.bx = view.by = view.cx0 = view.cy0 = 0;
    // Fan coordinates past the last ray and below 0, selectors far outside.
    drawacrossrays(fan, 0, 0, 64, int32_t(0x7FFF0000), 0x10000, 5, 8);
    drawacrossrays(fan, 0, 1, 64, -65536 * 3, 0x10000, -2000000000, -8);
    for (int x = 0; x < 64; x++) {
        fan.ucol[x] = x * 0x30000 - 0x100000;
        fan.ducol[x] = 0x7000000;
    }
    drawalongrays(fan, 0, 2, 64, 1999999990, 1);
    drawalongrays(fan, 5, 3, 64, -5, -1000);
    // Full fog over white lands exactly on the fog colour.
    for (int i = 0; i < 64 * 4; i++)
        EXPECT_EQ(pixels[i] & 0xFFFFFF, (i < 64 * 3 || i >= 64 * 3 + 5) ? FOG_COLOR : 0x123456u) << i;
}

} // namespace
