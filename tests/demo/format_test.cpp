// The demo format read back: a whole file, files cut anywhere or damaged
// (each read up to the fault, which it names), malformed payloads behind a
// good CRC, another version, and the world at chosen moments.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "demo/demoworld.h"
#include "demobuild.h"
#include "mapfixture.h"
#include "world/voxelmap.h"

namespace {

// Reads every chunk; answers how many were read.
int readall(const std::vector<uint8_t>& bytes, DemoReader* r, std::vector<int>* types = nullptr)
{
    // A refused header gives -1, which keeps it apart from 0, a good header whose first chunk
    // could not be read.
    if (!demoopen(r, bytes.data(), bytes.size()))
        return -1;
    DemoChunk c;
    while (demonext(r, &c))
        if (types)
            types->push_back(c.type);
    return r->chunks;
}

TEST(DemoFormat, AWholeFileReadsBackWithItsHeaderAndEveryChunk)
{
    SampleDemo d = sampledemo();
    DemoReader r;
    std::vector<int> types;
    EXPECT_EQ(readall(d.bytes, &r, &types), 7);
    EXPECT_TRUE(r.whole);
    EXPECT_STREQ(r.why, "whole");
    EXPECT_STREQ(r.header.servername, "Sample Server");
    EXPECT_STREQ(r.header.mapname, "flat");
    EXPECT_EQ(r.header.starttime, 1800000000);
    EXPECT_EQ(r.header.maxplayers, 16);
    EXPECT_EQ(r.header.caplimit, 3);
    EXPECT_EQ(types, (std::vector<int>{DEMO_CHUNK_WORLD, DEMO_CHUNK_SNAPSHOT, DEMO_CHUNK_MESSAGES,
                                       DEMO_CHUNK_MESSAGES, DEMO_CHUNK_SNAPSHOT, DEMO_CHUNK_MESSAGES, DEMO_CHUNK_END}));
}

TEST(DemoFormat, AFileCutAnywhereReadsItsWholeChunksAndSaysWhyItStops)
{
    SampleDemo d = sampledemo();
    // The header is 96 bytes, so 0, 5 and 40 cut inside it and the next cut leaves a header with
    // no chunk. The others fall inside a chunk, one byte short of its end, or exactly on a
    // boundary.
    std::vector<size_t> cuts = {0, 5, 40, DEMO_HEADER_BYTES, DEMO_HEADER_BYTES + 7, d.chunkends[0] - 1, d.chunkends[0],
                                d.chunkends[2] + 3, d.chunkends[5], d.bytes.size() - 1};
    // A fixed seed gives the same cuts on every run, so a failure can be repeated.
    std::mt19937 random(28);
    for (int i = 0; i < 20; i++)
        cuts.push_back(random() % d.bytes.size());
    for (size_t cut : cuts) {
        std::vector<uint8_t> part(d.bytes.begin(), d.bytes.begin() + long(cut));
        DemoReader r;
        int read = readall(part, &r);
        SCOPED_TRACE("cut at " + std::to_string(cut) + ": " + r.why);
        EXPECT_FALSE(r.whole);
        if (cut < DEMO_HEADER_BYTES) {
            EXPECT_EQ(read, -1);
            continue;
        }
        int whole = 0;
        // Counts the chunks that end at or before the cut. For a cut at chunkends[2] + 3 this
        // gives 3: the three bytes of chunk 4 do not count.
        while (whole < int(d.chunkends.size()) && d.chunkends[size_t(whole)] <= cut)
            whole++;
        EXPECT_EQ(read, whole);
        // A cut exactly between chunks damages nothing, so the reader can only miss the end chunk;
        // anywhere else it finds a chunk begun but not finished.
        bool atboundary = cut == DEMO_HEADER_BYTES || (whole > 0 && d.chunkends[size_t(whole - 1)] == cut);
        EXPECT_NE(std::string(r.why).find(atboundary ? "without its end chunk" : "cut short"), std::string::npos);
    }
}

struct Damage {
    const char* what;
    int chunk;        // the byte changed lies in this chunk (1-based), 0 the header
    size_t at;        // offset within it
    // One less than the damaged chunk's number, or -1 when the header is refused.
    int readable;     // chunks read before the stop
    const char* why;  // part of the reason
};

TEST(DemoFormat, ADamagedByteStopsTheReadingAtItsChunkWithTheReason)
{
    SampleDemo d = sampledemo();
    // The rows for the chunk type, the stored length and the end chunk's CRC match only the
    // position in the message, not the kind of fault.
    const Damage table[] = {
        {"magic", 0, 2, -1, "not a demo file"},
        {"server name", 0, 14, -1, "header is damaged"},
        {"caplimit", 0, 85, -1, "header is damaged"},
        {"world payload", 1, 30, 0, "chunk 1 at byte 96 is damaged (CRC mismatch)"},
        {"chunk type", 3, 0, 2, "chunk 3 at byte"},
        {"message time", 4, 4, 3, "is damaged (CRC mismatch)"},
        {"stored length", 5, 9, 4, "chunk 5 at byte"},
        {"snapshot column", 5, 40, 4, "is damaged (CRC mismatch)"},
        {"end chunk CRC", 7, 17, 6, "chunk 7 at byte"},
    };
    for (const Damage& t : table) {
        SCOPED_TRACE(t.what);
        std::vector<uint8_t> bytes = d.bytes;
        // Chunk 1 starts right after the header and chunk n at chunkends[n - 2]: for chunk 4 that
        // is chunkends[2], the end of chunk 3.
        size_t base = t.chunk == 0 ? 0 : t.chunk == 1 ? DEMO_HEADER_BYTES : d.chunkends[size_t(t.chunk - 2)];
        // XOR with a nonzero value changes the byte whatever it held; writing a fixed value could
        // leave it as it was.
        bytes[base + t.at] ^= 0x41;
        DemoReader r;
        EXPECT_EQ(readall(bytes, &r), t.readable);
        EXPECT_FALSE(r.whole);
        EXPECT_NE(std::string(r.why).find(t.why), std::string::npos) << r.why;
    }
}

TEST(DemoFormat, AnotherVersionIsRefusedNamingBoth)
{
    // 513 is 0x0201, whose low byte is 1: a reader looking at that byte alone would accept it as
    // version 1.
    for (int version : {0, 2, 513}) {
        std::vector<uint8_t> bytes = sampleheader(version);
        DemoReader r;
        EXPECT_EQ(demoopen(&r, bytes.data(), bytes.size()), 0);
        std::string expected = "demo format version " + std::to_string(version) + "; this program reads version 1";
        EXPECT_EQ(std::string(r.why), expected);
    }
}

// Builds one message record whose stated length and real payload size are set apart, so the two
// can disagree: record(2500, 4, 3) promises four bytes and holds three.
std::vector<uint8_t> record(uint32_t time, uint16_t length, size_t actual)
{
    std::vector<uint8_t> raw;
    demoput32(&raw, time);
    demoput32(&raw, 1);
    raw.push_back(uint8_t(length));
    raw.push_back(uint8_t(length >> 8));
    raw.resize(raw.size() + actual, 0x0B);
    return raw;
}

// The count is written as given, not taken from the columns, so a payload can promise more columns
// than it holds.
std::vector<uint8_t> snapshotcolumns(std::vector<std::pair<uint32_t, std::vector<uint8_t>>> columns, uint32_t count)
{
    std::vector<uint8_t> raw;
    demoput32(&raw, count);
    for (auto& [index, bytes] : columns)
        demoappendcolumn(&raw, index, bytes.data(), bytes.size());
    return raw;
}

// One chunk whose content breaks a rule. demoappendchunk computes the CRC over the bad content, so
// the checksum passes and the payload checks have to catch it.
struct Malformed {
    const char* what;
    int type;
    uint32_t time;
    std::vector<uint8_t> raw;
    const char* why;
};

TEST(DemoFormat, AMalformedPayloadBehindAGoodCrcIsRefusedWithTheReason)
{
    SampleDemo d = sampledemo();
    // Each record is good by itself; only the order, 2500 then 2400, is wrong.
    std::vector<uint8_t> twomessages = record(2500, 4, 4);
    std::vector<uint8_t> earlier = record(2400, 4, 4);
    twomessages.insert(twomessages.end(), earlier.begin(), earlier.end());
    // Accepted by the reader as a column, so in the rows that use it the fault lies in the index
    // or the count. Index 262144 is 512 * 512, one past the last column.
    const std::vector<uint8_t> onecolumn = {0, 40, 40, 0, 0x11, 0x22, 0x33, 0x44};
    const Malformed table[] = {
        {"a record past the chunk", DEMO_CHUNK_MESSAGES, 2500, record(2500, 4, 3), "message 1 runs past the chunk"},
        {"an empty message", DEMO_CHUNK_MESSAGES, 2500, record(2500, 0, 0), "message 1 has length 0"},
        {"a long message", DEMO_CHUNK_MESSAGES, 2500, record(2500, 129, 129), "message 1 has length 129"},
        {"a cut record header", DEMO_CHUNK_MESSAGES, 2500, {1, 2, 3}, "message 1 is cut short"},
        {"time going back in a chunk", DEMO_CHUNK_MESSAGES, 2500, twomessages, "message 2 goes back in time"},
        {"a chunk before its time", DEMO_CHUNK_MESSAGES, 1500, record(1500, 4, 4), "goes back in time"},
        {"a second world", DEMO_CHUNK_WORLD, 2500, {}, "a second world"},
        {"an unknown type", 9, 2500, {}, "unknown chunk type 9"},
        {"an end with a payload", DEMO_CHUNK_END, 2500, {0}, "the end chunk is not empty"},
        {"columns out of order", DEMO_CHUNK_SNAPSHOT, 2500, snapshotcolumns({{7, onecolumn}, {7, onecolumn}}, 2),
         "column 2 has index 7 out of order"},
        {"a column off the map", DEMO_CHUNK_SNAPSHOT, 2500, snapshotcolumns({{262144, onecolumn}}, 1), "out of order"},
        {"a damaged column", DEMO_CHUNK_SNAPSHOT, 2500, snapshotcolumns({{3, {0, 40, 41, 0}}}, 1), "column 1 is damaged"},
        {"more columns than given", DEMO_CHUNK_SNAPSHOT, 2500, snapshotcolumns({{3, onecolumn}}, 2),
         "column 2 is cut short"},
        {"no column count", DEMO_CHUNK_SNAPSHOT, 2500, {1}, "no column count"},
    };
    for (const Malformed& t : table) {
        SCOPED_TRACE(t.what);
        // After the first four chunks of the sample (times up to 2000).
        std::vector<uint8_t> bytes(d.bytes.begin(), d.bytes.begin() + long(d.chunkends[3]));
        // The chunk is appended after time 2000, so 2500 is in order and 1500 is the row that goes
        // back. A nonzero answer would mean that the chunk was not written and the row tested
        // nothing.
        ASSERT_EQ(demoappendchunk(&bytes, t.type, t.time, t.raw.data(), t.raw.size(), 6), 0);
        DemoReader r;
        // The four good chunks must still be read; the fault belongs to the fifth.
        EXPECT_EQ(readall(bytes, &r), 4);
        EXPECT_NE(std::string(r.why).find(t.why), std::string::npos) << r.why;
        EXPECT_NE(std::string(r.why).find("chunk 5 at byte"), std::string::npos) << r.why;
    }
    // The first chunk must be the world.
    std::vector<uint8_t> bytes = sampleheader(DEMO_VERSION);
    demoappendchunk(&bytes, DEMO_CHUNK_MESSAGES, 0, nullptr, 0, 6);
    DemoReader r;
    EXPECT_EQ(readall(bytes, &r), 0);
    EXPECT_NE(std::string(r.why).find("chunk 1 at byte 96 is not the world"), std::string::npos) << r.why;
}

// The voxel (x, y, z) solid and, when built, in the builder's colour (the
// build noise is the low three bits of each channel).
int built(int x, int y, int z)
{
    const uint32_t* c = mapcolorslot(x, y, z);
    // The slot can be null, so it is tested before it is read. A stored 0x2357A1 passes: its XOR
    // with 0x2050A0 is 0x030701, which the mask clears. The top byte is ignored.
    return mapsolidraw(x, y, z) && c && ((*c ^ BUILDER_COLOR) & 0xF8F8F8) == 0;
}

// What must stand at one moment: block is (100, 100, 39), pillartop the pillar's voxel at z = 39,
// and pillarrest the two above it, at 38 and 37.
struct Moment {
    uint32_t at;
    int block, pillartop, pillarrest, crater;
    int fromsecondsnapshot;
};

TEST(DemoFormat, TheWorldAtAMomentHoldsTheEditsUpToItAndNoFloatingBlocks)
{
    SampleDemo d = sampledemo();
    // Edits at exactly the asked time count: 999 shows nothing and 1000 shows both builds. At 2000
    // the whole pillar is gone although only one removal was sent.
    const Moment table[] = {
        {0, 0, 0, 0, 0, 0},      {999, 0, 0, 0, 0, 0},    {1000, 1, 1, 1, 0, 0},
        {2000, 1, 0, 0, 0, 0},   {3500, 1, 0, 0, 0, 1},   {UINT32_MAX, 0, 0, 0, 1, 1},
    };
    for (const Moment& t : table) {
        SCOPED_TRACE("at " + std::to_string(t.at));
        loadflatmap(10); // something else, to be replaced
        DemoWorldReplay replay;
        char why[200];
        ASSERT_TRUE(demoworldat(d.bytes.data(), d.bytes.size(), t.at, &replay, why, sizeof why)) << why;
        EXPECT_EQ(built(100, 100, 39), t.block);
        EXPECT_EQ(built(200, 200, 39), t.pillartop);
        // The sum is 2 or 0, so a single leftover block fails in either case.
        EXPECT_EQ(built(200, 200, 38) + built(200, 200, 37), 2 * t.pillarrest) << "a floating block stayed";
        // (101, 101, 40) is a corner of the 3x3x3 box around (100, 100, 39), and z = 41 below lies
        // just outside it.
        EXPECT_EQ(!mapsolidraw(100, 100, 40) && !mapsolidraw(101, 101, 40), bool(t.crater));
        EXPECT_TRUE(mapsolidraw(100, 100, 41));
        EXPECT_TRUE(mapsolidraw(300, 300, 40)); // the ground elsewhere
        // This bites only in the 3500 row: starting from the snapshot at 3000 leaves no block
        // message to replay, while a replay from time 0 would have counted some. In the other rows
        // both sides are false.
        EXPECT_EQ(replay.blockmessages == 0 && t.at >= 3000 && t.at < 4000, bool(t.fromsecondsnapshot && t.at < 4000));
        // Only the last row has to reach the end chunk; an earlier moment may stop reading before
        // it.
        EXPECT_TRUE(replay.reader.whole || t.at != UINT32_MAX);
    }
}

} // namespace
