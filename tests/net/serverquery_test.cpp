// The server query's request and answer codec and its answer budgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "net/querylimit.h"
#include "net/serverquery.h"

namespace {

// A full server with the longest names: the longest answer there is.
QueryAnswer fullanswer()
{
    QueryAnswer a{};
    a.version = QUERY_VERSION;
    a.token = 0xA1B2C3D4;
    a.maxplayers = 32;
    a.caplimit = 63;
    a.score[0] = 62;
    a.score[1] = 7;
    snprintf(a.servername, sizeof a.servername, "%s", std::string(31, 'S').c_str());
    snprintf(a.mapname, sizeof a.mapname, "%s", std::string(31, 'M').c_str());
    a.playercount = 32;
    for (int i = 0; i < 32; i++) {
        a.players[i].slot = 31 - i;
        a.players[i].team = i % 3 == 2 ? QUERY_NO_TEAM : i % 3;
        snprintf(a.players[i].name, sizeof a.players[i].name, "Player%09d", i);
    }
    a.spectators = 31;
    a.spectatorlimit = 32;
    return a;
}

std::vector<uint8_t> encoded(const QueryAnswer& a)
{
    std::vector<uint8_t> out(QUERY_ANSWER_MAX_BYTES);
    out.resize(encodequeryanswer(a, out.data()));
    return out;
}

void expectsame(const QueryAnswer& a, const QueryAnswer& b)
{
    EXPECT_EQ(a.token, b.token);
    EXPECT_EQ(a.maxplayers, b.maxplayers);
    EXPECT_EQ(a.caplimit, b.caplimit);
    EXPECT_EQ(a.score[0], b.score[0]);
    EXPECT_EQ(a.score[1], b.score[1]);
    EXPECT_STREQ(a.servername, b.servername);
    EXPECT_STREQ(a.mapname, b.mapname);
    ASSERT_EQ(a.playercount, b.playercount);
    for (int i = 0; i < a.playercount; i++) {
        EXPECT_EQ(a.players[i].slot, b.players[i].slot);
        EXPECT_EQ(a.players[i].team, b.players[i].team);
        EXPECT_STREQ(a.players[i].name, b.players[i].name);
    }
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.spectators, b.spectators);
    EXPECT_EQ(a.spectatorlimit, b.spectatorlimit);
}

} // namespace

TEST(ServerQuery, TheLongestAnswerIsNoLongerThanTheRequestAndComesBackWhole)
{
    QueryAnswer a = fullanswer();
    std::vector<uint8_t> bytes = encoded(a);
    EXPECT_EQ(bytes.size(), QUERY_ANSWER_MAX_BYTES);
    EXPECT_LE(bytes.size(), QUERY_REQUEST_BYTES);
    QueryAnswer b;
    ASSERT_TRUE(decodequeryanswer(bytes.data(), bytes.size(), &b));
    expectsame(a, b);

    // An empty server: no players, short names.
    QueryAnswer e{};
    e.version = QUERY_VERSION;
    e.maxplayers = 1;
    snprintf(e.servername, sizeof e.servername, "x");
    bytes = encoded(e);
    ASSERT_TRUE(decodequeryanswer(bytes.data(), bytes.size(), &b));
    expectsame(e, b);

    // Longer texts are cut to their limits.
    snprintf(a.players[0].name, sizeof a.players[0].name, "%s", std::string(15, 'n').c_str());
    std::string longname(40, 'L');
    memcpy(a.servername, longname.c_str(), sizeof a.servername - 1);
    bytes = encoded(a);
    ASSERT_TRUE(decodequeryanswer(bytes.data(), bytes.size(), &b));
    EXPECT_EQ(std::string(b.servername), std::string(31, 'L'));
}

TEST(ServerQuery, AFirstVersionAnswerIsTheOldOneAndEndsWithTheLastPlayer)
{
    // What an older client asks for and reads: the same bytes without the
    // spectators, nothing after the last player.
    QueryAnswer a = fullanswer();
    std::vector<uint8_t> second = encoded(a);
    a.version = QUERY_VERSION_FIRST;
    std::vector<uint8_t> first = encoded(a);
    ASSERT_EQ(first.size(), QUERY_FIRST_ANSWER_MAX_BYTES);
    ASSERT_EQ(first.size() + 2, second.size());
    EXPECT_EQ(first[4], 1);
    second[4] = 1;
    EXPECT_TRUE(std::equal(first.begin(), first.end(), second.begin()));
    QueryAnswer b;
    ASSERT_TRUE(decodequeryanswer(first.data(), first.size(), &b));
    EXPECT_EQ(b.version, QUERY_VERSION_FIRST);
    EXPECT_EQ(b.spectators, 0);
    EXPECT_EQ(b.spectatorlimit, 0);
    // The spectators' two bytes after a first-version answer make it too long.
    second[4] = 1;
    EXPECT_FALSE(decodequeryanswer(second.data(), second.size(), &b));
}

TEST(ServerQuery, TheEncoderRefusesRecordsOutOfRange)
{
    struct Case {
        const char* what;
        void (*spoil)(QueryAnswer&);
    } cases[] = {
        {"no player limit", [](QueryAnswer& a) { a.maxplayers = 0; }},
        {"limit above 32", [](QueryAnswer& a) { a.maxplayers = 33; }},
        {"more players than the limit", [](QueryAnswer& a) { a.maxplayers = 31; }},
        {"negative count", [](QueryAnswer& a) { a.playercount = -1; }},
        {"slot 32", [](QueryAnswer& a) { a.players[3].slot = 32; }},
        {"a slot twice", [](QueryAnswer& a) { a.players[3].slot = a.players[4].slot; }},
        {"team 2", [](QueryAnswer& a) { a.players[0].team = 2; }},
        {"score 256", [](QueryAnswer& a) { a.score[1] = 256; }},
        {"negative caplimit", [](QueryAnswer& a) { a.caplimit = -1; }},
        {"version 3", [](QueryAnswer& a) { a.version = 3; }},
        {"33 spectator places", [](QueryAnswer& a) { a.spectatorlimit = 33; }},
        {"more spectators than places", [](QueryAnswer& a) { a.spectators = 33; }},
        {"negative spectators", [](QueryAnswer& a) { a.spectators = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QueryAnswer a = fullanswer();
        c.spoil(a);
        uint8_t out[QUERY_ANSWER_MAX_BYTES];
        EXPECT_EQ(encodequeryanswer(a, out), 0u);
    }
}

TEST(ServerQuery, OnlyAWholeWellFormedAnswerDecodes)
{
    const std::vector<uint8_t> good = encoded(fullanswer());
    QueryAnswer b;
    // Every shorter piece of it, and it with a byte more.
    for (size_t n = 0; n < good.size(); n++)
        EXPECT_FALSE(decodequeryanswer(good.data(), n, &b)) << n << " bytes";
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(decodequeryanswer(longer.data(), longer.size(), &b));

    // Offsets: 10 max players, 11 caplimit, 14 count, 15 server name (32),
    // 47 map name (32), 79 the first player: slot, team, name (16).
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    } cases[] = {
        {"wrong magic", 2, 'X'},
        {"wrong version", 4, QUERY_VERSION + 1},
        {"a request's kind", 5, QUERY_KIND_REQUEST},
        {"limit 0", 10, 0},
        {"limit 33", 10, 33},
        {"count above the limit", 14, 33},
        {"server name without its NUL", 46, 'S'},
        {"map name without its NUL", 78, 'M'},
        {"slot 32", 79, 32},
        {"the second player in the first one's slot", 79 + 18, 31},
        {"team 2", 80, 2},
        {"player name without its NUL", 79 + 17, 'n'},
        {"more spectators than places", QUERY_ANSWER_MAX_BYTES - 2, 33},
        {"33 spectator places", QUERY_ANSWER_MAX_BYTES - 1, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        ASSERT_NE(bad[c.at], c.value);
        bad[c.at] = c.value;
        EXPECT_FALSE(decodequeryanswer(bad.data(), bad.size(), &b));
    }
    // One player fewer than listed: the bytes end too early.
    std::vector<uint8_t> short1 = good;
    short1[14] = 31;
    EXPECT_FALSE(decodequeryanswer(short1.data(), short1.size(), &b));
}

TEST(ServerQuery, OnlyARequestOfTheExactFormDecodes)
{
    std::vector<uint8_t> good(QUERY_REQUEST_BYTES);
    ASSERT_EQ(encodequeryrequest(0x01020304, good.data()), QUERY_REQUEST_BYTES);
    uint32_t token = 0;
    uint8_t version = 0;
    ASSERT_TRUE(decodequeryrequest(good.data(), good.size(), &token, &version));
    EXPECT_EQ(token, 0x01020304u);
    EXPECT_EQ(version, QUERY_VERSION);
    EXPECT_TRUE(isquerydatagram(good.data(), good.size()));

    // An older client's request: version 1, as long as the longest answer of
    // its version.
    std::vector<uint8_t> first(QUERY_REQUEST_BYTES);
    ASSERT_EQ(encodequeryrequest(7, first.data(), QUERY_VERSION_FIRST), QUERY_FIRST_REQUEST_BYTES);
    first.resize(QUERY_FIRST_REQUEST_BYTES);
    ASSERT_TRUE(decodequeryrequest(first.data(), first.size(), &token, &version));
    EXPECT_EQ(version, QUERY_VERSION_FIRST);
    first.push_back(0);
    EXPECT_FALSE(decodequeryrequest(first.data(), first.size(), &token, &version)) << "version 1 at version 2's length";

    struct Case {
        const char* what;
        size_t length;
        size_t at;
        uint8_t value;
    } cases[] = {
        {"magic only", 4, 0, 0xFF},
        {"header only", QUERY_HEADER_BYTES, 0, 0xFF},
        {"one byte short", QUERY_REQUEST_BYTES - 1, 0, 0xFF},
        {"one byte long", QUERY_REQUEST_BYTES + 1, 0, 0xFF},
        {"wrong magic", QUERY_REQUEST_BYTES, 3, 'X'},
        {"wrong version", QUERY_REQUEST_BYTES, 4, 0},
        {"an answer's kind", QUERY_REQUEST_BYTES, 5, QUERY_KIND_ANSWER},
        {"padding not zero", QUERY_REQUEST_BYTES, QUERY_REQUEST_BYTES - 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        bad.resize(c.length, 0);
        bad[c.at] = c.value;
        EXPECT_FALSE(decodequeryrequest(bad.data(), bad.size(), &token, &version));
    }
}

TEST(ServerQuery, NoENetDatagramBeginsWithTheMagic)
{
    // ENet's first two bytes: flags (sent time, compressed), the session in
    // bits 12..13 and the peer id; the peer id 0xFFF (no peer yet) goes out
    // with session 0 only. The magic's are exactly that id with session 3.
    uint16_t first = uint16_t(QUERY_MAGIC[0] << 8 | QUERY_MAGIC[1]);
    EXPECT_EQ(first & 0x0FFF, 0x0FFF);
    EXPECT_EQ((first >> 12) & 3, 3);
}

TEST(QueryLimit, EachAddressHasItsBurstAndRateAndAllTogetherAreCapped)
{
    QueryLimit limit;
    querylimitreset(&limit);
    const uint32_t one = 0x0100007F, two = 0x0200007F;
    int answered = 0;
    for (int i = 0; i < 100; i++)
        answered += querylimitallow(&limit, one, 10.0f);
    EXPECT_EQ(answered, int(QUERY_ADDRESS_BURST));
    // Another address is not held back by the first one's flood.
    EXPECT_TRUE(querylimitallow(&limit, two, 10.0f));
    // A second later the first has its rate again, and no more.
    answered = 0;
    for (int i = 0; i < 100; i++)
        answered += querylimitallow(&limit, one, 11.0f);
    EXPECT_EQ(answered, int(QUERY_ADDRESS_RATE));

    // Many addresses at one instant: the total burst, then nothing.
    querylimitreset(&limit);
    answered = 0;
    for (uint32_t a = 1; a <= 1000; a++)
        answered += querylimitallow(&limit, a << 8 | 10, 5.0f);
    EXPECT_EQ(answered, int(QUERY_TOTAL_BURST));
}

TEST(QueryLimit, BusyEntriesAreKeptAndIdleOnesTakenOver)
{
    QueryLimit limit;
    querylimitreset(&limit);
    // Addresses that share one set of entries: more of them than its ways.
    std::vector<uint32_t> same;
    auto setof = [](uint32_t a) { return ((a * 2654435761u) >> 16) % QUERY_LIMIT_SETS; };
    for (uint32_t a = 1; same.size() < QUERY_LIMIT_WAYS + 1; a++)
        if (setof(a) == setof(1))
            same.push_back(a);
    float now = 100.0f;
    for (int w = 0; w < QUERY_LIMIT_WAYS; w++) {
        ASSERT_TRUE(querylimitallow(&limit, same[size_t(w)], now));
        now += 1.0f / QUERY_TOTAL_RATE; // keeps the total bucket out of the way
    }
    // Every way busy (its bucket not yet full again): the newcomer waits.
    EXPECT_FALSE(querylimitallow(&limit, same.back(), now));
    // Once a bucket has filled again its entry is taken over.
    now += QUERY_ADDRESS_BURST / QUERY_ADDRESS_RATE;
    EXPECT_TRUE(querylimitallow(&limit, same.back(), now));
}
