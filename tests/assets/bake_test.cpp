// The baker itself: the same sources always give the same bytes, and broken
// model sources are refused with the line at fault.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "testfiles.h"
#include "tests/assets/assetfiles.h"
#include "tools/bake/modelsource.h"

namespace {

const char* const FOLDERS[] = {"kv6", "png", "wav"};

// Returns folder even when the bake fails, since EXPECT_EQ only records the failure. The old
// folder is removed first, so leftovers cannot be compared; plain mkdir needs the parent to exist.
std::string bakeinto(const std::string& folder)
{
    // The baker makes the asset folders inside the game folder itself.
    std::string command = "rm -rf '" + folder + "' && mkdir '" + folder + "' && '" BAKE_PROGRAM "' '" MODEL_SOURCE_DIR "' '" +
                          folder + "'";
    EXPECT_EQ(system(command.c_str()), 0) << command;
    return folder;
}

TEST(Bake, TwoRunsAndTheBuildsOutputAreByteIdentical)
{
    std::string base = std::string(BUILD_DIR) + "/bake-" + std::to_string(getpid());
    std::string first = bakeinto(base + "-a"), second = bakeinto(base + "-b");
    size_t files = 0;
    for (const char* folder : FOLDERS) {
        std::vector<std::string> names = filesinfolder(first + "/" + folder);
        EXPECT_EQ(names, filesinfolder(second + "/" + folder));
        for (const std::string& name : names) {
            std::string relative = std::string(folder) + "/" + name;
            std::vector<uint8_t> a = readfile(first + "/" + relative);
            EXPECT_FALSE(a.empty()) << relative;
            EXPECT_EQ(a, readfile(second + "/" + relative)) << relative;
            EXPECT_EQ(a, readfile(gamefile(relative))) << relative << " differs from the build's copy";
            files++;
        }
    }
    // 54 files in all. Without this count two bakes that wrote nothing would pass, as the loop
    // would compare nothing; it has to change with the set of assets.
    EXPECT_EQ(files, size_t(17 + 6 + 31)); // models, pictures, sounds
    EXPECT_EQ(system(("rm -rf '" + first + "' '" + second + "'").c_str()), 0);
}

TEST(Bake, RefusesToWriteIntoAMissingFolder)
{
    std::string command = "'" BAKE_PROGRAM "' '" MODEL_SOURCE_DIR "' /nonexistent-folder 2>/dev/null";
    EXPECT_NE(system(command.c_str()), 0);
}

// A missing or broken model source stops the bake with a message naming it.
TEST(Bake, StopsAtAMissingOrBrokenSourceNamingIt)
{
    std::string base = std::string(BUILD_DIR) + "/badsources-" + std::to_string(getpid());
    // change is a shell command run on a copy of the sources, message a part of the expected error
    // output; %s is that copy's folder in both. The q, on the fourth line that printf writes, is
    // not a declared colour.
    const struct {
        const char* change;
        const char* message;
    } cases[] = {
        {"rm '%s/GRENADE.txt'", "cannot read %s/GRENADE.txt"},
        {"printf 'size 1 1 1\\npivot 0 0 0\\nslice 0\\nq\\n' > '%s/INTEL.txt'", "%s/INTEL.txt: line 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        char change[512], message[512];
        snprintf(change, sizeof change, c.change, base.c_str());
        snprintf(message, sizeof message, c.message, base.c_str());
        std::string log = base + ".log";
        // Each case starts from a new copy, so the damage done by the one before is gone. The
        // redirection applies to the baker alone, the last command of the chain.
        std::string command = "rm -rf '" + base + "' && cp -r '" MODEL_SOURCE_DIR "' '" + base + "' && " + change + " && '" BAKE_PROGRAM "' '" +
                              base + "' '" + base + "-game' 2>'" + log + "'";
        // Made before the bake, because a missing output folder would be a reason to fail by
        // itself.
        EXPECT_EQ(system(("mkdir -p '" + base + "-game'").c_str()), 0);
        EXPECT_NE(system(command.c_str()), 0);
        std::vector<uint8_t> text = readfile(log);
        // A failed cp or change would also give a non-zero status; the message shows that the
        // baker ran and stopped at the intended source.
        EXPECT_NE(std::string(text.begin(), text.end()).find(message), std::string::npos)
            << std::string(text.begin(), text.end());
    }
    EXPECT_EQ(system(("rm -rf '" + base + "' '" + base + "-game' '" + base + ".log'").c_str()), 0);
}

TEST(ModelSource, ReadsSlicesAlongEachAxis)
{
    // The same 2 x 3 x 2 model written three ways.
    const char* header = "size 2 3 2\npivot 1 1.5 2\ncolour a 102030\ncolour b 000000\n";
    // By default a slice is one x, with rows along z and columns along y; the other two have
    // columns along x, and rows along z or y. So the b at (0, 2, 1) is row 1, column 2 of slice 0,
    // then row 1, column 0 of slice 2, then row 2, column 0 of slice 1.
    const std::string sources[] = {
        std::string(header) + "slice 0\na..\n..b\nslice 1\n...\n.a.\n",
        std::string(header) + "slices along y\nslice 0\na.\n..\nslice 1\n..\n.a\nslice 2\n..\nb.\n",
        std::string(header) + "slices along z\nslice 0\na.\n..\n..\nslice 1\n..\n.a\nb.\n",
    };
    for (const std::string& text : sources) {
        SCOPED_TRACE(text);
        VoxelGrid grid;
        std::string problem;
        ASSERT_EQ(parsemodelsource(text, grid, problem), 1) << problem;
        EXPECT_EQ(grid.xsize, 2);
        EXPECT_EQ(grid.ysize, 3);
        EXPECT_EQ(grid.zsize, 2);
        EXPECT_EQ(grid.ypivot, 1.5f);
        int solid = 0;
        for (int x = 0; x < 2; x++)
            for (int y = 0; y < 3; y++)
                for (int z = 0; z < 2; z++)
                    solid += grid.solid(x, y, z);
        // With the three positions checked below, a count of 3 rules out a stray voxel elsewhere.
        EXPECT_EQ(solid, 3);
        EXPECT_EQ(grid.at(0, 0, 0), 0x102030);
        EXPECT_EQ(grid.at(1, 1, 1), 0x102030);
        EXPECT_EQ(grid.at(0, 2, 1), 0x000000); // black is a colour (the team's), not empty
    }
}

TEST(ModelSource, RefusesBrokenSourcesNamingTheLine)
{
    const std::string ok = "size 1 2 1\npivot 0 0 0\ncolour a 102030\n";
    const struct {
        std::string text;
        const char* where;
    } cases[] = {
        {ok + "slice 0\naa\n", nullptr},
        {ok + "slice 0\naaa\n", "line 5"},             // row too long
        {ok + "slice 0\nab\n", "line 5"},              // colour not in the palette
        {ok + "slice 0\n", "line 4"},                  // slice ends early
        {ok + "slice 1\naa\n", "line 4"},              // slice beyond the size
        {ok + "slice 0\naa\nslice 0\naa\n", "line 6"}, // drawn twice
        {ok, "line 4"},                                // no slices
        {"size 1 2\npivot 0 0 0\n", "line 1"},
        {"size 0 2 1\n", "line 1"},
        {"size 1 2 300\n", "line 1"},
        {"size 1 1 1\npivot 0 0 0\ncolour . 102030\n", "line 3"},
        {"size 1 1 1\npivot 0 0 0\ncolour a 1020\n", "line 3"},
        {"size 1 1 1\npivot 0 0 0\nslices along w\n", "line 3"},
        {"size 1 1 1\nslice 0\n.\n", "line 4"}, // no pivot
        {"size 2 1 1\npivot 0 0 0\nslice 0\n.\n", "line 5"}, // slice 1 missing
        {"sise 1 1 1\n", "line 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        VoxelGrid grid;
        std::string problem;
        int result = parsemodelsource(c.text, grid, problem);
        if (!c.where) {
            EXPECT_EQ(result, 1) << problem;
            continue;
        }
        EXPECT_EQ(result, 0);
        // With start position 0, rfind can match only at the very beginning, so the message must
        // open with the line number.
        EXPECT_EQ(problem.rfind(c.where, 0), 0u) << problem;
    }
}

} // namespace
