// The watch's HUD (a recording, a live spectator) at the HUD's scale at
// 800 x 600 (scale 1), 1920 x 1080 (1) and 3840 x 2160 (3): every text
// outlined where the layout puts it, each other element drawn with it (the
// chat, the kill feed, the mini-map, the health, the scoreboard) still whole,
// and the overhead map covering the share it covers at 800 x 600.
#include <cstdio>
#include <string>

#include "client/hud/combat.h"
#include "client/hud/hudchat.h"
#include "client/hud/hudmap.h"
#include "client/hud/hudwatch.h"
#include "client/play/keys.h"
#include "client/view/view.h"
#include "hudscreen.h"
#include "platform/input.h"
#include "render/draw2d.h"
#include "simulation/weapons.h"

namespace {

constexpr int SIZES[][2] = {{800, 600}, {1920, 1080}, {3840, 2160}};
constexpr uint32_t WHITE = 0xFFFFFF, YELLOW = 0xFFFF40, KEYS = 0xC0C0C0, BLUE = 0x4060FF, GREEN = 0x30FF30,
                   GREY = 0x808080;
constexpr int FOLLOWED = 1, DEAD = 17;
const char* const LONG_NAME = "WWWWWWWWWWWWWWW";

class HudWatch : public HudScreen {
protected:
    void SetUp() override
    {
        HudScreen::SetUp();
        client.localplayer = -1;
        // Sixteen a team, every name as wide as names get.
        for (int slot = 0; slot < 32; slot++) {
            addplayer(slot, slot / 16, 100.0f + float(slot), 300, LONG_NAME);
            players[slot].forward[0] = 1;
        }
        players[DEAD].alive = 0;
        PlayerState& f = players[FOLLOWED];
        f.eye[0] = 200, f.eye[1] = 120;
        f.clipammo = 10, f.reserveammo = 50;
        client.tool = f.tool = TOOL_GUN;
        // A paused recording at 1:23 of 1:02:03, slowed to a quarter.
        watchhud = WatchHud{.active = 1, .recording = 1, .ms = 83000, .endms = 3723000, .speed = 0.25, .paused = 1,
                            .followed = FOLLOWED};
        snprintf(watchhud.status, sizeof watchhud.status, "%s",
                 "The recording stops at 1:02:03: chunk 44 at byte 912345 is damaged (CRC mismatch)");
        watchedslot = FOLLOWED; // through its eyes
        client.scores[0] = 3;
        client.scores[1] = 7;
    }
    void TearDown() override
    {
        watchhud = {};
        watchedslot = -1;
        HudScreen::TearDown();
    }
    // A full chat and kill feed, as wide as they get.
    void fillchatandfeed()
    {
        for (int k = 0; k < CHAT_LINES; k++)
            addchatline("WWWWWWWWWWWWWWW:a line of chat as long as the chat line lets it be, nearly", k % 2);
        for (KillFeedLine& line : client.combat.feed) {
            snprintf(line.killer, sizeof line.killer, "%s", LONG_NAME);
            snprintf(line.victim, sizeof line.victim, "%s", LONG_NAME);
            line.killerteam = 1;
            line.victimteam = 0;
            line.cause = CAUSE_GRENADE;
            line.expiry = client.now + 5;
        }
    }
    std::string where() const { return std::to_string(width) + "x" + std::to_string(height); }
};

TEST_F(HudWatch, EveryTextIsOutlinedAtTheScaleAndTheOtherElementsStayWhole)
{
    for (const auto& size : SIZES) {
        int u = usescaledscreen(size);
        fillchatandfeed();
        drawframe();
        // The top left: the clock line, the camera, the status; the score in the middle.
        EXPECT_TRUE(outlinedtextat(4 * u, 4 * u, "1:23 / 1:02:03  0.25x  PAUSED", WHITE, u)) << where();
        EXPECT_TRUE(outlinedtextat(4 * u, 14 * u, "Following WWWWWWWWWWWWWWW through its eyes", WHITE, u)) << where();
        EXPECT_TRUE(outlinedtextat(4 * u, 24 * u, watchhud.status, YELLOW, u)) << where();
        const char* score = "Blue 3  Green 7  (to 10)";
        EXPECT_TRUE(outlinedtextat((width - textwidth(score, u)) / 2, 4 * u, score, WHITE, u)) << where();
        // The players under their teams: the followed one marked, the dead grey.
        int blue = 39 * u, green = blue + (10 + 16 * 10 + 5) * u;
        EXPECT_TRUE(outlinedtextat(4 * u, blue, "Blue", BLUE, u)) << where();
        EXPECT_TRUE(outlinedtextat(4 * u, blue + 10 * u, "   0 WWWWWWWWWWWWWWW", BLUE, u)) << where();
        EXPECT_TRUE(outlinedtextat(4 * u, blue + 20 * u, ">  1 WWWWWWWWWWWWWWW", BLUE, u)) << where();
        EXPECT_TRUE(outlinedtextat(4 * u, green, "Green", GREEN, u)) << where();
        EXPECT_TRUE(outlinedtextat(4 * u, green + 20 * u, "  17 WWWWWWWWWWWWWWW", GREY, u)) << where();
        EXPECT_TRUE(outlinedtextat(4 * u, green + 160 * u, "  31 WWWWWWWWWWWWWWW", GREEN, u)) << where();
        // The keys at the bottom left.
        EXPECT_TRUE(outlinedtextat(4 * u, height - 12 * u, "1 free  2 eyes  3 behind  Q/E player  M map  Tab scores",
                                   KEYS, u))
            << where();
        EXPECT_TRUE(outlinedtextat(4 * u, height - 22 * u, "Space pause  [ ] speed  Left/Right 10 s  Down/Up 60 s",
                                   KEYS, u))
            << where();

        // What the followed player's eyes show beside it is whole: the
        // chat, the kill feed under the mini-map, the counts and the health.
        for (int k = 0; k < CHAT_LINES; k++)
            EXPECT_TRUE(outlinedtextat(12 * u, height - 100 * u + 10 * u * (k + 1), client.chatlines[k].text,
                                       client.chatlines[k].kind ? 0xCCFFCC : 0xCCCCFF, u))
                << where() << " chat line " << k;
        int feedwidth = textwidth("WWWWWWWWWWWWWWW [Grenade] WWWWWWWWWWWWWWW", u);
        for (int k = 0; k < KILL_FEED_LINES; k++)
            EXPECT_TRUE(outlinedtextat(width - 4 * u - feedwidth, (128 + 6 + 10 * k) * u, LONG_NAME, 0x00FF00, u))
                << where() << " kill feed line " << k;
        EXPECT_EQ(count(width - 128 * u, 0, width, 128 * u, BACKGROUND), 0) << where() << ": the mini-map";
        EXPECT_EQ(digitsat((width - 3 * 24 * u) / 2, height - 32 * u, 3, u), "100") << where();
        EXPECT_EQ(digitsat(width - 4 * u - 5 * 24 * u, height - 32 * u, 5, u), "10-50") << where();
        EXPECT_TRUE(guardintact()) << where();
    }
}

TEST_F(HudWatch, TheScoreboardTakesThePlaceOfThePlayerList)
{
    for (const auto& size : SIZES) {
        int u = usescaledscreen(size);
        KeyLatch[KEY_TAB] = 1;
        drawframe();
        KeyLatch[KEY_TAB] = 0;
        // The scoreboard's rows are whole, and the list under the status is gone.
        EXPECT_TRUE(outlinedtextat(width / 4 - 39 * u, height / 4 + 10 * u, LONG_NAME, 0x0000FF, u)) << where();
        EXPECT_TRUE(outlinedtextat(width - width / 4 - 39 * u, height / 4, LONG_NAME, 0x00FF00, u)) << where();
        EXPECT_EQ(count(0, 34 * u, width / 4 - 60 * u, height - 100 * u, BLUE), 0) << where();
        EXPECT_EQ(count(0, 34 * u, width / 4 - 60 * u, height - 100 * u, GREEN), 0) << where();
        EXPECT_TRUE(outlinedtextat(4 * u, 14 * u, "Following WWWWWWWWWWWWWWW through its eyes", WHITE, u)) << where();
        EXPECT_TRUE(guardintact()) << where();
    }
}

TEST_F(HudWatch, TheOverheadMapCoversTheSameShareAndMarksEveryLivingPlayer)
{
    buildmapimage();
    watchhud.map = 1;
    watchhud.recording = 0;
    watchhud.status[0] = 0;
    watchedslot = -1;
    watchhud.followed = FOLLOWED;
    watchhud.behind = 1;
    for (const auto& size : SIZES) {
        int u = usescaledscreen(size);
        drawframe();
        int left = width / 2 - 256 * u, top = height / 2 - 256 * u;
        EXPECT_EQ(count(left, top, left + 512 * u, top + 512 * u, BACKGROUND), 0) << where();
        EXPECT_EQ(at(left - 1, top + 130 * u), BACKGROUND) << where();
        EXPECT_EQ(at(left + 512 * u, top + 130 * u), BACKGROUND) << where();
        // No text of the watch reaches into the map.
        EXPECT_EQ(count(left, top, left + 512 * u, top + 512 * u, TEXT_OUTLINE), 0) << where();
        EXPECT_TRUE(outlinedtextat(4 * u, 4 * u, "Following WWWWWWWWWWWWWWW from behind", WHITE, u)) << where();
        // The followed player in the own marker's colour, 7 x 7 at the
        // scale on its map pixel, with its look; a Green player in green.
        int fx = left + 200 * u + u / 2, fy = top + 120 * u + u / 2;
        EXPECT_EQ(count(fx - 7 * u / 2, fy - 7 * u / 2, fx - 7 * u / 2 + 7 * u, fy - 7 * u / 2 + 7 * u,
                        MARKER_COLOURS[MARKER_OWN]),
                  49 * u * u)
            << where();
        EXPECT_EQ(count(fx + 4 * u, fy - u, fx + 8 * u, fy + u, 0x00FFFF), 4 * u * u) << where() << ": the look";
        int gx = left + 131 * u + u / 2, gy = top + 300 * u + u / 2;
        EXPECT_EQ(at(gx, gy), 0x00FF00u) << where();
        EXPECT_TRUE(guardintact()) << where();
    }
}

} // namespace
