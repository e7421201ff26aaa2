// The real bot program on the real server over loopback: it joins, moves,
// digs, builds and fires; two teams of bots play a round to its end; and 32
// bots at once keep the server at its tick rate with every world equal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "botprocess.h"
#include "harness.h"
#include "mapfixture.h"
#include "testfiles.h"
#include "world/voxelmap.h"

namespace {

void removegamefolder(const std::string& dir)
{
    if (dir.rfind("/tmp/brickfray-server-", 0) == 0) {
        EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }
}

// Flat ground with its top at z = 40, crossed on the Blue half by a wall 20
// voxels high that nobody can jump: the way to the Green intel leads through it.
constexpr int WALL_X = 200;
void loadwallmap()
{
    loadflatmap(40);
    buildbox(WALL_X, 0, 20, WALL_X + 1, MAP_SIZE - 1, 39);
}

class BotGame : public ::testing::Test {
protected:
    std::string dir;
    ServerProcess server;
    BotProcess bots;

    void SetUp() override
    {
        std::string missing;
        if (!endtoendtoolsready(&missing))
            GTEST_SKIP() << "needs " << missing;
    }
    void TearDown() override
    {
        serverkill(bots);
        serverkill(server);
        if (!dir.empty())
            removegamefolder(dir);
    }
    // A game folder with config, the map in memory as "bots", and its server.
    void startserver(const std::string& config, int maxplayers)
    {
        dir = makegamefolder(config);
        ASSERT_TRUE(startgameserver(server, dir, "bots", maxplayers)) << server.text;
    }
    // Asks the bots to stop playing, settle and leave; their maps then equal
    // what a client joining now downloads.
    void expectworldsequal(int count)
    {
        signalbots(bots, SIGUSR2);
        ASSERT_TRUE(serverwaitexit(bots, 30000)) << bots.text;
        EXPECT_EQ(bots.status, 0) << bots.text;
        std::vector<uint8_t> served = freshmap(gamerelease(dir));
        ASSERT_FALSE(served.empty());
        for (int k = 1; k <= count; k++) {
            std::string path = dir + "/vxl/bot-" + std::to_string(k) + ".vxl";
            std::vector<uint8_t> held = readfile(path);
            ASSERT_FALSE(held.empty()) << path << "\n" << bots.text;
            EXPECT_EQ(worlddifference(held, served), "") << "Bot" << k << "'s world differs from the server's";
        }
    }
};

int botslot(const GameLog& log, const char* name)
{
    for (int i = 0; i < 32; i++)
        if (log.players[i].name == name)
            return i;
    return -1;
}

float travelled(const PlayerLog& p)
{
    if (p.positions.size() < 2)
        return 0;
    const std::vector<float>& a = p.positions.front();
    float most = 0;
    for (const std::vector<float>& b : p.positions)
        most = std::fmax(most, std::hypot(b[0] - a[0], b[1] - a[1]));
    return most;
}

TEST_F(BotGame, BotsJoinMoveDigBuildAndFire)
{
    loadwallmap();
    startserver("", 16);
    TestClient watcher;
    ASSERT_TRUE(clientjoin(watcher, gamerelease(dir)));
    clientsend(watcher, msgjoin(1, 0, "Watcher"));
    ASSERT_TRUE(startbots(bots, dir, server, {"--count", "2", "--seed", "5", "--dump", "vxl/bot.vxl"}));

    // Bot1 takes Blue (the watcher is on Green), Bot2 then evens the teams.
    GameLog log;
    int one = -1, two = -1;
    bool done = false;
    for (int waited = 0; waited < 60000 && !done; waited += 200) {
        pumpclients({&watcher}, 200);
        readgamelog(watcher, log);
        one = botslot(log, "Bot1");
        two = botslot(log, "Bot2");
        if (one < 0 || two < 0)
            continue;
        const PlayerLog& a = log.players[one];
        const PlayerLog& b = log.players[two];
        done = travelled(a) > 20 && travelled(b) > 20 && log.digs > 0 && a.builds + b.builds > 0 &&
               a.shots + b.shots > 0;
    }
    ASSERT_GE(one, 0) << bots.text;
    ASSERT_GE(two, 0) << bots.text;
    const PlayerLog& a = log.players[one];
    const PlayerLog& b = log.players[two];
    EXPECT_EQ(a.team, 0) << "Bot1 did not take the team with fewer players";
    EXPECT_GT(travelled(a), 20) << "Bot1's positions did not reach the watcher";
    EXPECT_GT(travelled(b), 20) << "Bot2's positions did not reach the watcher";
    EXPECT_GT(log.digs, 0) << "nobody dug through the wall";
    EXPECT_GT(a.builds + b.builds, 0) << "nobody built";
    EXPECT_GT(a.shots + b.shots, 0) << "nobody fired";
    clientclose(watcher);
    expectworldsequal(2);
}

} // namespace

namespace {

TEST_F(BotGame, TwoTeamsOfFourPlayUntilOneWins)
{
    loadflatmap(40);
    startserver("caplimit 1\n", 16);
    TestClient watcher; // connected, never joined: it only looks on
    ASSERT_TRUE(clientjoin(watcher, gamerelease(dir)));
    // At skill 2 bots head for the enemy intel and take it home.
    ASSERT_TRUE(startbots(bots, dir, server, {"--count", "8", "--skill", "2", "--seed", "3", "--dump", "vxl/bot.vxl"}));
    GameLog log;
    for (int waited = 0; waited < 240000 && log.wins == 0; waited += 200) {
        pumpclients({&watcher}, 200);
        readgamelog(watcher, log);
    }
    int team[2] = {0, 0};
    for (const PlayerLog& p : log.players)
        if (p.name.rfind("Bot", 0) == 0 && (p.team == 0 || p.team == 1))
            team[p.team]++;
    EXPECT_EQ(team[0], 4) << bots.text;
    EXPECT_EQ(team[1], 4);
    ASSERT_EQ(log.wins, 1) << "no team won\n" << bots.text;
    EXPECT_TRUE(log.winnerteam == 0 || log.winnerteam == 1);
    clientclose(watcher);
    expectworldsequal(8);
}

long long monotonicms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// The number after "label" in the last report line of the server's "ticks".
int tickfigure(const std::string& text, const std::string& label)
{
    size_t at = text.rfind("Ticks: ");
    if (at == std::string::npos)
        return -1;
    size_t where = text.find(label, at);
    return where == std::string::npos ? -1 : atoi(text.c_str() + where + label.size());
}

int sanitizerreports(const std::string& dir)
{
    int found = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            found += std::string(e->d_name).rfind("sanitizer.", 0) == 0;
        closedir(d);
    }
    return found;
}

// 32 bots for a minute on a hilly map (the documented long run is ten
// minutes: BOT_SOAK_SECONDS=600). Sanitizers write their reports into the
// game folder.
TEST_F(BotGame, ThirtyTwoBotsKeepTheServerAtItsTickRateAndEveryWorldEqual)
{
    const char* length = getenv("BOT_SOAK_SECONDS");
    int seconds = length && atoi(length) > 0 ? atoi(length) : 60;
    loadheightmap(hillheight);
    dir = makegamefolder("");
    std::string reports = dir + "/sanitizer";
    // A small quarantine of freed memory, so that the resident size shows
    // what the programs hold rather than what the sanitizer keeps back.
    setenv("ASAN_OPTIONS", ("log_path=" + reports + ":quarantine_size_mb=4").c_str(), 1);
    setenv("UBSAN_OPTIONS", ("log_path=" + reports).c_str(), 1);
    ASSERT_TRUE(startgameserver(server, dir, "bots", 32)) << server.text;
    ASSERT_TRUE(startbots(bots, dir, server,
                          {"--count", "32", "--seed", "11", "--seconds", std::to_string(seconds), "--dump",
                           "vxl/bot.vxl"}));
    unsetenv("ASAN_OPTIONS");
    unsetenv("UBSAN_OPTIONS");
    long long start = monotonicms();

    // Everybody in (32 downloads at once hold the loop up), then the rate
    // from the first quiet second on.
    for (int waited = 0; waited < 60000 && countof(server.text, "connected from") < 32; waited += 100)
        serverwaitfor(server, "\x01", 100);
    ASSERT_EQ(countof(server.text, "connected from"), 32) << server.text;
    // The downloads hold the loop up; the quiet time starts with the first
    // second at the full rate.
    for (int tries = 0; tries < 60 && tickfigure(server.text, "Ticks: ") < 55; tries++) {
        serverwaitfor(server, "\x01", 1000);
        size_t from = server.text.size();
        serverinput(server, "ticks\n");
        ASSERT_TRUE(serverwaitfor(server, "Ticks: ", 5000, from));
    }
    long long quiet = monotonicms();
    long long end = start + (seconds - 3) * 1000LL;
    ASSERT_GT(end - quiet, 10000) << "the bots took too long to join";
    serverwaitfor(server, "\x01", int((end - quiet) / 2));
    long before = residentkib(server.pid);
    size_t mark = server.text.size();
    serverwaitfor(server, "\x01", int(end - monotonicms()));
    long after = residentkib(server.pid);
    serverinput(server, "ticks\n");
    ASSERT_TRUE(serverwaitfor(server, "Ticks: ", 5000, mark));
    int fewest = tickfigure(server.text, "at least ");
    EXPECT_GE(fewest, 50) << "the server fell below its tick rate while 32 bots played\n"
                          << server.text.substr(mark);
    EXPECT_GT(before, 0);
    EXPECT_LE(after, before + before / 10 + 4096)
        << "the server's memory grew from " << before << " to " << after << " KiB";
    expectworldsequal(32);
    serverinput(server, "quit\n");
    ASSERT_TRUE(serverwaitexit(server, 20000));
    EXPECT_EQ(server.status, 0) << "the server ended with a sanitizer report or an error";
    EXPECT_EQ(sanitizerreports(dir), 0) << "a sanitizer reported (files " << reports << ".*)";
}

} // namespace
