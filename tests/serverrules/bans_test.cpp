// The ban list and its file: the line reader on good and damaged lines, the
// file read with damaged and overlong lines among good ones, writing and
// reading back, and how bans of one address combine.
#include "server/bans.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// EXPECT_TRUE and not ASSERT_TRUE, because an ASSERT returns without a value and so cannot stand
// in a function that returns one. A mistyped address fails the test by name while the test runs
// on.
uint32_t addressof(const char* text)
{
    uint32_t a = 0;
    EXPECT_TRUE(banparseaddress(text, &a)) << text;
    return a;
}

// Writes the bytes exactly as given, line ends included, and leaves the file in place: the caller
// unlinks it.
std::string tempfile(const std::string& contents)
{
    // A writable array, since mkstemp replaces the six X characters in place with the name it
    // chose.
    char path[] = "/tmp/brickfray-bans-XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, contents.data(), contents.size()), ssize_t(contents.size()));
    close(fd);
    return path;
}

// The tests hand this time to the ban functions instead of reading a clock, so the ends written as
// text below stay before or after "now" on whatever day they run.
constexpr int64_t NOW = 1800000000; // 2027-01-15T08:00:00Z

} // namespace

TEST(BanLine, ReadsGoodLinesAndRefusesDamagedOnes)
{
    struct Case {
        const char* line;
        BanLineResult result;
        const char* address;
        int64_t until;
        const char* reason;
    };
    // The leap day row has its end worked out by hand: 1709251199 is one second before
    // 2024-03-01T00:00:00Z. Its counterpart is the damaged row with 30 February, a day that must
    // be refused and not carried over into March.
    const Case cases[] = {
        {"127.0.0.2 never cheating", BANLINE_BAN, "127.0.0.2", BAN_FOREVER, "cheating"},
        {"10.1.2.3 2027-01-15T08:00:00Z kicked", BANLINE_BAN, "10.1.2.3", NOW, "kicked"},
        {"10.1.2.3 2024-02-29T23:59:59Z leap day", BANLINE_BAN, "10.1.2.3", 1709251199, "leap day"},
        {"  192.168.0.1 never", BANLINE_BAN, "192.168.0.1", BAN_FOREVER, ""},
        {"1.2.3.4 never   spaces  inside kept", BANLINE_BAN, "1.2.3.4", BAN_FOREVER, "spaces  inside kept"},
        {"", BANLINE_EMPTY, nullptr, 0, nullptr},
        {"    ", BANLINE_EMPTY, nullptr, 0, nullptr},
        {"# 1.2.3.4 never a note", BANLINE_EMPTY, nullptr, 0, nullptr},
        {"1.2.3.4", BANLINE_DAMAGED, nullptr, 0, nullptr},
        {"1.2.3.4 ", BANLINE_DAMAGED, nullptr, 0, nullptr},
        {"256.0.0.1 never x", BANLINE_DAMAGED, nullptr, 0, nullptr},
        {"1.2.3 never x", BANLINE_DAMAGED, nullptr, 0, nullptr},
        {"host.example never x", BANLINE_DAMAGED, nullptr, 0, nullptr},
        {"1.2.3.4 tomorrow x", BANLINE_DAMAGED, nullptr, 0, nullptr},
        {"1.2.3.4 2027-02-30T00:00:00Z no such day", BANLINE_DAMAGED, nullptr, 0, nullptr},
        {"1.2.3.4 2027-01-15T24:00:00Z no such hour", BANLINE_DAMAGED, nullptr, 0, nullptr},
        {"1.2.3.4 2027-1-15T08:00:00Z short month", BANLINE_DAMAGED, nullptr, 0, nullptr},
        {"1.2.3.4 2027-01-15T08:00:00 no zone", BANLINE_DAMAGED, nullptr, 0, nullptr},
        {"1.2.3.4 +027-01-15T08:00:00Z sign", BANLINE_DAMAGED, nullptr, 0, nullptr},
        {"1.2.3.4 never tab\there", BANLINE_DAMAGED, nullptr, 0, nullptr},
        {"1.2.3.4 never a reason much longer than the forty-seven characters a ban keeps", BANLINE_DAMAGED,
         nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        Ban ban{};
        ASSERT_EQ(banparseline(c.line, &ban), c.result) << c.line;
        // The other rows hold null for address and reason, so the comparisons below must not see
        // them.
        if (c.result != BANLINE_BAN)
            continue;
        EXPECT_EQ(ban.address, addressof(c.address)) << c.line;
        EXPECT_EQ(ban.until, c.until) << c.line;
        EXPECT_STREQ(ban.reason, c.reason) << c.line;
        // What is written reads back as the same ban.
        char line[BAN_LINE_SIZE];
        banformatline(ban, line, sizeof line);
        Ban again{};
        ASSERT_EQ(banparseline(line, &again), BANLINE_BAN) << line;
        EXPECT_EQ(again.address, ban.address);
        EXPECT_EQ(again.until, ban.until);
        EXPECT_STREQ(again.reason, ban.reason);
    }
}

TEST(BanFile, SkipsDamagedAndOverlongLinesAndDropsEndedBans)
{
    // A line longer than the reader's buffer, whose rest would read as a ban.
    std::string overlong = "9.9.9.9 never " + std::string(BAN_LINE_SIZE - 1 - 14, 'x') + "8.8.8.8 never hidden";
    std::string path = tempfile("1.1.1.1 never first\n"
                                "damaged\n" +
                                overlong +
                                "\n"
                                "2.2.2.2 2027-01-15T09:00:00Z windows line end\r\n"
                                "3.3.3.3 2027-01-15T07:59:59Z ended\n"
                                "\n"
                                "4.4.4.4 never last, without a line end");
    BanList list;
    // The result counts damaged lines: "damaged" and the overlong one, which counts once. The
    // empty line and the ended ban are not damage.
    EXPECT_EQ(bansload(&list, path.c_str(), NOW), 2);
    ASSERT_EQ(list.count, 3);
    EXPECT_TRUE(banned(list, addressof("1.1.1.1"), NOW));
    EXPECT_TRUE(banned(list, addressof("2.2.2.2"), NOW));
    // 09:00:00 is NOW + 3600, so a ban no longer holds in the very second of its end.
    EXPECT_FALSE(banned(list, addressof("2.2.2.2"), NOW + 3600));
    // Ended one second before NOW, and therefore missing from the count of three as well.
    EXPECT_FALSE(banned(list, addressof("3.3.3.3"), NOW));
    EXPECT_TRUE(banned(list, addressof("4.4.4.4"), NOW));
    EXPECT_FALSE(banned(list, addressof("8.8.8.8"), NOW));
    EXPECT_FALSE(banned(list, addressof("9.9.9.9"), NOW));

    // Written and read again: the same bans, and no temporary file left.
    ASSERT_EQ(banssave(list, path.c_str()), 0);
    EXPECT_NE(access((path + ".new").c_str(), F_OK), 0);
    BanList again;
    EXPECT_EQ(bansload(&again, path.c_str(), NOW), 0);
    ASSERT_EQ(again.count, 3);
    // Compared index by index, so saving and loading must also keep the order of the list.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(again.bans[i].address, list.bans[i].address);
        EXPECT_EQ(again.bans[i].until, list.bans[i].until);
        EXPECT_STREQ(again.bans[i].reason, list.bans[i].reason);
    }
    unlink(path.c_str());
    EXPECT_EQ(bansload(&again, path.c_str(), NOW), 0); // no file: no bans
    // The list still held three bans before this load, so zero shows that a load replaces the
    // contents even when there is no file.
    EXPECT_EQ(again.count, 0);
}

TEST(BanList, OneBanPerAddressWithTheLaterEndAndRoomMadeFromTemporaryBans)
{
    BanList list{};
    uint32_t a = addressof("5.5.5.5");
    ASSERT_EQ(banadd(&list, a, NOW + 60, "kicked", NOW), 0);
    // An earlier end changes nothing, neither time nor reason, but still returns 0: the address is
    // banned at least that long.
    ASSERT_EQ(banadd(&list, a, NOW + 30, "sooner", NOW), 0);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.bans[0].until, NOW + 60);
    EXPECT_STREQ(list.bans[0].reason, "kicked");
    ASSERT_EQ(banadd(&list, a, BAN_FOREVER, "banned", NOW), 0);
    // A ban without end counts as later than any time, so NOW + 600 neither shortens it nor
    // replaces its reason.
    ASSERT_EQ(banadd(&list, a, NOW + 600, "kicked", NOW), 0);
    EXPECT_EQ(list.bans[0].until, BAN_FOREVER);
    EXPECT_STREQ(list.bans[0].reason, "banned");
    EXPECT_TRUE(banremove(&list, a));
    // The second removal finds nothing, so the four adds above had left a single entry.
    EXPECT_FALSE(banremove(&list, a));
    EXPECT_FALSE(banned(list, a, NOW));

    // A full list: the temporary ban that ends soonest makes room; a list
    // full of bans without end takes no more.
    for (int i = 0; i < MAX_BANS; i++)
        ASSERT_EQ(banadd(&list, uint32_t(i + 1), i == 7 ? NOW + 10 : BAN_FOREVER, "", NOW), 0);
    // The loop gave address i + 1 to entry i, so the one temporary ban, i == 7, belongs to address
    // 8. It gives way here although it had ten seconds left.
    ASSERT_EQ(banadd(&list, a, NOW + 60, "newest", NOW), 0);
    EXPECT_EQ(list.count, MAX_BANS);
    EXPECT_FALSE(banned(list, 8, NOW));
    EXPECT_TRUE(banned(list, a, NOW));
    ASSERT_EQ(banadd(&list, addressof("6.6.6.6"), BAN_FOREVER, "", NOW), 0); // takes a's place
    EXPECT_FALSE(banned(list, a, NOW));
    // With a's ban gone every entry is without end, so nothing may be pushed out and the add
    // reports -1.
    EXPECT_EQ(banadd(&list, addressof("7.7.7.7"), BAN_FOREVER, "", NOW), -1);
}
