// Game rules of the real server over real UDP: joining, positions, relays,
// block actions, hits and deaths, chat, votes and console commands.
#include "fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <gtest/gtest.h>

#include "simulation/weapons.h"
#include "world/edit.h"
#include "world/voxelmap.h"

namespace {

// One server process serves the whole suite, so map edits, kicks and its collected output carry
// over from test to test. Tests that search the output for something new remember its length
// first.
GameServer game;
// Only ever counts up, so an address refused after a kick is not handed to a later client.
int nextaddress = 10;

// A fresh local address per client, so that a kick refuses only that client.
std::string newaddress()
{
    return "127.0.0." + std::to_string(nextaddress++);
}

// Starts the server once for the suite and gives each test its own client list. Tests join players
// through join, which takes a fresh address, and pass the list to every wait so that all their
// connections keep being served.
class ServerGame : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(startgame(game)); }
    static void TearDownTestSuite() { EXPECT_EQ(stopgame(game), 0); }
    // The clients of a test close with it; let the server see them go.
    void TearDown() override { pumpclients({}, 300); }

    int join(Player& p, int team, int weapon, const std::string& name)
    {
        std::string source = newaddress();
        return joinplayer(game, p, team, weapon, name, source.c_str(), all);
    }

    // Points at clients that are local to the test body. They are already destroyed when TearDown
    // runs, which is why it pumps an empty list instead of this one.
    std::vector<TestClient*> all;
};

// Gives the text from byte from up to the NUL or the end of the message; a start past the end
// gives an empty string.
std::string textof(const std::vector<uint8_t>& m, int from)
{
    std::string s;
    for (size_t i = size_t(from); i < m.size() && m[i]; i++)
        s += char(m[i]);
    return s;
}

// Points p's look direction at the chest point of target (its eye one voxel down).
void aimat(Player& p, const Player& target, float sign = 1.0f)
{
    // z grows downwards, so adding 1 aims one voxel below the target's eye. Two players on the
    // same spot still give a length of 1, not a division by zero.
    float d[3] = {target.pos[0] - p.pos[0], target.pos[1] - p.pos[1], target.pos[2] + 1.0f - p.pos[2]};
    float l = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A sign of -1 turns the whole vector round, for a shooter looking exactly away. It goes out
    // unsequenced, so callers pump for a moment before they send the hit that depends on it.
    clientsend(p.client, msgfloats(1, sign * d[0] / l, sign * d[1] / l, sign * d[2] / l), 1);
}

std::vector<uint8_t> hitmsg(int part, int target)
{
    // The id 4 fills the low four bits and the body part the bits above: part 1 gives 0x14, which
    // is also the 20 in the expected hit messages.
    return {uint8_t(4 | part << 4), uint8_t(target)};
}

// The next MSG_POSITION of c about slot, skipping the once-a-second updates of
// others. The wait is for the event, with room for a server that a busy
// machine holds back for seconds: the updates come once a second of its clock.
std::vector<uint8_t> nextposition(TestClient& c, std::vector<TestClient*>& all, int slot)
{
    for (;;) {
        std::vector<uint8_t> m = waitmessage(c, all, 0, 0xFF, 15000);
        if (m.empty() || (m.size() == 14 && m[1] == slot))
            return m;
    }
}

// The next server text (a MSG_CHAT of byte 0 = 14) of c.
std::string nextservertext(TestClient& c, std::vector<TestClient*>& all, int ms = 3000)
{
    // The full mask 0xFF matters: a player's chat line has the kind in its upper bits, such as
    // 0x1E, and does not match. Server text has no slot byte, so it starts at byte 1, not 2.
    std::vector<uint8_t> m = waitmessage(c, all, 14, 0xFF, ms);
    return m.empty() ? "(none)" : textof(m, 1);
}

} // namespace

TEST_F(ServerGame, JoinSendsRecordsAndSpawnsWithTheNameRule)
{
    Player a, b;
    ASSERT_TRUE(join(a, 0, 1, "Ravav"));
    TestClient watcher;
    ASSERT_TRUE(clientjoin(watcher, game.release, newaddress().c_str()));
    // Without this the later waits would not pump the watcher, and it would miss b's spawn.
    all.push_back(&watcher);
    // The join sequence of the watcher held a's record.
    ASSERT_EQ(watcher.records.size(), 1u);
    const std::vector<uint8_t>& r = watcher.records[0];
    // The packed part of a record is three bytes long; the fourth byte that wordof reads already
    // belongs to the colour, so it is masked off.
    uint32_t w = wordof(r) & 0xFFFFFF;
    EXPECT_EQ(int(w >> 4 & 31), a.slot);
    EXPECT_EQ(w >> 9 & 1, 0u);  // Blue
    EXPECT_EQ(w >> 10 & 1, 1u); // submachine gun
    EXPECT_EQ(w >> 11 & 7, 3u); // gun in hand
    // The ten bits above the tool are the score, still 0 for a new player.
    EXPECT_EQ(w >> 14 & 1023, 0u);
    EXPECT_EQ(r[3] | r[4] << 8 | r[5] << 16, 0x7F7F7F);
    EXPECT_EQ(textof(r, 6), "Ravav" + std::to_string(a.slot));
    // Three packed bytes, three of colour, then the name and its NUL: 6 + length + 1.
    EXPECT_EQ(r.size(), 7 + textof(r, 6).size());
    // The watcher takes the next free slot although it has not joined a team.
    EXPECT_EQ(watcher.state.slot, a.slot + 1);

    ASSERT_TRUE(join(b, 1, 0, "Ravav12"));
    std::vector<uint8_t> spawn = waitmessage(watcher, all, 10, 15, 3000);
    int slot, x, y, weapon;
    spawncolumn(spawn, &slot, &x, &y, &weapon);
    EXPECT_EQ(slot, b.slot);
    // Green spawns in the columns from x = 384 up, Blue below 128, as checked for a further down.
    EXPECT_GE(x, 384);
    EXPECT_GE(y, 128);
    EXPECT_LE(y, 383);
    EXPECT_EQ(weapon, 0);
    EXPECT_EQ(textof(spawn, 4), "Ravav12");
    // Four packed bytes, then seven letters and the NUL.
    EXPECT_EQ(spawn.size(), 4 + 8u);
    EXPECT_LT(a.pos[0], 128.0f);
    // A client whose executable differs in one byte gets nothing.
    TestClient stranger;
    // The release number is computed from the client's bytes, so another string gives another
    // number and the server sends no map rows.
    EXPECT_FALSE(clientjoin(stranger, releaseof("test clienT"), newaddress().c_str(), 1500));
    EXPECT_EQ(stranger.rows, 0);
}

TEST_F(ServerGame, PositionsWithinTwoVoxelsAreTakenOthersCorrected)
{
    Player a, b;
    ASSERT_TRUE(join(a, 0, 0, "Ann"));
    ASSERT_TRUE(join(b, 0, 0, "Bob"));
    // Both axes move by the full 2 voxels, a distance of about 2.83, so the limit holds for each
    // axis and not for the distance. z goes from 37.6 to 20 in the same message and is accepted
    // too.
    float x = a.pos[0] + 2.0f, y = a.pos[1] - 2.0f;
    // Bob's once-a-second updates show the move once the server took it; the
    // ones already in his inbox may still carry the old position. Positions
    // travel unsequenced and a loaded machine may drop one: Ann repeats hers
    // as a client does, for a few seconds at most.
    std::vector<uint8_t> seen;
    int tries = 0;
    do {
        // Repeating the message is harmless: once the position is taken, the same one is a move of
        // zero.
        clientsend(a.client, msgfloats(0, x, y, 20.0f), 1);
        seen = nextposition(b.client, all, a.slot);
    } while (!seen.empty() && floatof(seen, 2) != x && ++tries < 8);
    ASSERT_FALSE(seen.empty());
    // The exact comparison works because spawn columns end in .5 and a shift by 2 loses nothing in
    // a float.
    ASSERT_EQ(floatof(seen, 2), x) << "the position within two voxels was not taken";
    // 2.01 away from the accepted position: both players get the correction.
    clientsend(a.client, msgfloats(0, x + 2.01f, y, 20.0f), 1);
    for (Player* p : {&a, &b}) {
        std::vector<uint8_t> m = nextposition(p->client, all, a.slot);
        ASSERT_EQ(m.size(), 14u);
        EXPECT_EQ(m[1], a.slot);
        EXPECT_FLOAT_EQ(floatof(m, 2), x);
        EXPECT_FLOAT_EQ(floatof(m, 6), y);
    }
    // The refused x step must not have moved her, so this one starts from the same place and tests
    // y alone.
    clientsend(a.client, msgfloats(0, x, y + 2.01f, 20.0f), 1);
    std::vector<uint8_t> m = nextposition(a.client, all, a.slot);
    ASSERT_EQ(m.size(), 14u);
    // The correction carries the y the server still holds, not the one just sent.
    EXPECT_FLOAT_EQ(floatof(m, 6), y);
}

TEST_F(ServerGame, OrientationIsRelayedWithin128Voxels)
{
    Player a, b;
    ASSERT_TRUE(join(a, 0, 0, "Ann"));
    ASSERT_TRUE(join(b, 0, 0, "Bob"));
    // At 1.9 voxels a step this takes 67 steps of at least 17 ms, so more than a second.
    walkto(b, a.pos[0] + 127.0f, a.pos[1], a.pos[2], all);
    // Gives the server time to take the last step before the distance counts.
    pumpclients(all, 100);
    // Look directions travel unsequenced and a loaded machine may drop one:
    // Ann repeats hers, as a client does ten times a second.
    std::vector<uint8_t> m;
    // Eight tries of 250 ms, so about two seconds before the test gives up.
    for (int tries = 0; tries < 8 && m.empty(); tries++) {
        clientsend(a.client, msgfloats(1, 0.6f, 0.8f, 0.0f), 1);
        m = waitmessage(b.client, all, 1, 0xFF, 250);
    }
    ASSERT_EQ(m.size(), 14u);
    EXPECT_EQ(m[1], a.slot);
    EXPECT_FLOAT_EQ(floatof(m, 2), 0.6f);
    EXPECT_FLOAT_EQ(floatof(m, 6), 0.8f);
    // Two voxels further, from 127 to 129, is enough to cross the limit of 128.
    walkto(b, a.pos[0] + 129.0f, a.pos[1], a.pos[2], all);
    pumpclients(all, 100);
    // Another direction than before, so a relay that did come would be told apart from the first
    // one.
    clientsend(a.client, msgfloats(1, 0.8f, 0.6f, 0.0f), 1);
    EXPECT_TRUE(waitmessage(b.client, all, 1, 0xFF, 500).empty());
}

TEST_F(ServerGame, KeysToolAndColourAreRelayedToOthers)
{
    Player a, b;
    ASSERT_TRUE(join(a, 0, 0, "Ann"));
    // Bob is on the other team: these relays are not limited to team-mates.
    ASSERT_TRUE(join(b, 1, 0, "Bob"));
    // The low four bits are the id and the upper four the keys, so 2 | 0x10 | 0x80 goes out as
    // 0x92.
    clientsend(a.client, {uint8_t(2 | 0x10 | 0x80)});
    clientsend(a.client, {uint8_t(3 | 0x20)});
    clientsend(a.client, {uint8_t(6 | 2 << 4)});
    // The word is 0x01234567, sent low byte first as 67 45 23 01.
    clientsend(a.client, msgword(7u | 0x123456u << 4));
    // The server passes the bytes on unchanged and appends the sender's slot.
    const std::vector<uint8_t> expected[] = {
        {0x92, uint8_t(a.slot)},
        {0x23, uint8_t(a.slot)},
        {0x26, uint8_t(a.slot)},
        {0x67, 0x45, 0x23, 0x01, uint8_t(a.slot)},
    };
    for (const auto& e : expected)
        EXPECT_EQ(waitmessage(b.client, all, e[0], 0xFF, 2000), e);
    pumpclients(all, 100);
    // The sender must not get its own keys back.
    EXPECT_EQ(countmessages(a.client, 0x92, 0xFF), 0);
}

TEST_F(ServerGame, BlockActionsFollowReachStockAndKeepCopiesEqual)
{
    Player a;
    ASSERT_TRUE(join(a, 0, 0, "Ann"));
    TestClient watcher;
    ASSERT_TRUE(clientjoin(watcher, game.release, newaddress().c_str()));
    all.push_back(&watcher);
    // The map as downloaded before any edit; the relays are replayed on it below.
    std::vector<uint8_t> before = watcher.map;
    int x = int(a.pos[0]), y = int(a.pos[1]);
    int top = FLAT_TOP;
    // The tool is sent first because the build messages that follow need the block in hand.
    clientsend(a.client, {uint8_t(6 | TOOL_BLOCK << 4)});
    std::vector<std::vector<uint8_t>> sent = {
        msgblock(0, x + 5, y, top - 1), // out of reach: ignored
        msgblock(0, x + 2, y, 63),      // z = 63: ignored
        msgblock(3, x + 1, y, top - 1), // action 3 from a client: ignored
        msgblock(0, x + 2, y, top - 1), // built
        msgblock(0, x + 2, y - 1, top - 1),
    };
    for (const auto& m : sent)
        clientsend(a.client, m);
    clientsend(a.client, {uint8_t(6 | TOOL_PICKAXE << 4)});
    // Takes away the first of the two built blocks, so the one at y - 1 is the one left standing.
    clientsend(a.client, msgblock(1, x + 2, y, top - 1));
    clientsend(a.client, {uint8_t(6 | TOOL_SPADE << 4)});
    clientsend(a.client, msgblock(2, x + 1, y + 1, top + 1));
    // Build relays carry the builder's slot as a fifth byte, removals come back as they were sent.
    // The three ignored messages were sent first, so a relay of one of them would fail the first
    // comparison.
    const std::vector<uint8_t> relayed[] = {
        [&] { auto m = msgblock(0, x + 2, y, top - 1); m.push_back(uint8_t(a.slot)); return m; }(),
        [&] { auto m = msgblock(0, x + 2, y - 1, top - 1); m.push_back(uint8_t(a.slot)); return m; }(),
        msgblock(1, x + 2, y, top - 1),
        msgblock(2, x + 1, y + 1, top + 1),
    };
    // Replaces the shared world in memory, so that the relays are applied to the same start the
    // server had.
    ASSERT_TRUE(loadworld(before));
    for (const auto& e : relayed) {
        std::vector<uint8_t> m = waitmessage(watcher, all, 11, 15, 3000);
        ASSERT_EQ(m, e);
        uint32_t w = wordof(m);
        // x and y have nine bits each. z is taken from the signed word, so a top byte of 0xFF
        // would come out as -1 and not 255.
        int bx = int(w >> 6 & 511), by = int(w >> 15 & 511), bz = int(int32_t(w) >> 24);
        switch (w >> 4 & 3) {
        case 0: mapbuild(bx, by, bz, 0x808080); break;
        case 1: mapremoveone(bx, by, bz); break;
        case 2: mapremovecolumn3(bx, by, bz); break;
        }
    }
    // Must be taken here, since the next line loads the old map over the edited world.
    std::vector<int32_t> edited = worldspans();
    // The comma operator reloads the old map and then lists it. A difference proves that the edits
    // did something; without it the comparison with the late client could pass on an untouched
    // world.
    EXPECT_NE(edited, (loadworld(before), worldspans()));
    TestClient late;
    ASSERT_TRUE(clientjoin(late, game.release, newaddress().c_str()));
    all.push_back(&late);
    // A client that connects after the edits downloads them as part of its map, and must end up
    // with the same world as one that followed the relays.
    ASSERT_TRUE(loadworld(late.map));
    EXPECT_EQ(worldspans(), edited);
    EXPECT_EQ(mapsolidraw(x + 2, y - 1, top - 1), 1);
    EXPECT_EQ(mapsolidraw(x + 2, y, top - 1), 0);
    EXPECT_EQ(mapsolidraw(x + 1, y + 1, top + 1), 0);
}

TEST_F(ServerGame, TwelveBlockActionsInASecondKickThreeASecondDoNot)
{
    Player a, b;
    ASSERT_TRUE(join(a, 0, 0, "Ann"));
    ASSERT_TRUE(join(b, 0, 0, "Bob"));
    int x = int(b.pos[0]), y = int(b.pos[1]);
    // Three a second for four seconds: never kicked (the gun has no reach test).
    for (int i = 0; i < 12; i++) {
        // z runs from 50 to 39, so each action names another voxel. Twelve at 333 ms take about
        // four seconds.
        clientsend(b.client, msgblock(1, x, y, 50 - i));
        pumpclients(all, 333);
    }
    pumpclients(all, 300);
    EXPECT_EQ(countmessages(a.client, 11, 15), 12);
    // Counts over the whole output of the suite, so no earlier test may have kicked this slot.
    EXPECT_EQ(countof(game.process.text, "Player " + std::to_string(b.slot) + " kicked"), 0);
    // Twelve within one second, started just after the tick that lowers the
    // counters at a new second.
    time_t start = time(nullptr);
    while (time(nullptr) == start)
        pumpclients(all, 5);
    pumpclients(all, 60);
    // The relays of the slow round are still in these inboxes and would spoil the count below.
    a.client.inbox.clear();
    b.client.inbox.clear();
    // Only output after this point is searched for the kick.
    size_t from = game.process.text.size();
    x = int(a.pos[0]);
    y = int(a.pos[1]);
    for (int i = 0; i < 12; i++)
        clientsend(a.client, msgblock(1, x, y, 50 - i));
    ASSERT_TRUE(serverwaitfor(game.process, "\nPlayer " + std::to_string(a.slot) + " kicked\n", 3000, from))
        << game.process.text.substr(from) << " relays " << countmessages(b.client, 11, 15);
    pumpclients(all, 200);
    // The twelfth action triggers the kick and is not relayed itself, which leaves 11.
    EXPECT_EQ(countmessages(b.client, 11, 15), 11);
    EXPECT_EQ(nextservertext(b.client, all), "Ann kicked");
    EXPECT_EQ(waitmessage(b.client, all, 0x1C, 0xFF, 2000), (std::vector<uint8_t>{0x1C, uint8_t(a.slot)}));
}

TEST_F(ServerGame, HitsFollowTheTeamRuleAndTheAimFilter)
{
    Player s, t, m;
    ASSERT_TRUE(join(s, 0, 0, "Shooter"));
    ASSERT_TRUE(join(t, 1, 0, "Target"));
    ASSERT_TRUE(join(m, 0, 1, "Mate"));
    // Looking away, the hit fails the aim filter; then aimed, it counts.
    aimat(s, t, -1.0f);
    // The look direction is unsequenced and the hit reliable, so nothing but this pause makes the
    // direction arrive first. The same holds for the other short pauses here.
    pumpclients(all, 50);
    clientsend(s.client, hitmsg(HIT_TORSO, t.slot));
    aimat(s, t);
    pumpclients(all, 50);
    clientsend(s.client, hitmsg(0, t.slot)); // no such body part
    clientsend(s.client, hitmsg(HIT_TORSO, t.slot));
    // A torso hit with weapon 0 takes 49, and the second byte is the health left: 51.
    EXPECT_EQ(waitmessage(t.client, all, 4, 15, 3000), (std::vector<uint8_t>{20, 100 - 49}));
    // A team-mate counts only right after it dug on its own half.
    aimat(s, m);
    pumpclients(all, 50);
    // Too early: the mate has not dug yet. The count at the end would find a second hit message if
    // this one had counted.
    clientsend(s.client, hitmsg(HIT_LIMB, m.slot));
    clientsend(m.client, msgblock(1, int(m.pos[0]), int(m.pos[1]), FLAT_TOP));
    // Seeing the relay proves that the server handled the dig, so the next hit cannot overtake it.
    ASSERT_FALSE(waitmessage(s.client, all, 11, 15, 3000).empty());
    clientsend(s.client, hitmsg(HIT_LIMB, m.slot));
    EXPECT_EQ(waitmessage(m.client, all, 4, 15, 3000), (std::vector<uint8_t>{20, 100 - 33}));
    // Just over two seconds, after which the dig no longer allows a hit on the mate.
    pumpclients(all, 2100);
    clientsend(s.client, hitmsg(HIT_LIMB, m.slot));
    // Lets the server judge this hit while the shooter still looks at the mate; turning to the
    // target too soon would make the aim filter refuse it instead.
    pumpclients(all, 50);
    aimat(s, t);
    pumpclients(all, 50);
    clientsend(s.client, hitmsg(HIT_HEAD, t.slot));
    // The head shot kills; the hit on the mate two seconds later did nothing.
    int code = 29 + 32 * t.slot + 1024 * s.slot;
    EXPECT_EQ(waitmessage(m.client, all, 13, 15, 3000), (std::vector<uint8_t>{uint8_t(code), uint8_t(code >> 8)}));
    // The one hit that counted was already taken out by the wait above, so any message left would
    // come from the hit before the dig or the late one.
    EXPECT_EQ(countmessages(m.client, 4, 15), 0);
}

TEST_F(ServerGame, DeathsRespawnAfterFiveToSixSecondsWithChanges)
{
    Player s, t, u, v;
    ASSERT_TRUE(join(s, 0, 0, "Shooter"));
    ASSERT_TRUE(join(t, 1, 0, "Target"));
    ASSERT_TRUE(join(u, 0, 0, "Changer"));
    ASSERT_TRUE(join(v, 0, 0, "Turncoat"));
    pumpclients(all, 100);
    // Drops the spawns from joining, which have the same id as the respawns counted below.
    s.client.inbox.clear();
    aimat(s, t);
    pumpclients(all, 50);
    clientsend(s.client, hitmsg(HIT_HEAD, t.slot));
    // Bit 4 chooses weapon (1) or team (0) and the new value starts at bit 5, so this byte is
    // 0x38, the one expected back below.
    clientsend(u.client, {uint8_t(8 | 1 << 4 | 1 << 5)}); // weapon change to the submachine gun
    clientsend(v.client, {uint8_t(8 | 0 << 4 | 1 << 5)}); // team change to Green
    std::vector<int> codes;
    for (int i = 0; i < 3; i++) {
        std::vector<uint8_t> k = waitmessage(s.client, all, 13, 15, 3000);
        ASSERT_EQ(k.size(), 2u);
        codes.push_back(k[0] | k[1] << 8);
    }
    time_t died = time(nullptr);
    // The three messages come from different connections, so the order of the deaths is not fixed.
    std::sort(codes.begin(), codes.end());
    // A death by a change has neither the 16 nor a killer: slot 2 gives 13 + 64 = 77.
    std::vector<int> expected = {29 + 32 * t.slot + 1024 * s.slot, 13 + 32 * u.slot, 13 + 32 * v.slot};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(waitmessage(s.client, all, 0x38, 0xFF, 3000), (std::vector<uint8_t>{0x38, uint8_t(u.slot)}));
    // A dead player is not killed again; the weapon change still counts.
    clientsend(u.client, {uint8_t(8 | 1 << 4 | 1 << 5)});
    int respawned = 0;
    while (respawned < 3) {
        std::vector<uint8_t> m = waitmessage(s.client, all, 10, 15, 8000);
        // A respawn is the four packed bytes alone; a first spawn has the name after them and
        // would be longer.
        ASSERT_EQ(m.size(), 4u);
        double elapsed = difftime(time(nullptr), died);
        EXPECT_GE(elapsed, 5.0);
        // time() counts whole seconds, so a wait of just under six can show as one more.
        EXPECT_LE(elapsed, 7.0);
        int slot, x, y, weapon;
        spawncolumn(m, &slot, &x, &y, &weapon);
        if (slot == u.slot) {
            EXPECT_EQ(weapon, 1);
        }
        // The new side takes effect at the respawn: Green columns start at x = 384.
        if (slot == v.slot) {
            EXPECT_GE(x, 384);
        }
        // Counts up to the three players that died, whatever order they come back in.
        respawned += slot == t.slot || slot == u.slot || slot == v.slot;
    }
    // A second death of the changer would still be in the inbox here.
    EXPECT_EQ(countmessages(s.client, 13, 15), 0);
    // The kill of an enemy scored; the record a new client gets shows it.
    TestClient late;
    ASSERT_TRUE(clientjoin(late, game.release, newaddress().c_str()));
    all.push_back(&late);
    for (const auto& r : late.records)
        if (int(wordof(r) >> 4 & 31) == s.slot) {
            // One kill is one point, and the two deaths by change add nothing to the shooter.
            EXPECT_EQ(wordof(r) >> 14 & 1023, 1u);
        }
}

TEST_F(ServerGame, ChatGoesToJoinedOthersOrTheTeam)
{
    Player a, b, g;
    ASSERT_TRUE(join(a, 0, 0, "Ann"));
    ASSERT_TRUE(join(b, 0, 0, "Bob"));
    ASSERT_TRUE(join(g, 1, 0, "Gus"));
    // Connected but on no team: its lines reach joined players, while it receives no chat itself.
    TestClient lurker;
    ASSERT_TRUE(clientjoin(lurker, game.release, newaddress().c_str()));
    all.push_back(&lurker);
    clientsend(a.client, msgchat(1, "hello all"));
    clientsend(a.client, msgchat(2, "blue only"));
    clientsend(lurker, msgchat(1, "from outside"));
    // A fixed pause, because half of what is checked is that nothing arrives.
    pumpclients(all, 500);
    auto chats = [](const TestClient& c) {
        std::vector<std::string> out;
        for (const auto& m : c.inbox)
            if (!m.empty() && (m[0] & 15) == 14)
                out.push_back(std::to_string(m[1]) + ":" + textof(m, 2));
        std::sort(out.begin(), out.end());
        return out;
    };
    std::string from = std::to_string(a.slot) + ":";
    std::string outside = std::to_string(lurker.state.slot) + ":from outside";
    std::vector<std::string> blue = {from + "hello all", from + "blue only", outside};
    // Lines from two senders can arrive in either order, so both sides are sorted before they are
    // compared.
    std::sort(blue.begin(), blue.end());
    EXPECT_EQ(chats(b.client), blue);
    std::vector<std::string> green = {from + "hello all", outside};
    std::sort(green.begin(), green.end());
    EXPECT_EQ(chats(g.client), green);
    EXPECT_EQ(chats(a.client), (std::vector<std::string>{outside}));
    EXPECT_TRUE(chats(lurker).empty());
}

TEST_F(ServerGame, VoteKickNeedsTwoYesVotesAndRefusesTheAddress)
{
    Player a, b, g, h;
    ASSERT_TRUE(join(a, 0, 0, "Ann"));
    ASSERT_TRUE(join(b, 0, 0, "Bob"));
    std::string gaddress = newaddress();
    ASSERT_TRUE(joinplayer(game, g, 1, 0, "Gus", gaddress.c_str(), all));
    ASSERT_TRUE(join(h, 1, 0, "Hal"));
    clientsend(a.client, msgchat(1, "/votekick" + std::to_string(g.slot)));
    EXPECT_EQ(nextservertext(h.client, all), "Votecast against Gus Chat /y for yes");
    clientsend(a.client, msgchat(1, "/Y"));
    clientsend(a.client, msgchat(1, "/votekick " + std::to_string(h.slot)));
    pumpclients(all, 100);
    clientsend(b.client, msgchat(1, "/y"));
    EXPECT_EQ(nextservertext(h.client, all), "Need 1 more votes");
    clientsend(b.client, msgchat(1, "/yes"));
    pumpclients(all, 100);
    clientsend(a.client, msgchat(1, "/yes"));
    EXPECT_EQ(nextservertext(h.client, all), "Gus kicked");
    EXPECT_EQ(waitmessage(h.client, all, 0x1C, 0xFF, 2000), (std::vector<uint8_t>{0x1C, uint8_t(g.slot)}));
    // Commands are never relayed as chat.
    EXPECT_EQ(countmessages(h.client, 0x1E, 0xFF), 0);
    ASSERT_TRUE(serverwaitfor(game.process, "\nPlayer " + std::to_string(g.slot) + " kicked\n", 2000));
    // The kicked address is refused, also once somebody else is kicked.
    TestClient again;
    EXPECT_FALSE(clientjoin(again, game.release, gaddress.c_str(), 1500));
    clientclose(again);
    serverinput(game.process, "kick " + std::to_string(h.slot) + "\n");
    ASSERT_TRUE(serverwaitfor(game.process, "\nPlayer " + std::to_string(h.slot) + " kicked\n", 2000));
    TestClient still;
    EXPECT_FALSE(clientjoin(still, game.release, gaddress.c_str(), 1500));
    clientclose(still);
}

TEST_F(ServerGame, ConsoleCommandsAndTheLineEditor)
{
    Player a;
    std::string source = newaddress();
    ASSERT_TRUE(joinplayer(game, a, 0, 0, "Ann", source.c_str(), all));
    std::string notice = "connected from " + source + "\n";
    ASSERT_TRUE(serverwaitfor(game.process, notice, 2000));
    // Everything after this notice belongs to the commands below and is compared as a whole at the
    // end.
    size_t from = game.process.text.rfind(notice) + notice.size();
    // Nobody is in slot 31, so the command is answered like an unknown one.
    serverinput(game.process, "kick 31\n");
    serverinput(game.process, "hello\n");
    // An empty line prints nothing: the expected text has just two replies for the three lines.
    serverinput(game.process, "\n");
    // 0x7f deletes the x, and the editor prints what is left, "kic", on a new line.
    serverinput(game.process, "kicx\x7f");
    ASSERT_TRUE(serverwaitfor(game.process, "\nInvalid command\n\nInvalid command\n\nkic", 3000, from));
    // Completes the word to "kick". The leading zero and the words after the number must not
    // matter.
    serverinput(game.process, "k 0" + std::to_string(a.slot) + " and more\n");
    ASSERT_TRUE(serverwaitfor(game.process, "\nkic\nPlayer " + std::to_string(a.slot) + " kicked\n", 3000, from));
    // The line holds 63 characters: the rest of a longer one is dropped.
    serverinput(game.process, std::string(70, 'z') + "\x7f");
    std::string shortened = "\n" + std::string(62, 'z');
    ASSERT_TRUE(serverwaitfor(game.process, shortened, 3000, from));
    serverinput(game.process, "\n");
    ASSERT_TRUE(serverwaitfor(game.process, shortened + "\nInvalid command\n", 3000, from));
    // An exact comparison, so any other output in between would fail it too.
    EXPECT_EQ(game.process.text.substr(from), "\nInvalid command\n\nInvalid command\n\nkic\nPlayer " +
                                                  std::to_string(a.slot) + " kicked\n" + shortened +
                                                  "\nInvalid command\n");
}

TEST_F(ServerGame, MalformedPacketsOfEveryIdChangeNothing)
{
    Player a, o;
    ASSERT_TRUE(join(a, 0, 0, "Ann"));
    ASSERT_TRUE(join(o, 1, 0, "Olaf"));
    TestClient stranger; // connected, never joined
    ASSERT_TRUE(clientjoin(stranger, game.release, newaddress().c_str()));
    all.push_back(&stranger);
    // With the aim already right, the bad hits below can be refused only for their own faults, not
    // by the aim filter.
    aimat(a, o);
    pumpclients(all, 100);
    // A snapshot to compare with at the end: records, scores and map as a new client receives
    // them.
    TestClient before;
    ASSERT_TRUE(clientjoin(before, game.release, newaddress().c_str()));
    all.push_back(&before);
    ASSERT_TRUE(loadworld(before.map));
    std::vector<int32_t> mapbefore = worldspans();

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    auto grenade = [](float fuse, size_t length) {
        std::vector<uint8_t> m(length, 0);
        m[0] = 5;
        // The fuse follows the id, so a whole message has 5 bytes. With a length of 4 just 3 bytes
        // of the float are copied, which keeps the copy inside the vector.
        memcpy(&m[1], &fuse, std::min<size_t>(4, length - 1));
        return m;
    };
    // Cuts a valid message short or pads it with zeros, so that the length is its only fault.
    auto resized = [](std::vector<uint8_t> m, size_t length) {
        m.resize(length, 0);
        return m;
    };
    // Wrong lengths, values out of range and ids a client has no business sending. None may be
    // relayed or change the state.
    const std::vector<std::vector<uint8_t>> reliable = {
        {0x12, 0},                                                    // move keys, 2 bytes
        {0x23, 0},                                                    // action keys, 2 bytes
        {0x14},                                                       // hit, 1 byte
        {0x14, uint8_t(o.slot), 0},                                   // hit, 3 bytes
        {0x14, 200},                                                  // hit on slot 200
        {0x14, 40},                                                   // hit on slot 40
        {0x04, uint8_t(o.slot)},                                      // body part 0
        {0x74, uint8_t(o.slot)},                                      // body part 7
        grenade(1.0f, 4), grenade(1.0f, 6), grenade(nan, 5), grenade(-1.0f, 5), grenade(3.5f, 5), grenade(inf, 5),
        {0x26, 0},                                                    // tool, 2 bytes
        {0x56},                                                       // tool 5
        {0xF6},                                                       // tool 15
        resized(msgword(7u | 0x123456u << 4), 3), resized(msgword(7u | 0x123456u << 4), 5),
        {0x18, 0},                                                    // weapon change, 2 bytes
        {uint8_t(8 | 1 << 4 | 7 << 5)},                               // weapon 7
        {uint8_t(8 | 0 << 4 | 5 << 5)},                               // team 5
        {0x09, 1, 2}, {0x0A, 0, 0, 0}, {0x1C, 3}, {0x0C, 0, 0, 0}, {0x0D, 0}, {0x0F, 1, 2, 3, 4},
        resized(msgblock(1, 10, 10, 30), 3), resized(msgblock(1, 10, 10, 30), 5),
        msgblock(1, 10, 10, 63), msgword(11u | 1u << 4 | 10u << 6 | 10u << 15 | 0xFFu << 24),
        msgblock(3, int(a.pos[0]), int(a.pos[1]), FLAT_TOP),
    };
    // A position or direction has 13 bytes: the id and three floats. The padded position is one
    // voxel off, near enough to be accepted, so taking it would show. NaN compares false with
    // everything and passes a test that asks only whether a step is too far.
    const std::vector<std::vector<uint8_t>> unsequenced = {
        resized(msgfloats(0, a.pos[0], a.pos[1], a.pos[2]), 12), resized(msgfloats(0, a.pos[0] + 1, a.pos[1], 0), 14),
        msgfloats(0, nan, a.pos[1], a.pos[2]), msgfloats(0, a.pos[0], inf, a.pos[2]),
        msgfloats(0, a.pos[0], a.pos[1], nan), resized(msgfloats(1, 1, 0, 0), 12), resized(msgfloats(1, 1, 0, 0), 14),
        msgfloats(1, nan, 0, 0), msgfloats(1, 0, inf, 0),
    };
    // These go out before the reliable batch and with gaps, as their order is not kept otherwise.
    for (const auto& m : unsequenced) {
        clientsend(a.client, m, 1);
        pumpclients(all, 20);
    }
    for (const auto& m : reliable)
        clientsend(a.client, m);
    // A join that is too short or names a weapon that does not exist.
    clientsend(stranger, {0x08});
    clientsend(stranger, msgjoin(0, 5, "Bad"));
    // The last message of the batch: a chat line without its NUL, cut to 95 characters.
    std::vector<uint8_t> longchat(1 + 300, 'x');
    longchat[0] = 0x1E;
    // Reliable messages stay in order, so once the other player has this line, the server has
    // handled all the bad ones of the batch.
    clientsend(a.client, longchat);
    std::vector<uint8_t> chat = waitmessage(o.client, all, 0x1E, 0xFF, 5000);
    // Id and slot, 95 characters and the NUL the server adds: 98 bytes.
    ASSERT_EQ(chat.size(), 2 + 95 + 1u);
    EXPECT_EQ(chat[1], a.slot);
    EXPECT_EQ(textof(chat, 2), std::string(95, 'x'));
    pumpclients(all, 300);
    // Nothing reached the others but the periodic positions, which still
    // show a where it stood.
    int positions = 0;
    // The first aimat leaves no trace here: the teams spawn more than 128 voxels apart, too far
    // for a look direction to be relayed.
    for (const auto& m : o.client.inbox) {
        ASSERT_FALSE(m.empty());
        EXPECT_EQ(m[0], 0) << "message id " << int(m[0] & 15);
        if (m.size() == 14 && m[1] == a.slot) {
            EXPECT_FLOAT_EQ(floatof(m, 2), a.pos[0]);
            EXPECT_FLOAT_EQ(floatof(m, 6), a.pos[1]);
            positions++;
        }
    }
    // Longer than the one second between updates, so at least one more position comes in.
    pumpclients(all, 1100);
    for (const auto& m : o.client.inbox)
        if (m.size() == 14 && m[0] == 0 && m[1] == a.slot) {
            EXPECT_FLOAT_EQ(floatof(m, 2), a.pos[0]);
            positions++;
        }
    EXPECT_GT(positions, 0);
    // Had one of the bad joins been taken, its spawn message would be here.
    EXPECT_EQ(countmessages(stranger, 10, 15), 0);
    // The world, the records and the game state are what they were; a's
    // health is full (a first real hit leaves 51).
    TestClient after;
    ASSERT_TRUE(clientjoin(after, game.release, newaddress().c_str()));
    all.push_back(&after);
    // The records hold team, weapon, tool, score, colour and name, so a bad message that changed
    // one of these would show.
    EXPECT_EQ(after.records, before.records);
    EXPECT_EQ(std::memcmp(&after.state.score, &before.state.score, sizeof before.state.score), 0);
    EXPECT_EQ(after.state.caplimit, before.state.caplimit);
    ASSERT_TRUE(loadworld(after.map));
    EXPECT_EQ(worldspans(), mapbefore);
    // Puts tool 3, the gun, in hand, so that the last hit is judged like a normal shot.
    clientsend(o.client, {uint8_t(6 | 3 << 4)});
    aimat(o, a);
    pumpclients(all, 100);
    clientsend(o.client, hitmsg(HIT_TORSO, a.slot));
    // 51 is what a torso hit leaves of 100; damage from an earlier message would leave less.
    EXPECT_EQ(waitmessage(a.client, all, 4, 15, 3000), (std::vector<uint8_t>{20, 100 - 49}));
}

TEST_F(ServerGame, OnlyThePickaxeGivesBlocksBack)
{
    Player p;
    ASSERT_TRUE(join(p, 0, 0, "Digger"));
    // Read from the state the server sent, so the test follows the base wherever it was placed.
    const int* base = p.client.state.objects[2];
    const float ground = float(FLAT_TOP) - 2.4f;
    // Four voxels beside the spot on the base, and one column short of the block at base x + 5, so
    // the block is within reach.
    float off[2] = {float(base[0]) + 4.5f, float(base[1]) + 0.5f};
    float on[2] = {float(base[0]) + 0.5f, float(base[1]) + 0.5f};
    int x = base[0] + 5, y = base[1];
    const struct {
        int tool;
        // How many 0x49 messages the step onto the base should bring. The pickaxe returns the
        // block, so the stock is full and none comes.
        int restocked;
    } cases[] = {{TOOL_SPADE, 1}, {TOOL_GUN, 1}, {TOOL_PICKAXE, 0}};
    // Each case ends with a full stock, either by the restock or by the returned block, so the
    // next one starts level.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        // Beside the base: one block built, then taken away again with the tool.
        walkto(p, off[0], off[1], ground, all);
        clientsend(p.client, {uint8_t(6 | TOOL_BLOCK << 4)});
        clientsend(p.client, msgblock(0, x, y, FLAT_TOP - 1));
        clientsend(p.client, {uint8_t(6 | c.tool << 4)});
        // The spade digs with action 2, the gun and the pickaxe with action 1.
        clientsend(p.client, msgblock(c.tool == TOOL_SPADE ? 2 : 1, x, y, FLAT_TOP - 1));
        // Waits for the relays of both the build and the removal, so the stock is settled before
        // the player walks.
        for (int i = 0; i < 2; i++)
            ASSERT_FALSE(waitmessage(p.client, all, 11, 15, 3000).empty());
        // A restock message from before this point must not count for the case.
        p.client.inbox.clear();
        // On the base a player short of one block is restocked.
        walkto(p, on[0], on[1], ground, all);
        pumpclients(all, 300);
        EXPECT_EQ(countmessages(p.client, 0x49, 0xFF), c.restocked);
    }
}
