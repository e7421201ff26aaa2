// Fuzz entry point: any bytes go through the KV6 parser; a model it accepts
// is drawn from several cameras and placements, culled and hit-tested, which
// must stay inside the model's arrays and the frame.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "render/kv6.h"

namespace {

constexpr int W = 64, H = 48;
uint32_t pixels[W * H];

void prepare()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    renderinit();
    xres = W;
    yres = H;
    voxsetframebuffer(W * 4, pixels);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    prepare();
    // An exactly sized copy, so that a read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    char problem[200];
    KV6Model* m = parsekv6(bytes.data(), bytes.size(), problem, sizeof problem);
    if (!m)
        return 0;
    if (m->voxelcount < 0 || m->xsize < 0 || m->ysize < 0 || m->zsize < 0)
        abort();
    for (uint32_t& p : pixels) {
        p = 0;
        *pixeldepth(reinterpret_cast<uint8_t*>(&p)) = 1e30f;
    }
    // Cameras outside, inside and beside the model's box, at a few scales
    // and turns; the seed bytes vary the placement.
    float cx = m->xsize * 0.5f, cy = m->ysize * 0.5f, cz = m->zsize * 0.5f;
    const float places[][3] = {{-20, 0, 0}, {0, 0, 0}, {-1, cy, 0}, {-0.5f, -0.5f, -cz}, {-3, 0.3f, cz}};
    const float scales[] = {1, 0.1f, 3};
    for (int i = 0; i < 5; i++) {
        float s = scales[i % 3];
        float turn = float(bytes[i % size]) / 40.0f;
        ModelInstance in{{places[i][0], places[i][1], places[i][2]},
                         {s * std::cos(turn), s * std::sin(turn), 0},
                         {-s * std::sin(turn), s * std::cos(turn), 0},
                         {0, 0, s},
                         m};
        m->xpivot = cx;
        m->ypivot = cy;
        m->zpivot = cz;
        setview({-cx * s - 4, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, W / 2, H / 2, W / 2);
        drawmodel(in, i & 1, nullptr);
        modelvisible(in);
        const float dir[3] = {1, 0.1f, 0.05f}, origin[3] = {-50, 0, 0};
        float out[3];
        modelboxhit(dir, in, out, origin);
    }
    freekv6(m);
    return 0;
}
