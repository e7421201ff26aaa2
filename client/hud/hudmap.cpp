// The map image and its two views: the full map and the mini-map.
#include "client/hud/hudmap.h"

#include <cmath>

#include "client/hud/hudparts.h"
#include "platform/clock.h"
#include "render/draw2d.h"
#include "render/render.h"
#include "simulation/player.h"
#include "world/voxelmap.h"

namespace {

constexpr uint32_t TEAM_MARK[2] = {0xFF0000FFu, 0xFF00FF00u};
constexpr uint32_t GRID_COLOUR = 0xFFCCCCCCu;
constexpr int GRID_STEP = 64;
constexpr float ARROW_HEIGHT_GAP = 10.0f; // height difference that earns an arrow

uint32_t* mappixel(int x, int y)
{
    return &hudpictures.map[y * MAP_IMAGE_SIZE + x];
}

void markpixel(int x, int y, uint32_t colour)
{
    if (unsigned(x) < unsigned(MAP_IMAGE_SIZE) && unsigned(y) < unsigned(MAP_IMAGE_SIZE))
        *mappixel(x, y) = colour;
}

// Colour word of the column's top voxel; a column without a top colour
// (a damaged map) shows black.
uint32_t topcolour(int x, int y)
{
    SlabHeader* s = mapcolumn(x, y);
    return s->topend >= s->topstart ? *slabtopcolor(s, s->topstart) : 0;
}

// The team whose base the viewed player does not see on the map, or -1 (a
// free camera sees both).
int hiddenbaseteam()
{
    int slot = chooseview().slot;
    if (slot < 0 || (players[slot].team != 0 && players[slot].team != 1))
        return -1;
    return 1 - players[slot].team;
}

// Fixed objects the map shows: the intels unless carried, and the bases but
// the enemy's.
int objectshown(int index)
{
    if (client.objects[index].kind < KIND_CHUNK)
        return 0;
    int hidden = hiddenbaseteam();
    return hidden < 0 || index != OBJECT_BLUE_BASE + hidden;
}

void markobject(int index)
{
    const Vec3& p = client.objects[index].place.pos;
    int x = int(p.x), y = int(p.y);
    uint32_t colour = TEAM_MARK[index == OBJECT_GREEN_INTEL || index == OBJECT_GREEN_BASE];
    if (index == OBJECT_BLUE_INTEL || index == OBJECT_GREEN_INTEL) {
        for (int d = -3; d <= 3; d++) {
            markpixel(x + d, y - 3, colour);
            markpixel(x + d, y + 3, colour);
            markpixel(x - 3, y + d, colour);
            markpixel(x + 3, y + d, colour);
        }
    } else {
        for (int d = -3; d <= 3; d++) {
            markpixel(x + d, y, colour);
            markpixel(x, y + d, colour);
        }
    }
}

// Draws a marker icon centred on a screen point.
void drawmarker(int marker, int x, int y)
{
    const Image& icon = hudimages.marker[marker];
    drawimageat(icon, x - icon.width / 2, y - icon.height / 2, 0xFFFFFFFFu);
}

// The view line: from a screen point along the look direction, 8 pixels per
// unit of forward, each offset truncated.
void drawviewline(int x, int y, const float forward[3])
{
    drawscreenline(x, y, x + int(8.0f * forward[0]), y + int(8.0f * forward[1]));
}

void drawmaparrows(int left, int top, float eyez)
{
    for (int i = 0; i < FIXED_OBJECTS; i++) {
        if (!objectshown(i))
            continue;
        const Vec3& p = client.objects[i].place.pos;
        int x = left + int(p.x), y = top + int(p.y);
        float below = p.z - eyez;
        if (below > ARROW_HEIGHT_GAP)
            drawimageat(arrowimage(ARROW_LOWER), x - ARROW_WIDTH / 2, y + 4, 0xFFFFFFFFu);
        else if (-below > ARROW_HEIGHT_GAP)
            drawimageat(arrowimage(ARROW_HIGHER), x - ARROW_WIDTH / 2, y - 7, 0xFFFFFFFFu);
    }
}

// A player's view shows its team, and the enemies while revealed; the free
// camera shows everyone with the teammate marker.
void drawmapplayers(int left, int top, int slot)
{
    int reveal = slot < 0 || wallseconds() < client.revealuntil;
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const PlayerState& p = players[i];
        if (i == slot || !p.connected || !p.alive)
            continue;
        int marker = slot < 0 || p.team == players[slot].team ? MARKER_TEAMMATE : MARKER_ENEMY;
        if (marker == MARKER_ENEMY && !reveal)
            continue;
        drawmarker(marker, left + int(p.eye[0]), top + int(p.eye[1]));
    }
}

void drawgridlabels(int cx, int cy)
{
    char label[2] = {0, 0};
    for (int k = 0; k < 8; k++) {
        label[0] = char('A' + k);
        drawtext(cx - 227 + 64 * k, cy - 263, 0xFFFFFF, label);
        label[0] = char('1' + k);
        drawtext(cx - 263, cy - 227 + 64 * k, 0xFFFFFF, label);
    }
}

} // namespace

void buildmapimage()
{
    for (int y = 0; y < MAP_IMAGE_SIZE; y++)
        for (int x = 0; x < MAP_IMAGE_SIZE; x++)
            *mappixel(x, y) = topcolour(x, y);
    for (int i = 0; i < FIXED_OBJECTS; i++)
        if (objectshown(i))
            markobject(i);
    for (int y = 0; y < MAP_IMAGE_SIZE; y++)
        for (int x = 0; x < MAP_IMAGE_SIZE; x++)
            if (x % GRID_STEP == 0 || y % GRID_STEP == 0)
                *mappixel(x, y) = GRID_COLOUR;
}

void drawfullmap(const View& view)
{
    // A player's own eye and look; the free camera's place.
    const Camera& c = view.camera;
    const float* eye = view.slot >= 0 ? players[view.slot].eye : &c.pos.x;
    const float* forward = view.slot >= 0 ? players[view.slot].forward : &c.forward.x;
    int left = xres / 2 - MAP_IMAGE_SIZE / 2, top = yres / 2 - MAP_IMAGE_SIZE / 2;
    drawimageat({hudpictures.map, MAP_IMAGE_SIZE, MAP_IMAGE_SIZE}, left, top, 0);
    drawmaparrows(left, top, eye[2]);
    drawmapplayers(left, top, view.slot);
    drawgridlabels(xres / 2, yres / 2);
    int x = left + int(eye[0]), y = top + int(eye[1]);
    drawviewline(x, y, forward);
    drawmarker(MARKER_OWN, x, y);
}

void drawminimap(int slot)
{
    const PlayerState& self = players[slot];
    int ex = int(self.eye[0]), ey = int(self.eye[1]);
    int mapx = (ex - MINIMAP_SIZE / 2) & (MAP_IMAGE_SIZE - 1);
    int mapy = (ey - MINIMAP_SIZE / 2) & (MAP_IMAGE_SIZE - 1);
    int left = xres - MINIMAP_SIZE;
    // The window wraps at the map edges: up to four pieces of the image.
    for (int done_y = 0; done_y < MINIMAP_SIZE;) {
        int sy = (mapy + done_y) & (MAP_IMAGE_SIZE - 1);
        int rows = MAP_IMAGE_SIZE - sy < MINIMAP_SIZE - done_y ? MAP_IMAGE_SIZE - sy : MINIMAP_SIZE - done_y;
        for (int done_x = 0; done_x < MINIMAP_SIZE;) {
            int sx = (mapx + done_x) & (MAP_IMAGE_SIZE - 1);
            int columns = MAP_IMAGE_SIZE - sx < MINIMAP_SIZE - done_x ? MAP_IMAGE_SIZE - sx : MINIMAP_SIZE - done_x;
            drawimage(int32_t(left + done_x) << 16, rows, mappixel(sx, sy), MAP_IMAGE_SIZE * 4, columns, 0, 0,
                      int32_t(done_y) << 16, 65536, 65536, 0);
            done_x += columns;
        }
        done_y += rows;
    }
    int cx = xres - MINIMAP_SIZE / 2, cy = MINIMAP_SIZE / 2;
    drawviewline(cx, cy, self.forward);
    drawmarker(MARKER_OWN, cx, cy);
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const PlayerState& p = players[i];
        if (i == slot || !p.connected || !p.alive || !p.inrange || p.team != self.team)
            continue;
        int dx = int(p.eye[0]) - ex, dy = int(p.eye[1]) - ey;
        if (std::abs(dx) <= MINIMAP_SIZE / 2 && std::abs(dy) <= MINIMAP_SIZE / 2)
            drawmarker(MARKER_TEAMMATE, cx + dx, cy + dy);
    }
}
