// Presenting a frame (dummy driver, and a private X server when Xvfb is
// installed) and starting a positional sound from its file.
#include "platform/sound.h"
#include "platform/window.h"
#include "wavfile.h"
#include "xserver.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Measures how long a finished frame takes to present and how long a positional sound takes to
// start. For the frames, presentloop has drawframe fill the locked frame while the timer is
// paused, then times presentframe alone; the callers differ in the video driver and screen they
// open first. The sound benchmark writes its own small WAV file, plays it from a slowly moving
// place and removes it at the end.
void drawframe(int width, int height, uint32_t seed)
{
    uint8_t* pixels;
    int pitch;
    if (lockframe(&pixels, &pitch) != 1)
        return;
    for (int y = 0; y < height; y++) {
        // The pitch counts bytes and may be larger than width * 4, so the row is found on the byte
        // pointer before the cast.
        uint32_t* row = reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(pitch));
        for (int x = 0; x < width; x++)
            row[x] = uint32_t(x * 3 + y * 5) ^ seed;
    }
}

void presentloop(benchmark::State& state, int width, int height)
{
    uint32_t seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new seed on each pass changes every pixel, so no two consecutive frames are alike.
        drawframe(width, height, seed++);
        state.ResumeTiming();
        presentframe();
    }
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
}

// Arguments: frame width, height, screen width, height.
void BM_PresentDummy(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    windowed = 1;
    int width = int(state.range(0)), height = int(state.range(1));
    if (initvideo(width, height) != 1) {
        state.SkipWithError("no dummy video");
        return;
    }
    presentloop(state, width, height);
    shutdownvideo();
}
// A frame drawn in place costs next to nothing to show, so the count is
// fixed: the untimed drawing of each frame would otherwise run for ever.
BENCHMARK(BM_PresentDummy)
    ->Args({800, 600})
    ->Args({1280, 1024})
    ->Args({2560, 1440})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

void BM_PresentXvfb(benchmark::State& state)
{
    int width = int(state.range(0)), height = int(state.range(1));
    XServer x;
    std::string problem;
    if (!x.start(int(state.range(2)), int(state.range(3)), &problem)) {
        state.SkipWithError(problem.c_str());
        return;
    }
    windowed = 0;
    if (initvideo(width, height) != 1) {
        state.SkipWithError("no video on Xvfb");
        return;
    }
    presentloop(state, width, height);
    shutdownvideo();
}
BENCHMARK(BM_PresentXvfb)
    ->Args({800, 600, 800, 600})
    ->Args({1280, 1024, 1280, 1024})
    ->Args({2560, 1440, 2560, 1440}) // the goal: within 2 ms
    ->Args({3840, 2160, 3840, 2160})
    ->Args({800, 600, 1280, 1024})  // desktop full screen, scaled
    ->Unit(benchmark::kMillisecond);

void BM_PlaySound3d(benchmark::State& state)
{
    // The process id keeps runs at the same time out of each other's folder.
    std::string folder =
        (std::filesystem::temp_directory_path() / ("brickfray-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    // A short footstep-sized sound: 0.1 s of 16-bit mono at 22050 Hz.
    std::vector<int16_t> tone(2205);
    // A square wave with a period of 50 samples: 22050 / 50 = 441 Hz.
    for (size_t i = 0; i < tone.size(); i++)
        tone[i] = int16_t(i % 50 < 25 ? 8000 : -8000);
    std::vector<uint8_t> bytes = pcmwav(1, 22050, 16, pcm16samples(tone));
    std::string path = folder + "/step.wav";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is played.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    setenv("ALSOFT_DRIVERS", "null", 1);
    initsound();
    if (!soundactive()) {
        state.SkipWithError("no OpenAL device");
        std::filesystem::remove_all(folder);
        return;
    }
    const float listener[3] = {256, 256, 30}, down[3] = {0, 0, 1}, forward[3] = {0, -1, 0};
    setlistener(listener, down, forward);
    float at[3] = {260, 250, 31};
    for (auto _ : state) {
        playsound3d(path.c_str(), -300, at);
        // Shifts the source a little on each pass: after 100 passes x has gone from 260 to about
        // 261.
        at[0] += 0.01f;
    }
    shutdownsound();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PlaySound3d)->Unit(benchmark::kMicrosecond);

}  // namespace
