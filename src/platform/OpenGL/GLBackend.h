#pragma once
// The seam under the engine's GL call layer (platform/OpenGL/GL.h). Every
// OpenGL call of the engine goes through one Backend: the real one calls the
// driver through GLEW; the recording one (RecordingBackend.h) writes the
// calls down, so the call sequences of the layer are tested without a
// display. Each method is one GL entry point with its arguments.
#include <string>
#include <GL/glew.h>
#include "core/Types.h"

namespace TUL::GL {

class Backend {
public:
    virtual ~Backend() = default;

    // State.
    virtual void enable(GLenum capability) = 0;
    virtual void disable(GLenum capability) = 0;
    virtual void enableClientState(GLenum array) = 0;
    virtual void disableClientState(GLenum array) = 0;
    virtual void color4f(f32 r, f32 g, f32 b, f32 a) = 0;
    virtual void depthMask(bool enable) = 0;
    virtual void clearColor(f32 r, f32 g, f32 b, f32 a) = 0;
    virtual void clear(GLbitfield mask) = 0;
    virtual void blendFuncSeparate(GLenum srcColor, GLenum dstColor, GLenum srcAlpha, GLenum dstAlpha) = 0;
    virtual void lineWidth(f32 width) = 0;
    virtual void matrixMode(GLenum mode) = 0;
    virtual void loadIdentity() = 0;
    virtual void scalef(f32 x, f32 y, f32 z) = 0;
    virtual void pushMatrix() = 0;
    virtual void popMatrix() = 0;
    virtual void ortho(f64 left, f64 right, f64 bottom, f64 top, f64 zNear, f64 zFar) = 0;
    // glColor4ubv: red, green, blue and alpha bytes.
    virtual void color4ubv(const u8* rgba) = 0;
    virtual void texEnvi(GLenum target, GLenum parameter, i32 value) = 0;
    virtual void viewport(i32 x, i32 y, i32 width, i32 height) = 0;
    virtual void scissor(i32 x, i32 y, i32 width, i32 height) = 0;
    virtual void drawBuffer(GLenum buffer) = 0;
    virtual std::string getString(GLenum name) = 0;
    virtual void readPixels(i32 x, i32 y, i32 width, i32 height, GLenum format, GLenum type, void* data) = 0;

    // Textures.
    virtual void genTextures(i32 count, u32* names) = 0;
    virtual void deleteTextures(i32 count, const u32* names) = 0;
    virtual void bindTexture(GLenum target, u32 name) = 0;
    // glActiveTexture: the unit that later texture binds and parameters reach.
    virtual void activeTexture(GLenum unit) = 0;
    virtual void texParameteri(GLenum target, GLenum parameter, i32 value) = 0;
    virtual void pixelStorei(GLenum parameter, i32 value) = 0;
    virtual void texImage2D(GLenum target, i32 level, i32 internalFormat, i32 width, i32 height,
                            i32 border, GLenum format, GLenum type, const void* pixels) = 0;
    virtual void texSubImage2D(GLenum target, i32 level, i32 x, i32 y, i32 width, i32 height,
                               GLenum format, GLenum type, const void* pixels) = 0;

    // Shaders and programs.
    virtual u32 createShader(GLenum type) = 0;
    virtual void shaderSource(u32 shader, i32 count, const char* const* sources, const i32* lengths) = 0;
    virtual void compileShader(u32 shader) = 0;
    virtual void deleteShader(u32 shader) = 0;
    virtual u32 createProgram() = 0;
    virtual void bindAttribLocation(u32 program, u32 index, const char* name) = 0;
    virtual void attachShader(u32 program, u32 shader) = 0;
    virtual void linkProgram(u32 program) = 0;
    virtual i32 getProgramiv(u32 program, GLenum parameter) = 0;
    // Reads at most capacity characters (terminator included) into log.
    virtual void getProgramInfoLog(u32 program, i32 capacity, char* log) = 0;
    virtual void deleteProgram(u32 program) = 0;
    virtual void useProgram(u32 program) = 0;
    virtual i32 getUniformLocation(u32 program, const char* name) = 0;
    virtual i32 getAttribLocation(u32 program, const char* name) = 0;
    // The name of an active attribute or uniform, read into a buffer of
    // capacity characters.
    virtual std::string getActiveAttrib(u32 program, u32 index, i32 capacity) = 0;
    virtual std::string getActiveUniform(u32 program, u32 index, i32 capacity) = 0;
    // glUniform{1..4}f and glUniform{1..4}i.
    virtual void uniformf(i32 location, i32 components, const f32* values) = 0;
    virtual void uniformi(i32 location, i32 components, const i32* values) = 0;
    // glUniform{1..4}fv and glUniform{1..4}iv.
    virtual void uniformfv(i32 location, i32 components, i32 count, const f32* values) = 0;
    virtual void uniformiv(i32 location, i32 components, i32 count, const i32* values) = 0;
    // glUniformMatrix{columns}x{rows}fv (glUniformMatrix{n}fv when square).
    virtual void uniformMatrix(i32 location, i32 columns, i32 rows, i32 count, bool transpose,
                               const f32* values) = 0;

    // Vertex attributes, buffers and drawing.
    virtual void enableVertexAttribArray(u32 index) = 0;
    virtual void disableVertexAttribArray(u32 index) = 0;
    virtual void vertexAttribPointer(u32 index, i32 components, GLenum type, bool normalized,
                                     i32 stride, std::size_t offset) = 0;
    virtual void genBuffers(i32 count, u32* names) = 0;
    virtual void deleteBuffers(i32 count, const u32* names) = 0;
    virtual void bindBuffer(GLenum target, u32 name) = 0;
    virtual void bufferData(GLenum target, std::size_t bytes, const void* data, GLenum usage) = 0;
    // Client-memory arrays of the fixed-function path (no buffer bound).
    virtual void vertexPointer(i32 components, GLenum type, i32 stride, const void* data) = 0;
    virtual void colorPointer(i32 components, GLenum type, i32 stride, const void* data) = 0;
    virtual void texCoordPointer(i32 components, GLenum type, i32 stride, const void* data) = 0;
    virtual void drawArrays(GLenum mode, i32 first, i32 count) = 0;
    virtual void drawElements(GLenum mode, i32 count, GLenum type, const void* indices) = 0;
    // False when the driver lacks the instanced draw; the call is then not made.
    virtual bool hasDrawArraysInstanced() = 0;
    virtual void drawArraysInstanced(GLenum mode, i32 first, i32 count, i32 instances) = 0;

    // Frame and render buffers.
    virtual void genFramebuffers(i32 count, u32* names) = 0;
    virtual void deleteFramebuffers(i32 count, const u32* names) = 0;
    virtual void bindFramebuffer(GLenum target, u32 name) = 0;
    virtual void framebufferTexture2D(GLenum target, GLenum attachment, GLenum textureTarget,
                                      u32 texture, i32 level) = 0;
    virtual GLenum checkFramebufferStatus(GLenum target) = 0;
    virtual void genRenderbuffers(i32 count, u32* names) = 0;
    virtual void deleteRenderbuffers(i32 count, const u32* names) = 0;
    virtual void bindRenderbuffer(GLenum target, u32 name) = 0;
    virtual void renderbufferStorage(GLenum target, GLenum format, i32 width, i32 height) = 0;
    virtual void framebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbufferTarget,
                                         u32 renderbuffer) = 0;
};

// The backend in use: the real one unless a test installed another.
Backend& backend();
// Installs a backend (not owned); null goes back to the real one.
void setBackend(Backend* backend);
// The driver backend. Its entry points beyond OpenGL 1.1 come from GLEW, so
// they do nothing until GLEW has been started on a current context.
Backend& realBackend();

} // namespace TUL::GL
