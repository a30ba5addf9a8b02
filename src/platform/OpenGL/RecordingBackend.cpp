/*
 * Implements the OpenGL calls of a backend by logging them as name, numeric arguments and optional
 * text instead of passing them to a driver. Constructing the recorder installs it as the current
 * backend, and destroying it puts the earlier one back. Queries are answered from member fields
 * such as the link status and the lists of active names, while object names come from running
 * counters. Client array calls also keep the pointers, enable flags and current colour, so that a
 * later draw call can copy out the vertices it would have drawn. Float texture uploads are copied
 * as well, because the log itself holds no pixel data.
 */
#include "platform/OpenGL/RecordingBackend.h"

#include <charconv>
#include <cstring>

namespace TUL::GL {
namespace {

// Reduces a pointer to given or not given. Addresses differ from run to run, so logging them would
// make recorded calls impossible to compare with fixed expectations.
f64 recordingBackendFlag(const void* data) {
    return data ? 1.0 : 0.0;
}

// The float values of an upload: width x height x the format's channels
// (none without data).
std::vector<f32> floatPixels(i32 w, i32 h, GLenum format, const void* pixels) {
    // Formats other than the three named count as one channel.
    const std::size_t channels = format == GL_RG ? 2 : format == GL_RGB ? 3 : format == GL_RGBA ? 4 : 1;
    // The sizes are widened before multiplying, so a large texture does not overflow 32-bit
    // arithmetic. A 2 x 3 GL_RGB upload gives 2 * 3 * 3 = 18 values. Null pixels or a non-positive
    // size give 0, and the range below is then empty.
    const std::size_t values = pixels && w > 0 && h > 0 ? std::size_t(w) * std::size_t(h) * channels : 0;
    const auto* data = static_cast<const f32*>(pixels);
    // Rows are read as one contiguous block; settings passed to pixelStorei have no influence
    // here.
    return std::vector<f32>(data, data + values);
}

} // namespace

// Formats a call much like source code: arguments {3} with text uColor become
// glGetUniformLocation(3, "uColor"), and a call without either ends in "()". Quotes and line
// breaks inside the text are not escaped. An f32 argument was widened when it was recorded, so
// 0.1f prints as 0.10000000149011612, not 0.1.
std::string toString(const Call& call) {
    std::string out = call.function + "(";
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        if (i > 0) {
            out += ", ";
        }
        // Shortest exact form, independent of the C library's locale.
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), call.args[i]);
        // to_chars writes no terminating zero, so the end of the number has to come from
        // result.ptr.
        out.append(buffer, result.ptr);
    }
    if (!call.text.empty()) {
        // The separating comma is needed only when numeric arguments were written before the text.
        out += call.args.empty() ? "\"" : ", \"";
        out += call.text + "\"";
    }
    return out + ")";
}

// GoogleTest finds this signature by argument-dependent lookup and uses it to print a value in
// failure messages.
void PrintTo(const Call& call, std::ostream* out) {
    *out << toString(call);
}

// The member initializer runs before the body, so previous holds the backend that was current
// before this object replaced it.
RecordingBackend::RecordingBackend() : previous(&backend()) {
    setBackend(this);
}

// Restores the saved backend without checking that this object is still the current one. Nested
// recorders must therefore be destroyed in reverse order of construction, or a recorder that is
// already gone would be installed again.
RecordingBackend::~RecordingBackend() {
    setBackend(previous == &realBackend() ? nullptr : previous);
}

// Returns copies in the order they were recorded, or an empty list when nothing matches. The name
// must match exactly: glUniform2f does not find glUniform2fv.
Calls RecordingBackend::callsOf(const std::string& function) const {
    Calls out;
    for (const Call& call : calls) {
        if (call.function == function) {
            out.push_back(call);
        }
    }
    return out;
}

std::size_t RecordingBackend::count(const std::string& function) const {
    return callsOf(function).size();
}

// Common end point of the logging methods. Arguments of different types share one f64 list, which
// holds 32-bit integers, enums and f32 values exactly. Strings cannot go into that list and travel
// in text.
void RecordingBackend::record(const char* function, std::vector<f64> args, std::string text) {
    calls.push_back(Call{function, std::move(args), std::move(text)});
}

// Hands out consecutive names and leaves the counter after the last one: with the counter at 5 and
// a count of 3, the caller gets 5, 6 and 7 and the counter becomes 8. The log entry holds the
// count but not the names.
void RecordingBackend::generate(const char* function, u32& counter, i32 count, u32* names) {
    for (i32 i = 0; i < count; ++i) {
        names[i] = counter++;
    }
    record(function, {static_cast<f64>(count)});
}

// Logs the count followed by the names, so deleting 7 and 9 gives {2, 7, 9}. The name counters are
// not turned back, so deleted names are not handed out again by generate.
void RecordingBackend::recordDeletion(const char* function, i32 count, const u32* names) {
    std::vector<f64> args{f64(count)};
    for (i32 i = 0; i < count; ++i) {
        args.push_back(names[i]);
    }
    record(function, std::move(args));
}

void RecordingBackend::enable(GLenum c) { record("glEnable", {f64(c)}); }
void RecordingBackend::disable(GLenum c) { record("glDisable", {f64(c)}); }
void RecordingBackend::enableClientState(GLenum a) {
    record("glEnableClientState", {f64(a)});
    setClientState(a, true);
}
void RecordingBackend::disableClientState(GLenum a) {
    record("glDisableClientState", {f64(a)});
    setClientState(a, false);
}
// Tracks the three arrays that readVertex and copyDrawn consult. Other array enums are logged by
// the callers but change no state here.
void RecordingBackend::setClientState(GLenum array, bool enabled) {
    if (array == GL_VERTEX_ARRAY) vertexArray.enabled = enabled;
    else if (array == GL_COLOR_ARRAY) colorArray.enabled = enabled;
    else if (array == GL_TEXTURE_COORD_ARRAY) texCoordArray.enabled = enabled;
}
void RecordingBackend::color4f(f32 r, f32 g, f32 b, f32 a) {
    record("glColor4f", {r, g, b, a});
    // Keeps the colour as bytes, the form readVertex reports. Clamping comes first because
    // converting an out-of-range float to u8 is undefined. Adding 0.5 rounds to nearest: 0.5 gives
    // 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut to 255.
    const f32 values[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i) {
        const f32 clamped = values[i] < 0.0f ? 0.0f : values[i] > 1.0f ? 1.0f : values[i];
        currentColor[i] = static_cast<u8>(clamped * 255.0f + 0.5f);
    }
}
void RecordingBackend::color4ubv(const u8* rgba) {
    record("glColor4ubv", {f64(rgba[0]), f64(rgba[1]), f64(rgba[2]), f64(rgba[3])});
    // Bytes need no conversion, so both colour calls leave currentColor in the same form.
    std::memcpy(currentColor, rgba, 4);
}
// Matrix calls are logged without being applied, so the vertices collected in drawn keep the
// coordinates the caller supplied.
void RecordingBackend::pushMatrix() { record("glPushMatrix", {}); }
void RecordingBackend::popMatrix() { record("glPopMatrix", {}); }
void RecordingBackend::ortho(f64 l, f64 r, f64 b, f64 t, f64 n, f64 f) { record("glOrtho", {l, r, b, t, n, f}); }
void RecordingBackend::texEnvi(GLenum target, GLenum parameter, i32 value) {
    record("glTexEnvi", {f64(target), f64(parameter), f64(value)});
}
void RecordingBackend::depthMask(bool enable) { record("glDepthMask", {enable ? 1.0 : 0.0}); }
void RecordingBackend::clearColor(f32 r, f32 g, f32 b, f32 a) { record("glClearColor", {r, g, b, a}); }
void RecordingBackend::clear(GLbitfield mask) { record("glClear", {f64(mask)}); }
void RecordingBackend::blendFuncSeparate(GLenum sc, GLenum dc, GLenum sa, GLenum da) {
    record("glBlendFuncSeparate", {f64(sc), f64(dc), f64(sa), f64(da)});
}
void RecordingBackend::lineWidth(f32 width) { record("glLineWidth", {width}); }
void RecordingBackend::matrixMode(GLenum mode) { record("glMatrixMode", {f64(mode)}); }
void RecordingBackend::loadIdentity() { record("glLoadIdentity", {}); }
void RecordingBackend::scalef(f32 x, f32 y, f32 z) { record("glScalef", {x, y, z}); }
void RecordingBackend::viewport(i32 x, i32 y, i32 w, i32 h) { record("glViewport", {f64(x), f64(y), f64(w), f64(h)}); }
void RecordingBackend::scissor(i32 x, i32 y, i32 w, i32 h) { record("glScissor", {f64(x), f64(y), f64(w), f64(h)}); }
void RecordingBackend::drawBuffer(GLenum buffer) { record("glDrawBuffer", {f64(buffer)}); }
// A name without an entry in strings yields an empty string.
std::string RecordingBackend::getString(GLenum name) {
    record("glGetString", {f64(name)});
    auto found = strings.find(name);
    return found == strings.end() ? std::string() : found->second;
}
// Writes nothing to data, so the caller's buffer keeps its contents. The pointer is not logged
// either.
void RecordingBackend::readPixels(i32 x, i32 y, i32 w, i32 h, GLenum format, GLenum type, void* data) {
    record("glReadPixels", {f64(x), f64(y), f64(w), f64(h), f64(format), f64(type)});
    (void)data;
}

void RecordingBackend::genTextures(i32 count, u32* names) { generate("glGenTextures", nextTexture, count, names); }
void RecordingBackend::deleteTextures(i32 count, const u32* names) { recordDeletion("glDeleteTextures", count, names); }
void RecordingBackend::bindTexture(GLenum target, u32 name) { record("glBindTexture", {f64(target), f64(name)}); }
void RecordingBackend::activeTexture(GLenum unit) { record("glActiveTexture", {f64(unit)}); }
void RecordingBackend::texParameteri(GLenum target, GLenum parameter, i32 value) {
    record("glTexParameteri", {f64(target), f64(parameter), f64(value)});
}
void RecordingBackend::pixelStorei(GLenum parameter, i32 value) {
    record("glPixelStorei", {f64(parameter), f64(value)});
}
void RecordingBackend::texImage2D(GLenum target, i32 level, i32 internalFormat, i32 w, i32 h, i32 border,
                                  GLenum format, GLenum type, const void* pixels) {
    record("glTexImage2D", {f64(target), f64(level), f64(internalFormat), f64(w), f64(h), f64(border),
                            f64(format), f64(type), recordingBackendFlag(pixels)});
    // An upload without data still adds an empty entry, which keeps floatUploads in step with the
    // GL_FLOAT glTexImage2D calls in the log.
    if (type == GL_FLOAT)
        floatUploads.push_back(floatPixels(w, h, format, pixels));
}
void RecordingBackend::texSubImage2D(GLenum target, i32 level, i32 x, i32 y, i32 w, i32 h, GLenum format,
                                     GLenum type, const void* pixels) {
    record("glTexSubImage2D", {f64(target), f64(level), f64(x), f64(y), f64(w), f64(h), f64(format),
                               f64(type), recordingBackendFlag(pixels)});
    // Kept apart from floatUploads, so partial updates do not shift the indices of full uploads.
    if (type == GL_FLOAT)
        floatSubUploads.push_back(floatPixels(w, h, format, pixels));
}

// Shaders and programs use separate counters, and the returned number is not part of the log
// entry. Both shader types share one counter.
u32 RecordingBackend::createShader(GLenum type) {
    record("glCreateShader", {f64(type)});
    return nextShader++;
}
// Joins the pieces into one text, as a GL compiler would see them. A null lengths array or a
// negative entry means that piece ends at its zero byte: "abc" and "def" with lengths {2, -1}
// become "abdef".
void RecordingBackend::shaderSource(u32 shader, i32 count, const char* const* sources, const i32* lengths) {
    std::string text;
    for (i32 i = 0; i < count; ++i) {
        if (lengths && lengths[i] >= 0) {
            text.append(sources[i], static_cast<std::size_t>(lengths[i]));
        } else {
            text += sources[i];
        }
    }
    record("glShaderSource", {f64(shader), f64(count)}, std::move(text));
}
void RecordingBackend::compileShader(u32 shader) { record("glCompileShader", {f64(shader)}); }
void RecordingBackend::deleteShader(u32 shader) { record("glDeleteShader", {f64(shader)}); }
u32 RecordingBackend::createProgram() {
    record("glCreateProgram", {});
    return nextProgram++;
}
void RecordingBackend::bindAttribLocation(u32 program, u32 index, const char* name) {
    record("glBindAttribLocation", {f64(program), f64(index)}, name);
}
void RecordingBackend::attachShader(u32 program, u32 shader) { record("glAttachShader", {f64(program), f64(shader)}); }
void RecordingBackend::linkProgram(u32 program) { record("glLinkProgram", {f64(program)}); }
// The program is logged but does not affect the answer, so all programs share the configured
// status, log and name lists. Parameters without a case return 0.
i32 RecordingBackend::getProgramiv(u32 program, GLenum parameter) {
    record("glGetProgramiv", {f64(program), f64(parameter)});
    switch (parameter) {
    case GL_LINK_STATUS: return linkStatus;
    // The length includes the terminating zero, as in OpenGL: a log of "abc" reports 4, and an
    // empty log reports 0.
    case GL_INFO_LOG_LENGTH: return infoLog.empty() ? 0 : static_cast<i32>(infoLog.size() + 1);
    case GL_ACTIVE_ATTRIBUTES: return static_cast<i32>(activeAttributes.size());
    case GL_ACTIVE_UNIFORMS: return static_cast<i32>(activeUniforms.size());
    default: return 0;
    }
}
void RecordingBackend::getProgramInfoLog(u32 program, i32 capacity, char* log) {
    record("glGetProgramInfoLog", {f64(program), f64(capacity)});
    // Without room for the terminator nothing is written; this also keeps capacity - 1 from going
    // negative before the unsigned cast.
    if (capacity <= 0) {
        return;
    }
    // Reserves one byte for the terminator. With capacity 5 and the log "failed", four characters
    // are copied and the zero lands at index 4.
    const std::size_t n = std::min(infoLog.size(), static_cast<std::size_t>(capacity - 1));
    std::memcpy(log, infoLog.data(), n);
    log[n] = 0;
}
void RecordingBackend::deleteProgram(u32 program) { record("glDeleteProgram", {f64(program)}); }
void RecordingBackend::useProgram(u32 program) { record("glUseProgram", {f64(program)}); }
// A uniform's location is its position in activeUniforms, the same number getActiveUniform takes
// as index. Reordering that list therefore changes the locations callers receive. Unknown names
// give -1, as in OpenGL.
i32 RecordingBackend::getUniformLocation(u32 program, const char* name) {
    record("glGetUniformLocation", {f64(program)}, name);
    for (std::size_t i = 0; i < activeUniforms.size(); ++i) {
        if (activeUniforms[i] == name) {
            return static_cast<i32>(i);
        }
    }
    return -1;
}
// Answers from the list position too; locations passed to bindAttribLocation are logged but not
// consulted.
i32 RecordingBackend::getAttribLocation(u32 program, const char* name) {
    record("glGetAttribLocation", {f64(program)}, name);
    for (std::size_t i = 0; i < activeAttributes.size(); ++i) {
        if (activeAttributes[i] == name) {
            return static_cast<i32>(i);
        }
    }
    return -1;
}
// The capacity counts a terminating zero, so a capacity of 4 returns at most three characters. An
// index past the end or a non-positive capacity returns an empty string, and the call is logged in
// both cases.
std::string RecordingBackend::getActiveAttrib(u32 program, u32 index, i32 capacity) {
    record("glGetActiveAttrib", {f64(program), f64(index), f64(capacity)});
    if (index >= activeAttributes.size() || capacity <= 0) {
        return std::string();
    }
    return activeAttributes[index].substr(0, static_cast<std::size_t>(capacity - 1));
}
std::string RecordingBackend::getActiveUniform(u32 program, u32 index, i32 capacity) {
    record("glGetActiveUniform", {f64(program), f64(index), f64(capacity)});
    if (index >= activeUniforms.size() || capacity <= 0) {
        return std::string();
    }
    return activeUniforms[index].substr(0, static_cast<std::size_t>(capacity - 1));
}
// Builds the GL name from the component count, so 3 components log as glUniform3f with the
// location followed by three values. The temporary string lives until record returns, and record
// copies it into the Call.
void RecordingBackend::uniformf(i32 location, i32 components, const f32* v) {
    std::vector<f64> args{f64(location)};
    for (i32 i = 0; i < components; ++i) {
        args.push_back(v[i]);
    }
    record(("glUniform" + std::to_string(components) + "f").c_str(), std::move(args));
}
void RecordingBackend::uniformi(i32 location, i32 components, const i32* v) {
    std::vector<f64> args{f64(location)};
    for (i32 i = 0; i < components; ++i) {
        args.push_back(v[i]);
    }
    record(("glUniform" + std::to_string(components) + "i").c_str(), std::move(args));
}
// Here count is the number of array elements, so v must hold components * count values. Two
// components and a count of 3 log as glUniform2fv with the location, 3 and six values.
void RecordingBackend::uniformfv(i32 location, i32 components, i32 count, const f32* v) {
    std::vector<f64> args{f64(location), f64(count)};
    for (i32 i = 0; i < components * count; ++i) {
        args.push_back(v[i]);
    }
    record(("glUniform" + std::to_string(components) + "fv").c_str(), std::move(args));
}
void RecordingBackend::uniformiv(i32 location, i32 components, i32 count, const i32* v) {
    std::vector<f64> args{f64(location), f64(count)};
    for (i32 i = 0; i < components * count; ++i) {
        args.push_back(v[i]);
    }
    record(("glUniform" + std::to_string(components) + "iv").c_str(), std::move(args));
}
// Logs the location, count and transpose flag, then the values in memory order; a set transpose
// flag does not rearrange them.
void RecordingBackend::uniformMatrix(i32 location, i32 columns, i32 rows, i32 count, bool transpose,
                                     const f32* v) {
    std::vector<f64> args{f64(location), f64(count), transpose ? 1.0 : 0.0};
    for (i32 i = 0; i < columns * rows * count; ++i) {
        args.push_back(v[i]);
    }
    std::string name = "glUniformMatrix";
    name += std::to_string(columns);
    // Square matrices have a single digit in their GL name: 4 by 4 gives glUniformMatrix4fv, while
    // 3 columns by 2 rows gives glUniformMatrix3x2fv.
    if (rows != columns) {
        name += 'x';
        name += std::to_string(rows);
    }
    record((name + "fv").c_str(), std::move(args));
}

void RecordingBackend::enableVertexAttribArray(u32 index) { record("glEnableVertexAttribArray", {f64(index)}); }
void RecordingBackend::disableVertexAttribArray(u32 index) { record("glDisableVertexAttribArray", {f64(index)}); }
// Generic attributes are logged but not remembered, so they contribute nothing to the vertices
// that readVertex collects.
void RecordingBackend::vertexAttribPointer(u32 index, i32 components, GLenum type, bool normalized, i32 stride,
                                           std::size_t offset) {
    record("glVertexAttribPointer",
           {f64(index), f64(components), f64(type), normalized ? 1.0 : 0.0, f64(stride), f64(offset)});
}
void RecordingBackend::genBuffers(i32 count, u32* names) { generate("glGenBuffers", nextBuffer, count, names); }
void RecordingBackend::deleteBuffers(i32 count, const u32* names) { recordDeletion("glDeleteBuffers", count, names); }
void RecordingBackend::bindBuffer(GLenum target, u32 name) { record("glBindBuffer", {f64(target), f64(name)}); }
// Logs the size and whether data was given; the buffer contents are not kept.
void RecordingBackend::bufferData(GLenum target, std::size_t bytes, const void* data, GLenum usage) {
    record("glBufferData", {f64(target), f64(bytes), recordingBackendFlag(data), f64(usage)});
}
void RecordingBackend::vertexPointer(i32 n, GLenum type, i32 stride, const void* data) {
    record("glVertexPointer", {f64(n), f64(type), f64(stride), recordingBackendFlag(data)});
    // The enable flag is carried over because setting a pointer does not switch an array on or off
    // in OpenGL. The data is not copied here, so the memory must stay valid until the draw calls
    // that read it.
    vertexArray = ClientArray{n, type, stride, data, vertexArray.enabled};
}
void RecordingBackend::colorPointer(i32 n, GLenum type, i32 stride, const void* data) {
    record("glColorPointer", {f64(n), f64(type), f64(stride), recordingBackendFlag(data)});
    colorArray = ClientArray{n, type, stride, data, colorArray.enabled};
}
void RecordingBackend::texCoordPointer(i32 n, GLenum type, i32 stride, const void* data) {
    record("glTexCoordPointer", {f64(n), f64(type), f64(stride), recordingBackendFlag(data)});
    texCoordArray = ClientArray{n, type, stride, data, texCoordArray.enabled};
}
namespace {
// Element `component` of vertex `index` of a float client array.
f32 recordingBackendFloat(const void* data, i32 stride, i32 components, std::size_t index, int component) {
    // A stride of 0 means tightly packed elements, so the step becomes the element size: 2
    // components give 8 bytes.
    const std::size_t step = stride > 0 ? std::size_t(stride) : std::size_t(components) * sizeof(f32);
    f32 value;
    // Copying bytes avoids an unaligned or wrongly typed read, since interleaved arrays may hold
    // bytes and floats side by side. With stride 20, component 1 of vertex 2 is read at 2 * 20 + 4
    // = 44.
    std::memcpy(&value, static_cast<const char*>(data) + index * step + std::size_t(component) * sizeof(f32),
                sizeof(f32));
    return value;
}
} // namespace
// Gathers one vertex from the client arrays as they are set now. It does not test the vertex
// array's data pointer itself and relies on copyDrawn having done so. Positions or texture
// coordinates in an unsupported layout leave the DrawnVertex fields at their initial values.
RecordingBackend::DrawnVertex RecordingBackend::readVertex(std::size_t index) const {
    DrawnVertex out;
    if (vertexArray.type == GL_FLOAT && vertexArray.components >= 2) {
        out.x = recordingBackendFloat(vertexArray.data, vertexArray.stride, vertexArray.components, index, 0);
        out.y = recordingBackendFloat(vertexArray.data, vertexArray.stride, vertexArray.components, index, 1);
    }
    if (texCoordArray.enabled && texCoordArray.data && texCoordArray.type == GL_FLOAT &&
        texCoordArray.components >= 2) {
        out.u = recordingBackendFloat(texCoordArray.data, texCoordArray.stride, texCoordArray.components, index, 0);
        out.v = recordingBackendFloat(texCoordArray.data, texCoordArray.stride, texCoordArray.components, index, 1);
    }
    // As in OpenGL, the current colour applies to all vertices unless a colour array replaces it.
    // Colour arrays in a layout other than four unsigned bytes also fall back to it.
    const u8* color = currentColor;
    if (colorArray.enabled && colorArray.data && colorArray.type == GL_UNSIGNED_BYTE && colorArray.components == 4) {
        const std::size_t step = colorArray.stride > 0 ? std::size_t(colorArray.stride) : 4;
        color = static_cast<const u8*>(colorArray.data) + index * step;
    }
    out.r = color[0], out.g = color[1], out.b = color[2], out.a = color[3];
    return out;
}
// Copies the vertices at the time of the draw, so the caller may reuse its arrays afterwards.
// Without an enabled vertex array that has data, no batch is added, so drawn can hold fewer
// entries than the log has draw calls.
void RecordingBackend::copyDrawn(GLenum mode, const std::vector<std::size_t>& indices) {
    if (!vertexArray.enabled || !vertexArray.data) return;
    DrawnBatch batch;
    batch.mode = mode;
    for (std::size_t index : indices) batch.vertices.push_back(readVertex(index));
    drawn.push_back(std::move(batch));
}
void RecordingBackend::drawArrays(GLenum mode, i32 first, i32 count) {
    record("glDrawArrays", {f64(mode), f64(first), f64(count)});
    std::vector<std::size_t> indices;
    // The range starts at first: first 4 and count 3 read vertices 4, 5 and 6.
    for (i32 i = 0; i < count; ++i) indices.push_back(std::size_t(first + i));
    copyDrawn(mode, indices);
}
void RecordingBackend::drawElements(GLenum mode, i32 count, GLenum type, const void* indices) {
    record("glDrawElements", {f64(mode), f64(count), f64(type), recordingBackendFlag(indices)});
    // Indices are read through the pointer as u16 values, so other index types and null pointers
    // end with the log entry alone.
    if (!indices || type != GL_UNSIGNED_SHORT) return;
    std::vector<std::size_t> order;
    // Indices are expanded in draw order, so shared vertices are repeated: {0, 1, 2, 2, 1, 3}
    // gives six vertices, not four.
    for (i32 i = 0; i < count; ++i) order.push_back(static_cast<const u16*>(indices)[i]);
    copyDrawn(mode, order);
}
// Answers from a field and leaves no log entry, so asking for support does not disturb the
// recorded sequence.
bool RecordingBackend::hasDrawArraysInstanced() { return instancedDrawing; }
// Logged under the ARB name, which is the one to pass to callsOf or count. Instanced draws add no
// batch to drawn.
void RecordingBackend::drawArraysInstanced(GLenum mode, i32 first, i32 count, i32 instances) {
    record("glDrawArraysInstancedARB", {f64(mode), f64(first), f64(count), f64(instances)});
}

void RecordingBackend::genFramebuffers(i32 count, u32* names) {
    generate("glGenFramebuffers", nextFramebuffer, count, names);
}
void RecordingBackend::deleteFramebuffers(i32 count, const u32* names) { recordDeletion("glDeleteFramebuffers", count, names); }
void RecordingBackend::bindFramebuffer(GLenum target, u32 name) {
    record("glBindFramebuffer", {f64(target), f64(name)});
}
void RecordingBackend::framebufferTexture2D(GLenum target, GLenum attachment, GLenum textureTarget, u32 texture,
                                            i32 level) {
    record("glFramebufferTexture2D", {f64(target), f64(attachment), f64(textureTarget), f64(texture), f64(level)});
}
// Returns the configured status whatever was attached before, which lets a caller's handling of an
// incomplete framebuffer be exercised.
GLenum RecordingBackend::checkFramebufferStatus(GLenum target) {
    record("glCheckFramebufferStatus", {f64(target)});
    return framebufferStatus;
}
// Renderbuffers, framebuffers, textures and buffers each have their own counter, so the same
// number can name objects of different kinds.
void RecordingBackend::genRenderbuffers(i32 count, u32* names) {
    generate("glGenRenderbuffers", nextRenderbuffer, count, names);
}
void RecordingBackend::deleteRenderbuffers(i32 count, const u32* names) { recordDeletion("glDeleteRenderbuffers", count, names); }
void RecordingBackend::bindRenderbuffer(GLenum target, u32 name) {
    record("glBindRenderbuffer", {f64(target), f64(name)});
}
void RecordingBackend::renderbufferStorage(GLenum target, GLenum format, i32 w, i32 h) {
    record("glRenderbufferStorage", {f64(target), f64(format), f64(w), f64(h)});
}
void RecordingBackend::framebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbufferTarget,
                                               u32 renderbuffer) {
    record("glFramebufferRenderbuffer", {f64(target), f64(attachment), f64(renderbufferTarget), f64(renderbuffer)});
}

} // namespace TUL::GL
