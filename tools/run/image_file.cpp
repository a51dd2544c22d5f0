#include "image_file.h"

#include <cstdio>
#include <filesystem>
#include <png.h>
#include <vector>

#include "machine.h"

namespace {

// The pixel's red, green and blue bytes; memory order is B, G, R, 0.
void put_rgb(uint8_t* out, uint32_t pixel) {
    out[0] = static_cast<uint8_t>(pixel >> 16);
    out[1] = static_cast<uint8_t>(pixel >> 8);
    out[2] = static_cast<uint8_t>(pixel);
}

bool write_png(std::FILE* file, const uint32_t* pixels, int zoom_x, int zoom_y) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const int width = FRAMEBUFFER_WIDTH * zoom_x;
    const int height = FRAMEBUFFER_HEIGHT * zoom_y;
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint32_t* source = pixels + (y / zoom_y) * FRAMEBUFFER_WIDTH;
        for (int x = 0; x < width; ++x) put_rgb(&row[static_cast<size_t>(x) * 3], source[x / zoom_x]);
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_framebuffer_png(const std::string& path, const uint32_t* pixels, int zoom_x, int zoom_y) {
    std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = write_png(file, pixels, zoom_x, zoom_y);
    written = (std::fclose(file) == 0) && written;
    std::error_code error;
    if (written) std::filesystem::rename(temporary, path, error);
    if (!written || error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}
