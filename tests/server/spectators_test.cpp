// Spectators and the server's console: listed, kicked and banned by their
// place, dropped with a ban of their address, and none at all with
// "spectators 0".
#include "fixture.h"

#include <gtest/gtest.h>

#include "net/connection.h"
#include "net/queryclient.h"

namespace {

constexpr uint32_t LOOPBACK = 0x0100007F; // 127.0.0.1 in network byte order

int watches(TestClient& c, const GameServer& game, const char* source)
{
    return clientjoin(c, spectatorconnectdata(game.release), source, 5000);
}

} // namespace

TEST(ServerSpectators, TheConsoleListsKicksAndBansThemAndABanDropsThoseAtItsAddress)
{
    GameServer game;
    ASSERT_TRUE(startgame(game));
    TestClient first, second, player, beside;
    ASSERT_TRUE(watches(first, game, "127.0.8.1"));
    ASSERT_TRUE(watches(second, game, "127.0.8.2"));
    ASSERT_TRUE(clientjoin(player, game.release, "127.0.8.3"));
    ASSERT_TRUE(watches(beside, game, "127.0.8.3"));

    // Those that stay are kept alive while the test waits on refusals.
    ClientPump pump({&second, &player, &beside});

    serverinput(game.process, "spectators\n");
    ASSERT_TRUE(serverwaitfor(game.process, "\nSpectators: 3 of 8\ns0 127.0.8.1\ns1 127.0.8.2\ns2 127.0.8.3\n", 5000))
        << game.process.text;

    // Places that hold nobody, or no place at all, are no command.
    size_t from = game.process.text.size();
    serverinput(game.process, "kick s5\nkick s\nban s9\n");
    ASSERT_TRUE(serverwaitfor(game.process, "\nInvalid command\n\nInvalid command\n\nInvalid command\n", 5000, from))
        << game.process.text.substr(from);

    serverinput(game.process, "kick s0\n");
    ASSERT_TRUE(serverwaitfor(game.process, "\nSpectator 0 disconnected: kicked\n", 5000));
    clientclose(first);
    TestClient again, asplayer;
    EXPECT_FALSE(watches(again, game, "127.0.8.1")) << "a kick refuses the address";
    EXPECT_FALSE(clientjoin(asplayer, game.release, "127.0.8.1", 3000)) << "to players too";

    serverinput(game.process, "ban s1 10 watching\n");
    ASSERT_TRUE(serverwaitfor(game.process, "\nSpectator 1 disconnected: address refused\n", 5000)) << game.process.text;
    ASSERT_TRUE(serverwaitfor(game.process, "\nBanned 127.0.8.2 for 10 minutes\n", 5000));

    // Banning the player drops the spectator at its address.
    serverinput(game.process, "ban " + std::to_string(player.state.slot) + "\n");
    ASSERT_TRUE(serverwaitfor(game.process, "\nSpectator 2 disconnected: address refused\n", 5000)) << game.process.text;

    QueryResult r{};
    ASSERT_EQ(queryserver(LOOPBACK, testgameport, 3000, &r), QUERY_ANSWERED);
    EXPECT_EQ(r.answer.spectators, 0);
    EXPECT_EQ(r.answer.playercount, 0);
    EXPECT_EQ(stopgame(game), 0);
}

TEST(ServerSpectators, NoneWithSpectatorsZeroAndAWrongValueIsReported)
{
    GameServer off;
    ASSERT_TRUE(startgame(off, "fairplay 0\nspectators 0\n", 2));
    TestClient watcher;
    EXPECT_FALSE(clientconnect(watcher, spectatorconnectdata(off.release), "127.0.8.5", 1500));
    QueryResult r{};
    ASSERT_EQ(queryserver(LOOPBACK, testgameport, 3000, &r), QUERY_ANSWERED);
    EXPECT_EQ(r.answer.spectatorlimit, 0);
    EXPECT_EQ(stopgame(off), 0);

    GameServer wrong;
    ASSERT_TRUE(startgame(wrong, "fairplay 0\nspectators 33\n", 2));
    EXPECT_NE(wrong.process.text.find("config.ini: spectators 33 is not 0..32, using 8"), std::string::npos)
        << wrong.process.text;
    ASSERT_EQ(queryserver(LOOPBACK, testgameport, 3000, &r), QUERY_ANSWERED);
    EXPECT_EQ(r.answer.spectatorlimit, 8);
    EXPECT_EQ(stopgame(wrong), 0);
}
