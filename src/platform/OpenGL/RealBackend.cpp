// The driver backend of the GL call layer. OpenGL 1.1 entry points are
// linked directly; everything newer is a GLEW pointer, checked before each
// call so that a missing entry point (old driver, no context yet) does
// nothing instead of jumping to null.
#include <vector>
#include "platform/OpenGL/GLBackend.h"

namespace TUL::GL {
namespace {

// Calls a GLEW entry point when the driver has it.
#define TUL_GLEW_CALL(function, ...) \
    do {                             \
        if (function) {              \
            function(__VA_ARGS__);   \
        }                            \
    } while (0)

// Frame-buffer entry points: the core ones, or the older extension's on
// drivers that only have that.
#define TUL_FBO_CALL(function, ...)          \
    do {                                     \
        if (function) {                      \
            function(__VA_ARGS__);           \
        } else if (function##EXT) {          \
            function##EXT(__VA_ARGS__);      \
        }                                    \
    } while (0)

// Forwards each Backend method to the driver and holds no state of its own, so one shared instance
// serves all callers. Where an entry point is missing, methods that return something answer with
// the value GL itself uses for failure: 0 for a new object, -1 for a location, an empty text for a
// name. The GLEW pointers are read at every call, so the object may exist before GLEW has been
// started.
class RealBackend final : public Backend {
public:
    void enable(GLenum capability) override { glEnable(capability); }
    void disable(GLenum capability) override { glDisable(capability); }
    void enableClientState(GLenum array) override { glEnableClientState(array); }
    void disableClientState(GLenum array) override { glDisableClientState(array); }
    void color4f(f32 r, f32 g, f32 b, f32 a) override { glColor4f(r, g, b, a); }
    void depthMask(bool enable) override { glDepthMask(enable ? GL_TRUE : GL_FALSE); }
    void clearColor(f32 r, f32 g, f32 b, f32 a) override { glClearColor(r, g, b, a); }
    // Obeys the write masks and the scissor box: a depth clear has no effect while depthMask is
    // false, so depth writes must be switched on first.
    void clear(GLbitfield mask) override { glClear(mask); }
    // Newer than OpenGL 1.1, hence the check; without the entry point the blend factors in force
    // stay as they were.
    void blendFuncSeparate(GLenum srcColor, GLenum dstColor, GLenum srcAlpha, GLenum dstAlpha) override {
        TUL_GLEW_CALL(glBlendFuncSeparate, srcColor, dstColor, srcAlpha, dstAlpha);
    }
    void lineWidth(f32 width) override { glLineWidth(width); }
    void matrixMode(GLenum mode) override { glMatrixMode(mode); }
    void loadIdentity() override { glLoadIdentity(); }
    void scalef(f32 x, f32 y, f32 z) override { glScalef(x, y, z); }
    void pushMatrix() override { glPushMatrix(); }
    void popMatrix() override { glPopMatrix(); }
    // Multiplies the current matrix instead of replacing it, as scalef does, so loadIdentity comes
    // first when a fresh projection is wanted.
    void ortho(f64 left, f64 right, f64 bottom, f64 top, f64 zNear, f64 zFar) override {
        glOrtho(left, right, bottom, top, zNear, zFar);
    }
    void color4ubv(const u8* rgba) override { glColor4ubv(rgba); }
    void texEnvi(GLenum target, GLenum parameter, i32 value) override { glTexEnvi(target, parameter, value); }
    void viewport(i32 x, i32 y, i32 width, i32 height) override { glViewport(x, y, width, height); }
    void scissor(i32 x, i32 y, i32 width, i32 height) override { glScissor(x, y, width, height); }
    void drawBuffer(GLenum buffer) override { glDrawBuffer(buffer); }
    std::string getString(GLenum name) override {
        const GLubyte* text = glGetString(name);
        // glGetString returns null on an error or with no current context, and building a
        // std::string from null is undefined. The text is copied, so the caller doesn't depend on
        // driver memory.
        return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
    }
    // The caller provides the room. Rows are padded to the pack alignment: with the default of 4,
    // a row of 3 RGB byte pixels takes 12 bytes, not 9.
    void readPixels(i32 x, i32 y, i32 width, i32 height, GLenum format, GLenum type, void* data) override {
        glReadPixels(x, y, width, height, format, type, data);
    }

    void genTextures(i32 count, u32* names) override { glGenTextures(count, names); }
    void deleteTextures(i32 count, const u32* names) override { glDeleteTextures(count, names); }
    void bindTexture(GLenum target, u32 name) override { glBindTexture(target, name); }
    void activeTexture(GLenum unit) override { TUL_GLEW_CALL(glActiveTexture, unit); }
    void texParameteri(GLenum target, GLenum parameter, i32 value) override {
        glTexParameteri(target, parameter, value);
    }
    void pixelStorei(GLenum parameter, i32 value) override { glPixelStorei(parameter, value); }
    void texImage2D(GLenum target, i32 level, i32 internalFormat, i32 width, i32 height, i32 border,
                    GLenum format, GLenum type, const void* pixels) override {
        glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
    }
    void texSubImage2D(GLenum target, i32 level, i32 x, i32 y, i32 width, i32 height, GLenum format,
                       GLenum type, const void* pixels) override {
        glTexSubImage2D(target, level, x, y, width, height, format, type, pixels);
    }

    // 0 is never the name of a real shader, and deleteShader ignores it, so a failed creation can
    // go through the normal clean-up.
    u32 createShader(GLenum type) override { return glCreateShader ? glCreateShader(type) : 0; }
    // Null lengths mean that every source string ends with a zero character; a negative entry says
    // the same of one string.
    void shaderSource(u32 shader, i32 count, const char* const* sources, const i32* lengths) override {
        TUL_GLEW_CALL(glShaderSource, shader, count, sources, lengths);
    }
    void compileShader(u32 shader) override { TUL_GLEW_CALL(glCompileShader, shader); }
    void deleteShader(u32 shader) override { TUL_GLEW_CALL(glDeleteShader, shader); }
    u32 createProgram() override { return glCreateProgram ? glCreateProgram() : 0; }
    // Takes effect only at the next linkProgram, so it must be called before linking.
    void bindAttribLocation(u32 program, u32 index, const char* name) override {
        TUL_GLEW_CALL(glBindAttribLocation, program, index, name);
    }
    void attachShader(u32 program, u32 shader) override { TUL_GLEW_CALL(glAttachShader, program, shader); }
    void linkProgram(u32 program) override { TUL_GLEW_CALL(glLinkProgram, program); }
    i32 getProgramiv(u32 program, GLenum parameter) override {
        // Stays 0 when the query can't run or fails, so a link status then reads as GL_FALSE and a
        // count as none.
        GLint value = 0;
        TUL_GLEW_CALL(glGetProgramiv, program, parameter, &value);
        return value;
    }
    void getProgramInfoLog(u32 program, i32 capacity, char* log) override {
        // Leaves an empty, terminated text even when the call below writes nothing. With a
        // capacity of 0 the buffer isn't touched.
        if (capacity > 0) {
            log[0] = 0;
        }
        TUL_GLEW_CALL(glGetProgramInfoLog, program, capacity, nullptr, log);
    }
    void deleteProgram(u32 program) override { TUL_GLEW_CALL(glDeleteProgram, program); }
    void useProgram(u32 program) override { TUL_GLEW_CALL(glUseProgram, program); }
    i32 getUniformLocation(u32 program, const char* name) override {
        // -1 is also GL's answer for a name the program doesn't use, and the glUniform calls
        // silently ignore that location, so callers can pass it on unchecked.
        return glGetUniformLocation ? glGetUniformLocation(program, name) : -1;
    }
    i32 getAttribLocation(u32 program, const char* name) override {
        return glGetAttribLocation ? glGetAttribLocation(program, name) : -1;
    }
    std::string getActiveAttrib(u32 program, u32 index, i32 capacity) override {
        // The GLEW pointer is handed over as a value, so activeName can test it for null before
        // calling through it.
        return activeName(glGetActiveAttrib, program, index, capacity);
    }
    std::string getActiveUniform(u32 program, u32 index, i32 capacity) override {
        return activeName(glGetActiveUniform, program, index, capacity);
    }
    // Reads as many values as components says; a count outside 1 to 4 sends nothing. The program
    // these uniforms belong to must be in use, as GL sets them on the current program.
    void uniformf(i32 location, i32 components, const f32* v) override {
        switch (components) {
        case 1: TUL_GLEW_CALL(glUniform1f, location, v[0]); break;
        case 2: TUL_GLEW_CALL(glUniform2f, location, v[0], v[1]); break;
        case 3: TUL_GLEW_CALL(glUniform3f, location, v[0], v[1], v[2]); break;
        case 4: TUL_GLEW_CALL(glUniform4f, location, v[0], v[1], v[2], v[3]); break;
        default: break;
        }
    }
    // Kept apart from uniformf because GL checks the type: a sampler's texture unit, for example,
    // must be set through the integer form.
    void uniformi(i32 location, i32 components, const i32* v) override {
        switch (components) {
        case 1: TUL_GLEW_CALL(glUniform1i, location, v[0]); break;
        case 2: TUL_GLEW_CALL(glUniform2i, location, v[0], v[1]); break;
        case 3: TUL_GLEW_CALL(glUniform3i, location, v[0], v[1], v[2]); break;
        case 4: TUL_GLEW_CALL(glUniform4i, location, v[0], v[1], v[2], v[3]); break;
        default: break;
        }
    }
    // The count is in vectors, not floats: 3 components with a count of 4 read 12 floats from v.
    void uniformfv(i32 location, i32 components, i32 count, const f32* v) override {
        switch (components) {
        case 1: TUL_GLEW_CALL(glUniform1fv, location, count, v); break;
        case 2: TUL_GLEW_CALL(glUniform2fv, location, count, v); break;
        case 3: TUL_GLEW_CALL(glUniform3fv, location, count, v); break;
        case 4: TUL_GLEW_CALL(glUniform4fv, location, count, v); break;
        default: break;
        }
    }
    void uniformiv(i32 location, i32 components, i32 count, const i32* v) override {
        switch (components) {
        case 1: TUL_GLEW_CALL(glUniform1iv, location, count, v); break;
        case 2: TUL_GLEW_CALL(glUniform2iv, location, count, v); break;
        case 3: TUL_GLEW_CALL(glUniform3iv, location, count, v); break;
        case 4: TUL_GLEW_CALL(glUniform4iv, location, count, v); break;
        default: break;
        }
    }
    void uniformMatrix(i32 location, i32 columns, i32 rows, i32 count, bool transpose, const f32* v) override {
        const GLboolean t = transpose ? GL_TRUE : GL_FALSE;
        // Packs both sizes into one key, columns first: 2 columns and 3 rows give 23, which
        // selects glUniformMatrix2x3fv and reads 6 floats a matrix. Sizes are meant to be 2 to 4;
        // a key without a case sends nothing.
        switch (columns * 10 + rows) {
        case 22: TUL_GLEW_CALL(glUniformMatrix2fv, location, count, t, v); break;
        case 33: TUL_GLEW_CALL(glUniformMatrix3fv, location, count, t, v); break;
        case 44: TUL_GLEW_CALL(glUniformMatrix4fv, location, count, t, v); break;
        case 23: TUL_GLEW_CALL(glUniformMatrix2x3fv, location, count, t, v); break;
        case 32: TUL_GLEW_CALL(glUniformMatrix3x2fv, location, count, t, v); break;
        case 24: TUL_GLEW_CALL(glUniformMatrix2x4fv, location, count, t, v); break;
        case 42: TUL_GLEW_CALL(glUniformMatrix4x2fv, location, count, t, v); break;
        case 34: TUL_GLEW_CALL(glUniformMatrix3x4fv, location, count, t, v); break;
        case 43: TUL_GLEW_CALL(glUniformMatrix4x3fv, location, count, t, v); break;
        default: break;
        }
    }

    void enableVertexAttribArray(u32 index) override { TUL_GLEW_CALL(glEnableVertexAttribArray, index); }
    void disableVertexAttribArray(u32 index) override { TUL_GLEW_CALL(glDisableVertexAttribArray, index); }
    void vertexAttribPointer(u32 index, i32 components, GLenum type, bool normalized, i32 stride,
                             std::size_t offset) override {
        // GL takes the byte offset in a pointer parameter, hence the cast; 8 skips two 4-byte
        // floats. The attribute remembers the array buffer bound at this moment, so bindBuffer
        // must come first, and a later bind doesn't redirect it.
        TUL_GLEW_CALL(glVertexAttribPointer, index, components, type, normalized ? GL_TRUE : GL_FALSE, stride,
                      reinterpret_cast<const void*>(offset));
    }
    void genBuffers(i32 count, u32* names) override {
        // Done before the call, which may not happen. A name left at 0 means "no buffer" to
        // bindBuffer and is ignored by deleteBuffers.
        clearNames(count, names);
        TUL_GLEW_CALL(glGenBuffers, count, names);
    }
    void deleteBuffers(i32 count, const u32* names) override { TUL_GLEW_CALL(glDeleteBuffers, count, names); }
    void bindBuffer(GLenum target, u32 name) override { TUL_GLEW_CALL(glBindBuffer, target, name); }
    // Replaces the whole storage of the buffer bound to target; null data reserves the bytes
    // without filling them.
    void bufferData(GLenum target, std::size_t bytes, const void* data, GLenum usage) override {
        TUL_GLEW_CALL(glBufferData, target, static_cast<GLsizeiptr>(bytes), data, usage);
    }
    // GL keeps the address and reads the memory only when drawing, so the array must stay alive
    // and in place until the draw call. The same holds for colorPointer and texCoordPointer.
    void vertexPointer(i32 components, GLenum type, i32 stride, const void* data) override {
        glVertexPointer(components, type, stride, data);
    }
    void colorPointer(i32 components, GLenum type, i32 stride, const void* data) override {
        glColorPointer(components, type, stride, data);
    }
    void texCoordPointer(i32 components, GLenum type, i32 stride, const void* data) override {
        glTexCoordPointer(components, type, stride, data);
    }
    void drawArrays(GLenum mode, i32 first, i32 count) override { glDrawArrays(mode, first, count); }
    // indices is a client address only while no element array buffer is bound; otherwise GL takes
    // it as a byte offset into that buffer.
    void drawElements(GLenum mode, i32 count, GLenum type, const void* indices) override {
        glDrawElements(mode, count, type, indices);
    }
    bool hasDrawArraysInstanced() override {
        return glDrawArraysInstancedARB != nullptr || glDrawArraysInstanced != nullptr;
    }
    void drawArraysInstanced(GLenum mode, i32 first, i32 count, i32 instances) override {
        // Either form will do, matching the test in hasDrawArraysInstanced. With neither, the call
        // draws nothing, even if the caller didn't ask first.
        if (glDrawArraysInstancedARB) {
            glDrawArraysInstancedARB(mode, first, count, instances);
        } else if (glDrawArraysInstanced) {
            glDrawArraysInstanced(mode, first, count, instances);
        }
    }

    void genFramebuffers(i32 count, u32* names) override {
        clearNames(count, names);
        // The macro pastes EXT onto the name as written here, so pass the plain GL name: one that
        // comes in through another macro would be expanded first and the pasting would fail.
        TUL_FBO_CALL(glGenFramebuffers, count, names);
    }
    void deleteFramebuffers(i32 count, const u32* names) override {
        TUL_FBO_CALL(glDeleteFramebuffers, count, names);
    }
    void bindFramebuffer(GLenum target, u32 name) override { TUL_FBO_CALL(glBindFramebuffer, target, name); }
    // Attaches to the framebuffer currently bound to target, so bindFramebuffer comes first;
    // texture 0 detaches.
    void framebufferTexture2D(GLenum target, GLenum attachment, GLenum textureTarget, u32 texture,
                              i32 level) override {
        TUL_FBO_CALL(glFramebufferTexture2D, target, attachment, textureTarget, texture, level);
    }
    GLenum checkFramebufferStatus(GLenum target) override {
        // Written out because the macro can't return a value. Without either entry point the
        // result is 0, which differs from GL_FRAMEBUFFER_COMPLETE, so a completeness check fails
        // as it should.
        if (glCheckFramebufferStatus) {
            return glCheckFramebufferStatus(target);
        }
        return glCheckFramebufferStatusEXT ? glCheckFramebufferStatusEXT(target) : 0;
    }
    void genRenderbuffers(i32 count, u32* names) override {
        clearNames(count, names);
        TUL_FBO_CALL(glGenRenderbuffers, count, names);
    }
    void deleteRenderbuffers(i32 count, const u32* names) override {
        TUL_FBO_CALL(glDeleteRenderbuffers, count, names);
    }
    void bindRenderbuffer(GLenum target, u32 name) override { TUL_FBO_CALL(glBindRenderbuffer, target, name); }
    // Sizes the renderbuffer currently bound to target, so it follows bindRenderbuffer.
    void renderbufferStorage(GLenum target, GLenum format, i32 width, i32 height) override {
        TUL_FBO_CALL(glRenderbufferStorage, target, format, width, height);
    }
    void framebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbufferTarget,
                                 u32 renderbuffer) override {
        TUL_FBO_CALL(glFramebufferRenderbuffer, target, attachment, renderbufferTarget, renderbuffer);
    }

private:
    // Names stay 0 when the entry point is missing.
    static void clearNames(i32 count, u32* names) {
        for (i32 i = 0; i < count; ++i) {
            names[i] = 0;
        }
    }

    // Shared by attributes and uniforms. It is a template because GLEW gives the two queries
    // separate pointer types, though their parameters match.
    template <typename Query>
    static std::string activeName(Query query, u32 program, u32 index, i32 capacity) {
        // Also keeps a negative capacity from turning into a huge size in the cast below.
        if (!query || capacity <= 0) {
            return std::string();
        }
        std::vector<char> buffer(static_cast<std::size_t>(capacity), 0);
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        query(program, index, capacity, &length, &size, &type, buffer.data());
        // The reported length leaves out the terminator, so a capacity of 16 allows 0 to 15. A
        // longer name arrives cut to 15 characters; a length outside the range is treated as no
        // name, which keeps the copy below inside the buffer.
        if (length < 0 || length >= capacity) {
            length = 0;
        }
        return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
};

// Null means that the driver backend is in use. Not owned and not synchronised.
Backend* installed = nullptr;

} // namespace

Backend& realBackend() {
    // Built at the first call and reused from then on. Building it makes no GL call, so this can
    // run before a context exists.
    static RealBackend backend;
    return backend;
}

Backend& backend() {
    // Decided anew at each call, so a change through setBackend reaches the next caller; a
    // reference fetched earlier still points to the previous backend.
    return installed ? *installed : realBackend();
}

void setBackend(Backend* backend) {
    // The object must outlive its use here: pass null, or another backend, before destroying it.
    installed = backend;
}

} // namespace TUL::GL
