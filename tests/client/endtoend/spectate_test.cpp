// The real client spectating the real server under Xvfb: no slot, no team
// menu, the world drawn from the free camera, nothing sent.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unistd.h>

#include "harness.h"
#include "hillsgame.h"
#include "render/render.h"

namespace {

constexpr int WIDTH = 800, HEIGHT = 600;
const std::string CONFIG = "xres 800\nyres 600\nname Watcher\n";
// Share of pixels the client's frame has as the reference draws them: the
// watch's HUD (the camera, the players) covers about one in a hundred, and a
// camera six voxels aside matches far less.
constexpr double SAME_VIEW = 0.97;

// Where the watch's free camera first looks from: over the middle of the
// map, north (yaw -90 degrees) and 14 degrees down.
Picture freeview(float dx = 0)
{
    static std::vector<uint8_t> rays;
    Picture p;
    startofflinepicture(&p, &rays, WIDTH, HEIGHT);
    const float d = 3.14159265f / 180.0f;
    float cy = std::cos(-90.0f * d), sy = std::sin(-90.0f * d), cp = std::cos(14.0f * d), sp = std::sin(14.0f * d);
    Vec3 forward = {cp * cy, cp * sy, sp}, right = {-sy, cy, 0};
    Vec3 down = {forward.y * right.z - forward.z * right.y, forward.z * right.x - forward.x * right.z,
                 forward.x * right.y - forward.y * right.x};
    setview({256 + dx, 256, -8}, right, down, forward, WIDTH / 2, HEIGHT / 2, viewfocal(WIDTH, HEIGHT, false));
    renderview();
    return p;
}

double sameshare(const Picture& a, const Picture& b)
{
    size_t same = 0;
    for (size_t i = 0; i < a.pixels.size(); i++)
        same += a.pixels[i] == b.pixels[i];
    return double(same) / double(a.pixels.size());
}

class Spectating : public ::testing::Test, protected HillsGame {
protected:
    void SetUp() override { start(CONFIG, WIDTH, HEIGHT); }
    void TearDown() override { stop(); }
};

} // namespace

TEST_F(Spectating, TheClientWatchesFromTheFreeCameraTakingNoSlotAndSendingNothing)
{
    Picture expected = freeview();
    ASSERT_LT(sameshare(expected, freeview(6)), SAME_VIEW - 0.2) << "the share tells cameras apart";
    ASSERT_TRUE(startclient(game, dir, display, {"--screenshot-after", "30", "shot.png", "--spectate", LOCAL_SERVER_ENTRY}));
    ASSERT_TRUE(serverwaitexit(game, EXIT_WAIT_MS)) << game.text;
    EXPECT_EQ(game.status, 0) << game.text;
    Picture shot;
    ASSERT_TRUE(readpng(dir + "/shot.png", &shot)) << game.text;
    ASSERT_EQ(shot.width, WIDTH);
    ASSERT_EQ(shot.height, HEIGHT);
    // The world from the free camera, with the little the HUD draws over it.
    EXPECT_GE(sameshare(shot, expected), SAME_VIEW);

    ASSERT_TRUE(serverwaitfor(server, "Spectator 0 disconnected", 10000)) << server.text;
    EXPECT_NE(server.text.find("Spectator 0 connected from 127.0.0.1"), std::string::npos) << server.text;
    EXPECT_EQ(server.text.find("Player 0 connected"), std::string::npos) << server.text;
    EXPECT_EQ(server.text.find("Spectator 0:"), std::string::npos) << "the spectator sent messages\n" << server.text;
}

TEST_F(Spectating, TheFreeCameraFliesWithTheMovementKeys)
{
    Picture start = freeview();
    ASSERT_TRUE(startclient(game, dir, display, {"--spectate", LOCAL_SERVER_ENTRY}));
    Picture shot;
    double same = 0;
    for (int tries = 0; tries < 100 && same < SAME_VIEW; tries++) {
        usleep(100000);
        ASSERT_TRUE(screenshot(display, &shot));
        same = sameshare(shot, start);
    }
    ASSERT_GE(same, SAME_VIEW) << game.text;
    // Forward along the look and up: the camera leaves its start.
    ASSERT_TRUE(xdotool(display, "search --sync --name Brickfray windowfocus"));
    ASSERT_TRUE(xdotool(display, "keydown w keydown space sleep 0.5 keyup w keyup space"));
    for (int tries = 0; tries < 50 && same >= SAME_VIEW - 0.2; tries++) {
        usleep(100000);
        ASSERT_TRUE(screenshot(display, &shot));
        same = sameshare(shot, start);
    }
    EXPECT_LT(same, SAME_VIEW - 0.2) << "the view did not move";
    ASSERT_TRUE(xdotool(display, "key Escape"));
    ASSERT_TRUE(serverwaitexit(game, 10000)) << game.text;
    ASSERT_TRUE(serverwaitfor(server, "Spectator 0 disconnected", 10000)) << server.text;
    EXPECT_EQ(server.text.find("Spectator 0:"), std::string::npos) << "the spectator sent messages\n" << server.text;
}
