// The browser's list without window or network: its order, the answers
// taken in, a refresh, the master's reply read with hostile replies, and
// where the browser's parts lie on screens of every size.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <string>
#include <tuple>
#include <vector>

#include "client/menu/browserview.h"
#include "client/menu/masterreply.h"
#include "client/menu/serverlist.h"
#include "client/session/clientstate.h"
#include "render/draw2d.h"
#include "render/render.h"

namespace {

uint32_t ip(const char* dotted)
{
    in_addr in{};
    inet_pton(AF_INET, dotted, &in);
    return in.s_addr;
}

std::vector<std::string> shownnames(const ServerList& list)
{
    std::vector<std::string> names;
    for (int p = 0; p < list.count; p++)
        names.push_back(list.rows[list.order[p]].name);
    return names;
}

QueryResult answerof(const char* dotted, uint16_t port, const char* name, int players, int limit, int pingms)
{
    QueryResult r{};
    r.address = ip(dotted);
    r.port = port;
    r.roundtripms = pingms;
    snprintf(r.answer.servername, sizeof r.answer.servername, "%s", name);
    snprintf(r.answer.mapname, sizeof r.answer.mapname, "%s", "hills");
    r.answer.maxplayers = limit;
    r.answer.playercount = players;
    return r;
}

// Four servers: three answered with round trips, one (delta) never did.
void fourservers(ServerList* list)
{
    serverlistclear(list);
    serverlistadd(list, ip("10.0.0.1"), 1001, "bravo", 3, 16, "Zeta");
    serverlistadd(list, ip("10.0.0.2"), 1002, "Alpha", 8, 16, "alps");
    serverlistadd(list, ip("10.0.0.3"), 1003, "delta", 0, 8, "Moor");
    serverlistadd(list, ip("10.0.0.4"), 1004, "Charlie", 3, 32, "beach");
    for (auto [dotted, port, ping] : {std::tuple{"10.0.0.1", 1001, 40}, {"10.0.0.2", 1002, 90}, {"10.0.0.4", 1004, 5}}) {
        int i = serverlistfind(list, ip(dotted), uint16_t(port));
        const ServerRow& r = list->rows[i];
        QueryResult a = answerof(dotted, uint16_t(port), r.name, r.players, r.limit, ping);
        snprintf(a.answer.mapname, sizeof a.answer.mapname, "%s", r.map);
        ASSERT_EQ(serverlistanswer(list, a), i);
    }
}

TEST(ServerList, SortsByEachColumnEitherWayKeepingTheChosenServer)
{
    struct Case {
        int column, descending;
        std::vector<std::string> names;
    } cases[] = {
        {COLUMN_NAME, 0, {"Alpha", "bravo", "Charlie", "delta"}},
        {COLUMN_NAME, 1, {"delta", "Charlie", "bravo", "Alpha"}},
        // Equal counts keep the order they had (bravo was listed first).
        {COLUMN_PLAYERS, 1, {"Alpha", "bravo", "Charlie", "delta"}},
        {COLUMN_PLAYERS, 0, {"delta", "bravo", "Charlie", "Alpha"}},
        {COLUMN_MAP, 0, {"Alpha", "Charlie", "delta", "bravo"}},
        // A server that never answered is slowest of all.
        {COLUMN_PING, 0, {"Charlie", "bravo", "Alpha", "delta"}},
        {COLUMN_PING, 1, {"delta", "Alpha", "bravo", "Charlie"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " descending " << c.descending);
        ServerList list;
        fourservers(&list);
        serverlistmove(&list, 1);
        serverlistmove(&list, 2); // the third listed: delta
        ASSERT_STREQ(serverlistchosen(&list)->name, "delta");
        serverlistsort(&list, c.column, c.descending);
        EXPECT_EQ(shownnames(list), c.names);
        EXPECT_STREQ(serverlistchosen(&list)->name, "delta");
    }
}

TEST(ServerList, AnswersFillTheirRowsAndStrangersChangeNothing)
{
    ServerList list;
    serverlistclear(&list);
    ASSERT_EQ(serverlistadd(&list, ip("10.0.0.1"), 1001, "Listed", 1, 8, ""), 0);
    EXPECT_EQ(serverlistadd(&list, ip("10.0.0.1"), 1001, "Again", 1, 8, ""), -1) << "one row per server";
    EXPECT_EQ(list.rows[0].state, ROW_LISTED);
    EXPECT_EQ(list.rows[0].pingms, -1);

    // Another port of the same address is another server.
    EXPECT_EQ(serverlistanswer(&list, answerof("10.0.0.1", 1002, "Stranger", 5, 9, 7)), -1);
    EXPECT_EQ(serverlistanswer(&list, answerof("10.0.0.1", 1001, "Its Own Name", 5, 12, 33)), 0);
    const ServerRow& r = list.rows[0];
    EXPECT_STREQ(r.name, "Its Own Name");
    EXPECT_STREQ(r.map, "hills");
    EXPECT_EQ(r.players, 5);
    EXPECT_EQ(r.limit, 12);
    EXPECT_EQ(r.pingms, 33);
    EXPECT_EQ(r.state, ROW_ANSWERED);
    EXPECT_EQ(list.count, 1);
}

TEST(ServerList, TheChoiceMovesWithinTheListAndARefreshKeepsWhatRowsLearnt)
{
    ServerList list;
    fourservers(&list);
    serverlistmove(&list, -1);
    EXPECT_EQ(list.chosen, 0) << "the first move chooses the first row";
    serverlistmove(&list, 10);
    EXPECT_EQ(list.chosen, 3);
    serverlistmove(&list, -10);
    EXPECT_EQ(list.chosen, 0);
    serverlistsort(&list, COLUMN_PING, 0);
    ASSERT_STREQ(serverlistchosen(&list)->name, "bravo") << "the first listed, now second by ping";

    // The master lists bravo and a newcomer; alpha and the others are gone.
    static ServerList fresh;
    serverlistclear(&fresh);
    serverlistadd(&fresh, ip("10.0.0.9"), 1009, "Newcomer", 2, 8, "x");
    serverlistadd(&fresh, ip("10.0.0.1"), 1001, "bravo", 4, 16, "");
    serverlistkeep(&fresh, list);
    EXPECT_EQ(fresh.column, COLUMN_PING);
    EXPECT_EQ(shownnames(fresh), (std::vector<std::string>{"bravo", "Newcomer"}));
    ASSERT_NE(serverlistchosen(&fresh), nullptr);
    EXPECT_STREQ(serverlistchosen(&fresh)->name, "bravo");
    EXPECT_EQ(serverlistchosen(&fresh)->pingms, 40);
    EXPECT_STREQ(serverlistchosen(&fresh)->map, "Zeta");

    ServerList empty;
    serverlistclear(&empty);
    serverlistmove(&empty, 1);
    EXPECT_EQ(serverlistchosen(&empty), nullptr);
}

TEST(ServerList, SpectatorsComeWithTheAnswerAndSayWhetherAWatchCanWork)
{
    static ServerList list;
    serverlistclear(&list);
    const char* names[] = {"Unknown", "Free", "Taken", "Older", "Off"};
    for (int i = 0; i < 5; i++)
        serverlistadd(&list, ip("10.0.0.1"), uint16_t(1001 + i), names[i], 1, 1, "");
    EXPECT_EQ(serverrowplaces(list.rows[0]), PLACES_UNKNOWN) << "the master's row before the answer";
    struct Answer {
        int row, spectators, places, version, expected;
    } answers[] = {
        {1, 2, 8, QUERY_VERSION, PLACES_FREE},
        {2, 8, 8, QUERY_VERSION, PLACES_TAKEN},
        {3, 0, 0, QUERY_VERSION_FIRST, PLACES_NONE}, // decoded from the first version: none
        {4, 0, 0, QUERY_VERSION, PLACES_NONE},
    };
    for (const Answer& a : answers) {
        QueryResult r = answerof("10.0.0.1", uint16_t(1001 + a.row), names[a.row], 1, 1, 10);
        r.answer.version = a.version;
        r.answer.spectators = a.spectators;
        r.answer.spectatorlimit = a.places;
        ASSERT_EQ(serverlistanswer(&list, r), a.row);
        EXPECT_EQ(serverrowplaces(list.rows[a.row]), a.expected) << names[a.row];
        EXPECT_TRUE(serverrowfull(list.rows[a.row]));
    }
    list.rows[1].players = 0;
    EXPECT_FALSE(serverrowfull(list.rows[1]));

    // Most watching first; a count not known yet below none.
    serverlistsort(&list, COLUMN_SPECTATORS, 1);
    EXPECT_EQ(shownnames(list), (std::vector<std::string>{"Taken", "Free", "Older", "Off", "Unknown"}));

    // A refresh keeps what the answers said.
    static ServerList fresh;
    serverlistclear(&fresh);
    serverlistadd(&fresh, ip("10.0.0.1"), 1003, "Taken", 1, 1, "");
    serverlistkeep(&fresh, list);
    EXPECT_EQ(fresh.rows[0].spectators, 8);
    EXPECT_EQ(fresh.rows[0].places, 8);
}

// What the master sends, as its listing writes it.
const std::string MASTER_LIST =
    R"({"players":3,"servers":[{"address":"127.0.0.1","lastseen":0,"limit":16,"map":"gen","name":"Test Alpha",)"
    R"("players":3,"port":41887,"reachable":true,"score":[0,2],"spectators":1,"spectatorlimit":8},{"address":"192.0.2.7","lastseen":4,"limit":32,)"
    R"("map":"","name":"Second","players":0,"port":32887,"reachable":false,"score":[]}]})";

TEST(MasterReply, ReadsTheMastersList)
{
    ServerList list;
    int skipped = -1;
    ASSERT_EQ(decodemasterreply(MASTER_LIST.data(), MASTER_LIST.size(), &list, &skipped), MASTER_REPLY_OK);
    EXPECT_EQ(skipped, 0);
    ASSERT_EQ(list.count, 2);
    const ServerRow& a = list.rows[0];
    EXPECT_EQ(a.address, ip("127.0.0.1"));
    EXPECT_EQ(a.port, 41887);
    EXPECT_STREQ(a.name, "Test Alpha");
    EXPECT_STREQ(a.map, "gen");
    EXPECT_EQ(a.players, 3);
    EXPECT_EQ(a.limit, 16);
    EXPECT_EQ(a.state, ROW_LISTED);
    EXPECT_EQ(a.spectators, 1);
    EXPECT_EQ(a.places, 8);
    EXPECT_EQ(list.rows[1].address, ip("192.0.2.7"));
    EXPECT_EQ(serverrowplaces(list.rows[1]), PLACES_UNKNOWN) << "a master older than the spectators";
}

// One entry around fields that are fine, with one field replaced.
std::string withentry(const std::string& fields)
{
    return R"({"servers":[)" + fields + "]}";
}

TEST(MasterReply, HostileRepliesAreRefusedAndBadEntriesSkipped)
{
    const std::string good = R"("address":"10.1.2.3","port":5,"name":"Fine","players":1,"limit":8)";
    struct Case {
        std::string reply;
        MasterReplyStatus status;
        int listed, skipped;
    } cases[] = {
        {"", MASTER_REPLY_NOT_JSON, 0, 0},
        {"<html>busy</html>", MASTER_REPLY_NOT_JSON, 0, 0},
        {R"({"servers":[{"address":"10.1.2.3")", MASTER_REPLY_NOT_JSON, 0, 0},
        {std::string(200000, '['), MASTER_REPLY_NOT_JSON, 0, 0},
        {"[1,2,3]", MASTER_REPLY_NO_LIST, 0, 0},
        {R"({"servers":{"a":1}})", MASTER_REPLY_NO_LIST, 0, 0},
        {R"({"list":[]})", MASTER_REPLY_NO_LIST, 0, 0},
        {R"({"servers":[]})", MASTER_REPLY_OK, 0, 0},
        {withentry("{" + good + "}"), MASTER_REPLY_OK, 1, 0},
        {withentry("{" + good + R"(,"spectators":2,"spectatorlimit":8,"extra":{"x":[1]}})"), MASTER_REPLY_OK, 1, 0},
        // The spectators come both or neither, the watching within the places.
        {withentry("{" + good + R"(,"spectators":2})"), MASTER_REPLY_OK, 0, 1},
        {withentry("{" + good + R"(,"spectatorlimit":8})"), MASTER_REPLY_OK, 0, 1},
        {withentry("{" + good + R"(,"spectators":9,"spectatorlimit":8})"), MASTER_REPLY_OK, 0, 1},
        {withentry("{" + good + R"(,"spectators":0,"spectatorlimit":33})"), MASTER_REPLY_OK, 0, 1},
        {withentry("{" + good + R"(,"spectators":-1,"spectatorlimit":8})"), MASTER_REPLY_OK, 0, 1},
        {withentry("{" + good + R"(,"spectators":"1","spectatorlimit":8})"), MASTER_REPLY_OK, 0, 1},
        {withentry("{" + good + "},{" + good + "}"), MASTER_REPLY_OK, 1, 1},
        {withentry(R"(7,"text",null,[],{})"), MASTER_REPLY_OK, 0, 5},
        {withentry(R"({"address":"10.1.2.3","port":"5","name":"N","players":1,"limit":8})"), MASTER_REPLY_OK, 0, 1},
        {withentry(R"({"address":"10.1.2.3","port":0,"name":"N","players":1,"limit":8})"), MASTER_REPLY_OK, 0, 1},
        {withentry(R"({"address":"10.1.2.3","port":65536,"name":"N","players":1,"limit":8})"), MASTER_REPLY_OK, 0, 1},
        {withentry(R"({"address":"10.1.2.3","port":5.5,"name":"N","players":1,"limit":8})"), MASTER_REPLY_OK, 0, 1},
        {withentry(R"({"address":"10.1.2.3","port":18446744073709551615,"name":"N","players":1,"limit":8})"),
         MASTER_REPLY_OK, 0, 1},
        {withentry(R"({"address":"10.1.2.3","port":-1,"name":"N","players":1,"limit":8})"), MASTER_REPLY_OK, 0, 1},
        {withentry(R"({"address":"10.1.2.3","port":5,"name":"N","players":9,"limit":8})"), MASTER_REPLY_OK, 0, 1},
        {withentry(R"({"address":"10.1.2.3","port":5,"name":"N","players":0,"limit":33})"), MASTER_REPLY_OK, 0, 1},
        {withentry(R"({"address":"10.1.2.3","port":5,"name":"N","limit":8})"), MASTER_REPLY_OK, 0, 1},
        {withentry(R"({"address":"10.1.2.3","port":5,"name":")" + std::string(32, 'n') +
                   R"(","players":1,"limit":8})"),
         MASTER_REPLY_OK, 0, 1},
        {withentry(R"({"address":"10.1.2.3","port":5,"name":"bell\u0007","players":1,"limit":8})"), MASTER_REPLY_OK, 0,
         1},
        {withentry(R"({"address":"10.1.2.3","port":5,"name":"N\u00e9","players":1,"limit":8})"), MASTER_REPLY_OK, 0, 1},
        {withentry(R"({"address":"10.1.2.3","port":5,"name":"N","players":1,"limit":8,"map":7})"), MASTER_REPLY_OK, 0,
         1},
        {withentry(R"({"address":"example.org","port":5,"name":"N","players":1,"limit":8})"), MASTER_REPLY_OK, 0, 1},
        {withentry(R"({"address":"10.1.2","port":5,"name":"N","players":1,"limit":8})"), MASTER_REPLY_OK, 0, 1},
        {withentry(R"({"address":"0.0.0.0","port":5,"name":"N","players":1,"limit":8})"), MASTER_REPLY_OK, 0, 1},
        {withentry(R"({"address":"255.255.255.255","port":5,"name":"N","players":1,"limit":8})"), MASTER_REPLY_OK, 0,
         1},
        {withentry(R"({"address":"239.1.1.1","port":5,"name":"N","players":1,"limit":8})"), MASTER_REPLY_OK, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.substr(0, 120));
        static ServerList list;
        int skipped = -1;
        EXPECT_EQ(decodemasterreply(c.reply.data(), c.reply.size(), &list, &skipped), c.status);
        EXPECT_EQ(list.count, c.listed);
        if (c.status == MASTER_REPLY_OK) {
            EXPECT_EQ(skipped, c.skipped);
        }
    }
}

TEST(MasterReply, SizeAndCountAreCapped)
{
    static ServerList list;
    int skipped;
    std::string huge = R"({"servers":[],"pad":")" + std::string(MASTER_REPLY_MAX_BYTES, 'x') + "\"}";
    EXPECT_EQ(decodemasterreply(huge.data(), huge.size(), &list, &skipped), MASTER_REPLY_TOO_LARGE);

    std::string many = R"({"servers":[)";
    const int entries = SERVER_LIST_MAX + 100;
    for (int i = 0; i < entries; i++)
        many += std::string(i ? "," : "") + R"({"address":"10.0.)" + std::to_string(i / 250) + "." +
                std::to_string(i % 250 + 1) + R"(","port":1,"name":"S","players":0,"limit":4})";
    many += "]}";
    ASSERT_EQ(decodemasterreply(many.data(), many.size(), &list, &skipped), MASTER_REPLY_OK);
    EXPECT_EQ(list.count, SERVER_LIST_MAX);
    EXPECT_EQ(skipped, 100);
}

} // namespace

namespace {

// The browser reads at every screen size: its table and lines fit the
// screen at a scale that grows with it, or at the player's hudscale.
TEST(BrowserLayout, FitsTheScreenAtAScaleThatGrowsWithIt)
{
    struct Case {
        int width, height, setting, scale;
    } cases[] = {
        {800, 600, 0, 1}, {1024, 768, 0, 1}, {1280, 1024, 0, 2}, {1920, 1080, 0, 3},
        {2560, 1440, 0, 4}, {3840, 2160, 0, 6}, {1920, 1080, 2, 2}, {320, 200, 0, 1},
    };
    int width = xres, height = yres, setting = client.hudscale;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " hudscale " << c.setting);
        xres = c.width;
        yres = c.height;
        client.hudscale = c.setting;
        BrowserLayout l = browserlayout();
        EXPECT_EQ(l.scale, c.scale);
        if (c.width >= 800) {
            EXPECT_LE(l.columnx[COLUMN_COUNT] + l.margin, c.width) << "the table fits across";
            EXPECT_GE(l.rows, 10);
        }
        EXPECT_LT(l.headery, l.rowsy);
        EXPECT_LE(l.rowsy + l.rows * l.rowheight, l.messagey);
        EXPECT_LT(l.messagey, l.statusy);
        EXPECT_LT(l.statusy, l.fieldy);
        EXPECT_LT(l.fieldy + l.buttonheight, l.buttonsy + 1);
        EXPECT_LE(l.helpy + GLYPH_HEIGHT * l.scale, c.height);
    }
    xres = width;
    yres = height;
    client.hudscale = setting;
}

} // namespace
