#pragma once
// The engine's GL call layer: the one place that calls OpenGL. Each
// operation issues its GL calls at once through the backend
// (GLBackend.h); nothing is cached or compared and no GL error is queried,
// so callers avoid redundant calls themselves (the renderer switches state
// only when its sort key changes). Main thread only, after the render
// context has made the GL context current and started GLEW.
#include <string>
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/Types.h"
#include "platform/OpenGL/GLBackend.h"

namespace TUL::System {
struct GraphicsInfo;
}

namespace TUL::GL {

// The drawing state of a material, as the layer applies it. The material
// resource carries these fields (it may derive from this record).
struct MaterialState {
    bool enableBlending = false;
    GLenum srcBlendFactor = GL_SRC_ALPHA;
    GLenum dstBlendFactor = GL_ONE_MINUS_SRC_ALPHA;
    // Render-to-texture blending instead of the factors above.
    bool rtt = false;
    V2f textureScale{1.0f, 1.0f};
    f32 lineWidth = 1.0f;
    i32 wrapMode = GL_CLAMP_TO_EDGE;
};

// Fixed attribute locations of every linked program.
constexpr u32 positionAttribute = 0;  // "a_position"
constexpr u32 texcoordAttribute = 1;  // "a_texcoord"
constexpr u32 colorAttribute = 2;     // "a_color"

// State.
void enableScissorTest();
// Back to a plain state: no scissor, no program, no texturing, no blending,
// no texture-coordinate or colour client arrays, white colour.
void resetState();
void enableDepthTest();
void disableDepthTest();
// On: depth writes on and the depth buffer cleared; off: depth writes off.
void setDepthWrite(bool enable);
void enableBlending();
void disableBlending();
// Colour blends with (src, dst); alpha always adds (one, one).
void setBlendFunc(GLenum src, GLenum dst);
void setRenderToTextureBlendFunc();
void setLineWidth(f32 width);
void setColor(f32 r, f32 g, f32 b, f32 a);
// Before drawing with a material: texture matrix, blending, line width and
// the bound texture's wrap mode.
void applyMaterialState(const MaterialState& material);
// Linear filtering and the material's wrap mode on the bound 2D texture.
void applyMaterialSampling(const MaterialState& material);
std::string getString(GLenum name);
// The context's version, renderer, vendor and extension texts. The version
// number is the leading number of the version text (0 when there is none);
// a version of 3.1 or more offers instanced arrays and the shader-4
// extension whatever the extension list says.
System::GraphicsInfo readGraphicsInfo();
// The leading "major.minor" number of a GL version text; 0 when it has none.
f32 parseGLVersion(const std::string& versionText);
// Whether the space-separated extension list names the extension.
bool hasExtension(const std::string& extensions, const char* name);
void readPixels(i32 x, i32 y, i32 width, i32 height, GLenum format, GLenum type, void* data);

// The fixed-function path of the editor's GUI: matrix stacks, an
// orthographic projection, byte colours and arrays read from client memory.
void setMatrixMode(GLenum mode);
void pushMatrix();
void popMatrix();
void loadIdentity();
void ortho(f64 left, f64 right, f64 bottom, f64 top, f64 zNear, f64 zFar);
// Red, green, blue and alpha bytes.
void setColor4ubv(const u8* rgba);
void setTexEnv(GLenum target, GLenum parameter, i32 value);
void enableClientArray(GLenum array);
void disableClientArray(GLenum array);
void vertexPointer(i32 components, GLenum type, i32 stride, const void* data);
void colorPointer(i32 components, GLenum type, i32 stride, const void* data);
void texCoordPointer(i32 components, GLenum type, i32 stride, const void* data);
// Draws from the client arrays; no array buffer may be bound.
void drawClientArrays(GLenum mode, i32 first, i32 count);
void drawClientElements(GLenum mode, i32 count, const u16* indices);
void disableScissorTest();
void setScissor(i32 x, i32 y, i32 width, i32 height);
void setViewport(i32 x, i32 y, i32 width, i32 height);
void disableLighting();

// Textures.
void enableTexturing();
void disableTexturing();
void bindTexture2D(u32 name);
void bindTexture(GLenum target, u32 name);
// The texture unit that later binds and parameters reach (GL_TEXTURE0 + n).
void setActiveTextureUnit(GLenum unit);
// Level 0 of the bound 2D texture from two floats a texel (GL_RG32F from
// GL_RG / GL_FLOAT); data may be null for an empty texture.
void texImage2DRGFloat(i32 width, i32 height, const f32* data);
// Level 0 of the bound texture from unsigned bytes (pixels may be null for
// an empty texture).
void texImage2D(GLenum target, i32 internalFormat, i32 width, i32 height, GLenum pixelFormat,
                const void* pixels);
void texSubImage2D(GLenum target, i32 level, V2i offset, V2i size, GLenum format, GLenum type,
                   const void* data);
void setTextureParameter(GLenum target, GLenum name, i32 value);
// Row alignment of pixel data sent to GL. Decoded images pack their rows
// tightly, so uploads of them set 1: the default of 4 would read past the
// end of rows whose byte length isn't a multiple of 4.
void setUnpackAlignment(i32 alignment);
u32 genTexture();
void deleteTexture(u32 name);
void genTextures(i32 count, u32* names);
void deleteTextures(const u32* name);

// Shaders and programs. Compile status is not read: a broken shader shows
// in the link log.
u32 compileVertexShader(i32 count, const char* const* sources, const i32* lengths);
u32 compileFragmentShader(i32 count, const char* const* sources, const i32* lengths);
void deleteShader(u32 shader);
void deleteProgram(u32 program);
void useProgram(u32 program);
// Links the two shaders with the fixed attribute locations. A failed link
// is logged with the driver's log; the program is returned either way.
u32 linkProgram(u32 vertexShader, u32 fragmentShader);
i32 getUniformLocation(u32 program, const char* name);
i32 getAttributeLocation(u32 program, const char* name);
i32 activeAttributeCount(u32 program);
i32 activeUniformCount(u32 program);
Symbol activeAttributeName(u32 program, u32 index);
Symbol activeUniformName(u32 program, u32 index);

// Uniforms: one form per GL uniform call.
void setUniform(i32 location, f32 x);
void setUniform(i32 location, f32 x, f32 y);
void setUniform(i32 location, f32 x, f32 y, f32 z);
void setUniform(i32 location, f32 x, f32 y, f32 z, f32 w);
void setUniform(i32 location, i32 x);
void setUniform(i32 location, i32 x, i32 y);
void setUniform(i32 location, i32 x, i32 y, i32 z);
void setUniform(i32 location, i32 x, i32 y, i32 z, i32 w);
void setUniform1fv(i32 location, i32 count, const f32* values);
void setUniform2fv(i32 location, i32 count, const f32* values);
void setUniform3fv(i32 location, i32 count, const f32* values);
void setUniform4fv(i32 location, i32 count, const f32* values);
void setUniform1iv(i32 location, i32 count, const i32* values);
void setUniform2iv(i32 location, i32 count, const i32* values);
void setUniform3iv(i32 location, i32 count, const i32* values);
void setUniform4iv(i32 location, i32 count, const i32* values);
void setUniformMatrix2fv(i32 location, i32 count, bool transpose, const f32* values);
void setUniformMatrix3fv(i32 location, i32 count, bool transpose, const f32* values);
void setUniformMatrix4fv(i32 location, i32 count, bool transpose, const f32* values);
void setUniformMatrix2x3fv(i32 location, i32 count, bool transpose, const f32* values);
void setUniformMatrix3x2fv(i32 location, i32 count, bool transpose, const f32* values);
void setUniformMatrix2x4fv(i32 location, i32 count, bool transpose, const f32* values);
void setUniformMatrix4x2fv(i32 location, i32 count, bool transpose, const f32* values);
void setUniformMatrix3x4fv(i32 location, i32 count, bool transpose, const f32* values);
void setUniformMatrix4x3fv(i32 location, i32 count, bool transpose, const f32* values);
// One 4x4 matrix, not transposed.
void setUniformMatrix4(i32 location, const M44f& matrix);

// Vertex attributes.
void enableVertexAttribArray(u32 index);
void disableVertexAttribArray(u32 index);
void unbindArrayBuffer();

// One GL array buffer. A static buffer sends its data at the first upload
// after init and draws every later frame from the GPU copy; a stream buffer
// sends its data at every upload.
struct VertexBuffer {
    u32 name = 0;
    u32 count = 0;           // floats of the last upload
    u32 floatsPerVertex = 0;
    GLenum usage = GL_STREAM_DRAW;
    bool dirty = true;

    // Stores the usage and creates the buffer; the next upload sends data.
    void init(GLenum usage);
    // The same, keeping the stored usage.
    void init();
    void release();
    void bind();
    void upload(u32 count, u32 floatsPerVertex, const f32* data);
    // Attribute index reads components floats of every vertex, starting at
    // firstFloat, from the bound buffer.
    void setAttribute(i32 components, u32 floatsPerVertex, u32 firstFloat, u32 index);
    void drawArrays(GLenum mode, i32 first, i32 count);
    // 16-bit indices from client memory.
    void drawElements(GLenum mode, i32 count, const u16* indices);
    // Draws nothing when the driver has no instanced drawing.
    void drawArraysInstanced(GLenum mode, i32 first, i32 count, i32 instances);
};

} // namespace TUL::GL
