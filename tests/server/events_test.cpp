// What the real server does on its own between messages: grenades that
// explode, falls that hurt, votes that run out and blocks that lose their
// support, seen through clients over UDP.
#include "fixture.h"

#include <gtest/gtest.h>
#include <time.h>

#include "net/messages.h"
#include "simulation/weapons.h"
#include "world/edit.h"
#include "world/voxelmap.h"

namespace {

class ServerEvents : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(startgame(game)); }
    void TearDown() override { EXPECT_EQ(stopgame(game), 0); }

    int join(Player& p, int team, const std::string& name)
    {
        std::string source = "127.0.0." + std::to_string(nextaddress++);
        return joinplayer(game, p, team, WEAPON_SEMI, name, source.c_str(), all);
    }
    // A client that has downloaded the map and watches.
    int watch(TestClient& c)
    {
        std::string source = "127.0.0." + std::to_string(nextaddress++);
        if (!clientjoin(c, game.release, source.c_str()))
            return 0;
        all.push_back(&c);
        return 1;
    }
    GameServer game;
    std::vector<TestClient*> all;
    int nextaddress = 10;
};

std::string servertext(const std::vector<uint8_t>& m)
{
    std::string s;
    for (size_t i = 1; i < m.size() && m[i]; i++)
        s += char(m[i]);
    return s;
}

TEST_F(ServerEvents, AGrenadeHurtsPlayersAroundItAndItsCraterReachesEveryClient)
{
    Player thrower, target;
    ASSERT_TRUE(join(thrower, 0, "Thrower"));
    ASSERT_TRUE(join(target, 1, "Target"));
    TestClient watcher;
    ASSERT_TRUE(watch(watcher));
    std::vector<uint8_t> before = watcher.map;
    // The target stands eight voxels from the thrower's feet.
    walkto(target, thrower.pos[0] + 8, thrower.pos[1], target.pos[2], all);
    // Straight down: the grenade lands at the thrower's feet and rests there.
    clientsend(thrower.client, msgfloats(MSG_ORIENTATION, 0, 0, 1), 1);
    pumpclients(all, 100);
    GrenadeMessage g{-1, 1.0f};
    uint8_t bytes[MESSAGE_MAX_BYTES];
    size_t n = encodeclientgrenade(g, bytes);
    clientsend(thrower.client, std::vector<uint8_t>(bytes, bytes + n));

    // Close by, the thrower itself dies of it (credited to itself); the
    // target, further off, is only hurt by the thrower.
    std::vector<uint8_t> hurt = waitmessage(target.client, all, 20, 0xFF, 4000);
    ASSERT_EQ(hurt.size(), 2u);
    EXPECT_GT(hurt[1], 0);
    EXPECT_LT(hurt[1], 100);
    std::vector<uint8_t> kill = waitmessage(watcher, all, 13, 15, 2000);
    ASSERT_EQ(kill.size(), 2u);
    EXPECT_EQ(kill[0] | kill[1] << 8, 29 + 32 * thrower.slot + 1024 * thrower.slot);

    // Every client gets the crater, a 3 x 3 x 3 removal around the grenade.
    std::vector<uint8_t> crater;
    for (TestClient* c : {&thrower.client, &target.client, &watcher}) {
        std::vector<uint8_t> m = waitmessage(*c, all, 11 | BLOCK_REMOVE_BOX3 << 4, 0x3F, 2000);
        ASSERT_EQ(m.size(), 4u);
        if (!crater.empty()) {
            EXPECT_EQ(m, crater);
        }
        crater = m;
    }
    uint32_t w = wordof(crater);
    int cx = int(w >> 6 & 511), cy = int(w >> 15 & 511), cz = int(int32_t(w) >> 24);
    EXPECT_EQ(cx, int(thrower.pos[0]));
    EXPECT_EQ(cy, int(thrower.pos[1]));
    EXPECT_EQ(cz, FLAT_TOP - 1);
    // The server's own map has it too: a new client downloads the same world
    // as the crater applied to the map before.
    ASSERT_TRUE(loadworld(before));
    mapremovebox3(cx, cy, cz);
    std::vector<int32_t> expected = worldspans();
    TestClient late;
    ASSERT_TRUE(watch(late));
    ASSERT_TRUE(loadworld(late.map));
    EXPECT_EQ(worldspans(), expected);
    EXPECT_EQ(mapsolidraw(cx, cy, FLAT_TOP), 0);
}

TEST_F(ServerEvents, AHardLandingHurtsAndAShortDropDoesNot)
{
    Player faller, watcher;
    ASSERT_TRUE(join(faller, 0, "Faller"));
    ASSERT_TRUE(join(watcher, 1, "Watcher"));
    // A position message may move a player up: the server's own physics then
    // drops it. From three voxels above its standing height: no damage.
    float x = faller.pos[0], y = faller.pos[1], z = faller.pos[2];
    clientsend(faller.client, msgfloats(MSG_POSITION, x, y, z - 3), 1);
    EXPECT_EQ(waitmessage(faller.client, all, 4, 15, 1500), std::vector<uint8_t>{});
    // From eleven voxels higher it hurts, with no attacker.
    clientsend(faller.client, msgfloats(MSG_POSITION, x, y, z - 11.6f), 1);
    std::vector<uint8_t> hurt = waitmessage(faller.client, all, 4, 0xFF, 3000);
    ASSERT_EQ(hurt.size(), 2u);
    EXPECT_GT(hurt[1], 40); // about 36 damage at 60 ticks a second
    EXPECT_LT(hurt[1], 90);
    // Only the one who fell hears of it.
    pumpclients(all, 200);
    EXPECT_EQ(countmessages(watcher.client, 4, 15), 0);
}

TEST_F(ServerEvents, AVoteRunsOutAfterThirtySeconds)
{
    Player a, b, target;
    ASSERT_TRUE(join(a, 0, "Ann"));
    ASSERT_TRUE(join(b, 0, "Bob"));
    ASSERT_TRUE(join(target, 1, "Tom"));
    clientsend(a.client, msgchat(CHAT_ALL, "/votekick " + std::to_string(target.slot)));
    std::vector<uint8_t> started = waitmessage(b.client, all, 14, 0xFF, 3000);
    time_t start = time(nullptr);
    EXPECT_EQ(servertext(started), "Votecast against Tom Chat /y for yes");
    std::vector<uint8_t> over = waitmessage(b.client, all, 14, 0xFF, 35000);
    double elapsed = difftime(time(nullptr), start);
    EXPECT_EQ(servertext(over), "Votecast Over");
    EXPECT_GE(elapsed, 30.0);
    EXPECT_LE(elapsed, 32.0);
    // Yes votes after the end count for nothing: nobody is kicked.
    clientsend(a.client, msgchat(CHAT_ALL, "/y"));
    clientsend(b.client, msgchat(CHAT_ALL, "/y"));
    pumpclients(all, 500);
    EXPECT_EQ(countmessages(b.client, 14, 0xFF), 0);
    EXPECT_EQ(target.client.disconnected, 0);
    // And a new vote may start.
    clientsend(b.client, msgchat(CHAT_ALL, "/votekick " + std::to_string(target.slot)));
    EXPECT_EQ(servertext(waitmessage(a.client, all, 14, 0xFF, 3000)), "Votecast against Tom Chat /y for yes");
}

TEST_F(ServerEvents, BlocksCutOffFromTheGroundByADigLeaveTheServersMap)
{
    Player digger;
    ASSERT_TRUE(join(digger, 0, "Digger"));
    TestClient watcher;
    ASSERT_TRUE(watch(watcher));
    int x = int(digger.pos[0]) + 2, y = int(digger.pos[1]);
    // A pillar of three blocks on the ground, and an arm on its top.
    clientsend(digger.client, {uint8_t(MSG_TOOL | TOOL_BLOCK << 4)});
    const int built[][3] = {{x, y, FLAT_TOP - 1}, {x, y, FLAT_TOP - 2}, {x, y, FLAT_TOP - 3}, {x, y + 1, FLAT_TOP - 3}};
    for (const auto& b : built)
        clientsend(digger.client, msgblock(BLOCK_BUILD, b[0], b[1], b[2]));
    for (size_t i = 0; i < std::size(built); i++)
        ASSERT_EQ(waitmessage(watcher, all, 11, 0x3F, 3000).size(), 5u);
    // Digging its foot leaves the rest floating; the server removes it.
    clientsend(digger.client, {uint8_t(MSG_TOOL | TOOL_PICKAXE << 4)});
    clientsend(digger.client, msgblock(BLOCK_REMOVE_ONE, x, y, FLAT_TOP - 1));
    ASSERT_EQ(waitmessage(watcher, all, 11 | BLOCK_REMOVE_ONE << 4, 0x3F, 3000).size(), 4u);
    pumpclients(all, 300);
    TestClient late;
    ASSERT_TRUE(watch(late));
    ASSERT_TRUE(loadworld(late.map));
    for (const auto& b : built)
        EXPECT_EQ(mapsolidraw(b[0], b[1], b[2]), 0) << b[0] << " " << b[1] << " " << b[2];
    // The ground it stood on is untouched.
    EXPECT_EQ(mapsolidraw(x, y, FLAT_TOP), 1);
    EXPECT_EQ(maptopz(x + 5, y), FLAT_TOP);
}

} // namespace
