// Client start-up pieces: settings, the address entry, the model table and
// the HUD images, each in a scratch folder of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>

#include "client/hud/images.h"
#include "client/session/clientstate.h"
#include "client/session/init.h"
#include "client/view/models.h"
#include "gamefiles.h"
#include "render/draw2d.h"
#include "render/pngwrite.h"

namespace {

// The rows separate two treatments of a bad value. Sizes, volume and hudscale are brought to the
// nearest limit (xres 4000 gives 3840, yres -5 gives 200), while a port of 99999 falls back to the
// default 32887. Switches become 1 for any non-zero number tried here, -1 included.
TEST(ClientSettings, DefaultsAndLimits)
{
    // Each row gives the complete expected settings, so a key that the text leaves out is checked
    // for its default as well. In the last row "xres 1024 768" sets xres from the first number and
    // leaves yres at 600.
    struct Case {
        const char* config; // nullptr: no config.ini at all
        int xres, yres, volume, inverty, windowed, port, hudscale;
    } cases[] = {
        {nullptr, 800, 600, 10, 0, 0, 32887, 0},
        {"", 800, 600, 10, 0, 0, 32887, 0},
        {"xres 4000\nyres 3000\nvol 15\ninverty 7\nhudscale 99\n", 3840, 2160, 10, 1, 0, 32887, MAX_HUD_SCALE},
        {"xres 1280\nyres 1024\nvol -3\ninverty 0\nhudscale -1\n", 1280, 1024, 0, 0, 0, 32887, 0},
        {"xres 320\nyres 200\nvol 4\ninverty 1\nwindowed 1\nport 40000\nhudscale 2\n", 320, 200, 4, 1, 1, 40000, 2},
        {"xres 100\nyres -5\n", 320, 200, 10, 0, 0, 32887, 0},
        // 0 is the desktop's size, asked for when the window opens.
        {"xres 0\nyres 0\n", 0, 0, 10, 0, 0, 32887, 0},
        {"vol 0\ninverty -1\nwindowed 9\nport 99999\n", 800, 600, 0, 1, 1, 32887, 0},
        {"name Somebody\nxres 1024 768\n", 1024, 600, 10, 0, 0, 32887, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config ? c.config : "(no file)");
        // The reader takes no path and finds config.ini in the current folder, so the scratch
        // folder has to exist before the call. A new one per row keeps an earlier row's file from
        // being read.
        ScratchFolder folder;
        if (c.config)
            folder.write("config.ini", c.config);
        ClientSettings s = readclientsettings();
        EXPECT_EQ(s.xres, c.xres);
        EXPECT_EQ(s.yres, c.yres);
        EXPECT_EQ(s.volume, c.volume);
        EXPECT_EQ(s.inverty, c.inverty);
        EXPECT_EQ(s.windowed, c.windowed);
        EXPECT_EQ(s.port, c.port);
        EXPECT_EQ(s.hudscale, c.hudscale);
    }
}

TEST(ClientSettings, RenderThreadsDefaultToTheCoresUpToFour)
{
    // The first expectation is computed, because the default depends on the machine's cores.
    // Numbers below 1 become 1 and 99 becomes the maximum.
    const struct {
        const char* config;
        int threads;
    } cases[] = {{"", defaultrenderthreads()}, {"threads 1\n", 1}, {"threads 3\n", 3},
                 {"threads 0\n", 1}, {"threads -2\n", 1}, {"threads 99\n", MAX_RENDER_THREADS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        ScratchFolder folder;
        folder.write("config.ini", c.config);
        EXPECT_EQ(readclientsettings().threads, c.threads);
    }
}

TEST(ClientSettings, TheNameIsCutTo15CharactersOrDefaults)
{
    // A missing file and a file without a name line both give the default name.
    struct Case {
        const char* config;
        const char* name;
    } cases[] = {
        {nullptr, "Ravav"},
        {"xres 640\n", "Ravav"},
        {"name Deckard\n", "Deckard"},
        {"name ABCDEFGHIJKLMNOPQRST\n", "ABCDEFGHIJKLMNO"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        if (c.config)
            folder.write("config.ini", c.config);
        // Sixteen bytes hold 15 characters and the terminator, so the 20 letters of the last row
        // end at O.
        char name[16];
        readplayername(name, sizeof name);
        EXPECT_STREQ(name, c.name);
    }
}

TEST(ClientAddress, TheEntryNamesTheServerOrSaysWhatIsWrong)
{
    // 16777343 is 0x0100007F, which a little-endian machine stores as the bytes 127, 0, 0, 1.
    const uint32_t loopback = 16777343; // 127.0.0.1 in network byte order
    // For a refused entry, problem is the start of the expected message and port is not compared.
    // An entry with no host, such as ":40000", gets the same text as no entry at all.
    struct Case {
        const char* entry;
        const char* problem; // nullptr: joins
        uint16_t port;
    } cases[] = {
        {"localhost", nullptr, 40001},          // the port of config.ini
        {"127.0.0.1", nullptr, 40001},
        {"127.0.0.1:40000", nullptr, 40000},
        {"brick:16777343", nullptr, 40001},     // the numbered form, as before
        {"brick:16777343/", nullptr, 40001},
        {nullptr, MISSING_ADDRESS_TEXT, 0},
        {"client.exe", MISSING_ADDRESS_TEXT, 0},
        {"", MISSING_ADDRESS_TEXT, 0},
        {":40000", MISSING_ADDRESS_TEXT, 0},
        {"localhost:70000", "Cannot join localhost:70000: The port after ':' must be a number 1..65535", 0},
        {"brick:", "Cannot join brick:: The port", 0},
        {"no-such-host.invalid", "Cannot join no-such-host.invalid: No IPv4 address", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry ? c.entry : "(none)");
        JoinAddress server;
        const char* problem = serverofentry(c.entry, 40001, &server);
        if (!c.problem) {
            // A null answer means success, and the address is compared in that case alone.
            ASSERT_EQ(problem, nullptr);
            EXPECT_EQ(server.address, loopback);
            EXPECT_EQ(server.port, c.port);
        } else {
            // Has to stop the test on null, because the next line builds a string from the
            // pointer.
            ASSERT_NE(problem, nullptr);
            // rfind from position 0 can match nowhere but at the start, so this tests a prefix;
            // "Cannot join brick:: The port" may be followed by more words.
            EXPECT_EQ(std::string(problem).rfind(c.problem, 0), 0u) << problem;
        }
    }
}

// Every test gets its own folder for the model files. Freeing in TearDown also covers a test that
// an ASSERT ended early, so the models table does not carry over into the next one.
class Models : public ::testing::Test {
protected:
    ScratchFolder folder;
    void TearDown() override { freemodels(); }
};

// The model files hold three voxels: pure black, nearly black and grey. The team colour replaces
// the low 24 bits of the black one and its top byte 0x55 stays, so blue turns 0x55000000 into
// 0x5538386C. Slots without a team keep the black.
TEST_F(Models, TeamVersionsAreColouredOnlyWherePureBlack)
{
    writemodels(folder.path, standardmodels());
    ASSERT_EQ(loadmodels(), 0);
    struct Case {
        int slot;
        uint32_t black; // what the pure black voxel became
    } cases[] = {
        {MODEL_PLAYERHEAD_B, 0x5538386C}, {MODEL_PLAYERHEAD_G, 0x55286C28}, {MODEL_PLAYERDEAD_G, 0x55286C28},
        {MODEL_INTEL_B, 0x5538386C},      {MODEL_CP_G, 0x55286C28},         {MODEL_TEAM_B, 0x5538386C},
        {MODEL_SPADE, 0x55000000},        {MODEL_SPADE_3, 0x55000000},      {MODEL_TRACER, 0x55000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        ASSERT_NE(models[c.slot], nullptr);
        // The count is asserted first, since the lines below index three voxels.
        ASSERT_EQ(models[c.slot]->voxelcount, 3);
        EXPECT_EQ(models[c.slot]->voxels[0].color, c.black);
        EXPECT_EQ(models[c.slot]->voxels[1].color, 0x7F010000u); // nearly black keeps its colour
        EXPECT_EQ(models[c.slot]->voxels[2].color, 0x7F808080u);
    }
    // The two team copies are separate models of one file.
    EXPECT_NE(models[MODEL_PLAYERARMS_B], models[MODEL_PLAYERARMS_G]);
}

TEST_F(Models, HeldItemsMoveTheirPivotToTheHand)
{
    writemodels(folder.path, standardmodels()); // pivots at the box centre (2, 2, 2)
    ASSERT_EQ(loadmodels(), 0);
    // The expected values are whole pivots, not offsets. The last two rows show that slots without
    // the _3 ending keep the centre (2, 2, 2).
    struct Case {
        int slot;
        float x, y, z;
    } cases[] = {
        {MODEL_SPADE_3, 8, -10, 4}, {MODEL_PICKAXE_3, 8, -10, 4}, {MODEL_BLOCK_3, 7, -11, 2},
        {MODEL_GRENADE_3, 7, -11, 2}, {MODEL_SEMI_3, 8, -16, 2}, {MODEL_SMG_3, 8, -16, 2},
        {MODEL_SPADE, 2, 2, 2}, {MODEL_SEMI, 2, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_FLOAT_EQ(models[c.slot]->xpivot, c.x);
        EXPECT_FLOAT_EQ(models[c.slot]->ypivot, c.y);
        EXPECT_FLOAT_EQ(models[c.slot]->zpivot, c.z);
    }
}

TEST_F(Models, TheFourFixedObjectsStandReady)
{
    writemodels(folder.path, standardmodels());
    // A stale count, which shows that loadmodels sets the number of objects and does not add to
    // what was there.
    client.objectcount = 17;
    ASSERT_EQ(loadmodels(), 0);
    EXPECT_EQ(client.objectcount, FIXED_OBJECTS);
    struct Case {
        int object, slot;
        float scale;
    } cases[] = {{OBJECT_BLUE_INTEL, MODEL_INTEL_B, 0.2f},
                 {OBJECT_GREEN_INTEL, MODEL_INTEL_G, 0.2f},
                 {OBJECT_BLUE_BASE, MODEL_CP_B, 0.3f},
                 {OBJECT_GREEN_BASE, MODEL_CP_G, 0.3f}};
    for (const Case& c : cases) {
        const WorldObject& o = client.objects[c.object];
        EXPECT_EQ(o.kind, KIND_FIXED);
        EXPECT_EQ(o.place.model, models[c.slot]);
        // An object that is not turned has its scale on the diagonal of its three axes, equal in
        // all of them, and zeros elsewhere.
        EXPECT_FLOAT_EQ(o.place.xaxis.x, c.scale);
        EXPECT_FLOAT_EQ(o.place.yaxis.y, c.scale);
        EXPECT_FLOAT_EQ(o.place.zaxis.z, c.scale);
        EXPECT_EQ(o.place.xaxis.y + o.place.xaxis.z + o.place.yaxis.x + o.place.zaxis.x, 0.0f);
    }
}

TEST_F(Models, PlayerPartsOfTheWrongSizeStopStartUp)
{
    // The legs, head and arms must have their exact size; the dead body and the spade are accepted
    // at sizes far from the standard one.
    struct Case {
        const char* file;
        int x, y, z;
        bool refused;
    } cases[] = {
        {"PLAYERLEG", 3, 5, 11, true},    {"PLAYERHEAD", 6, 6, 7, true}, {"PLAYERARMS", 10, 12, 6, true},
        {"PLAYERLEGC", 3, 8, 7, true},    {"PLAYERDEAD", 1, 1, 1, false}, {"PLAYERDEAD", 40, 2, 30, false},
        {"SPADE", 30, 1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Starts from a new standard set for each row, so that one part at a time has an unusual
        // size.
        std::vector<ModelFile> files = standardmodels();
        for (ModelFile& m : files)
            if (m.name == c.file) {
                m.x = c.x, m.y = c.y, m.z = c.z;
                // Shrinks the colour list to the new height and never lengthens it: a box of
                // height 1 keeps one of the three voxels.
                m.colors.resize(std::min(m.colors.size(), size_t(c.z))); // voxels stay inside the box
            }
        writemodels(folder.path, files);
        if (c.refused) {
            // The load runs in a child process, which takes the exit with it. Nothing is loaded in
            // this process, so this branch has nothing to free.
            EXPECT_EXIT(loadmodels(), ::testing::ExitedWithCode(0), "invalid game file");
        } else {
            EXPECT_EQ(loadmodels(), 0);
            // Frees before the next row loads into the same table; TearDown would come too late
            // for that.
            freemodels();
        }
    }
}

TEST_F(Models, AMissingModelFileStopsStartUp)
{
    std::vector<ModelFile> files = standardmodels();
    files.erase(files.begin()); // SPADE
    writemodels(folder.path, files);
    // Start-up ends with status 0 here as it does for a wrong size, so the message on stderr is
    // what tells the two apart.
    EXPECT_EXIT(loadmodels(), ::testing::ExitedWithCode(0), "could not load kv6 file");
}

// Returns void because ASSERT_EQ needs that. A failed write ends this helper and marks the test as
// failed, but the caller goes on.
void writeimage(const std::string& path, int width, int height, uint32_t rgb)
{
    std::vector<uint32_t> pixels(size_t(width * height), rgb);
    ASSERT_EQ(writepng(path.c_str(), pixels.data(), width * 4, width, height), 1);
}

TEST(HudImages, MissingFilesStayAbsentAndTheMarkersAreRecoloured)
{
    ScratchFolder folder;
    // The folder has no png directory yet, so this load finds no file; it must leave null
    // pointers, and freeimages must cope with them.
    loadimages();
    EXPECT_EQ(hudimages.digits.pixels, nullptr);
    EXPECT_EQ(hudimages.crosshair.pixels, nullptr);
    for (const Image& m : hudimages.marker)
        EXPECT_EQ(m.pixels, nullptr);
    freeimages();

    mkdir((folder.path + "/png").c_str(), 0755);
    // All three markers come from this one picture. The team-mate's keeps the file's colour, the
    // other two are repainted, and each loaded pixel has an opaque top byte: 0x336699 becomes
    // 0xFF336699.
    writeimage(folder.path + "/png/icon.png", 7, 7, 0x336699);
    writeimage(folder.path + "/png/target.png", 16, 16, 0xFFFFFF);
    // The text begins with the correct PNG signature, so the refusal depends on what follows it.
    // No other sight picture is written, which is why both sights are expected to be absent.
    folder.write("png/smg.png", "\x89PNG\r\n\x1a\n broken"); // a damaged file is refused
    loadimages();
    EXPECT_NE(hudimages.crosshair.pixels, nullptr);
    EXPECT_EQ(hudimages.sight[0].pixels, nullptr);
    EXPECT_EQ(hudimages.sight[1].pixels, nullptr);
    struct Case {
        int marker;
        uint32_t pixel;
    } cases[] = {{MARKER_OWN, 0xFF00FFFF}, {MARKER_TEAMMATE, 0xFF336699}, {MARKER_ENEMY, 0xFFFF0000}};
    for (const Case& c : cases) {
        const Image& m = hudimages.marker[c.marker];
        ASSERT_NE(m.pixels, nullptr);
        EXPECT_EQ(m.width, 7);
        for (int i = 0; i < 49; i++)
            ASSERT_EQ(m.pixels[i], c.pixel) << c.marker << " pixel " << i;
    }
    // The markers need separate pixels, or repainting one would repaint the other.
    EXPECT_NE(hudimages.marker[MARKER_OWN].pixels, hudimages.marker[MARKER_ENEMY].pixels);
    freeimages();
    // Freeing also clears the pointers, so a freed image looks the same as one that was never
    // loaded.
    EXPECT_EQ(hudimages.marker[MARKER_OWN].pixels, nullptr);
}

} // namespace
