// Other players drawn from their part models: where they show, when they
// do not, and the held block in its builder's colour.
#include <cstdlib>
#include <vector>

#include "client/view/placeplayer.h"
#include "client/view/view.h"
#include "playfixture.h"
#include "render/kv6.h"
#include "render/render.h"
#include "simulation/weapons.h"

namespace {

// Finds what a player model drew by comparing two pictures. drawworld sets the view, renders the
// empty scene and keeps a copy in world; placeplayer then draws over pixels, and the differences
// are the model. drawworld must therefore come first in each round.
class PlacePlayerTest : public GameModelFixture {
protected:
    static constexpr int W = 320, H = 240;
    std::vector<uint8_t> rays;
    std::vector<uint32_t> pixels, world;

    void SetUp() override
    {
        GameModelFixture::SetUp();
        // A skip in the base SetUp returns from that function alone, so this one has to leave by
        // itself.
        if (IsSkipped())
            return;
        renderinit();
        setfacedarkening();
        xres = W;
        yres = H;
        raystep = 1;
        // The renderer is given pointers into these vectors, so they must keep their storage while
        // a test draws. Calling SetUp again assigns the same sizes and binds them anew.
        rays.assign(raybufferbytes(W, H), 0);
        setraybuffer(rays.data(), rays.size());
        pixels.assign(size_t(W) * H, 0);
        voxsetframebuffer(W * 4, pixels.data());
    }

    // The world seen by the local player, kept to compare against.
    void drawworld()
    {
        const PlayerState& p = me();
        setview(Vec3{p.eye[0], p.eye[1], p.eye[2]}, Vec3{p.right[0], p.right[1], p.right[2]},
                Vec3{p.down[0], p.down[1], p.down[2]}, Vec3{p.forward[0], p.forward[1], p.forward[2]}, W / 2, H / 2,
                W / 2);
        renderview();
        world = pixels;
    }

    // Pixels placeplayer changed, and how many of them are clearly red.
    int changedpixels(int* red = nullptr) const
    {
        // A model pixel that happens to match the world behind it is not counted, so the tests
        // compare with lower bounds and not exact numbers.
        int n = 0, r = 0;
        for (size_t i = 0; i < pixels.size(); i++) {
            if (pixels[i] == world[i])
                continue;
            n++;
            int cr = pixels[i] >> 16 & 255, cg = pixels[i] >> 8 & 255, cb = pixels[i] & 255;
            // Red must exceed twice green and twice blue by more than 20: (200, 80, 80) counts, as
            // 200 > 180, while grey (128, 128, 128) and the near-black (10, 2, 2) do not.
            r += cr > 2 * cg + 20 && cr > 2 * cb + 20;
        }
        if (red)
            *red = r;
        return n;
    }
};

} // namespace

TEST_F(PlacePlayerTest, APlayerAheadIsDrawnWhereItStands)
{
    PlayerState& other = addplayer(5, 1, 108, 100);
    look(other, -1, 0, 0);
    drawworld();
    placeplayer(5);
    EXPECT_EQ(other.inrange, 1);
    EXPECT_EQ(other.onscreen, 1);
    EXPECT_EQ(other.centred, 1);
    EXPECT_GT(changedpixels(), 400) << "a body 7.5 voxels away covers a good part of the view";
    // Only near the middle of the screen, where it stands.
    for (int y = 0; y < H; y++) {
        for (int x = 0; x < W; x++) {
            if (pixels[size_t(y) * W + x] != world[size_t(y) * W + x]) {
                // Changes may lie less than 80 columns from the centre, in columns 81..239.
                ASSERT_LT(std::abs(x - W / 2), W / 4) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(tint, 0x7F7F7Fu) << "the tint is neutral again";
}

TEST_F(PlacePlayerTest, NothingIsDrawnBeyondRangeOrBehindTheCamera)
{
    // The viewer stands at x 100. Range is judged by distance whatever the direction, so the
    // player 5 voxels behind is in range and yet not on screen.
    struct Case {
        const char* name;
        int x;
        int inrange, onscreen;
    } cases[] = {{"130 voxels ahead", 230, 0, 0}, {"behind", 95, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs again for each row, so that the player and picture of the row before are gone.
        SetUp();
        PlayerState& other = addplayer(5, 0, c.x, 100);
        drawworld();
        placeplayer(5);
        EXPECT_EQ(other.inrange, c.inrange);
        EXPECT_EQ(other.onscreen, c.onscreen);
        EXPECT_EQ(other.centred, 0);
        EXPECT_EQ(changedpixels(), 0);
    }
}

TEST_F(PlacePlayerTest, ADeadPlayerLiesAtItsEye)
{
    PlayerState& body = addplayer(5, 0, 106, 100);
    body.alive = 0;
    // z grows downwards, so this eye is 0.3 above the ground.
    body.eye[2] = float(GROUND_TOP) - 0.3f;
    drawworld();
    placeplayer(5);
    int drawn = changedpixels();
    EXPECT_GT(drawn, 20);
    int lowest = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (pixels[size_t(y) * W + x] != world[size_t(y) * W + x])
                lowest = y;
    EXPECT_GT(lowest, H / 2) << "on the ground, below the horizon";
}

TEST_F(PlacePlayerTest, TheHeldBlockShowsItsBuildersColour)
{
    // The grey block's count is the baseline: it holds the reddish pixels the rest of the body
    // gives, and the red block must add more than 10 to it.
    int red[2];
    for (int colour = 0; colour < 2; colour++) {
        SetUp();
        PlayerState& other = addplayer(5, 0, 105, 100);
        look(other, -1, 0, 0);
        other.tool = TOOL_BLOCK;
        // The held model is chosen by its own call, in addition to the tool field.
        playersetheldmodel(5, TOOL_BLOCK);
        other.buildcolor = colour ? 0xFF0000 : 0x808080;
        drawworld();
        placeplayer(5);
        EXPECT_GT(changedpixels(&red[colour]), 100);
        EXPECT_EQ(tint, 0x7F7F7Fu);
    }
    EXPECT_GT(red[1], red[0] + 10) << "a red block in the hand";
}

TEST_F(PlacePlayerTest, WithoutALocalPlayerTheDrawRangeIsTheFreeCamerasAndNobodyIsLeftOut)
{
    // The local slot's player stands at 100, 100; nobody is local now.
    addplayer(5, 1, 150, 100);
    // With the camera at x 100 the three players are 0, 50 and 300 voxels away; at x 390 they are
    // 290, 240 and 10 away. The two rows therefore expect opposite answers, which a range measured
    // from the former local player could not give.
    addplayer(6, 0, 400, 100);
    Camera saved = freecamera;
    client.localplayer = -1;
    struct Case {
        float camerax;
        int near, far, former; // in range: 5, 6 and the former local slot
    } cases[] = {{100, 1, 0, 1}, {390, 0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camerax);
        // Copies the player's camera and moves x alone, so the distance is all that differs
        // between the rows.
        freecamera = playercamera(me());
        freecamera.pos.x = c.camerax;
        setcamera(freecamera, 0);
        // Includes the former local slot: with localplayer at -1 it is handled like the others.
        for (int slot : {LOCAL, 5, 6})
            placeparts(slot);
        EXPECT_EQ(players[5].inrange, c.near);
        EXPECT_EQ(players[6].inrange, c.far);
        EXPECT_EQ(players[LOCAL].inrange, c.former);
    }
    // The free camera is a global, so the saved one is put back for later tests.
    freecamera = saved;
}
