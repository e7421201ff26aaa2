// Combat feedback on the screen at 800 x 600, 1920 x 1080 and 3840 x 2160:
// the kill feed, the hit marker and its sound, the damage indicator towards
// the source, the respawn countdown and the controls on the help key and
// after the first spawn. Events arrive as the client's own code reports them
// (server messages through the message handler, the shot's hit report).
#include <cstdio>
#include <string>
#include <vector>

#include "client/hud/combat.h"
#include "client/hud/hud.h"
#include "client/play/bindings.h"
#include "client/session/apply.h"
#include "hudscreen.h"
#include "net/messages.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "render/draw2d.h"
#include "render/render.h"
#include "simulation/weapons.h"

namespace {

constexpr int SIZES[][2] = {{800, 600}, {1920, 1080}, {3840, 2160}};
constexpr int GUS = 3, BOB = 4; // Green enemy with the submachine gun, Blue team-mate
constexpr uint32_t FEED_CAUSE = 0xDDDDDD;

std::vector<std::string> played;
void recordsound(const char* name, int, const float*)
{
    played.push_back(name);
}

template <class M>
void apply(size_t (*encoder)(const M&, uint8_t*), const M& m)
{
    uint8_t out[MESSAGE_MAX_BYTES];
    applyservermessage(out, encoder(m, out));
}

class HudCombat : public HudScreen {
protected:
    void SetUp() override
    {
        HudScreen::SetUp();
        spawnlocal(0, 256, 256, FLAT_TOP - 2);
        addplayer(GUS, 1, 276, 256, "Gus");
        players[GUS].weapon = WEAPON_SMG;
        addplayer(BOB, 0, 240, 250, "Bob");
        played.clear();
        setsoundobserver(recordsound);
    }
    void TearDown() override
    {
        setsoundobserver(nullptr);
        HudScreen::TearDown();
    }
    // Pixels of the damage indicator's red in [x0, x1) x [y0, y1).
    int reds(int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                uint32_t c = at(x, y);
                n += (c >> 16) > 0xC0 && ((c >> 8) & 255) < 0x40 && (c & 255) < 0x40;
            }
        return n;
    }
    std::string where() const { return std::to_string(width) + "x" + std::to_string(height); }
};

TEST_F(HudCombat, KillFeedInTeamColoursUnderTheMiniMap)
{
    for (const auto& size : SIZES) {
        int u = usescaledscreen(size);
        players[GUS].alive = players[BOB].alive = 1;
        apply(encodekill, KillMessage{BOB, GUS}); // Gus [SMG] Bob
        players[GUS].alive = 1;
        apply(encodekill, KillMessage{GUS, -1}); // Gus fell
        drawframe();
        int right = width - 4 * u, c = 6 * u; // one character
        int y = (128 + 6) * u;
        EXPECT_TRUE(outlinedtextat(right - 8 * c, y, "Gus", 0x00FF00, u)) << where();
        EXPECT_TRUE(outlinedtextat(right - 4 * c, y, "fell", FEED_CAUSE, u)) << where();
        y += 10 * u;
        EXPECT_TRUE(outlinedtextat(right - 13 * c, y, "Gus", 0x00FF00, u)) << where();
        EXPECT_TRUE(outlinedtextat(right - 9 * c, y, "[SMG]", FEED_CAUSE, u)) << where();
        EXPECT_TRUE(outlinedtextat(right - 3 * c, y, "Bob", 0x0000FF, u)) << where();
        // Ten seconds on, the feed is empty.
        client.now += KILL_FEED_SECONDS;
        drawframe();
        EXPECT_EQ(count(width - 20 * c, (128 + 5) * u, width, (128 + 30) * u, 0x00FF00), 0) << where();
        EXPECT_TRUE(guardintact()) << where();
    }
}

TEST_F(HudCombat, HitMarkerAndItsSoundOnlyForAnEnemyHit)
{
    for (const auto& size : SIZES) {
        int u = usescaledscreen(size);
        int cx = width / 2, cy = height / 2;
        notelocalhit(BOB);
        drawframe();
        EXPECT_NE(at(cx + 9 * u, cy + 9 * u), 0xFFFFFFu) << where() << ": a team-mate is not hurt";
        notelocalhit(GUS);
        drawframe();
        for (int corner = 0; corner < 4; corner++) {
            int sx = corner & 1 ? 1 : -1, sy = corner & 2 ? 1 : -1;
            EXPECT_EQ(at(cx + sx * 9 * u, cy + sy * 9 * u), 0xFFFFFFu) << where() << " corner " << corner;
            // The outline's outer HUD pixel, past the stroke's end.
            int ox = sx > 0 ? 11 * u : -12 * u, oy = sy > 0 ? 11 * u : -12 * u;
            EXPECT_EQ(at(cx + ox, cy + oy), TEXT_OUTLINE) << where() << " corner " << corner;
        }
        EXPECT_EQ(at(cx + 9 * u, cy), BACKGROUND) << where();
        client.now += 0.3f;
        drawframe();
        EXPECT_NE(at(cx + 9 * u, cy + 9 * u), 0xFFFFFFu) << where() << ": gone after 0.3 s";
    }
    EXPECT_EQ(played, std::vector<std::string>(3, "wav/hitmark.wav"));
}

TEST_F(HudCombat, DamageIndicatorPointsTowardsTheShooter)
{
    // The local player looks along -y; Gus stands at +x, its right.
    for (const auto& size : SIZES) {
        int u = usescaledscreen(size);
        int cx = width / 2, cy = height / 2, r = 70 * u;
        // Damage from no one the client saw fire: no direction to show.
        apply(encodehealth, HealthMessage{1, 90});
        drawframe();
        EXPECT_EQ(reds(0, 0, width, height), 0) << where();

        noteshot(GUS);
        client.now += 0.1f;
        apply(encodehealth, HealthMessage{1, 80});
        drawframe();
        EXPECT_GT(reds(cx + r - 4 * u, cy - r / 3, cx + r + 4 * u, cy + r / 3), 40 * u * u) << where();
        EXPECT_EQ(reds(0, 0, cx + r / 2, height), 0) << where() << ": nothing left of the right side";

        // Behind: the indicator at the bottom of the ring.
        players[GUS].eye[0] = 256, players[GUS].eye[1] = 300;
        noteshot(GUS);
        apply(encodehealth, HealthMessage{1, 70});
        drawframe();
        EXPECT_GT(reds(cx - r / 3, cy + r - 4 * u, cx + r / 3, cy + r + 4 * u), 40 * u * u) << where();
        EXPECT_EQ(reds(0, 0, width, cy + r / 2), 0) << where();
        players[GUS].eye[0] = 276, players[GUS].eye[1] = 256;

        client.now += 2.0f;
        drawframe();
        EXPECT_EQ(reds(0, 0, width, height), 0) << where() << ": faded";
    }
}

TEST_F(HudCombat, RespawnCountdownWhileDead)
{
    for (const auto& size : SIZES) {
        int u = usescaledscreen(size);
        players[0].alive = 1;
        apply(encodekill, KillMessage{0, GUS});
        ASSERT_EQ(players[0].alive, 0);
        client.now += 2.5f;
        drawframe();
        const char* text = "Respawn in 4";
        EXPECT_TRUE(outlinedtextat((width - 12 * 6 * u) / 2, height / 3, text, 0xFFFFFF, u)) << where();
        apply(encodespawn, SpawnMessage{0, 100, 100, WEAPON_SEMI, 0, {}});
        ASSERT_EQ(players[0].alive, 1);
        drawframe();
        EXPECT_FALSE(textat((width - 12 * 6 * u) / 2, height / 3, text, 0xFFFFFF, u)) << where();
    }
}

TEST_F(HudCombat, ControlsOnTheHelpKeyAndAfterTheFirstSpawn)
{
    for (const auto& size : SIZES) {
        int u = usescaledscreen(size);
        clientstatereset();
        client.localplayer = 0;
        client.now = 50;
        int x = width / 2 - 129 * u, y = height / 2 + 30 * u;
        const char* first = "Controls...";
        drawframe();
        EXPECT_FALSE(textat(x, y, first, 0xFFFFFF, u)) << where();
        KeyLatch[actioninput(ACTION_HELP)] = 1;
        drawframe();
        EXPECT_TRUE(outlinedtextat(x, y, first, 0xFFFFFF, u)) << where();
        KeyLatch[actioninput(ACTION_HELP)] = 0;
        // The session's first spawn shows them for a while; a later one does not.
        apply(encodespawn, SpawnMessage{0, 100, 100, WEAPON_SEMI, 0, {}});
        client.now += 7.5f;
        drawframe();
        EXPECT_TRUE(outlinedtextat(x, y, first, 0xFFFFFF, u)) << where();
        client.now += 1.0f;
        drawframe();
        EXPECT_FALSE(textat(x, y, first, 0xFFFFFF, u)) << where();
        apply(encodespawn, SpawnMessage{0, 100, 100, WEAPON_SEMI, 0, {}});
        client.now += 1.0f;
        drawframe();
        EXPECT_FALSE(textat(x, y, first, 0xFFFFFF, u)) << where();
    }
}

} // namespace
