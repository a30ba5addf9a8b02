/*
 * Builds PNG files in memory through libpng and puts finished bytes on disk by renaming a
 * temporary file. writePng lets encode collect the whole PNG in a string, then hands it to
 * writeFile, which serves other kinds of files as well. Neither makes folders, so makeFolders has
 * to run before them. Failures return false after a message on standard error.
 */
#include "Png.h"

#include <png.h>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace DataGen {
namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// A null flush callback would make libpng fall back to its own, which takes the io pointer for a
// FILE, not a string.
void flushNothing(png_structp) {}

// Encodes into memory, so a failure leaves no half-written file behind.
bool encode(const Image& image, std::string& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Created before setjmp, so that the return in the error branch still destroys it after a
    // jump.
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height()));
    // An error inside libpng jumps back here with a non-zero result, so the writing calls must
    // stay below this line.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, &appendBytes, &flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()), static_cast<png_uint_32>(image.height()), 8,
                 image.channels() == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    auto* base = const_cast<png_bytep>(image.bytes().data());
    // Rows are packed without padding: 512 RGBA pixels give a stride of 2048, and row 3 starts at
    // byte 6144.
    const std::size_t stride = static_cast<std::size_t>(image.width()) * image.channels();
    for (int y = 0; y < image.height(); ++y) rows[static_cast<std::size_t>(y)] = base + stride * y;
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writePng(const std::string& path, const Image& image) {
    if (image.channels() != 3 && image.channels() != 4) {
        std::fprintf(stderr, "datagen: %s: only RGB and RGBA images are written\n", path.c_str());
        return false;
    }
    std::string bytes;
    if (!encode(image, bytes)) {
        std::fprintf(stderr, "datagen: %s: the PNG encoder failed\n", path.c_str());
        return false;
    }
    return writeFile(path, bytes);
}

bool writeFile(const std::string& path, const std::string& bytes) {
    // A temporary file beside the target, renamed over it when complete.
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "datagen: can't write %s: %s\n", temporary.c_str(), std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes the buffer, so a full disk may show only here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "datagen: can't write %s: %s\n", path.c_str(), std::strerror(errno));
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool makeFolders(const std::string& path) {
    // Starting at 1 keeps a leading slash with its folder: "/a/b" makes "/a", then "/a/b". Folders
    // that exist already are passed over.
    for (std::size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "datagen: can't create %s: %s\n", part.c_str(), std::strerror(errno));
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

} // namespace DataGen
