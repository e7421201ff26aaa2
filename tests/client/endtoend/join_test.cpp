// The real client joining the real server on loopback under Xvfb.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "harness.h"
#include "net/disconnect.h"
#include "hillsgame.h"
#include "net/protocol.h"
#include "net/transport.h"
#include "mapfixture.h"
#include "testfiles.h"
#include "render/render.h"
#include "world/voxelmap.h"

namespace {

constexpr int WIDTH = 800, HEIGHT = 600;
const std::string CONFIG = "xres 800\nyres 600\nname Tester\n";

// While the team menu is open the HUD covers the middle of the screen with
// the two spinning team models, their texts above and below and the help
// text; the world shows between and beside them.
struct Area {
    int x0, y0, x1, y1; // inclusive
};
constexpr Area WORLD_AREAS[] = {{330, 360, 470, 445}, {700, 300, 799, 510}, {0, 380, 70, 510}};
// The middle of the Blue team's model, left of the screen's centre.
constexpr Area BLUE_MENU_MODEL[] = {{150, 200, 250, 380}};

// Share of equal pixels of the two pictures in the areas.
template <size_t N>
double samein(const Picture& a, const Picture& b, const Area (&areas)[N])
{
    int same = 0, all = 0;
    for (const Area& r : areas)
        for (int y = r.y0; y <= r.y1; y++)
            for (int x = r.x0; x <= r.x1; x++, all++)
                same += a.at(x, y) == b.at(x, y);
    return double(same) / all;
}

double sameworld(const Picture& a, const Picture& b)
{
    return samein(a, b, WORLD_AREAS);
}

int waitforfile(const std::string& path, size_t bytes, int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 50) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && size_t(st.st_size) >= bytes)
            return 1;
        usleep(50000);
    }
    return 0;
}

class EndToEnd : public ::testing::Test, protected HillsGame {
protected:
    void SetUp() override { start(CONFIG, WIDTH, HEIGHT); }
    void TearDown() override { stop(); }
};

// Rows that hold only the world while the map downloads (the progress line
// and its text lie above them).
constexpr int BAND_TOP = HEIGHT / 2 + 8, BAND_BOTTOM = HEIGHT * 3 / 4 - 16;
// The world drawn by the client is the same picture as the reference.
constexpr double SAME_WORLD = 0.98;

TEST_F(EndToEnd, JoinsDownloadsTheMapShowsTheTeamMenuAndQuitsWithEsc)
{
    std::vector<uint8_t> served = withoutshade(savedbytes());
    Picture expected = parkedview(WIDTH, HEIGHT);
    Picture elsewhere = parkedview(WIDTH, HEIGHT, 6);
    ASSERT_LT(sameworld(expected, elsewhere), 0.6) << "the areas tell cameras apart";

    ASSERT_TRUE(startclient(game, dir, display, {LOCAL_SERVER_ENTRY}));
    Picture shot;
    ASSERT_TRUE(waitfordrawn(display, BAND_TOP, BAND_BOTTOM, DRAWN_WAIT_MS, &shot)) << game.text;
    // The world drawn from the parked camera, frame after frame, and the team
    // menu over it. The menu's models spin with the client's clock, and one
    // seen edge-on covers little of its area: the shots go on until one shows
    // the Blue model turned towards the camera, which it is twice a turn.
    double same = 0, menu = 1;
    for (int tries = 0; tries < 150 && (same < SAME_WORLD || menu >= 0.2); tries++) {
        usleep(100000);
        ASSERT_TRUE(screenshot(display, &shot));
        same = sameworld(shot, expected);
        menu = samein(shot, expected, BLUE_MENU_MODEL);
    }
    EXPECT_GE(same, SAME_WORLD) << game.text;
    EXPECT_LT(menu, 0.2) << "the team menu is up";

    // The map the client holds is the server's, byte for byte.
    ASSERT_TRUE(xdotool(display, "search --sync --name Brickfray windowfocus"));
    ASSERT_TRUE(xdotool(display, "key F1"));
    std::string saved = dir + "/vxl/lastsav.vxl";
    ASSERT_TRUE(waitforfile(saved, served.size(), 10000)) << game.text;
    usleep(200000);
    EXPECT_TRUE(withoutshade(readfile(saved)) == served);

    ASSERT_TRUE(xdotool(display, "key Escape"));
    ASSERT_TRUE(serverwaitexit(game, EXIT_WAIT_MS)) << game.text;
    EXPECT_EQ(game.status, 0) << game.text;
}

// A kick's disconnect carries its reason: the client shows the text for it.
TEST_F(EndToEnd, AKickedClientShowsWhy)
{
    ASSERT_TRUE(startclient(game, dir, display, {LOCAL_SERVER_ENTRY}));
    Picture shot;
    ASSERT_TRUE(waitfordrawn(display, BAND_TOP, BAND_BOTTOM, DRAWN_WAIT_MS, &shot)) << game.text;
    serverinput(server, "kick 0\n");
    ASSERT_TRUE(serverwaitfor(game, disconnecttext(DISCONNECT_KICKED), 10000)) << game.text;
    for (int tries = 0; tries < 30 && game.pid > 0; tries++) {
        dismissmessagebox(display);
        serverwaitexit(game, 300);
    }
    ASSERT_TRUE(serverwaitexit(game, 1000)) << game.text;
}

TEST_F(EndToEnd, TheScreenshotOptionWritesTheDrawnFrameAndQuits)
{
    Picture expected = parkedview(WIDTH, HEIGHT);
    ASSERT_TRUE(startclient(game, dir, display, {"--screenshot-after", "20", "shot.png", LOCAL_SERVER_ENTRY}));
    ASSERT_TRUE(serverwaitexit(game, EXIT_WAIT_MS)) << game.text;
    EXPECT_EQ(game.status, 0) << game.text;
    Picture shot;
    ASSERT_TRUE(readpng(dir + "/shot.png", &shot));
    ASSERT_EQ(shot.width, WIDTH);
    ASSERT_EQ(shot.height, HEIGHT);
    EXPECT_GE(sameworld(shot, expected), SAME_WORLD);
}

TEST_F(EndToEnd, JoinsByHostNameAndByAddressWithItsPort)
{
    Picture expected = parkedview(WIDTH, HEIGHT);
    auto joinsanddraws = [&](const std::string& entry) {
        SCOPED_TRACE(entry);
        unlink((dir + "/shot.png").c_str());
        ClientProcess c;
        ASSERT_TRUE(startclient(c, dir, display, {"--screenshot-after", "20", "shot.png", entry}));
        ASSERT_TRUE(serverwaitexit(c, EXIT_WAIT_MS)) << c.text;
        EXPECT_EQ(c.status, 0) << c.text;
        Picture shot;
        ASSERT_TRUE(readpng(dir + "/shot.png", &shot)) << c.text;
        EXPECT_GE(sameworld(shot, expected), SAME_WORLD);
    };
    joinsanddraws("localhost");
    // The port written after the address wins over that of config.ini,
    // which from now on names a port nobody listens on.
    ASSERT_TRUE(prependconfig(dir, "port 1\n"));
    joinsanddraws("127.0.0.1:" + std::to_string(server.port));
}

TEST_F(EndToEnd, F12WritesAScreenshotIntoTheGameFolder)
{
    ASSERT_TRUE(startclient(game, dir, display, {LOCAL_SERVER_ENTRY}));
    Picture shot;
    ASSERT_TRUE(waitfordrawn(display, BAND_TOP, BAND_BOTTOM, DRAWN_WAIT_MS, &shot)) << game.text;
    ASSERT_TRUE(xdotool(display, "search --sync --name Brickfray windowfocus"));
    ASSERT_TRUE(xdotool(display, "key F12"));
    std::string listing;
    for (int tries = 0; tries < 100 && listing.empty(); tries++) {
        usleep(100000);
        FILE* ls = popen(("ls '" + dir + "/screenshots' 2>/dev/null").c_str(), "r");
        char name[256];
        while (ls && fgets(name, sizeof name, ls))
            listing += name;
        if (ls)
            pclose(ls);
    }
    ASSERT_FALSE(listing.empty());
    std::string name = listing.substr(0, listing.find('\n'));
    // YYYYMMDD-HHMMSS.png
    ASSERT_EQ(name.size(), 19u) << name;
    EXPECT_EQ(name.substr(8, 1), "-");
    EXPECT_EQ(name.substr(15), ".png");
    usleep(300000);
    Picture saved;
    ASSERT_TRUE(readpng(dir + "/screenshots/" + name, &saved));
    EXPECT_EQ(saved.width, WIDTH);
    EXPECT_GE(sameworld(saved, parkedview(WIDTH, HEIGHT)), SAME_WORLD);
    ASSERT_TRUE(xdotool(display, "key Escape"));
    ASSERT_TRUE(serverwaitexit(game, EXIT_WAIT_MS));
}

// Start-up failures that need no window: the entry and the connection.
TEST(ClientStartUp, AnUnusableAddressOrMissingServerStopsWithItsText)
{
    std::string missing;
    if (!endtoendtoolsready(&missing))
        GTEST_SKIP() << "needs " << missing;
    std::string dir = makegamefolder(CONFIG + "port 1\n"); // nobody listens on port 1
    XDisplay none;
    none.number = 99999; // any window would fail loudly
    struct Case {
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {{"localhost:0"}, "Cannot join localhost:0: The port after ':' must be a number 1..65535"},
        {{"brick:16777343"}, "Server Connection Failed: It's either full or misconfigured"},
        {{"127.0.0.1"}, "Server Connection Failed: It's either full or misconfigured"},
    };
    for (const Case& c : cases) {
        ClientProcess p;
        ASSERT_TRUE(startclient(p, dir, none, c.args));
        // The client gives up on a silent server after 2.5 s; its start and
        // end may take far longer than that on a busy machine.
        ASSERT_TRUE(serverwaitexit(p, EXIT_WAIT_MS));
        EXPECT_EQ(p.status, 0) << p.text;
        EXPECT_NE(p.text.find(c.text), std::string::npos) << p.text;
    }
    EXPECT_TRUE(removeserverfolder(dir));
}

} // namespace

namespace {

// A stand-in server in the test process that accepts the client and then
// plays one way of failing its download.
enum DownloadFailure { SEND_NOTHING, TRICKLE_ROWS_UNTIL_ESC, LEAVE_AFTER_ROWS };

void failthedownload(ClientProcess& game, const XDisplay& display, NetHost& host, DownloadFailure failure)
{
    NetPeer* peer = nullptr;
    int rows = 0;
    bool escheld = false;
    for (int tick = 0; tick < 1500 && game.pid > 0; tick++) {
        NetEvent e;
        while (netservice(&host, &e, 0) > 0) {
            if (e.type == NET_EVENT_CONNECT)
                peer = e.peer;
            if (e.type == NET_EVENT_RECEIVE)
                neteventdone(&e);
        }
        if (peer && failure != SEND_NOTHING && tick % 10 == 0) {
            const uint8_t row[5] = {MSG_MAPDATA, 0, 0, 0, 0}; // a row is never checked before the end
            sendreliable(peer, row, sizeof row);
            netflush(&host);
            rows++;
        }
        if (failure == TRICKLE_ROWS_UNTIL_ESC && rows == 3 && !escheld)
            escheld = xdotool(display, "search --sync --name Brickfray windowfocus keydown Escape");
        if (failure == LEAVE_AFTER_ROWS && rows == 3) {
            netdisconnect(peer);
            netflush(&host);
            peer = nullptr;
            rows++;
        }
        if (serverwaitfor(game, "Error!", 10))
            return;
    }
}

TEST(ClientDownload, AFailedDownloadEndsWithItsText)
{
    std::string missing;
    if (!endtoendtoolsready(&missing))
        GTEST_SKIP() << "needs " << missing;
    struct Case {
        DownloadFailure failure;
        const char* text;
    } cases[] = {
        {SEND_NOTHING, "Server Timeout: version mismatch or map transfer fail"},
        {TRICKLE_ROWS_UNTIL_ESC, "Quit map transfer"},
        {LEAVE_AFTER_ROWS, "Server Disconnect: timeout, quit, or version mismatch"},
    };
    ASSERT_EQ(netstartup(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PortClaim claim;
        ASSERT_TRUE(claimport(&claim));
        std::string dir = makegamefolder(CONFIG + "port " + std::to_string(claim.port) + "\n");
        NetHost host{};
        ASSERT_EQ(nethostbind(&host, "127.0.0.1", claim.port, 1), 0);
        XDisplay display;
        ASSERT_TRUE(startdisplay(display, WIDTH, HEIGHT));
        ClientProcess game;
        ASSERT_TRUE(startclient(game, dir, display, {LOCAL_SERVER_ENTRY}));
        failthedownload(game, display, host, c.failure);
        // The message box waits for its button.
        ASSERT_TRUE(serverwaitfor(game, c.text, 5000)) << game.text;
        xdotool(display, "keyup Escape");
        for (int tries = 0; tries < 30 && game.pid > 0; tries++) {
            dismissmessagebox(display);
            serverwaitexit(game, 300);
        }
        ASSERT_TRUE(serverwaitexit(game, 1000)) << game.text;
        EXPECT_EQ(game.status, 0) << game.text;
        EXPECT_NE(game.text.find(c.text), std::string::npos) << game.text;
        nethostdestroy(&host);
        releaseport(&claim);
        EXPECT_TRUE(removeserverfolder(dir));
    }
    netshutdown();
}

} // namespace
