// Settings written into an edited config.ini: lines changed in place, missing
// keys added at the end, everything else kept, and the old file kept when the
// write fails.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "platform/configwrite.h"

namespace {

// A file that cannot be opened reads as "", the same as an empty one, so a comparison with the
// expected text fails instead of throwing. Binary mode keeps the bytes as they are on disk.
std::string readtext(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary, closed at the end of the statement, so the text is on disk before the
// next call looks at the file.
void writetext(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A folder for one case, removed with its contents when the case ends. path stays empty when
// mkdtemp fails, and the tests that loop over cases assert on that before building a file name
// from it. Links inside are removed as links; what they point to is not followed.
struct ScratchDir {
    std::string path;
    ScratchDir()
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/configwrite-XXXXXX";
        path = mkdtemp(name) ? name : "";
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
};

// Works on text alone, with no file touched: configwithentries takes the old text and the entries
// and returns the whole new text. Comparing the whole result also catches a change to a line that
// no entry names. In the whole-word case, for example, "volume", "volx" and "#vol" must pass
// through and just the fourth line becomes "vol 5".
TEST(ConfigWrite, ChangesLinesInPlaceAddsMissingOnesAndKeepsTheRest)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<ConfigEntry> entries;
        std::string expected;
    } cases[] = {
        {"comments and other keys stay", "# my settings\nname Deckard\nvol 3\n; old\ncaplimit 5\n",
         {{"vol", "7"}}, "# my settings\nname Deckard\nvol 7\n; old\ncaplimit 5\n"},
        {"missing keys go at the end, after a last line without newline", "name Deckard",
         {{"sensitivity", "1.50"}, {"inverty", "1"}}, "name Deckard\nsensitivity 1.50\ninverty 1\n"},
        {"an empty file", "", {{"vol", "5"}}, "vol 5\n"},
        {"a bind line is named by its action", "bind forward W\nbind back S\n", {{"bind back", "DOWN"}},
         "bind forward W\nbind back DOWN\n"},
        {"a new bind goes at the end", "bind forward W\n", {{"bind jump", "MOUSE3"}},
         "bind forward W\nbind jump MOUSE3\n"},
        {"the first of two lines, the one the reader takes; line endings kept", "vol 1\r\nvol 2\r\n",
         {{"vol", "9"}}, "vol 9\r\nvol 2\r\n"},
        {"a key is a whole word", "volume 3\nvolx 4\n#vol 4\nvol 4\n", {{"vol", "5"}},
         "volume 3\nvolx 4\n#vol 4\nvol 5\n"},
        {"spacing and words after the value go with the old value", "  vol   4   quiet\nxres 0\n",
         {{"vol", "6"}, {"xres", "1920"}}, "vol 6\nxres 1920\n"},
        {"blank lines stay", "\n\nvol 4\n\n", {{"vol", "2"}}, "\n\nvol 2\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(configwithentries(c.text, c.entries.data(), int(c.entries.size())), c.expected);
    }
}

// Runs the same write three times, once freely and twice with something in its way. A failure must
// give -1, a reason, the old text untouched and no new file left beside it.
TEST(ConfigWrite, TheFileIsReplacedWholeOrNotAtAll)
{
    const std::string old = "# keep me\nname Deckard\nvol 3\n";
    const ConfigEntry entries[] = {{"vol", "8"}, {"sensitivity", "2.00"}};
    const std::string written = "# keep me\nname Deckard\nvol 8\nsensitivity 2.00\n";

    struct Case {
        const char* name;
        int fails;
        // Called after the old file is in place, so what it sets up hinders the write under test
        // and not the preparation.
        void (*prepare)(const std::string& dir);
    } cases[] = {
        {"written", 0, [](const std::string&) {}},
        {"the new file cannot be made", 1,
         [](const std::string& dir) { std::filesystem::create_directory(dir + "/config.ini.new"); }},
        {"the disk takes no more", 1, [](const std::string&) {
             // Going over the file size limit raises SIGXFSZ, which by default ends the process.
             // With the signal ignored, the write call fails with an error instead, much as it
             // would on a full disk.
             signal(SIGXFSZ, SIG_IGN);
             // The new text is 46 bytes long, so a limit of 16 lets the write begin and then stops
             // it partway. Just the soft limit is lowered; the hard one is left unlimited so that
             // the soft one can be raised again.
             rlimit small{16, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &small);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        ASSERT_FALSE(dir.path.empty());
        std::string path = dir.path + "/config.ini";
        // Has to come before prepare: the old text is 29 bytes and would itself be cut by the
        // 16-byte limit.
        writetext(path, old);
        rlimit before;
        getrlimit(RLIMIT_FSIZE, &before);
        c.prepare(dir.path);
        char problem[256] = "";
        int result = writeconfigentries(path.c_str(), entries, 2, problem, sizeof problem);
        // The limit holds for the whole process, so it is lifted before the checks, whose messages
        // may themselves go to a file.
        setrlimit(RLIMIT_FSIZE, &before);
        if (c.fails) {
            EXPECT_EQ(result, -1);
            EXPECT_NE(std::string(problem), "") << "the reason is given";
            EXPECT_EQ(readtext(path), old) << "the old file is kept";
            // Asks for a regular file and not for mere existence, because in the second case a
            // folder of that name was put there on purpose and is still there.
            EXPECT_FALSE(std::filesystem::is_regular_file(path + ".new")) << "no half-written file left";
        } else {
            EXPECT_EQ(result, 0) << problem;
            EXPECT_EQ(readtext(path), written);
            EXPECT_FALSE(std::filesystem::exists(path + ".new"));
        }
    }
}

// The write has to land in the file at the end of the links, while config.ini itself stays the
// link it was. Where the links lead to no file, the write must be refused and nothing created.
TEST(ConfigWrite, ALinkedFileIsWrittenThroughTheLinkAndTheLinkStays)
{
    namespace fs = std::filesystem;
    const std::string old = "# keep me\nvol 3\n";
    const ConfigEntry entry{"vol", "8"};
    struct Case {
        const char* name;
        // Makes config.ini in dir, answers the file that should end up
        // written, or "" when the write must be refused.
        std::string (*prepare)(const std::string& dir, const std::string& old);
    } cases[] = {
        {"a relative link into another folder",
         [](const std::string& dir, const std::string& old) {
             fs::create_directory(dir + "/mine");
             writetext(dir + "/mine/settings.ini", old);
             // A relative target counts from the folder that holds the link, not from the working
             // folder, so the writer has to resolve it against dir.
             fs::create_symlink("mine/settings.ini", dir + "/config.ini");
             return dir + "/mine/settings.ini";
         }},
        {"a link to a link to an absolute path",
         [](const std::string& dir, const std::string& old) {
             writetext(dir + "/real.ini", old);
             fs::create_symlink(dir + "/real.ini", dir + "/middle.ini");
             // Mixes both kinds: config.ini leads to middle.ini by a relative name, and that one
             // to real.ini by an absolute path.
             fs::create_symlink("middle.ini", dir + "/config.ini");
             return dir + "/real.ini";
         }},
        {"a link to nothing",
         [](const std::string& dir, const std::string&) {
             fs::create_symlink("gone.ini", dir + "/config.ini");
             return std::string();
         }},
        {"a loop of links",
         [](const std::string& dir, const std::string&) {
             // Each link names the other, so following them finds no end; the writer has to give
             // up with -1 rather than go round.
             fs::create_symlink("other.ini", dir + "/config.ini");
             fs::create_symlink("config.ini", dir + "/other.ini");
             return std::string();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        ASSERT_FALSE(dir.path.empty());
        const std::string link = dir.path + "/config.ini";
        const std::string target = c.prepare(dir.path, old);
        // Taken before the write, as the text stored in the link, to show afterwards that the link
        // was neither replaced nor pointed elsewhere.
        const fs::path pointsto = fs::read_symlink(link);
        char problem[256] = "";
        int result = writeconfigentries(link.c_str(), &entry, 1, problem, sizeof problem);
        // With an error code read_symlink returns an empty path instead of throwing, so a link
        // that was replaced by a file shows up as failed checks and the remaining cases still run.
        std::error_code unread;
        EXPECT_TRUE(fs::is_symlink(link)) << "the link stays";
        EXPECT_EQ(fs::read_symlink(link, unread), pointsto);
        if (target.empty()) {
            EXPECT_EQ(result, -1);
            EXPECT_NE(std::string(problem).find("config.ini"), std::string::npos) << problem;
            EXPECT_FALSE(fs::exists(dir.path + "/gone.ini")) << "nothing made where the link leads";
        } else {
            EXPECT_EQ(result, 0) << problem;
            EXPECT_EQ(readtext(link), "# keep me\nvol 8\n");
            // symlink_status does not follow links, so this holds just when the target itself is
            // still a plain file.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
            EXPECT_FALSE(fs::exists(target + ".new"));
        }
        // symlink_status again, so that even a dangling link left under this name would be
        // noticed.
        EXPECT_FALSE(fs::exists(fs::symlink_status(link + ".new")));
    }
}

TEST(ConfigWrite, AMissingFileIsMade)
{
    ScratchDir dir;
    std::string path = dir.path + "/config.ini";
    const ConfigEntry entry{"bind jump", "MOUSE3"};
    // A null buffer of size 0 stands for a caller that does not want the reason; the write must
    // succeed without one.
    ASSERT_EQ(writeconfigentries(path.c_str(), &entry, 1, nullptr, 0), 0);
    EXPECT_EQ(readtext(path), "bind jump MOUSE3\n");
}

} // namespace
