// renderview on a generated world beside a plain fill of the same colour and
// depth buffers (the memory-bound floor), and the PNG decoder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <zlib.h>

#include "render/png.h"
#include "render/render.h"
#include "tools/maprender/camera.h"
#include "world/mapfile.h"
#include "world/mapgen.h"
#include "world/voxelmap.h"

namespace {

// The renderer is given raw pointers into these vectors, so they must stay alive and must not be
// resized while it draws.
struct Frame {
    std::vector<uint8_t> rays;
    std::vector<uint32_t> pixels;
};

// Builds the world on the first call but resets the buffers on each one. All callers share one
// static frame, so a new call wipes the previous picture and may move its storage.
Frame& preparedframe(int width, int height)
{
    static bool world = false;
    if (!world) {
        mapgenerate(20261218);
        mapload();
        renderinit();
        setfacedarkening();
        world = true;
    }
    static Frame frame;
    xres = width;
    yres = height;
    raystep = 1;
    frame.rays.assign(raybufferbytes(width, height), 0);
    // The pointer must be taken after assign, which can reallocate.
    setraybuffer(frame.rays.data(), frame.rays.size());
    frame.pixels.assign(size_t(width) * height, 0);
    // The row pitch is in bytes: 3200 for a width of 800.
    voxsetframebuffer(width * 4, frame.pixels.data());
    return frame;
}

void BM_renderview(benchmark::State& state)
{
    int width = int(state.range(0)), height = int(state.range(1));
    float pitch = float(state.range(2));
    preparedframe(width, height);
    setrenderthreads(int(state.range(3)));
    // Needs the world that preparedframe loads. Height grows towards smaller z, so a column top at
    // 40 puts the camera at 36.5, above the ground.
    setcamera({256.5f, 256.5f, float(maptopz(256, 256)) - 3.5f}, 30, pitch);
    for (auto _ : state) {
        renderview();
        benchmark::ClobberMemory();
    }
    // The thread count is global state; resetting it lets the later benchmarks that render a
    // sample picture do so on one thread.
    setrenderthreads(1);
}
// The goal: with 4 threads at most 0.35 times the time of one, and 3 ms at
// 1280 x 1024 on a quiet machine.
BENCHMARK(BM_renderview)
    ->ArgNames({"w", "h", "pitch", "threads"})
    ->Args({800, 600, 0, 1})
    ->Args({800, 600, 0, 2})
    ->Args({800, 600, 0, 4})
    ->Args({800, 600, 60, 1})
    ->Args({800, 600, 60, 2})
    ->Args({800, 600, 60, 4})
    ->Args({1280, 1024, 0, 1})
    ->Args({1280, 1024, 0, 2})
    ->Args({1280, 1024, 0, 4})
    ->Args({1280, 1024, 60, 1})
    ->Args({1280, 1024, 60, 2})
    ->Args({1280, 1024, 60, 4})
    ->Args({1920, 1080, 0, 4})
    ->Args({2560, 1440, 0, 4})
    ->Args({3840, 2160, 0, 8})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// Writes every colour word and every depth float once: what any renderer of
// this screen must at least pay.
void BM_fillfloor(benchmark::State& state)
{
    int width = int(state.range(0)), height = int(state.range(1));
    Frame& frame = preparedframe(width, height);
    uint32_t colour = 1;
    for (auto _ : state) {
        for (int y = 0; y < height; y++) {
            // Rows are found through the renderer's own offset table, so the fill touches the same
            // colour and depth memory that renderview uses.
            uint8_t* row = frametarget.pixels + frametarget.rowoffset[y];
            uint32_t* c = reinterpret_cast<uint32_t*>(row);
            float* d = pixeldepth(row);
            for (int x = 0; x < width; x++) {
                c[x] = colour;
                d[x] = float(x);
            }
        }
        colour++;
        benchmark::DoNotOptimize(frame.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_fillfloor)
    ->ArgNames({"w", "h"})
    ->Args({800, 600})
    ->Args({1280, 1024})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// An 800 x 600 RGBA picture: a rendered view of the world with a fading
// alpha band, every row Paeth-filtered as image tools usually write them.
std::vector<uint8_t> samplerows(int w, int h)
{
    Frame& frame = preparedframe(w, h);
    setcamera({256.5f, 256.5f, float(maptopz(256, 256)) - 3.5f}, 30, 20);
    renderview();
    std::vector<uint8_t> rgba;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t p = frame.pixels[size_t(y) * w + x];
            // Pixels hold red in bits 16 to 23, then green and blue. Alpha is 255 in the top half,
            // then falls: at h = 600, row 450 gets 255 - 127 = 128 and row 599 gets 1.
            rgba.insert(rgba.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(y < h / 2 ? 255 : 255 - (y - h / 2) * 255 / (h / 2))});
        }
    std::vector<uint8_t> raw;
    const size_t stride = size_t(w) * 4;
    for (int y = 0; y < h; y++) {
        // Each row starts with its filter type, 4 for Paeth, so an 800-pixel row takes 3201 bytes.
        raw.push_back(4);
        const uint8_t* cur = &rgba[y * stride];
        for (size_t i = 0; i < stride; i++) {
            // The neighbours are the same channel to the left, above and above left, four bytes to
            // a pixel; those outside the picture count as 0.
            int a = i >= 4 ? cur[i - 4] : 0, b = y ? cur[i - stride] : 0, c = (y && i >= 4) ? cur[i - stride - 4] : 0;
            int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            // Picks the neighbour closest to a + b - c, with ties going to a, then b. For a = 100,
            // b = 110, c = 105 the estimate is 105, so c is chosen.
            int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            // The difference wraps modulo 256: 5 - 10 is stored as 251, and adding the predictor
            // back gives 5.
            raw.push_back(uint8_t(cur[i] - predictor));
        }
    }
    return raw;
}

std::vector<uint8_t> compressed(const std::vector<uint8_t>& raw)
{
    // The buffer starts at zlib's worst case; compress2 replaces size with the length written, and
    // the resize trims to it.
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> z(size);
    compress2(z.data(), &size, raw.data(), uLong(raw.size()), 6);
    z.resize(size);
    return z;
}

std::vector<uint8_t> samplepng(int w, int h)
{
    std::vector<uint8_t> z = compressed(samplerows(w, h));
    // Writes the high byte first, as PNG stores its integers.
    auto put32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(uint8_t(v >> s));
    };
    std::vector<uint8_t> file = {137, 80, 78, 71, 13, 10, 26, 10};
    // The header's data is 13 bytes: four each for width and height, then the first five of the
    // nine bytes below (8 bits a channel, RGBA, standard compression and filtering, no
    // interlacing). The last four fill the checksum field.
    put32(file, 13);
    file.insert(file.end(), {'I', 'H', 'D', 'R'});
    put32(file, uint32_t(w));
    put32(file, uint32_t(h));
    file.insert(file.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    // Image data in 8 KB chunks, as encoders commonly split it.
    for (size_t at = 0; at < z.size(); at += 8192) {
        // The last chunk takes what remains: 20,000 bytes split into 8192, 8192 and 3616.
        size_t n = std::min(z.size() - at, size_t(8192));
        put32(file, uint32_t(n));
        file.insert(file.end(), {'I', 'D', 'A', 'T'});
        file.insert(file.end(), z.begin() + at, z.begin() + at + n);
        put32(file, 0);
    }
    return file;
}

// zlib alone on the same image data: the floor under the decoder.
void BM_inflateonly(benchmark::State& state)
{
    std::vector<uint8_t> raw = samplerows(800, 600);
    std::vector<uint8_t> z = compressed(raw);
    std::vector<uint8_t> out(raw.size());
    for (auto _ : state) {
        // Reset each time because uncompress reads it as the room available and overwrites it with
        // the size produced.
        uLongf n = uLongf(out.size());
        int result = uncompress(out.data(), &n, z.data(), uLong(z.size()));
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_inflateonly)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// Decodes the same picture that BM_inflateonly inflates, so the gap between the two times is what
// the decoder adds to zlib. Building the file stays outside the timed loop.
void BM_pngdecode(benchmark::State& state)
{
    const int w = 800, h = 600;
    std::vector<uint8_t> file = samplepng(w, h);
    std::vector<uint32_t> out(size_t(w) * h);
    for (auto _ : state) {
        int result = pngdecode(file.data(), file.size(), out.data(), w * 4, w, h);
        benchmark::DoNotOptimize(result);
    }
    state.counters["file_kb"] = double(file.size()) / 1024;
}
BENCHMARK(BM_pngdecode)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

} // namespace
