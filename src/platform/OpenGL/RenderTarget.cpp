/*
 * Draws into a texture by wrapping it in a GL frame buffer. The constructor gets the colour
 * texture from a replaceable source and attaches it, with a depth render buffer on request. bind()
 * and the unbinding methods then switch GL between such a target and the window. Each of them also
 * updates one static record of the current binding, shared by all targets, so that a caller can
 * save and restore it.
 */
#include "platform/OpenGL/RenderTarget.h"

#include "platform/Logger.h"
#include "platform/OpenGL/GL.h"
#include "resources/TextureManager.h"

namespace TUL {

RenderTarget* RenderTarget::boundTarget = nullptr;
u32 RenderTarget::boundFrameBuffer = 0;
RenderTarget::Rect RenderTarget::boundRect;

namespace {

// By default the texture manager keeps the targets' colour textures, as
// textures without a file under the target's name.
u32 managedTexture(const std::string& name, u32 formatCode, u16 width, u16 height) {
    return TextureManager::instance().renderTargetTexture(FixedSymbol(name), formatCode, width, height);
}

// A static inside the function is built on first use, so a target or a setTextureSource() call
// during static initialisation already finds a valid source.
RenderTarget::TextureSource& textureSource() {
    static RenderTarget::TextureSource source = managedTexture;
    return source;
}

} // namespace

// Affects only targets built afterwards: the constructor asks the source once and keeps the name.
void RenderTarget::setTextureSource(TextureSource source) {
    textureSource() = source ? std::move(source) : TextureSource(managedTexture);
}

RenderTarget::RenderTarget(V2i size, i32 downscale, const std::string& name, bool withDepth, u32 formatCode)
    : fullSize(size), divisor(downscale), withDepthBuffer(withDepth) {
    // Must come before the divisions below, which a divisor of 0 would break.
    if (divisor < 1) {
        TUL_LOG_ERROR("Render target '%s': downscale %d taken as 1", name.c_str(), downscale);
        divisor = 1;
    }
    // Whole-number division drops the remainder: 1366 x 768 with divisor 4 gives 341 x 192.
    const u16 width = static_cast<u16>(size.x / divisor);
    const u16 height = static_cast<u16>(size.y / divisor);
    textureName = textureSource()(name, formatCode, width, height);

    GL::Backend& gl = GL::backend();
    gl.genFramebuffers(1, &frameBufferName);
    gl.bindFramebuffer(GL_FRAMEBUFFER, frameBufferName);
    gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textureName, 0);
    if (withDepthBuffer) {
        gl.genRenderbuffers(1, &depthBufferName);
        gl.bindRenderbuffer(GL_RENDERBUFFER, depthBufferName);
        gl.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, width, height);
        gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
        // Attaching goes by name, so the render buffer needn't stay bound. It has the texture's
        // size.
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBufferName);
    }
    // Nothing relies on the answer; an incomplete target simply draws
    // nothing. It is worth a line in the log, though.
    const GLenum status = gl.checkFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        TUL_LOG_ERROR("Render target '%s' (%d x %d) is incomplete: 0x%04X", name.c_str(), width, height,
                      static_cast<unsigned>(status));
    }
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
}

RenderTarget::~RenderTarget() {
    GL::Backend& gl = GL::backend();
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    // The window's frame buffer is bound now, whatever was current: the
    // remembered binding must not keep pointing at a deleted target.
    resetBinding();
    gl.deleteFramebuffers(1, &frameBufferName);
    if (withDepthBuffer) {
        gl.deleteRenderbuffers(1, &depthBufferName);
    }
}

// boundRect is left alone, so currentRect() still gives the last target's rectangle while the
// window is bound.
void RenderTarget::resetBinding() {
    boundTarget = nullptr;
    boundFrameBuffer = 0;
}

void RenderTarget::bind(const Rect& rect) {
    boundTarget = this;
    boundFrameBuffer = frameBufferName;
    // The rectangle is kept undivided, so passing currentRect() back to bind() restores the same
    // viewport. With divisor 2, 1280 x 720 is remembered and 640 x 360 is set; remembering the
    // latter would halve it again on restoring.
    boundRect = rect;
    GL::Backend& gl = GL::backend();
    gl.bindFramebuffer(GL_FRAMEBUFFER, frameBufferName);
    // Only the size shrinks with the texture, never the origin.
    const i32 width = rect.width / divisor;
    const i32 height = rect.height / divisor;
    gl.viewport(rect.x, rect.y, width, height);
    gl.scissor(rect.x, rect.y, width, height);
    // The draw buffer is state of the bound frame buffer, so this has to follow bindFramebuffer,
    // and unbinding needs no call to set it back.
    gl.drawBuffer(GL_COLOR_ATTACHMENT0);
    if (withDepthBuffer) {
        gl.bindRenderbuffer(GL_RENDERBUFFER, depthBufferName);
    }
}

void RenderTarget::unbind() {
    resetBinding();
    GL::Backend& gl = GL::backend();
    if (withDepthBuffer) {
        gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Uses the full rectangle, since the divisor applies only to the target's own texture.
void RenderTarget::unbindToViewport(const Rect& rect) {
    unbind();
    GL::backend().viewport(rect.x, rect.y, rect.width, rect.height);
    GL::backend().scissor(rect.x, rect.y, rect.width, rect.height);
}

void RenderTarget::bindScreen(const Rect& rect) {
    resetBinding();
    GL::Backend& gl = GL::backend();
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.viewport(rect.x, rect.y, rect.width, rect.height);
    gl.scissor(rect.x, rect.y, rect.width, rect.height);
}

// Acts on whichever frame buffer is bound. While the scissor test is on, only the box set by the
// last bind is cleared.
void RenderTarget::clear(const color4f& colour) {
    GL::backend().clearColor(colour.r, colour.g, colour.b, colour.a);
    GL::backend().clear(GL_COLOR_BUFFER_BIT);
}

} // namespace TUL
