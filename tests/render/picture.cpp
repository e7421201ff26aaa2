/*
 * Writes a pixel vector to a PNG file through libpng's simplified API.
 */
#include "picture.h"

#include <png.h>

void savepicture(const std::string& name, const std::vector<uint32_t>& pixels, int width, int height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = PNG_FORMAT_BGRA;
    // The format takes the top byte as alpha, so a copy gets 255 there; 0 would be transparent.
    std::vector<uint32_t> opaque(pixels);
    for (uint32_t& p : opaque)
        p |= 0xFF000000u;
    std::string path = std::string(BUILD_DIR) + "/" + name + ".png";
    png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), width * 4, nullptr);
}
