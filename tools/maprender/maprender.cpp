// maprender: draws a map from a chosen camera into a PNG file, without a
// window. The map is a VXL file or a world generated from a seed.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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
    "  --zoom            double focal length (the gun sight's view)\n";

int usage()
{
    fputs(USAGE, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const char* vxl = nullptr;
    const char* output = nullptr;
    unsigned seed = 1;
    bool havepos = false, zoom = false;
    Vec3 pos = {256, 256, 0};
    float yaw = 0, pitch = 0;
    int width = 800, height = 600, step = 1;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (!strcmp(a, "--vxl") && value) {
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
    if (!havepos)
        pos.z = float(maptopz(int(pos.x), int(pos.y))) - 3.0f;

    if (mapsolidpoint(pos.x, pos.y, pos.z))
        fprintf(stderr, "maprender: the camera is inside solid ground or outside the map; nothing is drawn\n");

    renderinit();
    setfacedarkening();
    xres = width;
    yres = height;
    raystep = step;
    std::vector<uint8_t> rays(raybufferbytes(width, height));
    setraybuffer(rays.data(), rays.size());
    std::vector<uint32_t> pixels(size_t(width) * height, FOG_COLOR);
    voxsetframebuffer(width * 4, pixels.data());
    CameraAxes axes = cameraaxes(yaw, pitch);
    setview(pos, axes.right, axes.down, axes.forward, width / 2, height / 2, zoom ? width : width / 2);
    renderview();
    if (!writepng(output, pixels.data(), width * 4, width, height)) {
        fprintf(stderr, "maprender: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
