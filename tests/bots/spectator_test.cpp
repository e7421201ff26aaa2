// Spectators on the real server with real bots filling it: a spectating bot
// (the client's own session code) follows the world, a hostile spectator's
// messages change nothing, and neither takes a player's place.
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <string>
#include <vector>

#include "botgamefixture.h"
#include "botprocess.h"
#include "harness.h"
#include "mapfixture.h"
#include "net/connection.h"
#include "net/messages.h"
#include "net/queryclient.h"
#include "testfiles.h"

namespace {

constexpr uint32_t LOOPBACK = 0x0100007F; // 127.0.0.1 in network byte order

QueryAnswer ask(uint16_t port)
{
    QueryResult r{};
    EXPECT_EQ(queryserver(LOOPBACK, port, 3000, &r), QUERY_ANSWERED);
    return r.answer;
}

template <typename M>
std::vector<uint8_t> bytesof(size_t (*encode)(const M&, uint8_t*), const M& m)
{
    uint8_t out[MESSAGE_MAX_BYTES];
    return std::vector<uint8_t>(out, out + encode(m, out));
}

// Block actions relayed to everybody at the column (x, y).
int blockactionsat(const TestClient& c, int x, int y)
{
    int n = 0;
    for (const std::vector<uint8_t>& m : c.inbox) {
        BlockActionMessage b;
        if (messageid(m.data(), m.size()) == MSG_BLOCKACTION && decodeblockactionrelay(m.data(), m.size(), &b) &&
            b.x == x && b.y == y)
            n++;
    }
    return n;
}

// Relayed chat lines and server texts that hold text.
int chatholding(const TestClient& c, const std::string& text)
{
    int n = 0;
    for (const std::vector<uint8_t>& m : c.inbox) {
        ChatMessage chat;
        if (messageid(m.data(), m.size()) == MSG_CHAT && decodeserverchat(m.data(), m.size(), &chat) &&
            std::string(chat.text).find(text) != std::string::npos)
            n++;
    }
    return n;
}

class SpectatorGame : public BotGameTest {};

} // namespace

TEST_F(SpectatorGame, WatchesAFullServerFollowsItsWorldAndCannotAct)
{
    loadheightmap(hillheight);
    dir = makegamefolder("spectators 2\n");
    ASSERT_TRUE(startgameserver(server, dir, "bots", 2)) << server.text;
    const unsigned release = gamerelease(dir);
    ASSERT_TRUE(startbots(bots, dir, server, {"--count", "2", "--seed", "5"}));
    ASSERT_TRUE(serverwaitfor(server, "Player 1 connected from", 30000)) << server.text << bots.text;

    // Full: a player is refused as ever, before any connection is made.
    TestClient extra;
    EXPECT_FALSE(clientconnect(extra, release, "127.0.0.3", 1500));

    // Two spectators get in: the bot program watching, and a hostile one.
    BotProcess watcher;
    const std::string watched = dir + "/vxl/watched.vxl";
    ASSERT_TRUE(startbots(watcher, dir, server, {"--spectate", "--dump", watched}));
    ASSERT_TRUE(serverwaitfor(server, "Spectator 0 connected from 127.0.0.1", 30000)) << server.text << watcher.text;
    TestClient hostile;
    ASSERT_TRUE(clientjoin(hostile, spectatorconnectdata(release), "127.0.0.5", 30000)) << server.text;
    EXPECT_EQ(hostile.state.slot, -1) << "a spectator's game state names no slot";
    EXPECT_EQ(hostile.rows, 512);
    // The places are taken: a third spectator is refused.
    TestClient third;
    EXPECT_FALSE(clientconnect(third, spectatorconnectdata(release), "127.0.0.6", 1500));

    // Neither is counted as a player.
    QueryAnswer a = ask(server.port);
    EXPECT_EQ(a.playercount, 2);
    EXPECT_EQ(a.spectators, 2);
    EXPECT_EQ(a.spectatorlimit, 2);

    // The spectator sees the players move and change the world.
    std::vector<TestClient*> all = {&hostile};
    GameLog log;
    for (time_t end = time(nullptr) + 60; time(nullptr) < end;) {
        pumpclients(all, 100);
        readgamelog(hostile, log);
        hostile.inbox.clear();
        if (log.players[0].positions.size() > 2 && log.players[1].positions.size() > 2 &&
            log.digs + log.players[0].builds + log.players[1].builds + int(log.craters.size()) > 0)
            break;
    }
    EXPECT_GT(log.players[0].positions.size(), 2u);
    EXPECT_GT(log.players[1].positions.size(), 2u);
    EXPECT_GT(log.digs + log.players[0].builds + log.players[1].builds + int(log.craters.size()), 0)
        << "no dig, build or crater seen";

    // Everything a player may send, from the spectator: all ignored.
    const int bx = 3, by = 3, dx = 6, dy = 6;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"join a team", msgjoin(0, 0, "Intruder")},
        {"build", msgblock(BLOCK_BUILD, bx, by, hillheight(bx, by) - 1)},
        {"dig", msgblock(BLOCK_REMOVE_ONE, dx, dy, hillheight(dx, dy))},
        {"spade", msgblock(BLOCK_REMOVE_COLUMN3, dx, dy, hillheight(dx, dy))},
        {"chat to all", msgchat(CHAT_ALL, "spectator says hello")},
        {"team chat", msgchat(CHAT_TEAM, "spectator says hello")},
        {"vote kick", msgchat(CHAT_ALL, "/votekick 0")},
        {"hit slot 0", msghit(2, 0)},
        {"hit slot 1", msghit(1, 1)},
        {"grenade", bytesof(encodeclientgrenade, GrenadeMessage{0, 1.0f})},
        {"position", msgfloats(MSG_POSITION, 256, 256, 10)},
        {"orientation", msgfloats(MSG_ORIENTATION, 1, 0, 0)},
        {"move keys", bytesof(encodemovekeys, MoveKeysMessage{0, 1, 0, 0, 0})},
        {"action keys", bytesof(encodeactionkeys, ActionKeysMessage{0, 1, 1, 0, 0})},
        {"tool", msgtool(2)},
        {"block colour", bytesof(encodeblockcolor, BlockColorMessage{0, 0xFF00FF})},
        {"garbage", {0xFF, 1, 2, 3}},
    };
    for (const Case& c : cases)
        clientsend(hostile, c.bytes);
    ASSERT_TRUE(clientdelivered(hostile, 10000));
    ASSERT_TRUE(serverwaitfor(server, "Spectator 1: 1 game message ignored (spectators cannot act)", 5000))
        << server.text;
    // The watching bot, the client's own code, sends nothing at all.
    EXPECT_EQ(countof(server.text, "Spectator 0:"), 0) << server.text;

    // A round trip through a player's eyes: what the server made of them has
    // reached everybody, the spectators included, once the watcher's world
    // equals the server's.
    serverkill(bots);
    std::string difference = "not compared";
    for (time_t end = time(nullptr) + 30; time(nullptr) < end && !difference.empty();) {
        size_t from = server.text.size();
        serverinput(server, "savemap served\n");
        ASSERT_TRUE(serverwaitfor(server, "Map saved to vxl/served.vxl", 5000, from)) << server.text;
        size_t said = watcher.text.size();
        signalbots(watcher, SIGUSR1);
        ASSERT_TRUE(serverwaitfor(watcher, "map written to", 5000, said)) << watcher.text;
        std::vector<uint8_t> served = readfile(dir + "/vxl/served.vxl");
        std::vector<uint8_t> seen = readfile(watched);
        ASSERT_FALSE(served.empty());
        ASSERT_FALSE(seen.empty());
        difference = worlddifference(seen, served);
        pumpclients(all, 200);
    }
    EXPECT_EQ(difference, "") << "the spectator's world differs from the server's";

    // Nothing the hostile spectator sent reached anybody.
    EXPECT_EQ(blockactionsat(hostile, bx, by), 0);
    EXPECT_EQ(blockactionsat(hostile, dx, dy), 0);
    EXPECT_EQ(chatholding(hostile, "spectator says hello"), 0);
    EXPECT_EQ(chatholding(hostile, "Votecast"), 0);
    readgamelog(hostile, log);
    for (const PlayerLog& p : log.players)
        EXPECT_NE(p.name, "Intruder");
    EXPECT_EQ(countof(server.text, "connected from"), 4) << server.text; // two players, two spectators
    EXPECT_FALSE(hostile.disconnected);
    EXPECT_EQ(ask(server.port).spectators, 2);
}
