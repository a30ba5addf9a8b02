/*
 * Carries an image from file to GL texture and cuts it into frames. loadImage fills the pixels and
 * size, createGLTexture uploads them, and freeImage may then drop the pixels while the size stays
 * for the frame arithmetic. Key-colour detection reads pixels, so it has to run before they are
 * freed; grid frames need none. Frames hold positions in the texture manager's table, so reading a
 * rectangle goes through that manager.
 */
#include "resources/Texture.h"
#include "graphics/Renderer2D.h"

#include "platform/OpenGL/GL.h"
#include "resources/TextureManager.h"

namespace TUL {

const Texture::Definition& Texture::defaultDefinition() {
    static const Definition defaults;
    return defaults;
}

// The size given here serves textures without a file; loadImage replaces it with the file's.
Texture::Texture(const Definition& definition)
    : own(definition), channels(definition.numChannels) {
    image.width = definition.width;
    image.height = definition.height;
    image.channels = definition.numChannels;
}

Texture::~Texture() {
    freeImage();
    deleteGLTexture();
}

bool Texture::loadImage(std::string* problem) {
    // Decoding into a local leaves the current image and channels untouched when it fails.
    TextureImage::Image decoded;
    if (!TextureImage::decode(own.path.c_str(), decoded, problem)) {
        return false;
    }
    image = std::move(decoded);
    channels = image.channels;
    if (own.preMultiplyAlpha) {
        TextureImage::premultiplyAlpha(image);
    }
    return true;
}

void Texture::createGLTexture() {
    if (glTexture != 0) {
        return;
    }
    glTexture = GL::genTexture();
    const TextureImage::Formats formats = TextureImage::formatsFor(channels);
    internalFormat = formats.internalFormat;
    pixelFormat = formats.pixelFormat;
    GL::bindTexture(GL_TEXTURE_2D, glTexture);
    // Decoded rows are packed without padding.
    GL::setUnpackAlignment(1);
    // Without pixels GL gets null and only reserves storage of that size, with undefined contents.
    GL::texImage2D(GL_TEXTURE_2D, internalFormat, static_cast<i32>(image.width), static_cast<i32>(image.height),
                   pixelFormat, image.pixels.empty() ? nullptr : image.pixels.data());
    GL::setTextureParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    GL::setTextureParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    // Only level 0 is uploaded. GL's default minifying filter expects mipmaps and would leave the
    // texture incomplete.
    GL::setTextureParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    GL::setTextureParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GL::bindTexture(GL_TEXTURE_2D, 0);
}

void Texture::deleteGLTexture() {
    if (glTexture != 0) {
        // The name may come back for another texture: its key slot goes too.
        Renderer2D::releaseTextureSlot(glTexture);
        GL::deleteTextures(&glTexture);
        // Zero makes a second call harmless and lets createGLTexture generate a new texture.
        glTexture = 0;
    }
}

void Texture::freeImage() {
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<u8>().swap(image.pixels);
}

// Frame index is r * gridCols + c: in a grid of 4 columns and 2 rows, column 1 of row 1 is frame
// 5. Zero columns or rows leave no frames.
void Texture::buildGridFrames(u32 gridCols, u32 gridRows) {
    frames.clear();
    for (u32 r = 0; r < gridRows && gridCols > 0; ++r) {
        for (u32 c = 0; c < gridCols; ++c) {
            addFrame(TextureImage::gridFrame(c, r, gridCols, gridRows));
        }
    }
    cols = gridCols;
    rows = gridRows;
}

bool Texture::detectKeyColorFrames(u32 maxFrames) {
    // Returns before the clear below, so frames made earlier survive when there are no pixels.
    if (image.pixels.empty()) {
        return true;
    }
    frames.clear();
    const std::vector<TextureImage::PixelRect> rects = TextureImage::findKeyColorRects(image, maxFrames);
    if (rects.size() > maxFrames) {
        return false;
    }
    for (const TextureImage::PixelRect& rect : rects) {
        addFramePixelRect(rect.x0, rect.y0, rect.x1, rect.y1);
    }
    return true;
}

// The value returned is the position in this texture, not the table index stored in the list.
u32 Texture::addFrame(const TextureImage::FrameRect& rect) {
    frames.push_back(TextureManager::instance().internFrameRect(rect));
    return static_cast<u32>(frames.size() - 1);
}

u32 Texture::addFramePixelRect(i32 x0, i32 y0, i32 x1, i32 y1) {
    return addFramePixelRect(static_cast<f32>(x0), static_cast<f32>(y0), static_cast<f32>(x1), static_cast<f32>(y1));
}

// The image size must be known by now, as it turns pixels into texture coordinates.
u32 Texture::addFramePixelRect(f32 x0, f32 y0, f32 x1, f32 y1) {
    return addFrame(TextureImage::pixelFrame(x0, y0, x1, y1, image.width, image.height));
}

// The index is not checked, unlike in framePixelSize.
const TextureImage::FrameRect& Texture::frameRect(u32 index) const {
    return TextureManager::instance().frameRect(frames[index]);
}

V2i Texture::framePixelSize(u32 index) const {
    if (index >= frames.size()) {
        return V2i(static_cast<i32>(image.width), static_cast<i32>(image.height));
    }
    // Corner 0 has the larger v, hence the swapped order for the height. In a 256 x 128 image, u
    // from 0.25 to 0.5 gives 64 wide, and v from 1.0 down to 0.5 gives 64 high.
    const TextureImage::FrameRect& rect = frameRect(index);
    const f32 w = static_cast<f32>(image.width) * (rect.u(2) - rect.u(0));
    const f32 h = static_cast<f32>(image.height) * (rect.v(0) - rect.v(1));
    return V2i(static_cast<i32>(w), static_cast<i32>(h));
}

// Leaves no 2D texture bound, so a caller that was drawing with one must bind it again.
void Texture::updateRegion(i32 level, i32 x, i32 y, i32 w, i32 h, u32 format, u32 type, const void* data) {
    GL::bindTexture(GL_TEXTURE_2D, glTexture);
    GL::texSubImage2D(GL_TEXTURE_2D, level, V2i(x, y), V2i(w, h), format, type, data);
    GL::bindTexture(GL_TEXTURE_2D, 0);
}

} // namespace TUL
