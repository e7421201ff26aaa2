// Bans over the real server: bans.txt read at start with a damaged line
// skipped, the console's ban, unban and bans, the refusal after a kick, and
// the file written at each change and read again after a restart.
#include "fixture.h"
#include "testfiles.h"

#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

std::string readtext(const std::string& path)
{
    std::vector<uint8_t> bytes = readfile(path);
    return std::string(bytes.begin(), bytes.end());
}

void writetext(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// A refused client is reset before it gets a slot: the server never prints
// it as connected. An admitted one from another address right after shows
// that the server was answering.
int refused(GameServer& g, const std::string& source, const std::string& other)
{
    size_t from = g.process.text.size();
    TestClient c;
    int joined = clientjoin(c, g.release, source.c_str(), 1500);
    clientclose(c);
    TestClient control;
    int controljoined = clientjoin(control, g.release, other.c_str());
    clientclose(control);
    EXPECT_TRUE(controljoined) << other;
    EXPECT_TRUE(serverwaitfor(g.process, "connected from " + other + "\n", 5000, from));
    return !joined && countof(g.process.text.substr(from), "connected from " + source + "\n") == 0;
}

int admitted(GameServer& g, const std::string& source)
{
    TestClient c;
    int joined = clientjoin(c, g.release, source.c_str());
    clientclose(c);
    return joined;
}

// The end second of the first line of text about address, as the file and
// the "bans" command write it; -2 when there is none, -1 for "never".
long long endof(const std::string& text, const std::string& address, std::string* reason)
{
    size_t at = text.find("\n" + address + " ");
    if (text.rfind(address + " ", 0) == 0)
        at = 0;
    else if (at == std::string::npos)
        return -2;
    else
        at++;
    std::string line = text.substr(at, text.find('\n', at) - at);
    std::istringstream words(line);
    std::string a, until;
    words >> a >> until;
    std::getline(words >> std::ws, *reason);
    if (until == "never")
        return -1;
    tm t{};
    if (!strptime(until.c_str(), "%Y-%m-%dT%H:%M:%SZ", &t))
        return -3;
    return (long long)timegm(&t);
}

} // namespace

TEST(ServerBans, FileReadAtStartWrittenAtEachChangeAndKeptAcrossARestart)
{
    ServerFolder folder;
    folder.config = "caplimit 3\n";
    std::string dir = makeserverfolder(folder);
    writetext(dir + "/bans.txt", "127.0.6.2 never cheating\n"
                                 "this line is damaged\n"
                                 "127.0.6.3 2001-01-01T00:00:00Z long over\n"
                                 "127.0.6.4 2999-01-01T00:00:00Z until later\n");
    GameServer game;
    game.release = releaseof(folder.client);
    ASSERT_TRUE(startgamein(game, dir));
    EXPECT_EQ(countof(game.process.text, "bans.txt line 2 skipped"), 1) << game.process.text;
    EXPECT_EQ(countof(game.process.text, "skipped"), 1);

    EXPECT_TRUE(refused(game, "127.0.6.2", "127.0.6.9"));
    EXPECT_TRUE(refused(game, "127.0.6.4", "127.0.6.9"));
    // An ended ban refuses nobody; a console ban of that player kicks it.
    TestClient banned;
    ASSERT_TRUE(clientjoin(banned, game.release, "127.0.6.3"));
    std::vector<TestClient*> all = {&banned};
    serverinput(game.process, "ban " + std::to_string(banned.state.slot) + " 60 spawn camping\n");
    ASSERT_TRUE(serverwaitfor(game.process, "\nBanned 127.0.6.3 for 60 minutes\n", 5000)) << game.process.text;
    EXPECT_EQ(countof(game.process.text, "\nPlayer " + std::to_string(banned.state.slot) + " kicked\n"), 1);
    time_t banned_at = time(nullptr);
    clientclose(banned);
    EXPECT_TRUE(refused(game, "127.0.6.3", "127.0.6.9"));

    serverinput(game.process, "unban 127.0.6.2\n");
    ASSERT_TRUE(serverwaitfor(game.process, "\nUnbanned 127.0.6.2\n", 5000));
    EXPECT_TRUE(admitted(game, "127.0.6.2"));

    // The file holds the two bans in force, nothing of the damaged line, and
    // the new ban ends an hour after it was given.
    std::string file = readtext(dir + "/bans.txt");
    std::string reason;
    EXPECT_EQ(countof(file, "\n"), 2) << file;
    EXPECT_EQ(endof(file, "127.0.6.4", &reason), 32472144000LL);
    EXPECT_EQ(reason, "until later");
    long long end = endof(file, "127.0.6.3", &reason);
    EXPECT_GE(end, (long long)banned_at + 3600 - 60) << file;
    EXPECT_LE(end, (long long)banned_at + 3600) << file;
    EXPECT_EQ(reason, "spawn camping");
    EXPECT_EQ(endof(file, "127.0.6.2", &reason), -2) << file;
    EXPECT_NE(access((dir + "/bans.txt.new").c_str(), F_OK), 0);

    // After a restart the same bans hold.
    serverinput(game.process, "quit\n");
    ASSERT_TRUE(serverwaitexit(game.process, 10000));
    writetext(dir + "/config.ini", "caplimit 3\n"); // the new run's port goes in afresh
    ASSERT_TRUE(startgamein(game, dir));
    EXPECT_EQ(countof(game.process.text, "skipped"), 0) << game.process.text;
    EXPECT_TRUE(refused(game, "127.0.6.3", "127.0.6.9"));
    EXPECT_TRUE(refused(game, "127.0.6.4", "127.0.6.9"));
    EXPECT_TRUE(admitted(game, "127.0.6.2"));
    size_t from = game.process.text.size();
    serverinput(game.process, "bans\n");
    ASSERT_TRUE(serverwaitfor(game.process, "\nBans: 2\n", 5000, from));
    ASSERT_TRUE(serverwaitfor(game.process, " spawn camping\n", 5000, from));
    ASSERT_TRUE(serverwaitfor(game.process, " until later\n", 5000, from)); // the list in either order
    std::string listed = game.process.text.substr(from);
    EXPECT_EQ(endof(listed, "127.0.6.3", &reason), end) << listed;
    EXPECT_EQ(endof(listed, "127.0.6.4", &reason), 32472144000LL) << listed;
    EXPECT_EQ(stopgame(game), 0);
}

TEST(ServerBans, AKickRefusesTheAddressForFiveMinutesAndUnbanLiftsIt)
{
    GameServer game;
    ASSERT_TRUE(startgame(game));
    TestClient kicked;
    ASSERT_TRUE(clientjoin(kicked, game.release, "127.0.7.2"));
    std::string slot = std::to_string(kicked.state.slot);

    // Malformed or pointless ban commands change nothing.
    size_t from = game.process.text.size();
    std::string lines = "ban 31\nban " + slot + " 0\nban x\nunban 1.2.3\nunban\nbansx\n";
    serverinput(game.process, lines);
    std::string six;
    for (int i = 0; i < 6; i++)
        six += "\nInvalid command\n";
    ASSERT_TRUE(serverwaitfor(game.process, six, 5000, from)) << game.process.text.substr(from);
    serverinput(game.process, "unban 127.0.0.99\n");
    ASSERT_TRUE(serverwaitfor(game.process, "\n127.0.0.99 is not banned\n", 5000, from));

    serverinput(game.process, "kick " + slot + "\n");
    ASSERT_TRUE(serverwaitfor(game.process, "\nPlayer " + slot + " kicked\n", 5000));
    time_t kicked_at = time(nullptr);
    clientclose(kicked);
    EXPECT_TRUE(refused(game, "127.0.7.2", "127.0.7.3"));

    from = game.process.text.size();
    serverinput(game.process, "bans\n");
    ASSERT_TRUE(serverwaitfor(game.process, " kicked\n", 5000, from));
    std::string reason;
    long long end = endof(game.process.text.substr(game.process.text.find("\nBans: 1\n", from) + 9), "127.0.7.2",
                          &reason);
    EXPECT_GE(end, (long long)kicked_at + 300 - 60);
    EXPECT_LE(end, (long long)kicked_at + 300);
    EXPECT_EQ(reason, "kicked");
    EXPECT_NE(readtext(game.process.dir + "/bans.txt").find("127.0.7.2 "), std::string::npos);

    serverinput(game.process, "unban 127.0.7.2\n");
    ASSERT_TRUE(serverwaitfor(game.process, "\nUnbanned 127.0.7.2\n", 5000));
    EXPECT_TRUE(admitted(game, "127.0.7.2"));
    EXPECT_EQ(readtext(game.process.dir + "/bans.txt"), "");
    EXPECT_EQ(stopgame(game), 0);
}
