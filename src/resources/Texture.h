#pragma once
// An image uploaded into one GL 2D texture, with its frames: rectangles in
// texture coordinates that sprites, glyphs and particles draw from. Frames
// are indices into the texture manager's shared table (TextureManager.h).
#include <string>
#include <vector>
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/Types.h"
#include "resources/Resource.h"
#include "resources/TextureImage.h"

namespace TUL {

class Texture : public Resource {
public:
    struct Definition : Resource::Definition {
        // The image file; empty for a texture without a file (render
        // targets and simulation buffers), sized by width and height.
        FixedSymbol path;
        bool useKeyColor = false;
        u16 rows = 1;
        u16 cols = 1;
        // 1 to 4 for images; the larger format codes of textures without a
        // file (up to 437) need more than 8 bits.
        u16 numChannels = 4;
        u16 width = 0;
        u16 height = 0;
        bool preMultiplyAlpha = false;
        // Kept and written back for the particle editor; the texture
        // doesn't use it.
        bool particleTexture = false;
        bool keepBitmapData = false;
    };
    // The record every saved definition is compared against.
    static const Definition& defaultDefinition();

    explicit Texture(const Definition& definition);
    ~Texture() override;

    Definition* definition() override { return &own; }

    // Decodes the definition's file (width, height and channels become the
    // file's) and premultiplies when asked. False, with the reason in
    // `problem` when given, when the file can't be read or decoded.
    bool loadImage(std::string* problem = nullptr);
    // Generates, fills and parameterises the GL texture (once).
    void createGLTexture();
    void deleteGLTexture();
    void freeImage();
    // Frames of a cols x rows grid, row by row from the top.
    void buildGridFrames(u32 cols, u32 rows);
    // Frames of the sprites separated by the image's first pixel colour;
    // nothing without pixels. False, with no frames, when the sheet has more
    // than maxFrames sprites.
    bool detectKeyColorFrames(u32 maxFrames = ~0u);

    // Interns the rectangle and appends it as the next frame; returns the
    // frame's position.
    u32 addFrame(const TextureImage::FrameRect& rect);
    // A frame one pixel inside the given pixel rectangle.
    u32 addFramePixelRect(i32 x0, i32 y0, i32 x1, i32 y1);
    u32 addFramePixelRect(f32 x0, f32 y0, f32 x1, f32 y1);
    // The rectangle of a frame; the caller keeps the index below frameCount.
    const TextureImage::FrameRect& frameRect(u32 index) const;
    // The frame's size in pixels (truncated); the whole texture's size for
    // an index past the frames.
    V2i framePixelSize(u32 index) const;
    u32 frameCount() const { return static_cast<u32>(frames.size()); }
    // Positions in the manager's frame table, one per frame.
    const std::vector<i32>& frameIndices() const { return frames; }

    // Binds, replaces a rectangle of the pixels, unbinds.
    void updateRegion(i32 level, i32 x, i32 y, i32 w, i32 h, u32 format, u32 type, const void* data);

    u32 glName() const { return glTexture; }
    u32 width() const { return image.width; }
    u32 height() const { return image.height; }
    u16 channelCode() const { return channels; }
    i32 glInternalFormat() const { return internalFormat; }
    u32 glPixelFormat() const { return pixelFormat; }
    u32 gridCols() const { return cols; }
    u32 gridRows() const { return rows; }
    // Present only between loadImage and the end of create, or for the
    // texture's life with keepBitmapData.
    const std::vector<u8>& pixels() const { return image.pixels; }
    bool hasPixels() const { return !image.pixels.empty(); }

private:
    Definition own;
    TextureImage::Image image;
    u16 channels = 4;
    i32 internalFormat = 0;
    u32 pixelFormat = 0;
    u32 glTexture = 0;
    u32 cols = 0, rows = 0;
    std::vector<i32> frames;
};

} // namespace TUL
