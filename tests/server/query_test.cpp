// The server query against the real server: what it answers, that it takes
// no slot, the flood limit, and hostile datagrams that get nothing.
#include "fixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "net/queryclient.h"
#include "net/serverquery.h"

namespace {

const uint32_t LOOPBACK = htonl(0x7F000001);

// A plain UDP socket from a chosen local address, for datagrams of any shape.
struct RawSocket {
    int fd = -1;
    explicit RawSocket(const char* source)
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, source, &a.sin_addr);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~RawSocket() { close(fd); }
    void send(const std::vector<uint8_t>& bytes) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = LOOPBACK;
        to.sin_port = htons(testgameport);
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // The next datagram within the wait, empty when none came.
    std::vector<uint8_t> receive(int milliseconds) const
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, milliseconds) <= 0)
            return {};
        std::vector<uint8_t> bytes(2048);
        ssize_t n = recv(fd, bytes.data(), bytes.size(), 0);
        bytes.resize(n > 0 ? size_t(n) : 0);
        return bytes;
    }
};

std::vector<uint8_t> request(uint32_t token)
{
    std::vector<uint8_t> bytes(QUERY_REQUEST_BYTES);
    encodequeryrequest(token, bytes.data());
    return bytes;
}

// The answer to one query through the net/ client call.
QueryAnswer ask()
{
    QueryResult r{};
    EXPECT_EQ(queryserver(LOOPBACK, testgameport, 3000, &r), QUERY_ANSWERED);
    EXPECT_EQ(r.port, testgameport);
    EXPECT_GE(r.roundtripms, 0);
    EXPECT_LT(r.roundtripms, 3000);
    return r.answer;
}

// The connections the server has printed, up to an answer to "ticks" that
// shows everything before it has been read.
int consoleconnections(GameServer& game)
{
    size_t from = game.process.text.size();
    serverinput(game.process, "ticks\n");
    EXPECT_TRUE(serverwaitfor(game.process, "Ticks:", 5000, from));
    return countof(game.process.text, "connected from");
}

} // namespace

TEST(ServerQuery, AnswersWithNameLimitMapScoreAndPlayersWithoutTakingASlot)
{
    GameServer game;
    ASSERT_TRUE(startgame(game, "caplimit 5\n", 2));
    QueryAnswer a = ask();
    EXPECT_STREQ(a.servername, "Test Server");
    EXPECT_STREQ(a.mapname, "flat");
    EXPECT_EQ(a.maxplayers, 2);
    EXPECT_EQ(a.caplimit, 5);
    EXPECT_EQ(a.score[0], 0);
    EXPECT_EQ(a.score[1], 0);
    EXPECT_EQ(a.playercount, 0);
    EXPECT_EQ(a.version, QUERY_VERSION);
    EXPECT_EQ(a.spectators, 0);
    EXPECT_EQ(a.spectatorlimit, 8);

    // An older client asks in the first version and gets the answer it reads:
    // nothing after the last player.
    RawSocket older("127.0.0.9");
    std::vector<uint8_t> first(QUERY_FIRST_REQUEST_BYTES);
    encodequeryrequest(5, first.data(), QUERY_VERSION_FIRST);
    older.send(first);
    std::vector<uint8_t> m = older.receive(5000);
    ASSERT_TRUE(decodequeryanswer(m.data(), m.size(), &a));
    EXPECT_EQ(a.version, QUERY_VERSION_FIRST);
    EXPECT_EQ(m.size(), QUERY_HEADER_BYTES + 5 + sizeof "Test Server" + sizeof "flat");

    // Two queries of their own before each join: neither is a connection, so
    // both players get in and take slots 0 and 1 of the two.
    std::vector<TestClient*> all;
    Player blue, green;
    ask();
    ASSERT_TRUE(joinplayer(game, blue, 0, 0, "Alice", "127.0.0.1", all));
    ask();
    ASSERT_TRUE(joinplayer(game, green, 1, 1, "Bob", "127.0.0.2", all));
    EXPECT_EQ(blue.slot, 0);
    EXPECT_EQ(green.slot, 1);
    // The server is full: a third connection is refused, a query answered.
    TestClient third;
    EXPECT_FALSE(clientconnect(third, game.release, "127.0.0.3", 1000));
    a = ask();
    ASSERT_EQ(a.playercount, 2);
    EXPECT_EQ(a.players[0].slot, 0);
    EXPECT_EQ(a.players[0].team, 0);
    EXPECT_STREQ(a.players[0].name, "Alice");
    EXPECT_EQ(a.players[1].slot, 1);
    EXPECT_EQ(a.players[1].team, 1);
    EXPECT_STREQ(a.players[1].name, "Bob");
    // Only the two players were ever connections.
    EXPECT_EQ(consoleconnections(game), 2);

    // A player who has connected but not chosen a team is listed without one.
    clientclose(green.client);
    all.pop_back();
    TestClient newcomer;
    ASSERT_TRUE(clientjoin(newcomer, game.release, "127.0.0.4"));
    a = ask();
    ASSERT_EQ(a.playercount, 2);
    EXPECT_EQ(a.players[1].slot, 1);
    EXPECT_EQ(a.players[1].team, int(QUERY_NO_TEAM));
    EXPECT_STREQ(a.players[1].name, "");
    EXPECT_EQ(stopgame(game), 0);
}

TEST(ServerQuery, AFloodFromOneAddressIsCutToItsBudget)
{
    GameServer game;
    ASSERT_TRUE(startgame(game));
    RawSocket flood("127.0.0.5");
    for (uint32_t i = 0; i < 200; i++)
        flood.send(request(i));
    // The last request is answered only once the server has dealt with all
    // before it; a marker from another address shows when that is.
    RawSocket marker("127.0.0.6");
    marker.send(request(9999));
    ASSERT_FALSE(marker.receive(5000).empty());
    int answers = 0;
    std::vector<uint8_t> m;
    while (!(m = flood.receive(200)).empty()) {
        QueryAnswer a;
        ASSERT_TRUE(decodequeryanswer(m.data(), m.size(), &a));
        answers++;
    }
    // The burst and what the rate added while the 200 arrived (well under a
    // second even on a loaded machine; a few more allowed).
    EXPECT_GE(answers, 1);
    EXPECT_LE(answers, 16);
    EXPECT_EQ(stopgame(game), 0);
}

TEST(ServerQuery, HostileDatagramsGetNothingAndChangeNothing)
{
    GameServer game;
    ASSERT_TRUE(startgame(game));
    std::vector<TestClient*> all;
    Player player;
    ASSERT_TRUE(joinplayer(game, player, 0, 0, "Stays", "127.0.0.1", all));

    std::vector<uint8_t> good = request(1);
    auto changed = [&](size_t length, size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes.resize(length, 0);
        if (at < length)
            bytes[at] = value;
        return bytes;
    };
    std::vector<uint8_t> answer(QUERY_ANSWER_MAX_BYTES);
    QueryAnswer shaped{};
    shaped.version = QUERY_VERSION;
    shaped.maxplayers = 1;
    answer.resize(encodequeryanswer(shaped, answer.data()));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"the magic alone", changed(4, 4, 0)},
        {"one byte short", changed(QUERY_REQUEST_BYTES - 1, 0, 0xFF)},
        {"one byte long", changed(QUERY_REQUEST_BYTES + 1, 0, 0xFF)},
        {"far too long", changed(1400, 0, 0xFF)},
        {"wrong version", changed(QUERY_REQUEST_BYTES, 4, 3)},
        {"version 1 at version 2's length", changed(QUERY_REQUEST_BYTES, 4, 1)},
        {"an answer's kind", changed(QUERY_REQUEST_BYTES, 5, QUERY_KIND_ANSWER)},
        {"an answer", answer},
        {"padding not zero", changed(QUERY_REQUEST_BYTES, 100, 7)},
        {"empty", {}},
    };
    RawSocket hostile("127.0.0.7");
    for (const Case& c : cases)
        hostile.send(c.bytes);
    // The datagrams arrive in order: by the time this one's answer is back,
    // any answer to those before it would be here first.
    hostile.send(request(4242));
    std::vector<uint8_t> m = hostile.receive(5000);
    QueryAnswer a;
    ASSERT_TRUE(decodequeryanswer(m.data(), m.size(), &a));
    EXPECT_EQ(a.token, 4242u);
    EXPECT_TRUE(hostile.receive(200).empty());
    // The wrong magic reaches ENet (which ignores it) and not the query.
    RawSocket other("127.0.0.8");
    other.send(changed(QUERY_REQUEST_BYTES, 3, 'X'));
    other.send(request(77));
    m = other.receive(5000);
    ASSERT_TRUE(decodequeryanswer(m.data(), m.size(), &a));
    EXPECT_EQ(a.token, 77u);
    EXPECT_TRUE(other.receive(200).empty());

    // The player is still there, nobody else connected, and the game goes on.
    EXPECT_EQ(a.playercount, 1);
    EXPECT_STREQ(a.players[0].name, "Stays");
    EXPECT_EQ(consoleconnections(game), 1);
    EXPECT_FALSE(player.client.disconnected);
    clientsend(player.client, msgchat(CHAT_ALL, "/votekick " + std::to_string(player.slot)));
    EXPECT_FALSE(waitmessage(player.client, all, 14, 0xFF, 3000).empty());
    EXPECT_EQ(stopgame(game), 0);
}
