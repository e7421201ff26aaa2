// The real client full screen on today's screens: with xres 0 and yres 0 it
// takes the X screen's own size and shows the world unscaled, to the last
// pixel, as the renderer draws it from the same camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "harness.h"
#include "hillsgame.h"
#include "testfiles.h"

namespace {

struct ScreenSize {
    int width, height;
};

void PrintTo(const ScreenSize& s, std::ostream* os)
{
    *os << s.width << "x" << s.height;
}

class Screens : public ::testing::TestWithParam<ScreenSize>, protected HillsGame {
protected:
    void SetUp() override { start("xres 0\nyres 0\nname Tester\n", GetParam().width, GetParam().height); }
    void TearDown() override { stop(); }
};

struct Area {
    int x0, y0, x1, y1; // inclusive
};

// Share of equal pixels in the area.
double samein(const Picture& a, const Picture& b, const Area& r)
{
    long same = 0, all = 0;
    for (int y = r.y0; y <= r.y1; y++)
        for (int x = r.x0; x <= r.x1; x++, all++)
            same += a.at(x, y) == b.at(x, y);
    return double(same) / double(all);
}

TEST_P(Screens, TheDesktopSizedScreenShowsTheWorldUnscaled)
{
    const int w = GetParam().width, h = GetParam().height;
    Picture expected = parkedview(w, h);
    // While the team menu is up the HUD holds the middle of the screen (the
    // two team models with their texts, the help at the bottom); the world
    // shows below and beside them, out to the last column and the last row.
    const Area areas[] = {
        {0, h * 13 / 20, w * 9 / 50, h - 1},               // bottom left corner
        {w * 4 / 5, h * 3 / 5, w - 1, h - 1},              // bottom right corner
        {w * 43 / 100, h * 18 / 25, w * 57 / 100, h * 22 / 25}, // between the models
        {w * 9 / 50, h * 19 / 20, w * 2 / 5, h - 1},       // the last rows
    };
    // A camera a little to the side gives another picture in every area.
    Picture elsewhere = parkedview(w, h, 6);
    for (const Area& a : areas)
        ASSERT_LT(samein(expected, elsewhere, a), 0.6) << a.x0 << "," << a.y0;

    ASSERT_TRUE(startclient(game, dir, display, {LOCAL_SERVER_ENTRY}));
    Picture shot;
    // A 3840 x 2160 frame drawn in software and read back through xwd takes
    // seconds on a busy machine: the wait is for the drawn world, with room.
    ASSERT_TRUE(waitfordrawn(display, h / 2 + 8, h * 3 / 4 - 16, 90000, &shot)) << game.text;
    ASSERT_EQ(shot.width, w);
    ASSERT_EQ(shot.height, h);
    double worst = 0;
    for (int tries = 0; tries < 50; tries++) {
        usleep(100000);
        ASSERT_TRUE(screenshot(display, &shot));
        worst = 1;
        for (const Area& a : areas)
            worst = std::min(worst, samein(shot, expected, a));
        if (worst >= 0.98)
            break;
    }
    EXPECT_GE(worst, 0.98) << game.text;
    printf("client resident at %d x %d: %ld KiB\n", w, h, residentkib(game.pid));
    ASSERT_TRUE(xdotool(display, "search --sync --name Brickfray windowfocus key Escape"));
    ASSERT_TRUE(serverwaitexit(game, EXIT_WAIT_MS)) << game.text;
    EXPECT_EQ(game.status, 0) << game.text;
}

INSTANTIATE_TEST_SUITE_P(Desktop, Screens,
                         ::testing::Values(ScreenSize{1920, 1080}, ScreenSize{2560, 1440}, ScreenSize{3840, 2160}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

} // namespace
