// The bot asks the server with the server query before it joins: it joins
// HOST:PORT, and says so when nobody answers there or the server is full.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "botprocess.h"
#include "harness.h"
#include "mapfixture.h"

TEST(BotQuery, JoinsHostColonPortAndRefusesAFullOrSilentServer)
{
    loadheightmap(hillheight);
    std::string dir = makegamefolder("");
    ServerProcess server;
    // The server ends and its folder goes however the test ends.
    struct Cleanup {
        ServerProcess& server;
        std::string dir;
        ~Cleanup()
        {
            serverkill(server);
            EXPECT_TRUE(removeserverfolder(dir));
        }
    } cleanup{server, dir};
    ASSERT_TRUE(startgameserver(server, dir, "bots", 1)) << server.text;
    // From now on config.ini names a port nobody listens on: only the port
    // written after the host leads to the server.
    ASSERT_TRUE(prependconfig(dir, "port 1\n"));
    const std::string at = "127.0.0.1:" + std::to_string(server.port);

    BotProcess first;
    ASSERT_TRUE(startbotwith(first, dir, {at}));
    ASSERT_TRUE(serverwaitfor(server, "Player 0 connected from 127.0.0.1", 20000)) << first.text;

    // The one slot is taken: the next bot learns it from the query.
    BotProcess second;
    ASSERT_TRUE(startbotwith(second, dir, {at}));
    ASSERT_TRUE(serverwaitexit(second, 20000)) << second.text;
    EXPECT_NE(second.status, 0);
    EXPECT_NE(second.text.find("Bot1: the server \"End to end\" at " + at + " is full (1 of 1 players)"),
              std::string::npos)
        << second.text;

    // No server on the port: the query goes unanswered.
    PortClaim silent;
    ASSERT_TRUE(claimport(&silent));
    BotProcess third;
    ASSERT_TRUE(startbotwith(third, dir, {"127.0.0.1:" + std::to_string(silent.port)}));
    ASSERT_TRUE(serverwaitexit(third, 20000)) << third.text;
    EXPECT_NE(third.status, 0);
    EXPECT_NE(third.text.find("Bot1: no server answers at 127.0.0.1:" + std::to_string(silent.port)),
              std::string::npos)
        << third.text;
    releaseport(&silent);

    serverkill(first);
}
