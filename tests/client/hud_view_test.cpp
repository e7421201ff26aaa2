// The first-person layer and the whole HUD on screens of every size: the
// crosshair, the gun sight with its recoil kick, and no pixel outside the screen.
#include <string>

#include "client/hud/hud.h"
#include "client/hud/hudchat.h"
#include "client/hud/hudmap.h"
#include "client/hud/hudparts.h"
#include "client/session/connection.h"
#include "hudscreen.h"
#include "net/messages.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "render/render.h"
#include "simulation/weapons.h"

namespace {

class HudView : public HudScreen {
protected:
    void SetUp() override
    {
        HudScreen::SetUp();
        spawnlocal(0, 256, 256, FLAT_TOP - 2);
    }
    // First transparent column of the sight's window, on the middle row.
    int windowleft()
    {
        for (int x = 0; x < width; x++)
            if (at(x, height / 2) != SIGHT_COLOUR)
                return x;
        return -1;
    }
};

TEST_F(HudView, CrosshairCentredWhenNotAiming)
{
    drawhud(chooseview());
    EXPECT_EQ(count(392, 292, 408, 308, CROSSHAIR_COLOUR), 256);
    EXPECT_EQ(count(0, 0, 800, 600, CROSSHAIR_COLOUR), 256);
    EXPECT_EQ(count(0, 0, 800, 600, SIGHT_COLOUR), 0);
}

TEST_F(HudView, SightJumpsAfterAShotAndSettles)
{
    client.aiming = 1;
    const float interval = weaponfloat(WEAPON_SEMI, WEAPON_FIRE_INTERVAL);
    struct Case {
        float busyfromnow; // toolbusyuntil - now
        int left;          // first column of the window at 800 x 600
    };
    // The 400-pixel window scales with k = 1.25 just after a shot, 1 once settled.
    const Case cases[] = {{interval, 150}, {interval / 2, 175}, {0, 200}, {-0.01f, 200}, {-100, 200}};
    for (const Case& c : cases) {
        players[0].toolbusyuntil = client.now + c.busyfromnow;
        clearscreen();
        drawhud(chooseview());
        // Nearest sampling may take the picture's edge one column further.
        EXPECT_NEAR(windowleft(), c.left, 1) << "busy for " << c.busyfromnow;
        EXPECT_EQ(count(0, 0, 800, 600, CROSSHAIR_COLOUR), 0);
    }
    // Each weapon shows its own sight; an absent picture shows nothing.
    players[0].weapon = WEAPON_SMG;
    players[0].toolbusyuntil = 0;
    hudimages.sight[1].pixels = nullptr;
    clearscreen();
    drawhud(chooseview());
    EXPECT_EQ(count(0, 0, 800, 600, SIGHT_COLOUR), 0);
}

TEST_F(HudView, SightFillsScreensOfOtherSizes)
{
    client.aiming = 1;
    struct Case {
        int width, height, left;
    };
    const Case cases[] = {{400, 300, 100}, {1280, 1024, 320}, {321, 241, 80}};
    for (const Case& c : cases) {
        usescreen(c.width, c.height);
        drawhud(chooseview());
        EXPECT_EQ(at(0, 0), SIGHT_COLOUR) << c.width;
        EXPECT_EQ(at(c.width - 1, c.height - 1), SIGHT_COLOUR) << c.width;
        EXPECT_NEAR(windowleft(), c.left, 1) << c.width;
    }
}

// Without the picture files the HUD leaves their places alone and draws the rest.
TEST_F(HudView, AbsentImagesDrawNothing)
{
    hudimages = HudImages{};
    buildmapimage();
    client.tool = TOOL_GUN;
    drawhud(chooseview());
    EXPECT_EQ(count(392, 292, 408, 308, BACKGROUND), 256) << "no crosshair";
    EXPECT_EQ(count(0, 600 - 32, 800, 600, BACKGROUND), 800 * 32) << "no digits";
    const int cx = 800 - 64;
    EXPECT_EQ(at(cx - 2, 66), hudpictures.map[(256 + 2) * 512 + 256 - 2] & 0xFFFFFF) << "no own icon";
    EXPECT_EQ(at(cx, 60), 0x00FFFFu) << "the view line still shows";
    client.aiming = 1;
    clearscreen();
    drawhud(chooseview());
    EXPECT_EQ(count(0, 0, 672, 600, BACKGROUND), 672 * 600) << "no sight";
}

std::vector<std::vector<uint8_t>> sent;

void recordsend(const uint8_t* bytes, size_t length, int)
{
    sent.emplace_back(bytes, bytes + length);
}

// Drawing reads the state and writes pixels only: a tool and a colour
// waiting to be told, before and after the tool bar is gone, stay untold
// and the player record as it was.
TEST_F(HudView, DrawingSendsNothingAndKeepsThePlayerRecord)
{
    setsendobserver(recordsend);
    sent.clear();
    PlayerState& self = players[0];
    self.tool = TOOL_GUN;
    client.tool = TOOL_PICKAXE;
    client.chosencolour = int(self.buildcolor ^ 0x123456);
    client.toolreadyat = client.now + 0.5f; // just switched
    for (int frame = 0; frame < 60; frame++) {
        client.now += 1.0f / 60;
        drawhud(chooseview());
    }
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(self.tool, TOOL_GUN);
    EXPECT_NE(self.buildcolor, client.chosencolour);
    setsendobserver(nullptr);
}

// The busiest frames, on every screen size the client allows: nothing may
// land outside the screen.
TEST_F(HudView, NothingIsDrawnOutsideTheScreen)
{
    const int sizes[][2] = {{320, 240}, {321, 241}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
    for (int i = 1; i < 32; i++) {
        addplayer(i, i % 2, float(i * 16 % 512), float(511 - i), "abcdefghijklmno");
        players[i].centred = players[i].inrange = 1;
        players[i].score = 99999;
    }
    client.revealuntil = wallseconds() + 60;
    for (int k = 0; k < CHAT_LINES; k++)
        addchatline(std::string(95, 'W').c_str(), k % 5);
    for (int i = 0; i < FIXED_OBJECTS; i++)
        client.objects[i].place.pos = {float(i % 2 ? 510 : 1), float(i < 2 ? 1 : 510), 0};
    buildmapimage();
    KeyLatch[15] = 1;
    for (const auto& size : sizes) {
        for (int state = 0; state < 4; state++) {
            usescreen(size[0], size[1]);
            client.mapview = state == 1;
            client.aiming = state == 2;
            client.tool = state == 3 ? TOOL_GUN : TOOL_BLOCK;
            client.joining = client.teammenu = state == 3;
            client.chatmode = state == 0;
            strcpy(client.chatinput, "typing_");
            players[0].eye[0] = state ? 511.9f : 0.0f;
            players[0].eye[1] = state ? 0.0f : 511.9f;
            players[0].toolbusyuntil = client.now + 0.5f;
            players[0].clipammo = 123456, players[0].reserveammo = -99999;
            drawhud(chooseview());
            EXPECT_TRUE(guardintact()) << size[0] << "x" << size[1] << " state " << state;
        }
    }
}

} // namespace
