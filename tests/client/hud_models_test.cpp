// The HUD's models, drawn for real with the game's baked model files: the
// tool bar while switching, the held tool per tool, the carried intel and
// the menu models. A frame is compared with the same frame without a model,
// so only that model's pixels can differ.
#include <string>

#include "client/hud/hud.h"
#include "client/hud/images.h"
#include "client/view/models.h"
#include "hudscreen.h"
#include "platform/input.h"
#include "render/draw2d.h"
#include "render/kv6.h"
#include "render/render.h"
#include "simulation/weapons.h"

namespace {

class HudModels : public HudScreen {
protected:
    void SetUp() override
    {
        HudScreen::SetUp();
        renderinit();
        const struct {
            int slot;
            const char* name;
        } files[] = {{MODEL_SPADE, "SPADE"}, {MODEL_PICKAXE, "PICKAXE"}, {MODEL_BLOCK, "BLOCK"},
                     {MODEL_SEMI, "SEMI"},   {MODEL_SMG, "SMG"},         {MODEL_GRENADE, "GRENADE"},
                     {MODEL_INTEL_G, "INTEL"}, {MODEL_TEAM_B, "TEAM"},   {MODEL_TEAM_G, "TEAM"}};
        for (const auto& f : files) {
            std::string path = std::string(GAME_DIR) + "/kv6/" + f.name + ".kv6";
            char problem[128];
            models[f.slot] = loadkv6(path.c_str(), problem, sizeof problem);
            if (!models[f.slot])
                GTEST_SKIP() << "no baked model " << path << ": " << problem;
        }
        spawnlocal(0, 256, 256, FLAT_TOP - 2);
        hudimages.crosshair.pixels = nullptr; // keep the centre clear for the models
    }
    void TearDown() override
    {
        HudScreen::TearDown();
        for (KV6Model*& m : models) {
            freekv6(m);
            m = nullptr;
        }
    }
    std::vector<uint32_t> picture()
    {
        clearscreen();
        drawhud(chooseview());
        std::vector<uint32_t> out;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                out.push_back(at(x, y));
        return out;
    }
    // The box [x0, x1) x [y0, y1) holding every pixel that differs, or an
    // empty box (x0 > x1).
    struct Box {
        int x0, y0, x1, y1, pixels;
    };
    // Differences within [left, right) x [top, height); right 0 is the screen's width.
    Box differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int left, int top,
                    int right = 0) const
    {
        Box box{width, height, 0, 0, 0};
        for (int y = top; y < height; y++)
            for (int x = left; x < (right ? right : width); x++)
                if (a[size_t(y * width + x)] != b[size_t(y * width + x)]) {
                    box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x + 1);
                    box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y + 1);
                    box.pixels++;
                }
        return box;
    }
    // What the model in slot adds to the current frame, right of left and below top.
    Box drawnby(int slot, int left = 0, int top = 0)
    {
        std::vector<uint32_t> with = picture();
        KV6Model* kept = models[slot];
        models[slot] = nullptr;
        std::vector<uint32_t> without = picture();
        models[slot] = kept;
        return differences(with, without, left, top);
    }
    // Takes a model out of the picture, and puts it back.
    static KV6Model* models_of(int slot)
    {
        KV6Model* kept = models[slot];
        models[slot] = nullptr;
        return kept;
    }
    static void restore(int slot, KV6Model* model) { models[slot] = model; }
    static bool inside(const Box& b, int x0, int y0, int x1, int y1)
    {
        return b.pixels > 0 && b.x0 >= x0 && b.y0 >= y0 && b.x1 <= x1 && b.y1 <= y1;
    }
};

// Screen places at 800 x 600 (focal length 400, the camera 0.1 behind the
// HUD's z = 0): the tool bar's row is near y = 60, one tool every 40 pixels
// from x = 40; the held tool sits in the lower right quarter.
TEST_F(HudModels, ToolBarShowsUsableToolsWhileSwitching)
{
    client.tool = TOOL_GUN;
    client.toolreadyat = client.now + 0.3f;
    Box block = drawnby(MODEL_BLOCK);
    EXPECT_TRUE(inside(block, 60, 0, 180, 140)) << block.x0 << "," << block.y0 << " " << block.x1 << "," << block.y1;
    Box grenade = drawnby(MODEL_GRENADE);
    EXPECT_TRUE(inside(grenade, 220, 0, 340, 140)) << grenade.x0 << " " << grenade.x1;
    Box spade = drawnby(MODEL_SPADE);
    EXPECT_TRUE(inside(spade, 0, 0, 100, 140)) << spade.x0 << " " << spade.x1;

    struct Case {
        const char* what;
        int* stock;
        int slot;
    };
    PlayerState& self = players[0];
    const Case empties[] = {{"no blocks", &self.blocks, MODEL_BLOCK}, {"no grenades", &self.grenades, MODEL_GRENADE}};
    for (const Case& c : empties) {
        int kept = *c.stock;
        *c.stock = 0;
        EXPECT_EQ(drawnby(c.slot).pixels, 0) << c.what;
        *c.stock = kept;
    }
    // No ammunition at all: the gun is missing from the bar, but still held.
    client.tool = TOOL_SPADE;
    self.clipammo = self.reserveammo = 0;
    EXPECT_EQ(drawnby(MODEL_SEMI).pixels, 0);
    // Once the switch is over the bar is gone.
    client.toolreadyat = client.now;
    self.blocks = 50;
    EXPECT_EQ(drawnby(MODEL_BLOCK).pixels, 0);
    EXPECT_EQ(drawnby(MODEL_GRENADE).pixels, 0);
}

TEST_F(HudModels, HeldToolPerTool)
{
    const struct {
        int tool, slot;
    } cases[] = {{TOOL_SPADE, MODEL_SPADE}, {TOOL_PICKAXE, MODEL_PICKAXE}, {TOOL_BLOCK, MODEL_BLOCK},
                 {TOOL_GUN, MODEL_SEMI},    {TOOL_GRENADE, MODEL_GRENADE}};
    for (const auto& c : cases) {
        client.tool = c.tool;
        Box held = drawnby(c.slot);
        EXPECT_TRUE(inside(held, 400, 300, 800, 600)) << "tool " << c.tool << ": " << held.x0 << "," << held.y0;
    }
    // The submachine gun holder sees that gun; nothing is held while aiming.
    client.tool = TOOL_GUN;
    players[0].weapon = WEAPON_SMG;
    EXPECT_TRUE(inside(drawnby(MODEL_SMG), 400, 300, 800, 600));
    client.aiming = 1;
    EXPECT_EQ(drawnby(MODEL_SMG).pixels, 0);
}

// The held tool lags behind the mouse, slides in after a switch and kicks
// after a shot. The model reaches in depth, so its picture moves by different
// amounts near and far: only the directions are checked.
TEST_F(HudModels, HeldToolFollowsMouseSwitchAndShot)
{
    client.tool = TOOL_SPADE;
    Box still = drawnby(MODEL_SPADE);
    mousedx = 50; // to the right: the tool lags to the left
    Box turned = drawnby(MODEL_SPADE);
    EXPECT_LT(turned.x0, still.x0 - 20);
    EXPECT_NEAR(turned.y0, still.y0, 3);
    mousedx = 0;
    mousedy = -25; // up: the tool lags down
    Box lowered = drawnby(MODEL_SPADE);
    EXPECT_GT(lowered.y0, still.y0 + 10);
    EXPECT_NEAR(lowered.x0, still.x0, 3);
    mousedy = 0;
    // During a switch the held tool comes in from the bottom right (the
    // tool bar is in the top left).
    client.toolreadyat = client.now + 0.1f;
    Box sliding = drawnby(MODEL_SPADE, 400, 300);
    EXPECT_GT(sliding.x0, still.x0 + 20);
    EXPECT_GT(sliding.y0, still.y0 + 20);
    client.toolreadyat = 0;
    // Just after a shot the gun is pushed right and down.
    client.tool = TOOL_GUN;
    Box gun = drawnby(MODEL_SEMI);
    players[0].toolbusyuntil = client.now + 0.5f;
    Box kicked = drawnby(MODEL_SEMI);
    EXPECT_GT(kicked.x0, gun.x0);
    EXPECT_GT(kicked.y0, gun.y0);
}

TEST_F(HudModels, HeldBlockTakesTheChosenColour)
{
    client.tool = TOOL_BLOCK;
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
    for (uint32_t colour : colours) {
        client.chosencolour = int(colour);
        std::vector<uint32_t> with = picture();
        int matching = 0, drawn = 0;
        // The lower right quarter, short of the palette and the digits.
        for (int y = 300; y < 530; y++)
            for (int x = 440; x < 730; x++) {
                uint32_t p = with[size_t(y * width + x)];
                if (p == BACKGROUND)
                    continue;
                drawn++;
                // Only the chosen channel may show.
                matching += (p & ~colour & 0xFFFFFF) == 0;
            }
        EXPECT_GT(drawn, 50) << std::hex << colour;
        EXPECT_EQ(matching, drawn) << std::hex << colour;
    }
}

TEST_F(HudModels, CarriedIntelIsTheEnemyIntel)
{
    players[0].hasintel = 1;
    Box intel = drawnby(MODEL_INTEL_G);
    EXPECT_TRUE(inside(intel, 0, 150, 250, 450)) << intel.x0 << "," << intel.y0 << " " << intel.x1 << "," << intel.y1;
    players[0].hasintel = 0;
    EXPECT_EQ(drawnby(MODEL_INTEL_G).pixels, 0);
}

TEST_F(HudModels, MenuModelsLeftAndRight)
{
    client.teammenu = 1;
    Box blue = drawnby(MODEL_TEAM_B), green = drawnby(MODEL_TEAM_G);
    // Each flag stands up from its foot, left and right of the centre.
    EXPECT_TRUE(inside(blue, 0, 0, 400, 600)) << blue.x0 << "," << blue.y0 << " " << blue.x1 << "," << blue.y1;
    EXPECT_TRUE(inside(green, 400, 0, 800, 600)) << green.x0 << "," << green.y0 << " " << green.x1 << "," << green.y1;
    client.teammenu = 0;
    client.weaponmenu = 1;
    client.tool = TOOL_SPADE; // the held gun stays out of the picture
    EXPECT_TRUE(inside(drawnby(MODEL_SEMI), 0, 300, 400, 600));
    EXPECT_TRUE(inside(drawnby(MODEL_SMG), 400, 300, 800, 600));
}

// While joining, the scoreboard of a full server keeps clear of the menus:
// no row or team score touches a flag or a gun of the menu, a menu text or
// the help text, at every size.
TEST_F(HudModels, FullScoreboardKeepsClearOfTheMenusAndTheHelp)
{
    const int sizes[][2] = {{800, 600}, {1920, 1080}, {3840, 2160}};
    for (int menu = 0; menu < 2; menu++)
        for (const auto& size : sizes) {
            usescreen(size[0], size[1]);
            int unit = hudscale(height, 0);
            client.joining = 1;
            client.teammenu = menu == 0;
            client.weaponmenu = menu == 1;
            players[0].alive = 0;
            players[0].team = -1;
            client.tool = TOOL_SPADE;
            int left = menu ? MODEL_SEMI : MODEL_TEAM_B, right = menu ? MODEL_SMG : MODEL_TEAM_G;
            for (int i = 1; i < 32; i++)
                addplayer(i, i % 2, 100, 100, i == 1 ? "FifteenLetters1" : "player");
            client.scores[0] = 10;
            Box models[2] = {drawnby(left), drawnby(right)};
            // The board alone: the team colours of its texts and digits.
            KV6Model* kept[2] = {models_of(left), models_of(right)};
            std::vector<uint32_t> board = picture();
            restore(left, kept[0]), restore(right, kept[1]);
            Box box{width, height, 0, 0, 0};
            for (int y = 0; y < height; y++)
                for (int x = 0; x < width; x++) {
                    uint32_t c = board[size_t(y * width + x)];
                    if (c == 0x0000FF || c == 0x00FF00) {
                        box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x + 1);
                        box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y + 1);
                        box.pixels++;
                    }
                }
            for (int i = 1; i < 32; i++)
                players[i].connected = 0;
            client.scores[0] = 0;
            auto apart = [](const Box& a, const Box& b) {
                return a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
            };
            auto show = [](const Box& b) {
                return std::to_string(b.x0) + "," + std::to_string(b.y0) + " " + std::to_string(b.x1) + "," +
                       std::to_string(b.y1);
            };
            std::string at = std::to_string(width) + "x" + std::to_string(height) + (menu ? " weapons" : " teams");
            ASSERT_GT(box.pixels, 31 * 20) << at;
            for (const Box& model : models)
                EXPECT_TRUE(apart(box, model)) << at << ": board " << show(box) << ", model " << show(model);
            // The menu texts (37 characters at most) and the help text, with their outlines.
            int texty = height - height / 4 - unit, textx[2] = {width / 4 - 100 * unit, width - width / 4 - 100 * unit};
            for (int x : textx) {
                Box text{x - unit, texty, x + (37 * 6 + 1) * unit, texty + 10 * unit, 1};
                EXPECT_TRUE(apart(box, text)) << at << ": board " << show(box) << ", menu text " << show(text);
            }
            Box help{width / 2 - 130 * unit, height - 81 * unit, width / 2 + 160 * unit, height, 1};
            EXPECT_TRUE(apart(box, help)) << at << ": board " << show(box) << ", help " << show(help);
        }
}

// A cooked grenade rises in the hand while its fuse burns and stays in view
// to the last moment.
TEST_F(HudModels, CookedGrenadeStaysInView)
{
    client.tool = TOOL_GRENADE;
    for (float left : {3.0f, 1.5f, 0.05f}) {
        players[0].toolbusyuntil = client.now + left;
        Box grenade = drawnby(MODEL_GRENADE);
        // Off the right edge, clear of the crosshair; the hand's rest is on the bottom edge.
        EXPECT_TRUE(inside(grenade, 400, 300, 799, 600))
            << left << " s left: " << grenade.x0 << "," << grenade.y0 << " " << grenade.x1 << "," << grenade.y1;
        EXPECT_GT(grenade.pixels, 200) << left;
    }
}

} // namespace
