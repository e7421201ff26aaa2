// Where the programs work: an installed program in the player folder it makes
// (the shipped config.ini copied once, the asset folders linked to the data
// folder), a build's program in its own folder.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/gamefolder.h"

namespace {

std::string readtext(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void writetext(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// The stored text of a link, or "" when path is missing or is no link. readlink does not end its
// result with a NUL, so the string is built from the returned length.
std::string linktarget(const std::string& path)
{
    char target[PATH_MAX];
    ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    return n < 0 ? std::string() : std::string(target, size_t(n));
}

// lstat looks at the entry itself, so a link to a folder answers false. That is how the tests tell
// a folder made for the player from one linked to the data.
bool isrealfolder(const std::string& path)
{
    struct stat s;
    return lstat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

std::string currentfolder()
{
    char path[PATH_MAX];
    return getcwd(path, sizeof path) ? path : "";
}

// A tree laid out as an installation under root/usr, and the environment and
// working folder restored afterwards.
class GameFolder : public ::testing::Test {
protected:
    // Builds the tree and points HOME into it, so that nothing is read from or made in the real
    // home. Parents come before their children in the list because mkdir makes one level at a
    // time. There is no vxl among the shipped folders and no .local under home: the player
    // folder's own vxl and its parents have to be made by the code under test.
    void SetUp() override
    {
        char pattern[] = "/tmp/gamefolderXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // Remembered before a test calls enterplayerfolder, which changes the working folder of
        // the whole process.
        started = currentfolder();
        for (const char* folder : {"/usr", "/usr/lib", "/usr/lib/brickfray", "/usr/share", "/usr/share/brickfray",
                                   "/usr/share/brickfray/kv6", "/usr/share/brickfray/png", "/usr/share/brickfray/wav",
                                   "/home", "/build", "/build/game"})
            ASSERT_EQ(mkdir((root + folder).c_str(), 0755), 0) << folder;
        writetext(data() + "/config.ini", "name Ravav\nvol 10\n");
        saveenv("HOME", &home);
        saveenv("XDG_DATA_HOME", &xdg);
        setenv("HOME", (root + "/home").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override
    {
        // Steps out of the tree before it is deleted, so that the next test does not start in a
        // folder that is gone.
        EXPECT_EQ(chdir(started.c_str()), 0);
        restoreenv("HOME", home);
        restoreenv("XDG_DATA_HOME", xdg);
        EXPECT_EQ(system(("rm -rf " + root).c_str()), 0);
    }
    // An unset variable is saved as a string of one NUL character. No environment value can
    // contain a NUL, so this cannot be mistaken for a real value, and a variable set to "" stays
    // different from one not set.
    static void saveenv(const char* name, std::string* saved)
    {
        const char* value = getenv(name);
        *saved = value ? value : std::string(1, '\0');
    }
    static void restoreenv(const char* name, const std::string& saved)
    {
        if (saved == std::string(1, '\0'))
            unsetenv(name);
        else
            setenv(name, saved.c_str(), 1);
    }
    // Just a path: no program file is made there, so the layout around it is what decides.
    std::string installed() const { return root + "/usr/lib/brickfray/client.exe"; }
    std::string data() const { return root + "/usr/share/brickfray"; }

    std::string root, started, home, xdg;
};

TEST_F(GameFolder, InstalledProgramWorksInThePlayerFolderItMakes)
{
    std::string player = root + "/home/.local/share/brickfray";
    ASSERT_EQ(enterplayerfolder(installed().c_str()), 0);
    EXPECT_EQ(currentfolder(), player);
    EXPECT_EQ(readtext(player + "/config.ini"), "name Ravav\nvol 10\n");
    EXPECT_TRUE(isrealfolder(player + "/vxl"));
    for (const char* name : {"kv6", "png", "wav"})
        EXPECT_EQ(linktarget(player + "/" + name), data() + "/" + name) << name;
    struct stat s;
    ASSERT_EQ(stat(player.c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0700u) << "made for the player alone";

    // The next start keeps the player's settings and folders, and mends a
    // link left by an installation elsewhere.
    writetext(player + "/config.ini", "name Someone\n");
    // Sets up two different leftovers: png becomes a link to a place that does not exist, which
    // has to be mended, and wav becomes a real folder, which has to be left alone.
    ASSERT_EQ(unlink((player + "/png").c_str()), 0);
    ASSERT_EQ(symlink("/nowhere/png", (player + "/png").c_str()), 0);
    ASSERT_EQ(unlink((player + "/wav").c_str()), 0);
    ASSERT_EQ(mkdir((player + "/wav").c_str(), 0700), 0);
    // Leaves the player folder, so that the check of the working folder below proves that the
    // second call entered it again.
    ASSERT_EQ(chdir("/"), 0);
    ASSERT_EQ(enterplayerfolder(installed().c_str()), 0);
    EXPECT_EQ(currentfolder(), player);
    EXPECT_EQ(readtext(player + "/config.ini"), "name Someone\n");
    EXPECT_EQ(linktarget(player + "/png"), data() + "/png");
    EXPECT_TRUE(isrealfolder(player + "/wav")) << "a folder of the player's own stays";
}

// XDG_DATA_HOME wins when it is an absolute path. A relative, empty or unset value falls back to
// .local/share under HOME, and with HOME empty or unset too there is no folder and the result is
// -1.
TEST_F(GameFolder, PlayerFolderFollowsTheEnvironment)
{
    struct Case {
        const char* xdg; // nullptr: unset
        const char* home;
        const char* want; // nullptr: no folder
    } cases[] = {
        {"/data/alice", "/home/alice", "/data/alice/brickfray"},
        {"relative/path", "/home/alice", "/home/alice/.local/share/brickfray"},
        {"", "/home/alice", "/home/alice/.local/share/brickfray"},
        {nullptr, "/home/bob", "/home/bob/.local/share/brickfray"},
        {nullptr, "", nullptr},
        {nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        char folder[FOLDER_PATH_SIZE];
        int result = playerfolder(folder, sizeof folder);
        if (c.want) {
            // Stops the test on a wrong result, since folder is not initialised and would hold
            // nothing fit to compare.
            ASSERT_EQ(result, 0) << (c.xdg ? c.xdg : "(unset)");
            EXPECT_STREQ(folder, c.want);
        } else {
            EXPECT_EQ(result, -1) << (c.home ? c.home : "(unset)");
        }
    }
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(enterplayerfolder(installed().c_str()), -1) << "installed, with nowhere for the player's files";
}

// Installed means lib/brickfray/program with a share/brickfray folder beside lib. brickfray2
// checks that the folder name is compared whole, and the bare client.exe that a path without
// folders is accepted as not installed.
TEST_F(GameFolder, OnlyTheInstalledLayoutIsInstalled)
{
    struct Case {
        std::string exe;
        bool installed;
    } cases[] = {
        {installed(), true},
        {root + "/usr/lib/brickfray/server", true},
        {root + "/build/game/client.exe", false},
        {root + "/usr/lib/brickfray2/client.exe", false},
        {root + "/lib/brickfray/client.exe", false}, // no share/brickfray beside it
        {"client.exe", false},
    };
    for (const Case& c : cases) {
        char data[FOLDER_PATH_SIZE] = "";
        EXPECT_EQ(installeddatafolder(c.exe.c_str(), data, sizeof data), c.installed ? 1 : 0) << c.exe;
        if (c.installed) {
            // The local array hides the fixture's method of the same name, hence this->.
            EXPECT_EQ(data, this->data());
        }
    }

    // A build's program works in its own folder and makes nothing there.
    ASSERT_EQ(enterplayerfolder((root + "/build/game/client.exe").c_str()), 0);
    EXPECT_EQ(currentfolder(), root + "/build/game");
    // A relative name, so it is looked up in the build's own folder, which the call above has just
    // entered.
    EXPECT_EQ(access("config.ini", F_OK), -1);
    EXPECT_EQ(access((root + "/home/.local").c_str(), F_OK), -1);
}

} // namespace
