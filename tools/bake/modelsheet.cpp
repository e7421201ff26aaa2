// modelsheet: draws every baked model from three angles with our model
// drawer, team colours applied and each named, plus a whole player of each
// team, standing and crouched, assembled as the client places the parts,
// into one PNG.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/draw2d.h"
#include "render/kv6.h"
#include "render/pngwrite.h"
#include "render/render.h"
#include "tools/bake/modelnames.h"
#include "tools/bake/modelsheet.h"

namespace {

constexpr int CELL_WIDTH = SHEET_CELL_WIDTH, CELL_HEIGHT = SHEET_CELL_HEIGHT, LABEL_HEIGHT = SHEET_LABEL_HEIGHT;
constexpr int VIEWS = SHEET_VIEWS, ENTRIES_PER_ROW = SHEET_ENTRIES_PER_ROW;
constexpr uint32_t BACKGROUND = SHEET_BACKGROUND, LABEL = 0x10141C;
constexpr uint32_t TEAM_COLOURS[2] = {0x38386C, 0x286C28};

struct Entry {
    std::string label;
    std::vector<ModelInstance> parts;
    Vec3 centre;
    float radius;
    int teamview; // views from this one on show the Green copy, when the entry has one
    std::vector<ModelInstance> greenparts;
};

Vec3 add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 scale(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 normalised(Vec3 a)
{
    float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return scale(a, 1 / l);
}

std::vector<KV6Model*> loaded; // freed at the end

// Loads kv6/NAME.kv6 of the game folder; team 0 or 1 recolours the black
// team places as the client does, -1 leaves them.
KV6Model* load(const std::string& game, const char* name, int team)
{
    char problem[256];
    KV6Model* m = loadkv6((game + "/kv6/" + name + ".kv6").c_str(), problem, sizeof problem);
    if (!m) {
        fprintf(stderr, "modelsheet: %s\n", problem);
        return nullptr;
    }
    loaded.push_back(m);
    if (team >= 0)
        for (int i = 0; i < m->voxelcount; i++)
            if ((m->voxels[i].color & 0xFFFFFF) == 0)
                m->voxels[i].color |= TEAM_COLOURS[team];
    return m;
}

bool hasteamplaces(const KV6Model* m)
{
    for (int i = 0; i < m->voxelcount; i++)
        if ((m->voxels[i].color & 0xFFFFFF) == 0)
            return true;
    return false;
}

// One model at unit scale with the middle of its box at the origin.
ModelInstance centred(KV6Model* m)
{
    ModelInstance in{};
    in.pos = {m->xpivot - float(m->xsize) / 2, m->ypivot - float(m->ysize) / 2, m->zpivot - float(m->zsize) / 2};
    in.xaxis = {1, 0, 0};
    in.yaxis = {0, 1, 0};
    in.zaxis = {0, 0, 1};
    in.model = m;
    return in;
}

// A player facing +y with the rifle, standing or crouched, its parts placed
// the way the client places them around the eye at the origin.
bool assembleplayer(const std::string& game, int team, bool crouched, std::vector<ModelInstance>& parts)
{
    const Vec3 side = {0.1f, 0, 0}, forward = {0, 0.1f, 0}, down = {0, 0, 0.1f};
    const char* torso = crouched ? "PLAYERTORSOC" : "PLAYERTORSO";
    const char* leg = crouched ? "PLAYERLEGC" : "PLAYERLEG";
    const float arms = crouched ? 0.4f : 0.5f, hips = crouched ? 0.7f : 1.1f, legsback = crouched ? -0.3f : 0;
    struct Part {
        const char* name;
        Vec3 pos;
    } const layout[] = {{"PLAYERHEAD", {0, 0, 0.3f}}, {torso, {0, 0, 0.3f}}, {"PLAYERARMS", {0, 0, arms}},
                        {leg, {0.25f, legsback, hips}}, {leg, {-0.25f, legsback, hips}}};
    for (const Part& p : layout) {
        KV6Model* m = load(game, p.name, team);
        if (!m)
            return false;
        parts.push_back({p.pos, side, forward, down, m});
    }
    // The rifle as other players hold it: pivot moved to the hands, 0.65 of the arms' scale.
    KV6Model* gun = load(game, "SEMI", -1);
    if (!gun)
        return false;
    gun->xpivot += 6;
    gun->ypivot -= 18;
    parts.push_back({{0, 0, arms}, scale(side, 0.65f), scale(forward, 0.65f), scale(down, 0.65f), gun});
    return true;
}

void drawcell(const Entry& e, int view, std::vector<uint32_t>& sheet, int sheetwidth, int left, int top)
{
    // Three-quarter front from the right and above, the right side, three-quarter back from the left.
    const Vec3 directions[VIEWS] = {{-0.55f, 1, -0.55f}, {-1, 0.05f, -0.2f}, {0.7f, -0.8f, -0.6f}};
    std::vector<uint32_t> frame(size_t(CELL_WIDTH) * CELL_HEIGHT, BACKGROUND);
    xres = CELL_WIDTH;
    yres = CELL_HEIGHT;
    voxsetframebuffer(CELL_WIDTH * 4, frame.data());
    for (size_t i = 0; i < frame.size(); i++)
        *pixeldepth(reinterpret_cast<uint8_t*>(&frame[i])) = 1e30f;
    Vec3 away = normalised(directions[view]);
    int focal = CELL_WIDTH * 2; // a narrow view, so near parts do not swell
    float distance = e.radius * float(focal) / (0.44f * float(CELL_HEIGHT));
    Vec3 pos = add(e.centre, scale(away, distance));
    Vec3 forwardaxis = scale(away, -1);
    Vec3 right = normalised(cross({0, 0, 1}, forwardaxis));
    Vec3 downaxis = cross(forwardaxis, right);
    setview(pos, right, downaxis, forwardaxis, CELL_WIDTH / 2, CELL_HEIGHT / 2, focal);
    tint = 0x7F7F7F;
    const std::vector<ModelInstance>& parts = view >= e.teamview && !e.greenparts.empty() ? e.greenparts : e.parts;
    for (const ModelInstance& part : parts)
        drawmodel(part, 0, nullptr);
    for (int y = 0; y < CELL_HEIGHT; y++)
        memcpy(&sheet[size_t(top + y) * size_t(sheetwidth) + size_t(left)], &frame[size_t(y) * CELL_WIDTH], CELL_WIDTH * 4);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fputs("usage: modelsheet GAMEFOLDER OUT.png\n", stderr);
        return 2;
    }
    renderinit();
    setfacedarkening();
    std::string game = argv[1];
    std::vector<Entry> entries;
    for (const char* name : MODEL_NAMES) {
        KV6Model* plain = load(game, name, -1);
        if (!plain)
            return 1;
        Entry e;
        e.label = name;
        float r = 0.5f * std::sqrt(float(plain->xsize * plain->xsize + plain->ysize * plain->ysize + plain->zsize * plain->zsize));
        e.centre = {0, 0, 0};
        e.radius = r;
        e.teamview = VIEWS;
        if (hasteamplaces(plain)) {
            KV6Model* blue = load(game, name, 0);
            KV6Model* green = load(game, name, 1);
            if (!blue || !green)
                return 1;
            e.parts.push_back(centred(blue));
            e.greenparts.push_back(centred(green));
            e.teamview = 2;
            e.label += " B/G";
        } else {
            e.parts.push_back(centred(plain));
        }
        entries.push_back(e);
    }
    for (bool crouched : {false, true})
        for (int team = 0; team < 2; team++) {
            Entry e;
            e.label = std::string("PLAYER, ") + (team ? "GREEN" : "BLUE") + (crouched ? ", CROUCHED" : "");
            if (!assembleplayer(game, team, crouched, e.parts))
                return 1;
            e.centre = {0, 0.25f, crouched ? 0.5f : 0.9f};
            e.radius = 1.55f;
            e.teamview = VIEWS;
            entries.push_back(e);
        }
    if (entries.size() != size_t(SHEET_ENTRIES)) {
        fprintf(stderr, "modelsheet: %zu entries, the layout has %d\n", entries.size(), SHEET_ENTRIES);
        return 1;
    }
    const int entrywidth = CELL_WIDTH * VIEWS, entryheight = CELL_HEIGHT + LABEL_HEIGHT;
    const int rows = int(entries.size() + ENTRIES_PER_ROW - 1) / ENTRIES_PER_ROW;
    const int width = entrywidth * ENTRIES_PER_ROW, height = entryheight * rows;
    std::vector<uint32_t> sheet(size_t(width) * size_t(height), BACKGROUND);
    for (size_t i = 0; i < entries.size(); i++) {
        int left = int(i % ENTRIES_PER_ROW) * entrywidth, top = int(i / ENTRIES_PER_ROW) * entryheight;
        for (int v = 0; v < VIEWS; v++)
            drawcell(entries[i], v, sheet, width, left + v * CELL_WIDTH, top);
    }
    // Names under each entry, drawn on the whole sheet.
    xres = width;
    yres = height;
    voxsetframebuffer(width * 4, sheet.data());
    for (size_t i = 0; i < entries.size(); i++) {
        int left = int(i % ENTRIES_PER_ROW) * entrywidth, top = int(i / ENTRIES_PER_ROW) * entryheight;
        const std::string& label = entries[i].label;
        drawtext(left + (entrywidth - GLYPH_WIDTH * int(label.size())) / 2, top + CELL_HEIGHT + 2, LABEL, label.c_str());
    }
    for (KV6Model* m : loaded)
        freekv6(m);
    if (!writepng(argv[2], sheet.data(), width * 4, width, height)) {
        fprintf(stderr, "modelsheet: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
