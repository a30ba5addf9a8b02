#pragma once
// Decoding image files into 8-bit pixels. Images come from levels and
// workshop packages made by other players, so a decoder must report a
// damaged file as an error rather than hang, abort or read past the bytes,
// and an image's declared size is checked before anything is allocated:
//
//   PNG     libpng, its errors caught; the compressed data must be long
//           enough for the declared size
//   TGA     a reader of our own: true colour, grey and colour-mapped
//           images, plain or run-length encoded
//   JPEG,   SOIL, after the size that the file's header declares has been
//   BMP     checked
//
// Anything else is refused. Files are told apart by their first bytes (a
// TGA has no signature: it is what remains).
#include <cstddef>
#include <string>
#include "core/Types.h"
#include "resources/TextureImage.h"

namespace TUL::ImageDecoder {

// No GL texture is wider or taller; and no level's image needs more pixels
// (8192 x 8192, 256 MiB in four channels).
inline constexpr u32 maxSide = 16384;
inline constexpr u64 maxPixels = u64(8192) * 8192;

// Whether a declared size may be decoded; otherwise why not.
bool sizeAllowed(u64 width, u64 height, std::string& problem);

// Decodes the file's bytes with the channel count the file has (1 grey,
// 2 grey and alpha, 3 RGB, 4 RGBA), rows top to bottom. False, with `out`
// untouched and the reason in `problem`, for a damaged, unsupported or
// oversized image.
bool decode(const u8* bytes, std::size_t size, TextureImage::Image& out, std::string& problem);

// The readers behind decode, for the tests.
bool decodePng(const u8* bytes, std::size_t size, TextureImage::Image& out, std::string& problem);
bool decodeTga(const u8* bytes, std::size_t size, TextureImage::Image& out, std::string& problem);

} // namespace TUL::ImageDecoder
