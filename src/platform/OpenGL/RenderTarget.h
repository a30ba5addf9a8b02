#pragma once
// Off-screen drawing: a frame buffer with a colour texture and an optional
// depth render buffer. The post-processing chain keeps one per camera; the
// GPU effects keep their own. The colour texture belongs to the texture
// manager under the target's name and outlives the target.
#include <functional>
#include <string>
#include "core/MathTypes.h"
#include "core/Types.h"

namespace TUL {

class RenderTarget {
public:
    struct Rect {
        i32 x = -1, y = -1, width = -1, height = -1;
        bool operator==(const Rect&) const = default;
    };

    // Texture format codes that callers use.
    static constexpr u32 formatRGBA8 = 4;
    static constexpr u32 formatRGBA32F = 32;

    // Where targets get their colour textures: the GL texture name of the
    // texture registered under name, created empty when missing, and
    // returned unchanged when it exists. By default the texture manager;
    // null restores that.
    using TextureSource = std::function<u32(const std::string& name, u32 formatCode, u16 width, u16 height)>;
    static void setTextureSource(TextureSource source);

    // size is the full size; the texture, the depth buffer and the viewport
    // size are divided by downscale (a divisor below 1 counts as 1).
    RenderTarget(V2i size, i32 downscale, const std::string& textureName, bool withDepth, u32 formatCode);
    // Binds the window's frame buffer and deletes the buffers; the texture
    // stays registered.
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Makes this target current: frame buffer, viewport and scissor box at
    // (x, y) with the rectangle's size divided by downscale, colour
    // attachment 0 as the draw buffer.
    void bind(const Rect& rect);
    // Back to the window's frame buffer; viewport and scissor stay.
    void unbind();
    // unbind, then viewport and scissor box = rect.
    void unbindToViewport(const Rect& rect);

    static void bindScreen(const Rect& rect);
    // Clears the colour buffer only.
    static void clear(const color4f& colour);
    // After the last drawing of a camera's pass.
    static void endPass() {}

    // The current binding: the bound target (null for the window), its frame
    // buffer (0 for the window) and the rectangle of the last bind. Effects
    // that bind their own target read these to restore the previous one.
    static RenderTarget* current() { return boundTarget; }
    static u32 currentFrameBuffer() { return boundFrameBuffer; }
    static const Rect& currentRect() { return boundRect; }

    u32 texture() const { return textureName; }
    u32 frameBuffer() const { return frameBufferName; }
    u32 depthBuffer() const { return depthBufferName; }
    V2i size() const { return fullSize; }
    i32 downscale() const { return divisor; }
    bool hasDepth() const { return withDepthBuffer; }

private:
    static void resetBinding();

    u32 textureName = 0;
    u32 frameBufferName = 0;
    u32 depthBufferName = 0;
    V2i fullSize{0, 0};
    i32 divisor = 1;
    bool withDepthBuffer = false;

    static RenderTarget* boundTarget;
    static u32 boundFrameBuffer;
    static Rect boundRect;
};

} // namespace TUL
