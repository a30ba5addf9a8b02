#pragma once
// A GL backend that records every call instead of drawing, so logic above
// the GL call layer is tested without a display:
//
//   TUL::GL::RecordingBackend gl;          // installs itself
//   TUL::GL::enableScissorTest();
//   EXPECT_EQ(gl.calls, (TUL::GL::Calls{{"glEnable", {GL_SCISSOR_TEST}}}));
//
// Numbers (enums, names, sizes, floats) are kept as f64, which holds every
// 32-bit value exactly; a string argument (attribute or uniform name) goes
// to text, and a data pointer is recorded as 1 (data) or 0 (none). Object
// names are handed out counting up from 1, per kind.
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>
#include "platform/OpenGL/GLBackend.h"

namespace TUL::GL {

struct Call {
    Call(std::string function_, std::vector<f64> args_ = {}, std::string text_ = std::string())
        : function(std::move(function_)), args(std::move(args_)), text(std::move(text_)) {}

    std::string function;
    std::vector<f64> args;
    std::string text;

    bool operator==(const Call& other) const = default;
};
using Calls = std::vector<Call>;

// Readable test failures.
void PrintTo(const Call& call, std::ostream* out);
std::string toString(const Call& call);

class RecordingBackend final : public Backend {
public:
    // Installs itself as the backend while it lives.
    RecordingBackend();
    ~RecordingBackend() override;

    Calls calls;
    // Answers to queries.
    std::map<GLenum, std::string> strings;   // glGetString
    i32 linkStatus = GL_TRUE;
    std::string infoLog;
    std::vector<std::string> activeAttributes;
    std::vector<std::string> activeUniforms;
    bool instancedDrawing = true;
    GLenum framebufferStatus = GL_FRAMEBUFFER_COMPLETE;
    // The float data of every glTexImage2D with GL_FLOAT data, in order
    // (width x height x channels values; empty for a call without data).
    std::vector<std::vector<f32>> floatUploads;
    // The same for every glTexSubImage2D with GL_FLOAT data.
    std::vector<std::vector<f32>> floatSubUploads;

    // A vertex drawn from the client arrays: position, texture coordinates
    // (0 without that array) and colour (the current colour without the
    // colour array).
    struct DrawnVertex {
        f32 x = 0.0f, y = 0.0f, u = 0.0f, v = 0.0f;
        u8 r = 255, g = 255, b = 255, a = 255;
    };
    // The vertices of each glDrawArrays or glDrawElements made with the
    // client vertex array on, copied at the draw, in draw order.
    struct DrawnBatch {
        GLenum mode = 0;
        std::vector<DrawnVertex> vertices;
    };
    std::vector<DrawnBatch> drawn;

    // The calls of one function, in order.
    Calls callsOf(const std::string& function) const;
    std::size_t count(const std::string& function) const;
    void clear() {
        calls.clear();
        drawn.clear();
    }

    void enable(GLenum capability) override;
    void disable(GLenum capability) override;
    void enableClientState(GLenum array) override;
    void disableClientState(GLenum array) override;
    void color4f(f32 r, f32 g, f32 b, f32 a) override;
    void depthMask(bool enable) override;
    void clearColor(f32 r, f32 g, f32 b, f32 a) override;
    void clear(GLbitfield mask) override;
    void blendFuncSeparate(GLenum srcColor, GLenum dstColor, GLenum srcAlpha, GLenum dstAlpha) override;
    void lineWidth(f32 width) override;
    void matrixMode(GLenum mode) override;
    void loadIdentity() override;
    void scalef(f32 x, f32 y, f32 z) override;
    void pushMatrix() override;
    void popMatrix() override;
    void ortho(f64 left, f64 right, f64 bottom, f64 top, f64 zNear, f64 zFar) override;
    void color4ubv(const u8* rgba) override;
    void texEnvi(GLenum target, GLenum parameter, i32 value) override;
    void viewport(i32 x, i32 y, i32 width, i32 height) override;
    void scissor(i32 x, i32 y, i32 width, i32 height) override;
    void drawBuffer(GLenum buffer) override;
    std::string getString(GLenum name) override;
    void readPixels(i32 x, i32 y, i32 width, i32 height, GLenum format, GLenum type, void* data) override;

    void genTextures(i32 count, u32* names) override;
    void deleteTextures(i32 count, const u32* names) override;
    void bindTexture(GLenum target, u32 name) override;
    void activeTexture(GLenum unit) override;
    void texParameteri(GLenum target, GLenum parameter, i32 value) override;
    void pixelStorei(GLenum parameter, i32 value) override;
    void texImage2D(GLenum target, i32 level, i32 internalFormat, i32 width, i32 height, i32 border,
                    GLenum format, GLenum type, const void* pixels) override;
    void texSubImage2D(GLenum target, i32 level, i32 x, i32 y, i32 width, i32 height, GLenum format,
                       GLenum type, const void* pixels) override;

    u32 createShader(GLenum type) override;
    void shaderSource(u32 shader, i32 count, const char* const* sources, const i32* lengths) override;
    void compileShader(u32 shader) override;
    void deleteShader(u32 shader) override;
    u32 createProgram() override;
    void bindAttribLocation(u32 program, u32 index, const char* name) override;
    void attachShader(u32 program, u32 shader) override;
    void linkProgram(u32 program) override;
    i32 getProgramiv(u32 program, GLenum parameter) override;
    void getProgramInfoLog(u32 program, i32 capacity, char* log) override;
    void deleteProgram(u32 program) override;
    void useProgram(u32 program) override;
    i32 getUniformLocation(u32 program, const char* name) override;
    i32 getAttribLocation(u32 program, const char* name) override;
    std::string getActiveAttrib(u32 program, u32 index, i32 capacity) override;
    std::string getActiveUniform(u32 program, u32 index, i32 capacity) override;
    void uniformf(i32 location, i32 components, const f32* values) override;
    void uniformi(i32 location, i32 components, const i32* values) override;
    void uniformfv(i32 location, i32 components, i32 count, const f32* values) override;
    void uniformiv(i32 location, i32 components, i32 count, const i32* values) override;
    void uniformMatrix(i32 location, i32 columns, i32 rows, i32 count, bool transpose,
                       const f32* values) override;

    void enableVertexAttribArray(u32 index) override;
    void disableVertexAttribArray(u32 index) override;
    void vertexAttribPointer(u32 index, i32 components, GLenum type, bool normalized, i32 stride,
                             std::size_t offset) override;
    void genBuffers(i32 count, u32* names) override;
    void deleteBuffers(i32 count, const u32* names) override;
    void bindBuffer(GLenum target, u32 name) override;
    void bufferData(GLenum target, std::size_t bytes, const void* data, GLenum usage) override;
    void vertexPointer(i32 components, GLenum type, i32 stride, const void* data) override;
    void colorPointer(i32 components, GLenum type, i32 stride, const void* data) override;
    void texCoordPointer(i32 components, GLenum type, i32 stride, const void* data) override;
    void drawArrays(GLenum mode, i32 first, i32 count) override;
    void drawElements(GLenum mode, i32 count, GLenum type, const void* indices) override;
    bool hasDrawArraysInstanced() override;
    void drawArraysInstanced(GLenum mode, i32 first, i32 count, i32 instances) override;

    void genFramebuffers(i32 count, u32* names) override;
    void deleteFramebuffers(i32 count, const u32* names) override;
    void bindFramebuffer(GLenum target, u32 name) override;
    void framebufferTexture2D(GLenum target, GLenum attachment, GLenum textureTarget, u32 texture,
                              i32 level) override;
    GLenum checkFramebufferStatus(GLenum target) override;
    void genRenderbuffers(i32 count, u32* names) override;
    void deleteRenderbuffers(i32 count, const u32* names) override;
    void bindRenderbuffer(GLenum target, u32 name) override;
    void renderbufferStorage(GLenum target, GLenum format, i32 width, i32 height) override;
    void framebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbufferTarget,
                                 u32 renderbuffer) override;

private:
    void record(const char* function, std::vector<f64> args, std::string text = std::string());
    void generate(const char* function, u32& counter, i32 count, u32* names);
    // Records the count, then each name.
    void recordDeletion(const char* function, i32 count, const u32* names);

    struct ClientArray {
        i32 components = 0;
        GLenum type = 0;
        i32 stride = 0;
        const void* data = nullptr;
        bool enabled = false;
    };
    void setClientState(GLenum array, bool enabled);
    DrawnVertex readVertex(std::size_t index) const;
    // Copies the vertices when the client vertex array is on.
    void copyDrawn(GLenum mode, const std::vector<std::size_t>& indices);

    ClientArray vertexArray, colorArray, texCoordArray;
    u8 currentColor[4] = {255, 255, 255, 255};
    Backend* previous = nullptr;
    u32 nextTexture = 1, nextBuffer = 1, nextFramebuffer = 1, nextRenderbuffer = 1;
    u32 nextShader = 1, nextProgram = 1;
};

} // namespace TUL::GL
