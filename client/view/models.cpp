// The model table: every model of the model list loaded from kv6/, the team
// versions coloured, the held items' pivots moved to the hand, the player
// parts checked, and the four fixed objects (intels and bases) placed.
#include "client/view/models.h"

#include <cstdio>
#include <cstring>

#include "client/session/clientstate.h"
#include "platform/fatal.h"

KV6Model* models[MODEL_SLOT_COUNT];

namespace {

// Every name ends with a comma; slot i is the i-th name.
constexpr const char MODEL_LIST[] =
    "SPADE_3,PICKAXE_3,BLOCK_3,SEMI_3,SMG_3,GRENADE_3,SPADE,PICKAXE,BLOCK,SEMI,SMG,GRENADE,PLAYERHEAD_B,"
    "PLAYERTORSO_B,PLAYERTORSOC_B,PLAYERARMS_B,PLAYERLEG_B,PLAYERLEGC_B,PLAYERDEAD_B,PLAYERHEAD_G,PLAYERTORSO_G,"
    "PLAYERTORSOC_G,PLAYERARMS_G,PLAYERLEG_G,PLAYERLEGC_G,PLAYERDEAD_G,INTEL_B,INTEL_G,CP_B,CP_G,TEAM_B,TEAM_G,"
    "TRACER,";

// Pure black voxels of a team model are where the team colour goes.
constexpr uint32_t BLUE_TEAM_COLOR = 0x38386C;
constexpr uint32_t GREEN_TEAM_COLOR = 0x286C28;

constexpr const char* INVALID_GAME_FILE_TEXT = "invalid game file";
constexpr const char* KV6_LOAD_FAILED_TEXT = "could not load kv6 file";

// Items other players hold are drawn from their grip.
struct PivotShift {
    int slot;
    float x, y, z;
};
constexpr PivotShift HELD_PIVOTS[] = {
    {MODEL_SPADE_3, 6, -12, 2}, {MODEL_PICKAXE_3, 6, -12, 2}, {MODEL_BLOCK_3, 5, -13, 0},
    {MODEL_GRENADE_3, 5, -13, 0}, {MODEL_SEMI_3, 6, -18, 0}, {MODEL_SMG_3, 6, -18, 0},
};

// The player parts must fit the body the simulation moves; the dead body may be any size.
struct PartSize {
    int blue, green;
    int x, y, z;
};
constexpr PartSize PLAYER_PART_SIZES[] = {
    {MODEL_PLAYERHEAD_B, MODEL_PLAYERHEAD_G, 6, 6, 6},
    {MODEL_PLAYERTORSO_B, MODEL_PLAYERTORSO_G, 8, 4, 9},
    {MODEL_PLAYERTORSOC_B, MODEL_PLAYERTORSOC_G, 8, 8, 7},
    {MODEL_PLAYERARMS_B, MODEL_PLAYERARMS_G, 12, 10, 6},
    {MODEL_PLAYERLEG_B, MODEL_PLAYERLEG_G, 3, 5, 12},
    {MODEL_PLAYERLEGC_B, MODEL_PLAYERLEGC_G, 3, 7, 8},
};

constexpr float INTEL_SCALE = 0.2f;
constexpr float BASE_SCALE = 0.3f;

void teamcolor(KV6Model* model, uint32_t color)
{
    for (int i = 0; i < model->voxelcount; i++) {
        uint32_t& c = model->voxels[i].color;
        if ((c & 0xFFFFFF) == 0)
            c = (c & 0xFF000000) | color;
    }
}

// Loads the model of one list name; the suffix picks the team colour.
KV6Model* loadslot(const char* name, int length)
{
    char base[32];
    snprintf(base, sizeof base, "%.*s", length, name);
    char suffix = 0;
    if (memchr(base, '_', size_t(length)) && length >= 2) {
        suffix = base[length - 1];
        base[length - 2] = 0;
    }
    char path[64];
    snprintf(path, sizeof path, "kv6/%s.kv6", base);
    char problem[128];
    KV6Model* model = loadkv6(path, problem, sizeof problem);
    if (!model) {
        fprintf(stderr, "%s: %s\n", path, problem);
        fatalerror(KV6_LOAD_FAILED_TEXT);
    }
    if (suffix == 'B')
        teamcolor(model, BLUE_TEAM_COLOR);
    else if (suffix == 'G')
        teamcolor(model, GREEN_TEAM_COLOR);
    return model;
}

bool sizeis(const KV6Model* m, const PartSize& s)
{
    return m->xsize == s.x && m->ysize == s.y && m->zsize == s.z;
}

void placefixed(int index, int slot, float scale)
{
    WorldObject& o = client.objects[index];
    o = {};
    o.place.model = models[slot];
    o.place.xaxis = {scale, 0, 0};
    o.place.yaxis = {0, scale, 0};
    o.place.zaxis = {0, 0, scale};
    o.kind = KIND_FIXED;
}

} // namespace

int loadmodels()
{
    client.objectcount = 0;
    const char* name = MODEL_LIST;
    for (int slot = 0; slot < MODEL_SLOT_COUNT; slot++) {
        const char* comma = strchr(name, ',');
        models[slot] = loadslot(name, int(comma - name));
        name = comma + 1;
    }
    for (const PivotShift& s : HELD_PIVOTS) {
        models[s.slot]->xpivot += s.x;
        models[s.slot]->ypivot += s.y;
        models[s.slot]->zpivot += s.z;
    }
    for (const PartSize& s : PLAYER_PART_SIZES)
        if (!sizeis(models[s.blue], s) || !sizeis(models[s.green], s))
            fatalerror(INVALID_GAME_FILE_TEXT);
    placefixedobjects();
    return 0;
}

void placefixedobjects()
{
    placefixed(OBJECT_BLUE_INTEL, MODEL_INTEL_B, INTEL_SCALE);
    placefixed(OBJECT_GREEN_INTEL, MODEL_INTEL_G, INTEL_SCALE);
    placefixed(OBJECT_BLUE_BASE, MODEL_CP_B, BASE_SCALE);
    placefixed(OBJECT_GREEN_BASE, MODEL_CP_G, BASE_SCALE);
    client.objectcount = FIXED_OBJECTS;
}

void freemodels()
{
    for (KV6Model*& m : models) {
        if (m)
            freekv6(m);
        m = nullptr;
    }
}
