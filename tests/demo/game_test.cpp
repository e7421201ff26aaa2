// The real server records a game of real bots and a scripted thrower; the
// real demo tool reads the file back: its last world is the server's own
// (savemap at the same moment), a cut copy reads up to the cut, a killed
// server leaves a file that reads up to its last whole chunk, old recordings
// beyond demokeep go, and a recording that cannot be written stops with one
// line while the game goes on. The tool's arguments are tried on a small
// sample recording.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "botgamefixture.h"
#include "botprocess.h"
#include "demobuild.h"
#include "demo/demoread.h"
#include "harness.h"
#include "mapfixture.h"
#include "net/messages.h"
#include "simulation/grenade.h"
#include "testfiles.h"

namespace {

// The tool's exit code with its output and error text together; status is -1 when it could not be
// started or did not exit normally.
struct ToolRun {
    int status;
    std::string text;
};

// The command goes through a shell, so callers put quotes around paths themselves.
ToolRun demotool(const std::string& arguments)
{
    ToolRun run{-1, ""};
    FILE* p = popen((std::string(DEMO_TOOL) + " " + arguments + " 2>&1").c_str(), "r");
    if (!p)
        return run;
    char buffer[512];
    // Reads until the tool closes its output; closing the pipe earlier could kill a tool that is
    // still writing.
    while (fgets(buffer, sizeof buffer, p))
        run.text += buffer;
    int status = pclose(p);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class DemoGame : public BotGameTest {
protected:
    // The one recording of the folder.
    std::string recording()
    {
        // Empty unless there is exactly one file, so a second recording fails the test just as a
        // missing one does.
        std::vector<std::string> names = filesinfolder(dir + "/demos");
        return names.size() == 1 ? dir + "/demos/" + names[0] : "";
    }
};

TEST_F(DemoGame, ARoundWithDiggingBuildingAndAGrenadeIsRecordedAndItsLastWorldIsTheServers)
{
    // Flat ground crossed on the Blue half by a wall that the bots dig through.
    loadflatmap(40);
    // Two blocks thick in x, the full width in y and 20 high (z 20 to 39), standing on the ground
    // at 40, so there is no way around it.
    buildbox(200, 0, 20, 201, 511, 39);
    dir = makegamefolder("demos 1\n");
    ASSERT_TRUE(startgameserver(server, dir, "demo", 16)) << server.text;
    ASSERT_TRUE(serverwaitfor(server, "Recording demos/", 5000)) << server.text;
    unsigned release = gamerelease(dir);
    TestClient thrower;
    ASSERT_TRUE(clientjoin(thrower, release));
    clientsend(thrower, msgjoin(1, 0, "Thrower"));
    // The throw has to wait for the spawn, since the grenade comes from a player in the world.
    ASSERT_FALSE(waitmessage(thrower, {&thrower}, MSG_SPAWN, 15, 5000).empty());
    // Straight down: the crater opens at the thrower's feet.
    clientsend(thrower, msgfloats(MSG_ORIENTATION, 0, 0, 1), 1);
    // Gives the server time to take in the view direction before the grenade arrives.
    pumpclients({&thrower}, 100);
    uint8_t grenade[MESSAGE_MAX_BYTES];
    size_t n = encodeclientgrenade(GrenadeMessage{-1, 0.5f}, grenade);
    clientsend(thrower, std::vector<uint8_t>(grenade, grenade + n));
    ASSERT_TRUE(startbots(bots, dir, server, {"--count", "2", "--seed", "5"}));

    GameLog log;
    // Sums up the log as a pair: digs plus craters, and builds over all players. Two equal pairs
    // mean that no logged edit came in between.
    auto changes = [&log] {
        int builds = 0;
        for (const PlayerLog& p : log.players)
            builds += p.builds;
        return std::make_pair(log.digs + int(log.craters.size()), builds);
    };
    // Waits up to 90 seconds of pumping but leaves as soon as a dig, a build and a crater have all
    // been seen, so the recording holds each kind of edit.
    for (int waited = 0; waited < 90000; waited += 200) {
        pumpclients({&thrower}, 200);
        readgamelog(thrower, log);
        if (log.digs > 0 && changes().second > 0 && !log.craters.empty())
            break;
    }
    ASSERT_GT(log.digs, 0) << "nobody dug";
    ASSERT_GT(changes().second, 0) << "nobody built";
    ASSERT_FALSE(log.craters.empty()) << "no grenade went off";
    signalbots(bots, SIGTERM);
    // The bots must be gone before the quiet wait, or their edits would keep restarting it.
    ASSERT_TRUE(serverwaitexit(bots, 10000));
    // Quiet for longer than a fuse: a grenade thrown last has gone off.
    auto quietsince = std::chrono::steady_clock::now();
    auto seen = changes();
    // Each change restarts the clock, so the loop ends only after a full fuse plus 500 ms without
    // an edit. Otherwise a late explosion could fall between the saved map and the end of the
    // recording, and the two worlds would differ.
    while (std::chrono::steady_clock::now() - quietsince < std::chrono::milliseconds(int(GRENADE_FUSE * 1000) + 500)) {
        pumpclients({&thrower}, 200);
        readgamelog(thrower, log);
        if (changes() != seen) {
            seen = changes();
            quietsince = std::chrono::steady_clock::now();
        }
    }
    // Only text printed from here on can satisfy the wait below.
    size_t from = server.text.size();
    serverinput(server, "savemap final\n");
    ASSERT_TRUE(serverwaitfor(server, "Map saved to vxl/final.vxl", 5000, from)) << server.text;
    clientclose(thrower);
    serverinput(server, "quit\n");
    // A regular exit completes the file; the "whole: yes" expected below depends on it.
    ASSERT_TRUE(serverwaitexit(server, 10000));

    std::string demo = recording();
    ASSERT_FALSE(demo.empty()) << "not one recording in demos/";
    ToolRun info = demotool("info '" + demo + "'");
    EXPECT_EQ(info.status, 0) << info.text;
    for (const char* line : {"format: Brickfray demo, version 1", "server: End to end", "map: demo",
                             "player limit: 16, caplimit: 3", "rounds: 1, the last unfinished", "whole: yes"})
        EXPECT_TRUE(has(info.text, line)) << line << " missing in\n" << info.text;
    for (const char* name : {"Thrower", "Bot1", "Bot2"})
        EXPECT_TRUE(has(info.text, name)) << info.text;

    // Without --at the tool writes the last world of the recording.
    ToolRun map = demotool("map '" + demo + "' '" + dir + "/vxl/fromdemo.vxl'");
    ASSERT_EQ(map.status, 0) << map.text;
    std::vector<uint8_t> served = readfile(dir + "/vxl/final.vxl");
    std::vector<uint8_t> replayed = readfile(dir + "/vxl/fromdemo.vxl");
    ASSERT_FALSE(served.empty());
    // An empty text means that the two worlds are the same.
    EXPECT_EQ(worlddifference(replayed, served), "") << "the demo's last world differs from the server's";

    // Cut inside its next to last chunk, the file still gives a world and says why it stops.
    std::vector<uint8_t> bytes = readfile(demo);
    DemoReader reader;
    DemoChunk chunk;
    std::vector<size_t> starts;
    ASSERT_TRUE(demoopen(&reader, bytes.data(), bytes.size()));
    while (demonext(&reader, &chunk))
        starts.push_back(chunk.offset);
    // With four chunks the cut falls in the third, which still leaves the world and the first
    // snapshot to read.
    ASSERT_GE(starts.size(), 4u);
    // Written into demos/ only after recording() has run, since a second file there would make it
    // answer an empty name.
    std::string cut = dir + "/demos/cut.demo";
    FILE* f = fopen(cut.c_str(), "wb");
    ASSERT_TRUE(f);
    // Keeps everything before the next to last chunk and only ten bytes of that chunk.
    fwrite(bytes.data(), 1, starts[starts.size() - 2] + 10, f);
    fclose(f);
    info = demotool("info '" + cut + "'");
    EXPECT_TRUE(has(info.text, "whole: no, chunk ")) << info.text;
    EXPECT_TRUE(has(info.text, "is cut short")) << info.text;
    map = demotool("map '" + cut + "' '" + dir + "/vxl/cut.vxl'");
    EXPECT_EQ(map.status, 0) << map.text;
    EXPECT_TRUE(has(map.text, "The demo stops early: chunk ")) << map.text;
}

TEST_F(DemoGame, AKilledServerLeavesAFileThatReadsUpToItsLastWholeChunkAndOldFilesBeyondTheKeepGo)
{
    loadflatmap(40);
    dir = makegamefolder("demos 1\ndemokeep 2\n");
    mkdir((dir + "/demos").c_str(), 0755);
    // Three old recordings, two of them from the same second, and a file that is not a recording
    // and must survive.
    for (const char* name : {"20200101-000000.demo", "20200101-000001.demo", "20200101-000001_2.demo", "notes.txt"})
        fclose(fopen((dir + "/demos/" + name).c_str(), "w"));
    ASSERT_TRUE(startgameserver(server, dir, "flat", 8)) << server.text;
    ASSERT_TRUE(serverwaitfor(server, "Recording demos/", 5000)) << server.text;
    std::vector<std::string> kept = filesinfolder(dir + "/demos");
    // The new recording makes four; keeping two leaves it and the newest old one, and notes.txt is
    // the third file. The _2 name counts as later than the same second without a suffix.
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0], "20200101-000001_2.demo");
    EXPECT_EQ(kept[2], "notes.txt");
    // In name order the new recording, dated after 2020, comes between the old one and notes.txt.
    std::string demo = dir + "/demos/" + kept[1];

    TestClient talker, listener;
    ASSERT_TRUE(clientjoin(talker, gamerelease(dir)));
    ASSERT_TRUE(clientjoin(listener, gamerelease(dir)));
    clientsend(talker, msgjoin(0, 0, "Talker"));
    clientsend(listener, msgjoin(1, 0, "Listener"));
    // Chat lines until two message chunks are on disk.
    ToolRun info;
    // Reads the file while the server is still writing it. The space before the 2 keeps a count
    // such as 12 from matching.
    for (int i = 0; i < 100 && !has(info.text, " 2 messages, "); i++) {
        clientsend(talker, msgchat(CHAT_ALL, "line " + std::to_string(i)));
        pumpclients({&talker, &listener}, 200);
        info = demotool("info '" + demo + "'");
    }
    ASSERT_TRUE(has(info.text, " 2 messages, ")) << info.text;
    // SIGKILL cannot be caught, so the server gets no chance to write an end chunk.
    kill(server.pid, SIGKILL);
    ASSERT_TRUE(serverwaitexit(server, 5000));
    info = demotool("info '" + demo + "'");
    // An unfinished recording is reported in the text, not as a failure of the tool.
    EXPECT_EQ(info.status, 0);
    EXPECT_TRUE(has(info.text, "players: 2 (Talker, Listener)")) << info.text;
    EXPECT_TRUE(has(info.text, "without its end chunk (the recording was cut off)")) << info.text;
    ToolRun map = demotool("map '" + demo + "' '" + dir + "/vxl/killed.vxl'");
    EXPECT_EQ(map.status, 0) << map.text;
}

TEST_F(DemoGame, ARecordingThatCannotBeWrittenStopsWithOneLineAndTheGameGoesOn)
{
    loadflatmap(40);
    dir = makegamefolder("demos 1\n");
    // Creating files under demos/ then fails whatever rights the test runs with, which would not
    // hold for a folder made read-only.
    fclose(fopen((dir + "/demos").c_str(), "w")); // a file where the folder should be
    ASSERT_TRUE(startgameserver(server, dir, "flat", 8)) << server.text;
    ASSERT_TRUE(serverwaitfor(server, "Demo recording stopped: ", 5000)) << server.text;
    TestClient player;
    ASSERT_TRUE(clientjoin(player, gamerelease(dir)));
    clientsend(player, msgjoin(0, 0, "Player"));
    // A player who can still join and spawn shows that the server kept running after the recording
    // stopped.
    EXPECT_FALSE(waitmessage(player, {&player}, MSG_SPAWN, 15, 5000).empty());
    // The search is case sensitive, so a "Recording demos/" line would not be counted.
    EXPECT_EQ(countof(server.text, "Demo recording"), 1) << server.text;
}

} // namespace

namespace {

TEST(DemoTool, HelpPrintsTheUsageAndBadArgumentsAreRefused)
{
    ToolRun help = demotool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(has(help.text, "usage: demo info FILE")) << help.text;
    EXPECT_TRUE(has(help.text, "demo map FILE OUT.vxl [--at SECONDS]")) << help.text;
    // None of these needs a.demo to exist: arguments are judged first and end with status 2, while
    // a file that cannot be read ends with 1.
    for (const char* bad : {"", "info", "map a.demo", "map a.demo b.vxl --at", "map a.demo b.vxl --at -1",
                            "map a.demo b.vxl --when 3", "frames a.demo"}) {
        ToolRun run = demotool(bad);
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_TRUE(has(run.text, "usage: ")) << bad;
    }
    ToolRun missing = demotool("info /nonexistent/x.demo");
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(has(missing.text, "cannot read /nonexistent/x.demo")) << missing.text;
}

TEST(DemoTool, FramesOfARangeWithoutAFrameAreRefusedAndAnEndPastTheRecordingIsItsEnd)
{
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
    char folder[] = "/tmp/demo-frames-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string demo = std::string(folder) + "/sample.demo";
    SampleDemo sample = sampledemo(); // 5 s long
    FILE* f = fopen(demo.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(sample.bytes.data(), 1, sample.bytes.size(), f), sample.bytes.size());
    fclose(f);
    // Ten frames a second over a 5 s sample: --from 4.8 --to 60 is held to 5.0 and gives 4.8, 4.9
    // and 5.0, three frames. Both ends count, so --from 5 and --from 2 --to 2 give one each. A
    // start past the end is status 1, a reversed range is a usage error with 2.
    const struct {
        const char* range;
        int status;
        const char* says;
        int frames;
    } cases[] = {
        {"--from 6", 1, "--from 6.000 lies past the end of the recording at 5.000 s: no frame to draw", 0},
        {"--from 5.5 --to 9", 1, "lies past the end of the recording", 0},
        {"--from 4 --to 3", 2, "--to lies before --from", 0},
        {"--from 4.8 --to 60", 0, "3 frames written", 3},
        {"--from 5", 0, "1 frames written", 1},
        {"--from 2 --to 2", 0, "1 frames written", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        const std::string out = std::string(folder) + "/frames";
        // Frames left by the case before would be counted in this one.
        std::filesystem::remove_all(out);
        ToolRun run = demotool("frames '" + demo + "' '" + out + "' --size 320x200 --fps 10 --threads 1 " + c.range);
        EXPECT_EQ(run.status, c.status) << run.text;
        EXPECT_TRUE(has(run.text, c.says)) << run.text;
        // Also checks that a refused range leaves no picture behind.
        EXPECT_EQ(filesinfolder(out).size(), size_t(c.frames));
    }
    std::filesystem::remove_all(folder);
}

} // namespace
