#pragma once
// A linked GLSL program with the engine's fixed attribute and uniform
// locations, and the typed uniform parameters its definition declares.
// Materials clone the parameters and upload their own values before
// drawing; GPU effects send values of their own with the uniform setters.
#include <map>
#include <memory>
#include <string>
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/Types.h"
#include "resources/Resource.h"

namespace TUL {

class Shader : public Resource {
public:
    struct Definition : Resource::Definition {
        // Complete paths (folder and file name); empty unless given.
        FixedSymbol vertexProgram;
        FixedSymbol fragmentProgram;
        // Stored and written back; no stage is built from it.
        FixedSymbol gshShader;
        // Source appended to the vertex stage.
        FixedSymbol lib;
        // Uniform name -> value-type name ("f32", "color4f" ...).
        std::map<FixedSymbol, FixedSymbol> declarations;
    };

    // One uniform value: its value-type code, its location in the program
    // and (in Parameter<T>) the value.
    class ParameterBase {
    public:
        ParameterBase(u32 typeCode, i32 location) : typeCode(typeCode), location(location) {}
        virtual ~ParameterBase() = default;
        virtual ParameterBase* clone() const = 0;
        // Parses the text with the property system's reader for typeCode.
        virtual void fromString(const char* text) = 0;
        // Writes the value's text form (at most 64 bytes with the
        // terminator) into buffer and returns it; a 4x4 matrix has no text
        // form and leaves the buffer as it was.
        virtual char* toString(char* buffer) const = 0;
        // Sends the value to its location in the program in use.
        virtual void upload() const = 0;

        u32 typeCode;
        i32 location;
    };
    template <class T> class Parameter;

    // The text put in front of every fragment source: it lets programs
    // written with precision qualifiers and the ES name of the LOD lookup
    // compile as GLSL 1.20, and defines PC_GLSL.
    static constexpr const char prelude[] = "#version 120\n#define lowp\n#define mediump\n#define highp\n"
                                            "#define texture2DLodEXT texture2DLod\n#define precision\n"
                                            "#line 1 0\n#define PC_GLSL\n";
    static constexpr i32 preludeLength = sizeof(prelude) - 1;

    explicit Shader(const Definition& definition);
    ~Shader() override;

    Definition* definition() override { return &own; }

    // Reads the sources, compiles both stages, links with the fixed
    // attribute locations and reads the fixed locations.
    void build(const Definition& definition);
    // A new parameter of the code's kind with its initial value (location
    // -1); null for codes without a kind.
    static ParameterBase* createParameter(u32 typeCode);
    // Files a parameter of the code under the name at its uniform location;
    // a name already filed keeps its first parameter.
    void addParameter(FixedSymbol name, u32 typeCode);
    // The value-type code of a type name, or 0 when the name is not a
    // value type.
    static u32 typeCodeOf(const char* typeName);

    const std::map<FixedSymbol, std::unique_ptr<ParameterBase>>& parameters() const { return params; }
    ParameterBase* parameter(FixedSymbol name) const;

    u32 program() const { return programName; }
    u32 vertexShader() const { return vertexName; }
    u32 fragmentShader() const { return fragmentName; }
    i32 positionLocation() const { return aPosition; }
    i32 texcoordLocation() const { return aTexcoord; }
    i32 colorLocation() const { return aColor; }
    i32 mvpMatrixLocation() const { return uMvpMtx; }
    i32 blendColorLocation() const { return uBlendColor; }
    i32 screenSizeLocation() const { return uScreenSize; }
    i32 idLocation() const { return uId; }

    // Values of the effects' own, on the program in use.
    static void setUniformBool(i32 location, bool value);
    static void setUniformUnsigned(i32 location, u32 value);
    static void setUniformInt(i32 location, i32 value);
    static void setUniformFloat(i32 location, f32 value);
    static void setUniformVec2(i32 location, const V2f& value);
    static void setUniformVec3(i32 location, const V3f& value);
    static void setUniformVec4(i32 location, const V4f& value);
    static void setUniformVec2Array(i32 location, const V2fArray& value);
    static void setUniformFloatArray(i32 location, const f32Array& value);
    static void setUniformMat3(i32 location, const M33f& value);
    static void setUniformMat4(i32 location, const M44f& value);

private:
    Definition own;
    u32 programName = 0, vertexName = 0, fragmentName = 0;
    i32 aPosition = -1, aTexcoord = -1, aColor = -1;
    i32 uMvpMtx = -1, uBlendColor = -1, uScreenSize = -1, uId = -1;
    std::map<FixedSymbol, std::unique_ptr<ParameterBase>> params;
};

template <class T> class Shader::Parameter : public Shader::ParameterBase {
public:
    Parameter(u32 typeCode, i32 location, const T& initial) : ParameterBase(typeCode, location), value(initial) {}
    ParameterBase* clone() const override { return new Parameter(typeCode, location, value); }
    void fromString(const char* text) override;
    char* toString(char* buffer) const override;
    void upload() const override;

    T value;
};

} // namespace TUL
