// The real server records a round of real bots; the real client plays the
// file under Xvfb (client.exe --demo), is paused and sent to a moment with
// its keys, and its screen, through the eyes of the bot it follows, shows the
// picture the real demo tool draws for that moment (demo frames): the same
// world and bodies, everywhere but where the HUD lies. A picture from
// elsewhere does not pass for it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "botgamefixture.h"
#include "botprocess.h"
#include "harness.h"
#include "mapfixture.h"
#include "testfiles.h"

namespace {

constexpr int WIDTH = 800, HEIGHT = 600;
constexpr int SEEK_SECONDS = 10; // Space, Left (to the start), Right: 10 s in
constexpr int RECORDED_SECONDS = 13;

std::string run(const std::string& command, int* status)
{
    std::string text;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return text;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p))
        text += buffer;
    int s = pclose(p);
    *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return text;
}

// The recording's length in seconds as demo info reads it, -1 when unknown.
double duration(const std::string& demo)
{
    int status;
    std::string info = run(std::string(DEMO_TOOL) + " info '" + demo + "'", &status);
    size_t at = info.find("duration: ");
    return at == std::string::npos ? -1 : atof(info.c_str() + at + 10);
}

// The share of pixels in the picture's world area (clear of the watch HUD's
// text down the left and the bottom, the score at the top, the minimap at the
// top right, the sight in the middle and the held tool and counts at the
// bottom) whose channels are each within 12 of the other picture's.
double sameshare(const Picture& a, const Picture& b)
{
    long same = 0, all = 0;
    for (int y = 140; y < 420; y++)
        for (int x = 150; x < 650; x++) {
            if (x > 360 && x < 440 && y > 260 && y < 340)
                continue;
            uint32_t p = a.at(x, y), q = b.at(x, y);
            int near = 1;
            for (int shift = 0; shift < 24; shift += 8) {
                int d = int(p >> shift & 255) - int(q >> shift & 255);
                near &= d >= -12 && d <= 12;
            }
            same += near;
            all++;
        }
    return double(same) / double(all);
}

class DemoPlayback : public BotGameTest {
protected:
    XDisplay display;
    void TearDown() override
    {
        stopdisplay(display);
        BotGameTest::TearDown();
    }
    // One frame of the demo tool at the moment, as a picture.
    bool frame(const std::string& demo, const std::string& options, Picture* picture)
    {
        std::string out = dir + "/frames";
        int status;
        std::string text = run(std::string(DEMO_TOOL) + " frames '" + demo + "' '" + out + "' --size 800x600 --from " +
                                   std::to_string(SEEK_SECONDS) + " --to " + std::to_string(SEEK_SECONDS) + " " +
                                   options,
                               &status);
        EXPECT_EQ(status, 0) << text;
        EXPECT_NE(text.find("1 frames written"), std::string::npos) << text;
        return readpng(out + "/frame-000001.png", picture);
    }
};

TEST_F(DemoPlayback, TheClientFollowingABotAtAMomentShowsWhatDemoFramesDrawsThen)
{
    loadheightmap(hillheight);
    dir = makegamefolder("demos 1\nxres 800\nyres 600\nhudscale 1\n");
    ASSERT_TRUE(startgameserver(server, dir, "hills", 16)) << server.text;
    ASSERT_TRUE(serverwaitfor(server, "Recording demos/", 5000)) << server.text;
    std::vector<std::string> names = filesinfolder(dir + "/demos");
    ASSERT_EQ(names.size(), 1u);
    std::string demo = dir + "/demos/" + names[0];
    ASSERT_TRUE(startbots(bots, dir, server, {"--count", "2", "--seed", "3"}));
    // The file grows a chunk a second while they play.
    for (int i = 0; i < 600 && duration(demo) < RECORDED_SECONDS; i++)
        usleep(100000);
    ASSERT_GE(duration(demo), RECORDED_SECONDS) << server.text;
    signalbots(bots, SIGTERM);
    ASSERT_TRUE(serverwaitexit(bots, 10000));
    serverinput(server, "quit\n");
    ASSERT_TRUE(serverwaitexit(server, 10000));

    Picture expected, elsewhere;
    ASSERT_TRUE(frame(demo, "", &expected));
    ASSERT_TRUE(frame(demo, "--camera 256,256,-10,0,30", &elsewhere));

    ASSERT_EQ(startdisplay(display, WIDTH, HEIGHT), 1);
    ClientProcess client;
    ASSERT_TRUE(startclient(client, dir, display, {"--demo", demo}));
    Picture shown;
    ASSERT_TRUE(waitfordrawn(display, 100, 400, 20000, &shown)) << client.text;
    ASSERT_TRUE(xdotool(display, "search --sync --name Brickfray windowfocus"));
    ASSERT_TRUE(xdotool(display, "key space Left Right"));
    // The keys take effect within a few frames: the screen then holds still
    // on the moment.
    double share = 0;
    for (int i = 0; i < 100 && share < 0.97; i++) {
        usleep(100000);
        ASSERT_TRUE(screenshot(display, &shown));
        share = sameshare(shown, expected);
    }
    if (share < 0.97) {
        saveppm(shown, "playback-shown.ppm"); // kept in the test's folder to look at
        saveppm(expected, "playback-expected.ppm");
    }
    EXPECT_GE(share, 0.97) << "the client's screen differs from demo frames at " << SEEK_SECONDS << " s";
    EXPECT_LT(sameshare(shown, elsewhere), 0.8) << "a picture from elsewhere passes for the moment";
    ASSERT_TRUE(xdotool(display, "key Escape"));
    EXPECT_TRUE(serverwaitexit(client, 10000)) << client.text;
}

} // namespace
