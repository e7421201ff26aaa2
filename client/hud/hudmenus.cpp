// The team and weapon choice menus: two spinning models and their texts.
#include "client/hud/hudparts.h"
#include "client/view/models.h"
#include "render/draw2d.h"
#include "render/render.h"

namespace {

// Index i ties the three arrays together: model, place and text i make up one choice, with 0 on
// the left and 1 on the right.
struct Menu {
    int models[2];
    Vec3 places[2];
    const char* texts[2];
};

constexpr Menu TEAM_MENU = {{MODEL_TEAM_B, MODEL_TEAM_G},
                            {{-0.006f, 0.005f, -0.0875f}, {0.006f, 0.005f, -0.0875f}},
                            {"Press 1 to join the Blue Team", "Press 2 to join the Green Team"}};
// Twice the team menu's offsets at twice the depth from the HUD camera (0.025 against 0.0125), so
// the models project to the same screen points.
constexpr Menu WEAPON_MENU = {{MODEL_SEMI, MODEL_SMG},
                              {{-0.012f, 0.01f, -0.075f}, {0.012f, 0.01f, -0.075f}},
                              {"Press 1 to select the Semi-Auto Rifle", "Press 2 to select the Submachine Gun"}};

void drawmenu(const Menu& menu)
{
    Vec3 x, y, z;
    spinningaxes(client.now, &x, &y, &z);
    int unit = hudunit();
    // Text starts 100 units left of each quarter point: x 100 and 500 when xres is 800 and unit is
    // 1.
    int textx[2] = {xres / 4 - 100 * unit, xres - xres / 4 - 100 * unit};
    for (int i = 0; i < 2; i++) {
        drawhudmodel(menu.models[i], menu.places[i], x, y, z, nullptr);
        hudtext(textx[i], yres - yres / 4, 0xFF0000, menu.texts[i]);
    }
}

} // namespace

void drawmenus()
{
    // The team menu wins when both flags are set.
    if (client.teammenu)
        drawmenu(TEAM_MENU);
    else if (client.weaponmenu)
        drawmenu(WEAPON_MENU);
}
