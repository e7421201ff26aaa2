// drawmodel for players made of their five parts and a held gun, placed as
// the client places them, at 1280 x 1024: one player at a few distances and
// 31 players spread over the view; and 128 particles as point squares.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "kv6build.h"
#include "render/kv6.h"

namespace {

constexpr int W = 1280, H = 1024;

struct Scene {
    std::vector<uint32_t> pixels;
    KV6Model *head, *torso, *arms, *leg, *gun;
};

// Solid boxes of the player part sizes; only their surface voxels are stored.
Scene& scene()
{
    static Scene s;
    if (s.head)
        return s;
    renderinit();
    xres = W;
    yres = H;
    s.pixels.assign(size_t(W) * H, 0);
    voxsetframebuffer(W * 4, s.pixels.data());
    s.head = kv6model(solidbox(6, 6, 6), 3, 3, 6);
    s.torso = kv6model(solidbox(8, 4, 9), 4, 2, 0);
    s.arms = kv6model(solidbox(12, 10, 6), 6, 1, 1);
    s.leg = kv6model(solidbox(3, 5, 12), 1.5f, 2.5f, 0);
    s.gun = kv6model(solidbox(3, 16, 5), 1.5f, -4, 1);
    setview({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, W / 2, H / 2, W / 2);
    return s;
}

void cleardepth(Scene& s)
{
    for (uint32_t& p : s.pixels)
        *pixeldepth(reinterpret_cast<uint8_t*>(&p)) = 1e30f;
}

// One player with its eye at e facing yaw (radians), as the client places
// the parts: scale 0.1, head and arms turned with the view, torso and legs
// upright.
void drawplayer(const Scene& s, Vec3 e, float yaw)
{
    float c = std::cos(yaw), n = std::sin(yaw);
    Vec3 right = {-n, c, 0}, forward = {c, n, 0}, down = {0, 0, 1};
    Vec3 side = {0.1f * n, -0.1f * c, 0};
    Vec3 fwd = {0.1f * forward.x, 0.1f * forward.y, 0}, up = {0, 0, 0.1f}, dn = {0.1f * down.x, 0.1f * down.y, 0.1f * down.z};
    ModelInstance head{{e.x, e.y, e.z + 0.3f}, side, fwd, dn, s.head};
    ModelInstance torso{{e.x, e.y, e.z + 0.3f}, side, fwd, up, s.torso};
    ModelInstance arms{{e.x, e.y, e.z + 0.5f}, side, fwd, dn, s.arms};
    ModelInstance leg1{{e.x - 0.25f * right.x, e.y - 0.25f * right.y, e.z + 1.1f}, side, fwd, up, s.leg};
    ModelInstance leg2{{e.x + 0.25f * right.x, e.y + 0.25f * right.y, e.z + 1.1f}, side, fwd, up, s.leg};
    ModelInstance gun{arms.pos, {0.65f * side.x, 0.65f * side.y, 0}, {0.65f * fwd.x, 0.65f * fwd.y, 0},
                      {0.65f * dn.x, 0.65f * dn.y, 0.65f * dn.z}, s.gun};
    for (const ModelInstance* part : {&head, &torso, &arms, &leg1, &leg2, &gun})
        drawmodel(*part, 1, nullptr);
}

void BM_drawplayer(benchmark::State& state)
{
    Scene& s = scene();
    float distance = float(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        cleardepth(s);
        state.ResumeTiming();
        drawplayer(s, {distance, 0.3f, -0.6f}, 2.6f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_drawplayer)->ArgName("distance")->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_drawplayers31(benchmark::State& state)
{
    Scene& s = scene();
    // Spread over the view from 3 to 63 voxels away, across its width.
    Vec3 eyes[31];
    for (int i = 0; i < 31; i++) {
        float d = 3.0f + 2.0f * float(i);
        float across = (float((i * 7) % 31) / 15.0f - 1.0f) * 0.8f;
        eyes[i] = {d, across * d, -0.6f + 0.2f * float(i % 3)};
    }
    for (auto _ : state) {
        state.PauseTiming();
        cleardepth(s);
        state.ResumeTiming();
        for (int i = 0; i < 31; i++)
            drawplayer(s, eyes[i], 0.7f * float(i));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_drawplayers31)->Unit(benchmark::kMicrosecond);

void BM_pointsquares128(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        state.PauseTiming();
        cleardepth(s);
        state.ResumeTiming();
        for (int i = 0; i < 128; i++)
            drawpointsquare(2.0f + float(i % 16), float(i % 7) - 3.0f, float(i % 5) - 2.0f, 0.2f, 0x806040);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_pointsquares128)->Unit(benchmark::kMicrosecond);

} // namespace
