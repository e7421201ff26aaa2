#include "tools/bake/images.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float PI = 3.14159265f;

struct Point {
    float x, y;
};
using Polyline = std::vector<Point>;

// Coverage of a soft edge: 1 inside, 0 outside, a one-pixel ramp at distance 0.
float coverage(float insideby)
{
    return std::clamp(insideby + 0.5f, 0.0f, 1.0f);
}

float segmentdistance(Point p, Point a, Point b)
{
    float dx = b.x - a.x, dy = b.y - a.y;
    float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f) : 0;
    float ex = p.x - a.x - t * dx, ey = p.y - a.y - t * dy;
    return std::sqrt(ex * ex + ey * ey);
}

float strokedistance(Point p, const std::vector<Polyline>& strokes)
{
    float best = 1e9f;
    for (const Polyline& line : strokes)
        for (size_t i = 0; i + 1 < line.size(); i++)
            best = std::min(best, segmentdistance(p, line[i], line[i + 1]));
    return best;
}

// Points of an ellipse arc around (cx, cy), angles in degrees, 0 = +x, 90 = down.
Polyline arc(float cx, float cy, float rx, float ry, float from, float to)
{
    Polyline line;
    int steps = std::max(4, int(std::fabs(to - from) / 10));
    for (int i = 0; i <= steps; i++) {
        float a = (from + (to - from) * float(i) / float(steps)) * PI / 180;
        line.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return line;
}

Polyline join(Polyline a, const Polyline& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Digit strokes in a unit box (x right, y down).
std::vector<Polyline> digitstrokes(int glyph)
{
    switch (glyph) {
    case 0: return {arc(0.5f, 0.5f, 0.5f, 0.5f, 0, 360)};
    case 1: return {{{0.22f, 0.2f}, {0.55f, 0}, {0.55f, 1}}, {{0.2f, 1}, {0.9f, 1}}};
    case 2: return {join(arc(0.5f, 0.28f, 0.48f, 0.28f, 190, 370), {{0.95f, 0.38f}, {0, 1}, {1, 1}})};
    case 3: return {arc(0.5f, 0.25f, 0.45f, 0.25f, 200, 450), arc(0.5f, 0.73f, 0.5f, 0.27f, 270, 520)};
    case 4: return {{{0.72f, 1}, {0.72f, 0}, {0, 0.7f}, {1, 0.7f}}};
    case 5: return {join({{0.95f, 0}, {0.08f, 0}, {0.02f, 0.45f}}, arc(0.48f, 0.68f, 0.5f, 0.32f, 225, 500))};
    case 6: return {arc(0.5f, 0.7f, 0.48f, 0.3f, 0, 360), join({{0.85f, 0.02f}}, arc(0.95f, 0.7f, 0.93f, 0.68f, 255, 180))};
    case 7: return {{{0, 0}, {1, 0}, {0.35f, 1}}};
    case 8: return {arc(0.5f, 0.24f, 0.4f, 0.24f, 0, 360), arc(0.5f, 0.73f, 0.5f, 0.27f, 0, 360)};
    case 9: {
        std::vector<Polyline> strokes = digitstrokes(6);
        for (Polyline& line : strokes)
            for (Point& p : line)
                p = {1 - p.x, 1 - p.y};
        return strokes;
    }
    default: return {{{0.12f, 0.55f}, {0.88f, 0.55f}}};
    }
}

// White strokes with a dark rim, composited over transparency.
uint32_t outlined(float white, float rim)
{
    float alpha = white + rim * (1 - white);
    if (alpha <= 0)
        return 0;
    uint32_t level = uint32_t(std::lround(255 * white / alpha));
    return uint32_t(std::lround(255 * alpha)) << 24 | level * 0x010101u;
}

void drawdigits(std::vector<uint32_t>& pixels, int width, int)
{
    const float left = 5, top = 5, boxwidth = 14, boxheight = 22, halfstroke = 1.9f, rim = 1.6f;
    for (int glyph = 0; glyph < DIGIT_GLYPHS; glyph++) {
        std::vector<Polyline> strokes = digitstrokes(glyph);
        for (Polyline& line : strokes)
            for (Point& p : line)
                p = {left + p.x * boxwidth, top + p.y * boxheight};
        for (int y = 0; y < DIGIT_HEIGHT; y++)
            for (int x = 0; x < DIGIT_WIDTH; x++) {
                float d = strokedistance({float(x) + 0.5f, float(y) + 0.5f}, strokes);
                pixels[size_t(glyph * DIGIT_HEIGHT + y) * size_t(width) + size_t(x)] =
                    outlined(coverage(halfstroke - d), 0.8f * coverage(halfstroke + rim - d));
            }
    }
}

// Blends colour c (0xRRGGBB) with opacity a over pixel p.
uint32_t over(uint32_t p, uint32_t c, float a)
{
    float pa = float(p >> 24) / 255;
    float outa = a + pa * (1 - a);
    if (outa <= 0)
        return 0;
    uint32_t out = uint32_t(std::lround(outa * 255)) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        float pc = float((p >> shift) & 255), cc = float((c >> shift) & 255);
        out |= uint32_t(std::lround((cc * a + pc * pa * (1 - a)) / outa)) << shift;
    }
    return out;
}

// The gun sights share a frame: an opaque housing with a hole in the middle.
// insidehole(x, y) answers how far inside the hole the pixel centre lies.
template <typename Hole>
void drawhousing(std::vector<uint32_t>& pixels, int width, int height, uint32_t colour, Hole insidehole)
{
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            float inside = insidehole(float(x) + 0.5f, float(y) + 0.5f);
            // Lighter at the rim of the hole, like the lit edge of a tube.
            float shade = std::clamp(1.0f + inside / 60, 0.45f, 1.0f);
            uint32_t c = 0;
            for (int shift = 0; shift <= 16; shift += 8)
                c |= uint32_t(float((colour >> shift) & 255) * shade) << shift;
            pixels[size_t(y) * size_t(width) + size_t(x)] = over(0, c, 1 - coverage(inside));
        }
}

// Draws a thick segment in colour with opacity.
void drawline(std::vector<uint32_t>& pixels, int width, int height, Point a, Point b, float halfwidth, uint32_t colour,
              float opacity)
{
    int x0 = std::max(0, int(std::min(a.x, b.x) - halfwidth - 2)), x1 = std::min(width, int(std::max(a.x, b.x) + halfwidth + 2));
    int y0 = std::max(0, int(std::min(a.y, b.y) - halfwidth - 2)), y1 = std::min(height, int(std::max(a.y, b.y) + halfwidth + 2));
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            float cover = coverage(halfwidth - segmentdistance({float(x) + 0.5f, float(y) + 0.5f}, a, b));
            if (cover > 0) {
                uint32_t& p = pixels[size_t(y) * size_t(width) + size_t(x)];
                p = over(p, colour, cover * opacity);
            }
        }
}

void drawring(std::vector<uint32_t>& pixels, int width, int height, Point c, float radius, float halfwidth,
              uint32_t colour, float opacity)
{
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            float d = std::hypot(float(x) + 0.5f - c.x, float(y) + 0.5f - c.y);
            float cover = coverage(halfwidth - std::fabs(d - radius));
            if (cover > 0) {
                uint32_t& p = pixels[size_t(y) * size_t(width) + size_t(x)];
                p = over(p, colour, cover * opacity);
            }
        }
}

// The rifle's scope: a round field with a duplex cross, thick posts from the
// rim and fine wires meeting at a small centre dot.
void drawsemisight(std::vector<uint32_t>& pixels, int width, int height)
{
    Point c = {width / 2.0f, height / 2.0f};
    const float radius = 270;
    drawhousing(pixels, width, height, 0x18181C,
                [&](float x, float y) { return radius - std::hypot(x - c.x, y - c.y); });
    const uint32_t ink = 0x080808;
    drawline(pixels, width, height, {c.x - radius, c.y}, {c.x + radius, c.y}, 0.7f, ink, 1);
    drawline(pixels, width, height, {c.x, c.y - radius}, {c.x, c.y + radius}, 0.7f, ink, 1);
    const float post = 90;
    drawline(pixels, width, height, {c.x - radius, c.y}, {c.x - post, c.y}, 3.5f, ink, 1);
    drawline(pixels, width, height, {c.x + post, c.y}, {c.x + radius, c.y}, 3.5f, ink, 1);
    drawline(pixels, width, height, {c.x, c.y + post}, {c.x, c.y + radius}, 3.5f, ink, 1);
    drawline(pixels, width, height, {c.x, c.y - radius}, {c.x, c.y - post}, 3.5f, ink, 1);
    for (int k = 1; k <= 3; k++) // range marks on the lower wire
        drawline(pixels, width, height, {c.x - 6, c.y + 22.0f * k}, {c.x + 6, c.y + 22.0f * k}, 0.7f, ink, 1);
    drawring(pixels, width, height, c, 1.5f, 1.5f, 0xD02020, 1);
}

// The submachine gun's reflex sight: a wide rounded window in a heavy frame,
// a red ring with a dot floating in it.
void drawsmgsight(std::vector<uint32_t>& pixels, int width, int height)
{
    Point c = {width / 2.0f, height / 2.0f};
    const float halfw = 300, halfh = 215, corner = 70;
    drawhousing(pixels, width, height, 0x2A2C30, [&](float x, float y) {
        float qx = std::fabs(x - c.x) - (halfw - corner), qy = std::fabs(y - c.y) - (halfh - corner);
        float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f);
        return corner - outside;
    });
    drawring(pixels, width, height, c, 26, 1.4f, 0xFF3020, 0.9f);
    drawring(pixels, width, height, c, 1.5f, 1.8f, 0xFF3020, 0.95f);
    for (int k = 0; k < 4; k++) { // short ticks outside the ring
        float dx = k == 0 ? 1.0f : k == 1 ? -1.0f : 0.0f, dy = k == 2 ? 1.0f : k == 3 ? -1.0f : 0.0f;
        drawline(pixels, width, height, {c.x + dx * 34, c.y + dy * 34}, {c.x + dx * 44, c.y + dy * 44}, 1.2f, 0xFF3020, 0.9f);
    }
}

// The crosshair: four white ticks around an open centre, rimmed in black.
void drawtarget(std::vector<uint32_t>& pixels, int width, int height)
{
    Point c = {width / 2.0f, height / 2.0f};
    const Point ticks[4][2] = {{{c.x, 1.5f}, {c.x, c.y - 3}},
                               {{c.x, c.y + 3}, {c.x, height - 1.5f}},
                               {{1.5f, c.y}, {c.x - 3, c.y}},
                               {{c.x + 3, c.y}, {width - 1.5f, c.y}}};
    for (const auto& t : ticks)
        drawline(pixels, width, height, t[0], t[1], 2.0f, 0x000000, 0.7f);
    for (const auto& t : ticks)
        drawline(pixels, width, height, t[0], t[1], 1.0f, 0xFFFFFF, 1);
}

// The map marker: a round dot; the client recolours copies of it.
void drawicon(std::vector<uint32_t>& pixels, int width, int height)
{
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            float d = std::hypot(float(x) + 0.5f - width / 2.0f, float(y) + 0.5f - height / 2.0f);
            pixels[size_t(y) * size_t(width) + size_t(x)] = over(0, 0xFFE040, coverage(3.2f - d));
        }
}

// One face of the program icon's block: origin + u * e1 + v * e2 for u and v
// in 0..1, in a colour, cut into three by three voxels by darker seams.
struct IconFace {
    Point origin, e1, e2;
    uint32_t colour;
};

// The colour of the face at p with 1 for inside, or 0 outside.
float iconface(const IconFace& f, Point p, uint32_t* colour)
{
    float det = f.e1.x * f.e2.y - f.e1.y * f.e2.x;
    float dx = p.x - f.origin.x, dy = p.y - f.origin.y;
    float u = (dx * f.e2.y - dy * f.e2.x) / det, v = (f.e1.x * dy - f.e1.y * dx) / det;
    if (u < 0 || u > 1 || v < 0 || v > 1)
        return 0;
    float su = u * 3 - std::floor(u * 3), sv = v * 3 - std::floor(v * 3);
    bool seam = std::min({su, 1 - su, sv, 1 - sv}) < 0.07f;
    *colour = seam ? (f.colour >> 1) & 0x7F7F7F : f.colour;
    return 1;
}

// The program's icon for the desktop menu: a block of earth with a grassy
// top seen from above a corner, cut into voxels, as the world is built.
void drawappicon(std::vector<uint32_t>& pixels, int width, int height)
{
    float w = float(width), h = float(height);
    Point top = {w / 2, h * 0.06f}, upleft = {w * 0.12f, h * 0.28f}, upright = {w * 0.88f, h * 0.28f};
    Point centre = {w / 2, h * 0.5f}, down = {0, h * 0.44f};
    const IconFace faces[3] = {
        {top, {upright.x - top.x, upright.y - top.y}, {upleft.x - top.x, upleft.y - top.y}, 0x58B040},
        {upleft, {centre.x - upleft.x, centre.y - upleft.y}, down, 0x9A6A3A},
        {centre, {upright.x - centre.x, upright.y - centre.y}, down, 0x6E4A28},
    };
    constexpr int SAMPLES = 4; // per axis, for smooth edges
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            float r = 0, g = 0, b = 0, cover = 0;
            for (int sy = 0; sy < SAMPLES; sy++)
                for (int sx = 0; sx < SAMPLES; sx++) {
                    Point p = {float(x) + (float(sx) + 0.5f) / SAMPLES, float(y) + (float(sy) + 0.5f) / SAMPLES};
                    for (const IconFace& f : faces) {
                        uint32_t c;
                        if (iconface(f, p, &c)) {
                            r += float((c >> 16) & 255), g += float((c >> 8) & 255), b += float(c & 255);
                            cover += 1;
                            break;
                        }
                    }
                }
            if (cover == 0)
                continue;
            uint32_t c = uint32_t(std::lround(r / cover)) << 16 | uint32_t(std::lround(g / cover)) << 8 |
                         uint32_t(std::lround(b / cover));
            pixels[size_t(y) * size_t(width) + size_t(x)] = over(0, c, cover / (SAMPLES * SAMPLES));
        }
}

} // namespace

const BakedImage BAKED_IMAGES[] = {
    {"knumb", DIGIT_WIDTH, DIGIT_HEIGHT * DIGIT_GLYPHS, drawdigits},
    {"semi", 800, 600, drawsemisight},
    {"smg", 800, 600, drawsmgsight},
    {"target", 16, 16, drawtarget},
    {"icon", 7, 7, drawicon},
    {"brickfray", 64, 64, drawappicon},
};
const int BAKED_IMAGE_COUNT = int(sizeof(BAKED_IMAGES) / sizeof(BAKED_IMAGES[0]));
