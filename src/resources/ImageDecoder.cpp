/*
 * Turns the bytes of a PNG, JPEG, BMP or TGA file into tightly packed 8-bit pixels of one to four
 * channels. decode chooses the format by signature and treats the rest as TGA. libpng reads PNG
 * and SOIL reads JPEG and BMP, whose headers are first searched here for the declared size; TGA is
 * decoded by hand. Each path checks that size before the pixel buffer is allocated. The caller's
 * image is written only on success; a failure returns false with the reason in problem.
 */
#include "resources/ImageDecoder.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>
#include <png.h>
#include <SOIL/SOIL.h>

namespace TUL::ImageDecoder {
namespace {

using TextureImage::Image;

// These readers put numbers together byte by byte, so neither alignment nor the processor's byte
// order matters. The bytes 12 34 give 0x3412 here and 0x1234 in be16.
u32 le16(const u8* p) { return u32(p[0]) | u32(p[1]) << 8; }
u32 le32(const u8* p) { return le16(p) | le16(p + 2) << 16; }
u32 be16(const u8* p) { return u32(p[0]) << 8 | u32(p[1]); }

// The size check, writing its reason into a plain buffer: the PNG reader
// calls it where no object with a destructor may live.
bool checkSize(u64 width, u64 height, char* problem, std::size_t room) {
    if (width == 0 || height == 0) {
        std::snprintf(problem, room, "the image has no pixels (%llu x %llu)", static_cast<unsigned long long>(width),
                      static_cast<unsigned long long>(height));
        return false;
    }
    // The sides are tested first, so the product is formed only from sides within maxSide and
    // can't wrap.
    if (width > maxSide || height > maxSide || width * height > maxPixels) {
        std::snprintf(problem, room, "the image declares %llu x %llu pixels, more than the %u x %u (and %llu pixels) "
                      "an image may have", static_cast<unsigned long long>(width),
                      static_cast<unsigned long long>(height), maxSide, maxSide,
                      static_cast<unsigned long long>(maxPixels));
        return false;
    }
    return true;
}

// ---- PNG ------------------------------------------------------------------------

// What the PNG reader fills: it lives outside the frame that libpng leaves
// by longjmp, so nothing in that frame needs a destructor.
struct PngJob {
    const u8* bytes = nullptr;
    std::size_t size = 0;
    std::size_t offset = 0;
    // Image and rows are borrowed from decodePng, which keeps them alive across a jump out of
    // runPng.
    Image* image = nullptr;
    std::vector<png_bytep>* rows = nullptr;
    char problem[256] = {};
};

// libpng requires that its error handler never returns. The message is copied into the job first,
// then control jumps to the setjmp in runPng.
[[noreturn]] void pngFail(png_structp png, png_const_charp message) {
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::snprintf(job->problem, sizeof job->problem, "damaged PNG: %s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void pngIgnoreWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep target, png_size_t length) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    // offset never passes size, so the difference can't wrap. png_error doesn't return, so nothing
    // is copied from a file that is too short.
    if (length > job->size - job->offset) png_error(png, "the file ends early");
    std::memcpy(target, job->bytes + job->offset, length);
    job->offset += length;
}

// Deflate makes at most 1032 bytes of 1: data shorter than that share of
// the declared pixels can't be whole, and is refused before the pixels are
// allocated.
constexpr u64 maxInflateRatio = 1032;

// Reads the whole PNG into the job's image. Refusals decided here write their own message and free
// the libpng structures; errors inside libpng arrive at the setjmp with the message already stored
// by pngFail.
bool runPng(PngJob* job) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, pngFail, pngIgnoreWarning);
    if (!png) {
        std::snprintf(job->problem, sizeof job->problem, "the PNG reader could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(job->problem, sizeof job->problem, "the PNG reader could not start");
        return false;
    }
    // setjmp returns 0 when first called and 1 when pngFail jumps back. png and info are set
    // before it and not changed after it, so they still hold their values for the clean-up.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, job, pngRead);
    // Makes png_read_info itself fail on a side above maxSide; checkSize then adds the limit on
    // the total number of pixels.
    png_set_user_limits(png, maxSide, maxSide);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);
    if (!checkSize(width, height, job->problem, sizeof job->problem)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const u64 fileRowBits = u64(width) * png_get_channels(png, info) * u64(bitDepth);
    // Each row has one filter byte and its bits rounded up to bytes. At 100 x 50 pixels in 8-bit
    // RGB that is 50 * 301 = 15050 bytes, so a file of 14 bytes (at most 14448 inflated) is
    // refused and one of 15 passes.
    const u64 rawBytes = u64(height) * (1 + (fileRowBits + 7) / 8);
    if (u64(job->size) * maxInflateRatio < rawBytes) {
        std::snprintf(job->problem, sizeof job->problem,
                      "damaged PNG: %u bytes can't hold the %u x %u pixels it declares", static_cast<unsigned>(job->size),
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    // 8 bits per channel, palettes and transparent colours as alpha: the
    // channel counts the textures take.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    // A transparent colour adds a channel: a palette image ends with four channels if it has one,
    // else with three.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    png_set_interlace_handling(png);
    // Has to follow the conversions requested above: only from here on do the channel count, bit
    // depth and row size describe the converted rows.
    png_read_update_info(png, info);

    const unsigned channels = png_get_channels(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    // The rows lie in the buffer without padding, so a row must be exactly width * channels bytes.
    // The error takes the same jump as one raised inside libpng.
    if (channels < 1 || channels > 4 || png_get_bit_depth(png, info) != 8 || rowBytes != std::size_t(width) * channels)
        png_error(png, "unexpected pixel layout");
    Image& image = *job->image;
    image.width = width;
    image.height = height;
    image.channels = static_cast<u16>(channels);
    image.pixels.resize(rowBytes * height);
    job->rows->resize(height);
    // The row pointers are taken after the resize, which may move the buffer; libpng then writes
    // straight into the image.
    for (png_uint_32 y = 0; y < height; ++y) (*job->rows)[y] = image.pixels.data() + rowBytes * y;
    png_read_image(png, job->rows->data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// ---- TGA ------------------------------------------------------------------------

struct TgaLayout {
    u32 kind = 0;        // 1 colour-mapped, 2 true colour, 3 grey
    bool runLength = false;
    u32 pixelBytes = 0;  // bytes of one stored pixel (or colour index)
    u16 channels = 0;
    const u8* map = nullptr;
    u32 mapFirst = 0, mapLength = 0, mapEntryBytes = 0;
};

// Stores pixel `index` from its stored bytes; false for a colour index
// outside the colour map.
bool storeTgaPixel(const TgaLayout& layout, const u8* source, u8* target) {
    const u8* colour = source;
    if (layout.kind == 1) {
        const u32 entry = source[0];
        // The lower bound is tested first to keep the subtraction from wrapping. With mapFirst 16
        // and entries of 3 bytes, index 20 reads the colour at byte 12 of the map.
        if (entry < layout.mapFirst || entry - layout.mapFirst >= layout.mapLength) return false;
        colour = layout.map + std::size_t(entry - layout.mapFirst) * layout.mapEntryBytes;
    }
    if (layout.kind == 3) {
        // Grey, with or without alpha, is already in the order the image uses, so it is copied
        // unchanged.
        std::memcpy(target, colour, layout.channels);
        return true;
    }
    // Blue, green, red (and alpha) in the file.
    target[0] = colour[2];
    target[1] = colour[1];
    target[2] = colour[0];
    if (layout.channels == 4) target[3] = colour[3];
    return true;
}

// Returns false so that a caller can set the reason and leave in one statement; decode uses it for
// the other formats too.
bool tgaFail(std::string& problem, const char* text) {
    problem = text;
    return false;
}

// ---- Formats SOIL decodes -----------------------------------------------------------

bool jpegSize(const u8* bytes, std::size_t size, u64& width, u64& height) {
    // Skips the two signature bytes, which decode has checked, then goes from segment to segment
    // until a frame header gives the size.
    std::size_t at = 2;
    while (at + 1 < size) {
        if (bytes[at] != 0xFF) return false;
        const u8 marker = bytes[at + 1];
        if (marker == 0xFF) {  // a fill byte before the marker
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) return false;  // ends, or pixels before any frame header
        if (size - at < 2) return false;
        const std::size_t length = be16(bytes + at);
        // The length counts its own two bytes. At least 2 guarantees progress, and the upper bound
        // keeps the next position inside the data.
        if (length < 2 || length > size - at) return false;
        // Frame headers use the markers C0 to CF, except C4 (Huffman tables), C8 (reserved) and CC
        // (arithmetic coding).
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Seven bytes reach to the end of the width: length (2), sample precision (1), height
            // (2), width (2).
            if (length < 7) return false;
            height = be16(bytes + at + 3);
            width = be16(bytes + at + 5);
            return true;
        }
        at += length;
    }
    return false;
}

bool bmpSize(const u8* bytes, std::size_t size, u64& width, u64& height) {
    // 26 bytes cover the 14-byte file header and the size fields of both header forms read below.
    if (size < 26) return false;
    const u32 headerSize = le32(bytes + 14);
    // The old 12-byte header stores unsigned 16-bit sides; headers from 40 bytes on store signed
    // 32-bit ones.
    if (headerSize == 12) {
        width = le16(bytes + 18);
        height = le16(bytes + 20);
        return true;
    }
    if (headerSize < 40) return false;
    const i32 w = static_cast<i32>(le32(bytes + 18));
    const i32 h = static_cast<i32>(le32(bytes + 22));
    // INT_MIN has no positive counterpart, so negating it would overflow. A height of 0 passes
    // here and is refused by sizeAllowed.
    if (w <= 0 || h == INT_MIN) return false;
    width = static_cast<u64>(w);
    // A negative height stores the rows top down.
    height = static_cast<u64>(h < 0 ? -h : h);
    return true;
}

// Expects the declared size to have been checked by the caller, since SOIL allocates the pixels
// itself. Its buffer is copied into the image and released on each path where there is one.
bool decodeWithSoil(const u8* bytes, std::size_t size, const char* format, Image& out, std::string& problem) {
    int width = 0, height = 0, channels = 0;
    unsigned char* data =
        SOIL_load_image_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, SOIL_LOAD_AUTO);
    if (!data) {
        problem = std::string("damaged ") + format + ": " + SOIL_last_result();
        return false;
    }
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4) {
        SOIL_free_image_data(data);
        problem = std::string("damaged ") + format + ": unexpected pixel layout";
        return false;
    }
    out.width = static_cast<u32>(width);
    out.height = static_cast<u32>(height);
    out.channels = static_cast<u16>(channels);
    // The product starts as size_t, so it isn't computed in 32 bits where size_t is wider.
    out.pixels.assign(data, data + std::size_t(out.width) * out.height * out.channels);
    SOIL_free_image_data(data);
    return true;
}

} // namespace

bool sizeAllowed(u64 width, u64 height, std::string& problem) {
    char text[256];
    if (checkSize(width, height, text, sizeof text)) return true;
    problem = text;
    return false;
}

bool decodePng(const u8* bytes, std::size_t size, Image& out, std::string& problem) {
    // The image, the row table and the job live in this frame, which the jump inside runPng
    // doesn't leave, so their destructors run normally.
    Image image;
    std::vector<png_bytep> rows;
    PngJob job;
    job.bytes = bytes;
    job.size = size;
    job.image = &image;
    job.rows = &rows;
    if (!runPng(&job)) {
        problem = job.problem;
        return false;
    }
    out = std::move(image);
    return true;
}

bool decodeTga(const u8* bytes, std::size_t size, Image& out, std::string& problem) {
    // TGA has no signature at its start. Data that matched no other format ends up here, so a
    // header that makes no sense is reported as an unknown format.
    if (size < 18) return tgaFail(problem, "not an image of a known format");
    const u32 idLength = bytes[0], mapType = bytes[1], type = bytes[2];
    const u32 mapLength = le16(bytes + 5), mapBits = bytes[7];
    const u32 width = le16(bytes + 12), height = le16(bytes + 14), bits = bytes[16], descriptor = bytes[17];
    TgaLayout layout;
    // Types 9 to 11 are the run-length forms of 1 to 3: type 10 becomes kind 2, true colour. Other
    // types give a kind outside 1 to 3 and are refused.
    layout.runLength = type >= 9;
    layout.kind = layout.runLength ? type - 8 : type;
    if (mapType > 1 || layout.kind < 1 || layout.kind > 3)
        return tgaFail(problem, "not an image of a known format");
    // The declared size first: it decides before anything else whether the
    // image may be decoded at all.
    if (!sizeAllowed(width, height, problem)) return false;
    layout.mapFirst = le16(bytes + 3);
    layout.mapLength = mapLength;
    // Rounded up to bytes, so 15-bit entries take 2. This matters even for kinds that don't use
    // the map, because its bytes must be skipped to reach the pixels.
    layout.mapEntryBytes = (mapBits + 7) / 8;
    switch (layout.kind) {
    case 1:
        if (mapType != 1 || bits != 8 || (mapBits != 24 && mapBits != 32) || mapLength == 0)
            return tgaFail(problem, "unsupported TGA: colour maps of 8-bit indices to 24- or 32-bit colours only");
        layout.pixelBytes = 1;
        layout.channels = static_cast<u16>(mapBits / 8);
        break;
    case 2:
        if (bits != 24 && bits != 32) return tgaFail(problem, "unsupported TGA: true colour of 24 or 32 bits only");
        layout.pixelBytes = bits / 8;
        layout.channels = static_cast<u16>(layout.pixelBytes);
        break;
    default:
        if (bits != 8 && bits != 16) return tgaFail(problem, "unsupported TGA: grey of 8 or 16 (with alpha) bits only");
        layout.pixelBytes = bits / 8;
        layout.channels = static_cast<u16>(layout.pixelBytes);
        break;
    }

    std::size_t at = 18 + idLength;
    const std::size_t mapBytes = mapType == 1 ? std::size_t(mapLength) * layout.mapEntryBytes : 0;
    // at is compared first so that size - at can't wrap when the ID field runs past the end of the
    // file.
    if (at > size || mapBytes > size - at) return tgaFail(problem, "damaged TGA: the file ends in its header");
    layout.map = bytes + at;
    at += mapBytes;

    // The pixels must fit in what is left before they are allocated: a run
    // repeats at most 128 pixels.
    const u64 count = u64(width) * height;
    // The least a file could need. 300 pixels of 3 bytes take 900 bytes plain, but only 3 runs of
    // 4 bytes, 12 in all, when run-length coded.
    const u64 leastBytes = layout.runLength ? (count + 127) / 128 * (1 + layout.pixelBytes) : count * layout.pixelBytes;
    if (leastBytes > size - at) return tgaFail(problem, "damaged TGA: the file ends before its pixels");

    Image image;
    image.width = width;
    image.height = height;
    image.channels = layout.channels;
    image.pixels.resize(count * layout.channels);
    u8* target = image.pixels.data();
    const char* badIndex = "damaged TGA: a colour index outside its colour map";
    if (!layout.runLength) {
        // Needs no further bounds test: for plain pixels leastBytes is the exact amount, and it
        // was found to fit.
        for (u64 i = 0; i < count; ++i)
            if (!storeTgaPixel(layout, bytes + at + i * layout.pixelBytes, target + i * layout.channels))
                return tgaFail(problem, badIndex);
    } else {
        u64 i = 0;
        // For run-length data the test above gives only a lower bound, so each packet is checked
        // again before it is read.
        while (i < count) {
            if (at >= size) return tgaFail(problem, "damaged TGA: the file ends before its pixels");
            const u8 header = bytes[at++];
            // The low seven bits hold the count less one: 0x83 repeats one pixel 4 times, 0x02 is
            // followed by 3 separate pixels. A run going past the last pixel is cut to what the
            // image still takes.
            const u64 run = std::min<u64>((header & 0x7Fu) + 1u, count - i);
            if (header & 0x80u) {
                if (size - at < layout.pixelBytes) return tgaFail(problem, "damaged TGA: the file ends before its pixels");
                for (u64 k = 0; k < run; ++k)
                    if (!storeTgaPixel(layout, bytes + at, target + (i + k) * layout.channels))
                        return tgaFail(problem, badIndex);
                at += layout.pixelBytes;
            } else {
                // Compares in whole pixels; pixelBytes is at least 1 after the switch, so the
                // division is defined.
                if ((size - at) / layout.pixelBytes < run)
                    return tgaFail(problem, "damaged TGA: the file ends before its pixels");
                for (u64 k = 0; k < run; ++k)
                    if (!storeTgaPixel(layout, bytes + at + k * layout.pixelBytes, target + (i + k) * layout.channels))
                        return tgaFail(problem, badIndex);
                at += run * layout.pixelBytes;
            }
            i += run;
        }
    }

    // Rows are stored from the bottom unless the descriptor says otherwise,
    // and columns from the left unless it says otherwise.
    const std::size_t stride = std::size_t(width) * layout.channels;
    // Puts the top row first. The height is at least 1 after the size check, so height - 1 can't
    // wrap, and the middle row of an odd height stays where it is.
    if (!(descriptor & 0x20u)) {
        for (u32 top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(target + top * stride, target + (top + 1) * stride, target + bottom * stride);
    }
    // Mirrors each row by swapping whole pixels, which keeps the channels within a pixel in order.
    if (descriptor & 0x10u) {
        for (u32 y = 0; y < height; ++y) {
            u8* row = target + y * stride;
            for (u32 left = 0, right = width - 1; left < right; ++left, --right)
                std::swap_ranges(row + left * layout.channels, row + (left + 1) * layout.channels,
                                 row + right * layout.channels);
        }
    }
    out = std::move(image);
    return true;
}

bool decode(const u8* bytes, std::size_t size, Image& out, std::string& problem) {
    if (!bytes) return tgaFail(problem, "no file");
    static const u8 pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::memcmp(bytes, pngSignature, 8) == 0) return decodePng(bytes, size, out, problem);
    u64 width = 0, height = 0;
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        // The declared size is read and judged before SOIL sees the data, so an oversized image is
        // refused without being decoded.
        if (!jpegSize(bytes, size, width, height)) return tgaFail(problem, "damaged JPEG: no frame header");
        if (!sizeAllowed(width, height, problem)) return false;
        return decodeWithSoil(bytes, size, "JPEG", out, problem);
    }
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        if (!bmpSize(bytes, size, width, height)) return tgaFail(problem, "damaged BMP: no image header");
        if (!sizeAllowed(width, height, problem)) return false;
        return decodeWithSoil(bytes, size, "BMP", out, problem);
    }
    // TGA comes last because it has no signature to test for; decodeTga judges the header fields
    // instead.
    return decodeTga(bytes, size, out, problem);
}

} // namespace TUL::ImageDecoder
