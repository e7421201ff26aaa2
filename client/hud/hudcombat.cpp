// Combat feedback on the screen: the hit marker at the crosshair, the damage
// indicator pointing towards the source, the kill feed and the respawn
// countdown. All at the HUD's scale, outlined like the texts.
#include <cmath>
#include <cstdio>

#include "client/hud/combat.h"
#include "client/hud/hudparts.h"
#include "render/draw2d.h"
#include "render/render.h"

namespace {

constexpr uint32_t WHITE_PIXEL = 0xFFFFFFFFu;
constexpr uint32_t HIT_MARKER_COLOUR = 0xFFFFFFFFu;
constexpr uint32_t DAMAGE_COLOUR = 0xFF2020;
constexpr uint32_t NO_TEAM_TEXT = 0xFFFFFF;
constexpr uint32_t CAUSE_TEXT = 0xDDDDDD;
constexpr uint32_t TEAM_TEXT[2] = {0x0000FF, 0x00FF00};
constexpr float PI = 3.14159265f;

// The cause as the feed shows it: between the killer and the victim, or
// after the victim when no one else took part.
constexpr const char* CAUSE_WORDS[CAUSE_COUNT] = {"[Rifle]", "[SMG]", "[Grenade]", "fell", "changed team",
                                                  "changed weapon"};

// A square of side size centred on (x, y); colour as drawimage (its alpha
// fades it).
void square(int x, int y, int size, uint32_t colour)
{
    drawimagescaled(x - size / 2, y - size / 2, &WHITE_PIXEL, 4, 1, 1, size, colour);
}

// A square in colour ringed by the outline, one HUD pixel wide.
void outlinedsquare(int x, int y, int size, uint32_t colour)
{
    int unit = hudunit();
    square(x, y, size + 2 * unit, (colour & 0xFF000000u) | TEXT_OUTLINE);
    square(x, y, size, colour);
}

uint32_t teamcolour(int team)
{
    return team == 0 || team == 1 ? TEAM_TEXT[team] : NO_TEAM_TEXT;
}

} // namespace

void drawhitmarker()
{
    if (client.now >= client.combat.hitmarkeruntil)
        return;
    // Four short strokes on the diagonals around the crosshair.
    int unit = hudunit(), cx = xres / 2, cy = yres / 2;
    for (int pass = 0; pass < 2; pass++)
        for (int corner = 0; corner < 4; corner++) {
            int sx = corner & 1 ? 1 : -1, sy = corner & 2 ? 1 : -1;
            for (int d = 5; d <= 10; d++) {
                int x = cx + sx * d * unit, y = cy + sy * d * unit;
                if (pass == 0)
                    square(x, y, 4 * unit, TEXT_OUTLINE | 0xFF000000u);
                else
                    square(x, y, 2 * unit, HIT_MARKER_COLOUR);
            }
        }
}

void drawdamageindicator(const PlayerState& self)
{
    const CombatFeedback& c = client.combat;
    float left = c.damageuntil - client.now;
    if (left <= 0)
        return;
    // The source's bearing from the look direction, in the horizontal plane:
    // 0 straight ahead (the top of the ring), positive to the right.
    float dx = c.damagefrom[0] - self.eye[0], dy = c.damagefrom[1] - self.eye[1];
    float ahead = dx * self.forward[0] + dy * self.forward[1];
    float side = dx * self.right[0] + dy * self.right[1];
    if (ahead == 0 && side == 0)
        return;
    float bearing = std::atan2(side, ahead);
    float fade = left < DAMAGE_SECONDS ? left / DAMAGE_SECONDS : 1.0f;
    uint32_t alpha = uint32_t(fade * 255.0f) << 24;
    int unit = hudunit(), radius = 70 * unit;
    for (int step = -8; step <= 8; step++) {
        float a = bearing + float(step) * (PI / 72.0f); // 2.5 degrees apart, 40 in all
        int x = xres / 2 + int(std::lround(float(radius) * std::sin(a)));
        int y = yres / 2 - int(std::lround(float(radius) * std::cos(a)));
        outlinedsquare(x, y, 4 * unit, alpha | DAMAGE_COLOUR);
    }
}

void drawkillfeed()
{
    int unit = hudunit(), space = hudtextwidth(" ");
    int right = xres - 4 * unit, y = (MINIMAP_SIZE + 6) * unit;
    for (const KillFeedLine& line : client.combat.feed) {
        if (line.expiry <= client.now)
            continue;
        int cause = line.cause >= 0 && line.cause < CAUSE_COUNT ? line.cause : CAUSE_FALL;
        struct Part {
            const char* text;
            uint32_t colour;
        } parts[3] = {{line.victim, teamcolour(line.victimteam)}, {CAUSE_WORDS[cause], CAUSE_TEXT}, {"", 0}};
        int count = 2;
        if (line.killer[0]) {
            parts[2] = parts[0];
            parts[0] = {line.killer, teamcolour(line.killerteam)};
            count = 3;
        }
        int width = space * (count - 1);
        for (int i = 0; i < count; i++)
            width += hudtextwidth(parts[i].text);
        int x = right - width;
        for (int i = 0; i < count; i++) {
            hudtext(x, y, parts[i].colour, parts[i].text);
            x += hudtextwidth(parts[i].text) + space;
        }
        y += 10 * unit;
    }
}

void drawrespawncountdown()
{
    float left = client.combat.deathat + RESPAWN_WAIT - client.now;
    if (client.combat.deathat == 0 || left <= 0)
        return;
    char text[32];
    snprintf(text, sizeof text, "Respawn in %d", int(std::ceil(left)));
    hudtext((xres - hudtextwidth(text)) / 2, yres / 3, 0xFFFFFF, text);
}
