// The baked models read back as the client reads them, checked against a
// dense copy of their sources: surface voxels only, in file order, with
// their exposed faces and outward normals; player parts that the client's
// size check accepts and that fit together as the client places them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "render/kv6.h"
#include "render/render.h"
#include "tests/assets/assetfiles.h"
#include "tools/bake/modelsource.h"

namespace {

const char* const MODELS[] = {"SPADE",       "PICKAXE",     "BLOCK",        "SEMI",       "SMG",       "GRENADE",
                              "PLAYERHEAD",  "PLAYERTORSO", "PLAYERTORSOC", "PLAYERARMS", "PLAYERLEG", "PLAYERLEGC",
                              "PLAYERDEAD",  "INTEL",       "CP",           "TEAM",       "TRACER"};

std::string readtext(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// A baked model read back through the game's model loader, and its source.
// Neighbour offsets of the six faces in bit order: -x, +x, -y, +y, -z, +z.
constexpr int FACE_OFFSETS[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

struct Baked {
    KV6Model* model = nullptr;
    VoxelGrid source;

    Baked() = default;
    Baked(const Baked&) = delete;
    ~Baked() { freekv6(model); }
};

void load(const char* name, Baked& b)
{
    char problem[256] = "";
    b.model = loadkv6(gamefile(std::string("kv6/") + name + ".kv6").c_str(), problem, sizeof problem);
    EXPECT_TRUE(b.model) << name << ": " << problem;
    std::string sourceproblem;
    EXPECT_EQ(parsemodelsource(readtext(std::string(MODEL_SOURCE_DIR) + "/" + name + ".txt"), b.source, sourceproblem), 1)
        << name << ": " << sourceproblem;
}

class Models : public ::testing::Test {
protected:
    static void SetUpTestSuite() { renderinit(); }
};

TEST_F(Models, StoreTheSurfaceOfTheirSourceInFileOrderWithExposedFaces)
{
    for (const char* name : MODELS) {
        SCOPED_TRACE(name);
        Baked b;
        load(name, b);
        ASSERT_TRUE(b.model);
        const KV6Model& m = *b.model;
        const VoxelGrid& g = b.source;
        ASSERT_EQ(m.xsize, g.xsize);
        ASSERT_EQ(m.ysize, g.ysize);
        ASSERT_EQ(m.zsize, g.zsize);
        EXPECT_EQ(m.xpivot, g.xpivot);
        EXPECT_EQ(m.ypivot, g.ypivot);
        EXPECT_EQ(m.zpivot, g.zpivot);
        // Walk the dense copy in file order (x, then y, then z from the top);
        // every solid voxel with an empty neighbour must be the next record.
        size_t next = 0;
        for (int x = 0; x < g.xsize; x++) {
            size_t slicestart = next;
            for (int y = 0; y < g.ysize; y++) {
                size_t columnstart = next;
                for (int z = 0; z < g.zsize; z++) {
                    if (!g.solid(x, y, z))
                        continue;
                    int faces = 0;
                    for (int f = 0; f < 6; f++)
                        if (!g.solid(x + FACE_OFFSETS[f][0], y + FACE_OFFSETS[f][1], z + FACE_OFFSETS[f][2]))
                            faces |= 1 << f;
                    if (!faces)
                        continue;
                    ASSERT_LT(next, size_t(m.voxelcount));
                    const KV6Voxel& v = m.voxels[next++];
                    EXPECT_EQ(v.z, z) << x << "," << y;
                    EXPECT_EQ(v.faces, faces) << x << "," << y << "," << z;
                    EXPECT_EQ(v.color & 0xFFFFFF, uint32_t(g.at(x, y, z))) << x << "," << y << "," << z;
                }
                EXPECT_EQ(m.columncounts[size_t(x) * size_t(m.ysize) + size_t(y)], next - columnstart) << x << "," << y;
            }
            EXPECT_EQ(m.slicecounts[size_t(x)], int32_t(next - slicestart)) << x;
        }
        EXPECT_EQ(next, size_t(m.voxelcount));
        // Nothing after the column counts.
        EXPECT_EQ(readfile(gamefile(std::string("kv6/") + name + ".kv6")).size(),
                  32 + 8 * size_t(m.voxelcount) + 4 * size_t(m.xsize) + 2 * size_t(m.xsize) * size_t(m.ysize));
    }
}

// The open side of a voxel: the offsets to the empty cells one step around
// it, two steps where those cancel, else its exposed faces.
void openside(const VoxelGrid& g, int x, int y, int z, int faces, float open[3])
{
    open[0] = open[1] = open[2] = 0;
    for (int r = 1; r <= 2 && open[0] == 0 && open[1] == 0 && open[2] == 0; r++)
        for (int dx = -r; dx <= r; dx++)
            for (int dy = -r; dy <= r; dy++)
                for (int dz = -r; dz <= r; dz++)
                    if (!g.solid(x + dx, y + dy, z + dz)) {
                        open[0] += float(dx);
                        open[1] += float(dy);
                        open[2] += float(dz);
                    }
    if (open[0] == 0 && open[1] == 0 && open[2] == 0)
        for (int f = 0; f < 6; f++)
            if (faces & (1 << f))
                for (int a = 0; a < 3; a++)
                    open[a] += float(FACE_OFFSETS[f][a]);
}

TEST_F(Models, NormalsAreTheDirectionsNearestToTheOpenSide)
{
    size_t withoutdirection = 0, total = 0;
    for (const char* name : MODELS) {
        SCOPED_TRACE(name);
        Baked b;
        load(name, b);
        ASSERT_TRUE(b.model);
        const KV6Model& m = *b.model;
        size_t i = 0;
        for (int x = 0; x < m.xsize; x++)
            for (int y = 0; y < m.ysize; y++)
                for (int n = 0; n < m.columncounts[size_t(x) * size_t(m.ysize) + size_t(y)]; n++, i++) {
                    const KV6Voxel& v = m.voxels[i];
                    float open[3];
                    openside(b.source, x, y, v.z, v.faces, open);
                    total++;
                    if (open[0] == 0 && open[1] == 0 && open[2] == 0) {
                        EXPECT_EQ(v.normal, 255) << "no open side, no direction at " << x << "," << y << "," << v.z;
                        withoutdirection++;
                        continue;
                    }
                    auto dot = [&](int k) {
                        return NormalDirections[k][0] * open[0] + NormalDirections[k][1] * open[1] + NormalDirections[k][2] * open[2];
                    };
                    ASSERT_LT(v.normal, 255) << x << "," << y << "," << v.z;
                    EXPECT_GT(dot(v.normal), 0) << x << "," << y << "," << v.z << " normal " << int(v.normal);
                    for (int k = 0; k < 255; k++)
                        ASSERT_LE(dot(k), dot(v.normal)) << "entry " << k << " is nearer at " << x << "," << y << "," << v.z;
                }
    }
    // Only perfectly symmetric spots (the thin tracer) have no direction.
    EXPECT_LT(withoutdirection * 20, total);
}

size_t blackvoxels(const KV6Model& m)
{
    size_t black = 0;
    for (int i = 0; i < m.voxelcount; i++)
        black += (m.voxels[i].color & 0xFFFFFF) == 0;
    return black;
}

// What the client's team copies and size check see.
TEST_F(Models, PlayerPartsHaveTheSizesTheClientChecksAndTeamColourPlaces)
{
    const struct {
        const char* name;
        int x, y, z;
        bool teamcoloured;
    } parts[] = {
        {"PLAYERHEAD", 6, 6, 6, true},  {"PLAYERTORSO", 8, 4, 9, true}, {"PLAYERTORSOC", 8, 8, 7, true},
        {"PLAYERARMS", 12, 10, 6, true}, {"PLAYERLEG", 3, 5, 12, false}, {"PLAYERLEGC", 3, 7, 8, false},
        {"PLAYERDEAD", 0, 0, 0, true},
    };
    // Both team copies load the same file and only recolour its pure black voxels.
    for (const auto& part : parts) {
        SCOPED_TRACE(part.name);
        Baked b;
        load(part.name, b);
        ASSERT_TRUE(b.model);
        if (part.x) {
            EXPECT_EQ(b.model->xsize, part.x);
            EXPECT_EQ(b.model->ysize, part.y);
            EXPECT_EQ(b.model->zsize, part.z);
        }
        if (part.teamcoloured) {
            EXPECT_GT(blackvoxels(*b.model) * 5, size_t(b.model->voxelcount)) << "team colour shows";
        }
    }
    for (const char* name : {"INTEL", "CP", "TEAM"}) {
        Baked b;
        load(name, b);
        ASSERT_TRUE(b.model);
        EXPECT_GT(blackvoxels(*b.model), size_t(10)) << name << " carries the team colour";
    }
    for (const char* name : {"SPADE", "PICKAXE", "BLOCK", "SEMI", "SMG", "GRENADE", "TRACER"}) {
        Baked b;
        load(name, b);
        ASSERT_TRUE(b.model);
        EXPECT_EQ(blackvoxels(*b.model), size_t(0)) << name << " has no team colour places";
    }
}

// Vertical extent (world z relative to the eye) of a part placed as the
// client places it: pivot at eye z + offset, 0.1 world units per voxel.
struct Extent {
    float top, bottom;
};
Extent placed(const char* name, float offset)
{
    Baked b;
    load(name, b);
    if (!b.model)
        return {0, 0};
    return {offset - b.model->zpivot * 0.1f, offset + (float(b.model->zsize) - b.model->zpivot) * 0.1f};
}

TEST_F(Models, BodyPartsStackIntoTheBodyBoxWithoutGaps)
{
    // Standing the box runs from 0.45 above the eye to 2.25 below it,
    // crouched to 1.35 below.
    for (bool crouched : {false, true}) {
        SCOPED_TRACE(crouched ? "crouched" : "standing");
        Extent head = placed("PLAYERHEAD", 0.3f);
        Extent torso = placed(crouched ? "PLAYERTORSOC" : "PLAYERTORSO", 0.3f);
        Extent arms = placed("PLAYERARMS", crouched ? 0.4f : 0.5f);
        Extent leg = placed(crouched ? "PLAYERLEGC" : "PLAYERLEG", crouched ? 0.7f : 1.1f);
        const float soles = crouched ? 1.35f : 2.25f, slack = 0.1f;
        EXPECT_GE(head.top, -0.45f - slack);
        EXPECT_LE(head.top, -0.2f);
        EXPECT_NEAR(head.bottom, torso.top, slack); // neck
        EXPECT_GE(torso.bottom, leg.top); // hips overlap the legs
        EXPECT_NEAR(leg.bottom, soles, slack);
        EXPECT_GE(arms.top, torso.top - slack); // shoulders on the torso
        EXPECT_LT(arms.bottom, torso.bottom);
    }
}

} // namespace
