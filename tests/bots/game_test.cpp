// The real bot program on the real server over loopback: it joins, moves,
// digs, builds and fires; it throws grenades at groups; two teams of bots play a round to its end; and 32
// bots at once keep the server at its tick rate with every world equal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "botgamefixture.h"
#include "botprocess.h"
#include "harness.h"
#include "mapfixture.h"
#include "net/protocol.h"
#include "simulation/weapons.h"
#include "testfiles.h"
#include "world/voxelmap.h"

namespace {

// Flat ground with its top at z = 40, crossed on the Blue half by a wall 20
// voxels high that nobody can jump: the way to the Green intel leads through it.
constexpr int WALL_X = 200;
void loadwallmap()
{
    loadflatmap(40);
    buildbox(WALL_X, 0, 20, WALL_X + 1, MAP_SIZE - 1, 39);
}

class BotGame : public BotGameTest {
protected:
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
    // The server took each builder's tool and colour choice and told the others.
    for (const PlayerLog* p : {&a, &b}) {
        if (!p->builds)
            continue;
        SCOPED_TRACE(p->name);
        EXPECT_EQ(p->buildtool, TOOL_BLOCK) << "the block tool was not relayed before the build";
        EXPECT_NE(p->buildcolor, -1) << "no block colour was relayed before the build";
    }
    clientclose(watcher);
    expectworldsequal(2);
}

// Flat ground with its top at z = 40, cut on the Blue half by a trench 4
// voxels deep from one map edge to the other: who stands in it can be seen
// only from about 20 voxels away, within a grenade's throw.
constexpr int TRENCH_X0 = 200, TRENCH_X1 = 215;
constexpr float TRENCH_MIDDLE = 208.5f;
int trenchheight(int x, int)
{
    return x >= TRENCH_X0 && x <= TRENCH_X1 ? 44 : 40;
}

// A scripted player walking: its place as the server has it.
struct Walker {
    TestClient* client;
    float at[2];
};

// Walks everybody to their goals in steps the server accepts (within its
// position tolerance of 2 voxels), about 30 steps a second.
void walk(const std::vector<Walker*>& walkers, const std::vector<std::vector<float>>& goals,
          const std::vector<TestClient*>& everybody)
{
    for (bool arrived = false; !arrived;) {
        arrived = true;
        for (size_t k = 0; k < walkers.size(); k++) {
            Walker& w = *walkers[k];
            for (int a = 0; a < 2; a++) {
                float d = goals[k][a] - w.at[a];
                w.at[a] = std::fabs(d) <= 1.8f ? goals[k][a] : w.at[a] + (d > 0 ? 1.8f : -1.8f);
            }
            arrived = arrived && w.at[0] == goals[k][0] && w.at[1] == goals[k][1];
            float z = float(trenchheight(int(w.at[0]), int(w.at[1]))) - 2.4f;
            clientsend(*w.client, msgfloats(MSG_POSITION, w.at[0], w.at[1], z));
        }
        pumpclients(everybody, 33);
    }
}

// A bot meets two enemies standing side by side in a trench across its way
// to the Green intel: it throws a grenade among them, which kills both, and
// takes its gun again.
TEST_F(BotGame, BotThrowsAGrenadeAmongEnemiesAndTakesItsGunAgain)
{
    loadheightmap(trenchheight);
    // The targets are put in place two voxels a message, as the rules as
    // written take it and fair play would not.
    startserver("fairplay 0\n", 16);
    unsigned release = gamerelease(dir);
    TestClient watcher, first, second; // the watcher only looks on
    ASSERT_TRUE(clientjoin(watcher, release));
    ASSERT_TRUE(clientjoin(first, release));
    ASSERT_TRUE(clientjoin(second, release));
    std::vector<TestClient*> everybody = {&watcher, &first, &second};
    clientsend(first, msgjoin(1, 0, "Target1"));
    clientsend(second, msgjoin(1, 0, "Target2"));
    GameLog log;
    int targets[2] = {-1, -1};
    for (int waited = 0; waited < 5000 && (targets[0] < 0 || targets[1] < 0); waited += 100) {
        pumpclients(everybody, 100);
        readgamelog(watcher, log);
        targets[0] = botslot(log, "Target1");
        targets[1] = botslot(log, "Target2");
    }
    ASSERT_GE(targets[0], 0);
    ASSERT_GE(targets[1], 0);
    // Into the trench before the bot comes, in the middle of the map.
    Walker walkers[2];
    for (int k = 0; k < 2; k++) {
        const PlayerLog& t = log.players[targets[k]];
        walkers[k] = Walker{k ? &second : &first, {float(t.spawncolumn[0]) + 0.5f, float(t.spawncolumn[1]) + 0.5f}};
    }
    walk({&walkers[0], &walkers[1]}, {{TRENCH_MIDDLE, 254.5f}, {TRENCH_MIDDLE, 258.5f}}, everybody);

    ASSERT_TRUE(startbots(bots, dir, server, {"--count", "1", "--seed", "5"}));
    int bot = -1;
    for (int waited = 0; waited < 30000 && bot < 0; waited += 100) {
        pumpclients(everybody, 100);
        readgamelog(watcher, log);
        bot = botslot(log, "Bot1");
    }
    ASSERT_GE(bot, 0) << bots.text;
    ASSERT_EQ(log.players[bot].team, 0) << "Bot1 did not take the team with fewer players";
    // Where its way from the spawn to the Green intel crosses the trench.
    const PlayerLog& b = log.players[bot];
    float from[2] = {float(b.spawncolumn[0]) + 0.5f, float(b.spawncolumn[1]) + 0.5f};
    const int* intel = watcher.state.objects[1];
    float crossing = from[1] + (float(intel[1]) + 0.5f - from[1]) * (TRENCH_MIDDLE - from[0]) /
                                   (float(intel[0]) + 0.5f - from[0]);
    walk({&walkers[0], &walkers[1]}, {{TRENCH_MIDDLE, crossing - 2}, {TRENCH_MIDDLE, crossing + 2}}, everybody);

    auto bothdead = [&] {
        return log.players[targets[0]].killedby >= 0 && log.players[targets[1]].killedby >= 0;
    };
    for (int waited = 0; waited < 90000 && !(log.craters.size() > 0 && bothdead()); waited += 100) {
        pumpclients(everybody, 100);
        readgamelog(watcher, log);
        first.inbox.clear();
        second.inbox.clear();
    }
    ASSERT_GE(log.players[bot].grenades, 1) << "Bot1 threw no grenade\n" << bots.text;
    ASSERT_FALSE(log.craters.empty()) << "no grenade went off";
    const Crater& c = log.craters.front();
    float dx = float(c.x) + 0.5f - TRENCH_MIDDLE, dy = float(c.y) + 0.5f - crossing;
    EXPECT_LE(std::hypot(dx, dy), 3.5f) << "the grenade went off at (" << c.x << ", " << c.y << ", " << c.z
                                         << "), not between the enemies at y " << crossing;
    EXPECT_EQ(log.players[targets[0]].killedby, bot) << "the grenade did not kill Target1";
    EXPECT_EQ(log.players[targets[1]].killedby, bot) << "the grenade did not kill Target2";
    EXPECT_EQ(log.players[bot].grenadetool, TOOL_GRENADE) << "the grenade was thrown with another tool in hand";
    // The gun again after the throw: a tool change, not a respawn's gun.
    for (int waited = 0; waited < 5000 && log.players[bot].relayedtool != TOOL_GUN; waited += 100) {
        pumpclients(everybody, 100);
        readgamelog(watcher, log);
    }
    EXPECT_EQ(log.players[bot].relayedtool, TOOL_GUN) << "Bot1 did not take its gun again";
    clientclose(first);
    clientclose(second);
    clientclose(watcher);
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
    int grenades = 0;
    for (const PlayerLog& p : log.players)
        grenades += p.grenades;
    std::printf("The round took %zu kills and %d grenades\n", size_t(log.kills), grenades);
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

// Milliseconds the threads of a process have spent runnable but waiting for a
// processor (the kernel's run-queue time), -1 when unknown.
long long waitingms(pid_t pid)
{
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(tasks.c_str());
    if (!d)
        return -1;
    long long total = 0;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        FILE* f = fopen((tasks + "/" + e->d_name + "/schedstat").c_str(), "r");
        unsigned long long running = 0, waiting = 0;
        if (f && fscanf(f, "%llu %llu", &running, &waiting) == 2)
            total += (long long)(waiting / 1000000);
        if (f)
            fclose(f);
    }
    closedir(d);
    return total;
}

// The sum of the numbers before label in the bots' closing reports.
int reportedtotal(const std::string& text, const std::string& label)
{
    int total = 0;
    for (size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
        size_t digits = at;
        while (digits > 0 && isdigit((unsigned char)text[digits - 1]))
            digits--;
        total += atoi(text.c_str() + digits);
    }
    return total;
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

// A bot that finds no server says so and ends with a failure status, and so
// does the first process of several.
TEST_F(BotGame, ExitsWithAFailureStatusWhenNoServerAnswers)
{
    dir = makegamefolder("");
    PortClaim silent; // a port of its own on which nothing listens
    ASSERT_TRUE(claimport(&silent));
    ServerProcess nobody;
    nobody.port = silent.port;
    for (const char* count : {"1", "2"}) {
        BotProcess lost;
        ASSERT_TRUE(startbots(lost, dir, nobody, {"--count", count}));
        ASSERT_TRUE(serverwaitexit(lost, 60000)) << lost.text;
        EXPECT_NE(lost.status, 0) << count << " bots\n" << lost.text;
        for (int k = 1; k <= atoi(count); k++) // each says why
            EXPECT_EQ(countof(lost.text, "Bot" + std::to_string(k) + ": "), 1) << lost.text;
    }
    releaseport(&silent);
}

// 32 bots on a hilly map for SOAK_SECONDS: two minutes where the programs
// run under the sanitizers, one in the normal build (the documented long run
// is ten minutes: BOT_SOAK_SECONDS=600). Sanitizers write their reports into
// the game folder.
TEST_F(BotGame, ThirtyTwoBotsKeepTheServerAtItsTickRateAndEveryWorldEqual)
{
    const char* length = getenv("BOT_SOAK_SECONDS");
    int seconds = length && atoi(length) > 0 ? atoi(length) : SOAK_SECONDS;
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
        ASSERT_TRUE(serverwaitfor(server, " in all\n", 30000, from));
    }
    long long quiet = monotonicms();
    long long end = start + (seconds - 3) * 1000LL;
    ASSERT_GT(end - quiet, 10000) << "the bots took too long to join";
    // Each report gives the fewest ticks since the report before it, so the
    // time the server waited is taken over the same span: the first report
    // covers the first half of the quiet time as well.
    long long waitbefore = waitingms(server.pid);
    serverwaitfor(server, "\x01", int((end - quiet) / 2));
    long before = residentkib(server.pid);
    size_t mark = server.text.size();
    // The loop holds 60 ticks a second; a whole second of the wall clock
    // counts 59 or 60 of them as the two drift against each other (59 at the
    // fewest in every two-minute run under the sanitizers on two cores, also
    // beside the other tests). One tick more may go to a stall of the machine;
    // a loop that falls behind fails (with whole-millisecond sleeps it showed
    // 57 at the fewest). On a machine whose every core is taken the server
    // also waits for a processor: each second is looked at with the time the
    // kernel kept the server waiting, and a shortfall fails only where that
    // wait does not cover the ticks missed (1/60 s each).
    int fewest = 60, starved = 0;
    long long waitedall = 0;
    std::string shortfalls;
    while (monotonicms() < end) {
        serverwaitfor(server, "\x01", int(std::min(1000LL, std::max(1LL, end - monotonicms()))));
        size_t from = server.text.size();
        serverinput(server, "ticks\n");
        ASSERT_TRUE(serverwaitfor(server, " in all\n", 30000, from));
        long long waitnow = waitingms(server.pid);
        long long waited = waitnow - waitbefore;
        waitbefore = waitnow;
        int least = tickfigure(server.text, "at least ");
        waitedall += waited;
        fewest = std::min(fewest, least);
        if (least >= 58)
            continue;
        if (waited >= 0 && waited * 60 >= (58 - least) * 1000LL)
            starved++;
        else
            shortfalls += std::to_string(least) + " ticks with " + std::to_string(waited) + " ms waiting; ";
    }
    long after = residentkib(server.pid);
    EXPECT_EQ(shortfalls, "") << "the server fell below its tick rate while 32 bots played\n"
                              << server.text.substr(mark);
    EXPECT_GT(before, 0);
    EXPECT_LE(after, before + before / 10 + 4096)
        << "the server's memory grew from " << before << " to " << after << " KiB";
    expectworldsequal(32);
    std::printf("Soak of %d s: at least %d ticks in every second (%d looks below 58 while the server waited %lld ms "
                "for a processor in all), resident %ld to %ld KiB, %d grenades thrown\n",
                seconds, fewest, starved, waitedall, before, after, reportedtotal(bots.text, " throws"));
    EXPECT_EQ(refusedclaims(server), "") << server.text;
    serverinput(server, "quit\n");
    ASSERT_TRUE(serverwaitexit(server, 20000));
    EXPECT_EQ(server.status, 0) << "the server ended with a sanitizer report or an error";
    EXPECT_EQ(sanitizerreports(dir), 0) << "a sanitizer reported (files " << reports << ".*)";
}

} // namespace
