// Models drawn into a world picture: renderview's depths and the model's
// meet, so a model behind a wall is hidden exactly where the wall is nearer.
#include <gtest/gtest.h>

#include <cmath>

#include "kv6build.h"
#include "mapfixture.h"
#include "modelreference.h"
#include "picture.h"
#include "reference.h"
#include "render/kv6.h"
#include "world/edit.h"
#include "world/voxelmap.h"

namespace {

constexpr int W = 320, H = 240, GROUND = 50;

TEST(ModelInWorld, HiddenWhereTheWallIsNearer)
{
    loadflatmap(GROUND);
    // A wall across the view, ending at y = 100: x 110, y 80 .. 99, z 36 .. 49.
    for (int y = 80; y < 100; y++)
        for (int z = 36; z < GROUND; z++)
            mapbuild(110, y, z, 0x30A050);
    renderinit();
    setfacedarkening();
    xres = W;
    yres = H;
    raystep = 1;
    std::vector<uint8_t> rays(raybufferbytes(W, H));
    setraybuffer(rays.data(), rays.size());
    std::vector<uint32_t> pixels(size_t(W) * H);
    voxsetframebuffer(W * 4, pixels.data());
    setview({100.5f, 100.3f, 44.5f}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, W / 2, H / 2, W / 2);
    renderview();
    std::vector<uint32_t> world = pixels;

    // A box behind the wall, straddling its end: the half at y < 100 is behind it.
    VoxelGrid grid = hollowbox(6);
    KV6Model* m = kv6model(grid, 3, 3, 3);
    ModelInstance in{{113.0f, 100.0f, 44.0f}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}, m};
    drawmodel(in, 1, nullptr);
    ModelReference ref = referencemodel(grid, in, 3, 3, 3, 1, nullptr);

    int hidden = 0, shown = 0, wrong = 0;
    std::vector<uint32_t> diff(pixels.size(), 0);
    for (int y = 1; y < H - 1; y++)
        for (int x = 1; x < W - 1; x++) {
            size_t i = size_t(y) * W + x;
            if (ref.colors[i].empty())
                continue;
            ReferencePixel r = referencepixel(float(x), float(y));
            double walldepth = r.sky ? HUGE_VAL : r.depth;
            // Near rectangle edges and where the two depths are close, either
            // may show.
            bool edge = false;
            for (int k = 0; k < 9; k++)
                edge = edge || ref.colors[i + (k / 3 - 1) * W + (k % 3 - 1)].empty();
            if (edge || std::fabs(walldepth - ref.depth[i]) < 0.05 * ref.depth[i])
                continue;
            bool modelnearer = ref.depth[i] < walldepth;
            bool ok;
            if (modelnearer) {
                ok = false;
                for (uint32_t c : ref.colors[i])
                    for (int s = 0; s <= 16 && !ok; s += 8)
                        ok = std::abs(int(pixels[i] >> s & 255) - int(c >> s & 255)) <= 2;
                shown++;
            } else {
                ok = pixels[i] == world[i];
                hidden++;
            }
            wrong += !ok;
            diff[i] = ok ? 0x404040 : 0xFF0000;
        }
    if (wrong) {
        savepicture("modelworld_ours", pixels, W, H);
        savepicture("modelworld_world", world, W, H);
        savepicture("modelworld_mismatch", diff, W, H);
    }
    EXPECT_GT(hidden, 500);
    EXPECT_GT(shown, 500);
    EXPECT_EQ(wrong, 0) << "of " << hidden << " hidden and " << shown << " shown pixels";
    freekv6(m);
}

} // namespace
