// The connection phase in process: the progress screen drawn on the dummy
// video driver, and the game state of the download taken into the client.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/session/clientstate.h"
#include "client/session/download.h"
#include "gamefiles.h"
#include "mapfixture.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "render/render.h"
#include "simulation/player.h"
#include "world/voxelmap.h"

namespace {

constexpr int WIDTH = 640, HEIGHT = 480;

// A plain function pointer carries no context of its own, so the observer collects its sounds in
// this file-level list, and a test must clear it before installing the observer.
std::vector<std::string> heard;

void recordsound(const char* name, int, const float*)
{
    heard.push_back(name);
}

// The frame buffer as last drawn.
std::vector<uint32_t> framepixels()
{
    uint8_t* pixels;
    int pitch;
    std::vector<uint32_t> out;
    // Without a locked frame the result stays empty, which the caller's check of the size turns
    // into a failure.
    if (lockframe(&pixels, &pitch) != 1)
        return out;
    // The pitch counts bytes and may exceed the width, so each row is found on the byte pointer
    // before the cast to pixels. The mask drops the top byte, leaving only colour to compare.
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++)
            out.push_back(reinterpret_cast<uint32_t*>(pixels + y * pitch)[x] & 0xFFFFFF);
    unlockframe();
    return out;
}

TEST(DownloadScreen, TheLineGrowsWithTheRowsUnderItsText)
{
    xres = WIDTH;
    yres = HEIGHT;
    ASSERT_EQ(initvideo(WIDTH, HEIGHT), 1);
    drawdownloadprogress(100);
    std::vector<uint32_t> first = framepixels();
    ASSERT_EQ(first.size(), size_t(WIDTH * HEIGHT));
    auto at = [](const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y * WIDTH + x)]; };
    // At 640 x 480 the line starts at x 64 on row 240. Both ends are drawn: progress 100 covers x
    // 64 to 164, which is 101 pixels, so 165 and 63 must be black.
    const int left = WIDTH / 2 - 256, row = HEIGHT / 2;
    for (int x = left; x <= left + 100; x++)
        EXPECT_EQ(at(first, x, row), 0x00FFFFu) << x;
    EXPECT_EQ(at(first, left + 101, row), 0u);
    EXPECT_EQ(at(first, left - 1, row), 0u);
    // "Downloading Map (Esc to Quit)" in white, 29 characters of 6 pixels, and nothing else.
    const int tx = WIDTH / 2 - 72, ty = HEIGHT / 2 - 10;
    int white = 0;
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++) {
            uint32_t c = at(first, x, y);
            bool text = x >= tx && x < tx + 29 * 6 && y >= ty && y < ty + 8;
            bool line = y == row && x >= left && x <= left + 100;
            // Pixels in the text's box are counted but not required to be white, since the glyphs
            // leave gaps. The box covers rows 230 to 237 and so never meets the line on row 240.
            if (text)
                white += c == 0xFFFFFF;
            if (!text && !line) {
                ASSERT_EQ(c, 0u) << x << ", " << y;
            }
        }
    EXPECT_GT(white, 29 * 6);

    // The screen is not cleared between redraws: the line only grows.
    drawdownloadprogress(512);
    std::vector<uint32_t> last = framepixels();
    for (int x = left; x <= left + 512; x++)
        EXPECT_EQ(at(last, x, row), 0x00FFFFu) << x;
    // Only pixels lit in the first picture are compared; black ones may have been covered by the
    // longer line since.
    for (size_t i = 0; i < first.size(); i++) {
        if (first[i]) {
            ASSERT_EQ(last[i], first[i]) << i;
        }
    }
    shutdownvideo();
}

TEST(DownloadState, TheGameStateOpensTheTeamChoiceWithTheCameraParked)
{
    ScratchFolder folder;
    folder.write("config.ini", "name Tester\n");
    loadflatmap(30);
    playersreset();
    playerinit(9, 3, 0, 0, 4, 0x7F7F7F, "Carrier");
    heard.clear();
    // The observer is in place only around enterworld, so the single sound expected below must
    // come from that call.
    setsoundobserver(recordsound);

    GameStateMessage s{};
    s.ownslot = 6;
    s.bluescore = 2;
    s.greenscore = 1;
    s.caplimit = 5;
    // With the green intel carried by slot 9, no position is filled in for it, and its object is
    // checked by kind alone.
    s.greencarried = 1;
    s.greencarrier = 9;
    s.blueintel[0] = 10, s.blueintel[1] = 200, s.blueintel[2] = 29;
    s.bluebase[0] = 20, s.bluebase[1] = 210, s.bluebase[2] = 30;
    s.greenbase[0] = 490, s.greenbase[1] = 300, s.greenbase[2] = 30;
    enterworld(s);
    setsoundobserver(nullptr);

    EXPECT_EQ(client.localplayer, 6);
    EXPECT_EQ(client.scores[0], 2);
    EXPECT_EQ(client.scores[1], 1);
    EXPECT_EQ(client.caplimit, 5);
    EXPECT_STREQ(client.name, "Tester");
    EXPECT_EQ(client.objects[OBJECT_GREEN_INTEL].kind, KIND_CARRIED_INTEL);
    // Message positions are whole voxels, while objects stand at the middle of the column: x 10, y
    // 200 becomes 10.5, 200.5, and z stays 29.
    struct Spot {
        int object;
        float x, y, z;
    } spots[] = {{OBJECT_BLUE_INTEL, 10.5f, 200.5f, 29}, {OBJECT_BLUE_BASE, 20.5f, 210.5f, 30},
                 {OBJECT_GREEN_BASE, 490.5f, 300.5f, 30}};
    for (const Spot& p : spots) {
        const WorldObject& o = client.objects[p.object];
        EXPECT_EQ(o.kind, KIND_FIXED) << p.object;
        EXPECT_FLOAT_EQ(o.place.pos.x, p.x) << p.object;
        EXPECT_FLOAT_EQ(o.place.pos.y, p.y) << p.object;
        EXPECT_FLOAT_EQ(o.place.pos.z, p.z) << p.object;
    }
    EXPECT_NEAR(client.nextposition, client.now + 1.0f, 1e-4);
    EXPECT_NEAR(client.nextorientation, client.now + 0.1f, 1e-4);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], "wav/intro.wav");

    // Waiting to join: the team menu open, the camera over the south edge looking north.
    EXPECT_EQ(client.joining, 1);
    EXPECT_EQ(client.teammenu, 1);
    EXPECT_EQ(client.weaponmenu, 0);
    const PlayerState& me = players[6];
    EXPECT_EQ(me.team, -1);
    EXPECT_EQ(me.alive, 0);
    EXPECT_FLOAT_EQ(me.eye[0], 256);
    EXPECT_FLOAT_EQ(me.eye[1], 511);
    // z grows downwards, so 16 voxels above the ground at 30 is 14.
    EXPECT_FLOAT_EQ(me.eye[2], 30 - 16);
    EXPECT_FLOAT_EQ(me.forward[1], -1);
    EXPECT_FLOAT_EQ(me.right[0], 1);
    EXPECT_FLOAT_EQ(me.down[2], 1);
}

} // namespace
