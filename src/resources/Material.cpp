/*
 * Holds a material's live render state and its own copies of its shader's parameters, so that
 * materials sharing a shader can have different values. attachShader makes the copies, and
 * renewShader makes them anew, keeping values where it can, once the shader manager no longer has
 * the same shader under the attached name. The pointers time, dt, screenSize and blendColor refer
 * to entries of params without owning them, so code that clears or replaces entries must reset
 * these too. Before drawing values are uploaded, applyParameters refreshes the first three.
 */
#include "resources/Material.h"

#include <typeinfo>

#include "componentsystem/StartupCallbacks.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "graphics/RenderManager.h"
#include "core/Tulvar.h"
#include "resources/ShaderManager.h"

namespace TUL {

namespace {

// The one object of this type is constructed during static initialisation, and its constructor
// does no more than hand the registration function over.
struct MaterialRegisterAtStartup {
    MaterialRegisterAtStartup() { addInitCallback(&Material::registerProperties); }
} materialRegisterAtStartup;

// A field of the live material's render state as a property.
template <class T, T GL::MaterialState::*Field> struct StateField {
    // The member pointer is a template argument, so each field gets its own pair of plain
    // functions, whose addresses RwProperty takes as template arguments in turn.
    static T get(const Material& material) { return material.state.*Field; }
    static void set(Material& material, const T& value) { material.state.*Field = value; }
};

// The definition names its shader by a fixed symbol; the property's value
// type is a plain symbol.
Symbol definitionShader(const Material::Def& definition) { return definition.shader; }
void setDefinitionShader(Material::Def& definition, const Symbol& name) { definition.shader = FixedSymbol(name); }

template <class T, T GL::MaterialState::*Field>
using StateProperty = RwProperty<Material, T, &StateField<T, Field>::get, &StateField<T, Field>::set>;

} // namespace

// Built on the first call, so the defaults are ready whatever the order in which static objects
// are initialised.
const Material::Def& Material::defaultDef() {
    static const Def defaults;
    return defaults;
}

void Material::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    // Both sets of properties below take their defaults from this one definition, so changing a
    // default there changes it for the live material and the definition alike.
    const Def& d = defaultDef();
    using M = Material;
    using S = GL::MaterialState;
    pm.registerProperty(new RwProperty<M, Symbol, &M::shaderName, &M::setShaderName>(
        ValueType::SymbolName, "Material", "shader", "", true, d.shader));
    pm.registerProperty(new StateProperty<GLenum, &S::srcBlendFactor>(ValueType::BlendFactor, "Material",
                                                                      "srcBlendFactor", "", true, d.srcBlendFactor));
    pm.registerProperty(new StateProperty<GLenum, &S::dstBlendFactor>(ValueType::BlendFactor, "Material",
                                                                      "dstBlendFactor", "", true, d.dstBlendFactor));
    pm.registerProperty(new StateProperty<bool, &S::enableBlending>(ValueType::Bool, "Material", "enableBlending", "",
                                                                    true, d.enableBlending));
    pm.registerProperty(new StateProperty<V2f, &S::textureScale>(ValueType::Vec2f, "Material", "textureScale", "",
                                                                 true, d.textureScale));
    // The live state stores the wrap mode signed and the definition unsigned, hence the cast here
    // and in setRenderState.
    pm.registerProperty(new StateProperty<i32, &S::wrapMode>(ValueType::WrapMode, "Material", "wrapMode", "", true,
                                                             static_cast<i32>(d.wrapMode)));
    pm.registerProperty(
        new StateProperty<f32, &S::lineWidth>(ValueType::F32, "Material", "lineWidth", "", true, d.lineWidth));
    pm.registerProperty(new StateProperty<bool, &S::rtt>(ValueType::Bool, "Material", "rtt", "", true, d.rtt));

    // The same names again, now for the fields of the definition. Writing these leaves the live
    // state alone; setRenderState is what copies the render fields across.
    const char* owner = "Material::Def";
    pm.registerProperty(new RwProperty<Def, Symbol, &definitionShader, &setDefinitionShader>(
        ValueType::SymbolName, owner, "shader", "", true, d.shader));
    pm.registerProperty(
        new Property<Def, u32>(ValueType::BlendFactor, owner, "srcBlendFactor", "", true, &Def::srcBlendFactor,
                               d.srcBlendFactor));
    pm.registerProperty(
        new Property<Def, u32>(ValueType::BlendFactor, owner, "dstBlendFactor", "", true, &Def::dstBlendFactor,
                               d.dstBlendFactor));
    pm.registerProperty(
        new Property<Def, bool>(ValueType::Bool, owner, "enableBlending", "", true, &Def::enableBlending,
                                d.enableBlending));
    pm.registerProperty(
        new Property<Def, V2f>(ValueType::Vec2f, owner, "textureScale", "", true, &Def::textureScale, d.textureScale));
    pm.registerProperty(
        new Property<Def, u32>(ValueType::WrapMode, owner, "wrapMode", "", true, &Def::wrapMode, d.wrapMode));
    pm.registerProperty(
        new Property<Def, f32>(ValueType::F32, owner, "lineWidth", "", true, &Def::lineWidth, d.lineWidth));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, owner, "rtt", "", true, &Def::rtt, d.rtt));
}

// Adds a copy of each shader parameter that params doesn't have yet. Entries already there are
// left as they are, with their old value and location, so a caller who wants the new program's
// locations must empty params first, as renewShader does.
void Material::attachShader(FixedSymbol name) {
    shaderResource = ShaderManager::instance().get(name);
    // The name comes from the shader that was found rather than from the request, because
    // renewShader later looks the shader up by it. Without a shader it is empty.
    attachedShaderName = shaderResource ? shaderResource->name() : FixedSymbol();
    if (!shaderResource) {
        return;
    }
    for (const auto& [uniform, parameter] : shaderResource->parameters()) {
        if (params.count(uniform) != 0) {
            continue;
        }
        // The clone belongs to this material: setting its value changes neither the shader's own
        // parameter nor another material's copy.
        Shader::ParameterBase* copy = parameter->clone();
        params.emplace(uniform, std::unique_ptr<Shader::ParameterBase>(copy));
        remember(uniform, copy);
    }
}

void Material::remember(FixedSymbol uniform, Shader::ParameterBase* parameter) {
    static const FixedSymbol timeName("time"), dtName("dt"), screenSizeName("u_screensize"),
        blendColorName("u_blendcolor");
    if (uniform == timeName) time = parameter;
    else if (uniform == dtName) dt = parameter;
    else if (uniform == screenSizeName) screenSize = parameter;
    else if (uniform == blendColorName) blendColor = parameter;
}

// Returns true when the shader was looked up again, even if none was found; params is then empty
// and later calls return false at once. The old shader pointer is only compared, not followed,
// since the manager no longer has that shader under the name.
bool Material::renewShader() {
    if (!shaderResource || ShaderManager::instance().find(attachedShaderName) == shaderResource) {
        return false;
    }
    std::map<FixedSymbol, std::unique_ptr<Shader::ParameterBase>> old;
    old.swap(params);
    // The old parameters die with the local map at the end, so no shortcut may go on pointing at
    // them. attachShader sets those that the new shader still has.
    time = dt = screenSize = blendColor = nullptr;
    attachShader(own.shader);
    for (auto& [uniform, parameter] : params) {
        auto kept = old.find(uniform);
        if (kept == old.end()) continue;
        const Shader::ParameterBase& before = *kept->second;
        const Shader::ParameterBase& now = *parameter;
        // A uniform that changed its type, say from f32 to V2f, keeps the new shader's default, as
        // the old value would not fit it.
        if (typeid(before) != typeid(now)) continue;
        // The value stays; the place is the new program's.
        kept->second->location = parameter->location;
        // The move destroys the fresh clone that attachShader has just remembered, so the shortcut
        // must be pointed at the kept parameter.
        parameter = std::move(kept->second);
        remember(uniform, parameter.get());
    }
    return true;
}

void Material::setRenderState(const Def& d) {
    state.enableBlending = d.enableBlending;
    state.srcBlendFactor = d.srcBlendFactor;
    state.dstBlendFactor = d.dstBlendFactor;
    state.textureScale = d.textureScale;
    state.wrapMode = static_cast<i32>(d.wrapMode);
    state.lineWidth = d.lineWidth;
    state.rtt = d.rtt;
    // The point size lies outside the GL state struct, so bindState does not pass it on, and it
    // has to be copied separately here and in setRenderStateFrom.
    pointSize = d.pointSize;
}

// Copies the render state alone; the shader and the parameter values stay this material's own.
void Material::setRenderStateFrom(const Material& source) {
    state = source.state;
    pointSize = source.pointSize;
}

void Material::bindState() const {
    GL::applyMaterialState(state);
}

void Material::applyParameters(const Camera2D& camera) {
    // A shader may declare these names with another type; only the kinds
    // the engine fills are written.
    if (auto* value = dynamic_cast<Shader::Parameter<f32>*>(time)) {
        value->value = static_cast<f32>(Tulvar::instance().gameTime());
    }
    // For a shader without this uniform the pointer is null, the cast gives null as well, and the
    // step is skipped.
    if (auto* value = dynamic_cast<Shader::Parameter<f32>*>(dt)) {
        value->value = static_cast<f32>(Tulvar::instance().frameDelta());
    }
    if (auto* value = dynamic_cast<Shader::Parameter<V2f>*>(screenSize)) {
        value->value = V2f(static_cast<f32>(camera.resolution.x), static_cast<f32>(camera.resolution.y));
    }
    // The upload comes last so that it includes the values just written. It covers the whole set,
    // changed or not.
    for (const auto& [uniform, parameter] : params) {
        parameter->upload();
    }
}

// The result still belongs to the material, and it is null for an unknown uniform. Don't keep it
// across renewShader, which may destroy the parameter.
Shader::ParameterBase* Material::parameter(FixedSymbol uniform) const {
    auto found = params.find(uniform);
    return found == params.end() ? nullptr : found->second.get();
}

} // namespace TUL
