// A server with all 32 slots taken: the name rule by slot, the vote that
// needs eight yes votes, and a console kick of slot 0x1f.
#include "fixture.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Reads up to the NUL or the end of the message, so text without a NUL ends with the message.
std::string textof(const std::vector<uint8_t>& m, int from)
{
    std::string s;
    for (size_t i = size_t(from); i < m.size() && m[i]; i++)
        s += char(m[i]);
    return s;
}

} // namespace

TEST(ServerFull, ThirtyTwoPlayers)
{
    GameServer game;
    ASSERT_TRUE(startgame(game));
    std::vector<std::unique_ptr<TestClient>> clients;
    std::vector<TestClient*> all;
    for (int i = 0; i < 32; i++) {
        clients.push_back(std::make_unique<TestClient>());
        ASSERT_TRUE(clientbegin(*clients.back(), game.release, ("127.0.1." + std::to_string(i + 1)).c_str()));
        all.push_back(clients.back().get());
    }
    // Downloads run side by side; each connection gets the next free slot.
    // 32 downloads take a few seconds, longer on a busy machine.
    clientsjoin(all, 90000);
    std::vector<TestClient*> byslot(32, nullptr);
    serverwaitfor(game.process, "\x01", 100); // what the server printed so far, for a failure
    for (TestClient* c : all) {
        ASSERT_TRUE(c->joined) << "rows " << c->rows << (c->disconnected ? ", disconnected" : "") << "\n"
                               << game.process.text;
        ASSERT_EQ(byslot[size_t(c->state.slot)], nullptr);
        byslot[size_t(c->state.slot)] = c;
    }
    // No 33rd connection.
    TestClient extra;
    EXPECT_FALSE(clientconnect(extra, game.release, "127.0.2.1", 1000));
    clientclose(extra);

    for (int s = 0; s < 32; s++) {
        char name[16];
        snprintf(name, sizeof name, "P%d", s);
        const char* given = s == 12 ? "Ravav" : s == 13 ? "Ravav12" : s == 14 ? "" : name;
        clientsend(*byslot[size_t(s)], msgjoin(s & 1, 0, given));
    }
    TestClient& observer = *byslot[0];
    std::vector<std::string> names(32, "?");
    for (int i = 0; i < 32; i++) {
        std::vector<uint8_t> m = waitmessage(observer, all, 10, 15, 5000);
        ASSERT_GT(m.size(), 4u);
        names[size_t(wordof(m) >> 4 & 31)] = textof(m, 4);
    }
    EXPECT_EQ(names[12], "Ravav12");
    EXPECT_EQ(names[13], "Ravav12");
    EXPECT_EQ(names[14], "");
    EXPECT_EQ(names[31], "P31");

    // 32 connected: eight yes votes are needed.
    clientsend(*byslot[1], msgchat(1, "/votekick 30"));
    auto servertext = [&] {
        std::vector<uint8_t> m = waitmessage(observer, all, 14, 0xFF, 3000);
        return m.empty() ? std::string("(none)") : textof(m, 1);
    };
    EXPECT_EQ(servertext(), "Votecast against P30 Chat /y for yes");
    for (int voter = 1; voter <= 8; voter++) {
        clientsend(*byslot[size_t(voter)], msgchat(1, "/y"));
        char expected[32];
        snprintf(expected, sizeof expected, voter < 8 ? "Need %d more votes" : "P30 kicked", 8 - voter);
        EXPECT_EQ(servertext(), expected);
    }
    ASSERT_TRUE(serverwaitfor(game.process, "\nPlayer 30 kicked\n", 3000));
    serverinput(game.process, "kick 0x1f\n");
    ASSERT_TRUE(serverwaitfor(game.process, "\nPlayer 31 kicked\n", 3000));
    EXPECT_EQ(servertext(), "P31 kicked");
    EXPECT_EQ(waitmessage(observer, all, 0x1C, 0xFF, 2000), (std::vector<uint8_t>{0x1C, 30}));
    EXPECT_EQ(waitmessage(observer, all, 0x1C, 0xFF, 2000), (std::vector<uint8_t>{0x1C, 31}));
    clients.clear();
    EXPECT_EQ(stopgame(game), 0);
}
