// The intel round of the real server: pick-up, drop on death, capture,
// restock at the base, object settling and the win, over real UDP.
#include "fixture.h"

#include <gtest/gtest.h>

#include "simulation/weapons.h"

namespace {

std::vector<uint8_t> toolmsg(int tool)
{
    return {uint8_t(6 | tool << 4)};
}

// The next objective message of c with this sub-code (byte 0 low 7 bits).
std::vector<uint8_t> objective(TestClient& c, std::vector<TestClient*>& all, int code, int ms = 3000)
{
    return waitmessage(c, all, uint8_t(9 | code << 4), 0x7F, ms);
}

// Walks p over the ground to the column of an object; standing there its eye
// is inside the object's box.
void walktoobject(Player& p, int x, int y, std::vector<TestClient*>& all)
{
    walkto(p, float(x) + 0.5f, float(y) + 0.5f, float(FLAT_TOP) - 2.4f, all);
    pumpclients(all, 100);
}

} // namespace

TEST(ServerIntel, PickUpDropCaptureRestockAndWin)
{
    GameServer game;
    ASSERT_TRUE(startgame(game, "caplimit 2\nfairplay 0\n"));
    std::vector<TestClient*> all;
    Player p, w;
    ASSERT_TRUE(joinplayer(game, p, 0, 0, "Carrier", "127.0.0.2", all));
    ASSERT_TRUE(joinplayer(game, w, 1, 0, "Watcher", "127.0.0.3", all));
    const auto& objects = p.client.state.objects;
    int greenintel[3] = {objects[1][0], objects[1][1], objects[1][2]};
    const int base[3] = {objects[2][0], objects[2][1], objects[2][2]};
    EXPECT_LT(greenintel[0], 512);
    EXPECT_GE(greenintel[0], 384);
    EXPECT_LT(base[0], 128);
    EXPECT_EQ(greenintel[2], FLAT_TOP);

    // Pick-up, then a weapon change kills the carrier: the intel drops where it died.
    walktoobject(p, greenintel[0], greenintel[1], all);
    EXPECT_EQ(objective(w.client, all, 1), (std::vector<uint8_t>{0x19, uint8_t(p.slot)}));
    clientsend(p.client, {uint8_t(8 | 1 << 4 | 1 << 5)});
    std::vector<uint8_t> drop = objective(w.client, all, 2);
    ASSERT_EQ(drop.size(), 5u);
    uint32_t d = wordof(drop);
    EXPECT_EQ(int(d >> 7 & 31), p.slot);
    EXPECT_EQ(int(d >> 12 & 511), int(p.pos[0]));
    EXPECT_EQ(int(d >> 21 & 511), int(p.pos[1]));
    EXPECT_EQ(drop[4], FLAT_TOP);
    greenintel[0] = int(d >> 12 & 511);
    greenintel[1] = int(d >> 21 & 511);
    // Respawned, it fetches the intel again and brings it home: a capture.
    std::vector<uint8_t> spawn;
    for (int slot = -1; slot != p.slot;) {
        spawn = waitmessage(p.client, all, 10, 15, 8000);
        ASSERT_FALSE(spawn.empty());
        int x, y, weapon;
        spawncolumn(spawn, &slot, &x, &y, &weapon);
        p.pos[0] = float(x) + 0.5f;
        p.pos[1] = float(y) + 0.5f;
        p.pos[2] = float(FLAT_TOP) - 2.4f;
    }
    walktoobject(p, greenintel[0], greenintel[1], all);
    EXPECT_EQ(objective(w.client, all, 1), (std::vector<uint8_t>{0x19, uint8_t(p.slot)}));
    walktoobject(p, base[0], base[1], all);
    std::vector<uint8_t> capture = objective(w.client, all, 3);
    ASSERT_EQ(capture.size(), 4u);
    uint32_t c = wordof(capture);
    EXPECT_EQ(int(c >> 7 & 31), p.slot);
    EXPECT_EQ(c >> 12 & 1, 0u);
    greenintel[0] = int(c >> 13 & 511);
    greenintel[1] = int(c >> 22 & 511);
    EXPECT_GE(greenintel[0], 384);
    EXPECT_GE(greenintel[1], 128);
    EXPECT_LE(greenintel[1], 383);

    // On the base with everything full: no restock. Digging under the base
    // lowers it, building raises it; a spent block or an emptied clip restocks.
    pumpclients(all, 300);
    EXPECT_EQ(countmessages(p.client, 0x49, 0xFF), 0);
    clientsend(p.client, toolmsg(TOOL_SPADE));
    clientsend(p.client, msgblock(2, base[0], base[1], base[2]));
    EXPECT_EQ(objective(w.client, all, 0), (std::vector<uint8_t>{0x09, uint8_t(2 | (base[2] + 2) << 2)}));
    clientsend(p.client, toolmsg(TOOL_BLOCK));
    clientsend(p.client, msgblock(0, base[0], base[1], base[2] + 1));
    EXPECT_EQ(objective(w.client, all, 0), (std::vector<uint8_t>{0x09, uint8_t(2 | (base[2] + 1) << 2)}));
    EXPECT_EQ(objective(p.client, all, 4), (std::vector<uint8_t>{0x49}));
    clientsend(p.client, toolmsg(TOOL_PICKAXE));
    clientsend(p.client, msgblock(1, base[0], base[1], base[2] + 1));
    EXPECT_EQ(objective(w.client, all, 0), (std::vector<uint8_t>{0x09, uint8_t(2 | (base[2] + 2) << 2)}));
    pumpclients(all, 300);
    EXPECT_EQ(countmessages(p.client, 0x49, 0xFF), 0);
    clientsend(p.client, toolmsg(TOOL_GUN));
    clientsend(p.client, {uint8_t(3 | 0x10)});
    EXPECT_EQ(objective(p.client, all, 4), (std::vector<uint8_t>{0x49}));

    // The second capture reaches the limit: new spots for everything, scores
    // back to 0 and every living player respawned.
    walktoobject(p, greenintel[0], greenintel[1], all);
    EXPECT_EQ(objective(w.client, all, 1), (std::vector<uint8_t>{0x19, uint8_t(p.slot)}));
    w.client.inbox.clear();
    walktoobject(p, base[0], base[1], all);
    std::vector<uint8_t> win = objective(w.client, all, 3);
    ASSERT_EQ(win.size(), 10u);
    uint32_t w0 = wordof(win), w1 = wordof(win, 4), w2 = win[8] | win[9] << 8;
    EXPECT_EQ(int(w0 >> 7 & 31), p.slot);
    EXPECT_EQ(w0 >> 12 & 1, 1u);
    int spots[4][2] = {{int(w0 >> 13 & 127), int(w0 >> 20 & 255) + 128},
                       {int(w1 & 127) + 384, int(w1 >> 7 & 255) + 128},
                       {int(w1 >> 15 & 127), int(w1 >> 22 & 255) + 128},
                       {int(w2 & 127) + 384, int(w2 >> 7 & 255) + 128}};
    int respawned = 0;
    for (int i = 0; i < 2; i++) {
        std::vector<uint8_t> s = waitmessage(w.client, all, 10, 15, 3000);
        ASSERT_EQ(s.size(), 4u);
        int slot, x, y, weapon;
        spawncolumn(s, &slot, &x, &y, &weapon);
        respawned |= 1 << slot;
    }
    EXPECT_EQ(respawned, 1 << p.slot | 1 << w.slot);
    TestClient late;
    ASSERT_TRUE(clientjoin(late, game.release, "127.0.0.4"));
    all.push_back(&late);
    EXPECT_EQ(late.state.score[0], 0);
    EXPECT_EQ(late.state.score[1], 0);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(late.state.objects[i][0], spots[i][0]) << i;
        EXPECT_EQ(late.state.objects[i][1], spots[i][1]) << i;
    }
    // The capturer keeps its 10 points per capture.
    for (const auto& r : late.records)
        if (int(wordof(r) >> 4 & 31) == p.slot) {
            EXPECT_EQ(wordof(r) >> 14 & 1023, 20u);
        }
    EXPECT_EQ(stopgame(game), 0);
}
