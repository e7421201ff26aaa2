// maprender: draws a map from a chosen camera into a PNG file, without a
// window. The map is a VXL file or a world generated from a seed; KV6 models
// can be placed in it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/kv6.h"
#include "render/render.h"
#include "tools/maprender/camera.h"
#include "render/pngwrite.h"
#include "world/mapfile.h"
#include "world/mapgen.h"
#include "world/voxelmap.h"

namespace {

const char USAGE[] =
    "usage: maprender [options] OUTPUT.png\n"
    "  --vxl FILE        map file to draw\n"
    "  --seed N          generate the map from seed N (default 1 when no --vxl)\n"
    "  --pos X,Y,Z       camera position (default: map centre, 3 above the ground)\n"
    "  --yaw DEGREES     compass direction, 0 = +x, 90 = +y (default 0)\n"
    "  --pitch DEGREES   positive looks down (default 0)\n"
    "  --size WxH        picture size, at most 1280x1024 (default 800x600)\n"
    "  --raystep N       ray spacing 1..24 (default 1)\n"
    "  --zoom            double focal length (the gun sight's view)\n"
    "  --model FILE.kv6  place a model (repeatable); the options after it, up to\n"
    "                    the next --model, are the model's:\n"
    "    --at X,Y,Z      where its pivot goes (default: 4 ahead of the camera)\n"
    "    --yaw DEGREES   its turn about the vertical (default 0)\n"
    "    --scale S       world size of one of its voxels (default 0.1, as players)\n";

constexpr int MAX_MODELS = 64;

// One --model and the options that followed it; at counts just when haveat is set, otherwise the
// place is worked out from the camera while drawing.
struct Placement {
    const char* path;
    Vec3 at;
    bool haveat;
    float yaw, scale;
};

int usage()
{
    fputs(USAGE, stderr);
    return 2;
}

} // namespace

// Reads the options, loads or generates the map, draws the world and then the models into one
// pixel buffer, and writes it out. Answers 2 for a wrong command line and 1 when a map, model or
// output file fails. The PNG is written last, so a model that fails to load leaves no picture.
int main(int argc, char** argv)
{
    const char* vxl = nullptr;
    const char* output = nullptr;
    unsigned seed = 1;
    bool havepos = false, zoom = false;
    Vec3 pos = {256, 256, 0};
    float yaw = 0, pitch = 0;
    int width = 800, height = 600, step = 1;
    Placement placed[MAX_MODELS];
    int models = 0;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        // The model that --at, --yaw and --scale belong to; null until the first --model.
        Placement* last = models ? &placed[models - 1] : nullptr;
        if (!strcmp(a, "--model") && value) {
            if (models == MAX_MODELS) {
                fprintf(stderr, "maprender: at most %d models\n", MAX_MODELS);
                return 2;
            }
            placed[models++] = {value, {}, false, 0, 0.1f};
        } else if (!strcmp(a, "--at") && value && last) {
            ok = sscanf(value, "%f,%f,%f", &last->at.x, &last->at.y, &last->at.z) == 3;
            last->haveat = true;
        } else if (!strcmp(a, "--yaw") && value && last) {
            // --yaw before any --model turns the camera and after one turns that model, so this
            // test must come before the camera's --yaw. Reversed, models could never be turned.
            last->yaw = strtof(value, nullptr);
        } else if (!strcmp(a, "--scale") && value && last) {
            last->scale = strtof(value, nullptr);
        } else if (!strcmp(a, "--vxl") && value) {
            vxl = value;
        } else if (!strcmp(a, "--seed") && value) {
            seed = unsigned(strtoul(value, nullptr, 10));
        } else if (!strcmp(a, "--pos") && value) {
            ok = sscanf(value, "%f,%f,%f", &pos.x, &pos.y, &pos.z) == 3;
            havepos = true;
        } else if (!strcmp(a, "--yaw") && value) {
            yaw = strtof(value, nullptr);
        } else if (!strcmp(a, "--pitch") && value) {
            pitch = strtof(value, nullptr);
        } else if (!strcmp(a, "--size") && value) {
            ok = sscanf(value, "%dx%d", &width, &height) == 2 && width >= 1 && width <= MAX_XRES && height >= 1 &&
                 height <= MAX_YRES;
        } else if (!strcmp(a, "--raystep") && value) {
            step = atoi(value);
            ok = step >= 1 && step <= MAX_RAYSTEP;
        } else if (!strcmp(a, "--zoom")) {
            zoom = true;
            // --zoom takes no value, so the step over a value at the end of the loop is skipped.
            continue;
        } else if (a[0] != '-' && !output) {
            output = a;
            continue;
        } else {
            ok = false;
        }
        if (!ok)
            return usage();
        i++;
    }
    if (!output)
        return usage();

    if (vxl) {
        MapProblem problem{};
        int read = mapreadfile(vxl, &problem);
        if (read != MAPREAD_OK) {
            fprintf(stderr, "maprender: %s: %s\n", vxl, read == MAPREAD_MISSING ? "no such file" : problem.text);
            return 1;
        }
    } else {
        mapgenerate(seed);
    }
    mapload();
    // z grows downward, so subtracting goes up: ground at 40 puts the camera at 37. A --pos
    // replaces the whole position, z included.
    if (!havepos)
        pos.z = float(maptopz(int(pos.x), int(pos.y))) - 3.0f;

    // A warning, not an error: the run goes on and still writes a picture.
    if (mapsolidpoint(pos.x, pos.y, pos.z))
        fprintf(stderr, "maprender: the camera is inside solid ground or outside the map; nothing is drawn\n");

    renderinit();
    setfacedarkening();
    xres = width;
    yres = height;
    raystep = step;
    // rays and pixels are handed over as bare pointers, so both must live until drawing is over.
    std::vector<uint8_t> rays(raybufferbytes(width, height));
    setraybuffer(rays.data(), rays.size());
    // Starts as fog, so a pixel that nothing is drawn on shows the fog colour.
    std::vector<uint32_t> pixels(size_t(width) * height, FOG_COLOR);
    voxsetframebuffer(width * 4, pixels.data());
    CameraAxes axes = cameraaxes(yaw, pitch);
    // setcamera would fix the zoom to off, and the axes are needed again below to place models.
    setview(pos, axes.right, axes.down, axes.forward, width / 2, height / 2, viewfocal(width, height, zoom));
    renderview();
    for (int m = 0; m < models; m++) {
        const Placement& p = placed[m];
        char problem[512];
        KV6Model* model = loadkv6(p.path, problem, sizeof problem);
        if (!model) {
            fprintf(stderr, "maprender: %s\n", problem);
            return 1;
        }
        const float radians = 3.14159265358979f / 180.0f;
        // The scale is folded into the axes. With yaw 90 and scale 0.1, c is about 0 and n is 0.1,
        // so the model's first axis points along +y and its second along -x, each 0.1 long.
        float c = std::cos(p.yaw * radians) * p.scale, n = std::sin(p.yaw * radians) * p.scale;
        // With the camera at 256,256,37 looking level along +x, a model without --at goes to
        // 260,256,37.
        Vec3 at = p.haveat ? p.at : Vec3{pos.x + 4 * axes.forward.x, pos.y + 4 * axes.forward.y, pos.z + 4 * axes.forward.z};
        ModelInstance instance{at, {c, n, 0}, {-n, c, 0}, {0, 0, p.scale}, model};
        drawmodel(instance, 1, nullptr);
        freekv6(model);
    }
    if (!writepng(output, pixels.data(), width * 4, width, height)) {
        fprintf(stderr, "maprender: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
