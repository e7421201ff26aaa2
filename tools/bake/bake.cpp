// bake: makes the game's own assets from the sources in the repository and
// writes them into the game folder: kv6/ models from the text model
// sources, png/ HUD pictures and wav/ sounds drawn and synthesised by code.
// The output depends only on the sources, so every run writes the same bytes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "render/pngwrite.h"
#include "render/render.h"
#include "tools/bake/images.h"
#include "tools/bake/kv6encode.h"
#include "tools/bake/modelnames.h"
#include "tools/bake/modelsource.h"
#include "tools/bake/sounds.h"

namespace {

bool readtext(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

bool writebytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "bake: cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (fclose(f) != 0 || !ok) {
        fprintf(stderr, "bake: writing %s failed\n", path.c_str());
        return false;
    }
    return true;
}

// The three asset folders inside the game folder, made when missing.
bool makefolders(const std::string& game)
{
    for (const char* sub : {"/kv6", "/png", "/wav"}) {
        std::string path = game + sub;
        if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
            fprintf(stderr, "bake: cannot make %s: %s\n", path.c_str(), strerror(errno));
            return false;
        }
    }
    return true;
}

bool bakemodels(const std::string& sources, const std::string& game)
{
    for (const char* name : MODEL_NAMES) {
        std::string source = sources + "/" + name + ".txt", text, problem;
        if (!readtext(source, text)) {
            fprintf(stderr, "bake: cannot read %s\n", source.c_str());
            return false;
        }
        VoxelGrid grid;
        if (!parsemodelsource(text, grid, problem)) {
            fprintf(stderr, "bake: %s: %s\n", source.c_str(), problem.c_str());
            return false;
        }
        if (!writebytes(game + "/kv6/" + name + ".kv6", encodekv6(grid)))
            return false;
    }
    return true;
}

bool bakeimages(const std::string& game)
{
    for (int i = 0; i < BAKED_IMAGE_COUNT; i++) {
        const BakedImage& image = BAKED_IMAGES[i];
        std::vector<uint32_t> pixels(size_t(image.width) * size_t(image.height), 0);
        image.draw(pixels, image.width, image.height);
        std::vector<uint8_t> file;
        if (!encodepng(pixels.data(), image.width * 4, image.width, image.height, true, file) ||
            !writebytes(game + "/png/" + image.name + ".png", file))
            return false;
    }
    return true;
}

bool bakesounds(const std::string& game)
{
    for (int i = 0; i < SOUND_RECIPE_COUNT; i++)
        if (!writebytes(game + "/wav/" + SOUND_RECIPES[i].name + ".wav", encodewav(bakesound(SOUND_RECIPES[i]))))
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fputs("usage: bake MODELSOURCES GAMEFOLDER\n"
              "  reads MODELSOURCES/NAME.txt and writes GAMEFOLDER/kv6, png and wav\n",
              stderr);
        return 2;
    }
    renderinit(); // the normal directions
    std::string sources = argv[1], game = argv[2];
    return makefolders(game) && bakemodels(sources, game) && bakeimages(game) && bakesounds(game) ? 0 : 1;
}
