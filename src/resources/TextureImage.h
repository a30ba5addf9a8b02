#pragma once
// The steps of making a texture that need no GL: decoding an image file,
// premultiplying alpha, choosing GL formats by channel code and finding
// frames (a regular grid, or sprites separated by a key colour). The
// texture (Texture.h) strings them together with the upload.
#include <array>
#include <string>
#include <vector>
#include "core/Types.h"

namespace TUL::TextureImage {

// A decoded image: 8-bit channels, rows top to bottom, packed tightly.
struct Image {
    u32 width = 0;
    u32 height = 0;
    u16 channels = 0;
    std::vector<u8> pixels;
};

// Decodes the file with the channel count it has (1 grey, 2 grey and alpha,
// 3 RGB, 4 RGBA; ImageDecoder.h tells how). False, with the image untouched
// and the reason in `problem` when given, when it can't be read, is damaged
// or is larger than an image may be.
bool decode(const char* path, Image& out, std::string* problem = nullptr);

// (c * a + 128) / 256 for red, green and blue of every pixel of a 4-channel
// image; other channel counts are left alone.
void premultiplyAlpha(Image& image);

// The GL formats of a channel code: decoded images use 1 to 4, textures
// without a file (render targets, simulation buffers) the larger codes.
struct Formats {
    i32 internalFormat = 0;
    u32 pixelFormat = 0;
};
Formats formatsFor(u32 channelCode);

// Four (u, v) corners in texture coordinates, v = 0 at the first row, in
// the order (left, lower), (left, upper), (right, lower), (right, upper),
// "upper" being the edge nearer the first row.
struct FrameRect {
    std::array<f32, 8> uv{};
    f32 u(int corner) const { return uv[static_cast<std::size_t>(corner) * 2]; }
    f32 v(int corner) const { return uv[static_cast<std::size_t>(corner) * 2 + 1]; }
    // Bit for bit, so that rectangles intern exactly.
    bool sameBits(const FrameRect& other) const;
};
FrameRect makeFrameRect(f32 left, f32 upper, f32 right, f32 lower);
// Cell (col, row) of a cols x rows grid.
FrameRect gridFrame(u32 col, u32 row, u32 cols, u32 rows);
// The pixel rectangle (x0, y0) to (x1, y1) of a width x height image with a
// one-pixel margin left inside on every side.
FrameRect pixelFrame(f32 x0, f32 y0, f32 x1, f32 y1, u32 width, u32 height);

// Sprites of a sheet whose sprites are separated by the colour of its first
// pixel, in finding order (row by row, left to right). x1 and y1 are the
// first column and row after the sprite.
//
// Row by row, a pixel that is neither the key colour nor inside a sprite
// found before (the first such sprite, x1 and y1 included) starts a sprite
// that runs right to the next key pixel of its row and down to the next key
// pixel of its last column; the scan goes on after it. One pass: the
// sprites covering a pixel are found through an index of column ranges, so
// the work grows with the pixels, not with pixels times sprites.
struct PixelRect {
    i32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const PixelRect&) const = default;
};
// Stops once it has found more than maxRects sprites (the result then holds
// maxRects + 1). `steps`, when given, receives the work done: pixels
// compared and index entries visited.
std::vector<PixelRect> findKeyColorRects(const Image& image, std::size_t maxRects = ~std::size_t(0),
                                         u64* steps = nullptr);

} // namespace TUL::TextureImage
