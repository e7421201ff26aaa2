// The window on a real X server: frames read back from screenshots, and
// keyboard and mouse injected with xdotool.
#include "xserver.h"

#include "platform/clock.h"
#include "platform/fatal.h"
#include "platform/input.h"
#include "platform/window.h"
#include "platform/windowsdl.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

// Events are waited for until they come; this deadline only ends the wait for
// one that never will.
constexpr int WAIT_MS = 30000;

// Large blocks of distinct colours with a fine pattern inside, so that both
// a shifted and a scaled frame show.
uint32_t framecolour(int x, int y)
{
    uint32_t block = uint32_t(x / 100 * 37 + y / 100 * 101);
    // The upper four bits of each colour byte carry the block, the lowest four bits of blue a
    // diagonal pattern that repeats after 16 pixels. Pixel (250, 130) is in block 2 * 37 + 1 * 101
    // = 175, which gives 0xB06080, and 380 & 15 = 12 makes it 0xB0608C.
    return (block * 0x3A1F47u & 0xF0F0F0) | (uint32_t(x + y) & 0x0F);
}

void drawframe(int width, int height)
{
    uint8_t* pixels = nullptr;
    int pitch = 0;
    ASSERT_EQ(lockframe(&pixels, &pitch), 1);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(pitch))[x] = framecolour(x, y);
    presentframe();
}

// Keeps the window pumped until the condition holds or time runs out.
bool pumpuntil(const std::function<bool()>& done)
{
    int64_t end = clockcounter() + int64_t(WAIT_MS) * 1000000;
    while (clockcounter() < end) {
        pumpmessages();
        if (done())
            return true;
        sleepms(5);
    }
    return false;
}

struct PresentCase {
    const char* name;
    int screenw, screenh;  // the X screen
    int xres, yres;
    int windowed;
    bool scaled;           // shown scaled to fit and centred
};

void PrintTo(const PresentCase& c, std::ostream* os)
{
    *os << c.name;
}

class XvfbPresent : public ::testing::TestWithParam<PresentCase> {
protected:
    // Video goes down before the server, while its X connection still works. GoogleTest also calls
    // this after a skip or a failed assertion, so shutdownvideo() may run without a successful
    // initvideo() before it.
    void TearDown() override
    {
        shutdownvideo();
        x.stop();
    }
    XServer x;
};

// Where the screenshot should show frame pixel (fx, fy) at screen (sx, sy):
// false for screen pixels too close to a block edge of a scaled frame to
// say which block the nearest sample falls into.
bool expectedat(const PresentCase& c, int winx, int winy, int sx, int sy, uint32_t* colour)
{
    if (!c.scaled) {
        int fx = sx - winx, fy = sy - winy;
        if (fx < 0 || fy < 0 || fx >= c.xres || fy >= c.yres)
            return false;
        *colour = framecolour(fx, fy);
        return true;
    }
    // Fitted to the screen keeping the frame's shape, centred.
    int64_t fitw = c.screenw, fith = int64_t(c.yres) * c.screenw / c.xres;
    if (fith > c.screenh) {
        fith = c.screenh;
        fitw = int64_t(c.xres) * c.screenh / c.yres;
    }
    // 800x600 on 1280x1024 fits the width: fith is 600 * 1280 / 800 = 960 and fitw stays 1280, so
    // left is 0 and top is (1024 - 960) / 2 = 32. A frame too tall at full width has been fitted
    // to the height instead.
    int64_t left = (c.screenw - fitw) / 2, top = (c.screenh - fith) / 2;
    if (sx < left || sx >= left + fitw || sy < top || sy >= top + fith) {
        *colour = 0;
        return true;
    }
    double fx = double(sx - left) * c.xres / double(fitw), fy = double(sy - top) * c.yres / double(fith);
    double edgex = fx - 100 * int(fx / 100), edgey = fy - 100 * int(fy / 100);
    // With 800x600 on 1280x1024, screen (100, 512) falls on frame (62.5, 300): edgey is 0, right
    // on a block edge, so it is skipped. Screen row 100 falls on 42.5 and is compared, but by the
    // block bits alone, as scaling may mix the fine pattern.
    if (edgex < 2 || edgex > 98 || edgey < 2 || edgey > 98)
        return false;
    *colour = framecolour(int(fx), int(fy)) & 0xF0F0F0;
    return true;
}

TEST_P(XvfbPresent, ScreenshotShowsTheFrame)
{
    const PresentCase& c = GetParam();
    std::string problem;
    if (!x.start(c.screenw, c.screenh, &problem))
        GTEST_SKIP() << problem;
    windowed = c.windowed;
    ASSERT_EQ(initvideo(c.xres, c.yres), 1);
    int winx = 0, winy = 0;
    Screenshot shot;
    int wrong = 0, checked = 0;
    // The window maps a moment after it is made: present until it shows.
    for (int attempt = 0; attempt < 20; attempt++) {
        pumpuntil([] { return true; });
        drawframe(c.xres, c.yres);
        sleepms(50);
        pumpmessages();
        presentframe();
        SDL_GetWindowPosition(gamewindow(), &winx, &winy);
        ASSERT_TRUE(x.screenshot(&shot));
        ASSERT_EQ(shot.width, c.screenw);
        ASSERT_EQ(shot.height, c.screenh);
        // Only the last screenshot counts: a wrong picture from before the window showed must not
        // carry over.
        wrong = checked = 0;
        for (int sy = 0; sy < shot.height; sy++)
            for (int sx = 0; sx < shot.width; sx++) {
                uint32_t want;
                if (!expectedat(c, winx, winy, sx, sy, &want))
                    continue;
                uint32_t got = shot.at(sx, sy);
                checked++;
                wrong += (c.scaled ? got & 0xF0F0F0 : got) != want;
            }
        if (wrong == 0)
            break;
    }
    // Without this a run that compared next to nothing would pass with wrong at 0.
    EXPECT_GT(checked, c.xres * c.yres / 2);
    if (c.windowed) {
        // A window of the frame's size in the middle of the screen, not the screen.
        EXPECT_EQ(winx, (c.screenw - c.xres) / 2);
        EXPECT_EQ(winy, (c.screenh - c.yres) / 2);
    }
    EXPECT_EQ(wrong, 0) << "of " << checked << " pixels, window at " << winx << "," << winy;
    if (wrong) {
        std::string path = std::string(BUILD_DIR) + "/" + c.name + ".ppm";
        saveppm(shot, path);
        ADD_FAILURE() << "screenshot in " << path;
    }
}

const PresentCase PRESENT_CASES[] = {
    {"FullScreen800x600", 800, 600, 800, 600, 0, false},
    {"FullScreen1280x1024", 1280, 1024, 1280, 1024, 0, false},
    {"FullScreen2560x1440", 2560, 1440, 2560, 1440, 0, false},
    {"Windowed800x600", 1024, 768, 800, 600, 1, false},
    {"Windowed1280x1024", 1600, 1200, 1280, 1024, 1, false},
    {"ScaledDesktop800x600On1280x1024", 1280, 1024, 800, 600, 0, true},
    {"OddWidthWindowed799x600", 1024, 768, 799, 600, 1, false},
};

INSTANTIATE_TEST_SUITE_P(Modes, XvfbPresent, ::testing::ValuesIn(PRESENT_CASES),
                         [](const ::testing::TestParamInfo<PresentCase>& info) { return std::string(info.param.name); });

// The size the client takes for xres 0 / yres 0.
TEST(XvfbDesktop, SizeIsTheScreens)
{
    const int SIZES[][2] = {{1920, 1080}, {3840, 2160}};
    for (const auto& size : SIZES) {
        XServer x;
        std::string problem;
        if (!x.start(size[0], size[1], &problem))
            GTEST_SKIP() << problem;
        int width = 0, height = 0;
        ASSERT_EQ(desktopsize(&width, &height), 1);
        EXPECT_EQ(width, size[0]);
        EXPECT_EQ(height, size[1]);
        // It leaves video as it found it: the window opens afterwards.
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
        windowed = 0;
        ASSERT_EQ(initvideo(width, height), 1);
        shutdownvideo();
    }
}

// An Xvfb that dies before it reports a display ends the start with how it
// ended, rather than a wait for the safety deadline (a 0 x 0 screen makes
// this Xvfb abort).
TEST(XvfbStart, AnXvfbThatDiesBeforeItsReportIsNamedAsExited)
{
    XServer x;
    std::string problem;
    EXPECT_FALSE(x.start(0, 0, &problem));
    if (problem.find(" is not installed") != std::string::npos)
        GTEST_SKIP() << problem;
    EXPECT_EQ(problem.rfind("Xvfb exited before reporting its display (", 0), 0u) << problem;
    EXPECT_EQ(x.displaynumber(), -1);
}

class XvfbInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string problem;
        if (!x.start(640, 480, &problem))
            GTEST_SKIP() << problem;
        windowed = 0;
        ASSERT_EQ(initvideo(640, 480), 1);
        ASSERT_EQ(initinput(), 1);
        drawframe(640, 480);
        std::string window = x.findwindow("Brickfray");
        ASSERT_FALSE(window.empty());
        // xdotool sets the focus itself, as start() runs no window manager that would. Keys go to
        // the focused window, so the set-up waits until the program has noticed.
        ASSERT_EQ(x.xdotool("mousemove 320 240 windowfocus " + window), 0);
        ASSERT_TRUE(pumpuntil([] { return appactive == 1; }));
        clearinputstate();
        while (nexttextevent()) {
        }
    }
    void TearDown() override
    {
        shutdowninput();
        shutdownvideo();
        x.stop();
    }
    // Polls keyboard and mouse until the condition holds, summing the mouse.
    bool polluntil(const std::function<bool()>& done)
    {
        // The mouse values are taken as the change since the last poll, and the motion can be
        // spread over several polls, so they are added up. The sums start at 0 in each test, since
        // GoogleTest makes a new fixture object for it.
        return pumpuntil([&] {
            pollkeyboard();
            pollmouse();
            dx += mousedx;
            dy += mousedy;
            wheel += mousewheel;
            return done();
        });
    }
    XServer x;
    int dx = 0, dy = 0, wheel = 0;
};

TEST_F(XvfbInput, KeysArriveInTheTables)
{
    struct Case {
        const char* key;
        uint8_t code;
    } cases[] = {{"w", 17}, {"space", 57}, {"Control_L", 29}, {"Shift_L", 42}, {"Escape", 1}, {"F1", 59},
                 {"KP_Add", 78}, {"KP_Subtract", 74}, {"Up", 200}, {"Left", 203}, {"Right", 205},
                 {"Down", 208}, {"comma", 51}, {"period", 52}, {"Tab", 15}, {"5", 6}};
    for (const Case& c : cases) {
        ASSERT_EQ(x.xdotool(std::string("keydown ") + c.key), 0);
        // xdotool can return before the event reaches the window, hence the wait. The latch is
        // expected to be 3 while the key is down and 2 after it is up: bit 0 follows the key, bit
        // 1 remembers the press.
        EXPECT_TRUE(polluntil([&] { return KeyDown[c.code] == 1; })) << c.key;
        EXPECT_EQ(KeyLatch[c.code], 3) << c.key;
        ASSERT_EQ(x.xdotool(std::string("keyup ") + c.key), 0);
        EXPECT_TRUE(polluntil([&] { return KeyDown[c.code] == 0; })) << c.key;
        EXPECT_EQ(KeyLatch[c.code], 2) << c.key;
    }
}

TEST_F(XvfbInput, TypedTextArrivesInTheQueue)
{
    ASSERT_EQ(x.xdotool("type --delay 20 'hi'"), 0);
    ASSERT_EQ(x.xdotool("key shift+t BackSpace Return"), 0);
    std::vector<uint32_t> events;
    polluntil([&] {
        while (uint32_t e = nexttextevent())
            events.push_back(e);
        // The size is tested first because back() needs a non-empty vector. The result of the wait
        // is ignored: after a timeout the comparison below shows which events did arrive.
        return events.size() >= 5 && (events.back() & 0xFF) == 13;
    });
    const std::vector<uint32_t> want = {0x2300 | 'h', 0x1700 | 'i', 0x1400 | TEXT_LSHIFT | 'T', 0x0E00 | 8,
                                        0x1C00 | 13};
    EXPECT_EQ(events, want);
}

TEST_F(XvfbInput, ClicksWheelAndRelativeMotion)
{
    ASSERT_EQ(x.xdotool("click 1"), 0);
    EXPECT_TRUE(polluntil([] { return MouseLatch[0] == 2; }));
    ASSERT_EQ(x.xdotool("mousedown 3"), 0);
    EXPECT_TRUE(polluntil([] { return mousebuttons == 2; }));
    EXPECT_EQ(MouseLatch[1], 3);
    ASSERT_EQ(x.xdotool("mouseup 3"), 0);
    EXPECT_TRUE(polluntil([] { return mousebuttons == 0; }));
    // X reports the wheel as buttons 4 (up) and 5 (down); at 120 a notch the sum is 120 + 120 -
    // 120 = 120.
    ASSERT_EQ(x.xdotool("click 4 click 4 click 5"), 0);
    EXPECT_TRUE(polluntil([&] { return wheel == 120; })) << wheel;
    // The -- keeps -4 from being read as an option. The moves add up to 10 + 5 = 15 across and -4
    // + 9 = 5 down.
    ASSERT_EQ(x.xdotool("mousemove_relative -- 10 -4"), 0);
    ASSERT_EQ(x.xdotool("mousemove_relative -- 5 9"), 0);
    EXPECT_TRUE(polluntil([&] { return dx == 15 && dy == 5; })) << dx << "," << dy;
}

// A fatal error shows its box on the screen; the program waits for the
// player, then ends with code 0.
TEST(XvfbFatal, BoxTitledErrorThenExitZero)
{
    XServer x;
    std::string problem;
    if (!x.start(640, 480, &problem))
        GTEST_SKIP() << problem;
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    pid_t child = fork();
    if (child == 0) {
        dup2(err[1], 2);
        windowed = 0;
        initvideo(640, 480);
        initinput();
        fatalerror("could not load kv6 file");
    }
    close(err[1]);
    std::string box = x.findwindow("Error!");
    EXPECT_FALSE(box.empty());
    EXPECT_EQ(x.xdotool("windowfocus --sync " + box + " key Return"), 0);
    int status = 0;
    // The box closes at once; a busy machine may take its time to end the program.
    for (int i = 0; i < 6000 && waitpid(child, &status, WNOHANG) == 0; i++)
        sleepms(10);
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ADD_FAILURE() << "the box did not close";
    }
    char text[256] = {0};
    read(err[0], text, sizeof text - 1);
    close(err[0]);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(std::string(text).find("Error!: could not load kv6 file"), std::string::npos) << text;
}

}  // namespace
