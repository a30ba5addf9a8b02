/*
 * Builds a GL program from source files and holds the uniform values declared for it. The
 * constructor only stores the definition; build compiles and links, and addParameter then looks up
 * each declared uniform in the finished program, so that order is fixed. A parameter pairs a
 * value-type code with a C++ type: the code steers the text conversions, the type picks the GL
 * call in upload. Every call that touches GL needs a current context, including the destructor.
 */
#include "resources/Shader.h"
#include "graphics/Renderer2D.h"

#include <cstring>
#include <string>
#include <glm/gtc/type_ptr.hpp>
#include "core/properties/ValueType.h"
#include "platform/OpenGL/GL.h"
#include "platform/System.h"
#include "utils/StringConversions.h"

namespace TUL {

namespace {

// A whole source file; a missing, unreadable or unnamed file is empty.
std::string readSource(FixedSymbol path) {
    std::string text;
    if (path.empty()) {
        return text;
    }
    // The reader allocates the array and this function frees it. Data stays null when nothing was
    // allocated, and delete[] accepts null.
    char* data = nullptr;
    i32 size = 0;
    if (System::readFile(path.c_str(), data, size) && data) {
        // The length comes from size, so the data needs no terminator. A negative size counts as
        // 0, as the cast would turn it into a huge length.
        text.assign(data, static_cast<std::size_t>(size > 0 ? size : 0));
    }
    delete[] data;
    return text;
}

// Counts the terminator too, so the longest text kept is 63 characters.
constexpr std::size_t textCapacity = 64;

// A text of 70 characters is cut to its first 63, with the terminator at index 63. Callers of
// toString must provide all 64 bytes, since no size is passed along.
void shaderCopyText(char* buffer, const std::string& text) {
    const std::size_t length = std::min(text.size(), textCapacity - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = 0;
}

} // namespace

// The reader gets the value as a bare address and relies on typeCode for its layout, so the code
// has to fit T. createParameter keeps that pairing.
template <class T> void Shader::Parameter<T>::fromString(const char* text) {
    StringUtils::fromString(&value, typeCode, text);
}

template <class T> char* Shader::Parameter<T>::toString(char* buffer) const {
    std::string text;
    if constexpr (std::is_same_v<T, M44f>) {
        return buffer;
    } else if constexpr (std::is_same_v<T, M33f>) {
        text = StringUtils::toStringM33f(value);
    } else {
        StringUtils::toText(text, typeCode, &value);
    }
    shaderCopyText(buffer, text);
    return buffer;
}

// The branch is chosen at compile time from T, not from typeCode, so colours and plain four-part
// vectors take the same path. A type without a branch here would compile and send nothing.
template <class T> void Shader::Parameter<T>::upload() const {
    if constexpr (std::is_same_v<T, bool>) {
        GL::setUniform(location, static_cast<i32>(value ? 1 : 0));
    } else if constexpr (std::is_same_v<T, i32>) {
        GL::setUniform(location, value);
    } else if constexpr (std::is_same_v<T, u32>) {
        // GLSL 1.20 has no unsigned type, so the value goes out as a signed integer; 4294967295
        // arrives as -1.
        GL::setUniform(location, static_cast<i32>(value));
    } else if constexpr (std::is_same_v<T, f32>) {
        GL::setUniform(location, value);
    } else if constexpr (std::is_same_v<T, V4f>) {
        GL::setUniform(location, value.x, value.y, value.z, value.w);
    } else if constexpr (std::is_same_v<T, V3f>) {
        GL::setUniform(location, value.x, value.y, value.z);
    } else if constexpr (std::is_same_v<T, V2f>) {
        GL::setUniform(location, value.x, value.y);
    } else if constexpr (std::is_same_v<T, M33f>) {
        // Sent without transposing: glm stores matrices column by column, which is the layout GL
        // expects.
        GL::setUniformMatrix3fv(location, 1, false, glm::value_ptr(value));
    } else if constexpr (std::is_same_v<T, M44f>) {
        GL::setUniformMatrix4fv(location, 1, false, glm::value_ptr(value));
    } else if constexpr (std::is_same_v<T, V2fArray>) {
        Shader::setUniformVec2Array(location, value);
    } else if constexpr (std::is_same_v<T, f32Array>) {
        Shader::setUniformFloatArray(location, value);
    }
}

// The member bodies live in this source file, so other files can link only against the types
// listed here. A new kind of parameter needs a line here, a branch in upload and a case in
// createParameter.
template class Shader::Parameter<bool>;
template class Shader::Parameter<i32>;
template class Shader::Parameter<u32>;
template class Shader::Parameter<f32>;
template class Shader::Parameter<V4f>;
template class Shader::Parameter<V3f>;
template class Shader::Parameter<V2f>;
template class Shader::Parameter<M33f>;
template class Shader::Parameter<M44f>;
template class Shader::Parameter<V2fArray>;
template class Shader::Parameter<f32Array>;

Shader::Shader(const Definition& definition) : own(definition) {}

Shader::~Shader() {
    params.clear();
    if (programName) {
        // The name may come back for another program: its key slot goes too.
        Renderer2D::releaseProgramSlot(programName);
        GL::deleteProgram(programName);
    }
    // The stages go after the program, because GL only marks a shader for deletion while it is
    // still attached to one. A zero name means build never made that stage.
    if (fragmentName) GL::deleteShader(fragmentName);
    if (vertexName) GL::deleteShader(vertexName);
}

// Meant to run once per object, since the names are assigned without deleting earlier ones. A file
// that can't be read gives empty text and the build carries on with it.
void Shader::build(const Definition& definition) {
    const std::string vertex = readSource(definition.vertexProgram);
    const std::string fragment = readSource(definition.fragmentProgram);
    const std::string lib = readSource(definition.lib);

    // The prelude has to be the first string, as GLSL wants #version ahead of all other code. Its
    // length leaves out the terminator, which must not end up in the source.
    const char* fragmentSources[] = {prelude, fragment.c_str()};
    const i32 fragmentLengths[] = {preludeLength, static_cast<i32>(fragment.size())};
    fragmentName = GL::compileFragmentShader(2, fragmentSources, fragmentLengths);

    const char* vertexSources[] = {vertex.c_str(), lib.c_str()};
    const i32 vertexLengths[] = {static_cast<i32>(vertex.size()), static_cast<i32>(lib.size())};
    // With an empty lib the count is 1, so GL never looks at the second entry of the arrays.
    vertexName = GL::compileVertexShader(lib.empty() ? 1 : 2, vertexSources, vertexLengths);

    programName = GL::linkProgram(vertexName, fragmentName);

    // GL answers -1 for a name the linked program doesn't use. A uniform at -1 can still be set,
    // as GL ignores the call; an attribute at -1 has to be left out by whoever draws.
    aPosition = GL::getAttributeLocation(programName, "a_position");
    aTexcoord = GL::getAttributeLocation(programName, "a_texcoord");
    aColor = GL::getAttributeLocation(programName, "a_color");
    uMvpMtx = GL::getUniformLocation(programName, "u_mvpMtx");
    uBlendColor = GL::getUniformLocation(programName, "u_blendcolor");
    uScreenSize = GL::getUniformLocation(programName, "u_screensize");
    uId = GL::getUniformLocation(programName, "u_id");
}

// The caller owns the result. Vectors start as ones and matrices as identity, so a parameter
// nobody sets leaves a multiplication unchanged. Lists start with one element, so even the first
// upload has something to send.
Shader::ParameterBase* Shader::createParameter(u32 typeCode) {
    switch (typeCode) {
    case ValueType::Bool: return new Parameter<bool>(typeCode, -1, false);
    case ValueType::I32: return new Parameter<i32>(typeCode, -1, 0);
    case ValueType::U32: return new Parameter<u32>(typeCode, -1, 0u);
    case ValueType::F32: return new Parameter<f32>(typeCode, -1, 0.0f);
    case ValueType::Color4f:
    case ValueType::Vec4f: return new Parameter<V4f>(typeCode, -1, V4f(1.0f, 1.0f, 1.0f, 1.0f));
    case ValueType::Vec3f: return new Parameter<V3f>(typeCode, -1, V3f(1.0f, 1.0f, 1.0f));
    case ValueType::Vec2f: return new Parameter<V2f>(typeCode, -1, V2f(1.0f, 1.0f));
    case ValueType::Mat33f: return new Parameter<M33f>(typeCode, -1, M33f(1.0f));
    case ValueType::Mat44f: return new Parameter<M44f>(typeCode, -1, M44f(1.0f));
    case ValueType::V2fList: return new Parameter<V2fArray>(typeCode, -1, V2fArray{V2f(0.0f, 0.0f)});
    case ValueType::F32List: return new Parameter<f32Array>(typeCode, -1, f32Array{1.0f});
    default: return nullptr;
    }
}

// Call after build, because the location is read from the linked program. A uniform the program
// doesn't use is filed all the same, with location -1, and can still be found, cloned and written
// as text.
void Shader::addParameter(FixedSymbol name, u32 typeCode) {
    if (params.count(name) != 0) {
        return;
    }
    std::unique_ptr<ParameterBase> parameter(createParameter(typeCode));
    if (!parameter) {
        return;
    }
    parameter->location = GL::getUniformLocation(programName, name.c_str());
    params.emplace(name, std::move(parameter));
}

// Codes are searched from 1 upwards, which leaves 0 free to mean "no such type". The comparison is
// exact, so "F32" doesn't match "f32".
u32 Shader::typeCodeOf(const char* typeName) {
    if (!typeName || !*typeName) {
        return 0;
    }
    for (u32 code = 1; code <= ValueType::LastCode; ++code) {
        if (std::strcmp(ValueType::name(code), typeName) == 0) {
            return code;
        }
    }
    return 0;
}

// The shader keeps ownership. The pointer stays good for the shader's life, as parameters are
// never replaced or removed before the destructor.
Shader::ParameterBase* Shader::parameter(FixedSymbol name) const {
    auto found = params.find(name);
    return found == params.end() ? nullptr : found->second.get();
}

void Shader::setUniformBool(i32 location, bool value) { GL::setUniform(location, static_cast<i32>(value ? 1 : 0)); }
void Shader::setUniformUnsigned(i32 location, u32 value) { GL::setUniform(location, static_cast<i32>(value)); }
void Shader::setUniformInt(i32 location, i32 value) { GL::setUniform(location, value); }
void Shader::setUniformFloat(i32 location, f32 value) { GL::setUniform(location, value); }
void Shader::setUniformVec2(i32 location, const V2f& value) { GL::setUniform(location, value.x, value.y); }
void Shader::setUniformVec3(i32 location, const V3f& value) { GL::setUniform(location, value.x, value.y, value.z); }
void Shader::setUniformVec4(i32 location, const V4f& value) {
    GL::setUniform(location, value.x, value.y, value.z, value.w);
}
// GL counts vectors here, not floats: (1,2) and (3,4) become 1, 2, 3, 4 with a count of 2.
void Shader::setUniformVec2Array(i32 location, const V2fArray& value) {
    std::vector<f32> flat;
    flat.reserve(value.size() * 2);
    for (const V2f& v : value) {
        flat.push_back(v.x);
        flat.push_back(v.y);
    }
    GL::setUniform2fv(location, static_cast<i32>(value.size()), flat.data());
}
void Shader::setUniformFloatArray(i32 location, const f32Array& value) {
    const f32Array copy = value;
    GL::setUniform1fv(location, static_cast<i32>(copy.size()), copy.data());
}
void Shader::setUniformMat3(i32 location, const M33f& value) {
    GL::setUniformMatrix3fv(location, 1, false, glm::value_ptr(value));
}
void Shader::setUniformMat4(i32 location, const M44f& value) {
    GL::setUniformMatrix4fv(location, 1, false, glm::value_ptr(value));
}

} // namespace TUL
