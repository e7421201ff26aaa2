// The map image and its two views: markers, hidden enemy base, grid, the
// full map's arrows, players and labels (from a player's view and from the
// free camera), and the mini-map's wrapping window.
#include "client/hud/hud.h"
#include "client/hud/hudmap.h"
#include "client/hud/hudparts.h"
#include "client/play/control.h"
#include "client/play/keys.h"
#include "client/session/apply.h"
#include "hudscreen.h"
#include "mapfixture.h"
#include "net/messages.h"
#include "platform/clock.h"
#include "render/render.h"
#include "world/voxelmap.h"

namespace {

// Map image pixels are compared as whole 32-bit words, so these colours include the top byte.
constexpr uint32_t BLUE = 0xFF0000FF, GREEN = 0xFF00FF00, GRID = 0xFFCCCCCC;

class HudMap : public HudScreen {
protected:
    // Moves the object only; its kind stays as it was.
    void place(int object, float x, float y, float z)
    {
        client.objects[object].place.pos = {x, y, z};
    }
    // The fractions check that positions are cut down to a column, not rounded: y = 350.7 must
    // give a mark around row 350.
    void placeall()
    {
        place(OBJECT_BLUE_INTEL, 100.5f, 150.5f, FLAT_TOP - 1);
        place(OBJECT_GREEN_INTEL, 300.2f, 350.7f, FLAT_TOP - 1);
        place(OBJECT_BLUE_BASE, 120, 170, FLAT_TOP - 1);
        place(OBJECT_GREEN_BASE, 330, 370, FLAT_TOP - 1);
    }
    static uint32_t mapat(int x, int y) { return hudpictures.map[y * 512 + x]; }
    // The fixture's top colour of column (x, y).
    static uint32_t top(int x, int y) { return 0x7F000000u | uint32_t((x * 37 + y * 11 + FLAT_TOP * 5) & 0xFFFFFF); }
};

TEST_F(HudMap, ImageShowsTopColoursMarkersAndGrid)
{
    spawnlocal(0, 256, 256, FLAT_TOP - 2);
    placeall();
    // The image is a snapshot of the objects and the local player's team, so it has to be built
    // after both are set.
    buildmapimage();
    EXPECT_EQ(mapat(10, 20), top(10, 20));
    EXPECT_EQ(mapat(511, 511), top(511, 511));
    // Grid lines lie on multiples of 64, here x = 0, x = 64 and y = 448. Steps of 97 sample a line
    // at 0, 97, 194 and so on, away from the marks.
    for (int k = 0; k < 512; k += 97) {
        EXPECT_EQ(mapat(64, k), GRID);
        EXPECT_EQ(mapat(k, 448), GRID);
        EXPECT_EQ(mapat(0, k), GRID);
    }
    EXPECT_EQ(mapat(65, 1), top(65, 1));
    // Intel: a hollow 7 x 7 square around its column.
    for (int d = -3; d <= 3; d++) {
        // The square around column (100, 150) has its sides at x = 97 and 103 and at y = 147 and
        // 153.
        EXPECT_EQ(mapat(100 + d, 147), BLUE);
        EXPECT_EQ(mapat(100 + d, 153), BLUE);
        EXPECT_EQ(mapat(97, 150 + d), BLUE);
        EXPECT_EQ(mapat(103, 150 + d), BLUE);
        EXPECT_EQ(mapat(300 + d, 347), GREEN);
        EXPECT_EQ(mapat(303, 350 + d), GREEN);
    }
    // The middle, a pixel inside the ring and the pixels just outside it must keep the ground
    // colour.
    EXPECT_EQ(mapat(100, 150), top(100, 150));
    EXPECT_EQ(mapat(101, 151), top(101, 151));
    EXPECT_EQ(mapat(96, 150), top(96, 150));
    EXPECT_EQ(mapat(100, 154), top(100, 154));
    // Own base: a plus sign of +-3; the enemy base is not shown.
    for (int d = -3; d <= 3; d++) {
        EXPECT_EQ(mapat(120 + d, 170), BLUE);
        EXPECT_EQ(mapat(120, 170 + d), BLUE);
        EXPECT_EQ(mapat(330 + d, 370), top(330 + d, 370));
        EXPECT_EQ(mapat(330, 370 + d), top(330, 370 + d));
    }
    // One step off diagonally and one step past the arm's end are both ground, which fixes the
    // shape and length of the plus.
    EXPECT_EQ(mapat(121, 171), top(121, 171));
    EXPECT_EQ(mapat(124, 170), top(124, 170));
}

TEST_F(HudMap, EachTeamSeesOnlyItsOwnBase)
{
    placeall();
    struct Case {
        int team;
        uint32_t bluebase, greenbase;
    };
    // The sampled pixels lie one below each base's centre, on an arm of its plus, so each reads as
    // the team colour or as plain ground.
    const Case cases[] = {{0, BLUE, top(330, 371)}, {1, top(120, 171), GREEN}};
    for (const Case& c : cases) {
        spawnlocal(c.team, 256, 256, FLAT_TOP - 2);
        // The objects stay put between cases; only the team changes, and the image must be built
        // again to show it.
        buildmapimage();
        EXPECT_EQ(mapat(120, 171), c.bluebase) << "team " << c.team;
        EXPECT_EQ(mapat(330, 371), c.greenbase) << "team " << c.team;
        EXPECT_EQ(mapat(97, 150), BLUE) << "both intels are shown, team " << c.team;
        EXPECT_EQ(mapat(297, 350), GREEN) << "both intels are shown, team " << c.team;
    }
}

TEST_F(HudMap, CarriedIntelIsNotMarkedAndMarksClipAtTheEdges)
{
    spawnlocal(1, 256, 256, FLAT_TOP - 2);
    place(OBJECT_BLUE_INTEL, 1.5f, 510.2f, FLAT_TOP - 1);
    place(OBJECT_GREEN_INTEL, 300, 300, FLAT_TOP - 1);
    place(OBJECT_BLUE_BASE, 200, 200, FLAT_TOP - 1);
    place(OBJECT_GREEN_BASE, 510, 1, FLAT_TOP - 1);
    // With another kind the intel keeps its position but gets no mark, so (297, 300), which would
    // be on its square's left side, stays ground.
    client.objects[OBJECT_GREEN_INTEL].kind = KIND_CARRIED_INTEL;
    buildmapimage();
    // The square around (1, 510) would cover x from -2 to 4 and y from 507 to 513. The part inside
    // the map must still be drawn.
    EXPECT_EQ(mapat(4, 509), BLUE);
    EXPECT_EQ(mapat(3, 507), BLUE);
    EXPECT_EQ(mapat(1, 510), top(1, 510));
    EXPECT_EQ(mapat(297, 300), top(297, 300));
    EXPECT_EQ(mapat(507, 1), GREEN);
    EXPECT_EQ(mapat(510, 4), GREEN);
    // The base's arm would run from x = 507 to 513; 511 is the last column of the map.
    EXPECT_EQ(mapat(511, 1), GREEN);
}

TEST_F(HudMap, ColumnWithoutATopColourShowsBlack)
{
    std::vector<uint8_t> tops(MAP_COLUMNS, FLAT_TOP);
    // The index 5 * 512 + 7 picks column (7, 5), the one left without a colour. Its neighbour (8,
    // 5) shows that no other column is affected.
    loadtopsmap(tops.data(), 5 * 512 + 7);
    spawnlocal(0, 256, 256, FLAT_TOP - 2);
    buildmapimage();
    EXPECT_EQ(mapat(7, 5), 0u);
    EXPECT_EQ(mapat(8, 5), top(8, 5));
    // Puts back the flat map whose colours top() works out.
    loadflatmap(FLAT_TOP);
}

TEST_F(HudMap, FullMapShowsArrowsPlayersLabelsAndTheViewLine)
{
    spawnlocal(0, 256.5f, 300.5f, FLAT_TOP - 2);
    placeall();
    const float eyez = players[0].eye[2];
    place(OBJECT_BLUE_INTEL, 100, 150, eyez + 10.5f);  // below: lower arrow under the mark
    place(OBJECT_GREEN_INTEL, 300, 350, eyez - 10.5f); // above: higher arrow over the mark
    place(OBJECT_BLUE_BASE, 120, 170, eyez + 10);      // within 10: no arrow
    place(OBJECT_GREEN_BASE, 330, 370, eyez + 30);     // hidden, so no arrow either
    addplayer(1, 0, 200, 200, "mate");
    addplayer(2, 1, 220, 230, "foe");
    addplayer(3, 0, 240, 240, "dead");
    players[3].alive = 0;
    buildmapimage();
    client.mapview = 1;
    const int left = 400 - 256, topy = 300 - 256;

    struct Case {
        int64_t revealuntil;
        int enemyshown;
    };
    const Case cases[] = {{0, 0}, {wallseconds() + 60, 1}};
    for (const Case& c : cases) {
        clearscreen();
        client.revealuntil = c.revealuntil;
        drawhud(chooseview());
        // The map image is copied as it is, the shade byte included.
        EXPECT_EQ(frame[size_t((topy + 20 + GUARD_PIXELS) * pitchwords + left + 10 + GUARD_PIXELS)], top(10, 20));
        // Lower arrow: its full row 4 pixels under the mark.
        EXPECT_EQ(count(left + 97, topy + 154, left + 104, topy + 155, 0xFFFFFF), 7);
        EXPECT_EQ(count(left + 90, topy + 150 + 4, left + 110, topy + 150 + 8, 0xFFFFFF), 16);
        EXPECT_EQ(at(left + 100, topy + 157), 0xFFFFFFu);
        // Higher arrow: its tip 7 pixels above the mark, its full row 4 above.
        EXPECT_EQ(at(left + 300, topy + 343), 0xFFFFFFu);
        EXPECT_EQ(count(left + 297, topy + 346, left + 304, topy + 347, 0xFFFFFF), 7);
        EXPECT_EQ(count(left + 290, topy + 343, left + 310, topy + 347, 0xFFFFFF), 16);
        EXPECT_EQ(count(left + 110, topy + 160, left + 130, topy + 180, 0xFFFFFF), 0);
        EXPECT_EQ(count(left + 320, topy + 360, left + 340, topy + 380, 0xFFFFFF), 0);
        // Players: team-mates always, enemies only while revealed, the dead never.
        EXPECT_EQ(count(left + 197, topy + 197, left + 204, topy + 204, MARKER_COLOURS[MARKER_TEAMMATE]), 49);
        EXPECT_EQ(count(left + 217, topy + 227, left + 224, topy + 234, MARKER_COLOURS[MARKER_ENEMY]),
                  c.enemyshown ? 49 : 0);
        EXPECT_EQ(count(left + 230, topy + 230, left + 250, topy + 250, MARKER_COLOURS[MARKER_TEAMMATE]), 0);
        // Grid labels.
        EXPECT_TRUE(textat(400 - 227, 300 - 263, "A", 0xFFFFFF));
        EXPECT_TRUE(textat(400 - 227 + 64 * 7, 300 - 263, "H", 0xFFFFFF));
        EXPECT_TRUE(textat(400 - 263, 300 - 227, "1", 0xFFFFFF));
        EXPECT_TRUE(textat(400 - 263, 300 - 227 + 64 * 7, "8", 0xFFFFFF));
        // Own icon on the own column, the view line 8 pixels along forward (-y).
        EXPECT_EQ(count(left + 253, topy + 297, left + 260, topy + 304, MARKER_COLOURS[MARKER_OWN]), 49);
        for (int y = topy + 292; y < topy + 297; y++)
            EXPECT_EQ(at(left + 256, y), 0x00FFFFu) << y;
    }
}

// A capture by the own team shows the enemies on the full map for a minute;
// one by the enemy shows nothing.
TEST_F(HudMap, EnemiesShowAfterTheOwnTeamCaptures)
{
    spawnlocal(0, 256, 300, FLAT_TOP - 2);
    placeall();
    addplayer(1, 0, 200, 200, "mate");
    addplayer(2, 1, 230, 280, "foe"); // inside the mini-map's window too
    players[2].inrange = 1;
    client.mapview = 1;
    const int left = 400 - 256, topy = 300 - 256;
    auto capture = [](int slot) {
        uint8_t bytes[MESSAGE_MAX_BYTES];
        ObjectiveMessage m{OBJ_CAPTURE, slot, 0, 50, 60, FLAT_TOP, 0};
        applyservermessage(bytes, encodeobjective(m, bytes));
    };
    auto enemyshown = [&] {
        clearscreen();
        drawhud(chooseview());
        return count(left + 227, topy + 277, left + 234, topy + 284, MARKER_COLOURS[MARKER_ENEMY]) == 49;
    };
    capture(2);
    EXPECT_FALSE(enemyshown()) << "the enemy captured";
    capture(1);
    EXPECT_TRUE(enemyshown()) << "a team-mate captured";
    EXPECT_NEAR(double(client.revealuntil - wallseconds()), 60, 1);
    client.mapview = 0;
    clearscreen();
    drawhud(chooseview());
    EXPECT_EQ(count(800 - 128 - 4, 0, 800, 132, MARKER_COLOURS[MARKER_ENEMY]), 0) << "never on the mini-map";
}

// Without a local player (a watched game) the free camera's map hides no
// base, shows every living player, and M opens it.
TEST_F(HudMap, TheFreeCameraSeesBothBasesAndEveryLivingPlayerOnTheFullMap)
{
    spawnlocal(0, 256.5f, 300.5f, FLAT_TOP - 2);
    placeall();
    addplayer(1, 0, 200, 200, "blue");
    addplayer(2, 1, 220, 230, "green");
    addplayer(3, 1, 240, 240, "dead");
    players[3].alive = 0;
    players[0].connected = 0;
    client.localplayer = -1;
    Camera saved = freecamera;
    freecamera.pos = {300.5f, 100.5f, FLAT_TOP - 20.0f};
    freecamera.forward = {1, 0, 0};
    buildmapimage();
    EXPECT_EQ(mapat(120, 171), BLUE);
    EXPECT_EQ(mapat(330, 371), GREEN);

    KeyLatch[KEY_M] = 3;
    handlekeys();
    ASSERT_EQ(client.mapview, 1) << "M opens the full map";
    clearscreen();
    drawhud(chooseview());
    const int left = 400 - 256, topy = 300 - 256;
    EXPECT_EQ(count(left + 197, topy + 197, left + 204, topy + 204, MARKER_COLOURS[MARKER_TEAMMATE]), 49);
    EXPECT_EQ(count(left + 217, topy + 227, left + 224, topy + 234, MARKER_COLOURS[MARKER_TEAMMATE]), 49);
    EXPECT_EQ(count(left + 230, topy + 230, left + 250, topy + 250, MARKER_COLOURS[MARKER_TEAMMATE]), 0);
    EXPECT_EQ(count(0, 0, 800, 600, MARKER_COLOURS[MARKER_ENEMY]), 0);
    // The own icon at the camera's column, the view line along its forward (+x).
    EXPECT_EQ(count(left + 297, topy + 97, left + 304, topy + 104, MARKER_COLOURS[MARKER_OWN]), 49);
    for (int x = left + 304; x < left + 308; x++)
        EXPECT_EQ(at(x, topy + 100), 0x00FFFFu) << x;
    KeyLatch[KEY_M] = 3;
    handlekeys();
    EXPECT_EQ(client.mapview, 0) << "and M closes it";
    freecamera = saved;
}

TEST_F(HudMap, MiniMapWrapsAtTheMapCorner)
{
    spawnlocal(0, 10.5f, 500.7f, FLAT_TOP - 2);
    placeall();
    addplayer(1, 0, 20.2f, 490.9f, "near");   // offset (10, -10)
    addplayer(2, 0, 80, 500, "far");          // 70 to the right: off the window
    addplayer(3, 0, 5, 505, "unseen");        // not in range of the drawing step
    addplayer(4, 1, 12, 495, "foe");          // enemies never show here
    players[1].inrange = players[2].inrange = players[4].inrange = 1;
    client.revealuntil = wallseconds() + 60;
    buildmapimage();
    drawhud(chooseview());
    const int left = 800 - 128;
    const int mapx = (10 - 64) & 511, mapy = (500 - 64) & 511;
    int mismatches = 0;
    for (int j = 0; j < 128; j++)
        for (int i = 0; i < 128; i++) {
            bool overlay = (i >= 50 && i < 80 && j >= 46 && j < 72);
            if (!overlay && at(left + i, j) != (hudpictures.map[((mapy + j) & 511) * 512 + ((mapx + i) & 511)] & 0xFFFFFF))
                mismatches++;
        }
    EXPECT_EQ(mismatches, 0);
    const int cx = 800 - 64, cy = 64;
    EXPECT_EQ(count(cx - 3, cy - 3, cx + 4, cy + 4, MARKER_COLOURS[MARKER_OWN]), 49);
    for (int y = cy - 8; y < cy - 3; y++)
        EXPECT_EQ(at(cx, y), 0x00FFFFu) << y;
    EXPECT_EQ(count(cx + 7, cy - 13, cx + 14, cy - 6, MARKER_COLOURS[MARKER_TEAMMATE]), 49);
    EXPECT_EQ(count(left - 10, 0, 800, 140, MARKER_COLOURS[MARKER_TEAMMATE]), 49);
    EXPECT_EQ(count(left - 10, 0, 800, 140, MARKER_COLOURS[MARKER_ENEMY]), 0);
    EXPECT_TRUE(guardintact());
}

} // namespace
