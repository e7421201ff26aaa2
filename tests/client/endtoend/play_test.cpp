// The real client in play against the real server, driven with xdotool
// under Xvfb: choosing a team and a weapon, walking, digging, building,
// shooting and throwing a grenade, watched by a scripted second player and
// by screenshots.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "hillsgame.h"
#include "mapfixture.h"
#include "net/messages.h"
#include "testclient.h"
#include "testfiles.h"
#include "world/mapfile.h"
#include "world/voxelmap.h"

namespace {

constexpr int WIDTH = 640, HEIGHT = 480;
constexpr int GROUND = 40;
const std::string CONFIG = "xres 640\nyres 480\nname Player\n";

// Share of pixels that differ between two screenshots inside a box.
double changed(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1)
{
    int differ = 0, all = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++, all++)
            differ += a.at(x, y) != b.at(x, y);
    return all ? double(differ) / all : 0;
}

class PlayEndToEnd : public ::testing::Test {
protected:
    std::string dir;
    ServerProcess server;
    XDisplay display;
    ClientProcess game;
    TestClient watcher;
    std::vector<TestClient*> all{&watcher};
    unsigned release = 0;
    std::string config = CONFIG;

    void SetUp() override
    {
        std::string missing;
        if (!endtoendtoolsready(&missing))
            GTEST_SKIP() << "needs " << missing;
        loadflatmap(GROUND);
        dir = makegamefolder(config);
        ASSERT_TRUE(startgameserver(server, dir, "flat")) << server.text;
        std::vector<uint8_t> exe = readfile(dir + "/client.exe");
        release = releaseof(std::string(exe.begin(), exe.end()));
        ASSERT_TRUE(startdisplay(display, WIDTH, HEIGHT));
    }
    void TearDown() override
    {
        clientclose(watcher);
        endgame(game, server, display, dir);
    }

    void send(const std::string& keys, int settlems = 300)
    {
        ASSERT_TRUE(xdotool(display, keys)) << keys;
        pumpclients(all, settlems);
    }

    // Turns the view in small steps, as a hand on a mouse does: the look
    // refuses a single frame's turn past straight down.
    void turn(int dx, int dy, int steps)
    {
        for (int i = 0; i < steps; i++)
            send("mousemove_relative -- " + std::to_string(dx) + " " + std::to_string(dy), 50);
        pumpclients(all, 250);
    }

    Picture shoot()
    {
        Picture p;
        EXPECT_TRUE(screenshot(display, &p));
        return p;
    }

    // The next message of id that accept takes, or none after the time given.
    template <typename Accept>
    std::vector<uint8_t> next(int id, Accept accept, int milliseconds)
    {
        for (int waited = 0; waited < milliseconds; waited += 100) {
            std::vector<uint8_t> m = waitmessage(watcher, all, uint8_t(id), 0x0F, 100);
            if (!m.empty() && accept(m))
                return m;
        }
        return {};
    }

    // A second player on Green watches what the server relays; the client
    // joins Blue with the rifle. Answers the client's spawn in s and the
    // screen of the team menu in menu.
    void joinwatched(SpawnMessage* s, Picture* menu)
    {
        ASSERT_TRUE(clientjoin(watcher, release));
        clientsend(watcher, msgjoin(1, 0, "watcher"));
        int own = watcher.state.slot;
        auto ownspawn = [s, own](const std::vector<uint8_t>& m) { return decodespawn(m.data(), m.size(), s) && s->slot == own; };
        auto otherspawn = [s, own](const std::vector<uint8_t>& m) {
            return decodespawn(m.data(), m.size(), s) && s->slot != own;
        };
        ASSERT_FALSE(next(MSG_SPAWN, ownspawn, SPAWN_WAIT_MS).empty());

        {
            // The client's start and download can take seconds on a busy
            // machine: a watcher left unserviced that long is timed out by
            // the server and never sees the client spawn.
            ClientPump pump({&watcher});
            ASSERT_TRUE(startclient(game, dir, display, {LOCAL_SERVER_ENTRY}));
            ASSERT_TRUE(waitfordrawn(display, HEIGHT / 2, HEIGHT - 1, DRAWN_WAIT_MS, menu)) << game.text;
        }
        send("search --sync --name Brickfray windowfocus");
        send("key 1"); // Blue
        send("key 1"); // the rifle: the join goes out
        ASSERT_FALSE(next(MSG_SPAWN, otherspawn, SPAWN_WAIT_MS).empty()) << game.text;
        ASSERT_LT(s->x, 256) << "a Blue spawn";
    }

    // Holds key for a while: how far the server saw the player of the spawn
    // s walk from it, and its last position in at.
    float walkwith(const std::string& key, const SpawnMessage& s, VectorMessage* at)
    {
        send("keydown " + key, 1200);
        send("keyup " + key, 300);
        float moved = 0;
        int slot = s.slot;
        auto positionof = [at, slot](const std::vector<uint8_t>& m) {
            return decodeposition(m.data(), m.size(), at) && at->slot == slot;
        };
        for (int tries = 0; tries < 4 && moved < 3; tries++) {
            if (!next(MSG_POSITION, positionof, 1500).empty())
                moved = std::fabs(at->v[0] - (float(s.x) + 0.5f)) + std::fabs(at->v[1] - (float(s.y) + 0.5f));
        }
        return moved;
    }
};

} // namespace

TEST_F(PlayEndToEnd, JoinWalkDigBuildShootAndThrow)
{
    SpawnMessage s;
    Picture menu;
    joinwatched(&s, &menu);
    if (HasFatalFailure())
        return;
    int slot = s.slot;
    pumpclients(all, 700); // the tool bar of the spawn goes away
    Picture spawned = shoot();
    EXPECT_GT(changed(menu, spawned, 0, 0, WIDTH, HEIGHT), 0.2) << "the menu gave way to the game";

    // Walk: the server's own simulation of the player moves it.
    VectorMessage at{};
    EXPECT_GE(walkwith("w", s, &at), 3) << "the server saw the walk";
    auto positionof = [&at, slot](const std::vector<uint8_t>& m) {
        return decodeposition(m.data(), m.size(), &at) && at.slot == slot;
    };
    // Where the walk ended: the server's next word on it after the stop.
    pumpclients(all, 1100);
    watcher.inbox.clear();
    EXPECT_FALSE(next(MSG_POSITION, positionof, 1500).empty());
    Picture walked = shoot();
    EXPECT_GT(changed(spawned, walked, 0, 0, WIDTH, HEIGHT / 2 + 60), 0.05) << "the view moved on";

    // Dig: look down at the ground ahead, take the spade, hold the button.
    turn(0, 50, 5); // one radian down: the ground a voxel and a half ahead
    send("key 1", 700);
    Picture before = shoot();
    send("mousedown 1", 1400);
    send("mouseup 1", 300);
    BlockActionMessage d;
    auto blockaction = [](BlockActionMessage* out) {
        return [out](const std::vector<uint8_t>& m) { return decodeblockactionrelay(m.data(), m.size(), out) == 1; };
    };
    ASSERT_FALSE(next(MSG_BLOCKACTION, blockaction(&d), 3000).empty()) << "the second player heard of the dig";
    EXPECT_EQ(d.action, BLOCK_REMOVE_COLUMN3);
    EXPECT_EQ(d.z, GROUND);
    EXPECT_LE(std::fabs(float(d.x) + 0.5f - at.v[0]), 4);
    Picture dug = shoot();
    EXPECT_GT(changed(before, dug, WIDTH / 4, HEIGHT / 4, WIDTH * 3 / 4, HEIGHT * 3 / 4), 0.02)
        << "a hole where the crosshair was";

    // The server's map lost the voxels: a late joiner downloads it so.
    {
        TestClient late;
        ASSERT_TRUE(clientjoin(late, release, "127.0.0.2"));
        ASSERT_EQ(late.map.size() > 0, true);
        std::vector<TestClient*> both{&watcher, &late};
        pumpclients(both, 100);
        MapProblem problem;
        ASSERT_EQ(mapplace(late.map.data(), late.map.size(), &problem), 1) << problem.text;
        mapload();
        for (int z = d.z - 1; z <= d.z + 1; z++) // the spade takes the hit voxel and its two neighbours
            EXPECT_FALSE(mapsolid(d.x, d.y, z)) << "voxel z " << z;
        EXPECT_TRUE(mapsolid(d.x, d.y, d.z + 2));
        clientclose(late);
    }

    // Build: the block tool, aimed beside the hole.
    turn(40, -10, 3);
    send("key 3", 700);
    before = shoot();
    send("click 1", 500);
    BlockActionMessage b;
    ASSERT_FALSE(next(MSG_BLOCKACTION, blockaction(&b), 3000).empty()) << "the build was relayed";
    EXPECT_EQ(b.action, BLOCK_BUILD);
    EXPECT_EQ(b.builder, slot);
    Picture built = shoot();
    EXPECT_GT(changed(before, built, WIDTH / 4, HEIGHT / 4, WIDTH * 3 / 4, HEIGHT * 3 / 4), 0.02);

    // Shoot: the gun, one shot; the round counter at the bottom right drops.
    send("key 4", 700);
    before = shoot();
    send("click 1", 400);
    Picture fired = shoot();
    EXPECT_GT(changed(before, fired, WIDTH - 200, HEIGHT - 40, WIDTH, HEIGHT), 0.01) << "10-50 became 9-50";

    // Throw: the grenade, pin pulled for a moment, then let go.
    send("key 5", 700);
    before = shoot();
    auto pulled = std::chrono::steady_clock::now();
    send("mousedown 1", 400);
    send("mouseup 1", 200);
    GrenadeMessage g;
    auto grenadeof = [&g, slot](const std::vector<uint8_t>& m) {
        return decodegrenade(m.data(), m.size(), &g) && g.slot == slot;
    };
    ASSERT_FALSE(next(MSG_GRENADE, grenadeof, 3000).empty()) << "the throw was relayed";
    // The fuse burns from 3 s while the button is held, which lasted no
    // longer than from the press to the throw's arrival here.
    float held = std::chrono::duration<float>(std::chrono::steady_clock::now() - pulled).count();
    EXPECT_GE(g.fuse, 3 - held - 0.05f) << "a frame of slack";
    EXPECT_LT(g.fuse, 3);
    Picture flying = shoot();
    EXPECT_GT(changed(before, flying, WIDTH - 200, HEIGHT - 40, WIDTH, HEIGHT), 0.01) << "one grenade left";
    BlockActionMessage c;
    ASSERT_FALSE(next(MSG_BLOCKACTION, blockaction(&c), 5000).empty()) << "the grenade went off";
    EXPECT_EQ(c.action, BLOCK_REMOVE_BOX3);

    send("key Escape", 300);
    ASSERT_TRUE(serverwaitexit(game, EXIT_WAIT_MS)) << game.text;
    EXPECT_EQ(game.status, 0) << game.text;
}

namespace {

// A config.ini of the player's own, with a comment and a key bound anew.
class ReboundEndToEnd : public PlayEndToEnd {
protected:
    void SetUp() override
    {
        config = "# my own settings\n" + CONFIG + "bind forward UP\n";
        PlayEndToEnd::SetUp();
    }

    std::string configtext()
    {
        std::vector<uint8_t> bytes = readfile(dir + "/config.ini");
        return std::string(bytes.begin(), bytes.end());
    }
};

} // namespace

TEST_F(ReboundEndToEnd, ABoundKeyWalksAndTheOptionsScreenRebindsAndWritesConfig)
{
    SpawnMessage s;
    Picture menu;
    joinwatched(&s, &menu);
    if (HasFatalFailure())
        return;
    pumpclients(all, 700);
    VectorMessage at{};
    EXPECT_GE(walkwith("Up", s, &at), 3) << "the up arrow walks";

    std::string before = configtext();
    Picture play = shoot();
    send("key o", 100);
    double shaded = 0;
    for (int waited = 0; waited < 5000 && shaded <= 0.05; waited += 100) {
        pumpclients(all, 100);
        shaded = changed(play, shoot(), WIDTH / 4, HEIGHT / 4, WIDTH * 3 / 4, HEIGHT * 3 / 4);
    }
    EXPECT_GT(shaded, 0.05) << "the options screen is drawn";
    send("key Right");  // sensitivity 1.05
    send("key Up");     // from the first row round to the last: quit
    send("key Return"); // waits for the new key
    send("key q");
    send("key Escape"); // closes and saves
    const std::string expected = before + "sensitivity 1.05\nbind quit Q\n";
    for (int waited = 0; waited < 5000 && configtext() != expected; waited += 100)
        pumpclients(all, 100);
    EXPECT_EQ(configtext(), expected) << game.text;

    send("key q", 300); // the new key quits at once
    ASSERT_TRUE(serverwaitexit(game, EXIT_WAIT_MS)) << game.text;
    EXPECT_EQ(game.status, 0) << game.text;
}
