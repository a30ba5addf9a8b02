/*
 * Turns state changes, uploads and draws into calls on the object that backend() returns. The
 * functions share GL's own state: texture calls act on the bound texture, uniforms on the program
 * in use, and matrix calls on the selected stack, so the order of calls matters. A shader program
 * goes through compileVertexShader and compileFragmentShader, linkProgram, useProgram and then
 * setUniform. A VertexBuffer goes through init, upload, setAttribute and a draw, and ends with
 * release.
 */
#include "platform/OpenGL/GL.h"

#include <vector>
#include "platform/Logger.h"
#include "platform/System.h"

namespace TUL::GL {

void enableScissorTest() {
    backend().enable(GL_SCISSOR_TEST);
}

// Goes back to fixed-function drawing in plain white: no program, texture, blending or scissor.
// The colour is set after the colour array is off, because drawing with that array can leave the
// current colour undefined. Depth state and the vertex array stay as they were.
void resetState() {
    Backend& gl = backend();
    gl.disable(GL_SCISSOR_TEST);
    gl.useProgram(0);
    gl.disable(GL_TEXTURE_2D);
    gl.disable(GL_BLEND);
    gl.disableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.disableClientState(GL_COLOR_ARRAY);
    gl.color4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void enableDepthTest() {
    backend().enable(GL_DEPTH_TEST);
}

void disableDepthTest() {
    backend().disable(GL_DEPTH_TEST);
}

// Turning depth writes on also wipes the depth buffer, so calling this in the middle of a scene
// loses the depths drawn so far. The mask is set first because a GL clear obeys it and would leave
// the depths untouched while writes are off.
void setDepthWrite(bool enable) {
    backend().depthMask(enable);
    if (enable) {
        backend().clear(GL_DEPTH_BUFFER_BIT);
    }
}

void enableBlending() {
    backend().enable(GL_BLEND);
}

void disableBlending() {
    backend().disable(GL_BLEND);
}

void setBlendFunc(GLenum src, GLenum dst) {
    backend().blendFuncSeparate(src, dst, GL_ONE, GL_ONE);
}

// Target alpha is multiplied by source alpha here, not added as in setBlendFunc: 0.5 drawn over
// 0.5 gives 0.25.
void setRenderToTextureBlendFunc() {
    backend().blendFuncSeparate(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_ZERO, GL_SRC_ALPHA);
}

// Line smoothing is switched on as a side effect and stays on afterwards.
void setLineWidth(f32 width) {
    backend().enable(GL_LINE_SMOOTH);
    backend().lineWidth(width);
}

void setColor(f32 r, f32 g, f32 b, f32 a) {
    backend().color4f(r, g, b, a);
}

// The material's texture must be bound before this call, since the wrap mode is stored in the
// bound texture. The matrix mode is left at GL_TEXTURE, so code that goes on to change another
// matrix has to select it first. Blend factors and line width are touched only when the material
// blends; otherwise the earlier values stay.
void applyMaterialState(const MaterialState& material) {
    Backend& gl = backend();
    gl.matrixMode(GL_TEXTURE);
    gl.loadIdentity();
    gl.scalef(material.textureScale.x, material.textureScale.y, 1.0f);
    if (material.enableBlending) {
        enableBlending();
        if (material.rtt) {
            setRenderToTextureBlendFunc();
        } else {
            setBlendFunc(material.srcBlendFactor, material.dstBlendFactor);
        }
        setLineWidth(material.lineWidth);
    } else {
        disableBlending();
    }
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, material.wrapMode);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, material.wrapMode);
}

// Writes to the bound texture. The GL_LINEAR minifying filter reads no mipmaps, so a texture with
// level 0 alone is complete and can be sampled.
void applyMaterialSampling(const MaterialState& material) {
    Backend& gl = backend();
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, material.wrapMode);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, material.wrapMode);
}

std::string getString(GLenum name) {
    return backend().getString(name);
}

// Reads the leading number and stops at the first character that doesn't fit, so "4.6.0 Driver"
// gives 4.6 and text that starts with a letter gives 0. The sum is kept in f64 and rounded once at
// the end, which lets "3.1" compare equal to 3.1f in readGraphicsInfo.
f32 parseGLVersion(const std::string& text) {
    // Digits only, so no locale can change the reading.
    std::size_t i = 0;
    f64 value = 0.0;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10.0 + (text[i] - '0');
        digits = true;
        ++i;
    }
    if (!digits) {
        return 0.0f;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        f64 scale = 0.1;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value += (text[i] - '0') * scale;
            scale *= 0.1;
            ++i;
        }
    }
    return static_cast<f32>(value);
}

// Compares whole space-separated words, because one extension's name may be the start of
// another's: "GL_ARB_instanced" isn't found in a list that holds just "GL_ARB_instanced_arrays".
// An empty list gives false.
bool hasExtension(const std::string& extensions, const char* name) {
    const std::string wanted(name);
    std::size_t start = 0;
    while (start < extensions.size()) {
        std::size_t end = extensions.find(' ', start);
        if (end == std::string::npos) {
            end = extensions.size();
        }
        if (extensions.compare(start, end - start, wanted) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

System::GraphicsInfo readGraphicsInfo() {
    System::GraphicsInfo info;
    info.versionText = getString(GL_VERSION);
    info.renderer = getString(GL_RENDERER);
    info.vendor = getString(GL_VENDOR);
    info.extensions = getString(GL_EXTENSIONS);
    info.version = parseGLVersion(info.versionText);
    // From 3.1 on, both flags follow from the version alone. Below that, or when the version text
    // gives 0, the extension list decides.
    const bool modern = info.version >= 3.1f;
    info.instancedArrays = modern || hasExtension(info.extensions, "GL_ARB_instanced_arrays");
    info.gpuShader4 = modern || hasExtension(info.extensions, "GL_EXT_gpu_shader4");
    return info;
}

// data needs room for the whole rectangle, with rows padded to GL's pack alignment; x and y count
// from the lower left corner.
void readPixels(i32 x, i32 y, i32 width, i32 height, GLenum format, GLenum type, void* data) {
    backend().readPixels(x, y, width, height, format, type, data);
}

void setMatrixMode(GLenum mode) { backend().matrixMode(mode); }
// Pushes and pops act on the stack chosen by setMatrixMode, so a pair must run under the same
// mode.
void pushMatrix() { backend().pushMatrix(); }
void popMatrix() { backend().popMatrix(); }
void loadIdentity() { backend().loadIdentity(); }
// Multiplies onto the current matrix, so loadIdentity comes first when a fresh projection is
// wanted.
void ortho(f64 left, f64 right, f64 bottom, f64 top, f64 zNear, f64 zFar) {
    backend().ortho(left, right, bottom, top, zNear, zFar);
}
void setColor4ubv(const u8* rgba) { backend().color4ubv(rgba); }
void setTexEnv(GLenum target, GLenum parameter, i32 value) { backend().texEnvi(target, parameter, value); }
void enableClientArray(GLenum array) { backend().enableClientState(array); }
void disableClientArray(GLenum array) { backend().disableClientState(array); }
// GL keeps the pointer and reads the memory at the draw, so the data must live until then. If an
// array buffer is bound, the pointer is taken as an offset into it; unbindArrayBuffer prevents
// that. The same holds for colorPointer and texCoordPointer.
void vertexPointer(i32 components, GLenum type, i32 stride, const void* data) {
    backend().vertexPointer(components, type, stride, data);
}
void colorPointer(i32 components, GLenum type, i32 stride, const void* data) {
    backend().colorPointer(components, type, stride, data);
}
void texCoordPointer(i32 components, GLenum type, i32 stride, const void* data) {
    backend().texCoordPointer(components, type, stride, data);
}
void drawClientArrays(GLenum mode, i32 first, i32 count) { backend().drawArrays(mode, first, count); }
void drawClientElements(GLenum mode, i32 count, const u16* indices) {
    backend().drawElements(mode, count, GL_UNSIGNED_SHORT, indices);
}
void disableScissorTest() { backend().disable(GL_SCISSOR_TEST); }
// Has no visible effect until enableScissorTest is called.
void setScissor(i32 x, i32 y, i32 width, i32 height) { backend().scissor(x, y, width, height); }
void setViewport(i32 x, i32 y, i32 width, i32 height) { backend().viewport(x, y, width, height); }
void disableLighting() { backend().disable(GL_LIGHTING); }

void enableTexturing() {
    backend().enable(GL_TEXTURE_2D);
}

void disableTexturing() {
    backend().disable(GL_TEXTURE_2D);
}

void bindTexture2D(u32 name) {
    backend().bindTexture(GL_TEXTURE_2D, name);
}

void bindTexture(GLenum target, u32 name) {
    backend().bindTexture(target, name);
}

void setActiveTextureUnit(GLenum unit) {
    backend().activeTexture(unit);
}

// Two 32-bit floats per texel, so data holds 2 × width × height values; it replaces level 0 of the
// bound 2D texture.
void texImage2DRGFloat(i32 width, i32 height, const f32* data) {
    backend().texImage2D(GL_TEXTURE_2D, 0, GL_RG32F, width, height, 0, GL_RG, GL_FLOAT, data);
}

// Replaces level 0 with 8-bit components. GL finds the rows by the unpack alignment, so tightly
// packed rows may need setUnpackAlignment first.
void texImage2D(GLenum target, i32 internalFormat, i32 width, i32 height, GLenum pixelFormat,
                const void* pixels) {
    backend().texImage2D(target, 0, internalFormat, width, height, 0, pixelFormat, GL_UNSIGNED_BYTE, pixels);
}

void texSubImage2D(GLenum target, i32 level, V2i offset, V2i size, GLenum format, GLenum type,
                   const void* data) {
    backend().texSubImage2D(target, level, offset.x, offset.y, size.x, size.y, format, type, data);
}

void setTextureParameter(GLenum target, GLenum name, i32 value) {
    backend().texParameteri(target, name, value);
}

// GL starts with 4. Three RGB texels of 8 bits make a 9-byte row, which GL then expects to be
// padded to 12; an alignment of 1 reads the rows as tightly packed.
void setUnpackAlignment(i32 alignment) {
    backend().pixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

u32 genTexture() {
    u32 name = 0;
    backend().genTextures(1, &name);
    return name;
}

void deleteTexture(u32 name) {
    backend().deleteTextures(1, &name);
}

void genTextures(i32 count, u32* names) {
    backend().genTextures(count, names);
}

// Reads exactly one name from the pointer, so a set made by genTextures takes one call per name.
void deleteTextures(const u32* name) {
    backend().deleteTextures(1, name);
}

namespace {

// The source is joined from count pieces; in GL a null lengths means each piece ends with a zero.
// The compile status isn't read here: a shader that didn't compile shows up as a failed link in
// linkProgram.
u32 compileShader(GLenum type, i32 count, const char* const* sources, const i32* lengths) {
    Backend& gl = backend();
    const u32 shader = gl.createShader(type);
    gl.shaderSource(shader, count, sources, lengths);
    gl.compileShader(shader);
    return shader;
}

} // namespace

u32 compileVertexShader(i32 count, const char* const* sources, const i32* lengths) {
    return compileShader(GL_VERTEX_SHADER, count, sources, lengths);
}

u32 compileFragmentShader(i32 count, const char* const* sources, const i32* lengths) {
    return compileShader(GL_FRAGMENT_SHADER, count, sources, lengths);
}

// GL keeps a deleted shader alive while it is attached to a program, so it can be deleted as soon
// as linkProgram has returned.
void deleteShader(u32 shader) {
    backend().deleteShader(shader);
}

void deleteProgram(u32 program) {
    backend().deleteProgram(program);
}

// setUniform and its relatives write to the program in use, so this comes before them. 0 selects
// the fixed-function pipeline.
void useProgram(u32 program) {
    backend().useProgram(program);
}

// Attribute locations take effect at link time, so they are bound before linkProgram runs; this
// lets vertex setup use the same fixed indices for every program linked here. The program's name
// is returned after a failed link too, with the link log written out, and the caller owns it in
// both cases.
u32 linkProgram(u32 vertexShader, u32 fragmentShader) {
    Backend& gl = backend();
    const u32 program = gl.createProgram();
    gl.bindAttribLocation(program, positionAttribute, "a_position");
    gl.bindAttribLocation(program, texcoordAttribute, "a_texcoord");
    gl.bindAttribLocation(program, colorAttribute, "a_color");
    gl.attachShader(program, vertexShader);
    gl.attachShader(program, fragmentShader);
    gl.linkProgram(program);
    if (gl.getProgramiv(program, GL_LINK_STATUS) != GL_FALSE) {
        return program;
    }
    const i32 length = gl.getProgramiv(program, GL_INFO_LOG_LENGTH);
    // One character more than the reported length, and at least one in total, so that log.back()
    // exists and the text ends in a zero even when the length is 0.
    std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 0) + 1, 0);
    gl.getProgramInfoLog(program, static_cast<i32>(log.size()), log.data());
    log.back() = 0;
    TUL_LOG("Link log: %s", log.data());
    return program;
}

// The program must be linked first. GL gives -1 for a name that isn't active, and setting a
// uniform at -1 is silently ignored.
i32 getUniformLocation(u32 program, const char* name) {
    return backend().getUniformLocation(program, name);
}

i32 getAttributeLocation(u32 program, const char* name) {
    return backend().getAttribLocation(program, name);
}

// Valid indices for activeAttributeName run from 0 to this count less one; activeUniformCount and
// activeUniformName pair up in the same way.
i32 activeAttributeCount(u32 program) {
    return backend().getProgramiv(program, GL_ACTIVE_ATTRIBUTES);
}

i32 activeUniformCount(u32 program) {
    return backend().getProgramiv(program, GL_ACTIVE_UNIFORMS);
}

// Names of active attributes and uniforms are read into 200 characters.
constexpr i32 activeNameCapacity = 200;

Symbol activeAttributeName(u32 program, u32 index) {
    return Symbol(backend().getActiveAttrib(program, index, activeNameCapacity));
}

Symbol activeUniformName(u32 program, u32 index) {
    return Symbol(backend().getActiveUniform(program, index, activeNameCapacity));
}

// The overload is picked by argument type as well as count: setUniform(location, 1) sets an
// integer, as samplers need, and setUniform(location, 1.0f) a float.
void setUniform(i32 location, f32 x) {
    const f32 v[] = {x};
    backend().uniformf(location, 1, v);
}
void setUniform(i32 location, f32 x, f32 y) {
    const f32 v[] = {x, y};
    backend().uniformf(location, 2, v);
}
void setUniform(i32 location, f32 x, f32 y, f32 z) {
    const f32 v[] = {x, y, z};
    backend().uniformf(location, 3, v);
}
void setUniform(i32 location, f32 x, f32 y, f32 z, f32 w) {
    const f32 v[] = {x, y, z, w};
    backend().uniformf(location, 4, v);
}
void setUniform(i32 location, i32 x) {
    const i32 v[] = {x};
    backend().uniformi(location, 1, v);
}
void setUniform(i32 location, i32 x, i32 y) {
    const i32 v[] = {x, y};
    backend().uniformi(location, 2, v);
}
void setUniform(i32 location, i32 x, i32 y, i32 z) {
    const i32 v[] = {x, y, z};
    backend().uniformi(location, 3, v);
}
void setUniform(i32 location, i32 x, i32 y, i32 z, i32 w) {
    const i32 v[] = {x, y, z, w};
    backend().uniformi(location, 4, v);
}
// count is the number of array elements, not of floats: setUniform3fv with a count of 4 reads 12
// values.
void setUniform1fv(i32 location, i32 count, const f32* values) { backend().uniformfv(location, 1, count, values); }
void setUniform2fv(i32 location, i32 count, const f32* values) { backend().uniformfv(location, 2, count, values); }
void setUniform3fv(i32 location, i32 count, const f32* values) { backend().uniformfv(location, 3, count, values); }
void setUniform4fv(i32 location, i32 count, const f32* values) { backend().uniformfv(location, 4, count, values); }
void setUniform1iv(i32 location, i32 count, const i32* values) { backend().uniformiv(location, 1, count, values); }
void setUniform2iv(i32 location, i32 count, const i32* values) { backend().uniformiv(location, 2, count, values); }
void setUniform3iv(i32 location, i32 count, const i32* values) { backend().uniformiv(location, 3, count, values); }
void setUniform4iv(i32 location, i32 count, const i32* values) { backend().uniformiv(location, 4, count, values); }
void setUniformMatrix2fv(i32 location, i32 count, bool transpose, const f32* values) {
    backend().uniformMatrix(location, 2, 2, count, transpose, values);
}
void setUniformMatrix3fv(i32 location, i32 count, bool transpose, const f32* values) {
    backend().uniformMatrix(location, 3, 3, count, transpose, values);
}
void setUniformMatrix4fv(i32 location, i32 count, bool transpose, const f32* values) {
    backend().uniformMatrix(location, 4, 4, count, transpose, values);
}
// The two sizes follow GL's naming, columns before rows, so a 2x3 matrix is two columns of three
// floats and takes 6 values.
void setUniformMatrix2x3fv(i32 location, i32 count, bool transpose, const f32* values) {
    backend().uniformMatrix(location, 2, 3, count, transpose, values);
}
void setUniformMatrix3x2fv(i32 location, i32 count, bool transpose, const f32* values) {
    backend().uniformMatrix(location, 3, 2, count, transpose, values);
}
void setUniformMatrix2x4fv(i32 location, i32 count, bool transpose, const f32* values) {
    backend().uniformMatrix(location, 2, 4, count, transpose, values);
}
void setUniformMatrix4x2fv(i32 location, i32 count, bool transpose, const f32* values) {
    backend().uniformMatrix(location, 4, 2, count, transpose, values);
}
void setUniformMatrix3x4fv(i32 location, i32 count, bool transpose, const f32* values) {
    backend().uniformMatrix(location, 3, 4, count, transpose, values);
}
void setUniformMatrix4x3fv(i32 location, i32 count, bool transpose, const f32* values) {
    backend().uniformMatrix(location, 4, 3, count, transpose, values);
}
// Passes the address of the first element, so the matrix's 16 floats must lie in one run; they go
// up as stored, without transposing.
void setUniformMatrix4(i32 location, const M44f& matrix) {
    backend().uniformMatrix(location, 4, 4, 1, false, &matrix[0][0]);
}

void enableVertexAttribArray(u32 index) {
    backend().enableVertexAttribArray(index);
}

void disableVertexAttribArray(u32 index) {
    backend().disableVertexAttribArray(index);
}

void unbindArrayBuffer() {
    backend().bindBuffer(GL_ARRAY_BUFFER, 0);
}

void VertexBuffer::init(GLenum usage_) {
    usage = usage_;
    init();
}

// Overwrites the old name without deleting it, so a buffer in use must be released before it is
// set up again. Being dirty makes the next upload send its data.
void VertexBuffer::init() {
    name = 0;
    backend().genBuffers(1, &name);
    dirty = true;
}

void VertexBuffer::release() {
    backend().deleteBuffers(1, &name);
    // The name may be handed out again: this buffer no longer owns it.
    name = 0;
    dirty = true;
}

void VertexBuffer::bind() {
    backend().bindBuffer(GL_ARRAY_BUFFER, name);
}

// count_ is the number of floats, not of vertices: 4 vertices of 5 floats are passed as 20 and
// take 80 bytes. The buffer is left bound, ready for setAttribute. GL_STATIC_DRAW data is sent
// once, and later calls send nothing until init or release marks the buffer dirty.
void VertexBuffer::upload(u32 count_, u32 floatsPerVertex_, const f32* data) {
    count = count_;
    floatsPerVertex = floatsPerVertex_;
    bind();
    if (!dirty) {
        return;
    }
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(f32);
    // Orphan the old store first, so the driver needn't wait for draws
    // that still read it.
    backend().bufferData(GL_ARRAY_BUFFER, bytes, nullptr, usage);
    // With no floats the empty store stands and data is never read.
    if (count != 0) {
        backend().bufferData(GL_ARRAY_BUFFER, bytes, data, usage);
    }
    // Other usages stay dirty, so their data is sent at each upload.
    if (usage == GL_STATIC_DRAW) {
        dirty = false;
    }
}

// Positions are given in floats and turned into bytes: with 5 floats per vertex, an attribute
// starting at float 3 gets a stride of 20 and an offset of 12. GL ties the attribute to the array
// buffer bound at this moment, so bind or upload comes first.
void VertexBuffer::setAttribute(i32 components, u32 floatsPerVertex_, u32 firstFloat, u32 index) {
    backend().vertexAttribPointer(index, components, GL_FLOAT, false,
                                  static_cast<i32>(floatsPerVertex_ * sizeof(f32)),
                                  static_cast<std::size_t>(firstFloat) * sizeof(f32));
}

void VertexBuffer::drawArrays(GLenum mode, i32 first, i32 count_) {
    backend().drawArrays(mode, first, count_);
}

// count_ counts indices, not triangles, and 16-bit indices reach vertices 0 to 65535.
void VertexBuffer::drawElements(GLenum mode, i32 count_, const u16* indices) {
    backend().drawElements(mode, count_, GL_UNSIGNED_SHORT, indices);
}

// Draws nothing when the backend has no instanced drawing, so a caller that needs the picture
// there has to draw the instances another way.
void VertexBuffer::drawArraysInstanced(GLenum mode, i32 first, i32 count_, i32 instances) {
    Backend& gl = backend();
    if (gl.hasDrawArraysInstanced()) {
        gl.drawArraysInstanced(mode, first, count_, instances);
    }
}

} // namespace TUL::GL
