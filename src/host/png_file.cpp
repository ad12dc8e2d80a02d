#include "host/png_file.h"

#include <png.h>

namespace host {

bool write_png(const std::string& path, const machine::Picture& picture, std::string& error) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != size_t(picture.width) * size_t(picture.height) || picture.palettes.empty()) {
        error = "no picture to write";
        return false;
    }
    const std::vector<uint8_t> rgb = machine::picture_rgb(picture);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGB;
    // Recording writes a file every frame: favour speed over size.
    image.flags = PNG_IMAGE_FLAG_FAST;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace host
