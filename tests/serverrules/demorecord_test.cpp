// The server's demo recorder in process, in a folder of its own: messages
// delivered to several slots in a row are one record with all their slots,
// a win starts the next file, a write that fails stops the recording with
// one console line; and savemap's names.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "demo/demoread.h"
#include "mapfixture.h"
#include "net/messages.h"
#include "platform/filebytes.h"
#include "server/demorecord.h"
#include "server/savemap.h"
#include "server/serverstate.h"
#include "testfiles.h"
#include "simulation/player.h"

namespace {

std::vector<std::string> recordings()
{
    std::vector<std::string> names = filesinfolder("demos");
    for (std::string& name : names)
        name = "demos/" + name;
    return names;
}

class DemoRecorder : public ::testing::Test {
protected:
    std::string home, folder;
    void SetUp() override
    {
        char name[] = "/tmp/brickfray-recorder-XXXXXX";
        ASSERT_TRUE(mkdtemp(name));
        folder = name;
        char* here = getcwd(nullptr, 0);
        home = here;
        free(here);
        ASSERT_EQ(chdir(name), 0);
        FILE* f = fopen("config.ini", "w");
        fputs("demos 1\n", f);
        fclose(f);
        loadflatmap(40);
        for (PlayerState& p : players)
            p.connected = 0;
        playerinit(3, 2, 0, 0, 0, 0x102030, "Three");
        snprintf(server.servername, sizeof server.servername, "Recorder");
        snprintf(server.mapname, sizeof server.mapname, "flat");
        server.now = 10;
        demosettingsread();
    }
    void TearDown() override
    {
        demorecordstop();
        EXPECT_EQ(chdir(home.c_str()), 0);
        EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
    }
};

// The message records of a file (their bytes not kept).
std::vector<DemoMessage> messagesof(const std::vector<uint8_t>& bytes, DemoReader* r)
{
    std::vector<DemoMessage> out;
    DemoChunk c;
    demoopen(r, bytes.data(), bytes.size());
    while (demonext(r, &c)) {
        if (c.type != DEMO_CHUNK_MESSAGES)
            continue;
        size_t at = 0;
        DemoMessage m;
        while (demochunkmessage(c, &at, &m)) {
            out.push_back(m);
            out.back().bytes = nullptr; // the chunk's buffer is reused
        }
    }
    return out;
}

TEST_F(DemoRecorder, RepeatedDeliveriesAreOneRecordAndAWinStartsTheNextFile)
{
    demorecordstart();
    ASSERT_EQ(recordings().size(), 1u);
    const uint8_t health[] = {4, 80};
    const uint8_t other[] = {4, 60};
    demorecordmessage(1u << 1, health, 2);
    demorecordmessage(1u << 2, health, 2); // the same message to the next slot
    demorecordmessage(1u << 3, other, 2);
    server.now += 0.02f;
    demorecordmessage(1u << 1, other, 2);  // the same bytes, a tick later
    demoroundwon();
    demorecordtick();
    std::vector<std::string> files = recordings();
    ASSERT_EQ(files.size(), 2u) << "a win did not start a new file";
    std::vector<uint8_t> first;
    ASSERT_EQ(readwholefile(files[0].c_str(), &first), 0);
    DemoReader r;
    std::vector<DemoMessage> m = messagesof(first, &r);
    EXPECT_TRUE(r.whole) << r.why;
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].receivers, 6u);
    EXPECT_EQ(m[1].receivers, 8u);
    EXPECT_EQ(m[2].receivers, 2u);
    EXPECT_EQ(m[0].timems, 0u);
    EXPECT_EQ(m[2].timems, 20u);
    EXPECT_STREQ(r.header.servername, "Recorder");
    EXPECT_STREQ(r.header.mapname, "flat");
}

TEST_F(DemoRecorder, AWriteThatFailsStopsTheRecordingWithOneLine)
{
    // A file size limit stands in for a full disk: writes past it fail.
    rlimit before;
    getrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStdout();
    demorecordstart();
    const uint8_t health[] = {4, 80};
    for (int tick = 0; tick < 600 && demorecordpath()[0]; tick++) {
        server.now += 1.0f / 60.0f;
        demorecordmessage(2, health, 2);
        demorecordtick();
        usleep(1000);
    }
    std::string text = testing::internal::GetCapturedStdout();
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_STREQ(demorecordpath(), "");
    size_t at = text.find("Demo recording stopped: demos/");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find("Demo recording stopped", at + 1), std::string::npos) << text;
    EXPECT_NE(text.find("File too large"), std::string::npos) << text;
    // No new file for the next round either.
    demoroundwon();
    demorecordstart();
    EXPECT_STREQ(demorecordpath(), "");
}

TEST(SaveMap, OnlyPlainFileNamesAreTaken)
{
    for (const char* good : {"a", "final", "Map_2", "big-hill", "abcdefghijklmnopqrstuvwxyz01234"})
        EXPECT_TRUE(savemapnamevalid(good)) << good;
    for (const char* bad : {"", "../etc", "a/b", "..", ".hidden", "with space", "tab\t", "abcdefghijklmnopqrstuvwxyz012345",
                            "x.vxl", "semi;colon", "\xC3\xA9t\xC3\xA9"})
        EXPECT_FALSE(savemapnamevalid(bad)) << bad;
}

} // namespace
