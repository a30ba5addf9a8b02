/*
 * Sits between the engine and the driver: constructing the object makes it the installed backend,
 * and destroying it uninstalls it. In between, a GL call lands in a thin override that hands the
 * same arguments to the real backend and returns its answer. The three draw overrides first raise
 * a shared counter, which the benchmark reads before and after a frame. Nothing is cached,
 * filtered or reordered, so the driver gets the same sequence of calls as it would without this
 * layer.
 */
#pragma once
// A GL backend that passes every call on to the driver and counts the draw
// calls (arrays, elements, instanced arrays), so a benchmark can say how
// many draw calls a frame of the engine makes while drawing for real.
#include <string>
#include "platform/OpenGL/GLBackend.h"

namespace KestraneBench {

// A call added to the backend interface needs its forward here too, and one that draws needs the
// increment as well, or the count falls short of what the driver is asked to do.
class CountingBackend final : public TUL::GL::Backend {
public:
    using f32 = TUL::f32;
    using i32 = TUL::i32;
    using u32 = TUL::u32;

    // Installs itself in front of the driver while it lives.
    CountingBackend() : inner(TUL::GL::realBackend()) { TUL::GL::setBackend(this); }
    // Passes null whichever backend is installed at that moment, and the one installed before this
    // object is not remembered. Lifetimes of two such objects should therefore not overlap.
    ~CountingBackend() override { TUL::GL::setBackend(nullptr); }
    // A copy would not install itself, yet its destructor would uninstall the backend while the
    // first object is still alive.
    CountingBackend(const CountingBackend&) = delete;
    CountingBackend& operator=(const CountingBackend&) = delete;

    // Counts calls, not vertices or instances, and is not reset here: a caller subtracts two
    // readings or sets it to zero itself. It is a plain integer, so it has to be read on the
    // thread that makes the GL calls.
    unsigned long long drawCalls = 0;

    // State changes go through even when they repeat the current state, so redundant ones still
    // cost their driver time in a measured frame.
    void enable(GLenum capability) override { inner.enable(capability); }
    void disable(GLenum capability) override { inner.disable(capability); }
    void enableClientState(GLenum array) override { inner.enableClientState(array); }
    void disableClientState(GLenum array) override { inner.disableClientState(array); }
    void color4f(f32 r, f32 g, f32 b, f32 a) override { inner.color4f(r, g, b, a); }
    void depthMask(bool enable) override { inner.depthMask(enable); }
    void clearColor(f32 r, f32 g, f32 b, f32 a) override { inner.clearColor(r, g, b, a); }
    // Clears write to the framebuffer but are not draw calls, so they leave the count alone.
    void clear(GLbitfield mask) override { inner.clear(mask); }
    void blendFuncSeparate(GLenum srcColor, GLenum dstColor, GLenum srcAlpha, GLenum dstAlpha) override {
        inner.blendFuncSeparate(srcColor, dstColor, srcAlpha, dstAlpha);
    }
    void lineWidth(f32 width) override { inner.lineWidth(width); }
    void matrixMode(GLenum mode) override { inner.matrixMode(mode); }
    void loadIdentity() override { inner.loadIdentity(); }
    void scalef(f32 x, f32 y, f32 z) override { inner.scalef(x, y, z); }
    void pushMatrix() override { inner.pushMatrix(); }
    void popMatrix() override { inner.popMatrix(); }
    void ortho(TUL::f64 l, TUL::f64 r, TUL::f64 b, TUL::f64 t, TUL::f64 n, TUL::f64 f) override {
        inner.ortho(l, r, b, t, n, f);
    }
    void color4ubv(const TUL::u8* rgba) override { inner.color4ubv(rgba); }
    void texEnvi(GLenum target, GLenum parameter, i32 value) override { inner.texEnvi(target, parameter, value); }
    // The pointer is handed on without copying what it points to. GL reads client arrays at the
    // draw call, so the caller's memory must stay valid until then; with an array buffer bound, GL
    // takes the value as an offset into it instead.
    void vertexPointer(i32 n, GLenum type, i32 stride, const void* data) override {
        inner.vertexPointer(n, type, stride, data);
    }
    void colorPointer(i32 n, GLenum type, i32 stride, const void* data) override {
        inner.colorPointer(n, type, stride, data);
    }
    void texCoordPointer(i32 n, GLenum type, i32 stride, const void* data) override {
        inner.texCoordPointer(n, type, stride, data);
    }
    void viewport(i32 x, i32 y, i32 width, i32 height) override { inner.viewport(x, y, width, height); }
    void scissor(i32 x, i32 y, i32 width, i32 height) override { inner.scissor(x, y, width, height); }
    void drawBuffer(GLenum buffer) override { inner.drawBuffer(buffer); }
    std::string getString(GLenum name) override { return inner.getString(name); }
    // The driver writes straight into the caller's memory, which must have room for all the rows,
    // including any padding the pack alignment adds.
    void readPixels(i32 x, i32 y, i32 width, i32 height, GLenum format, GLenum type, void* data) override {
        inner.readPixels(x, y, width, height, format, type, data);
    }
    void genTextures(i32 count, u32* names) override { inner.genTextures(count, names); }
    void deleteTextures(i32 count, const u32* names) override { inner.deleteTextures(count, names); }
    void bindTexture(GLenum target, u32 name) override { inner.bindTexture(target, name); }
    void activeTexture(GLenum unit) override { inner.activeTexture(unit); }
    void texParameteri(GLenum target, GLenum parameter, i32 value) override {
        inner.texParameteri(target, parameter, value);
    }
    // Affects the transfers that follow, so its place in the sequence matters. With GL's default
    // alignment of 4, a row of three RGB byte pixels holds 9 bytes but takes up 12.
    void pixelStorei(GLenum parameter, i32 value) override { inner.pixelStorei(parameter, value); }
    // In GL, null pixels reserve the storage without filling it, so null is a legitimate argument
    // and is passed on like any other.
    void texImage2D(GLenum target, i32 level, i32 internalFormat, i32 width, i32 height, i32 border, GLenum format,
                    GLenum type, const void* pixels) override {
        inner.texImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
    }
    void texSubImage2D(GLenum target, i32 level, i32 x, i32 y, i32 width, i32 height, GLenum format, GLenum type,
                       const void* pixels) override {
        inner.texSubImage2D(target, level, x, y, width, height, format, type, pixels);
    }
    u32 createShader(GLenum type) override { return inner.createShader(type); }
    // In GL, null lengths mean that the sources end in a zero character; the strings are not
    // looked at here.
    void shaderSource(u32 shader, i32 count, const char* const* sources, const i32* lengths) override {
        inner.shaderSource(shader, count, sources, lengths);
    }
    void compileShader(u32 shader) override { inner.compileShader(shader); }
    void deleteShader(u32 shader) override { inner.deleteShader(shader); }
    u32 createProgram() override { return inner.createProgram(); }
    // GL applies the binding at the program's next link, so the caller has to make this call
    // before linkProgram.
    void bindAttribLocation(u32 program, u32 index, const char* name) override {
        inner.bindAttribLocation(program, index, name);
    }
    void attachShader(u32 program, u32 shader) override { inner.attachShader(program, shader); }
    void linkProgram(u32 program) override { inner.linkProgram(program); }
    i32 getProgramiv(u32 program, GLenum parameter) override { return inner.getProgramiv(program, parameter); }
    void getProgramInfoLog(u32 program, i32 capacity, char* log) override {
        inner.getProgramInfoLog(program, capacity, log);
    }
    void deleteProgram(u32 program) override { inner.deleteProgram(program); }
    void useProgram(u32 program) override { inner.useProgram(program); }
    // GL answers -1 for a name that is not an active uniform; the value goes back unchanged, and
    // the caller has to deal with it.
    i32 getUniformLocation(u32 program, const char* name) override { return inner.getUniformLocation(program, name); }
    i32 getAttribLocation(u32 program, const char* name) override { return inner.getAttribLocation(program, name); }
    std::string getActiveAttrib(u32 program, u32 index, i32 capacity) override {
        return inner.getActiveAttrib(program, index, capacity);
    }
    std::string getActiveUniform(u32 program, u32 index, i32 capacity) override {
        return inner.getActiveUniform(program, index, capacity);
    }
    void uniformf(i32 location, i32 components, const f32* values) override {
        inner.uniformf(location, components, values);
    }
    void uniformi(i32 location, i32 components, const i32* values) override {
        inner.uniformi(location, components, values);
    }
    void uniformfv(i32 location, i32 components, i32 count, const f32* values) override {
        inner.uniformfv(location, components, count, values);
    }
    void uniformiv(i32 location, i32 components, i32 count, const i32* values) override {
        inner.uniformiv(location, components, count, values);
    }
    void uniformMatrix(i32 location, i32 columns, i32 rows, i32 count, bool transpose, const f32* values) override {
        inner.uniformMatrix(location, columns, rows, count, transpose, values);
    }
    void enableVertexAttribArray(u32 index) override { inner.enableVertexAttribArray(index); }
    void disableVertexAttribArray(u32 index) override { inner.disableVertexAttribArray(index); }
    // The offset counts from the start of the buffer bound to the array target when this call is
    // made, so bindBuffer has to come first.
    void vertexAttribPointer(u32 index, i32 components, GLenum type, bool normalized, i32 stride,
                             std::size_t offset) override {
        inner.vertexAttribPointer(index, components, type, normalized, stride, offset);
    }
    void genBuffers(i32 count, u32* names) override { inner.genBuffers(count, names); }
    void deleteBuffers(i32 count, const u32* names) override { inner.deleteBuffers(count, names); }
    void bindBuffer(GLenum target, u32 name) override { inner.bindBuffer(target, name); }
    void bufferData(GLenum target, std::size_t bytes, const void* data, GLenum usage) override {
        inner.bufferData(target, bytes, data, usage);
    }
    // The increment comes before the forward and does not look at the arguments, so a draw of zero
    // vertices counts as one call too.
    void drawArrays(GLenum mode, i32 first, i32 count) override {
        ++drawCalls;
        inner.drawArrays(mode, first, count);
    }
    void drawElements(GLenum mode, i32 count, GLenum type, const void* indices) override {
        ++drawCalls;
        inner.drawElements(mode, count, type, indices);
    }
    // The driver's own answer, so that callers take the same drawing path as without the counter.
    // The path shows in the count: 100 copies drawn in one instanced call add 1, drawn one by one
    // they add 100.
    bool hasDrawArraysInstanced() override { return inner.hasDrawArraysInstanced(); }
    // Adds 1 whatever the number of instances.
    void drawArraysInstanced(GLenum mode, i32 first, i32 count, i32 instances) override {
        ++drawCalls;
        inner.drawArraysInstanced(mode, first, count, instances);
    }
    void genFramebuffers(i32 count, u32* names) override { inner.genFramebuffers(count, names); }
    void deleteFramebuffers(i32 count, const u32* names) override { inner.deleteFramebuffers(count, names); }
    void bindFramebuffer(GLenum target, u32 name) override { inner.bindFramebuffer(target, name); }
    void framebufferTexture2D(GLenum target, GLenum attachment, GLenum textureTarget, u32 texture, i32 level) override {
        inner.framebufferTexture2D(target, attachment, textureTarget, texture, level);
    }
    GLenum checkFramebufferStatus(GLenum target) override { return inner.checkFramebufferStatus(target); }
    void genRenderbuffers(i32 count, u32* names) override { inner.genRenderbuffers(count, names); }
    void deleteRenderbuffers(i32 count, const u32* names) override { inner.deleteRenderbuffers(count, names); }
    void bindRenderbuffer(GLenum target, u32 name) override { inner.bindRenderbuffer(target, name); }
    void renderbufferStorage(GLenum target, GLenum format, i32 width, i32 height) override {
        inner.renderbufferStorage(target, format, width, height);
    }
    void framebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbufferTarget,
                                 u32 renderbuffer) override {
        inner.framebufferRenderbuffer(target, attachment, renderbufferTarget, renderbuffer);
    }

private:
    // Taken from realBackend() before the constructor installs this object, so forwarded calls go
    // to the driver's backend and do not come back here. It is a borrowed reference: the backend
    // behind it has to outlive this object, and nothing here destroys it.
    TUL::GL::Backend& inner;
};

} // namespace KestraneBench
