// The real client started without an address: its server browser with the
// real master and real game servers registered on it, under an Xvfb of its
// own. The screen is read back and searched for the texts the browser
// draws, each drawn offline with the game's own font to know its pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <arpa/inet.h>

#include "harness.h"
#include "mapfixture.h"
#include "masterprocess.h"
#include "net/disconnect.h"
#include "net/queryclient.h"
#include "render/draw2d.h"
#include "render/render.h"
#include "testclient.h"
#include "testfiles.h"

namespace {

constexpr int WIDTH = 800, HEIGHT = 600;
constexpr int SCALE = 1; // the browser's scale on a screen of 800 x 600
// The browser's colours for rows, its state line, problems and a session's end.
constexpr uint32_t ROW = 0xFFFFFF, ROW_FULL = 0xE0A0A0, STATUS = 0xA0E0FF, PROBLEM = 0xFF7060, MESSAGE = 0xFFC040;

struct Spot {
    int x = -1, y = -1;
    bool found() const { return x >= 0; }
};

// Where text lies in the picture, drawn in colour at the browser's scale:
// every pixel the font sets in colour, every pixel of the glyph cells it
// leaves in another.
Spot findtext(const Picture& shot, const std::string& text, uint32_t colour)
{
    static std::vector<uint8_t> rays;
    Picture glyphs;
    int w = textwidth(text.c_str(), SCALE), h = GLYPH_HEIGHT * SCALE;
    startofflinepicture(&glyphs, &rays, w, h);
    drawtextscaled(0, 0, SCALE, 1, text.c_str());
    std::vector<int> on, off; // offsets into a w-wide cell
    for (int i = 0; i < w * h; i++)
        (glyphs.pixels[size_t(i)] ? on : off).push_back(i);
    if (on.empty())
        return {};
    for (int y = 0; y + h <= shot.height; y++)
        for (int x = 0; x + w <= shot.width; x++) {
            auto pixel = [&](int i) { return shot.at(x + i % w, y + i / w); };
            bool match = true;
            for (size_t k = 0; k < on.size() && match; k++)
                match = pixel(on[k]) == colour;
            for (size_t k = 0; k < off.size() && match; k++)
                match = pixel(off[k]) != colour;
            if (match)
                return {x, y};
        }
    return {};
}

// Screenshots until every text is on the screen (or 20 s have passed); the
// spots of the last one.
std::vector<Spot> waitfortexts(const XDisplay& d, const std::vector<std::pair<std::string, uint32_t>>& texts,
                               Picture* shot)
{
    std::vector<Spot> spots;
    for (int tries = 0; tries < 100; tries++) {
        spots.clear();
        bool all = screenshot(d, shot);
        for (const auto& [text, colour] : texts) {
            spots.push_back(all ? findtext(*shot, text, colour) : Spot{});
            all = all && spots.back().found();
        }
        if (all)
            return spots;
        usleep(200000);
    }
    return spots;
}

// A game server on a flat world in a game folder of its own, advertising on
// the master; 1 once the master has its info.
int startadvertised(ServerProcess& s, const std::string& dir, const std::string& name, int limit)
{
    loadflatmap(40);
    savemapto(dir, "flat");
    if (!serverstart(s, dir))
        return 0;
    serverinput(s, "flat\n" + std::to_string(limit) + "\n" + name + "\ny\n");
    return serverwaitfor(s, "\"quit\" to quit\n", 20000) && s.text.find("Sent!\n") != std::string::npos;
}

const std::string CONFIG = "xres 800\nyres 600\nname Tester\n";

class Browser : public ::testing::Test {
protected:
    XDisplay display;
    ClientProcess client;
    ServerProcess servers[2];
    std::vector<std::string> dirs;

    void SetUp() override
    {
        std::string missing;
        if (!endtoendtoolsready(&missing))
            GTEST_SKIP() << "needs " << missing;
        ASSERT_TRUE(startdisplay(display, WIDTH, HEIGHT));
    }
    void TearDown() override
    {
        serverkill(client);
        for (ServerProcess& server : servers)
            serverkill(server);
        stopdisplay(display);
        for (const std::string& dir : dirs)
            EXPECT_TRUE(removeserverfolder(dir));
    }
    std::string folder(const std::string& config)
    {
        dirs.push_back(makegamefolder(config));
        return dirs.back();
    }
    // Esc until the client ends (a field and the list each take one).
    void quitwithescape()
    {
        for (int tries = 0; tries < 10 && client.pid > 0; tries++) {
            xdotool(display, "key Escape");
            serverwaitexit(client, 1000);
        }
        ASSERT_TRUE(serverwaitexit(client, 1000)) << client.text;
        EXPECT_EQ(client.status, 0) << client.text;
    }
};

TEST_F(Browser, ListsTheMastersServersSortsThemAndJoinsOneByKeyboard)
{
    MasterProcess master;
    ASSERT_TRUE(masterstart(master));
    const std::string config =
        CONFIG + "master 127.0.0.1\nmasterport " + std::to_string(master.udp) + "\nmasterhttp " + std::to_string(master.http) + "\n";
    ServerProcess &alpha = servers[0], &bravo = servers[1];
    ASSERT_TRUE(startadvertised(alpha, folder(config), "Alpha Base", 12)) << alpha.text;
    ASSERT_TRUE(startadvertised(bravo, folder(config), "Bravo Hill", 16)) << bravo.text;

    ASSERT_TRUE(startclient(client, dirs[0], display, {}));
    Picture shot;
    // Both rows, with their limits and map, and both servers' own answers.
    std::vector<Spot> s = waitfortexts(display,
                                       {{"Alpha Base", ROW},
                                        {"Bravo Hill", ROW},
                                        {"0/12", ROW},
                                        {"0/16", ROW},
                                        {"2 servers, 2 answered", STATUS}},
                                       &shot);
    ASSERT_EQ(s.size(), 5u);
    for (const Spot& spot : s)
        ASSERT_TRUE(spot.found()) << client.text;
    EXPECT_EQ(s[0].y, s[2].y) << "Alpha's row shows its limit";
    EXPECT_EQ(s[1].y, s[3].y) << "Bravo's row shows its limit";
    EXPECT_TRUE(findtext(shot, "flat", ROW).found());

    // F1 sorts by name, A to Z; again, Z to A.
    ASSERT_TRUE(xdotool(display, "search --sync --name Brickfray windowfocus key F1"));
    s = waitfortexts(display, {{"Name ^", 0xFFFF80}, {"Alpha Base", ROW}, {"Bravo Hill", ROW}}, &shot);
    ASSERT_TRUE(s[0].found() && s[1].found() && s[2].found());
    EXPECT_LT(s[1].y, s[2].y);
    ASSERT_TRUE(xdotool(display, "key F1"));
    s = waitfortexts(display, {{"Name v", 0xFFFF80}, {"Alpha Base", ROW}, {"Bravo Hill", ROW}}, &shot);
    ASSERT_TRUE(s[0].found() && s[1].found() && s[2].found());
    EXPECT_GT(s[1].y, s[2].y);

    // Down chooses the first row (Bravo now), Enter joins it.
    ASSERT_TRUE(xdotool(display, "key Down Return"));
    ASSERT_TRUE(serverwaitfor(bravo, "Player 0 connected from 127.0.0.1", 20000)) << client.text;
    EXPECT_EQ(alpha.text.find("Player 0 connected from"), std::string::npos) << alpha.text;

    // Once in the world (below the browser's two rows, its even ground is
    // gone), the session's end brings the browser back with its text.
    ASSERT_TRUE(waitfordrawn(display, HEIGHT / 2 + 8, HEIGHT * 3 / 4 - 16, 20000, &shot)) << client.text;
    serverinput(bravo, "kick 0\n");
    s = waitfortexts(display, {{disconnecttext(DISCONNECT_KICKED), MESSAGE}, {"Alpha Base", ROW}}, &shot);
    ASSERT_TRUE(s[0].found() && s[1].found()) << client.text;
    quitwithescape();
}

TEST_F(Browser, AFullServerIsOfferedToWatchAndWatchedByKeyboard)
{
    MasterProcess master;
    ASSERT_TRUE(masterstart(master));
    const std::string config =
        CONFIG + "master 127.0.0.1\nmasterport " + std::to_string(master.udp) + "\nmasterhttp " + std::to_string(master.http) + "\n";
    ServerProcess& full = servers[0];
    ASSERT_TRUE(startadvertised(full, folder(config), "Full House", 1)) << full.text;
    // Its one slot taken by a player of the same build.
    std::vector<uint8_t> exe = readfile(dirs[0] + "/client.exe");
    TestClient player;
    ASSERT_TRUE(clientjoin(player, releaseof(std::string(exe.begin(), exe.end())))) << full.text;
    ClientPump pump({&player});

    ASSERT_TRUE(startclient(client, dirs[0], display, {}));
    Picture shot;
    // Full, in red, with its spectators: none of the eight places taken.
    std::vector<Spot> s =
        waitfortexts(display, {{"Full House", ROW_FULL}, {"1/1", ROW_FULL}, {"0/8", ROW_FULL}, {"Watch", 0xFFFF80}},
                     &shot);
    for (const Spot& spot : s)
        ASSERT_TRUE(spot.found()) << client.text;
    EXPECT_EQ(s[0].y, s[2].y);

    // Enter offers to watch it rather than joining; Enter again watches.
    ASSERT_TRUE(xdotool(display, "search --sync --name Brickfray windowfocus key Down Return"));
    ASSERT_TRUE(
        waitfortexts(display, {{"Full House is full (1/1): Enter again or F6 to watch it (0/8 watching)", MESSAGE}},
                     &shot)[0]
            .found())
        << client.text;
    EXPECT_EQ(full.text.find("Player 1 connected"), std::string::npos) << full.text;
    ASSERT_TRUE(xdotool(display, "key Return"));
    ASSERT_TRUE(serverwaitfor(full, "Spectator 0 connected from 127.0.0.1", 20000)) << client.text;
    ASSERT_TRUE(waitfortexts(display, {{"Free camera (W A S D, Shift faster)", 0xFFFFFF}}, &shot)[0].found())
        << client.text;
    QueryResult result;
    ASSERT_EQ(queryserver(htonl(INADDR_LOOPBACK), full.port, 2000, &result), QUERY_ANSWERED);
    EXPECT_EQ(result.answer.spectators, 1);
    EXPECT_EQ(result.answer.playercount, 1);

    // Esc ends the watch, and the list is back.
    ASSERT_TRUE(xdotool(display, "key Escape"));
    ASSERT_TRUE(serverwaitfor(full, "Spectator 0 disconnected", 20000)) << client.text;
    s = waitfortexts(display, {{"You left the game", MESSAGE}, {"Full House", ROW_FULL}}, &shot);
    ASSERT_TRUE(s[0].found() && s[1].found()) << client.text;
    EXPECT_EQ(full.text.find("Spectator 0:"), std::string::npos) << "the spectator sent messages\n" << full.text;
    quitwithescape();
}

TEST_F(Browser, WithoutAMasterItSaysSoAndATypedAddressJoins)
{
    PortClaim nomaster;
    ASSERT_TRUE(claimport(&nomaster));
    std::string dir = folder(CONFIG + "master 127.0.0.1\nmasterhttp " + std::to_string(nomaster.port) + "\n");
    loadheightmap(hillheight);
    ServerProcess& server = servers[0];
    ASSERT_TRUE(startgameserver(server, dir, "hills")) << server.text;

    ASSERT_TRUE(startclient(client, dir, display, {}));
    Picture shot;
    std::string said = "No master server answers at 127.0.0.1:" + std::to_string(nomaster.port) +
                       " (cannot connect). Type an address to join a game.";
    ASSERT_TRUE(waitfortexts(display, {{said, PROBLEM}}, &shot)[0].found()) << client.text;

    // F9 opens the options screen over the browser; Esc closes it, and
    // the browser takes the keys again.
    ASSERT_TRUE(xdotool(display, "search --sync --name Brickfray windowfocus key F9"));
    ASSERT_TRUE(waitfortexts(display, {{"Invert mouse", 0xC0C0C0}}, &shot)[0].found()) << client.text;
    ASSERT_TRUE(xdotool(display, "key Escape"));

    ASSERT_TRUE(xdotool(display, "search --sync --name Brickfray windowfocus type 127.0.0.1:" +
                                     std::to_string(server.port)));
    ASSERT_TRUE(xdotool(display, "key Return"));
    ASSERT_TRUE(serverwaitfor(server, "Player 0 connected from 127.0.0.1", 20000)) << client.text;
    quitwithescape();
    releaseport(&nomaster);
}

} // namespace
