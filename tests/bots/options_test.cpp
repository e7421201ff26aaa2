// The bot program's command line and its dump file names.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "client/bot/options.h"

namespace {

// Feeds word lists to the option parser as an argument vector and checks its three results: 1 for
// a usable command line, 0 for help, -1 with an error text for a refusal. One helper builds the
// vector and hands back result, options and error together, so a failed check can print the
// reason. The dump name checks need no parsing and call dumppath directly.
struct Parsed {
    int result;
    BotOptions options;
    std::string error;
};

// The options point into the argument words, as into argv: the words live
// as long as the test program.
Parsed parse(const std::vector<std::string>& given)
{
    // A deque keeps its elements in place when it grows at the end, so pointers taken from earlier
    // words, in this call or a previous one, stay valid. In a vector, growth could move short
    // strings and leave argv dangling.
    static std::deque<std::string> words;
    std::vector<char*> argv;
    words.push_back("bot");
    argv.push_back(words.back().data());
    for (const std::string& w : given) {
        words.push_back(w);
        argv.push_back(words.back().data());
    }
    Parsed p;
    char error[256];
    p.result = parsebotoptions(int(argv.size()), argv.data(), &p.options, error, sizeof error);
    p.error = error;
    return p;
}

TEST(BotOptions, ReadsEveryOptionAndTheHost)
{
    Parsed p = parse({"--count", "8", "--skill", "2", "--seed", "42", "--seconds", "1.5", "--port", "40000",
                      "--dump", "vxl/b.vxl", "example.org"});
    ASSERT_EQ(p.result, 1) << p.error;
    EXPECT_EQ(p.options.count, 8);
    EXPECT_EQ(p.options.skill, 2);
    EXPECT_EQ(p.options.seed, 42u);
    EXPECT_DOUBLE_EQ(p.options.seconds, 1.5);
    EXPECT_EQ(p.options.port, 40000);
    EXPECT_STREQ(p.options.dump, "vxl/b.vxl");
    EXPECT_STREQ(p.options.host, "example.org");

    Parsed plain = parse({"127.0.0.1"});
    ASSERT_EQ(plain.result, 1);
    EXPECT_EQ(plain.options.count, 1);
    EXPECT_EQ(plain.options.skill, 1);
    // Port 0 stands for no port given; the refusals below keep "--port 0" from being mistaken for
    // it.
    EXPECT_EQ(plain.options.port, 0);
    EXPECT_EQ(plain.options.seconds, 0);
    EXPECT_EQ(plain.options.dump, nullptr);
}

TEST(BotOptions, HelpAndRefusals)
{
    EXPECT_EQ(parse({"--help"}).result, 0);
    // Help wins over valid options before it and a host after it.
    EXPECT_EQ(parse({"--count", "2", "--help", "host"}).result, 0);
    // The numeric cases sit just outside the limits: 65536 is one past the largest port,
    // 4294967296 is 2^32, one past a 32-bit seed.
    const std::vector<std::vector<std::string>> refused = {
        {},                                  // no host
        {"--count", "0", "h"},               // below 1
        {"--count", "33", "h"},              // above 32
        {"--count", "3x", "h"},              // not a number
        {"--skill", "3", "h"},
        {"--skill", "-1", "h"},
        {"--port", "0", "h"},
        {"--port", "65536", "h"},
        {"--seconds", "-2", "h"},
        {"--seconds", "", "h"},
        {"--seed", "4294967296", "h"},
        {"--dump"},                          // value missing
        {"h", "--count"},                    // value missing at the end
        {"--fast", "h"},                     // unknown option
        {"h1", "h2"},                        // two hosts
    };
    for (const auto& words : refused) {
        Parsed p = parse(words);
        std::string line;
        for (const std::string& w : words)
            line += w + " ";
        EXPECT_EQ(p.result, -1) << line;
        EXPECT_FALSE(p.error.empty()) << line;
    }
    EXPECT_NE(strstr(BOT_USAGE, "bot [--count N] [--skill 0..2] [--seed N] [--seconds T] [--port P]"), nullptr);
}

TEST(BotOptions, DumpFileOfEachBot)
{
    struct Case {
        const char* path;
        int count, number;
        const char* expected;
    };
    // A single bot keeps the path as given. With several, the number goes before the extension,
    // but a dot in a folder name or at the start of the file name begins no extension, so the
    // number then goes at the end.
    const Case cases[] = {
        {"map.vxl", 1, 1, "map.vxl"},
        {"map.vxl", 4, 3, "map-3.vxl"},
        {"vxl/bots.vxl", 32, 32, "vxl/bots-32.vxl"},
        {"dir.d/map", 2, 1, "dir.d/map-1"},
        {"map", 2, 2, "map-2"},
        {".hidden", 2, 2, ".hidden-2"},
    };
    for (const Case& c : cases) {
        char out[128];
        dumppath(c.path, c.count, c.number, out, sizeof out);
        EXPECT_STREQ(out, c.expected) << c.path;
    }
}

} // namespace
