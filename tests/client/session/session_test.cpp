// Sessions in process against the real server over loopback: one that cannot
// connect ends with its text and leaves the client able to begin another,
// which joins a running server and gets its map; and the end of a session's
// play resets everything it owned to the state the client started with.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "client/frame.h"
#include "client/hud/hudchat.h"
#include "client/play/keys.h"
#include "client/session/clientstate.h"
#include "client/session/init.h"
#include "client/session/session.h"
#include "client/view/effects.h"
#include "client/view/models.h"
#include "client/view/particles.h"
#include "freeport.h"
#include "mapfixture.h"
#include "net/connection.h"
#include "platform/clock.h"
#include "serverprocess.h"
#include "simulation/player.h"
#include "world/damage.h"
#include "world/voxelmap.h"

namespace {

constexpr uint32_t LOOPBACK = 16777343; // 127.0.0.1 in network order
constexpr int GROUND = 40;

// A copy of every record a session owns.
struct Owned {
    std::vector<uint8_t> client, players, damage, map;
};

template <typename T> std::vector<uint8_t> bytesof(const T& record)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(b, b + sizeof record);
}

Owned owned()
{
    return {bytesof(client), bytesof(players), bytesof(damagering), bytesof(voxelmap)};
}

class Sessions : public ::testing::Test {
protected:
    ServerProcess server;
    std::string dir;
    PortClaim stopped; // a port nobody listens on

    void SetUp() override
    {
        ASSERT_TRUE(claimport(&stopped));
        dir = makeserverfolder({});
        loadheightmap(hillheight);
        ourmap = withoutshade(savedbytes());
        savemapto(dir, "hills");
        ASSERT_TRUE(serverstart(server, dir));
        serverinput(server, "hills\n8\nSession test\nn\n");
        ASSERT_TRUE(serverwaitfor(server, "\"quit\" to quit\n", 20000)) << server.text;
        mapreset();
        // The client's start-up reads its models from the game folder.
        ASSERT_EQ(chdir(GAME_DIR), 0);
    }
    void TearDown() override
    {
        // The next test starts from what a fresh process holds.
        clientshutdown();
        sessionreset();
        freemodels();
        serverkill(server);
        releaseport(&stopped);
        removeserverfolder(dir);
    }

    std::vector<uint8_t> ourmap; // the server's map as saved, shade bytes cleared
};

TEST_F(Sessions, AJoinThatFailsEndsTheSessionAndTheNextJoinGetsTheMap)
{
    SessionTarget target;
    ASSERT_EQ(clientinitheadless((dir + "/client.exe").c_str(), LOOPBACK, stopped.port, &target), 0);
    EXPECT_EQ(sessionbegin(target), -1);
    EXPECT_EQ(session.state, SESSION_ENDED);
    EXPECT_STREQ(session.endtext, CONNECT_FAILED_TEXT);

    target.port = server.port;
    ASSERT_EQ(sessionbegin(target), 0);
    ASSERT_EQ(sessiondownload(0), 0) << session.endtext;
    EXPECT_EQ(session.state, SESSION_PLAYING);
    EXPECT_EQ(session.endtext, nullptr);
    EXPECT_EQ(client.localplayer, 0) << "the first slot of an empty server";
    EXPECT_TRUE(withoutshade(savedbytes()) == ourmap) << "the client's map is the server's";
}

TEST_F(Sessions, TheResetAfterPlayLeavesWhatTheSessionOwnedAsAtStart)
{
    SessionTarget target;
    ASSERT_EQ(clientinitheadless((dir + "/client.exe").c_str(), LOOPBACK, server.port, &target), 0);
    // The player's settings outlive the session.
    client.volume = 3;
    client.inverty = 1;
    client.hudscale = 2;
    Owned start = owned();

    ASSERT_EQ(sessionbegin(target), 0);
    ASSERT_EQ(sessiondownload(0), 0) << session.endtext;
    // Joins Blue with the rifle (key 1 in both menus) and plays until
    // spawned, then gathers some of everything else a session can own.
    for (int frames = 0; frames < 600 && !players[client.localplayer].alive;) {
        if (!clientframedue()) {
            sleepms(1);
            continue;
        }
        KeyLatch[KEY_1] = 3;
        ASSERT_EQ(clientsimulate(), 1) << session.endtext;
        clientplaceplayers();
        frames++;
    }
    ASSERT_TRUE(players[client.localplayer].alive) << "spawned after joining";
    addchatline("Hello", 0);
    spawnparticles({100, 100, 30}, 1, 0x808080, 8);
    spawngrenade(client.localplayer, client.now + 3);
    ASSERT_EQ(damagehit(100, 100, maptopz(100, 100), client.now), 0);
    Owned played = owned();
    ASSERT_NE(played.client, start.client);
    ASSERT_NE(played.players, start.players);
    ASSERT_NE(played.damage, start.damage);
    ASSERT_NE(played.map, start.map);

    sessionend("done");
    EXPECT_EQ(session.state, SESSION_ENDED);
    EXPECT_STREQ(session.endtext, "done");
    sessionreset();
    Owned after = owned();
    EXPECT_TRUE(after.client == start.client) << "the client's record";
    EXPECT_TRUE(after.players == start.players) << "the player slots";
    EXPECT_TRUE(after.damage == start.damage) << "the damage marks";
    EXPECT_TRUE(after.map == start.map) << "the map";
}

} // namespace
