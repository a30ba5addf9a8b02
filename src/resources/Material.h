#pragma once
// What every drawing component names: a shader, the material's own copies
// of that shader's uniform parameters, and the fixed render state set before
// drawing with it. Materials carry ids that the renderer keeps in its sort
// key and resolves through the material manager's table.
#include <map>
#include <memory>
#include <string>
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"
#include "platform/OpenGL/GL.h"
#include "resources/Resource.h"
#include "resources/Shader.h"

namespace TUL {

class Camera2D;

class Material : public Resource {
public:
    struct Def : Resource::Definition {
        // Empty or not loaded: "defaultShader".
        FixedSymbol shader;
        // Uniform name -> value text, parsed by the parameter's own kind.
        std::map<FixedSymbol, std::string> parameters;
        bool enableBlending = true;
        u32 srcBlendFactor = 770;  // "src alpha"
        u32 dstBlendFactor = 771;  // "1 - src alpha"
        V2f textureScale{1.0f, 1.0f};
        u32 wrapMode = 0x2900;  // "clamp"
        // Read and kept; nothing draws with it and it is never written back.
        f32 pointSize = 1.0f;
        f32 lineWidth = 1.0f;
        // Render-to-texture blending in place of the two factors.
        bool rtt = false;
    };
    using Definition = Def;
    // The record saving compares against.
    static const Def& defaultDef();
    // The properties of "Material" (the live material) and "Material::Def"
    // (a definition): "shader", "srcBlendFactor", "dstBlendFactor",
    // "enableBlending", "textureScale", "wrapMode", "lineWidth", "rtt", in
    // this order, which is also the order saving writes them in.
    static void registerProperties();

    Material() = default;
    ~Material() override = default;

    Def* definition() override { return &own; }

    // The name of the shader attached (empty without one). Setting it
    // attaches that shader (attachShader).
    FixedSymbol shaderName() const { return attachedShaderName; }
    void setShaderName(Symbol name) { attachShader(FixedSymbol(name)); }
    // Takes the shader (the default one when the name is empty or not
    // loaded) and clones each of its parameters that the material lacks.
    // With neither shader loaded the material has no shader and no
    // parameters, and draws nothing.
    void attachShader(FixedSymbol name);
    // Copies the render state from a definition.
    void setRenderState(const Def& definition);
    void setRenderStateFrom(const Material& source);
    void setDefinition(const Def& definition) { own = definition; }

    // An instance is a private copy of another material for one drawing
    // component (MaterialManager::createInstance) and lives until that
    // component unloads it. sourceName is the material it was copied from,
    // kept by name: a refresh may replace or unload that material while the
    // instance lives on. Empty for a material of a resource file.
    bool isInstance() const { return !source.empty(); }
    FixedSymbol sourceName() const { return source; }
    void setSourceName(FixedSymbol name) { source = name; }

    // For a material that outlived a refresh of the shaders (an instance, a
    // persistent material): when the shader it holds is no longer the one
    // loaded under its name, it takes its definition's shader anew as
    // attachShader does (the default shader when that one is gone too);
    // the parameters the new shader has under the same name and of the same
    // kind keep their values. The old shader is never read, as it may be
    // deleted. Returns whether the shader changed.
    bool renewShader();

    // The blend, line and wrap state for drawing with this material.
    void bindState() const;
    // "time", "dt" and "u_screensize" from the engine and the camera, then
    // every parameter to its uniform.
    void applyParameters(const Camera2D& camera);

    Shader::ParameterBase* parameter(FixedSymbol uniform) const;
    const std::map<FixedSymbol, std::unique_ptr<Shader::ParameterBase>>& parameters() const { return params; }
    Shader* shader() const { return shaderResource; }
    PoolHandle id() const { return materialId; }
    void setId(PoolHandle id) { materialId = id; }
    Shader::ParameterBase* blendColorParameter() const { return blendColor; }

    // The render state the renderer reads (GL.h's record), and the point size.
    GL::MaterialState state;
    f32 pointSize = 1.0f;

private:
    // Remembers the parameters the engine fills by name.
    void remember(FixedSymbol uniform, Shader::ParameterBase* parameter);

    Def own;
    PoolHandle materialId;
    FixedSymbol source;
    Shader* shaderResource = nullptr;
    FixedSymbol attachedShaderName;
    std::map<FixedSymbol, std::unique_ptr<Shader::ParameterBase>> params;
    Shader::ParameterBase* time = nullptr;
    Shader::ParameterBase* dt = nullptr;
    Shader::ParameterBase* screenSize = nullptr;
    Shader::ParameterBase* blendColor = nullptr;
};

} // namespace TUL
