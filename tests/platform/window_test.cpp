// The window and its frame on the dummy video driver: lock, draw, present and
// read back; the close paths; fatal errors; the processor feature word.
#include "platform/fatal.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "platform/windowsdl.h"
#include "wavedevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// The low 16 bits of x * 7 + y * 13 go to red and green, x ^ y to blue, and the top byte stays
// zero. Pixel (3, 5) gives 21 + 65 = 0x56 and 3 ^ 5 = 6, so 0x005606. A shifted row or column
// therefore shows as wrong colours.
uint32_t pattern(int x, int y)
{
    return (uint32_t(x * 7 + y * 13) << 8 & 0xFFFF00) | (uint32_t(x ^ y) & 0xFF);
}

class DummyVideo : public ::testing::Test {
protected:
    // Set again before each test of the fixture, since NoDisplay removes the variable from the
    // same process.
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        windowed = 1;
    }
    // Also runs when an ASSERT leaves a test early, so no window is carried into the next one;
    // after a test that shut video down itself it is a second call.
    void TearDown() override { shutdownvideo(); }
};

TEST_F(DummyVideo, FramePresentedPixelForPixel)
{
    for (int width : {800, 799, 64}) {
        SCOPED_TRACE(width);
        const int height = 37;
        ASSERT_EQ(initvideo(width, height), 1);
        uint8_t* pixels = nullptr;
        int pitch = 0;
        ASSERT_EQ(lockframe(&pixels, &pitch), 1);
        // A row may be longer than its pixels, so rows are stepped by pitch and never by width *
        // 4.
        EXPECT_GE(pitch, width * 4);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                reinterpret_cast<uint32_t*>(pixels + y * pitch)[x] = pattern(x, y);
        unlockframe();
        presentframe();
        SDL_Surface* shown = SDL_GetWindowSurface(gamewindow());
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(shown->w, width);
        ASSERT_EQ(shown->h, height);
        EXPECT_EQ(pixels, shown->pixels) << "a window of the frame's size is drawn in place";
        // The copy has a known 32-bit layout whatever the window's own format is. Its unused top
        // byte is masked off before comparing.
        SDL_Surface* shot = SDL_ConvertSurfaceFormat(shown, SDL_PIXELFORMAT_RGB888, 0);
        ASSERT_NE(shot, nullptr);
        // Mismatches are counted, so a broken frame gives one failure instead of up to 800 * 37 =
        // 29600.
        int wrong = 0;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                wrong += (reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(shot->pixels) + y * shot->pitch)[x] &
                          0xFFFFFF) != pattern(x, y);
        SDL_FreeSurface(shot);
        EXPECT_EQ(wrong, 0);
        shutdownvideo();
    }
}

TEST_F(DummyVideo, LockingTwiceAndPresentingWhileLocked)
{
    ASSERT_EQ(initvideo(32, 16), 1);
    uint8_t *a = nullptr, *b = nullptr;
    int pitch = 0;
    ASSERT_EQ(lockframe(&a, &pitch), 1);
    ASSERT_EQ(lockframe(&b, &pitch), 1) << "a second lock unlocks first";
    EXPECT_EQ(a, b);
    reinterpret_cast<uint32_t*>(b)[0] = 0x123456;
    presentframe();  // unlocks
    SDL_Surface* shown = SDL_GetWindowSurface(gamewindow());
    uint32_t first = reinterpret_cast<uint32_t*>(shown->pixels)[0];
    EXPECT_EQ(first & 0xFFFFFF, 0x123456u);
    shutdownvideo();
    EXPECT_EQ(lockframe(&a, &pitch), -1) << "no frame without video";
    // Neither call has a result to check: the test passes if both return when there is no video.
    presentframe();
    unlockframe();
}

// A window that no longer has the frame's size gets the frame scaled into
// it from a buffer of the frame's own.
TEST_F(DummyVideo, ResizedWindowShowsTheFrameScaled)
{
    const int width = 64, height = 48, block = 8;
    ASSERT_EQ(initvideo(width, height), 1);
    SDL_SetWindowSize(gamewindow(), 2 * width, 2 * height);
    // Lets the resize be handled before the frame is locked.
    pumpmessages();
    uint8_t* pixels = nullptr;
    int pitch = 0;
    ASSERT_EQ(lockframe(&pixels, &pitch), 1);
    SDL_Surface* shown = SDL_GetWindowSurface(gamewindow());
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->w, 2 * width);
    EXPECT_NE(pixels, shown->pixels);
    // Every 8 x 8 block has a single colour, so a sample inside a block does not depend on which
    // of its pixels the scaler picked.
    auto blockcolour = [&](int x, int y) { return pattern(x / block, y / block); };
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            reinterpret_cast<uint32_t*>(pixels + y * pitch)[x] = blockcolour(x, y);
    presentframe();
    shown = SDL_GetWindowSurface(gamewindow());
    int wrong = 0;
    // One sample for each block, just inside its corner: a block covers 16 window pixels, so
    // window x = 17 is frame x = 8, the first column of block 1.
    for (int y = 1; y < 2 * height; y += 2 * block)
        for (int x = 1; x < 2 * width; x += 2 * block)
            wrong += (reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(shown->pixels) + y * shown->pitch)[x] &
                      0xFFFFFF) != blockcolour(x / 2, y / 2);
    EXPECT_EQ(wrong, 0);
}

TEST_F(DummyVideo, BadSizesRefused)
{
    EXPECT_EQ(initvideo(0, 600), 0);
    EXPECT_EQ(initvideo(800, -1), 0);
    EXPECT_EQ(gamewindow(), nullptr);
}

// Not on the DummyVideo fixture, whose SetUp would choose a driver that needs no display.
TEST(NoDisplay, WindowRefusedRatherThanDrawnOffScreen)
{
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    EXPECT_EQ(initvideo(64, 48), 0);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("initdirectdraw failed: 0x"), std::string::npos) << said;
    EXPECT_EQ(gamewindow(), nullptr);
}

// Outside the hook because the hook is a plain function without arguments.
int hookcalls;
void countinghook()
{
    hookcalls++;
}

// Every way the window closes ends the loop with input, sound and video
// released and the network hook run once.
TEST_F(DummyVideo, ClosePaths)
{
    usewavedevice();
    setshutdownhook(countinghook);
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas capture nothing and ask for the window's id
        // when called, while that round's window is open.
        void (*close)();
    } cases[] = {
        {"requestquit", [] { requestquit(); }},
        {"quit event", [] {
             SDL_Event e{};
             e.type = SDL_QUIT;
             // SDL copies the event into its queue, so the local may go; it is acted on in the
             // pumpmessages after close().
             SDL_PushEvent(&e);
         }},
        {"window close", [] {
             SDL_Event e{};
             e.type = SDL_WINDOWEVENT;
             e.window.windowID = SDL_GetWindowID(gamewindow());
             e.window.event = SDL_WINDOWEVENT_CLOSE;
             SDL_PushEvent(&e);
         }},
    };
    for (const Case& c : cases) {
        hookcalls = 0;
        ASSERT_EQ(initvideo(32, 16), 1) << c.what;
        ASSERT_EQ(initinput(), 1) << c.what;
        initsound();
        ASSERT_EQ(soundactive(), 1) << c.what;
        pumpmessages();
        // From the second round on, this also shows that the 1 left by the round before was
        // cleared.
        EXPECT_EQ(quitrequested, 0) << c.what;
        c.close();
        pumpmessages();
        EXPECT_EQ(quitrequested, 1) << c.what;
        EXPECT_EQ(hookcalls, 1) << c.what;
        EXPECT_EQ(gamewindow(), nullptr) << c.what;
        EXPECT_EQ(soundactive(), 0) << c.what;
        pumpmessages();
        EXPECT_EQ(hookcalls, 1) << c.what << ": closes once";
    }
    // The hook is taken out so that later shutdowns in this process do not count.
    setshutdownhook(nullptr);
}

void printinghook()
{
    fprintf(stderr, "network released\n");
}

TEST(FatalErrorDeathTest, ShowsReleasesAndExitsWithZero)
{
    // The child runs the test binary afresh instead of continuing from a fork of a process that
    // may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The pattern is anchored at both ends: the message must come before the hook's line, and the
    // start-up presenter's text must not appear at all, so it has to be replaced before the error.
    EXPECT_EXIT(
        {
            setfatalpresenter([](const char*) { fprintf(stderr, "start-up presenter\n"); });
            windowed = 1;
            initvideo(32, 16);
            initinput();
            setshutdownhook(printinghook);
            fatalerror("could not load kv6 file");
        },
        ::testing::ExitedWithCode(0), "^Error!: could not load kv6 file\nnetwork released\n$");
    EXPECT_EXIT(
        {
            windowed = 1;
            initvideo(32, 16);
            setshutdownhook(printinghook);
            fatalerror("");
        },
        ::testing::ExitedWithCode(0), "^network released\n$")
        << "no message for an empty text";
}

// The flags /proc/cpuinfo names for the bits the game reads.
TEST(CpuFeatures, AgreeWithTheKernel)
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    std::set<std::string> flags;
    while (std::getline(cpuinfo, line))
        if (line.rfind("flags", 0) == 0) {
            // Split into whole words, so that "sse2" alone does not count as "sse".
            std::istringstream words(line.substr(line.find(':') + 1));
            for (std::string w; words >> w;)
                flags.insert(w);
            // The first processor's line is enough.
            break;
        }
    if (flags.empty())
        GTEST_SKIP() << "no /proc/cpuinfo flags";
    uint32_t f = cpufeatures();
    struct Bit {
        const char* flag;
        int bit;
    } bits[] = {{"fpu", 0}, {"tsc", 4}, {"cmov", 15}, {"mmx", 23}, {"sse", 25}, {"sse2", 26}, {"3dnow", 31}};
    // A set's count is 0 or 1, so it compares directly with the bit.
    for (const Bit& b : bits)
        EXPECT_EQ((f >> b.bit) & 1, flags.count(b.flag)) << b.flag;
    bool amd = false;
    std::ifstream again("/proc/cpuinfo");
    while (std::getline(again, line))
        amd = amd || line.find("AuthenticAMD") != std::string::npos;
    // Bit 22: MMX extensions, set with SSE; only AMD's extended leaf adds it otherwise.
    if (!amd) {
        EXPECT_EQ((f >> 22) & 1, (f >> 25) & 1);
        EXPECT_EQ((f >> 30) & 1, 0u);
    } else if (f & (1u << 25)) {
        EXPECT_EQ((f >> 22) & 1, 1u);
    }
    // A repeated call must give the same word.
    EXPECT_EQ(cpufeatures(), f);
}

}  // namespace
