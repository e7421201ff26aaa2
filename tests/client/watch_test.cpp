// Watching a recorded game in process: the timeline's snapshot index and
// cursor, the time control, and the playback engine seeking through the
// sample demo (a build, a pillar whose foot goes, a crater) on the client's
// own state.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "client/session/clientstate.h"
#include "client/session/apply.h"
#include "client/watch/playback.h"
#include "client/watch/recorder.h"
#include "client/watch/timeline.h"
#include "client/watch/watchclock.h"
#include "demo/demoworld.h"
#include "demobuild.h"
#include "mapfixture.h"
#include "net/messages.h"
#include "platform/filebytes.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "world/voxelmap.h"

namespace {

std::vector<uint8_t> cut(const std::vector<uint8_t>& bytes, size_t length)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length));
}

// The sample's world and first snapshot, then one message chunk at 1000 ms
// of the records given, and the end.
std::vector<uint8_t> samplewith(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& records)
{
    SampleDemo d = sampledemo();
    std::vector<uint8_t> bytes = cut(d.bytes, d.chunkends[1]);
    std::vector<uint8_t> raw;
    for (const auto& [receivers, m] : records)
        demoappendmessage(&raw, 1000, receivers, m.data(), m.size());
    demoappendchunk(&bytes, DEMO_CHUNK_MESSAGES, 1000, raw.data(), raw.size(), 6);
    demoappendchunk(&bytes, DEMO_CHUNK_END, 2000, nullptr, 0, 6);
    return bytes;
}

std::vector<uint8_t> encoded(size_t (*encode)(const HealthMessage&, uint8_t*), const HealthMessage& m)
{
    uint8_t out[MESSAGE_MAX_BYTES];
    return std::vector<uint8_t>(out, out + encode(m, out));
}

// Which voxels are solid around the sample's edits.
std::vector<int> solidaround()
{
    std::vector<int> solid;
    for (int centre : {100, 200})
        for (int x = centre - 4; x <= centre + 4; x++)
            for (int y = centre - 4; y <= centre + 4; y++)
                for (int z = 34; z <= 42; z++)
                    solid.push_back(mapsolid(x, y, z) != 0);
    return solid;
}

TEST(WatchTimeline, IndexesTheSnapshotsAndWalksTheMessagesInTimeOrderPastLaterSnapshots)
{
    SampleDemo d = sampledemo();
    WatchTimeline t;
    char why[200];
    ASSERT_TRUE(timelineload(&t, d.bytes.data(), d.bytes.size(), why, sizeof why)) << why;
    EXPECT_TRUE(t.whole);
    EXPECT_EQ(t.endms, 5000u);
    ASSERT_EQ(t.snapshots.size(), 2u);
    struct Case {
        uint32_t ms, snapshotms;
    };
    for (Case c : {Case{0, 0}, Case{999, 0}, Case{2999, 0}, Case{3000, 3000}, Case{4999, 3000}, Case{99999, 3000}})
        EXPECT_EQ(t.chunks[size_t(timelinesnapshotat(t, c.ms))].timems, c.snapshotms) << c.ms;

    TimelineCursor cursor = timelineafter(timelinesnapshotat(t, 0));
    DemoMessage m;
    EXPECT_FALSE(timelinenext(t, &cursor, 999, &m));
    std::vector<uint32_t> times;
    while (timelinenext(t, &cursor, 1500, &m))
        times.push_back(m.timems);
    EXPECT_EQ(times, std::vector<uint32_t>(4, 1000));
    // On to the end: the 2000 ms removal and the 4000 ms crater; the second
    // snapshot's player record is no message.
    times.clear();
    while (timelinenext(t, &cursor, 10000, &m)) {
        times.push_back(m.timems);
        EXPECT_EQ(messageid(m.bytes, m.length), MSG_BLOCKACTION);
    }
    EXPECT_EQ(times, (std::vector<uint32_t>{2000, 4000}));
}

TEST(WatchTimeline, ADamagedFilePlaysUpToTheDamageAndAFileWithoutAStartIsRefused)
{
    SampleDemo d = sampledemo();
    char why[200];
    WatchTimeline t;
    // Cut inside the fourth chunk: the world, the first snapshot and the
    // messages at 1000 ms remain.
    std::vector<uint8_t> shortened = cut(d.bytes, d.chunkends[2] + 7);
    ASSERT_TRUE(timelineload(&t, shortened.data(), shortened.size(), why, sizeof why)) << why;
    EXPECT_FALSE(t.whole);
    EXPECT_EQ(t.endms, 1000u);
    EXPECT_NE(std::string(t.stopwhy).find("chunk 4"), std::string::npos) << t.stopwhy;
    EXPECT_NE(std::string(t.stopwhy).find("cut short"), std::string::npos) << t.stopwhy;

    std::vector<uint8_t> nostart = cut(d.bytes, d.chunkends[0] + 30);
    EXPECT_FALSE(timelineload(&t, nostart.data(), nostart.size(), why, sizeof why));
    EXPECT_NE(std::string(why).find("no snapshot"), std::string::npos) << why;

    std::vector<uint8_t> later = d.bytes;
    std::vector<uint8_t> header = sampleheader(DEMO_VERSION + 1);
    std::copy(header.begin(), header.end(), later.begin());
    EXPECT_FALSE(timelineload(&t, later.data(), later.size(), why, sizeof why));
    std::string text = why;
    EXPECT_NE(text.find("version " + std::to_string(DEMO_VERSION + 1)), std::string::npos) << text;
    EXPECT_NE(text.find("version " + std::to_string(DEMO_VERSION)), std::string::npos) << text;
}

TEST(WatchClock, RunsAtItsSpeedStopsAtTheEndAndKeepsSeeksWithinTheRecording)
{
    WatchClock c = watchclockstart(20000);
    EXPECT_FALSE(c.paused);
    EXPECT_EQ(watchclockadvance(&c, 1.0), 1000u);
    watchclockspeed(&c, 1);
    EXPECT_EQ(watchclockadvance(&c, 1.0), 3000u); // 2x
    for (int i = 0; i < 10; i++)
        watchclockspeed(&c, 1);
    EXPECT_EQ(WATCH_SPEEDS[c.speed], 8.0);
    for (int i = 0; i < 10; i++)
        watchclockspeed(&c, -1);
    EXPECT_EQ(WATCH_SPEEDS[c.speed], 0.25);
    EXPECT_EQ(watchclockadvance(&c, 2.0), 3500u);
    watchclockpause(&c);
    EXPECT_EQ(watchclockadvance(&c, 5.0), 3500u);

    struct Seek {
        int64_t delta;
        uint32_t target;
    };
    for (Seek s : {Seek{-10000, 0}, Seek{10000, 13500}, Seek{60000, 20000}, Seek{-60000, 0}, Seek{-3500, 0}})
        EXPECT_EQ(watchclockseektarget(c, s.delta), s.target) << s.delta;
    watchclockseeked(&c, 13500);
    EXPECT_TRUE(c.paused); // a seek keeps the pause
    watchclockpause(&c);
    watchclockspeed(&c, 10);
    EXPECT_EQ(watchclockadvance(&c, 10.0), 20000u); // stops at the end
    EXPECT_TRUE(c.paused);
    watchclockpause(&c); // at the end: from the start again
    EXPECT_FALSE(c.paused);
    EXPECT_EQ(watchclockadvance(&c, 0.0), 0u);
}

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override { sample = sampledemo(); }
    void open(const std::vector<uint8_t>& bytes)
    {
        char why[200];
        ASSERT_TRUE(playbackopen(bytes.data(), bytes.size(), why, sizeof why)) << why;
    }
    void seek(uint32_t ms)
    {
        char why[200];
        ASSERT_TRUE(playbackseek(ms, why, sizeof why)) << why;
    }
    SampleDemo sample;
};

TEST_F(PlaybackTest, SeekingRebuildsTheWorldFromTheNearestSnapshotAndRunsForward)
{
    open(sample.bytes);
    EXPECT_TRUE(players[BUILDER_SLOT].connected);
    EXPECT_STREQ(players[BUILDER_SLOT].name, "Builder");
    EXPECT_EQ(client.caplimit, 3);
    struct Case {
        uint32_t ms;
        bool built, pillar, crater;
    };
    // Built at 1000, the pillar's foot gone at 2000 (the rest falls), a
    // crater around the built block at 4000; back and forth in any order.
    const Case cases[] = {{500, false, false, false}, {1500, true, true, false}, {2500, true, false, false},
                          {4500, false, false, true}, {3500, true, false, false}, {1200, true, true, false},
                          {5000, false, false, true}, {0, false, false, false}};
    for (const Case& c : cases) {
        seek(c.ms);
        EXPECT_TRUE(playbackms() <= c.ms && playbackms() + 17 > c.ms) << c.ms << " shows " << playbackms();
        EXPECT_EQ(mapsolid(100, 100, 39) != 0, c.built) << c.ms;
        EXPECT_EQ(mapsolid(200, 200, 38) != 0, c.pillar) << c.ms;
        EXPECT_EQ(mapsolid(101, 101, 40) == 0, c.crater) << c.ms;
        EXPECT_TRUE(players[BUILDER_SLOT].connected) << c.ms;
    }
    // A seek gives the world that running on from the start gives (the
    // voxels; new blocks' colours carry each run's own noise).
    seek(0);
    playbackrun(4500);
    std::vector<int> run = solidaround();
    seek(4500);
    EXPECT_EQ(solidaround(), run);
    EXPECT_FALSE(playbackatend());
    playbackrun(999999);
    EXPECT_TRUE(playbackatend());
    EXPECT_EQ(playbackms(), 5000u);
}

// A file cut or damaged anywhere after its start plays to the last whole
// chunk, shows the world the demo library rebuilds there, and says where and
// why it stops.
TEST_F(PlaybackTest, ADamagedRecordingPlaysUpToTheDamageAndSaysWhy)
{
    const std::vector<size_t>& ends = sample.chunkends;
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        uint32_t endms;
        std::string says;
    };
    std::vector<Case> cases;
    uint32_t seed = 12345;
    auto random = [&seed](size_t n) {
        seed = seed * 1103515245u + 12345u;
        return size_t(seed >> 8) % n;
    };
    // Chunk k (1-based) ends at ends[k-1]; the times of the chunks in order.
    const uint32_t chunktimes[] = {0, 0, 1000, 2000, 3000, 4000, 5000};
    for (size_t k = 3; k <= ends.size(); k++) {
        size_t at = ends[k - 2] + 1 + random(ends[k - 1] - ends[k - 2] - 1);
        cases.push_back({"cut at byte " + std::to_string(at), cut(sample.bytes, at), chunktimes[k - 2],
                         "chunk " + std::to_string(k) + " at byte " + std::to_string(ends[k - 2]) + " is cut short"});
        std::vector<uint8_t> damaged = sample.bytes;
        size_t byte = ends[k - 2] + DEMO_CHUNK_HEADER_BYTES + random(ends[k - 1] - ends[k - 2] - DEMO_CHUNK_HEADER_BYTES);
        if (byte < ends[k - 1]) {
            damaged[byte] ^= 0x5A;
            cases.push_back({"damaged byte " + std::to_string(byte), damaged, chunktimes[k - 2],
                             "chunk " + std::to_string(k) + " at byte " + std::to_string(ends[k - 2]) +
                                 " is damaged (CRC mismatch)"});
        }
    }
    cases.push_back({"no end chunk", cut(sample.bytes, ends[ends.size() - 2]), 4000, "without its end chunk"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        static DemoWorldReplay replay;
        char why[200];
        ASSERT_TRUE(demoworldat(c.bytes.data(), c.bytes.size(), UINT32_MAX, &replay, why, sizeof why)) << why;
        std::vector<int> expected = solidaround();
        open(c.bytes);
        playbackrun(UINT32_MAX);
        EXPECT_TRUE(playbackatend());
        EXPECT_EQ(playbackms(), c.endms);
        EXPECT_EQ(solidaround(), expected);
        char said[240];
        playbackendtext(said, sizeof said);
        EXPECT_NE(std::string(said).find("The recording stops at 0:0" + std::to_string(c.endms / 1000) + ": "),
                  std::string::npos) << said;
        EXPECT_NE(std::string(said).find(c.says), std::string::npos) << said;
    }
    open(sample.bytes);
    playbackrun(UINT32_MAX);
    char said[240];
    playbackendtext(said, sizeof said);
    EXPECT_STREQ(said, "End of the recording at 0:05 (Space plays it again)");
}

TEST_F(PlaybackTest, EachRecordIsAppliedOnceAndAHealthIsThePlayersItWentTo)
{
    ChatMessage chat{};
    chat.mode = CHAT_SERVER;
    chat.slot = -1;
    strcpy(chat.text, "to two of them");
    uint8_t out[MESSAGE_MAX_BYTES];
    std::vector<uint8_t> chatbytes(out, out + encodeserverchat(chat, out));
    open(samplewith({{1u << BUILDER_SLOT, encoded(encodehealth, HealthMessage{1, 40})},
                     {1u << 1 | 1u << 7, encoded(encodehealth, HealthMessage{1, 10})},
                     {1u << 1 | 1u << BUILDER_SLOT, chatbytes}}));
    EXPECT_EQ(players[BUILDER_SLOT].health, FULL_HEALTH);
    playbackrun(1500);
    // The health to the builder alone is the builder's; one that went to
    // two players names neither.
    EXPECT_EQ(players[BUILDER_SLOT].health, 40);
    int lines = 0;
    for (const ChatLine& l : client.chatlines)
        lines += strcmp(l.text, "to two of them") == 0;
    EXPECT_EQ(lines, 1);
}

// A client's own recording of a game plays back as what it saw: the players
// it knew at the start, the blocks built after, its own moves.
TEST(ClientRecording, WhatTheClientReceivedPlaysBackWithItsOwnPlayer)
{
    loadflatmap(40);
    playersreset();
    clientstatereset();
    client.localplayer = 1;
    client.caplimit = 3;
    playerinit(1, 2, 0, 0, 0, 0x808080, "Me");
    playerspawn(1, 120, 130);
    playerinit(2, 2, 0, 1, 0, BUILDER_COLOR, "Other");
    playerspawn(2, 300, 300);
    players[2].buildcolor = int(BUILDER_COLOR); // as a colour message sets it
    client.now = 10.0f;
    std::string path = "demos/recording-test-" + std::to_string(getpid()) + ".demo";
    ASSERT_TRUE(recorderstart(path.c_str()));
    EXPECT_TRUE(recording());
    struct Step {
        float now;
        std::vector<uint8_t> message;
    };
    std::vector<uint8_t> built = blockmessage(BLOCK_BUILD, 100, 100, 39, 2);
    for (const Step& s : {Step{10.5f, built}, Step{11.0f, {}}, Step{12.5f, {}}}) {
        client.now = s.now;
        players[1].pos[0] = 120.0f + (s.now - 10.0f);
        if (!s.message.empty()) {
            recordermessage(s.message.data(), s.message.size());
            applyservermessage(s.message.data(), s.message.size());
        }
        recorderframe();
    }
    float walked = players[1].pos[0];
    recorderstop();
    EXPECT_FALSE(recording());

    std::vector<uint8_t> bytes;
    ASSERT_EQ(readwholefile(path.c_str(), &bytes), 0);
    unlink(path.c_str());
    char why[200];
    ASSERT_TRUE(playbackopen(bytes.data(), bytes.size(), why, sizeof why)) << why;
    EXPECT_TRUE(playback.timeline.whole) << playback.timeline.stopwhy;
    EXPECT_EQ(client.localplayer, -1);
    EXPECT_STREQ(players[1].name, "Me");
    EXPECT_STREQ(players[2].name, "Other");
    EXPECT_EQ(players[2].team, 1);
    EXPECT_FALSE(mapsolid(100, 100, 39));
    playbackrun(UINT32_MAX);
    EXPECT_EQ(playbackms(), 2500u);
    EXPECT_TRUE(mapsolid(100, 100, 39));
    uint32_t colour = *mapcolorslot(100, 100, 39);
    for (int shift = 0; shift < 24; shift += 8) // within the noise a new block gets
        EXPECT_NEAR(int(colour >> shift & 255), int(BUILDER_COLOR >> shift & 255), 8) << "not the builder's colour";
    EXPECT_NEAR(players[1].pos[0], walked, 0.5f);
}

} // namespace
