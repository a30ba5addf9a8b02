/*
 * Checks off-screen render targets through the GL calls they record. A target gets its colour
 * texture by name, from the texture manager or from an installed source, then builds a frame
 * buffer around it and, if asked, a depth buffer. Binding makes it the current target, which the
 * static queries report until the screen is bound or the target is deleted. The current target,
 * the last rectangle, the texture source and the manager's textures outlive a single object, so
 * tests have to leave them as they found them.
 */
#include <gtest/gtest.h>

#include <memory>
#include "platform/OpenGL/RecordingBackend.h"
#include "platform/OpenGL/RenderTarget.h"
#include "resources/TextureManager.h"

namespace {

using namespace TUL;
using GL::Call;
using GL::Calls;
using Rect = RenderTarget::Rect;

// Targets keep their colour textures in the texture manager.
class RenderTargetTest : public ::testing::Test {
protected:
    // Textures are kept by name beyond their targets, so one left behind could be handed to a
    // later test, which would then miss the creation calls it expects.
    void TearDown() override { TextureManager::instance().clear(); }
};

TEST_F(RenderTargetTest, DownscaledTargetShrinksTextureAndViewportButNotTheOrigin) {
    GL::RecordingBackend gl;
    // The downscale of 2 divides the size once, 1000x500 to 500x250, for the texture and the depth
    // buffer alike.
    RenderTarget target(V2i(1000, 500), 2, "rt_downscaled", true, RenderTarget::formatRGBA8);
    const u32 texture = target.texture();
    // The final 0 of glTexImage2D is a null pixel pointer: storage is allocated, nothing uploaded.
    // Completeness is checked while the frame buffer is still bound, because the check looks at
    // the bound one. Texture, render buffer and frame buffer are all unbound by the end, so
    // creating a target leaves drawing on the window.
    EXPECT_EQ(gl.calls, (Calls{{"glGenTextures", {1}},
                               {"glBindTexture", {GL_TEXTURE_2D, f64(texture)}},
                               {"glPixelStorei", {GL_UNPACK_ALIGNMENT, 1}},
                               {"glTexImage2D", {GL_TEXTURE_2D, 0, GL_RGBA, 500, 250, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0}},
                               {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP}},
                               {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP}},
                               {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}},
                               {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}},
                               {"glBindTexture", {GL_TEXTURE_2D, 0}},
                               {"glGenFramebuffers", {1}},
                               {"glBindFramebuffer", {GL_FRAMEBUFFER, 1}},
                               {"glFramebufferTexture2D", {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, f64(texture), 0}},
                               {"glGenRenderbuffers", {1}},
                               {"glBindRenderbuffer", {GL_RENDERBUFFER, 1}},
                               {"glRenderbufferStorage", {GL_RENDERBUFFER, GL_DEPTH_COMPONENT, 500, 250}},
                               {"glBindRenderbuffer", {GL_RENDERBUFFER, 0}},
                               {"glFramebufferRenderbuffer", {GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 1}},
                               {"glCheckFramebufferStatus", {GL_FRAMEBUFFER}},
                               {"glBindFramebuffer", {GL_FRAMEBUFFER, 0}}}));

    gl.clear();
    // The rectangle is given at full size and the target divides its width and height by the
    // downscale; 10, 20 pass through unchanged.
    target.bind(Rect{10, 20, 1000, 500});
    EXPECT_EQ(gl.calls, (Calls{{"glBindFramebuffer", {GL_FRAMEBUFFER, 1}},
                               {"glViewport", {10, 20, 500, 250}},
                               {"glScissor", {10, 20, 500, 250}},
                               {"glDrawBuffer", {GL_COLOR_ATTACHMENT0}},
                               {"glBindRenderbuffer", {GL_RENDERBUFFER, 1}}}));
    EXPECT_EQ(RenderTarget::current(), &target);
    EXPECT_EQ(RenderTarget::currentFrameBuffer(), 1u);

    // The screen binding forgets the target but keeps the last rectangle.
    gl.clear();
    RenderTarget::bindScreen(Rect{0, 0, 1920, 1080});
    EXPECT_EQ(gl.calls, (Calls{{"glBindFramebuffer", {GL_FRAMEBUFFER, 0}},
                               {"glViewport", {0, 0, 1920, 1080}},
                               {"glScissor", {0, 0, 1920, 1080}}}));
    EXPECT_EQ(RenderTarget::current(), nullptr);
    EXPECT_EQ(RenderTarget::currentFrameBuffer(), 0u);
    // This is the rectangle as passed to bind, before the downscale, and not the 500x250 viewport.
    EXPECT_EQ(RenderTarget::currentRect(), (Rect{10, 20, 1000, 500}));

    gl.clear();
    // Works on a target that is no longer current, and unlike the screen binding it also unbinds
    // the depth render buffer.
    target.unbindToViewport(Rect{1, 2, 3, 4});
    EXPECT_EQ(gl.calls, (Calls{{"glBindRenderbuffer", {GL_RENDERBUFFER, 0}},
                               {"glBindFramebuffer", {GL_FRAMEBUFFER, 0}},
                               {"glViewport", {1, 2, 3, 4}},
                               {"glScissor", {1, 2, 3, 4}}}));

    gl.clear();
    // Only colour is cleared, not depth. The components are exact in binary, so they compare equal
    // to the recorded numbers.
    RenderTarget::clear(color4f(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(gl.calls, (Calls{{"glClearColor", {0.25, 0.5, 0.75, 1}}, {"glClear", {GL_COLOR_BUFFER_BIT}}}));
}

TEST_F(RenderTargetTest, DeletingATargetKeepsItsTextureForTheNextTargetOfThatName) {
    GL::RecordingBackend gl;
    auto first = std::make_unique<RenderTarget>(V2i(64, 32), 1, "rt_shared", false, RenderTarget::formatRGBA32F);
    EXPECT_EQ(gl.callsOf("glTexImage2D"),
              (Calls{{"glTexImage2D", {GL_TEXTURE_2D, 0, GL_RGBA32F, 64, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0}}}));
    const u32 texture = first->texture();
    // Bound on purpose: only a current target can show that deletion resets the binding.
    first->bind(Rect{0, 0, 64, 32});
    ASSERT_EQ(RenderTarget::current(), first.get());

    gl.clear();
    first.reset();
    // No depth buffer to delete; the texture is not deleted either.
    EXPECT_EQ(gl.calls, (Calls{{"glBindFramebuffer", {GL_FRAMEBUFFER, 0}}, {"glDeleteFramebuffers", {1, 1}}}));
    // The window's frame buffer is bound now: no binding points at the
    // deleted target.
    EXPECT_EQ(RenderTarget::current(), nullptr);
    EXPECT_EQ(RenderTarget::currentFrameBuffer(), 0u);

    gl.clear();
    // Same name, size and format as the deleted target, so its texture is taken over without a new
    // allocation.
    RenderTarget second(V2i(64, 32), 1, "rt_shared", false, RenderTarget::formatRGBA32F);
    EXPECT_EQ(second.texture(), texture);
    EXPECT_EQ(gl.count("glGenTextures"), 0u);
    EXPECT_EQ(gl.count("glTexImage2D"), 0u);
}

TEST_F(RenderTargetTest, ATextureSourceCanBeInstalled) {
    GL::RecordingBackend gl;
    std::string asked;
    // The source receives the size after the downscale.
    RenderTarget::setTextureSource([&](const std::string& name, u32 format, u16 w, u16 h) {
        asked = name + " " + std::to_string(format) + " " + std::to_string(w) + "x" + std::to_string(h);
        return 77u;
    });
    {
        RenderTarget target(V2i(300, 200), 0, "rt_from_source", false, RenderTarget::formatRGBA8);
        // A downscale below 1 counts as 1.
        EXPECT_EQ(target.downscale(), 1);
        EXPECT_EQ(target.texture(), 77u);
    }
    // The source holds a reference to a local string and would outlast this test, so it is removed
    // before the string goes. The inner scope has already destroyed the target by then.
    RenderTarget::setTextureSource(nullptr);
    EXPECT_EQ(asked, "rt_from_source 4 300x200");
}

} // namespace
