// The config.ini reader: a line is one line however long it is, a value too
// long to keep is reported and passed over, and what the options screen
// writes is what the reader then reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/config.h"
#include "platform/configwrite.h"

namespace {

struct ConfigFile {
    char path[32] = "/tmp/config-test-XXXXXX";
    explicit ConfigFile(const std::string& text)
    {
        int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
        close(fd);
    }
    ~ConfigFile() { unlink(path); }
};

// The lookup of key in text, with what the reader reported.
struct Lookup {
    int found;
    std::string value, report;
};

Lookup lookup(const std::string& text, const char* key, int room = 64)
{
    ConfigFile file(text);
    char* reported = nullptr;
    size_t reportedsize = 0;
    FILE* report = open_memstream(&reported, &reportedsize);
    configreportto(report);
    char value[64] = "untouched";
    Lookup l;
    l.found = readconfigvaluefrom(file.path, key, value, room);
    configreportto(stderr);
    fclose(report);
    l.value = l.found ? value : "";
    std::string prefix = std::string(file.path) + " ";
    l.report = reported;
    free(reported);
    if (l.report.compare(0, prefix.size(), prefix) == 0)
        l.report.replace(0, prefix.size(), "config.ini ");
    return l;
}

TEST(ConfigRead, ALineIsOneLineHoweverLong)
{
    const std::string pad60(60, 'x');
    const std::string value63(63, '7'), value64(64, '7');
    // "# " and 61 characters: the old reader took 63 at a time, so what
    // follows was read as a line of its own.
    const std::string comment = "# " + std::string(61, '-');
    struct Case {
        const char* name;
        std::string text;
        int found;
        std::string value, report;
    } cases[] = {
        {"the tail of a long comment is no key line", comment + "caplimit 9\n", 0, "", ""},
        {"the tail of a long line of words is no key line", "name " + pad60 + " caplimit 9\n", 0, "", ""},
        {"words after the value are ignored however many", "caplimit 5 " + pad60 + " caplimit 9 " + pad60 + "\n", 1,
         "5", ""},
        {"a line past a long one is read", comment + comment + "\ncaplimit 4\n", 1, "4", ""},
        {"a value of 63 characters is kept whole", "caplimit " + value63 + "\n", 1, value63, ""},
        {"a longer value is reported and passed over", "vol 2\ncaplimit " + value64 + "\ncaplimit 6\n", 1, "6",
         "config.ini line 2: caplimit: the value is longer than 63 characters; ignored\n"},
        {"a longer value alone leaves the key missing", "caplimit " + value64 + "9\n", 0, "",
         "config.ini line 1: caplimit: the value is longer than 63 characters; ignored\n"},
        {"a line of exactly 63 characters", "caplimit " + std::string(54, '3') + "\n", 1, std::string(54, '3'), ""},
        {"a line of exactly 64 characters", "caplimit " + std::string(55, '3') + "\n", 1, std::string(55, '3'), ""},
        {"CRLF line ends", "vol 1\r\ncaplimit 8\r\n", 1, "8", ""},
        {"no final newline", "vol 1\ncaplimit 7", 1, "7", ""},
        {"a key word is compared whole", "caplimitcaplimit 3\ncaplimi 4\nCaplimit 5\n", 0, "", ""},
        {"a line of the key alone is skipped", "caplimit\n  caplimit\t 2  \n", 1, "2", ""},
        {"a NUL separates words", std::string("caplimit\0" "3\n", 11), 1, "3", ""},
        {"an empty file", "", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lookup l = lookup(c.text, "caplimit");
        EXPECT_EQ(l.found, c.found);
        EXPECT_EQ(l.value, c.value);
        EXPECT_EQ(l.report, c.report);
    }
}

TEST(ConfigRead, AValueIsCutToTheCallersRoom)
{
    Lookup l = lookup("name Deckardsbrother\n", "name", 8);
    EXPECT_EQ(l.found, 1);
    EXPECT_EQ(l.value, "Deckard");
}

TEST(ConfigRead, WhatTheOptionsScreenWritesIsWhatIsRead)
{
    // A comment whose tail would once have read as "vol 3", a refused value,
    // and a line of the key alone: the writer puts the new value in and the
    // reader finds exactly it.
    const std::string text = "# " + std::string(61, '=') + "vol 3\nvol\r\nname " + std::string(70, 'n') + "\n";
    const ConfigEntry entries[] = {{"vol", "7"}, {"name", "Deckard"}};
    const std::string written = configwithentries(text, entries, 2);
    EXPECT_EQ(written, "# " + std::string(61, '=') + "vol 3\nvol 7\r\nname Deckard\n");
    EXPECT_EQ(lookup(written, "vol").value, "7");
    EXPECT_EQ(lookup(written, "name").value, "Deckard");
}

} // namespace
